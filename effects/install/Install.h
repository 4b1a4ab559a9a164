#pragma once
// What effects/ provides to the running client: its components by name for saved object trees (the
// interface effects, the glitch effects, the baked-effect player and the developer scene's tester), and the
// screen-tap effect behind the frame's readiness call and the teardown's clean-up.

namespace effects {

void Install();

}  // namespace effects
