#pragma once
// The native side of a red dot: it tells the scripts' hint rules when the dot it stands for becomes
// visible, goes away or is clicked, passing itself so that the scripts read its ids and show or hide it.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaState.h"

namespace YarvGame::UI {

enum class RedMarkType { Notice = 0, Number = 1 };

class RedMarker : public engine::Component {
public:
    static constexpr const char* LuaModule = "RedHintMgr";

    RedMarkType markType = RedMarkType::Notice;
    int32_t markID = 0;
    // The id is given at run time, so it is dropped whenever the marker is reset, cleared or destroyed.
    bool dynamicMarkID = false;
    bool withExtID = false;
    // None is not the same as empty: an empty extension id is enough for a valid marker.
    std::optional<std::string> extID;
    engine::LuaFunction customCallback;

    bool IsValid() const { return markID != 0 && (!withExtID || extID.has_value()); }

    void SetMarkID(int32_t id);
    void SetExtID(std::string ext);
    void SetExtID(int32_t id, std::string ext);
    void Click();
    void Clear();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<RedMarker>(*this); }

private:
    void Reset(bool force);
    void EnableStep();
    void DisableStep();
    void Call(const char* func);
    static engine::Routine EnableNextFrame(engine::Handle<RedMarker> self);

    bool manuSetMarkID = false;
    bool manuSetExtID = false;
    engine::RoutineHandle pending_;
};

}  // namespace YarvGame::UI
