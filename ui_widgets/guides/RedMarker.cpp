/*
 * Reports a red dot's life to the Lua module RedHintMgr through EnableMark, DisableMark and
 * OnClick, and stays silent while IsValid fails. Becoming active is reported one frame later,
 * whereas the setters report at once. The two manu flags protect ids set from code against the
 * reset in Awake.
 */
#include "ui_widgets/guides/RedMarker.h"

#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"
#include "host/lua/Util.h"

namespace YarvGame::UI {

void RedMarker::Reset(bool force) {
    // With dynamicMarkID, an authored 7 becomes 0 in Awake, but a 7 given through SetMarkID before
    // Awake survives. Ids that are not dynamic stay even when forced.
    if (dynamicMarkID && (force || !manuSetMarkID)) markID = 0;
    if (withExtID && (force || !manuSetExtID)) extID.reset();
}

void RedMarker::Awake() { Reset(false); }

void RedMarker::OnEnable() {
    StopRoutine(pending_);
    pending_ = StartRoutine(EnableNextFrame(engine::Handle<RedMarker>(this)));
}

// Static and given a handle, because the marker may be destroyed during the wait.
engine::Routine RedMarker::EnableNextFrame(engine::Handle<RedMarker> self) {
    co_await engine::NextFrame();
    RedMarker* marker = self.Get();
    if (marker && marker->sceneObject()->activeInHierarchy()) marker->EnableStep();
}

void RedMarker::OnDisable() {
    // Without this, a dot hidden in the frame it appeared could still be reported as enabled.
    StopRoutine(pending_);
    DisableStep();
}

void RedMarker::OnDestroy() {
    StopRoutine(pending_);
    Reset(true);
}

void RedMarker::EnableStep() {
    if (sceneObject()->activeInHierarchy() && IsValid()) Call("EnableMark");
}

void RedMarker::DisableStep() {
    if (!IsValid()) return;
    // The ids themselves are kept, so enabling the object again reports the same mark.
    Call("DisableMark");
    manuSetMarkID = false;
    manuSetExtID = false;
}

void RedMarker::Call(const char* func) { LuaFramework::Util::CallMethod(LuaModule, func, {engine::LuaObject(this)}); }

void RedMarker::SetMarkID(int32_t id) {
    markID = id;
    manuSetMarkID = true;
    EnableStep();
}

void RedMarker::SetExtID(std::string ext) {
    extID = std::move(ext);
    manuSetExtID = true;
    EnableStep();
}

void RedMarker::SetExtID(int32_t id, std::string ext) {
    // Both ids are in place before the one report; two separate setter calls could report a
    // half-updated pair.
    markID = id;
    manuSetMarkID = true;
    extID = std::move(ext);
    manuSetExtID = true;
    EnableStep();
}

void RedMarker::Click() {
    if (IsValid()) Call("OnClick");
}

void RedMarker::Clear() {
    // Must precede Reset, which can make the marker invalid and so suppress DisableMark.
    DisableStep();
    Reset(true);
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH_ENUM(YarvGame_UI_RedMarkType) {
    using YarvGame::UI::RedMarkType;
    engine::LuaEnum<RedMarkType>("RedMarkType")
        .Value("Notice", RedMarkType::Notice)
        .Value("Number", RedMarkType::Number);
}

YARV_LUA_PUBLISH(YarvGame_UI_RedMarker) {
    using YarvGame::UI::RedMarker;
    engine::LuaClass<RedMarker>("RedMarker")
        .Base<engine::Component>()
        .Field("markType", &RedMarker::markType)
        .Field("markID", &RedMarker::markID)
        .Field("withExtID", &RedMarker::withExtID)
        .Field("extID", &RedMarker::extID)
        .Field("customCallback", &RedMarker::customCallback)
        .Method("SetMarkID", &RedMarker::SetMarkID)
        .Method("SetExtID", static_cast<void (RedMarker::*)(int32_t, std::string)>(&RedMarker::SetExtID))
        .Method("SetExtID", static_cast<void (RedMarker::*)(std::string)>(&RedMarker::SetExtID))
        .Method("Click", &RedMarker::Click)
        .Method("Clear", &RedMarker::Clear);
}
