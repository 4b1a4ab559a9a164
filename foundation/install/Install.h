#pragma once
// Fills the slots whose behaviour foundation/ provides: the GM line of the client flags the scripts see
// before "Main.lua" (the client identity's switch and the debug configuration's flag).

namespace foundation {

void Install();

}  // namespace foundation
