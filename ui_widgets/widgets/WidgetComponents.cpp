/*
 * Fills a component registry with widget types keyed by name and binds authored field names to
 * their C++ members. Plain values of a component go through Member, while references, lists and
 * nested structs use more specific setters wrapped in OfComponent. The helpers at the top describe
 * the structs held inside components, and RegisterWidgetComponents passes their tables to Nested
 * or ListOf. The strings are the names templates are matched by, so a C++ member can be renamed on
 * its own, but a changed string no longer matches data authored under the old one.
 */
#include "ui_widgets/widgets/WidgetComponents.h"

#include "engine/assets/CurveFields.h"
#include "engine/assets/FieldSetters.h"
#include "ui_widgets/widgets/CityNotice.h"
#include "ui_widgets/widgets/Fitters.h"
#include "ui_widgets/widgets/HollowOutMask.h"
#include "ui_widgets/widgets/ItemQueue.h"
#include "ui_widgets/widgets/Joystick.h"
#include "ui_widgets/widgets/LayoutHelpers.h"
#include "ui_widgets/widgets/PanelTweens.h"
#include "ui_widgets/widgets/PresentationHelpers.h"
#include "ui_widgets/widgets/RollingDigits.h"
#include "ui_widgets/widgets/RowLayouts.h"
#include "ui_widgets/widgets/SmallWidgets.h"
#include "ui_widgets/widgets/Tabs.h"

namespace YarvGame::UI {

namespace {
// One description serves both the horizontal and the vertical limit of ContentRatioFitter, so the
// two accept the same Min and Max keys.
engine::fields::Members<ContentRatioFitter::Limit> LimitMembers() {
    return {{"Min", engine::fields::Value(&ContentRatioFitter::Limit::Min)},
            {"Max", engine::fields::Value(&ContentRatioFitter::Limit::Max)}};
}

using engine::fields::NodeComponent;
using engine::fields::NodeObject;
using engine::fields::OfComponent;

// Describes a single element of CityNoticeScreenCtrl's drawTextInfos list. The label is bound as a
// component and the screen as a whole scene object, so the two need different setters.
engine::fields::Members<DrawTextInfo> CaptionMembers() {
    return {{"textRTSize", engine::fields::Value(&DrawTextInfo::textRTSize)},
            {"richTextLabel", NodeComponent(&DrawTextInfo::richTextLabel)},
            {"textScreen", NodeObject(&DrawTextInfo::textScreen)},
            {"textScale", engine::fields::Value(&DrawTextInfo::textScale)}};
}

// Describes a single element of AreaEffectConfigObj's m_Configs list: five plain values and one
// component reference, the animator. A new member of the struct needs a line here before templates
// can author it.
engine::fields::Members<AreaEffectConfig> AreaEffectMembers() {
    return {{"m_Name", engine::fields::Value(&AreaEffectConfig::m_Name)},
            {"m_EffectAnimator", NodeComponent(&AreaEffectConfig::m_EffectAnimator)},
            {"m_StartDelayTime", engine::fields::Value(&AreaEffectConfig::m_StartDelayTime)},
            {"m_StartParam", engine::fields::Value(&AreaEffectConfig::m_StartParam)},
            {"m_StopDelayTime", engine::fields::Value(&AreaEffectConfig::m_StopDelayTime)},
            {"m_StopParam", engine::fields::Value(&AreaEffectConfig::m_StopParam)}};
}
}  // namespace

// Each block adds one type and then fills that type's own field table. No block reads what another
// one added, so a new widget can be registered at any point in the function.
void RegisterWidgetComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    // Registered by name alone: no authored field is bound, so the members keep the values the
    // class itself gives them.
    Add<UpdateMatchWidthOrHeight>(r, "UpdateMatchWidthOrHeight");
    // The table is held by reference on purpose. With plain auto the lines below would fill a
    // local copy, and the registered type would end up without its fields.
    auto& fixed = Add<RectFixedScale>(r, "RectFixedScale").fields;
    fixed["StandSize"] = engine::fields::Member(&RectFixedScale::StandSize);
    fixed["BaseOnWidth"] = engine::fields::Member(&RectFixedScale::BaseOnWidth);
    auto& grid = Add<AutoLayoutGridView>(r, "AutoLayoutGridView").fields;
    grid["col"] = engine::fields::Member(&AutoLayoutGridView::col);
    grid["row"] = engine::fields::Member(&AutoLayoutGridView::row);
    // With a single field the table is filled straight through the result of Add, without a named
    // reference.
    Add<AutoAdjustAllScreen>(r, "AutoAdjustAllScreen").fields["Align"] =
        engine::fields::Member(&AutoAdjustAllScreen::Align);
    auto& ratio = Add<ContentRatioFitter>(r, "ContentRatioFitter").fields;
    ratio["_useAnchors"] = engine::fields::Member(&ContentRatioFitter::_useAnchors);
    ratio["_horFit"] = engine::fields::Member(&ContentRatioFitter::_horFit);
    ratio["_verFit"] = engine::fields::Member(&ContentRatioFitter::_verFit);
    // Nested is given the struct member and the description of its contents, so Min and Max are
    // authored one level below _horLimit. OfComponent names the component that owns the struct.
    ratio["_horLimit"] = engine::fields::OfComponent<ContentRatioFitter>(
        engine::fields::Nested(&ContentRatioFitter::_horLimit, LimitMembers()));
    ratio["_verLimit"] = engine::fields::OfComponent<ContentRatioFitter>(
        engine::fields::Nested(&ContentRatioFitter::_verLimit, LimitMembers()));
    auto& mask = Add<HollowOutMask>(r, "HollowOutMask").fields;
    mask["IsHollowEvent"] = engine::fields::Member(&HollowOutMask::IsHollowEvent);
    // One key serves two members: m_SourcePath for a source given as a path, and m_Source for one
    // given as a component reference.
    mask["m_Source"] = OfComponent<HollowOutMask>(
        engine::fields::PathOrReference(&HollowOutMask::m_SourcePath, NodeComponent(&HollowOutMask::m_Source)));
    mask["AnimTime"] = engine::fields::Member(&HollowOutMask::AnimTime);
    // raycastTarget is declared in engine::Graphic, and C++ types a pointer to an inherited member
    // by the class that declares it, so that class is named explicitly.
    mask["raycastTarget"] = engine::fields::Member<engine::Graphic>(&engine::Graphic::raycastTarget);
    auto& message = Add<UI_MessageInfo_Update>(r, "UI_MessageInfo_Update").fields;
    message["m_CompleteType"] = engine::fields::Member(&UI_MessageInfo_Update::m_CompleteType);
    // The seven references from here to m_Button follow one pattern: the type given to OfComponent
    // is the class whose member is bound. Keep the two in step when copying a line to another
    // widget.
    message["m_Image_BG"] = OfComponent<UI_MessageInfo_Update>(NodeComponent(&UI_MessageInfo_Update::m_Image_BG));
    message["m_Text"] = OfComponent<UI_MessageInfo_Update>(NodeComponent(&UI_MessageInfo_Update::m_Text));
    message["m_ani"] = OfComponent<UI_MessageInfo_Update>(NodeComponent(&UI_MessageInfo_Update::m_ani));
    message["m_ImageIcon"] = OfComponent<UI_MessageInfo_Update>(NodeComponent(&UI_MessageInfo_Update::m_ImageIcon));
    message["m_ImageTask"] = OfComponent<UI_MessageInfo_Update>(NodeComponent(&UI_MessageInfo_Update::m_ImageTask));
    message["m_ImageHead"] = OfComponent<UI_MessageInfo_Update>(NodeComponent(&UI_MessageInfo_Update::m_ImageHead));
    message["m_Button"] = OfComponent<UI_MessageInfo_Update>(NodeComponent(&UI_MessageInfo_Update::m_Button));
    Add<DelayTimeRemove>(r, "DelayTimeRemove");
    Add<ParticleGroup>(r, "ParticleGroup").fields["alpha"] = engine::fields::Member(&ParticleGroup::alpha);
    // ListOf pairs the vector with the description of one element, so every entry of m_Configs
    // takes the same keys.
    Add<AreaEffectConfigObj>(r, "AreaEffectConfigObj").fields["m_Configs"] =
        OfComponent<AreaEffectConfigObj>(engine::fields::ListOf(&AreaEffectConfigObj::m_Configs, AreaEffectMembers()));
    // All five fields are component references, the camera included; this panel has no plain
    // values to author.
    auto& test = Add<UI_TestFull_Panel>(r, "UI_TestFull_Panel").fields;
    test["Text_Desc"] = OfComponent<UI_TestFull_Panel>(NodeComponent(&UI_TestFull_Panel::Text_Desc));
    test["Button_Close"] = OfComponent<UI_TestFull_Panel>(NodeComponent(&UI_TestFull_Panel::Button_Close));
    test["Text_Close"] = OfComponent<UI_TestFull_Panel>(NodeComponent(&UI_TestFull_Panel::Text_Close));
    test["UI_Camera"] = OfComponent<UI_TestFull_Panel>(NodeComponent(&UI_TestFull_Panel::UI_Camera));
    test["Text_Change"] = OfComponent<UI_TestFull_Panel>(NodeComponent(&UI_TestFull_Panel::Text_Change));
    Add<BackPackItemSaleSelect>(r, "BackPackItemSaleSelect");
    // areaPolygon is not bound here, because the button finds the collider on its own scene object
    // at the first polygon test.
    auto& irregular = Add<IrregularButton>(r, "IrregularButton").fields;
    irregular["Shape"] = engine::fields::Member(&IrregularButton::Shape);
    irregular["radius"] = engine::fields::Member(&IrregularButton::radius);
    irregular["center"] = engine::fields::Member(&IrregularButton::center);
    // The label is the only authored part. Awake finds the toggle and its background, and Start
    // reads the label's text.
    Add<ZQToggle>(r, "ZQToggle").fields["mRichTextLabel"] =
        OfComponent<ZQToggle>(NodeComponent(&ZQToggle::mRichTextLabel));
    // Without an authored ListenType the component stays at None and forwards nothing until
    // SetListenType is called. OnEvent is a callback, so it is assigned at run time rather than
    // authored.
    Add<UIEvent>(r, "UIEvent").fields["ListenType"] = engine::fields::Member(&UIEvent::ListenType);
    // Neither drop-down helper has authored fields: options arrive through AddOption and the
    // callbacks are assigned at run time.
    Add<DropDownHelper>(r, "DropDownHelper");
    Add<DropDownRichTextHelper>(r, "DropDownRichTextHelper");
    // LanguageImage::Awake reads the name to load the sprite, so the authored value has to be in
    // place before Awake runs.
    Add<LanguageImage>(r, "LanguageImage").fields["m_spriteName"] =
        engine::fields::Member(&LanguageImage::m_spriteName);
    // Start turns this into the time per frame: 20 gives 0.05 seconds, and 0 or less stops the
    // animation. Left out, it stays at 10.
    Add<SpriteRoll>(r, "SpriteRoll").fields["animSpeed"] = engine::fields::Member(&SpriteRoll::animSpeed);
    Add<UIExport>(r, "UIExport").fields["exportPath"] = engine::fields::Member(&UIExport::exportPath);
    // The mode, hide time and m_Radium are plain values, while the three images are component
    // references.
    auto& joystick = Add<UI_Joystick_Ctrl>(r, "UI_Joystick_Ctrl").fields;
    joystick["m_eMode"] = engine::fields::Member(&UI_Joystick_Ctrl::m_eMode);
    joystick["m_HideTime"] = engine::fields::Member(&UI_Joystick_Ctrl::m_HideTime);
    joystick["m_Radium"] = engine::fields::Member(&UI_Joystick_Ctrl::m_Radium);
    joystick["Image_Bg"] = OfComponent<UI_Joystick_Ctrl>(NodeComponent(&UI_Joystick_Ctrl::Image_Bg));
    joystick["Image_Fg"] = OfComponent<UI_Joystick_Ctrl>(NodeComponent(&UI_Joystick_Ctrl::Image_Fg));
    joystick["Image_Point"] = OfComponent<UI_Joystick_Ctrl>(NodeComponent(&UI_Joystick_Ctrl::Image_Point));
    auto& screen = Add<CityNoticeScreenCtrl>(r, "CityNoticeScreenCtrl").fields;
    screen["isForbidClickEvent"] = engine::fields::Member(&CityNoticeScreenCtrl::isForbidClickEvent);
    // The screen is bound as a whole scene object, whereas the video player below is bound as a
    // component.
    screen["imageScreen"] = OfComponent<CityNoticeScreenCtrl>(NodeObject(&CityNoticeScreenCtrl::imageScreen));
    screen["videoPlayer"] = OfComponent<CityNoticeScreenCtrl>(NodeComponent(&CityNoticeScreenCtrl::videoPlayer));
    // The texture is bound with Ref instead of one of the node setters used for its neighbours.
    screen["renderTexture"] =
        OfComponent<CityNoticeScreenCtrl>(engine::fields::Ref(&CityNoticeScreenCtrl::renderTexture));
    screen["drawTextInfos"] = OfComponent<CityNoticeScreenCtrl>(
        engine::fields::ListOf(&CityNoticeScreenCtrl::drawTextInfos, CaptionMembers()));
    // textRTSize, textScale, textScreen and richTextLabel also occur in CaptionMembers, but here
    // they bind directly to MeshNotice, which takes one set of them instead of a list.
    auto& notice = Add<MeshNotice>(r, "MeshNotice").fields;
    notice["enableTextScreen"] = engine::fields::Member(&MeshNotice::enableTextScreen);
    notice["duration"] = engine::fields::Member(&MeshNotice::duration);
    notice["slideDuration"] = engine::fields::Member(&MeshNotice::slideDuration);
    notice["textRTSize"] = engine::fields::Member(&MeshNotice::textRTSize);
    notice["textScale"] = engine::fields::Member(&MeshNotice::textScale);
    notice["isForbidClickEvent"] = engine::fields::Member(&MeshNotice::isForbidClickEvent);
    notice["indicators"] = OfComponent<MeshNotice>(engine::fields::NodeObjectList(&MeshNotice::indicators));
    notice["imageScreen"] = OfComponent<MeshNotice>(NodeObject(&MeshNotice::imageScreen));
    notice["textScreen"] = OfComponent<MeshNotice>(NodeObject(&MeshNotice::textScreen));
    notice["richTextLabel"] = OfComponent<MeshNotice>(NodeComponent(&MeshNotice::richTextLabel));
    // The group, the slot and the single digit are three separate types, each registered under its
    // own name; the group refers to its slot as a scene object.
    Add<DigitSlotGroup>(r, "DigitSlotGroup").fields["slot"] =
        OfComponent<DigitSlotGroup>(NodeObject(&DigitSlotGroup::slot));
    Add<DigitSlot>(r, "DigitSlot");
    Add<SingleDigit>(r, "SingleDigit").fields["ignoreTimeScale"] =
        engine::fields::Member(&SingleDigit::ignoreTimeScale);

    using engine::fields::Member;
    // The using declaration above shortens Member for the rest of the function; it is the same
    // setter as in the earlier blocks.
    auto& queue = Add<UIItemQueue>(r, "UIItemQueue").fields;
    queue["OriginPos"] = Member(&UIItemQueue::OriginPos);
    queue["Padding"] = Member(&UIItemQueue::Padding);
    queue["moveSpeed"] = Member(&UIItemQueue::moveSpeed);
    // BottomImageName and BottomImage are distinct keys for distinct members: the first is a plain
    // value, the second a scene object reference.
    auto& container = Add<UI_Item_Container>(r, "UI_Item_Container").fields;
    container["BottomImageName"] = Member(&UI_Item_Container::BottomImageName);
    container["TopMarkName"] = Member(&UI_Item_Container::TopMarkName);
    container["contentName"] = Member(&UI_Item_Container::contentName);
    container["BottomImage"] = OfComponent<UI_Item_Container>(NodeObject(&UI_Item_Container::BottomImage));
    container["TopMarkImage"] = OfComponent<UI_Item_Container>(NodeObject(&UI_Item_Container::TopMarkImage));
    auto& navigator = Add<TabNavigator>(r, "TabNavigator").fields;
    // The order of this list matters: TabNavigator::Awake numbers the tabs by position, so moving
    // an entry changes what getSelectedIndex returns for it.
    navigator["_Selectable"] = OfComponent<TabNavigator>(engine::fields::NodeComponentList(&TabNavigator::_Selectable));
    // Only the initial choice is authored. The shared lastSelect is run-time state that Awake sets
    // from this value.
    navigator["FirstSelect"] = OfComponent<TabNavigator>(NodeObject(&TabNavigator::FirstSelect));
    // index is left out because the navigator assigns it in Awake. Both colours default to white,
    // so a tab with neither authored looks the same whether selected or not.
    auto& tab = Add<TabItem>(r, "TabItem").fields;
    tab["NormalColor"] = Member(&TabItem::NormalColor);
    tab["SelectedColor"] = Member(&TabItem::SelectedColor);
    // The page is optional: a tab without one still changes colour when it is selected.
    tab["TabPage"] = OfComponent<TabItem>(NodeObject(&TabItem::TabPage));
    auto& tween = Add<UIAnimationTween>(r, "UIAnimationTween").fields;
    tween["AnimationTarget"] = Member(&UIAnimationTween::AnimationTarget);
    tween["AnimationType"] = Member(&UIAnimationTween::AnimationType);
    tween["AnimTime"] = Member(&UIAnimationTween::AnimTime);
    tween["DistanceFactor"] = Member(&UIAnimationTween::DistanceFactor);
    tween["AutoPlay"] = Member(&UIAnimationTween::AutoPlay);
    // DistanceFactor is also a key of UIAnimationTween, but each type has its own table, so the
    // two bindings stay separate.
    auto& element = Add<UIAnimationElement>(r, "UIAnimationElement").fields;
    element["IgnoreAnim"] = Member(&UIAnimationElement::IgnoreAnim);
    element["DistanceFactor"] = Member(&UIAnimationElement::DistanceFactor);
    Add<SmoothTranslateSortObj>(r, "SmoothTranslateSortObj");
    auto& bent = Add<BottomScrollViewLayout>(r, "BottomScrollViewLayout").fields;
    bent["scrollRect"] = OfComponent<BottomScrollViewLayout>(NodeComponent(&BottomScrollViewLayout::scrollRect));
    bent["anchorObject"] = OfComponent<BottomScrollViewLayout>(NodeObject(&BottomScrollViewLayout::anchorObject));
    // Mixes three kinds of binding: scene objects for the text and its two points, Ref for
    // content, and a list of plain values for tempText.
    auto& ticker = Add<UIAutoScrollText>(r, "UIAutoScrollText").fields;
    ticker["chatText"] = OfComponent<UIAutoScrollText>(NodeObject(&UIAutoScrollText::chatText));
    ticker["content"] = OfComponent<UIAutoScrollText>(engine::fields::Ref(&UIAutoScrollText::content));
    ticker["bornPoint"] = OfComponent<UIAutoScrollText>(NodeObject(&UIAutoScrollText::bornPoint));
    ticker["gonePoint"] = OfComponent<UIAutoScrollText>(NodeObject(&UIAutoScrollText::gonePoint));
    ticker["tempText"] = OfComponent<UIAutoScrollText>(engine::fields::ValueList(&UIAutoScrollText::tempText));
    // All eight fields are plain values; none refers to another node.
    auto& autoSize = Add<PreferredAutoSize>(r, "PreferredAutoSize").fields;
    autoSize["FindImage"] = Member(&PreferredAutoSize::FindImage);
    autoSize["FindText"] = Member(&PreferredAutoSize::FindText);
    autoSize["DefaultSize"] = Member(&PreferredAutoSize::DefaultSize);
    autoSize["Offset"] = Member(&PreferredAutoSize::Offset);
    autoSize["ApplyWidth"] = Member(&PreferredAutoSize::ApplyWidth);
    autoSize["ApplyHeight"] = Member(&PreferredAutoSize::ApplyHeight);
    autoSize["NeedUpdate"] = Member(&PreferredAutoSize::NeedUpdate);
    autoSize["DelayUpdate"] = Member(&PreferredAutoSize::DelayUpdate);
    // The registered name has the same spelling as the C++ type. Altering the string would stop
    // templates that use this spelling from finding the type.
    auto& depency = Add<SizeDepency>(r, "SizeDepency").fields;
    depency["padding"] = Member(&SizeDepency::padding);
    depency["size_min"] = Member(&SizeDepency::size_min);
    depency["size_max"] = Member(&SizeDepency::size_max);
    depency["ignoreBestFit"] = Member(&SizeDepency::ignoreBestFit);
    auto& activator = Add<SizeActivator>(r, "SizeActivator").fields;
    activator["min"] = Member(&SizeActivator::min);
    activator["max"] = Member(&SizeActivator::max);
    activator["includeScale"] = Member(&SizeActivator::includeScale);
    activator["onlyDetected"] = Member(&SizeActivator::onlyDetected);
    // The curve has a setter of its own, Curve, in place of the plain Member binding.
    Add<AnimationCurveHelper>(r, "AnimationCurveHelper").fields["positionCurve"] =
        OfComponent<AnimationCurveHelper>(engine::fields::Curve(&AnimationCurveHelper::positionCurve));
}

}  // namespace YarvGame::UI
