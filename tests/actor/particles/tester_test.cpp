/*
 * Runs the tester as a small scene: Scene builds the effect templates, the controls and the host
 * object, and the tests then act through the buttons, the input field and the step methods.
 * Showing an effect makes a copy of its template, and the player on the copy draws from the pools,
 * so the tests follow the index, the texts, the button states and the pool count.
 */
#include <gtest/gtest.h>

#include "actor/particles/ParticleSystemSerializationTester.h"
#include "tests/actor/particles/PlayerFixture.h"

namespace playertest {
namespace {

using engine::LogLevel;

// The scene: the tester with its controls, the two local templates and the test effects.
class TesterTest : public PlayerTest {
protected:
    // The tester's pool table and module are static and would outlast the test, so they are reset
    // before the base class takes down the rest.
    void TearDown() override {
        ParticleSystemSerializationTester::poolDict.clear();
        ParticleSystemSerializationTester::poolModule = nullptr;
        PlayerTest::TearDown();
    }
    ParticleSystemSerializationTester* Scene(int effects, bool withPlayer = true) {
        for (int i = 0; i < effects; ++i) {
            SceneObject* fx = SceneObject::CreateTemplate("Effect" + std::to_string(i + 1));
            SceneObject::Create("N", fx->transform());
            if (withPlayer) {
                auto* p = fx->AddComponent<ParticleSystemPlayer>();
                p->md5 = "k";
                p->particleData = "AQID";
                ParticleSystemData d;
                d.node = fx->transform()->Find("N");
                // An empty range leaves the template's settings alone, which is enough because the
                // tests only count systems. The colour space flag stays at its default, so the
                // system comes from the NotApplyActiveColorSpace pool.
                d.startIndex = d.endIndex = 0;
                p->particleSystemDatas = {d};
            }
            cases.ParticlePrefabs.emplace_back(fx);
        }
        SceneObject* host = SceneObject::Create("Tester");
        // The host stays inactive until its fields are set, so the tester starts at
        // SetActive(true) with the list, templates and controls in place.
        host->SetActive(false);
        auto* t = host->AddComponent<ParticleSystemSerializationTester>();
        t->testCaseList = &cases;
        t->poolRoot = SceneObject::Create("Pools");
        t->template01 = loader->templates[kTemplate01].Get();
        t->template02 = loader->templates[kTemplate02].Get();
        auto button = [](const char* name) { return SceneObject::Create(name)->AddComponent<engine::Button>(); };
        t->buttonNext = button("Next");
        t->buttonPrev = button("Prev");
        t->buttonGoto = button("Goto");
        t->textTitle = SceneObject::Create("Title")->AddComponent<engine::Text>();
        t->textNum = SceneObject::Create("Num")->AddComponent<engine::Text>();
        t->inputFieldIndex = SceneObject::Create("Input")->AddComponent<engine::RichInputField>();
        host->SetActive(true);
        return t;
    }
    // Goes through the input field and the button, so the text is parsed and checked as it would
    // be for a user.
    void Goto(ParticleSystemSerializationTester* t, const std::string& text) {
        t->inputFieldIndex->SetText(text);
        t->buttonGoto->onClick.Invoke();
    }
    // The tester is given the address of this list, so it has to live longer than the call to
    // Scene.
    ParticleSystemTestCaseData cases;
};

TEST_F(TesterTest, AnEmptyListShowsNothing) {
    engine::ScopedLogCapture log;
    ParticleSystemSerializationTester* t = Scene(0);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "粒子测试数据为空！"));
    EXPECT_FALSE(t->buttonNext->sceneObject()->activeSelf());
    EXPECT_FALSE(t->buttonPrev->sceneObject()->activeSelf());
    EXPECT_FALSE(t->currentParticlePrefab);
}

TEST_F(TesterTest, StepsAndGoToStayInRange) {
    ParticleSystemSerializationTester* t = Scene(3);
    ASSERT_TRUE(t->currentParticlePrefab);
    // The index counts from 0, but the number and the input field show it from 1.
    EXPECT_EQ(t->textNum->text(), "1/3");
    EXPECT_EQ(t->inputFieldIndex->text(), "1");
    // The shown effect was built from the scene's own pools.
    auto* player = t->currentParticlePrefab->sceneObject()->GetComponent<ParticleSystemPlayer>();
    ASSERT_EQ(player->particleSystems.size(), 1u);
    EXPECT_EQ(Free(PSTemplateType::NotApplyActiveColorSpace), 9);
    EXPECT_FALSE(t->buttonPrev->sceneObject()->activeSelf());

    t->ShowPreviousParticle();
    EXPECT_EQ(t->currentIndex, 0);
    engine::ScopedLogCapture log;
    struct Case {
        std::string input;
        const char* error;  // none: shown
        int index;
    };
    // "3" leads to index 2, while "0" and "4" lie just outside the range. Refused input keeps the
    // index, so 2 repeats until "1" brings it back to 0.
    for (const Case& c : {Case{"3", nullptr, 2}, Case{"0", "索引超出范围", 2}, Case{"4", "索引超出范围", 2},
                          Case{"abc", "请输入整数", 2}, Case{"1", nullptr, 0}}) {
        SCOPED_TRACE(c.input);
        log->Clear();
        Goto(t, c.input);
        if (c.error) {
            EXPECT_TRUE(log->Contains(LogLevel::Error, c.error));
        }
        EXPECT_EQ(t->currentIndex, c.index);
    }
    // From index 0 two steps reach the last effect, and the third must change nothing.
    t->ShowNextParticle();
    t->ShowNextParticle();
    t->ShowNextParticle();
    EXPECT_EQ(t->currentIndex, 2);
    // The title is the name of the shown copy, hence the suffix.
    EXPECT_EQ(t->textTitle->text(), "Effect3(Clone)");
    EXPECT_FALSE(t->buttonNext->sceneObject()->activeSelf());
    EXPECT_TRUE(t->buttonPrev->sceneObject()->activeSelf());
}

TEST_F(TesterTest, AnEffectWithoutAPlayerIsReported) {
    engine::ScopedLogCapture log;
    // The error is logged within Scene, as the first effect is shown on start.
    Scene(1, false);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "例子测试数据上无法找到ParticleSystemPlayer组件！"));
}

}  // namespace
}  // namespace playertest
