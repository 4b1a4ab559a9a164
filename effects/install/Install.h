#pragma once
// What effects/ provides to the running client: its components by name for saved object trees (the
// interface effects, the glitch effects, the baked-effect player and the developer scene's tester), and the
// screen-tap effect behind the frame's readiness call and the teardown's clean-up.

namespace engine {
class ComponentRegistry;
}

namespace effects {

void Install();
// The component types and asset kinds of effects/, as Install puts them in the client's registry; the fuzz
// target of saved effect templates reads with the same set.
void RegisterComponents(engine::ComponentRegistry& registry);

}  // namespace effects
