// The widgets' components restored from saved templates through the registry the interface installers
// fill, with their references: each copy points at its own nodes and shares the template's assets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/TemplateFormat.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichTextAssets.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Widgets.h"
#include "engine/video/VideoPlayer.h"
#include "assets/resource/LocalResources.h"
#include "audio/video/VideoComponents.h"
#include "ui/install/InstallUi.h"
#include "ui_widgets/atlas/UIRuntimeAtlas.h"
#include "ui_widgets/bubbles/WorldFollow.h"
#include "ui_widgets/graphics/BlurShot.h"
#include "ui_widgets/graphics/ImageFlipper.h"
#include "ui_widgets/guides/TutorialHelper.h"
#include "ui_widgets/install/InstallUiWidgets.h"
#include "ui_widgets/masks/AlphaMask.h"
#include "ui_widgets/richtext/RichTextAssetsCollecter.h"
#include "ui_widgets/widgets/CityNotice.h"
#include "ui_widgets/widgets/ItemQueue.h"
#include "ui_widgets/widgets/Joystick.h"
#include "ui_widgets/widgets/LayoutHelpers.h"
#include "ui_widgets/widgets/PresentationHelpers.h"
#include "ui_widgets/widgets/RollingDigits.h"
#include "ui_widgets/widgets/RowLayouts.h"
#include "ui_widgets/widgets/SmallWidgets.h"
#include "ui_widgets/widgets/Tabs.h"

namespace {

using engine::SceneObject;
using engine::Transform;
using namespace YarvGame::UI;

// Each test follows the same path: restore a template from JSON, copy it, then compare the copy's
// references with its own nodes, found by path. Comparing pointers is what tells the copy's node
// apart from the template's node of the same name.
class WidgetTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        // The rich text registry is global and is not part of the world, so it is cleared
        // separately, before and after a test. Assets left in it would make lookups by name
        // succeed for the wrong reason.
        engine::RichTextRegistry::Reset();
        // Templates name their components by type, so these types have to be registered before
        // anything is restored.
        InstallUi();
        InstallUiWidgets();
        YarvGame::Audio::RegisterVideoComponents();
    }
    void TearDown() override {
        engine::World::Reset();
        engine::RichTextRegistry::Reset();
    }

    SceneObject* Restore(const std::string& json) {
        engine::TemplateRestoreResult r = engine::RestoreTemplate(json);
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // only recorded here with the restorer's message. Callers stop themselves with ASSERT_NE
        // before using the result.
        EXPECT_NE(r.root, nullptr) << r.error;
        return r.root;
    }
    // A live copy of the template, woken and started.
    SceneObject* Live(SceneObject* templ) {
        // The single step is what lets the components start. Tests that check nothing but
        // references call InstantiateObject directly and leave this step out.
        SceneObject* copy = engine::InstantiateObject(*templ);
        engine::Player::Step(0.02f);
        return copy;
    }
    // The path is relative to `root`, with slashes between levels, and an empty path gives the
    // root itself. A path that matches nothing gives null, and most callers use the result
    // unchecked, so the paths in a test must match its JSON.
    static SceneObject* Node(SceneObject* root, const char* path) {
        Transform* t = path[0] ? root->transform()->Find(path) : root->transform();
        return t ? t->sceneObject() : nullptr;
    }
};

TEST_F(WidgetTemplates, MasksTakeTheirTextureFromTheTemplateAndMeasureIt) {
    // The texture is declared once in the asset list and named from two components, one of them on
    // a child, so both must end up with the same object.
    SceneObject* templ = Restore(R"({"name":"Mask","assets":[{"type":"Texture2D","name":"Soft",
        "fields":{"width":128,"height":128}}],
        "components":[{"type":"RectTransform","fields":{"sizeDelta":[200,100]}},
          {"type":"UIAlphaMask","fields":{"MaskTex":{"$asset":"Soft"},"MaskUVBorderLimit":[0.1,0.9,0,1]}}],
        "children":[{"name":"Particles","components":[{"type":"RectTransform"},
          {"type":"ParticleSystemMask","fields":{"MaskTex":{"$asset":"Soft"}}}]}]})");
    ASSERT_NE(templ, nullptr);
    SceneObject* copy = Live(templ);
    auto* mask = copy->GetComponent<UIAlphaMask>();
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(mask->MaskTex.Get(), nullptr);
    EXPECT_EQ(mask->MaskTex->name(), "Soft");
    EXPECT_EQ(mask->MaskTex.Get(), templ->GetComponent<UIAlphaMask>()->MaskTex.Get()) << "copies share the asset";
    EXPECT_EQ(mask->MaskUVBorderLimit, glm::vec4(0.1f, 0.9f, 0.0f, 1.0f));
    // The scale is the rectangle's size over the texture's: 200 / 128 = 1.5625 across. Downwards
    // 100 / 128 would be about 0.78, yet 1 is expected, so a rectangle smaller than its texture
    // does not bring the scale below 1.
    EXPECT_FLOAT_EQ(mask->maskTexScaleX(), 200.0f / 128.0f);
    EXPECT_FLOAT_EQ(mask->maskTexScaleY(), 1.0f);
    auto* particles = Node(copy, "Particles")->GetComponent<ParticleSystemMask>();
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->MaskTex.Get(), mask->MaskTex.Get());
}

// The three cases are a size of zero, a size that is not a number and a size that is too large.
// One bad asset refuses the whole template, although no component refers to it.
TEST_F(WidgetTemplates, BadTextureAssetsRefuseTheTemplate) {
    for (const char* fields :
         {R"({"width":0,"height":4})", R"({"width":4,"height":"tall"})", R"({"width":20000,"height":4})"}) {
        // Calls the restorer directly because the fixture's Restore would record a failure on the
        // null root that is expected here.
        engine::TemplateRestoreResult r = engine::RestoreTemplate(
            std::string(R"({"name":"M","assets":[{"type":"Texture2D","name":"T","fields":)") + fields + "}]}");
        EXPECT_EQ(r.root, nullptr) << fields;
    }
}

// Neither tab carries an index in the JSON: the navigator numbers them by their place in
// `_Selectable`. Both pages start inactive, so a page found active must have been opened by the
// selection.
TEST_F(WidgetTemplates, ATemplatedNavigatorNumbersAndSelectsItsTabs) {
    SceneObject* templ = Restore(R"({"name":"Tabs",
        "components":[{"type":"TabNavigator","fields":{"_Selectable":[{"$node":"A"},{"$node":"B"}],
                                                       "FirstSelect":{"$node":"B"}}}],
        "children":[
          {"name":"A","components":[{"type":"Image"},{"type":"Button"},
            {"type":"TabItem","fields":{"NormalColor":[1,1,1,1],"SelectedColor":[1,0,0,1],"TabPage":{"$node":"PageA"}}}]},
          {"name":"B","components":[{"type":"Image"},{"type":"Button","fields":{"interactable":false}},
            {"type":"TabItem","fields":{"NormalColor":[1,1,1,1],"SelectedColor":[0,1,0,1],"TabPage":{"$node":"PageB"}}}]},
          {"name":"PageA","active":false},{"name":"PageB","active":false}]})");
    ASSERT_NE(templ, nullptr);
    SceneObject* copy = Live(templ);
    auto* navigator = copy->GetComponent<TabNavigator>();
    ASSERT_NE(navigator, nullptr);
    ASSERT_EQ(navigator->_Selectable.size(), 2u);
    EXPECT_EQ(navigator->_Selectable[0]->sceneObject(), Node(copy, "A"));
    // B is not interactable and is still the first selection, so FirstSelect does not depend on
    // the button accepting clicks.
    EXPECT_FALSE(navigator->_Selectable[1]->interactable());
    // The last selection and its index are static, shared by every navigator, so they are read
    // through the class and not through the copy.
    EXPECT_EQ(TabNavigator::lastSelect.Get(), Node(copy, "B"));
    EXPECT_EQ(TabNavigator::getSelectedIndex(), 1);
    EXPECT_EQ(Node(copy, "A")->GetComponent<TabItem>()->index, 0);
    EXPECT_TRUE(Node(copy, "PageB")->activeSelf());
    EXPECT_FALSE(Node(copy, "PageA")->activeSelf());
    EXPECT_FALSE(Node(templ, "PageB")->activeSelf()) << "the template's page is not the copy's";

    // Selecting A has to undo B as well: A's page opens, B's closes, and A's image takes the
    // SelectedColor from its own record.
    TabNavigator::SetSelect(Node(copy, "A"));
    EXPECT_TRUE(Node(copy, "PageA")->activeSelf());
    EXPECT_FALSE(Node(copy, "PageB")->activeSelf());
    EXPECT_EQ(Node(copy, "A")->GetComponent<engine::UiImage>()->color, glm::vec4(1, 0, 0, 1));
}

// Registration follows the life of the live copy. Restoring the template adds nothing, waking the
// copy registers its assets, and destroying the copy takes the font out again.
TEST_F(WidgetTemplates, TheCollectorHandsTheTemplatesFontsSpritesAndGradientsToTheRegistry) {
    SceneObject* templ = Restore(R"({"name":"Preload","materials":[{"name":"Outline"}],
        "assets":[{"type":"RichTextFontAsset","name":"Hei"},
                  {"type":"RichTextSpriteAsset","name":"Emoji","fields":{"glyphs":["smile","cry"]}},
                  {"type":"RichTextColorGradient","name":"Gold","fields":{"topLeft":[1,0.8,0,1]}}],
        "components":[{"type":"RichTextAssetsCollecter","fields":{
            "cachedFontAssets":[{"$asset":"Hei"}],"cachedFontMaterials":[{"$material":"Outline"}],
            "cachedSpriteAssets":[{"$asset":"Emoji"}],"cachedColorGradients":[{"$asset":"Gold"}]}}]})");
    ASSERT_NE(templ, nullptr);
    using YarvGame::Runtime::Common::RichTextAssetsCollecter;
    EXPECT_EQ(RichTextAssetsCollecter::GetFontByName("Hei"), nullptr) << "a template registers nothing";
    SceneObject* copy = Live(templ);
    ASSERT_NE(RichTextAssetsCollecter::GetFontByName("Hei"), nullptr);
    EXPECT_EQ(RichTextAssetsCollecter::GetFontMaterialByName("Outline")->name(), "Outline");
    engine::RichTextSpriteAsset* sprites = RichTextAssetsCollecter::GetSpriteAssetByName("Emoji");
    ASSERT_NE(sprites, nullptr);
    EXPECT_EQ(sprites->glyphs, (std::vector<std::string>{"smile", "cry"}));
    // The index is the glyph's place in the authored list, so "smile" is 0 and "cry" is 1; an
    // unknown name gives -1.
    EXPECT_EQ(sprites->GetSpriteIndexFromName("cry"), 1) << "a tag finds an authored sprite by its name";
    EXPECT_EQ(sprites->GetSpriteIndexFromName("laugh"), -1);
    // Gradients are looked up by the hash of their name, so the test has to hash it the same way.
    engine::RichTextColorGradient* gold =
        engine::RichTextRegistry::FindColorGradientPreset(engine::RichTextNameHash("Gold"));
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->topLeft, glm::vec4(1, 0.8f, 0, 1));
    // The template sets one corner only; a corner left out stays white.
    EXPECT_EQ(gold->bottomRight, glm::vec4(1));

    engine::DestroyImmediate(copy);
    EXPECT_EQ(RichTextAssetsCollecter::GetFontByName("Hei"), nullptr);
}

TEST_F(WidgetTemplates, TheTutorialPointsAtItsAuthoredPartsAndForwardsToItsTarget) {
    // A `$node` path starts at the template's root, whichever node the component sits on. The
    // field's type decides what is taken from the node found: a rectangle, a component, or the
    // node itself.
    SceneObject* templ = Restore(R"({"name":"Guide",
        "components":[{"type":"TutorialHelper","fields":{"m_targetPath":"Main/Start",
            "m_transProxy":{"$node":"Proxy"},"m_transBlock":{"$node":"Block"},"m_hollowMask":{"$node":"Hole"},
            "m_forward":{"$node":"Catcher"},"Circle":{"$node":"Circle"}}}],
        "children":[{"name":"Proxy","components":[{"type":"RectTransform"}]},
                    {"name":"Block","components":[{"type":"RectTransform"}]},
                    {"name":"Hole","components":[{"type":"RectTransform"},{"type":"HollowOutMask",
                        "fields":{"m_Source":{"$node":"Proxy"}}}]},
                    {"name":"Catcher","components":[{"type":"RectTransform"},{"type":"EventForward",
                        "fields":{"Target":{"$node":"Proxy"},"EventType":1}}]},
                    {"name":"Circle","components":[{"type":"RectTransform"},{"type":"Image"},
                        {"type":"TutorialCircle","fields":{"_targetRect":{"$node":"Proxy"},"MaxRadius":0}}]}]})");
    ASSERT_NE(templ, nullptr);
    // A plain copy without a frame is enough, because references are already in place once the
    // object is instantiated.
    SceneObject* copy = engine::InstantiateObject(*templ);
    auto* helper = copy->GetComponent<TutorialHelper>();
    ASSERT_NE(helper, nullptr);
    auto rect = [&](const char* path) { return engine::RectTransform::Of(Node(copy, path)); };
    EXPECT_EQ(helper->m_targetPath, "Main/Start");
    EXPECT_EQ(helper->m_transProxy.Get(), rect("Proxy"));
    EXPECT_EQ(helper->m_transBlock.Get(), rect("Block"));
    // The mask handle points at a component on "Hole", and that component holds a reference to
    // "Proxy" in turn. Following the chain checks that both links were moved to the copy.
    EXPECT_EQ(helper->m_hollowMask.Get(), Node(copy, "Hole")->GetComponent<HollowOutMask>());
    EXPECT_EQ(helper->m_hollowMask->m_Source.Get(), rect("Proxy"));
    EXPECT_EQ(helper->m_forward.Get(), Node(copy, "Catcher")->GetComponent<EventForward>());
    // Target holds the node itself, while the helper's proxy field holds that same node's
    // rectangle.
    EXPECT_EQ(helper->m_forward->Target.Get(), Node(copy, "Proxy"));
    // The event type is stored as a plain number, so reordering the enum would silently change
    // what saved templates do. Here 1 has to stay LongClick.
    EXPECT_EQ(helper->m_forward->EventType, EventForward::ForwardType::LongClick);
    EXPECT_EQ(helper->Circle.Get(), Node(copy, "Circle")->GetComponent<TutorialCircle>());
    EXPECT_EQ(helper->Circle->_targetRect.Get(), rect("Proxy"));
    // Zero is a meaningful setting that removes the limit on the hole, so it must survive as 0 and
    // not be replaced by a default.
    EXPECT_FLOAT_EQ(helper->Circle->MaxRadius, 0.0f);
}

TEST_F(WidgetTemplates, TheCityScreenPlaysIntoItsAuthoredPlayerAndTexture) {
    SceneObject* templ = Restore(R"({"name":"Screen","assets":[{"type":"RenderTexture","name":"VideoRT"}],
        "components":[{"type":"VideoPlayer","fields":{"playOnAwake":false}},
          {"type":"CityNoticeScreenCtrl","fields":{"videoPlayer":{"$node":""},"renderTexture":{"$asset":"VideoRT"},
            "imageScreen":{"$node":"Mesh"},
            "drawTextInfos":[{"textRTSize":[256,64],"richTextLabel":{"$node":"Caption"},
                              "textScreen":{"$node":"CaptionMesh"},"textScale":2}]}}],
        "children":[{"name":"Mesh"},{"name":"Caption","components":[{"type":"RichText3D"}]},{"name":"CaptionMesh"}]})");
    ASSERT_NE(templ, nullptr);
    SceneObject* copy = engine::InstantiateObject(*templ);
    auto* screen = copy->GetComponent<CityNoticeScreenCtrl>();
    ASSERT_NE(screen, nullptr);
    // The controller and its player sit on the same node, so this reference leads back to the
    // copy's own root.
    EXPECT_EQ(screen->videoPlayer.Get(), copy->GetComponent<engine::VideoPlayer>());
    ASSERT_NE(screen->renderTexture.Get(), nullptr);
    EXPECT_EQ(screen->renderTexture->name(), "VideoRT");
    EXPECT_EQ(screen->imageScreen.Get(), Node(copy, "Mesh"));
    // The references below lie inside a record within a list, one level deeper than ordinary
    // fields, and must be moved to the copy just the same.
    ASSERT_EQ(screen->drawTextInfos.size(), 1u);
    const DrawTextInfo& caption = screen->drawTextInfos[0];
    EXPECT_EQ(caption.textRTSize, glm::vec2(256, 64));
    EXPECT_EQ(caption.richTextLabel.Get(), Node(copy, "Caption")->GetComponent<engine::RichText3D>());
    EXPECT_EQ(caption.textScreen.Get(), Node(copy, "CaptionMesh"));
    EXPECT_FLOAT_EQ(caption.textScale, 2.0f);

    // Capturing starts before the call, so a complaint from PlayVideo about a missing player would
    // be seen.
    engine::ScopedLogCapture log;
    screen->PlayVideo("notice.mp4");
    EXPECT_FALSE(log->Contains("videoPlayer is null"));
}

// Fields of the smaller widgets whose references a template names: each must reach the copy's own node.
TEST_F(WidgetTemplates, SmallWidgetsPointAtTheirCopysNodes) {
    // The paths start at "Panel" even for a widget's own children, so the Slot component writes
    // "Slot/Bg" and not "Bg". Some widgets name their own node, which must lead back to the copy
    // as well.
    SceneObject* templ = Restore(R"({"name":"Panel","children":[
        {"name":"Slot","components":[{"type":"UI_Item_Container","fields":{"BottomImage":{"$node":"Slot/Bg"},
            "TopMarkImage":{"$node":"Slot/Mark"}}}],"children":[{"name":"Bg"},{"name":"Mark"}]},
        {"name":"Stick","components":[{"type":"RectTransform"},{"type":"UI_Joystick_Ctrl","fields":{
            "Image_Bg":{"$node":"Stick/Bg"},"Image_Fg":{"$node":"Stick/Bg/Fg"},"Image_Point":{"$node":"Stick/Bg/Arrow"}}}],
          "children":[{"name":"Bg","components":[{"type":"Image"}],"children":[
            {"name":"Fg","components":[{"type":"Image"}]},{"name":"Arrow","components":[{"type":"Image"}]}]}]},
        {"name":"Digits","components":[{"type":"DigitSlotGroup","fields":{"slot":{"$node":"Digits/Wheel"}}}],
          "children":[{"name":"Wheel","active":false}]},
        {"name":"Toggle","components":[{"type":"Toggle","fields":{"isOn":true}},{"type":"ZQToggle",
            "fields":{"mRichTextLabel":{"$node":"Toggle/Label"}}}],
          "children":[{"name":"Label","components":[{"type":"RichText"}]}]},
        {"name":"Column","components":[{"type":"AnimationCurveHelper","fields":{"positionCurve":[[0,0],[1,40,2,2]]}}]},
        {"name":"Bent","components":[{"type":"ScrollRect"},{"type":"BottomScrollViewLayout","fields":{
            "scrollRect":{"$node":"Bent"},"anchorObject":{"$node":"Bent/Anchor"}}}],"children":[{"name":"Anchor"}]},
        {"name":"Ticker","components":[{"type":"UIAutoScrollText","fields":{"chatText":{"$node":"Ticker/Line"},
            "content":{"$node":"Ticker"},"bornPoint":{"$node":"Ticker/Born"},"gonePoint":{"$node":"Ticker/Gone"},
            "tempText":["a","b"]}}],"children":[{"name":"Line"},{"name":"Born"},{"name":"Gone"}]},
        {"name":"Follow","components":[{"type":"UI_WorldText_Update","fields":{"target":{"$node":"Follow/T"}}},
            {"type":"SceneObjectFollow","fields":{"target":{"$node":"Follow/T"},"offset":[0,1,0]}}],
          "children":[{"name":"T"}]},
        {"name":"Message","components":[{"type":"UI_MessageInfo_Update","fields":{"m_Image_BG":{"$node":"Message"},
            "m_ImageIcon":{"$node":"Message"},"m_CompleteType":1}},{"type":"Image"}]},
        {"name":"Area","components":[{"type":"AreaEffectConfigObj","fields":{"m_Configs":[
            {"m_Name":"rain","m_StartParam":"Go","m_StopDelayTime":2}]}}]},
        {"name":"Atlas","components":[{"type":"UIRuntimeAtlas","fields":{"DisplayAtlas":{"$node":"Atlas/View"},
            "ExceptNames":["logo"],"Collections":[{"$node":"Atlas/Icons"}],"Format":5}}],
          "children":[{"name":"View","components":[{"type":"RawImage"}]},
                      {"name":"Icons","components":[{"type":"UISpriteCollection"}]}]}]})");
    ASSERT_NE(templ, nullptr);
    SceneObject* copy = engine::InstantiateObject(*templ);
    auto* container = Node(copy, "Slot")->GetComponent<UI_Item_Container>();
    EXPECT_EQ(container->BottomImage.Get(), Node(copy, "Slot/Bg"));
    EXPECT_EQ(container->TopMarkImage.Get(), Node(copy, "Slot/Mark"));
    auto* stick = Node(copy, "Stick")->GetComponent<UI_Joystick_Ctrl>();
    EXPECT_EQ(stick->Image_Bg.Get(), Node(copy, "Stick/Bg")->GetComponent<engine::UiImage>());
    EXPECT_EQ(stick->Image_Fg.Get(), Node(copy, "Stick/Bg/Fg")->GetComponent<engine::UiImage>());
    EXPECT_EQ(stick->Image_Point.Get(), Node(copy, "Stick/Bg/Arrow")->GetComponent<engine::UiImage>());
    // The wheel is inactive in the template; a reference still has to reach an inactive node.
    EXPECT_EQ(Node(copy, "Digits")->GetComponent<DigitSlotGroup>()->slot.Get(), Node(copy, "Digits/Wheel"));
    EXPECT_TRUE(Node(copy, "Toggle")->GetComponent<engine::Toggle>()->isOn());
    EXPECT_EQ(Node(copy, "Toggle")->GetComponent<ZQToggle>()->mRichTextLabel.Get(),
              Node(copy, "Toggle/Label")->GetComponent<engine::RichText>());
    // A curve key is written as time and value, optionally followed by two tangents. The second
    // key gives 40 at time 1, and its last number is the outgoing tangent.
    const engine::AnimationCurve& curve = Node(copy, "Column")->GetComponent<AnimationCurveHelper>()->positionCurve;
    ASSERT_EQ(curve.keys().size(), 2u);
    EXPECT_FLOAT_EQ(curve.keys()[1].outTangent, 2.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 40.0f);
    auto* bent = Node(copy, "Bent")->GetComponent<BottomScrollViewLayout>();
    // The layout names its own node, and the ScrollRect standing beside it on that node is what
    // the field receives.
    EXPECT_EQ(bent->scrollRect.Get(), Node(copy, "Bent")->GetComponent<engine::ScrollRect>());
    EXPECT_EQ(bent->anchorObject.Get(), Node(copy, "Bent/Anchor"));
    auto* ticker = Node(copy, "Ticker")->GetComponent<UIAutoScrollText>();
    EXPECT_EQ(ticker->chatText.Get(), Node(copy, "Ticker/Line"));
    // `content` takes the node's transform while the neighbouring fields take the node itself, so
    // the expected values differ in kind, not just in path.
    EXPECT_EQ(ticker->content.Get(), Node(copy, "Ticker")->transform());
    EXPECT_EQ(ticker->bornPoint.Get(), Node(copy, "Ticker/Born"));
    EXPECT_EQ(ticker->gonePoint.Get(), Node(copy, "Ticker/Gone"));
    EXPECT_EQ(ticker->tempText, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Node(copy, "Follow")->GetComponent<UI_WorldText_Update>()->target.Get(), Node(copy, "Follow/T"));
    auto* follow = Node(copy, "Follow")->GetComponent<SceneObjectFollow>();
    // Two components on one node name the same target, yet one holds the node and the other its
    // transform.
    EXPECT_EQ(follow->target.Get(), Node(copy, "Follow/T")->transform());
    auto* message = Node(copy, "Message")->GetComponent<UI_MessageInfo_Update>();
    // In the JSON the Image comes after the component that refers to it, so references can be
    // resolved only once the node's components all exist.
    EXPECT_EQ(message->m_Image_BG.Get(), Node(copy, "Message")->GetComponent<engine::UiImage>());
    // Stored as the number 1, so the enum's order is part of the saved format.
    EXPECT_EQ(message->m_CompleteType, CompleteEventTypeEnum::Hide);
    auto& configs = Node(copy, "Area")->GetComponent<AreaEffectConfigObj>()->m_Configs;
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].m_StartParam, "Go");
    EXPECT_EQ(configs[0].m_StopParam, "Stop") << "a value the record leaves out keeps its default";
    auto* atlas = Node(copy, "Atlas")->GetComponent<YarvGame::UIWidgets::UIRuntimeAtlas>();
    EXPECT_EQ(atlas->DisplayAtlas.Get(), Node(copy, "Atlas/View")->GetComponent<engine::RawImage>());
    ASSERT_EQ(atlas->Collections.size(), 1u);
    // The list holds the sprite collection components, so the comparison goes through the
    // component to its node.
    EXPECT_EQ(atlas->Collections[0]->sceneObject(), Node(copy, "Atlas/Icons"));
    EXPECT_EQ(atlas->ExceptNames, (std::vector<std::string>{"logo"}));
    EXPECT_EQ(int(atlas->Format), 5);
}

TEST_F(WidgetTemplates, TheRuntimeAtlasFindsItsBuiltInMaterial) {
    SceneObject* o = SceneObject::Create("Atlas");
    auto* atlas = o->AddComponent<YarvGame::UIWidgets::UIRuntimeAtlas>();
    // The size is set before Init, which is the call that builds the atlas checked below.
    atlas->Size = {64, 64};
    atlas->Init();
    ASSERT_NE(atlas->Atlas(), nullptr);
    ASSERT_NE(atlas->Atlas()->Mat.Get(), nullptr);
    // Compares pointers and not names: the atlas must hold the same material that the loader
    // returns for this path, not a copy of it.
    EXPECT_EQ(atlas->Atlas()->Mat.Get(),
              YarvGame::LocalResources::Load<engine::Material>(YarvGame::UIWidgets::UIRuntimeAtlas::kMaterialPath));
}

TEST_F(WidgetTemplates, ASceneProfilerFromATemplateLetsBlurredSnapshotsStart) {
    using namespace YarvGame::UIWidgets;
    // Checked before the template is restored, since -1 is the answer while no profiler is
    // present. The same call with the profiler live gives an id of 0 or more.
    EXPECT_EQ(BlurShotManager::Instance().SnapshotAsync(nullptr, nullptr), -1) << "no profiler in the scene yet";
    SceneObject* templ = Restore(R"({"name":"Scene","components":[{"type":"SnapShotBlurProfiler","fields":{
        "blurSettings":[{"DownSampleNum":1},{"DownSampleNum":3,"BlurSpreadSize":1.5,"BlurIterations":4}]}}],
        "children":[{"name":"Back","components":[{"type":"BlurShotHelper","fields":{"_snapshotID":7}}]},
                    {"name":"Flip","components":[{"type":"ImageFlipper"}]}]})");
    ASSERT_NE(templ, nullptr);
    // The scene must be live and not merely copied, because the snapshot request below needs a
    // profiler that has been through its start-up.
    SceneObject* scene = Live(templ);
    auto* profiler = scene->GetComponent<SnapShotBlurProfiler>();
    ASSERT_NE(profiler, nullptr);
    ASSERT_EQ(profiler->blurSettings.size(), 2u);
    EXPECT_EQ(profiler->blurSettings[1].DownSampleNum, 3);
    EXPECT_FLOAT_EQ(profiler->blurSettings[1].BlurSpreadSize, 1.5f);
    // The first record sets nothing but DownSampleNum, so 2 is the default for the iterations. The
    // second record sets its own values, and defaults apply to each record separately.
    EXPECT_EQ(profiler->blurSettings[0].BlurIterations, 2);
    EXPECT_EQ(Node(scene, "Back")->GetComponent<BlurShotHelper>()->SnapshotID(), 7);
    EXPECT_NE(Node(scene, "Flip")->GetComponent<ImageFlipper>(), nullptr);
    EXPECT_GE(BlurShotManager::Instance().SnapshotAsync(nullptr, nullptr, {2}), 0);
    // The manager is a singleton that outlives the test, so the snapshot just requested is dropped
    // before TearDown resets the world.
    BlurShotManager::Instance().Clear();
}

}  // namespace
