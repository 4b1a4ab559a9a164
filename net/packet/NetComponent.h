#pragma once
// The scene object "Net" that carries the network endpoint through the frame loop: each frame it drains
// the receive queue and steps the network routines; destroying it closes the connection. Kept across
// scene loads.

#include "engine/core/Component.h"

namespace YarvGame::Network {

class NetComponent : public engine::Component {
public:
    void Update() override;
    void OnDestroy() override;
};

}  // namespace YarvGame::Network
