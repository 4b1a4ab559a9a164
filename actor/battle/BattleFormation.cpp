/*
 * Keeps the battle layout in static maps that scripts fill through the Lua binding and query by
 * force. Lookups never insert, and a missing entry reads as the zero vector, which cannot be told
 * apart from a stored origin. Slots, centres and forward directions are separate tables, so
 * clearing the slots leaves the other two alone. A small folder listing for scripts is published
 * alongside.
 */
#include "actor/battle/BattleFormation.h"

#include <fmt/format.h>

#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Battle {

void BattleFormation::SetFormationPos(int32_t force, int32_t slot, float x, float y, float z) {
    auto& forceSlots = slots_[force];
    // try_emplace does nothing when the slot exists: after (1,0,0) and then (5,0,0) for the same
    // slot, GetFormationPos still returns (1,0,0).
    forceSlots.try_emplace(slot, glm::vec3(x, y, z));
}

// Uses find instead of the index operator, so asking about an unknown force does not add it to
// GetForceIDs.
glm::vec3 BattleFormation::GetFormationPos(int32_t force, int32_t slot) {
    auto f = slots_.find(force);
    if (f == slots_.end()) return glm::vec3(0.0f);
    auto s = f->second.find(slot);
    return s == f->second.end() ? glm::vec3(0.0f) : s->second;
}

void BattleFormation::ClearFormationPos(int32_t force) {
    auto f = slots_.find(force);
    // Only the inner table is emptied, which keeps the force's place in the list. tsl::ordered_map
    // gives mutable access through value(), since its iterators expose the mapped value as const.
    if (f != slots_.end()) f.value().clear();
}

void BattleFormation::ClearAllFormationPos() { slots_.clear(); }

void BattleFormation::SetFormationCenterPos(int32_t force, float x, float y, float z) {
    // Unlike a slot, a centre is overwritten by each call.
    centres_[force] = glm::vec3(x, y, z);
}

glm::vec3 BattleFormation::GetFormationCenterPos(int32_t force) {
    auto it = centres_.find(force);
    return it == centres_.end() ? glm::vec3(0.0f) : it->second;
}

void BattleFormation::SetForceForwardDir(int32_t force, const glm::vec3& dir) { forwards_[force] = dir; }

glm::vec3 BattleFormation::GetForceForwardDir(int32_t force) {
    auto it = forwards_.find(force);
    if (it != forwards_.end()) return it->second;
    engine::Log::Warning(fmt::format("未找到阵营{}前向", force));
    return glm::vec3(0.0f);
}

std::vector<int32_t> BattleFormation::GetForceIDs() {
    std::vector<int32_t> ids;
    ids.reserve(slots_.size());
    // Only the slot table is read, so a force that has just a centre or a direction is not listed.
    for (const auto& entry : slots_) ids.push_back(entry.first);
    return ids;
}

void BattleFormation::ResetStatics() {
    slots_.clear();
    centres_.clear();
    forwards_.clear();
    playerForce_ = 0;
    defaultDis_ = 0;
    sceneCenter_ = glm::vec3(0.0f);
}

std::vector<std::string> BattleVersion::GetPathFileList(const std::string& path) {
    std::vector<std::string> files = engine::Files::ListFiles(path);
    // Names are replaced in place by their joined paths, which preserves the listing order.
    for (std::string& name : files) name = engine::Files::Join(path, name);
    return files;
}

YARV_LUA_PUBLISH(BattleFormation) {
    using F = BattleFormation;
    // The two properties have getters only; scripts change the values through SetPlayerForce and
    // SetFormationSize.
    engine::LuaClass<F>("BattleFormation")
        .Constructor<>()
        .Static("SetSceneCenter", &F::SetSceneCenter)
        .Static("SetFormationSize", &F::SetFormationSize)
        .Static("SetPlayerForce", &F::SetPlayerForce)
        .Static("SetFormationPos", &F::SetFormationPos)
        .Static("GetFormationPos", &F::GetFormationPos)
        .Static("ClearFormationPos", &F::ClearFormationPos)
        .Static("ClearAllFormationPos", &F::ClearAllFormationPos)
        .Static("SetFormationCenterPos", &F::SetFormationCenterPos)
        .Static("GetFormationCenterPos", &F::GetFormationCenterPos)
        .Static("SetForceForwardDir", &F::SetForceForwardDir)
        .Static("GetForceForwardDir", &F::GetForceForwardDir)
        .Static("GetForceIDs", &F::GetForceIDs)
        .StaticProperty("PlayerForce", [] { return F::PlayerForce(); })
        .StaticProperty("DefaultDis", [] { return F::DefaultDis(); });
}

YARV_LUA_PUBLISH(BattleVersion) {
    engine::LuaClass<BattleVersion>("BattleVersion")
        .Constructor<>()
        .Static("GetPathFileList", &BattleVersion::GetPathFileList);
}

}  // namespace YarvGame::Battle
