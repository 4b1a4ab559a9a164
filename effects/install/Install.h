#pragma once
// What effects/ provides to the running client: its components by name for saved object trees, and the
// screen-tap effect behind the frame's readiness call and the teardown's clean-up.

namespace effects {

void Install();

}  // namespace effects
