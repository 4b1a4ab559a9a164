/*
 * Builds two particle systems in memory, serializes both into one byte blob and wraps its Base64
 * text in a JSON object tree. Four records in that tree point back into the blob by start and end
 * index. The scene objects serve only as input to the serializer and are gone before the JSON is
 * put together. Records name nodes and materials as text, so those names have to agree with the
 * children and materials listed in the same tree.
 */
#include "tools/particles/FixtureEffect.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "effects/particles/ParticleSystemSerializedMgr.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "foundation/zip/ZipHelper.h"

namespace tools {
namespace {

using nlohmann::json;

// The doubled braces make a JSON object with the one key "$node", not an array.
json Node(const std::string& path) { return {{"$node", path}}; }

}  // namespace

std::string FixtureEffect::MakeJson() {
    // "Linked" has every link module on, so that the link step has something to set.
    auto* linkedObject = engine::SceneObject::Create("Linked");
    auto* linked = linkedObject->AddComponent<engine::ParticleSystem>();
    linked->subEmitters.enabled = true;
    linked->externalForces.enabled = true;
    linked->collision.enabled = true;
    linked->trigger.enabled = true;
    linked->main.duration = 3.0f;
    auto* plainObject = engine::SceneObject::Create("Plain");
    auto* plain = plainObject->AddComponent<engine::ParticleSystem>();
    plain->main.duration = 4.0f;

    std::vector<uint8_t> blob;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (engine::ParticleSystem* s : {linked, plain}) {
        auto writer = YarvGame::Effects::ParticleSystemSerializedMgr::SerializeParticleSystem(
            s, s->sceneObject()->AddComponent<engine::ParticleSystemRenderer>());
        const auto start = int32_t(blob.size());
        // Only the first Length() bytes of the writer's buffer are taken.
        blob.insert(blob.end(), writer.GetAllBytes().begin(),
                    writer.GetAllBytes().begin() + ptrdiff_t(writer.Length()));
        // The end is the blob's size after appending, so it is exclusive: systems of 100 and 80
        // bytes give {0, 100} and {100, 180}.
        ranges.emplace_back(start, int32_t(blob.size()));
    }
    engine::DestroyImmediate(linkedObject);
    engine::DestroyImmediate(plainObject);

    // The sub-emitter links lead to "Empty", which no record names, and to "D", whose own record
    // has an empty range.
    json first = {{"node", Node("A")},
                  {"startIndex", ranges[0].first},
                  {"endIndex", ranges[0].second},
                  {"applyActiveColorSpace", true},
                  {"sortingOrder", 1},
                  {"collisionTrans", json::array({Node("Plane")})},
                  {"subEmittersDatas", json::array({{{"parentNode", Node("Empty")},
                                                     {"particleSystemSubEmitterProperties", 31},
                                                     {"particleSystemSubEmitterType", 2},
                                                     {"probability", 0.5}},
                                                    {{"parentNode", Node("D")},
                                                     {"particleSystemSubEmitterProperties", 1},
                                                     {"particleSystemSubEmitterType", 2},
                                                     {"probability", 0.25}}})}};
    json noNode = {{"startIndex", ranges[1].first}, {"endIndex", ranges[1].second}, {"applyActiveColorSpace", true}};
    // Starts at the second system's real bytes but ends kPastEnd beyond them: with a blob of 180
    // bytes the end index is 187.
    json pastEnd = {{"node", Node("C")},
                    {"startIndex", ranges[1].first},
                    {"endIndex", ranges[1].second + kPastEnd},
                    {"sortingOrder", 3},
                    {"materials", json::array({{{"$material", "FxGlow"}}})}};
    json empty = {{"node", Node("D")}, {"startIndex", 5}, {"endIndex", 5}, {"sortingOrder", 4}};

    json children = json::array();
    for (const char* name : {"A", "B", "C", "D", "Empty", "Plane"}) children.push_back({{"name", name}});
    json effect = {
        {"name", "Fx"},
        {"materials", json::array({{{"name", "FxGlow"}}})},
        {"components", json::array({{{"type", "ParticleSystemPlayer"},
                                     {"fields",
                                      {{"md5", "fx"},
                                       {"particleData", YarvGame::Zip::Base64Encode(blob.data(), blob.size())},
                                       {"particleSystemDatas", json::array({first, noNode, pastEnd, empty})}}}}})},
        {"children", children}};
    return effect.dump(2) + "\n";
}

}  // namespace tools
