#pragma once
// Puts the bundle module together (the root's parts and receivers), fills the frame's bundle-extension
// slot, and makes the resource module, over the bundle loader, the source of scripts, configuration tables,
// the configuration holder and the built-in configuration assets.

namespace assets {

void Install();

}  // namespace assets
