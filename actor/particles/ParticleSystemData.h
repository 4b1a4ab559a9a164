#pragma once
// What an effect template keeps of each of its particle systems besides the system's blob record: where
// the system goes and the objects it refers to. The authoring step fills these; the client only reads them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleTypes.h"

namespace YarvGame::Effects {

// One sub-emitter link: the system built under `parentNode` becomes a sub-emitter of the record's system.
struct SubEmittersData {
    engine::Handle<engine::Transform> parentNode;
    // Bit set: 1 colour, 2 size, 4 rotation, 8 lifetime, 16 duration.
    int32_t particleSystemSubEmitterProperties = 0;
    // 0 birth, 1 collision, 2 death, 3 trigger, 4 manual.
    int32_t particleSystemSubEmitterType = 0;
    float probability = 0;
};

class ParticleSystemData {
public:
    std::vector<engine::Handle<engine::Material>> materials;
    std::vector<engine::Handle<engine::Mesh>> meshes;
    engine::Handle<engine::Sprite> sprite;
    engine::Handle<engine::Texture> texture2D;
    engine::Handle<engine::Mesh> shapeMesh;
    // No node: no system is built for the record.
    engine::Handle<engine::Transform> node;
    // The record's bytes in the decoded blob are [startIndex, endIndex).
    int32_t startIndex = 0;
    int32_t endIndex = 0;
    std::string sortingLayerName = "Default";
    int32_t sortingOrder = 0;
    std::vector<engine::ParticleSystemVertexStream> streams;
    // Picks the pooled template the system is built from.
    bool applyActiveColorSpace = false;
    bool useCustomVertexStreams = false;
    std::vector<engine::Handle<engine::Sprite>> sprites;
    engine::Handle<engine::Component> light;
    std::vector<engine::Handle<engine::Transform>> collisionTrans;
    std::vector<engine::Handle<engine::Component>> triggerColliders;
    std::vector<SubEmittersData> subEmittersDatas;
    std::vector<engine::Handle<engine::Component>> forceFields;

    void AddMaterial(engine::Material* material) { materials.emplace_back(material); }
    void AddMesh(engine::Mesh* mesh) { meshes.emplace_back(mesh); }
    void SetSortingLayer(std::string name, int32_t order) {
        sortingLayerName = std::move(name);
        sortingOrder = order;
    }
    void SetParticleSystemVertexStream(std::vector<engine::ParticleSystemVertexStream> list) {
        streams = std::move(list);
    }

    // An effect copied with Instantiate points at its own nodes and objects.
    void RemapReferences(const engine::ObjectRemap& remap);
};

}  // namespace YarvGame::Effects
