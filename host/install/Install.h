#pragma once
// Fills the frame's named slots with host/'s managers: the Lua manager, the message manager and the
// scripts' download manager.

namespace host {

void Install();

}  // namespace host
