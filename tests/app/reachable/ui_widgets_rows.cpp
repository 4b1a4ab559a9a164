// The ui_widgets/ rows of the reachability check (Rows.h): the masks, widgets, guides, atlas, rich-text
// collector, blurred backgrounds and world followers the interface templates carry, and what the scripts
// read of them.

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichTextAssets.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "engine/video/VideoPlayer.h"
#include "tests/app/reachable/Rows.h"
#include "ui_widgets/atlas/UIRuntimeAtlas.h"
#include "ui_widgets/bubbles/WorldFollow.h"
#include "ui_widgets/graphics/BlurShot.h"
#include "ui_widgets/guides/TutorialHelper.h"
#include "ui_widgets/masks/AlphaMask.h"
#include "ui_widgets/richtext/RichTextAssetsCollecter.h"
#include "ui_widgets/widgets/CityNotice.h"
#include "ui_widgets/widgets/HollowOutMask.h"
#include "ui_widgets/widgets/ItemQueue.h"
#include "ui_widgets/widgets/Joystick.h"
#include "ui_widgets/widgets/LayoutHelpers.h"
#include "ui_widgets/widgets/PresentationHelpers.h"
#include "ui_widgets/widgets/RollingDigits.h"
#include "ui_widgets/widgets/RowLayouts.h"
#include "ui_widgets/widgets/SmallWidgets.h"
#include "ui_widgets/widgets/Tabs.h"

namespace reachable {

namespace {

using namespace YarvGame::UI;
using YarvGame::Runtime::Common::RichTextAssetsCollecter;
using YarvGame::UIWidgets::BlurShotHelper;
using YarvGame::UIWidgets::SnapShotBlurProfiler;
using YarvGame::UIWidgets::UIRuntimeAtlas;
using Root = engine::SceneObject;

// Shared by the UIAlphaMask and ParticleSystemMask rows. The name SoftEdge ties three places
// together: this declaration, the $asset reference in each MaskTex value, and the name compared by
// the lambda in Masks(). Renaming it means changing all three.
const char* kMaskTexture = R"([{"type": "Texture2D", "name": "SoftEdge", "fields": {"width": 128, "height": 64}}])";
// The reason given in place of a check for fields that hold a plain text label. Such a row has an
// empty value and a nullptr check, so the field stays listed with its explanation.
// UI_MessageInfo_Update uses it once and UI_TestFull_Panel three times.
const char* kNoTextType = "the toolkit's plain text label is no template type (templates carry rich-text labels)";

template <class C>
engine::Component* On(Root& root, const char* path) {
    // The path may go down several levels with slashes, as in "Bg/Knob" for the joystick's knob.
    engine::SceneObject* o = NodeObject(root, path);
    // A missing node gives null instead of a crash, so a wrong path shows up as a failed
    // comparison against a reference that did resolve.
    return o ? o->GetComponent<C>() : nullptr;
}

// The two mask types take the same kinds of value but are separate C++ types, so each has its own
// row and its own As<> cast. Both declare the shared texture in .assets and a RectTransform in
// .siblings; UIAlphaMaskItem is tested with neither.
ComponentRows Masks() {
    // Common check for both MaskTex fields. The row lambdas capture it with [=], by copy, because
    // the rows are returned and their checks run after this function's locals are gone; capturing
    // by reference would leave them dangling. The Root parameter is unused and simply mirrors the
    // signature of the row checks.
    auto texture = [](const engine::Texture* tex, Root&) {
        // ASSERT returns from this lambda on failure, so the name below is never read through a
        // null texture. It needs a function returning void, which this lambda is.
        ASSERT_NE(tex, nullptr);
        // Comparing the name shows that the reference reached the declared asset and not merely
        // some texture.
        EXPECT_EQ(tex->name(), "SoftEdge");
    };
    // The rows are built by value, along with the closures they hold, so nothing in them refers
    // back to this function.
    return {
        {.type = "UIAlphaMask",
         .fields = {{"MaskTex", R"({"$asset": "SoftEdge"})",
                     [=](auto& c, Root& r) { texture(As<UIAlphaMask>(c).MaskTex.Get(), r); }},
                    {"MaskUVBorderLimit", "[0.1, 0.9, 0, 1]",
                     [](auto& c, Root&) {
                         // glm's == compares the components exactly, with no tolerance. The JSON
                         // text and the literals must therefore spell the same decimals: 0.1 and
                         // 0.9 here become 0.1f and 0.9f. The four numbers all differ, so a
                         // swapped component would fail.
                         EXPECT_EQ(As<UIAlphaMask>(c).MaskUVBorderLimit, glm::vec4(0.1f, 0.9f, 0, 1));
                     }},
                    {"DelayEnableRefresh", "false",
                     [](auto& c, Root&) { EXPECT_FALSE(As<UIAlphaMask>(c).DelayEnableRefresh); }}},
         .assets = kMaskTexture,
         .siblings = R"({"type": "RectTransform"})"},
        {.type = "ParticleSystemMask",
         .fields = {{"MaskTex", R"({"$asset": "SoftEdge"})",
                     [=](auto& c, Root& r) { texture(As<ParticleSystemMask>(c).MaskTex.Get(), r); }},
                    {"MaskUVBorderLimit", "[0, 1, 0.2, 0.8]",
                     [](auto& c, Root&) {
                         // The narrowed pair sits in the last two components here, and in the
                         // first two in the UIAlphaMask row. Between them the rows cover values
                         // other than 0 and 1 in every component.
                         EXPECT_EQ(As<ParticleSystemMask>(c).MaskUVBorderLimit, glm::vec4(0, 1, 0.2f, 0.8f));
                     }}},
         .assets = kMaskTexture,
         .siblings = R"({"type": "RectTransform"})"},
        {.type = "UIAlphaMaskItem",
         .fields = {{"DelayEnableRefresh", "false",
                     [](auto& c, Root&) { EXPECT_FALSE(As<UIAlphaMaskItem>(c).DelayEnableRefresh); }}}},
    };
}

// Rows for containers, tabs, scrolling text and a curve. Their references come in two kinds: some
// fields hold a scene object and are compared with NodeObject, others hold a component and are
// compared through its owner or a GetComponent call. Choose the expected side by the field's C++
// type, since the JSON looks the same for both.
ComponentRows ListsAndRows() {
    return {
        {.type = "UI_Item_Container",
         .fields =
             {{"BottomImage", R"({"$node": "Bg"})",
               [](auto& c, Root& r) { EXPECT_EQ(As<UI_Item_Container>(c).BottomImage.Get(), NodeObject(r, "Bg")); }},
              {"TopMarkImage", R"({"$node": "Mark"})",
               [](auto& c, Root& r) { EXPECT_EQ(As<UI_Item_Container>(c).TopMarkImage.Get(), NodeObject(r, "Mark")); }},
              {"BottomImageName", R"("Frame")",
               [](auto& c, Root&) { EXPECT_EQ(As<UI_Item_Container>(c).BottomImageName, "Frame"); }},
              {"TopMarkName", R"("tick")",
               [](auto& c, Root&) { EXPECT_EQ(As<UI_Item_Container>(c).TopMarkName, "tick"); }},
              {"contentName", R"("icon")",
               [](auto& c, Root&) { EXPECT_EQ(As<UI_Item_Container>(c).contentName, "icon"); }}},
         .children = R"([{"name": "Bg"}, {"name": "Mark"}])"},
        {.type = "TabNavigator",
         .fields = {{"_Selectable", R"([{"$node": "A"}, {"$node": "B"}])",
                     [](auto& c, Root& r) {
                         // Bound by reference to the component's own list, which lives as long as
                         // the component the check was given, so nothing is copied.
                         const auto& tabs = As<TabNavigator>(c)._Selectable;
                         // Stops the check when the list has the wrong length, since indexing
                         // entry 1 of a shorter vector would be undefined behaviour.
                         ASSERT_EQ(tabs.size(), 2u);
                         // A carries a Button and B a Toggle, so the list has to accept two
                         // different controls. Comparing the owning node avoids naming the
                         // concrete control type. Looking at the second entry also shows that the
                         // order is kept: with A and B swapped, tabs[1] would belong to A.
                         EXPECT_EQ(tabs[1]->sceneObject(), NodeObject(r, "B"));
                     }},
                    {"FirstSelect", R"({"$node": "A"})",
                     [](auto& c, Root& r) { EXPECT_EQ(As<TabNavigator>(c).FirstSelect.Get(), NodeObject(r, "A")); }}},
         .children = R"([{"name": "A", "components": [{"type": "Button"}, {"type": "TabItem"}]},
                         {"name": "B", "components": [{"type": "Toggle"}, {"type": "TabItem"}]}])"},
        {.type = "TabItem",
         .fields = {{"NormalColor", "[1, 1, 1, 0.5]",
                     [](auto& c, Root&) { EXPECT_EQ(As<TabItem>(c).NormalColor, glm::vec4(1, 1, 1, 0.5f)); }},
                    {"SelectedColor", "[1, 0.5, 0, 1]",
                     [](auto& c, Root&) { EXPECT_EQ(As<TabItem>(c).SelectedColor, glm::vec4(1, 0.5f, 0, 1)); }},
                    {"TabPage", R"({"$node": "Page"})",
                     [](auto& c, Root& r) { EXPECT_EQ(As<TabItem>(c).TabPage.Get(), NodeObject(r, "Page")); }}},
         .children = R"([{"name": "Page", "active": false}])"},
        {.type = "BottomScrollViewLayout",
         .fields = {{"scrollRect", R"({"$node": ""})",
                     [](auto& c, Root& r) {
                         // The expected object is the ScrollRect on the root itself, which this
                         // row supplies through .siblings. Without that sibling the right side
                         // would be null and the comparison would say nothing about the reference.
                         EXPECT_EQ(As<BottomScrollViewLayout>(c).scrollRect.Get(),
                                   r.GetComponent<engine::ScrollRect>());
                     }},
                    {"anchorObject", R"({"$node": "Anchor"})",
                     [](auto& c, Root& r) {
                         // A plain node reference: Anchor is declared with no components, and the
                         // field is compared with the scene object directly.
                         EXPECT_EQ(As<BottomScrollViewLayout>(c).anchorObject.Get(), NodeObject(r, "Anchor"));
                     }}},
         .children = R"([{"name": "Anchor"}])",
         .siblings = R"({"type": "ScrollRect"})"},
        {.type = "UIAutoScrollText",
         .fields =
             {{"chatText", R"({"$node": "Line"})",
               [](auto& c, Root& r) { EXPECT_EQ(As<UIAutoScrollText>(c).chatText.Get(), NodeObject(r, "Line")); }},
              {"content", R"({"$node": "Lines"})",
               [](auto& c, Root& r) { EXPECT_EQ(As<UIAutoScrollText>(c).content.Get(), Node(r, "Lines")); }},
              {"bornPoint", R"({"$node": "Born"})",
               [](auto& c, Root& r) { EXPECT_EQ(As<UIAutoScrollText>(c).bornPoint.Get(), NodeObject(r, "Born")); }},
              {"gonePoint", R"({"$node": "Gone"})",
               [](auto& c, Root& r) { EXPECT_EQ(As<UIAutoScrollText>(c).gonePoint.Get(), NodeObject(r, "Gone")); }},
              {"tempText", R"(["first", "second"])",
               [](auto& c, Root&) {
                   // The whole vector is compared, so count, order and text must all match. The
                   // parentheses around the expected vector are needed: the preprocessor does not
                   // treat braces as grouping, so the comma between "first" and "second" would
                   // otherwise split the macro's arguments.
                   EXPECT_EQ(As<UIAutoScrollText>(c).tempText, (std::vector<std::string>{"first", "second"}));
               }}},
         .children = R"([{"name": "Line"}, {"name": "Lines"}, {"name": "Born"}, {"name": "Gone"}])"},
        {.type = "AnimationCurveHelper",
         .fields = {{"positionCurve", "[[0, 0], [1, 30, 0, 0]]",
                     [](auto& c, Root&) {
                         // The second key, [1, 30, 0, 0], puts the value 30 at time 1. Sampling
                         // exactly at that key makes the expected result independent of how the
                         // curve is shaped between the keys; a sample at 0.5 would depend on the
                         // interpolation as well.
                         EXPECT_FLOAT_EQ(As<AnimationCurveHelper>(c).positionCurve.Evaluate(1.0f), 30.0f);
                     }}}},
    };
}

// Rows for the two notice screens. They mix references to child nodes, to a component on the root
// and to a declared asset, and one has a list of structs with references inside. RichText3D is
// used for the captions here, unlike the RichText label of ZQToggle, and the type passed to On<>
// has to follow that.
ComponentRows Screens() {
    return {
        {.type = "CityNoticeScreenCtrl",
         .fields =
             {{"imageScreen", R"({"$node": "Mesh"})",
               [](auto& c, Root& r) {
                   // The mesh is held as a scene object, so a bare child named Mesh is enough for
                   // the row.
                   EXPECT_EQ(As<CityNoticeScreenCtrl>(c).imageScreen.Get(), NodeObject(r, "Mesh"));
               }},
              {"videoPlayer", R"({"$node": ""})",
               [](auto& c, Root& r) {
                   // The player is looked up on the root, where .siblings puts it, and not on one
                   // of the children.
                   EXPECT_EQ(As<CityNoticeScreenCtrl>(c).videoPlayer.Get(), r.GetComponent<engine::VideoPlayer>());
               }},
              {"renderTexture", R"({"$asset": "ScreenRT"})",
               [](auto& c, Root&) {
                   // A fatal check first, because the next line goes through the reference to read
                   // the name.
                   ASSERT_NE(As<CityNoticeScreenCtrl>(c).renderTexture.Get(), nullptr);
                   EXPECT_EQ(As<CityNoticeScreenCtrl>(c).renderTexture->name(), "ScreenRT");
               }},
              {"isForbidClickEvent", "true",
               [](auto& c, Root&) { EXPECT_TRUE(As<CityNoticeScreenCtrl>(c).isForbidClickEvent); }},
              {"drawTextInfos",
               R"([{"textRTSize": [256, 64], "richTextLabel": {"$node": "Caption"}, "textScreen": {"$node": "CaptionMesh"},
                    "textScale": 2}])",
               [](auto& c, Root& r) {
                   // One entry is enough to show that a struct inside a list gets its vector, its
                   // references and its number filled in. Its keys are the struct's own member
                   // names, and its references resolve against the same root as those of top-level
                   // fields.
                   const auto& infos = As<CityNoticeScreenCtrl>(c).drawTextInfos;
                   // Fatal on purpose: every check below reads entry 0.
                   ASSERT_EQ(infos.size(), 1u);
                   EXPECT_EQ(infos[0].textRTSize, glm::vec2(256, 64));
                   // The label is a component reference, so the expected value is the RichText3D
                   // on Caption, while textScreen below is compared with the node itself.
                   EXPECT_EQ(infos[0].richTextLabel.Get(), On<engine::RichText3D>(r, "Caption"));
                   EXPECT_EQ(infos[0].textScreen.Get(), NodeObject(r, "CaptionMesh"));
                   // The JSON holds the integer 2 while the member is compared as a float, so the
                   // row also covers a whole number written without a decimal point.
                   EXPECT_FLOAT_EQ(infos[0].textScale, 2.0f);
               }}},
         .children = R"([{"name": "Mesh"}, {"name": "Caption", "components": [{"type": "RichText3D"}]},
                         {"name": "CaptionMesh"}])",
         .assets = R"([{"type": "RenderTexture", "name": "ScreenRT"}])",
         .siblings = R"({"type": "VideoPlayer"})"},
        {.type = "MeshNotice",
         .fields =
             {{"enableTextScreen", "false", [](auto& c, Root&) { EXPECT_FALSE(As<MeshNotice>(c).enableTextScreen); }},
              {"duration", "3", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<MeshNotice>(c).duration, 3.0f); }},
              {"slideDuration", "0.25",
               [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<MeshNotice>(c).slideDuration, 0.25f); }},
              {"indicators", R"([{"$node": "Dot0"}, {"$node": "Dot1"}])",
               [](auto& c, Root& r) {
                   // The size is asserted before the index is used, as in the tab row, and the
                   // second dot is the one compared, so a reversed list would fail.
                   const auto& dots = As<MeshNotice>(c).indicators;
                   ASSERT_EQ(dots.size(), 2u);
                   EXPECT_EQ(dots[1].Get(), NodeObject(r, "Dot1"));
               }},
              {"imageScreen", R"({"$node": "Picture"})",
               [](auto& c, Root& r) { EXPECT_EQ(As<MeshNotice>(c).imageScreen.Get(), NodeObject(r, "Picture")); }},
              {"textScreen", R"({"$node": "Caption"})",
               [](auto& c, Root& r) { EXPECT_EQ(As<MeshNotice>(c).textScreen.Get(), NodeObject(r, "Caption")); }},
              {"richTextLabel", R"({"$node": "Caption"})",
               [](auto& c, Root& r) {
                   // Caption is named by two fields of this row. textScreen expects the scene
                   // object and richTextLabel the RichText3D on it, so the same JSON reference
                   // must resolve according to the type of the field that receives it. Dropping
                   // the component from the child would break this check but leave the textScreen
                   // one passing.
                   EXPECT_EQ(As<MeshNotice>(c).richTextLabel.Get(), On<engine::RichText3D>(r, "Caption"));
               }},
              {"textRTSize", "[256, 32]",
               [](auto& c, Root&) { EXPECT_EQ(As<MeshNotice>(c).textRTSize, glm::vec2(256, 32)); }},
              {"textScale", "1.5", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<MeshNotice>(c).textScale, 1.5f); }},
              {"isForbidClickEvent", "true",
               [](auto& c, Root&) { EXPECT_TRUE(As<MeshNotice>(c).isForbidClickEvent); }}},
         .children = R"([{"name": "Dot0"}, {"name": "Dot1"}, {"name": "Picture"},
                         {"name": "Caption", "components": [{"type": "RichText3D"}]}])"},
    };
}

// Rows for the tutorial helper and the pieces it points at. TutorialHelper is tested with a child
// for each piece, and those pieces then have rows of their own for their fields. Where a piece is
// listed with a companion, such as Image beside TutorialCircle, the child in the helper's row and
// the .siblings of the piece's own row name the same companion.
ComponentRows Guides() {
    return {
        {.type = "TutorialHelper",
         .fields = {{"m_targetPath", R"("Main/Start")",
                     [](auto& c, Root&) { EXPECT_EQ(As<TutorialHelper>(c).m_targetPath, "Main/Start"); }},
                    {"m_transProxy", R"({"$node": "Proxy"})",
                     [](auto& c, Root& r) {
                         // Proxy needs an explicit RectTransform in .children, as the expected
                         // value is that component and not the node.
                         EXPECT_EQ(As<TutorialHelper>(c).m_transProxy.Get(), On<engine::RectTransform>(r, "Proxy"));
                     }},
                    {"m_transBlock", R"({"$node": "Block"})",
                     [](auto& c, Root& r) {
                         // Proxy and Block carry the same kind of component under different names,
                         // so mixing up the two fields would fail.
                         EXPECT_EQ(As<TutorialHelper>(c).m_transBlock.Get(), On<engine::RectTransform>(r, "Block"));
                     }},
                    {"m_hollowMask", R"({"$node": "Hole"})",
                     [](auto& c, Root& r) {
                         // The child lists RectTransform before HollowOutMask, and On<> picks out
                         // the mask. The HollowOutMask row below gets its RectTransform through
                         // .siblings instead.
                         EXPECT_EQ(As<TutorialHelper>(c).m_hollowMask.Get(), On<HollowOutMask>(r, "Hole"));
                     }},
                    {"m_forward", R"({"$node": "Catcher"})",
                     [](auto& c, Root& r) {
                         // Catcher carries nothing but the EventForward, just as the EventForward
                         // row itself has no siblings.
                         EXPECT_EQ(As<TutorialHelper>(c).m_forward.Get(), On<EventForward>(r, "Catcher"));
                     }},
                    {"Circle", R"({"$node": "Circle"})",
                     [](auto& c, Root& r) {
                         // The field, the node and part of the type name share the word Circle.
                         // The value in braces refers to the node's name, so renaming the child
                         // means changing the JSON reference and this path, not the field name.
                         EXPECT_EQ(As<TutorialHelper>(c).Circle.Get(), On<TutorialCircle>(r, "Circle"));
                     }}},
         .children = R"([{"name": "Proxy", "components": [{"type": "RectTransform"}]},
                         {"name": "Block", "components": [{"type": "RectTransform"}]},
                         {"name": "Hole", "components": [{"type": "RectTransform"}, {"type": "HollowOutMask"}]},
                         {"name": "Catcher", "components": [{"type": "EventForward"}]},
                         {"name": "Circle", "components": [{"type": "Image"}, {"type": "TutorialCircle"}]}])"},
        {.type = "TutorialCircle",
         .fields = {{"_targetRect", R"({"$node": "Proxy"})",
                     [](auto& c, Root& r) {
                         // The reference goes to a child's RectTransform, not to one on the
                         // circle's own node.
                         EXPECT_EQ(As<TutorialCircle>(c)._targetRect.Get(), On<engine::RectTransform>(r, "Proxy"));
                     }},
                    {"IsHollowEvent", "true", [](auto& c, Root&) { EXPECT_TRUE(As<TutorialCircle>(c).IsHollowEvent); }},
                    {"MaxRadius", "0", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<TutorialCircle>(c).MaxRadius, 0.0f); }},
                    {"AnimTime", "0.5", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<TutorialCircle>(c).AnimTime, 0.5f); }}},
         .children = R"([{"name": "Proxy", "components": [{"type": "RectTransform"}]}])",
         .siblings = R"({"type": "Image"})"},
        {.type = "EventForward",
         .fields = {{"Target", R"({"$node": "Button"})",
                     [](auto& c, Root& r) { EXPECT_EQ(As<EventForward>(c).Target.Get(), NodeObject(r, "Button")); }},
                    {"EventType", "3",
                     [](auto& c, Root&) { EXPECT_EQ(As<EventForward>(c).EventType, EventForward::ForwardType::Drag); }},
                    {"AlwaydForward", "true", [](auto& c, Root&) { EXPECT_TRUE(As<EventForward>(c).AlwaydForward); }},
                    {"PressTime", "0.5", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<EventForward>(c).PressTime, 0.5f); }}},
         .children = R"([{"name": "Button"}])"},
        {.type = "HollowOutMask",
         .fields = {{"m_Source", R"({"$node": "Source"})",
                     [](auto& c, Root& r) {
                         // Two RectTransforms are present in this row, one on the root from
                         // .siblings and one on Source. The expected one is the child's, so a
                         // reference that fell back to the mask's own node would fail.
                         EXPECT_EQ(As<HollowOutMask>(c).m_Source.Get(), On<engine::RectTransform>(r, "Source"));
                     }},
                    {"IsHollowEvent", "true", [](auto& c, Root&) { EXPECT_TRUE(As<HollowOutMask>(c).IsHollowEvent); }}},
         .children = R"([{"name": "Source", "components": [{"type": "RectTransform"}]}])",
         .siblings = R"({"type": "RectTransform"})"},
    };
}

// Rows whose references mostly lead to assets and materials. An $asset name must appear in the
// row's .assets and a $material name in its .materials, since the two are declared in separate
// lists. BlurShotManager and ImageFlipper are listed by type alone, with no field values to check.
ComponentRows AssetsAndBackgrounds() {
    return {
        {.type = "RichTextAssetsCollecter",
         .fields = {{"cachedFontAssets", R"([{"$asset": "Hei"}])",
                     [](auto& c, Root&) {
                         const auto& fonts = As<RichTextAssetsCollecter>(c).cachedFontAssets;
                         // Guards the index below; an empty list would otherwise be read out of
                         // bounds.
                         ASSERT_EQ(fonts.size(), 1u);
                         EXPECT_EQ(fonts[0]->name(), "Hei");
                     }},
                    {"cachedFontMaterials", R"([{"$material": "Outline"}])",
                     [](auto& c, Root&) {
                         // This list is filled from $material references, so its entry is declared
                         // in .materials, while the other three lists of this component draw on
                         // .assets.
                         ASSERT_EQ(As<RichTextAssetsCollecter>(c).cachedFontMaterials.size(), 1u);
                         EXPECT_EQ(As<RichTextAssetsCollecter>(c).cachedFontMaterials[0]->name(), "Outline");
                     }},
                    {"cachedSpriteAssets", R"([{"$asset": "Emoji"}])",
                     [](auto& c, Root&) {
                         const auto& sprites = As<RichTextAssetsCollecter>(c).cachedSpriteAssets;
                         ASSERT_EQ(sprites.size(), 1u);
                         // Checks the asset's content and not its name, so the fields declared for
                         // Emoji must have been loaded too, not just the asset found. The
                         // parentheses keep the braced vector a single macro argument.
                         EXPECT_EQ(sprites[0]->glyphs, (std::vector<std::string>{"smile"}));
                     }},
                    {"cachedColorGradients", R"([{"$asset": "Gold"}])",
                     [](auto& c, Root&) {
                         const auto& gradients = As<RichTextAssetsCollecter>(c).cachedColorGradients;
                         ASSERT_EQ(gradients.size(), 1u);
                         // Again content and not name: the colour comes from the asset's own
                         // fields. The comparison is exact, so 0.8 in the JSON must stay the same
                         // decimal as 0.8f here.
                         EXPECT_EQ(gradients[0]->topLeft, glm::vec4(1, 0.8f, 0, 1));
                     }}},
         .materials = R"([{"name": "Outline"}])",
         .assets = R"([{"type": "RichTextFontAsset", "name": "Hei"},
                       {"type": "RichTextSpriteAsset", "name": "Emoji", "fields": {"glyphs": ["smile"]}},
                       {"type": "RichTextColorGradient", "name": "Gold", "fields": {"topLeft": [1, 0.8, 0, 1]}}])"},
        {.type = "UIRuntimeAtlas",
         .fields = {{"Size", "[512, 256]",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIRuntimeAtlas>(c).Size, glm::ivec2(512, 256)); }},
                    {"Format", "5", [](auto& c, Root&) { EXPECT_EQ(int(As<UIRuntimeAtlas>(c).Format), 5); }},
                    {"InitOnAwake", "true", [](auto& c, Root&) { EXPECT_TRUE(As<UIRuntimeAtlas>(c).InitOnAwake); }},
                    {"ReplacePrefabSprites", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<UIRuntimeAtlas>(c).ReplacePrefabSprites); }},
                    {"IncludeInactive", "false",
                     [](auto& c, Root&) { EXPECT_FALSE(As<UIRuntimeAtlas>(c).IncludeInactive); }},
                    {"HookOnEnable", "true", [](auto& c, Root&) { EXPECT_TRUE(As<UIRuntimeAtlas>(c).HookOnEnable); }},
                    {"DisplayAtlas", R"({"$node": "View"})",
                     [](auto& c, Root& r) {
                         // The expected value is the RawImage on View; an Image on that node would
                         // not do, because On<> asks for this type.
                         EXPECT_EQ(As<UIRuntimeAtlas>(c).DisplayAtlas.Get(), On<engine::RawImage>(r, "View"));
                     }},
                    {"ExceptNames", R"(["logo"])",
                     [](auto& c, Root&) {
                         // The extra parentheses are kept for uniformity with the longer lists; a
                         // second name would add a comma that the macro would otherwise split on.
                         EXPECT_EQ(As<UIRuntimeAtlas>(c).ExceptNames, (std::vector<std::string>{"logo"}));
                     }},
                    {"Collections", R"([{"$node": "Icons"}])",
                     [](auto& c, Root& r) {
                         ASSERT_EQ(As<UIRuntimeAtlas>(c).Collections.size(), 1u);
                         // Compared through the owning node, so the check does not have to name
                         // the collection's type. Icons still has to carry a UISpriteCollection
                         // for the list entry to have something to refer to.
                         EXPECT_EQ(As<UIRuntimeAtlas>(c).Collections[0]->sceneObject(), NodeObject(r, "Icons"));
                     }},
                    {"isCollectionWhenSetImageSprite", "false",
                     [](auto& c, Root&) { EXPECT_FALSE(As<UIRuntimeAtlas>(c).isCollectionWhenSetImageSprite); }},
                    {"useSpriteAsset", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<UIRuntimeAtlas>(c).useSpriteAsset); }},
                    {"spriteAssetName", R"("EmojiNotice")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIRuntimeAtlas>(c).spriteAssetName, "EmojiNotice"); }},
                    {"spriteAssetMat", R"({"$material": "Sprites"})",
                     [](auto& c, Root&) {
                         // The material must be there before its name is read. Sprites is declared
                         // in this row's .materials, so it does not depend on the Outline material
                         // of the collector's row.
                         ASSERT_NE(As<UIRuntimeAtlas>(c).spriteAssetMat.Get(), nullptr);
                         EXPECT_EQ(As<UIRuntimeAtlas>(c).spriteAssetMat->name(), "Sprites");
                     }}},
         .children = R"([{"name": "View", "components": [{"type": "RawImage"}]},
                         {"name": "Icons", "components": [{"type": "UISpriteCollection"}]}])",
         .materials = R"([{"name": "Sprites"}])"},
        {.type = "SnapShotBlurProfiler",
         .fields = {{"blurSettings", R"([{"DownSampleNum": 1, "BlurSpreadSize": 2.5, "BlurIterations": 3}])",
                     [](auto& c, Root&) {
                         // A list of plain structs with no references. The keys in the JSON are
                         // the struct's member names, and the three values 1, 2.5 and 3 all
                         // differ, so a value landing in the wrong member is caught.
                         const auto& levels = As<SnapShotBlurProfiler>(c).blurSettings;
                         ASSERT_EQ(levels.size(), 1u);
                         EXPECT_EQ(levels[0].DownSampleNum, 1);
                         // Compared as a float because 2.5 has a fraction, while the counts on
                         // either side are compared as integers.
                         EXPECT_FLOAT_EQ(levels[0].BlurSpreadSize, 2.5f);
                         EXPECT_EQ(levels[0].BlurIterations, 3);
                     }}}},
        {.type = "BlurShotHelper",
         .fields = {{"_snapshotID", "4", [](auto& c, Root&) { EXPECT_EQ(As<BlurShotHelper>(c)._snapshotID, 4); }}}},
        {.type = "BlurShotManager"},
        {.type = "ImageFlipper"},
    };
}

// Rows for the remaining widgets: followers, digits, joystick, toggle, message and panel. Fields
// whose type cannot be written in a template keep an entry with a nullptr check and a reason, so a
// reader can tell them apart from fields that were forgotten. When such a type becomes available,
// the empty value, the check and a matching child all need filling in.
ComponentRows SmallWidgets() {
    return {
        {.type = "UI_WorldText_Update",
         .fields = {{"target", R"({"$node": "Unit"})",
                     [](auto& c, Root& r) {
                         // This target is a scene object and is compared with NodeObject. The
                         // target of SceneObjectFollow below is compared with Node instead,
                         // although both rows write the same JSON reference to Unit.
                         EXPECT_EQ(As<UI_WorldText_Update>(c).target.Get(), NodeObject(r, "Unit"));
                     }},
                    {"offset", "[0, 2, 0]",
                     [](auto& c, Root&) { EXPECT_EQ(As<UI_WorldText_Update>(c).offset, glm::vec3(0, 2, 0)); }}},
         .children = R"([{"name": "Unit"}])"},
        {.type = "SceneObjectFollow",
         .fields = {{"target", R"({"$node": "Unit"})",
                     [](auto& c, Root& r) { EXPECT_EQ(As<SceneObjectFollow>(c).target.Get(), Node(r, "Unit")); }},
                    {"offset", "[1, 0, 0]",
                     [](auto& c, Root&) { EXPECT_EQ(As<SceneObjectFollow>(c).offset, glm::vec3(1, 0, 0)); }}},
         .children = R"([{"name": "Unit"}])"},
        {.type = "DigitSlotGroup",
         .fields = {{"slot", R"({"$node": "Wheel"})",
                     [](auto& c, Root& r) { EXPECT_EQ(As<DigitSlotGroup>(c).slot.Get(), NodeObject(r, "Wheel")); }}},
         .children = R"([{"name": "Wheel", "active": false}])"},
        {.type = "UI_Joystick_Ctrl",
         .fields = {{"m_eMode", "1",
                     [](auto& c, Root&) { EXPECT_EQ(As<UI_Joystick_Ctrl>(c).m_eMode, JoystickModeEnum::JME_Free); }},
                    {"m_HideTime", "0.25",
                     [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<UI_Joystick_Ctrl>(c).m_HideTime, 0.25f); }},
                    {"m_Radium", "60",
                     [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<UI_Joystick_Ctrl>(c).m_Radium, 60.0f); }},
                    {"Image_Bg", R"({"$node": "Bg"})",
                     [](auto& c, Root& r) {
                         // The background image sits on a direct child, and the knob and arrow are
                         // nested under it.
                         EXPECT_EQ(As<UI_Joystick_Ctrl>(c).Image_Bg.Get(), On<engine::UiImage>(r, "Bg"));
                     }},
                    {"Image_Fg", R"({"$node": "Bg/Knob"})",
                     [](auto& c, Root& r) {
                         // The slash path is resolved from the root: first Bg, then its child
                         // Knob. The JSON reference and On<> take the same path, so moving Knob
                         // out of Bg means changing both.
                         EXPECT_EQ(As<UI_Joystick_Ctrl>(c).Image_Fg.Get(), On<engine::UiImage>(r, "Bg/Knob"));
                     }},
                    {"Image_Point", R"({"$node": "Bg/Arrow"})",
                     [](auto& c, Root& r) {
                         EXPECT_EQ(As<UI_Joystick_Ctrl>(c).Image_Point.Get(), On<engine::UiImage>(r, "Bg/Arrow"));
                     }}},
         .children = R"([{"name": "Bg", "components": [{"type": "Image"}], "children": [
                           {"name": "Knob", "components": [{"type": "Image"}]},
                           {"name": "Arrow", "components": [{"type": "Image"}]}]}])"},
        {.type = "ZQToggle",
         .fields = {{"mRichTextLabel", R"({"$node": "Label"})",
                     [](auto& c, Root& r) {
                         // The label is on a child, while the Toggle that goes with ZQToggle is a
                         // sibling on the root.
                         EXPECT_EQ(As<ZQToggle>(c).mRichTextLabel.Get(), On<engine::RichText>(r, "Label"));
                     }}},
         .children = R"([{"name": "Label", "components": [{"type": "RichText"}]}])",
         .siblings = R"({"type": "Toggle"})"},
        {.type = "UI_MessageInfo_Update",
         .fields = {{"m_Image_BG", R"({"$node": "Bg"})",
                     [](auto& c, Root& r) {
                         EXPECT_EQ(As<UI_MessageInfo_Update>(c).m_Image_BG.Get(), On<engine::UiImage>(r, "Bg"));
                     }},
                    {"m_Text", "", nullptr, kNoTextType},
                    {"m_ani", "", nullptr, "the legacy animation player is no template type"},
                    {"m_ImageIcon", R"({"$node": "Icon"})",
                     [](auto& c, Root& r) {
                         // Icon serves both this field and m_ImageTask, and Bg serves both
                         // m_Image_BG and m_ImageHead. References may share a target, which keeps
                         // the list of children short.
                         EXPECT_EQ(As<UI_MessageInfo_Update>(c).m_ImageIcon.Get(), On<engine::UiImage>(r, "Icon"));
                     }},
                    {"m_ImageTask", R"({"$node": "Icon"})",
                     [](auto& c, Root& r) {
                         EXPECT_EQ(As<UI_MessageInfo_Update>(c).m_ImageTask.Get(), On<engine::UiImage>(r, "Icon"));
                     }},
                    {"m_ImageHead", R"({"$node": "Bg"})",
                     [](auto& c, Root& r) {
                         EXPECT_EQ(As<UI_MessageInfo_Update>(c).m_ImageHead.Get(), On<engine::UiImage>(r, "Bg"));
                     }},
                    {"m_Button", R"({"$node": "Close"})",
                     [](auto& c, Root& r) {
                         EXPECT_EQ(As<UI_MessageInfo_Update>(c).m_Button.Get(), On<engine::Button>(r, "Close"));
                     }},
                    {"m_CompleteType", "2",
                     [](auto& c, Root&) {
                         // Enum fields are written as their number in the JSON and compared with
                         // the named enumerator, here 2 with Destory. Reordering the enum would
                         // therefore fail this check, which protects the numbers stored in
                         // templates. The enumerator's spelling is the one in the code.
                         EXPECT_EQ(As<UI_MessageInfo_Update>(c).m_CompleteType, CompleteEventTypeEnum::Destory);
                     }}},
         .children =
             R"([{"name": "Bg", "components": [{"type": "Image"}]}, {"name": "Icon", "components": [{"type": "Image"}]},
                         {"name": "Close", "components": [{"type": "Button"}]}])"},
        {.type = "AreaEffectConfigObj",
         .fields =
             {{"m_Configs",
               R"([{"m_Name": "rain", "m_EffectAnimator": {"$node": "Fx"}, "m_StartDelayTime": 1, "m_StartParam": "Go",
                          "m_StopDelayTime": 2, "m_StopParam": "End"}])",
               [](auto& c, Root& r) {
                   // Another list of structs, this time mixing strings, numbers and a component
                   // reference in one entry.
                   const auto& configs = As<AreaEffectConfigObj>(c).m_Configs;
                   // Must stay fatal, as the lines below all index entry 0.
                   ASSERT_EQ(configs.size(), 1u);
                   EXPECT_EQ(configs[0].m_Name, "rain");
                   // A reference nested in a list entry resolves from the root like any other; Fx
                   // is a child of the root and carries the Animator.
                   EXPECT_EQ(configs[0].m_EffectAnimator.Get(), On<engine::Animator>(r, "Fx"));
                   // Start and stop use different text, "Go" and "End", so exchanging the two
                   // members would show up.
                   EXPECT_EQ(configs[0].m_StartParam, "Go");
                   EXPECT_EQ(configs[0].m_StopParam, "End");
                   EXPECT_FLOAT_EQ(configs[0].m_StopDelayTime, 2.0f);
               }}},
         .children = R"([{"name": "Fx", "components": [{"type": "Animator"}]}])"},
        {.type = "UI_TestFull_Panel",
         .fields = {{"Text_Desc", "", nullptr, kNoTextType},
                    {"Button_Close", R"({"$node": "Close"})",
                     [](auto& c, Root& r) {
                         EXPECT_EQ(As<UI_TestFull_Panel>(c).Button_Close.Get(), On<engine::Button>(r, "Close"));
                     }},
                    {"Text_Close", "", nullptr, kNoTextType},
                    {"UI_Camera", R"({"$node": "Camera"})",
                     [](auto& c, Root& r) {
                         // The camera is a component on its own child node, so both the node name
                         // and the Camera entry in .children are needed for this check.
                         EXPECT_EQ(As<UI_TestFull_Panel>(c).UI_Camera.Get(), On<engine::Camera>(r, "Camera"));
                     }},
                    {"Text_Change", "", nullptr, kNoTextType}},
         .children = R"([{"name": "Close", "components": [{"type": "Button"}]},
                         {"name": "Camera", "components": [{"type": "Camera"}]}])"},
    };
}

}  // namespace

// Joins the groups above into the one list for this directory. A new group function has to be
// added to the loop below, or its rows are built by nobody and checked nowhere.
ComponentRows UiWidgetsComponentRows() {
    ComponentRows rows;
    // The braces form an initializer list that lives until the loop ends, and its elements are
    // built from left to right, so the rows keep the order of the calls. The elements are const,
    // so each part is copied out of the list and its rows are copied again into the result; that
    // is harmless for a table this small.
    for (ComponentRows part : {Masks(), ListsAndRows(), Screens(), Guides(), AssetsAndBackgrounds(), SmallWidgets()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// Names the members the scripts use, type by type, with no values. A type is given under the name
// the scripts know it by, which may be a full dotted name, as for the rich-text collector. The
// last row has an empty member list and a reason as its third entry, the counterpart of the
// nullptr checks in the component rows.
ScriptRows UiWidgetsScriptRows() {
    return {
        {"UIAlphaMask",
         {"MaskTex", "MaskUVBorderLimit", "DelayEnableRefresh", "NoIntersectionRange", "SetGraphicMaterial",
          "GenMaterial", "AddRender", "RemoveRender", "RefreshMask", "ResetGraphMat"}},
        {"ParticleSystemMask", {"MaskTex", "MaskUVBorderLimit", "NoIntersectionRange", "RefreshMask"}},
        {"UIAlphaMaskItem", {"Refresh", "DelayEnableRefresh"}},
        {"UIAnimationTween",
         {"ForceStop", "Init", "SetRecord", "PlayLeaveAnim", "PlayEnterAnim", "StopAnim", "StopCallback"}},
        {"UIAnimationElement", {"IgnoreAnim", "DistanceFactor"}},
        {"CityNoticeScreenCtrl",
         {"Prepare", "PlayVideo", "Stop", "Pause", "RegisterEvent", "SetTextShow", "ReleaseTextRT", "Release",
          "imageScreen", "isForbidClickEvent", "drawTextInfos", "GetVideoPlayer"}},
        {"DrawTextInfo", {"New", "textRTSize", "richTextLabel", "textScreen", "textScale"}},
        {"AnimationCurveHelper", {"positionCurve", "SetAnimationCurveData", "OpenDebugMode"}},
        {"YarvGame.Runtime.Common.RichTextAssetsCollecter",
         {"cachedFontAssets", "cachedFontMaterials", "cachedSpriteAssets", "cachedColorGradients", "GetFontByName",
          "GetFontMaterialByName", "GetSpriteAssetByName"}},
        {"IgnoreBubbleOverlay", {}, "the overlay marker has no script surface; templates carry it"},
    };
}

}  // namespace reachable
