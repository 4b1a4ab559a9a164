/*
 * Turns authored template data into the magic cube's components: each component type gets a name
 * and, where it has any, a table from field names to setters. Plain entries write one member
 * directly. The parameter sets of GachaCubeJob take a longer way, through StateMembers and
 * AxisMembers into SavedState records and from there into shared objects. The tables exist once
 * RegisterGachaComponents has run, so that has to happen before a template naming these types is
 * loaded. The field names are the keys of the saved data, so renaming one cuts it off from data
 * already authored.
 */
#include "actor/gacha/GachaComponents.h"

#include <memory>
#include <utility>
#include <vector>

#include "actor/gacha/GachaCube.h"
#include "actor/gacha/GachaCubeJob.h"
#include "actor/gacha/GachaMaterialController.h"
#include "actor/gacha/QuorinMovement.h"
#include "engine/assets/CurveFields.h"

namespace YarvGame::Gacha {

namespace {

using namespace engine::fields;

// One table serves the Y, X and Z axes, since all three are a GachaAxisSetting; StateMembers nests
// it three times. The inner table describes one entry of the list, so a slice list of two records
// gives two GachaSingleLayerRotateSetting values.
Members<GachaAxisSetting> AxisMembers() {
    return {
        {"m_axisDelay", Value(&GachaAxisSetting::m_axisDelay)},
        {"m_singleLayerSettings",
         ListOf(&GachaAxisSetting::m_singleLayerSettings,
                Members<GachaSingleLayerRotateSetting>{
                    {"m_layer", Value(&GachaSingleLayerRotateSetting::m_layer)},
                    {"m_delayTime", Value(&GachaSingleLayerRotateSetting::m_delayTime)},
                    {"m_loop", Value(&GachaSingleLayerRotateSetting::m_loop)},
                    {"m_pauseAngle", Value(&GachaSingleLayerRotateSetting::m_pauseAngle)},
                    {"m_pauseTime", Value(&GachaSingleLayerRotateSetting::m_pauseTime)},
                    {"m_Speed", Value(&GachaSingleLayerRotateSetting::m_Speed)},
                    {"m_counterClockwise", Value(&GachaSingleLayerRotateSetting::m_counterClockwise)},
                })},
    };
}

// A parameter set as saved: its rotation setting is a record of its own (every set has one).
struct SavedState {
    GachaCubeJobState state;
    // Kept by value here because GachaCubeJobState holds its rotation setting behind a shared
    // pointer, which SetStates creates.
    GachaRotateSetting rotate;
};

// Builds the table for one saved set. The setters are first written against GachaCubeJobState and
// then wrapped, so that a SavedState can take them and the rotation record side by side.
Members<SavedState> StateMembers() {
    using S = GachaCubeJobState;
    Members<S> plain{
        {"childLayerNum", Value(&S::childLayerNum)},
        {"awaitAnimatorCurve", Curve(&S::awaitAnimatorCurve)},
        {"awaitAnimatorTime", Value(&S::awaitAnimatorTime)},
        {"originalCube", Value(&S::originalCube)},
        {"awaitTriggerTime", Value(&S::awaitTriggerTime)},
        {"awaitAnimatorFloatTime", Value(&S::awaitAnimatorFloatTime)},
        {"awaitfirstLayerTime", Value(&S::awaitfirstLayerTime)},
        {"awaitsecondLayerTime", Value(&S::awaitsecondLayerTime)},
        {"awaitthirdLayerTime", Value(&S::awaitthirdLayerTime)},
        {"awaitToCorrectionTiming", Value(&S::awaitToCorrectionTiming)},
        {"isCollapse", Value(&S::isCollapse)},
        {"collapseSpeed", Value(&S::collapseSpeed)},
        {"firstLayerTimeInterval", Value(&S::firstLayerTimeInterval)},
        {"secondLayerTimeInterval", Value(&S::secondLayerTimeInterval)},
        {"thirdLayerTimeInterval", Value(&S::thirdLayerTimeInterval)},
        {"triggerTimeInterval", Value(&S::triggerTimeInterval)},
        {"collapseLessenSpeed", Value(&S::collapseLessenSpeed)},
        {"recoverCollapseTime", Value(&S::recoverCollapseTime)},
        {"triggerCorrectionTiming", Value(&S::triggerCorrectionTiming)},
        {"recoverCollapseSpeed", Value(&S::recoverCollapseSpeed)},
        {"recoverCollapseOverTime", Value(&S::recoverCollapseOverTime)},
        {"recoverCollapseCubeScaleSpeed", Value(&S::recoverCollapseCubeScaleSpeed)},
        {"collapseCubeScaleSpeed", Value(&S::collapseCubeScaleSpeed)},
    };
    Members<SavedState> members;
    // Each wrapper owns a copy of its setter, as plain is gone once this function returns; it
    // passes on s.state and hands back the setter's own result.
    for (auto& [name, setter] : plain)
        members[name] = [setter](SavedState& s, const engine::FieldValue& v) { return setter(s.state, v); };
    members["rotateSetting"] =
        Nested(&SavedState::rotate, Members<GachaRotateSetting>{
                                        {"m_enableRotate", Value(&GachaRotateSetting::m_enableRotate)},
                                        {"m_awaitRotate", Value(&GachaRotateSetting::m_awaitRotate)},
                                        {"m_axisYSetting", Nested(&GachaRotateSetting::m_axisYSetting, AxisMembers())},
                                        {"m_axisXSetting", Nested(&GachaRotateSetting::m_axisXSetting, AxisMembers())},
                                        {"m_axisZSetting", Nested(&GachaRotateSetting::m_axisZSetting, AxisMembers())},
                                    });
    return members;
}

// Replaces the job's sets with those in the value, or returns false and leaves the job's list as
// it was. The position in the list matters: it is the number ChangeCubeState takes, and the curves
// of entries 0 and 1 become the ends of the blend.
bool SetStates(GachaCubeJob& job, const engine::FieldValue& value) {
    // Built on the first call and reused by later ones, since the table doesn't depend on the job.
    static const Members<SavedState> members = StateMembers();
    auto* list = std::get_if<engine::FieldList>(&value);
    if (!list) return false;
    std::vector<SavedState> saved(list->items.size());
    // All records are read before the job is touched, so a bad third record out of three doesn't
    // leave two new sets behind.
    for (size_t i = 0; i < saved.size(); ++i)
        if (!ApplyRecord(saved[i], list->items[i], members)) return false;
    job.gachaCubeJobStateList.clear();
    for (auto& s : saved) {
        auto state = std::make_shared<GachaCubeJobState>(std::move(s.state));
        // Each set gets a rotation object of its own: SetChildCubeArray sorts its slice lists in
        // place, and a shared one would carry that over to other sets.
        state->rotateSetting = std::make_shared<GachaRotateSetting>(std::move(s.rotate));
        job.gachaCubeJobStateList.push_back(std::move(state));
    }
    return true;
}

}  // namespace

void RegisterGachaComponents(engine::ComponentRegistry& r) {
    auto& manager = Add<GachaCubeManager>(r, "GachaCubeManager").fields;
    using M = GachaCubeManager;
    manager["childCubeNum"] = Member(&M::childCubeNum);
    manager["childLayerNum"] = Member(&M::childLayerNum);
    manager["curMethod"] = Member(&M::curMethod);
    // The magic cube template: a node of the template, copied under the manager when it starts.
    manager["quorin"] = OfComponent<M>(NodeObject(&M::quorin));
    // A grid key here, (8, 8, 8) by default; the field of the same name in GachaCubeJobState is
    // compared with local positions instead.
    manager["originalCube"] = Member(&M::originalCube);
    manager["awaitTriggerTime"] = Member(&M::awaitTriggerTime);
    manager["awaitAnimatorTime"] = Member(&M::awaitAnimatorTime);
    manager["awaitAnimatorFloatTime"] = Member(&M::awaitAnimatorFloatTime);
    manager["awaitAnimatorCurveList"] = OfComponent<M>(CurveList(&M::awaitAnimatorCurveList));
    // Weights pair with the curves by index: weights 1 and 3 give the first curve one draw in four
    // and the second three.
    manager["awaitAnimatorWeight"] = OfComponent<M>(ValueList(&M::awaitAnimatorWeight));
    manager["awaitfirstLayerTime"] = Member(&M::awaitfirstLayerTime);
    manager["awaitsecondLayerTime"] = Member(&M::awaitsecondLayerTime);
    manager["awaitthirdLayerTime"] = Member(&M::awaitthirdLayerTime);
    manager["distanceReference"] = OfComponent<M>(NodeObject(&M::distanceReference));
    // Multiplied by 10 to get the distance at which a cube reaches full size, so 0.5 means 5
    // units.
    manager["distanceParam"] = Member(&M::distanceParam);
    manager["collapseSpeed"] = Member(&M::collapseSpeed);
    // The x and y of an interval are the lower and upper end of a random delay in seconds.
    manager["firstLayerTimeInterval"] = Member(&M::firstLayerTimeInterval);
    manager["secondLayerTimeInterval"] = Member(&M::secondLayerTimeInterval);
    manager["thirdLayerTimeInterval"] = Member(&M::thirdLayerTimeInterval);
    manager["triggerTimeInterval"] = Member(&M::triggerTimeInterval);
    manager["collapseAnimatorList"] = OfComponent<M>(ValueList(&M::collapseAnimatorList));
    manager["collapseAnimatorWeight"] = OfComponent<M>(ValueList(&M::collapseAnimatorWeight));

    // The manager adds and sets up the child cubes; a template may still carry one.
    auto& cube = Add<GachaCube>(r, "GachaCube").fields;
    cube["curState"] = Member(&GachaCube::curState);
    cube["curveList"] = OfComponent<GachaCube>(CurveList(&GachaCube::curveList));
    cube["weight"] = OfComponent<GachaCube>(ValueList(&GachaCube::weight));
    cube["animatorTime"] = Member(&GachaCube::animatorTime);
    cube["isLoop"] = Member(&GachaCube::isLoop);
    cube["distanceReference"] = OfComponent<GachaCube>(NodeObject(&GachaCube::distanceReference));
    cube["distanceParam"] = Member(&GachaCube::distanceParam);
    cube["collapseSpeed"] = Member(&GachaCube::collapseSpeed);
    cube["layerNum"] = Member(&GachaCube::layerNum);

    auto& job = Add<GachaCubeJob>(r, "GachaCubeJob").fields;
    // SetStates works on the whole component, as the list has to be built rather than assigned.
    job["gachaCubeJobStateList"] = OfComponent<GachaCubeJob>(SetStates);
    // Seconds LerpCurve takes to get from the first set's curve to the second's.
    job["lerp_time"] = Member(&GachaCubeJob::lerp_time);

    Add<GachaMaterialController>(r, "GachaMaterialController");

    auto& quorin = Add<QuorinMovement>(r, "QuorinMovement").fields;
    using Q = QuorinMovement;
    quorin["rotateSpeed"] = Member(&Q::rotateSpeed);
    quorin["perRadian"] = Member(&Q::perRadian);
    quorin["radius"] = Member(&Q::radius);
    quorin["rearmostPosition"] = Member(&Q::rearmostPosition);
    quorin["rearmostRotations"] = OfComponent<Q>(ValueList(&Q::rearmostRotations));
    quorin["isOver"] = Member(&Q::isOver);
    quorin["smoothOverSpeed"] = Member(&Q::smoothOverSpeed);
    quorin["speedAnimationCurve"] = OfComponent<Q>(Curve(&Q::speedAnimationCurve));
    quorin["rotateOverAngleRange"] = Member(&Q::rotateOverAngleRange);
    quorin["rotateRestorationSpeedUp"] = Member(&Q::rotateRestorationSpeedUp);
    quorin["rotateRestorationSpeedDown"] = Member(&Q::rotateRestorationSpeedDown);
    quorin["rotateRestorationAngleRange"] = Member(&Q::rotateRestorationAngleRange);
    quorin["newRotateRestorationAngleRange"] = Member(&Q::newRotateRestorationAngleRange);
    quorin["lerpSpeed"] = Member(&Q::lerpSpeed);
    quorin["newLerpSpeed"] = Member(&Q::newLerpSpeed);
    quorin["minimumSpeed"] = Member(&Q::minimumSpeed);
    quorin["constantSpeed"] = Member(&Q::constantSpeed);
    quorin["isToSlowDown"] = Member(&Q::isToSlowDown);
    quorin["tMLPause"] = Member(&Q::tMLPause);
    quorin["quorinCriticalTime"] = Member(&Q::quorinCriticalTime);
}

}  // namespace YarvGame::Gacha
