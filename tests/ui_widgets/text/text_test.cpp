// Text helpers: one handle over either label, colour tags at the text's opacity, clickable links with
// their highlight, and the emoji table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/resource/IResourceLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/io/Application.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/ScriptSurface.h"
#include "tests/ui/UiFixture.h"
#include "ui_widgets/text/EmojiConfigUtils.h"
#include "ui_widgets/text/GeneralText.h"
#include "ui_widgets/text/HyperLinkHelper.h"
#include "ui_widgets/text/StringBuilderExtension.h"
#include "ui_widgets/text/TextAlphaAdapter.h"

namespace {

using YarvGame::UIWidgets::EmojiConfigUtils;
using YarvGame::UIWidgets::GeneralText;
using YarvGame::UIWidgets::HyperLinkHelper;
using YarvGame::UIWidgets::HyperLinkType;
using YarvGame::UIWidgets::TextAlphaAdapter;

// The check passes when the returned text is empty, so a failure prints what came back instead.
// The table is written by hand: a member added to one of these types is not covered until it is
// named here.
TEST(TextSurfaceTest, EveryScriptFacingMemberIsPublished) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"GeneralText", {"GetComponent", "text", "textType", "SetColor", "SetShadowColor"}},
        {"HyperLinkHelper", {"m_LinkType", "m_hoverChangeColor", "clickedHandlerLua"}},
        {"DramaWordPlay", {"PlayDrama", "ShowAllText", "ShowDramaAllText", "GetNoCmdText", "speed", "autoPlay",
                           "keepEffect", "effectCount", "textEffectMaterial", "onPlayFinishedLua"}},
        {"UICharLimit", {"SetCharLimit", "CharLimit"}},
    })"),
              "");
}

// With both label kinds on one object the rich one is wrapped and the plain one is left alone. The
// handle is null only when the object has neither, which callers have to check before using it.
TEST(GeneralTextTest, WrapsTheRichLabelWhenBothExistAndSetsTheShadow) {
    engine::World::Reset();
    auto* both = engine::SceneObject::Create("Both");
    auto* plain = both->AddComponent<engine::Text>();
    auto* rich = both->AddComponent<engine::RichText>();
    auto* shadow = both->AddComponent<engine::DropShadow>();
    auto handle = GeneralText::GetComponent(both);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->textType, GeneralText::TextType::RichText);
    handle->SetText("hi");
    handle->SetColor({1, 0, 0, 1});
    handle->SetShadowColor({0, 1, 0, 1});
    EXPECT_EQ(rich->text(), "hi");
    EXPECT_EQ(rich->color(), glm::vec4(1, 0, 0, 1));
    // The empty string shows that a write reaches one label, not both.
    EXPECT_EQ(plain->text(), "");
    EXPECT_EQ(shadow->effectColor, glm::vec4(0, 1, 0, 1));

    auto* only = engine::SceneObject::Create("Plain");
    only->AddComponent<engine::Text>()->SetText("x");
    auto plainHandle = GeneralText::GetComponent(only);
    ASSERT_NE(plainHandle, nullptr);
    EXPECT_EQ(plainHandle->textType, GeneralText::TextType::UIText);
    EXPECT_EQ(plainHandle->text(), "x");
    // This object has no DropShadow, so the call has nothing to colour and the test only asks that
    // it returns normally.
    plainHandle->SetShadowColor({1, 1, 1, 1});  // no shadow: nothing
    EXPECT_EQ(GeneralText::GetComponent(engine::SceneObject::Create("None")), nullptr);

    std::string builder = "some text";
    YarvGame::UIWidgets::StringBuilderExtension::Clear(builder);
    EXPECT_TRUE(builder.empty());
    engine::World::Reset();
}

// The alpha byte is the opacity times 255 with the fraction dropped, written as two lowercase hex
// digits. It replaces an alpha already in the tag and is not multiplied with it, while the colour
// digits keep their own case.
TEST(TextAlphaAdapterTest, ColourTagsTakeTheTextsOpacity) {
    struct Case {
        const char* text;
        float opacity;
        const char* expected;
    };
    for (const Case& c : {
             // 0.5 * 255 is 127.5, cut to 127, which is 7f; rounding up would give 80. In the
             // third case 0.05 * 255 is 12.75, cut to 12, so the old 33 becomes 0c. The fifth case
             // has no closing tags and both of its openings are still rewritten.
             Case{"<color=#ff0000>a</color>", 0.5f, "<color=#ff00007f>a</color>"},
             Case{"<color=#ff0000>a</color>", 1.0f, "<color=#ff0000ff>a</color>"},
             Case{"<color=#FF000033>a</color>", 0.05f, "<color=#FF00000c>a</color>"},
             Case{"<color=#ff0000>a</color><color=#ff0000>b</color>", 0.0f,
                  "<color=#ff000000>a</color><color=#ff000000>b</color>"},
             Case{"<color=#00ff00>a<color=#00ff0080>b", 1.0f, "<color=#00ff00ff>a<color=#00ff00ff>b"},
             Case{"no tags", 0.5f, "no tags"},
         })
        EXPECT_EQ(TextAlphaAdapter::ApplyAlpha(c.text, c.opacity), c.expected) << c.text << " @ " << c.opacity;
}

// The first rewrite is checked after one frame. The later ones are checked straight after SetColor
// and SetText, so the adapter has to react inside those calls and not wait for the next frame.
TEST(TextAlphaAdapterTest, RewritesWheneverTheTextChangesOnlyOnRichTexts) {
    engine::World::Reset();
    auto* go = engine::SceneObject::Create("Label");
    auto* text = go->AddComponent<engine::Text>();
    text->SetColor({1, 1, 1, 0.5f});
    text->SetText("<color=#123456>x</color>");
    go->AddComponent<TextAlphaAdapter>();
    engine::Player::Step(1.0f / 60);
    EXPECT_EQ(text->text(), "<color=#1234567f>x</color>");
    // The tag already carries 7f from the first pass. It has to be replaced with ff, since
    // appending would make the tag two digits longer on each change.
    text->SetColor({1, 1, 1, 1});
    EXPECT_EQ(text->text(), "<color=#123456ff>x</color>");
    text->SetText("<color=#abcdef>y</color>");
    EXPECT_EQ(text->text(), "<color=#abcdefff>y</color>");

    auto* plainGo = engine::SceneObject::Create("Plain");
    auto* plain = plainGo->AddComponent<engine::Text>();
    // Switched off before the adapter is added, so neither the first frame nor the later colour
    // change may touch the text. A label without rich text would show the added digits to the
    // player.
    plain->supportRichText = false;
    plain->SetText("<color=#123456>x</color>");
    plainGo->AddComponent<TextAlphaAdapter>();
    engine::Player::Step(1.0f / 60);
    plain->SetColor({1, 1, 1, 0.5f});
    EXPECT_EQ(plain->text(), "<color=#123456>x</color>");
    engine::World::Reset();
}

// A label with two links under the UI root, its links found through the UI camera.
class LinkTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The root comes first because the label is parented under its canvas and ScreenOf
        // projects through its camera.
        ASSERT_NE(BuildRoot(), nullptr);
        auto* go = engine::SceneObject::Create("Label", YarvGame::UIManager::UICanvas()->sceneObject()->transform());
        go->AddComponent<engine::RectTransform>()->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), {0, 0},
                                                       {400, 100});
        label = go->AddComponent<engine::RichText>();
        // Tags take no entry in characterInfo, so indices count through "see here or there": 4 to
        // 7 are the first link, 12 to 16 the second, and 1 lies in "see". The tests use 5 and 13
        // as points inside the links; changing this text moves them.
        label->SetText(
            "see <link=\"https://a.example/x\">here</link> or <link=\"intent:x\"><color=#00ff00>there</color></link>");
        helper = go->AddComponent<HyperLinkHelper>();
    }
    // The screen point over the middle of the label's character i.
    glm::vec2 ScreenOf(int i) {
        // The corners are in the label's own space, so the midpoint goes through the label's
        // transform to world space and then through the UI camera to screen pixels.
        const auto& c = label->textInfo().characterInfo[size_t(i)];
        const glm::vec2 mid = (c.bottomLeft + c.topRight) * 0.5f;
        const glm::vec3 world = label->sceneObject()->transform()->TransformPoint({mid, 0.0f});
        return glm::vec2(YarvGame::UIManager::UICamera()->WorldToScreenPoint(world));
    }
    // Calls the handler directly, without the event system and its raycast filter. A click beside
    // the links therefore reaches the helper, which has to find by itself that no link was hit.
    void Click(int i) {
        engine::PointerEventData data;
        data.position = ScreenOf(i);
        helper->OnPointerClick(data);
    }

    engine::RichText* label = nullptr;
    HyperLinkHelper* helper = nullptr;
};

TEST_F(LinkTest, AClickGoesToTheNativeHandlerThenToTheScripts) {
    StartLua();
    lua->Lua()->DoString(
        "clicks = ''\n"
        "function OnHyperLinkClick(t, id, text, go) clicks = clicks .. t .. '|' .. id .. '|' .. text .. '|' .. go.name .. ';' end");
    std::vector<std::string> native;
    // The listener also records what the script's "clicks" holds at that moment. The expected
    // entry ends in a bare "|", so the script had not run yet, which is how the order of the two
    // is proved.
    helper->clickedHandler.AddListener([&](HyperLinkType, const std::string& id, const std::string& text) {
        native.push_back(id + "|" + text + "|" + lua->Lua()->GetPath("clicks").AsString());
    });
    EXPECT_TRUE(helper->IsRaycastLocationValid(ScreenOf(4), nullptr));
    EXPECT_FALSE(helper->IsRaycastLocationValid(ScreenOf(1), nullptr));
    Click(1);  // beside the links
    Click(5);
    ASSERT_EQ(native, (std::vector<std::string>{"https://a.example/x|here|"}));
    // The leading 1 is the link type as the script receives it. There is one entry for two clicks,
    // because the one at character 1 hit no link.
    EXPECT_EQ(lua->Lua()->GetPath("clicks").AsString(), "1|https://a.example/x|here|Label;");

    // A script listener of its own takes the place of the global function.
    lua->Lua()->DoString("got = '' function mine(t, id, text) got = id .. text end");
    helper->clickedHandlerLua = engine::LuaFunction(lua->Lua()->GetPath("mine").AsRef());
    Click(13);
    // The id "intent:x" joined with the text "there". The unchanged "clicks" on the next line
    // shows that the global function was not called as well.
    EXPECT_EQ(lua->Lua()->GetPath("got").AsString(), "intent:xthere");
    EXPECT_EQ(lua->Lua()->GetPath("clicks").AsString(), "1|https://a.example/x|here|Label;");
}

// With OpenURL both clicks reach the listener but only the https link is opened. With
// NativeOpenURL the address is opened and the listener is skipped, so the count stays at 2 while a
// second address is recorded.
TEST_F(LinkTest, OnlyWebAddressesAreOpened) {
    int listened = 0;
    helper->clickedHandler.AddListener([&](HyperLinkType, const std::string&, const std::string&) { ++listened; });
    helper->m_LinkType = HyperLinkType::OpenURL;
    Click(5);
    Click(13);
    EXPECT_EQ(engine::Application::OpenedUrls(), (std::vector<std::string>{"https://a.example/x"}));
    EXPECT_EQ(listened, 2);
    helper->m_LinkType = HyperLinkType::NativeOpenURL;
    Click(5);
    EXPECT_EQ(listened, 2);
    EXPECT_EQ(engine::Application::OpenedUrls().size(), 2u);
    // The list of opened addresses outlives the fixture's objects, so it is emptied here for later
    // tests.
    engine::Application::Reset();
}

TEST_F(LinkTest, HoverHighlightsOnlyTheLinkUnderThePointer) {
    helper->m_hoverChangeColor = true;
    // A copy taken before the first highlight, used below to check that colours are put back
    // exactly.
    const auto original = label->textInfo().meshInfo[0].colors32;
    // Reads the colour of the character's first vertex, in whichever mesh the character's material
    // index selects.
    auto colourOf = [&](int i) {
        const auto& c = label->textInfo().characterInfo[size_t(i)];
        return label->textInfo().meshInfo[size_t(c.materialReferenceIndex)].colors32[size_t(c.vertexIndex)];
    };
    const glm::vec<4, uint8_t> hover{200, 200, 200, 255};
    engine::Input::SetMousePosition(ScreenOf(5));
    helper->LateUpdate();
    EXPECT_EQ(colourOf(5), hover);
    // The second link has its own green from the colour tag, so this shows that it is still
    // untouched.
    EXPECT_EQ(colourOf(13), (glm::vec<4, uint8_t>{0, 255, 0, 255}));
    // The pointer goes from one link straight to the other. A single LateUpdate has to restore the
    // first and highlight the second, with no frame off both links in between.
    engine::Input::SetMousePosition(ScreenOf(13));
    helper->LateUpdate();
    EXPECT_EQ(colourOf(13), hover);
    EXPECT_EQ(colourOf(5), original[size_t(label->textInfo().characterInfo[5].vertexIndex)]);
    EXPECT_EQ(helper->lastLinkIndex(), 1);
    engine::Input::SetMousePosition(ScreenOf(1));
    helper->LateUpdate();
    // Compares the whole colour array, so the second link must get its green back and not a
    // default colour. The link index counts from 0 and falls back to -1 when no link is under the
    // pointer.
    EXPECT_EQ(label->textInfo().meshInfo[0].colors32, original);
    EXPECT_EQ(helper->lastLinkIndex(), -1);
    engine::Input::Reset();
}

// A loader that serves one JSON file from memory and counts byte requests. The asynchronous calls
// answer at once with null, so nothing is left waiting on them.
class ConfigOnly : public YarvGame::IResourceLoader {
public:
    void LoadPrefabAsync(const std::string&, std::function<void(engine::Object*)> done, const std::string&) override {
        done(nullptr);
    }
    engine::SceneObject* LoadPrefabSync(const std::string&, const std::string&) override { return nullptr; }
    void ReleaseResource(const std::string&, const std::string&, bool) override {}
    void LoadVideoClipAsync(const std::string&, std::function<void(engine::Object*)> done) override { done(nullptr); }
    std::optional<std::string> LoadConfigString(const std::string&, const std::string&) override { return {}; }
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& file, const std::string& ext) override {
        // Counted before the name is checked, so a request for another file would also show up in
        // the total.
        ++reads;
        if (file != "ui/UIEmojiConfig" || ext != ".json") return {};
        // An empty string still gives a present but empty byte list, which differs from the
        // missing result returned for other names.
        return std::vector<uint8_t>(json.begin(), json.end());
    }
    std::optional<std::vector<uint8_t>> LoadLua(const std::string&) override { return {}; }
    std::string ConfigVariantName() const override { return ""; }
    std::string LanguageVariantName() const override { return ""; }
    bool CheckAndListenLoadFinish(std::function<void()>) override { return false; }
    std::string json;
    int reads = 0;
};

// Row three repeats "[01]" and ends the reading: its 9s do not overwrite row one, and "[03]" after
// it is never added, which leaves two entries. Numbers are accepted both quoted and bare, as "1.5"
// and 2 in row one show.
TEST(EmojiConfigTest, ADuplicateKeyStopsTheTableWithTheEarlierRowsKept) {
    auto loader = std::make_shared<ConfigOnly>();
    YarvGame::ResourceModule::SetLoader(loader);
    loader->json = R"([{"Key":"[01]","X":"1.5","Y":2,"Size":"30"},{"Key":"[02]","X":0,"Y":0,"Size":1},
                       {"Key":"[01]","X":9,"Y":9,"Size":9},{"Key":"[03]","X":0,"Y":0,"Size":1}])";
    engine::ScopedLogCapture log;
    // The table is cached across calls, so it is dropped first; otherwise one built earlier would
    // be returned and this loader not asked.
    EmojiConfigUtils::Clear();
    const auto& table = EmojiConfigUtils::EmojiIndex();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_FLOAT_EQ(table.at("[01]").x, 1.5f);
    EXPECT_FLOAT_EQ(table.at("[01]").y, 2.0f);
    EXPECT_FLOAT_EQ(table.at("[01]").size, 30.0f);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[01]"));
    EmojiConfigUtils::EmojiIndex();
    // The second lookup came from the cache. Only Clear causes another read.
    EXPECT_EQ(loader->reads, 1);

    loader->json = "";
    EmojiConfigUtils::Clear();
    EXPECT_TRUE(EmojiConfigUtils::EmojiIndex().empty());
    // Drops the empty table before the loader goes, so that a later test does not find it cached.
    EmojiConfigUtils::Clear();
    YarvGame::ResourceModule::SetLoader(nullptr);
}

}  // namespace
