/*
 * Tells the component registry how to fill three actor components from authored data. Each
 * component is added under its type name, and its field table then maps an authored key to a
 * setter for the matching member. The keys are the names the data uses, so renaming one here cuts
 * off data written with the old name.
 */
#include "actor/factory/FactoryComponents.h"

#include "actor/factory/ActorRenderAssets.h"
#include "actor/factory/DistanceLOD.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame::Actor {

void RegisterFactoryComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    // Each mapping names a node below the model, the mesh the template carries ({"$asset": ...}) and the
    // template's materials for that renderer ({"$material": ...} each).
    Add<ActorRenderAssets>(r, "ActorRenderAssets").fields["Assets"] = OfComponent<ActorRenderAssets>(
        ListOf(&ActorRenderAssets::Assets, Members<ActorRenderAssets::Mapping>{
                                               {"NodePath", Value(&ActorRenderAssets::Mapping::NodePath)},
                                               {"Mesh", Ref(&ActorRenderAssets::Mapping::Mesh)},
                                               {"Materials", RefList(&ActorRenderAssets::Mapping::Materials)},
                                           }));

    // originDiterValue has no key because OnEnable overwrites it with the actor's current opacity.
    auto& dither = Add<AutoDitherByCameraDistance>(r, "AutoDitherByCameraDistance").fields;
    // May be left out: the component then takes the ActorCtrl on its own object.
    dither["actor"] = OfComponent<AutoDitherByCameraDistance>(NodeComponent(&AutoDitherByCameraDistance::actor));
    dither["autoDitherMultiplier"] = Member(&AutoDitherByCameraDistance::autoDitherMultiplier);
    dither["autoDitherRangeMin"] = Member(&AutoDitherByCameraDistance::autoDitherRangeMin);
    dither["autoDitherRangeMax"] = Member(&AutoDitherByCameraDistance::autoDitherRangeMax);

    auto& lod = Add<DynamicLODCtrl>(r, "DynamicLODCtrl").fields;
    // Entries may be authored in any order, as Awake sorts them by CameraDistance.
    lod["_prefabs"] = OfComponent<DynamicLODCtrl>(
        ListOf(&DynamicLODCtrl::_prefabs, Members<LODPrefab>{
                                              {"LodLevel", Value(&LODPrefab::LodLevel)},
                                              {"CameraDistance", Value(&LODPrefab::CameraDistance)},
                                              {"PrefabName", Value(&LODPrefab::PrefabName)},
                                          }));
    // Optional as well: without it the controller measures from the main camera.
    lod["RTCamaera"] = OfComponent<DynamicLODCtrl>(NodeComponent(&DynamicLODCtrl::RTCamaera));
}

}  // namespace YarvGame::Actor
