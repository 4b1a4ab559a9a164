#pragma once
// Registers the developer scenes' component types (the test scenes' pieces and the local battle harness), so
// a developer scene restores them by name.

namespace devscenes {

void Install();

}  // namespace devscenes
