#pragma once
// Two small components of panel templates: the loading screen, which gives asset loading a larger
// share of each frame while it is shown and hands its per-frame work to the script table named after
// its object; and a login server-option entry, which plays the click sound when its toggle turns on.

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"

namespace YarvGame::StartUp {

class UI_Loading_Update : public engine::Component {
public:
    int32_t _oldTimeSlice = 0;
    int32_t _oldBufferSize = 0;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UI_Loading_Update>(*this); }
};

class UILoginServerOption : public engine::Component {
public:
    void OnServerOptionToggleClick();
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UILoginServerOption>(*this); }
};

}  // namespace YarvGame::StartUp
