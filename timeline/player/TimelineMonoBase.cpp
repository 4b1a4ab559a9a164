/*
 * Passes timeline hooks on to the TimelineMonoBase of a spawned object. Each static hook looks the
 * component up afresh through GetComponent and then makes a virtual call, so overrides run and no
 * pointer is kept between calls. With a null object or no component the hook does nothing.
 */
#include "timeline/player/TimelineMonoBase.h"

#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"

namespace YarvTimeline {

TimelineMonoBase* TimelineMonoBaseCtrl::GetComponent(engine::SceneObject* effectGo) {
    return effectGo ? effectGo->GetComponent<TimelineMonoBase>() : nullptr;
}

void TimelineMonoBaseCtrl::OnTimelinePrepare(engine::SceneObject* effectGo) {
    if (auto* c = GetComponent(effectGo)) c->OnTimelinePrepare();
}
void TimelineMonoBaseCtrl::OnTimelinePlay(engine::SceneObject* effectGo, bool isPlay) {
    if (auto* c = GetComponent(effectGo)) c->OnTimelinePlay(isPlay);
}
void TimelineMonoBaseCtrl::OnTimelinePause(engine::SceneObject* effectGo, bool isPause) {
    if (auto* c = GetComponent(effectGo)) c->OnTimelinePause(isPause);
}
void TimelineMonoBaseCtrl::OnTimelineRelease(engine::SceneObject* effectGo) {
    if (auto* c = GetComponent(effectGo)) c->OnTimelineRelease();
}
void TimelineMonoBaseCtrl::OnTimelineDestory(engine::SceneObject* effectGo) {
    if (auto* c = GetComponent(effectGo)) c->OnTimelineDestory();
}

// The bound members are virtual, so a script call reaches the override of the object's actual
// class. Scripts call them on the component itself, not through TimelineMonoBaseCtrl.
YARV_LUA_PUBLISH(TimelineMonoBase) {
    engine::LuaClass<TimelineMonoBase>("TimelineMonoBase")
        .Base<engine::Component>()
        .Method("OnTimelinePrepare", &TimelineMonoBase::OnTimelinePrepare)
        .Method("OnTimelinePlay", &TimelineMonoBase::OnTimelinePlay)
        .Method("OnTimelineRelease", &TimelineMonoBase::OnTimelineRelease)
        .Method("OnTimelinePause", &TimelineMonoBase::OnTimelinePause)
        .Method("OnTimelineDestory", &TimelineMonoBase::OnTimelineDestory);
}

}  // namespace YarvTimeline
