// The test scenes' tools: the material-capture baker, the clip-compression comparison, the clock, the
// export records and the names the scenes give the components.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraCapture.h"
#include "engine/render/RenderTexture.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "foundation/config/DeveloperSwitches.h"
#include "devscenes/scenes/AnimationClipCompressTest.h"
#include "devscenes/scenes/DevComponents.h"
#include "devscenes/scenes/MatcapGenerator.h"
#include "devscenes/scenes/TestGame.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

using namespace YarvGame::DevScenes;

namespace {

// The world and the GUI are global, so they are emptied both before and after each test. The
// platform is reset in the teardown alone: one test points its data path at a temporary folder,
// and that path must not reach the next test.
class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Gui::Reset();
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Gui::Reset();
        engine::Platform::Reset();
    }
    // Moves the manual clock and then steps the player by the same amount, so that code reading
    // the clock and code reading the frame time agree. A quarter second is exact in binary, so
    // four default frames add up to one second with no rounding.
    void Frame(float dt = 0.25f) {
        clock->Advance(dt);
        engine::Player::Step(dt);
    }
    // As a member it is set up before SetUp and taken down after TearDown, so the resets still run
    // under the manual clock.
    testsupport::ScopedManualClock clock;
};

TEST_F(ToolsTest, TheMatcapCameraIsCapturedEveryFrameIntoAnRgbTextureOfItsSize) {
    engine::SceneObject* object = engine::SceneObject::Create("Matcap");
    auto* camera = object->AddComponent<engine::Camera>();
    auto* generator = object->AddComponent<MatcapGenerator>();
    // Set before the first frame, because the texture takes its size from this field when the
    // picture is taken.
    generator->Size = 64;
    Frame();
    ASSERT_NE(generator->GeneratedTexture, nullptr);
    EXPECT_EQ(generator->GeneratedTexture->width(), 64);
    EXPECT_EQ(generator->GeneratedTexture->height(), 64);
    EXPECT_EQ(generator->GeneratedTexture->format(), engine::TextureFormat::RGB24);
    // Pixels are packed with red in the highest byte and alpha in the lowest, so this is opaque
    // black. RGB24 stores no alpha and reads back as 0xFF.
    EXPECT_EQ(generator->GeneratedTexture->GetPixel32(0, 0), 0x000000FFu) << "headless, the picture is black";
    // The temporary target is already returned by now, so its depth and width are read from the
    // record of the last capture.
    EXPECT_EQ(engine::CameraCapture::Last().depthBuffer, 24);
    EXPECT_EQ(engine::CameraCapture::Last().width, 64);
    EXPECT_EQ(camera->renderCount(), 1);
    EXPECT_EQ(camera->targetTexture.Get(), nullptr) << "the camera's own target is put back";
    EXPECT_EQ(engine::RenderTexturePool::ActiveCount(), 0u) << "the temporary target is given back";
    Frame();
    EXPECT_EQ(camera->renderCount(), 2);

    // The log capture starts here so that the count covers the refused size alone. 1 << 20 asks
    // for 1,048,576 pixels a side; the first frame reports it and the second shows that the report
    // is not repeated.
    engine::ScopedLogCapture log;
    generator->Size = 1 << 20;
    Frame();
    Frame();
    EXPECT_EQ(camera->renderCount(), 2) << "a size out of range takes no picture";
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 1u) << "said once";
}

TEST_F(ToolsTest, SaveTextureWritesAPngInsideTheDataFolderOnlyAndOnlyWithTheDeveloperSwitches) {
    testsupport::TempDir data("yarv-matcap");
    engine::PlatformInfo info;
    // The data folder is one level below the temporary folder, so a path that climbed out by one
    // level would land where the test can look for it at the end.
    info.persistentDataPath = (data / "data").string();
    engine::Platform::Set(info);
    // Texture rows count from the bottom, so in a picture two pixels high the row y = 1 is the top
    // one. Differing width and height would reveal swapped sides.
    engine::ReadableTexture texture("T", 4, 2, engine::TextureFormat::RGB24);
    texture.SetPixel32(0, 1, 0xFF8000FFu);  // the top-left pixel

    // The flag tells what is expected with the developer switches on. With them off, each case
    // expects a refusal.
    struct Case {
        std::string folder;
        std::string file;
        bool saved;
    };
    // The refused cases leave the data folder in three ways: through the folder, through the file
    // name, and through an absolute path. "Assets/" with "../../x" goes one level down and two up,
    // which ends beside the data folder, not in it.
    const Case cases[] = {
        {"Assets/MatcapTextures/", "Default", true},
        {"", "Top", true},
        {"../", "x", false},
        {"Assets/", "../../x", false},
        {data.str() + "/", "abs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + c.file);
        // A fresh generator for each case, so nothing an earlier save left in the component can
        // affect the next.
        auto* generator = engine::SceneObject::Create("Matcap")->AddComponent<MatcapGenerator>();
        generator->folderPath = c.folder;
        generator->FileName = c.file;
        engine::ScopedLogCapture log;
        const std::string path = generator->SaveTexture(&texture);
        // A refusal has two signs, an empty path and at least one line in the log. The test
        // accepts a warning or an error, as the level may differ between a switched-off build and
        // a bad path.
        if (!YarvGame::kDeveloperSwitches || !c.saved) {
            EXPECT_EQ(path, "");
            EXPECT_GE(log->Count(engine::LogLevel::Warning) + log->Count(engine::LogLevel::Error), 1u);
            continue;
        }
        // The parts are joined as they stand and ".png" is added. The folder brings its own
        // trailing slash, which is why the empty folder also gives a valid path.
        EXPECT_EQ(path, info.persistentDataPath + "/" + c.folder + c.file + ".png");
        engine::Image image;
        std::string error;
        // The file is decoded again, not just found, so that the size and the row order are tested
        // too.
        const std::string bytes = engine::Files::ReadAllBytes(path);
        ASSERT_TRUE(engine::DecodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end()), image, error)) << error;
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 2);
        // The decoded rows start at the top, so the first four bytes are the pixel set at (0, 1):
        // 0xFF8000FF splits into FF, 80, 00, FF. Without the flip between the two row orders, the
        // bottom row would come first.
        EXPECT_EQ(std::vector<uint8_t>(image.rgba.begin(), image.rgba.begin() + 4),
                  (std::vector<uint8_t>{0xFF, 0x80, 0x00, 0xFF}));
    }
    // Nothing escaped the data folder.
    EXPECT_FALSE(std::filesystem::exists(data / "x.png"));
    // This is where the absolute case would have written, since its folder is the temporary folder
    // itself.
    EXPECT_FALSE(std::filesystem::exists(data / "abs.png"));
    // The test creates no folders under the data path, so with the switches on this also shows
    // that saving creates the ones it needs.
    EXPECT_EQ(std::filesystem::exists(data / "data/Assets/MatcapTextures/Default.png"), YarvGame::kDeveloperSwitches);
}

// A template whose animator plays a controller of clips taking these many kilobytes.
engine::SceneObject* Model(const std::string& name, std::vector<int64_t> kilobytes,
                           std::vector<std::unique_ptr<engine::Object>>& keep) {
    // Controllers and animators refer to these assets through handles and do not own them. The
    // caller's list does, and must outlive the components that read them.
    auto controller = std::make_unique<engine::AnimatorController>(name + "_ctrl", std::vector<uint8_t>{});
    for (int64_t kb : kilobytes) {
        auto clip = engine::AnimationClip::Create(name + "_clip", 1.0f);
        clip->runtimeMemory = kb * 1024;
        // The handle is made before the move on the next line, which leaves the local pointer
        // empty.
        controller->animationClips.emplace_back(clip.get());
        keep.push_back(std::move(clip));
    }
    engine::SceneObject* model = engine::SceneObject::CreateTemplate(name);
    // The animator sits on a child and not on the root, so a memory count that looked at the root
    // alone would find nothing.
    engine::SceneObject* body = engine::SceneObject::Create("Body", model->transform());
    body->AddComponent<engine::Animator>()->runtimeAnimatorController =
        engine::Handle<engine::AnimatorController>(controller.get());
    keep.push_back(std::move(controller));
    return model;
}

TEST_F(ToolsTest, TheComparisonShowsEachPairsVersionAndTheMemoryOfItsClipsFromOneSecondOn) {
    std::vector<std::unique_ptr<engine::Object>> keep;
    // An override controller counts its replacements instead of the base clips they replace.
    engine::SceneObject* overridden = Model("over", {}, keep);
    {
        // The two sizes are far apart so that the later text can tell the cases apart: 10 K for
        // the replacement alone, 100 K for the base clip, 110 K for both.
        auto base = engine::AnimationClip::Create("idle", 1.0f);
        base->runtimeMemory = 100 * 1024;
        auto light = engine::AnimationClip::Create("idle_small", 1.0f);
        light->runtimeMemory = 10 * 1024;
        auto baseController = std::make_unique<engine::AnimatorController>("base", std::vector<uint8_t>{});
        baseController->animationClips.emplace_back(base.get());
        // The override controller holds no clips of its own. It names the controller it stands on
        // and maps the base clip to its lighter replacement.
        auto over = std::make_unique<engine::AnimatorOverrideController>("over", std::vector<uint8_t>{});
        over->runtimeAnimatorController = engine::Handle<engine::AnimatorController>(baseController.get());
        over->overrides.emplace_back(engine::Handle<engine::AnimationClip>(base.get()),
                                     engine::Handle<engine::AnimationClip>(light.get()));
        // Takes the place of the empty controller that Model put on the body.
        overridden->transform()
            ->GetChild(0)
            ->sceneObject()
            ->GetComponent<engine::Animator>()
            ->runtimeAnimatorController = engine::Handle<engine::AnimatorController>(over.get());
        keep.push_back(std::move(base));
        keep.push_back(std::move(light));
        keep.push_back(std::move(baseController));
        keep.push_back(std::move(over));
    }
    // The first list holds the models shown at the start and the second those behind the After
    // button. The clips add up to 300 + 50 + 50 = 400 K against 600 K.
    TemplatePair first{{engine::Handle<engine::SceneObject>(Model("a", {300}, keep)),
                        engine::Handle<engine::SceneObject>(Model("b", {50, 50}, keep))},
                       {engine::Handle<engine::SceneObject>(Model("a_c", {600}, keep))}};
    TemplatePair second{{engine::Handle<engine::SceneObject>(overridden)}, {}};

    engine::SceneObject* ui = engine::SceneObject::Create("UI");
    auto text = [&](const char* name) {
        return engine::SceneObject::Create(name, ui->transform())->AddComponent<engine::Text>();
    };
    auto button = [&](const char* name) {
        return engine::SceneObject::Create(name, ui->transform())->AddComponent<engine::Button>();
    };
    engine::SceneObject* object = engine::SceneObject::Create("Compare");
    // The object is off while the component is added and its fields are filled, so that it wakes
    // with the texts, buttons and pairs in place. Added to an active object, it would start with
    // empty handles.
    object->SetActive(false);
    auto* test = object->AddComponent<AnimationClipCompressTest>();
    test->titleText = engine::Handle<engine::Text>(text("Title"));
    test->indexText = engine::Handle<engine::Text>(text("Index"));
    test->memoryText = engine::Handle<engine::Text>(text("Memory"));
    test->preButton = engine::Handle<engine::Button>(button("Pre"));
    test->nextButton = engine::Handle<engine::Button>(button("Next"));
    test->beforeButton = engine::Handle<engine::Button>(button("Before"));
    test->afterButton = engine::Handle<engine::Button>(button("After"));
    test->compareList = {first, second};
    object->SetActive(true);

    Frame();
    EXPECT_EQ(test->titleText->text(), "a/b");
    EXPECT_EQ(test->indexText->text(), "1/2");
    ASSERT_EQ(test->shown().size(), 2u);
    EXPECT_EQ(test->shown()[0]->transform()->position(), glm::vec3(0.0f));
    EXPECT_EQ(test->memoryText->text(), "") << "nothing before a second has passed";
    // The clock now stands at 1.25 s, past the first second. The text sums the clips of both
    // models, and 400 K is below the limit of 512 K, so it stays in kilobytes.
    Frame(1.0f);
    EXPECT_EQ(test->memoryText->text(), "400.00K");

    // The title follows within the click, while the memory text needs a frame. One quarter-second
    // frame is enough, so changing the version does not start a new one-second wait. 600 / 1024 =
    // 0.586, shown as 0.59.
    test->afterButton->onClick.Invoke();
    EXPECT_EQ(test->titleText->text(), "a_c");
    Frame();
    EXPECT_EQ(test->memoryText->text(), "0.59M") << "600 K is above half a megabyte";

    // A handle and not a raw pointer, because a handle can be asked after its object is gone and
    // then reads as false.
    const engine::Handle<engine::SceneObject> shownBefore = test->shown()[0];
    test->nextButton->onClick.Invoke();
    Frame();
    EXPECT_FALSE(shownBefore) << "the models of the last pair are destroyed";
    EXPECT_EQ(test->indexText->text(), "2/2");
    EXPECT_EQ(test->memoryText->text(), "10.00K");
    // The next button stops at the end of the list and does not wrap round to the first pair.
    test->nextButton->onClick.Invoke();
    EXPECT_EQ(test->indexText->text(), "2/2") << "the last pair stays";
    test->preButton->onClick.Invoke();
    EXPECT_EQ(test->indexText->text(), "1/2");

    const engine::Handle<engine::SceneObject> shownLast = test->shown()[0];
    // The shown models are not children of this object, so they go away only because the component
    // destroys them itself.
    engine::Destroy(object);
    Frame();
    EXPECT_FALSE(shownLast) << "destroyed with the component";
}

TEST(ClipMemoryText, KilobytesBelowHalfAMegabyteMegabytesFromThere) {
    // The limit is 512 * 1024 = 524288 bytes. One byte less is still divided by 1024 and rounds up
    // to "512.00K"; at the limit itself the division is by 1048576 and gives "0.50M".
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0.00K"}, {1536, "1.50K"}, {524287, "512.00K"}, {524288, "0.50M"}, {3 * 1048576, "3.00M"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(AnimationClipCompressTest::FormatMemory(bytes), text) << bytes;
}

TEST_F(ToolsTest, TheClockShowsTheGameTimeInCyanAtTheTopLeft) {
    engine::SceneObject::Create("Clock")->AddComponent<Clock>();
    // The third decimal is there to show that the text is cut to two places. The label exists only
    // once a GUI pass has run, hence the RunPass that follows.
    Frame(1.234f);
    engine::Gui::RunPass();
    ASSERT_EQ(engine::Gui::Drawn().size(), 1u);
    const engine::Gui::Control& label = engine::Gui::Drawn()[0];
    EXPECT_EQ(label.kind, engine::Gui::Kind::Label);
    EXPECT_EQ(label.text, "1.23");
    EXPECT_EQ(label.rect.x, 10.0f);
    EXPECT_EQ(label.rect.y, 10.0f);
    EXPECT_EQ(label.rect.width, 300.0f);
    EXPECT_EQ(label.rect.height, 50.0f);
    EXPECT_EQ(label.style.fontSize, 30);
    EXPECT_EQ(glm::vec4(label.style.textColor), glm::vec4(0.0f, 1.0f, 1.0f, 1.0f));
}

TEST(PetSkillRecords, FeaturesAreTheFeatureTextOrEmpty) {
    PetSkill skill;
    EXPECT_EQ(skill.GetFeatures(), "");
    skill.featureDesc = "暴击";
    EXPECT_EQ(skill.GetFeatures(), "暴击");
}

TEST_F(ToolsTest, TheScenesNameTheComponentsAndTheirSimpleFields) {
    engine::ComponentRegistry registry;
    RegisterDevSceneComponents(registry);
    for (const char* name : {"TestGame", "TMLPlayer", "TestIsland", "DialogueSceneTest", "AnimationClipCompressTest",
                             "TestLoadAllAssetBundle", "MatcapGenerator", "Clock", "TestSkill", "SimulateControll"})
        EXPECT_NE(registry.Find(name), nullptr) << name;
    // A field is set through a setter that takes a loose value and reports whether it accepted it.
    // An enum arrives as a number and must be whole: 1.0 becomes Battle, while 1.5 and the string
    // "1" are refused.
    const auto* type = registry.Find("TestGame");
    auto game = type->factory();
    EXPECT_TRUE(type->fields.at("Scene")(*game, engine::FieldValue(1.0)));
    EXPECT_EQ(static_cast<TestGame&>(*game).Scene, TestScene::Battle);
    EXPECT_FALSE(type->fields.at("Scene")(*game, engine::FieldValue(1.5)));
    EXPECT_FALSE(type->fields.at("Scene")(*game, engine::FieldValue(std::string("1"))));
}

}  // namespace
