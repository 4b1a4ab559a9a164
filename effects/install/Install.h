#pragma once
// What the effects provide when the client is put together: the baked-effect player and the developer
// scene's tester, by name, for saved object trees.

namespace effects {

void Install();

}  // namespace effects
