/*
 * Forwards the component's frame and destroy callbacks to the Net instance, doing nothing when
 * none exists.
 */
#include "net/packet/NetComponent.h"

#include "net/packet/Net.h"

namespace YarvGame::Network {

void NetComponent::Update() {
    if (Net* net = Net::InstanceIfExists()) net->Update();
}

void NetComponent::OnDestroy() {
    if (Net* net = Net::InstanceIfExists()) net->Close();
}

}  // namespace YarvGame::Network
