/*
 * Binds component names and field names to setters, so that template data can fill the guide
 * components. Plain values go through Member, while references to other nodes go through
 * NodeObject or NodeComponent wrapped in OfComponent. The strings are the data's side of the
 * contract: renaming a C++ member is free, renaming a key is not.
 */
#include "ui_widgets/guides/GuideComponents.h"

#include <string>

#include "engine/assets/FieldSetters.h"
#include "ui_widgets/guides/RedMarker.h"
#include "ui_widgets/guides/TutorialHelper.h"

namespace YarvGame::UI {

void RegisterGuideComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    using engine::fields::NodeComponent;
    using engine::fields::NodeObject;
    using engine::fields::OfComponent;
    // A reference into the registry's entry, so the assignments below change the registered type
    // itself, not a copy.
    auto& pass = Add<EventPass>(r, "EventPass").fields;
    pass["enableBeginDrag"] = Member(&EventPass::enableBeginDrag);
    pass["enableDrag"] = Member(&EventPass::enableDrag);
    pass["enableEndDrag"] = Member(&EventPass::enableEndDrag);
    pass["enablePointerClick"] = Member(&EventPass::enablePointerClick);
    auto& forward = Add<EventForward>(r, "EventForward").fields;
    forward["EventType"] = Member(&EventForward::EventType);
    // The key has the same spelling as the member, and data must use it letter for letter.
    forward["AlwaydForward"] = Member(&EventForward::AlwaydForward);
    forward["PressTime"] = Member(&EventForward::PressTime);
    // Target is a whole object, hence NodeObject; the references further down name a component on
    // a node.
    forward["Target"] = OfComponent<EventForward>(NodeObject(&EventForward::Target));
    auto& circle = Add<TutorialCircle>(r, "TutorialCircle").fields;
    circle["IsHollowEvent"] = Member(&TutorialCircle::IsHollowEvent);
    circle["MaxRadius"] = Member(&TutorialCircle::MaxRadius);
    circle["AnimTime"] = Member(&TutorialCircle::AnimTime);
    circle["_targetRect"] = OfComponent<TutorialCircle>(NodeComponent(&TutorialCircle::_targetRect));
    // Its references are set on the panel template and kept by copies.
    auto& helper = Add<TutorialHelper>(r, "TutorialHelper").fields;
    helper["m_targetPath"] = Member(&TutorialHelper::m_targetPath);
    // These five references are also listed in TutorialHelper::RemapReferences. A new one belongs
    // in both places, or a copied panel keeps pointing at the original's node.
    helper["m_transProxy"] = OfComponent<TutorialHelper>(NodeComponent(&TutorialHelper::m_transProxy));
    helper["m_transBlock"] = OfComponent<TutorialHelper>(NodeComponent(&TutorialHelper::m_transBlock));
    helper["m_hollowMask"] = OfComponent<TutorialHelper>(NodeComponent(&TutorialHelper::m_hollowMask));
    helper["m_forward"] = OfComponent<TutorialHelper>(NodeComponent(&TutorialHelper::m_forward));
    helper["Circle"] = OfComponent<TutorialHelper>(NodeComponent(&TutorialHelper::Circle));
    auto& marker = Add<RedMarker>(r, "RedMarker").fields;
    marker["markType"] = Member(&RedMarker::markType);
    // With dynamicMarkID set, an authored id does not last: RedMarker::Awake sets it back to 0.
    marker["markID"] = Member(&RedMarker::markID);
    marker["dynamicMarkID"] = Member(&RedMarker::dynamicMarkID);
    marker["withExtID"] = Member(&RedMarker::withExtID);
    // An authored text, even an empty one, is an extension id; a template without the field leaves none.
    marker["extID"] =
        engine::fields::Set<RedMarker, std::string>([](RedMarker& m, const std::string& v) { m.extID = v; });
}

}  // namespace YarvGame::UI
