/*
 * Describes the battle interface and hand-card components to a registry, so that templates can
 * create them by type name and fill their fields by key. Each block adds one type, then maps
 * string keys to setters for its members. Plain values use Member, while references to nodes or
 * their components use the Node setters wrapped in OfComponent. Functions supplied by scripts get
 * no entry.
 */
#include "actor/battle/BattleComponents.h"

#include <string>
#include <vector>

#include "actor/battle/BattleHud.h"
#include "actor/battle/HandCards.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame::Battle {

namespace {

using namespace engine::fields;

void RegisterHud(engine::ComponentRegistry& r) {
    // The reference matters: a plain auto would fill a copy of the map and the registry would
    // never see the entries. Each such reference is finished with before the next type is added.
    auto& words = Add<BattleJumpWordMgr>(r, "BattleJumpWordMgr").fields;
    // The word templates are nodes of the interface template; an empty slot is left out of the list.
    words["jumpPrefabs"] = OfComponent<BattleJumpWordMgr>(NodeObjectList(&BattleJumpWordMgr::jumpPrefabs));
    words["initPrefabCnt"] = Member(&BattleJumpWordMgr::initPrefabCnt);
    words["jumpRoot"] = OfComponent<BattleJumpWordMgr>(NodeObject(&BattleJumpWordMgr::jumpRoot));

    // The setter follows what the member holds: textObjs takes a list of node objects, images a
    // list of components found on nodes, and JumpAnimate a single component.
    auto& word = Add<JumpWordConfig>(r, "JumpWordConfig").fields;
    word["textObjs"] = OfComponent<JumpWordConfig>(NodeObjectList(&JumpWordConfig::textObjs));
    word["images"] = OfComponent<JumpWordConfig>(NodeComponentList(&JumpWordConfig::images));
    word["ItemHeight"] = Member(&JumpWordConfig::ItemHeight);
    word["ExtraId"] = Member(&JumpWordConfig::ExtraId);
    word["FollowPos"] = Member(&JumpWordConfig::FollowPos);
    word["FollowOffset"] = Member(&JumpWordConfig::FollowOffset);
    word["QueueOffset"] = Member(&JumpWordConfig::QueueOffset);
    word["IsForceHide"] = Member(&JumpWordConfig::IsForceHide);
    word["JumpAnimate"] = OfComponent<JumpWordConfig>(NodeComponent(&JumpWordConfig::JumpAnimate));

    auto& text = Add<BattleTextPoolCtrl>(r, "BattleTextPoolCtrl").fields;
    // The object comes from a node of the template, while the two release settings below it are
    // plain values.
    text["textGo"] = OfComponent<BattleTextPoolCtrl>(NodeObject(&BattleTextPoolCtrl::textGo));
    text["DelayReleaseTime"] = Member(&BattleTextPoolCtrl::DelayReleaseTime);
    text["AutoRelease"] = Member(&BattleTextPoolCtrl::AutoRelease);

    // The tap function is the scripts' (`OnClickUnit`).
    Add<BattleUnitClickMgr>(r, "BattleUnitClickMgr").fields["ClickEnable"] = Member(&BattleUnitClickMgr::ClickEnable);
    auto& count = Add<BattleCountDown>(r, "BattleCountDown").fields;
    count["m_currentTime"] = Member(&BattleCountDown::m_currentTime);
    count["m_countNumber"] = Member(&BattleCountDown::m_countNumber);
}

// The script functions of the cards are the scripts' to set; templates author the parameters and objects.
void RegisterHandCards(engine::ComponentRegistry& r) {
    // The keys are the names templates use, so renaming a member here must leave its string alone
    // or authored values no longer reach it.
    auto& click = Add<ClickHandCard>(r, "ClickHandCard").fields;
    click["eventPass"] = Member(&ClickHandCard::eventPass);
    click["OnPointerClickParam1"] = Member(&ClickHandCard::OnPointerClickParam1);
    click["OnPointerClickParam2"] = Member(&ClickHandCard::OnPointerClickParam2);
    // The one node reference among the click fields; the parameters are plain values, two for each
    // of click, enter and exit.
    click["receivingObject"] = OfComponent<ClickHandCard>(NodeObject(&ClickHandCard::receivingObject));
    click["OnPointerEnterParam1"] = Member(&ClickHandCard::OnPointerEnterParam1);
    click["OnPointerEnterParam2"] = Member(&ClickHandCard::OnPointerEnterParam2);
    click["OnPointerExitParam1"] = Member(&ClickHandCard::OnPointerExitParam1);
    click["OnPointerExitParam2"] = Member(&ClickHandCard::OnPointerExitParam2);

    auto& drag = Add<DragHandCard>(r, "DragHandCard").fields;
    drag["hasScroll"] = Member(&DragHandCard::hasScroll);
    // A struct member is authored as a group with its own keys: a min of 10 and a max of 60 land
    // in AngleRange.min and AngleRange.max. A new member of the range needs its own entry in this
    // list to be authorable.
    drag["AngleRange"] =
        OfComponent<DragHandCard>(Nested(&DragHandCard::AngleRange, Members<SceneUtil::IntegerRange>{
                                                                        {"min", Value(&SceneUtil::IntegerRange::min)},
                                                                        {"max", Value(&SceneUtil::IntegerRange::max)},
                                                                    }));
    drag["MyDragType"] = Member(&DragHandCard::MyDragType);
    // A node of the template, unlike the surrounding flags, delay and parameters, which are stored
    // directly.
    drag["DragSceneObject"] = OfComponent<DragHandCard>(NodeObject(&DragHandCard::DragSceneObject));
    drag["DestroyOnEndDrag"] = Member(&DragHandCard::DestroyOnEndDrag);
    drag["is3D"] = Member(&DragHandCard::is3D);
    drag["timeDelay"] = Member(&DragHandCard::timeDelay);
    drag["DragParam"] = Member(&DragHandCard::DragParam);
    drag["DropParam"] = Member(&DragHandCard::DropParam);

    // Enter and exit use the same key names as on ClickHandCard, but the maps are separate per
    // type, so they do not clash. The drop itself has one Param where a click has two.
    auto& drop = Add<DropHandCard>(r, "DropHandCard").fields;
    drop["receivingObject"] = OfComponent<DropHandCard>(NodeObject(&DropHandCard::receivingObject));
    drop["Param"] = Member(&DropHandCard::Param);
    drop["OnPointerEnterParam1"] = Member(&DropHandCard::OnPointerEnterParam1);
    drop["OnPointerEnterParam2"] = Member(&DropHandCard::OnPointerEnterParam2);
    drop["OnPointerExitParam1"] = Member(&DropHandCard::OnPointerExitParam1);
    drop["OnPointerExitParam2"] = Member(&DropHandCard::OnPointerExitParam2);
}

}  // namespace

// The two groups share no type names, so their order does not matter. A new battle component needs
// an entry in one of them before templates can name it.
void RegisterBattleComponents(engine::ComponentRegistry& r) {
    RegisterHud(r);
    RegisterHandCards(r);
}

}  // namespace YarvGame::Battle
