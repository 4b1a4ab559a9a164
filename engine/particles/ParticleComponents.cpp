/*
 * Describes to a component registry how the particle system and its renderer are filled from named
 * fields. Each type is added under its name, then its field table maps a name to a setter built
 * from a member pointer or a function. The main module gets a table of its own, nested under one
 * field of the system.
 */
#include "engine/particles/ParticleComponents.h"

#include "engine/assets/FieldSetters.h"
#include "engine/particles/ParticleSystem.h"

namespace engine {

// The strings are the keys by which fields are found, so renaming a C++ member leaves them alone,
// while changing a string changes which stored name is accepted.
void RegisterParticleComponents(ComponentRegistry& registry) {
    using namespace fields;
    using P = ParticleSystem;
    using R = ParticleSystemRenderer;
    // What a pooled template or an authored effect sets; everything else keeps its default until a blob
    // record is applied over it.
    Members<MainModule> main{{"duration", Value(&MainModule::duration)},
                             {"loop", Value(&MainModule::loop)},
                             {"playOnAwake", Value(&MainModule::playOnAwake)},
                             {"prewarm", Value(&MainModule::prewarm)},
                             {"maxParticles", Value(&MainModule::maxParticles)},
                             {"simulationSpeed", Value(&MainModule::simulationSpeed)},
                             {"startLifetimeMultiplier", Value(&MainModule::startLifetimeMultiplier)},
                             {"startSpeedMultiplier", Value(&MainModule::startSpeedMultiplier)},
                             {"startSizeMultiplier", Value(&MainModule::startSizeMultiplier)},
                             {"simulationSpace", Value(&MainModule::simulationSpace)},
                             {"scalingMode", Value(&MainModule::scalingMode)},
                             {"stopAction", Value(&MainModule::stopAction)}};
    auto& system = Add<P>(registry, "ParticleSystem");
    system.fields["useAutoRandomSeed"] = Member(&P::useAutoRandomSeed);
    system.fields["randomSeed"] = Member(&P::randomSeed);
    // The member table is moved into the nested setter, so main must not be used after this line.
    system.fields["main"] = OfComponent<P>(Nested(&P::main, std::move(main)));

    auto& renderer = Add<R>(registry, "ParticleSystemRenderer");
    renderer.fields["renderMode"] = Member(&R::renderMode);
    renderer.fields["sortMode"] = Member(&R::sortMode);
    renderer.fields["maxParticleSize"] = Member(&R::maxParticleSize);
    renderer.fields["sortingOrder"] = Member(&R::sortingOrder);
    // Goes through the renderer's setter function instead of writing a member directly.
    renderer.fields["sortingLayerName"] =
        Set<R, std::string>([](R& r, const std::string& name) { r.SetSortingLayerName(name); });
    // The shared materials are inherited from Renderer and are a list, whereas the trail material
    // is a single reference declared by the particle renderer itself.
    renderer.fields["sharedMaterials"] = OfComponent<R>(RefList(&R::sharedMaterials));
    renderer.fields["trailMaterial"] = OfComponent<R>(Ref(&R::trailMaterial));
}

}  // namespace engine
