#pragma once
// The battle layout the battle scripts fill and the timelines read: per force the world position of each
// formation slot, the formation centre and the forward direction; the player's force, the default spacing
// and the scene centre. All state is static; main thread only.
//
// A slot keeps its first position (the scripts clear a force to move it); a force stays listed, in the
// order it was first given a slot, until the whole table is cleared.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <tsl/ordered_map.h>

namespace YarvGame::Battle {

class BattleFormation {
public:
    static void SetSceneCenter(const glm::vec3& center) { sceneCenter_ = center; }
    static const glm::vec3& SceneCenter() { return sceneCenter_; }
    static void SetFormationSize(float defaultDis) { defaultDis_ = defaultDis; }
    static float DefaultDis() { return defaultDis_; }
    static void SetPlayerForce(int32_t force) { playerForce_ = force; }
    static int32_t PlayerForce() { return playerForce_; }

    static void SetFormationPos(int32_t force, int32_t slot, float x, float y, float z);
    // The zero vector for an unknown force or slot.
    static glm::vec3 GetFormationPos(int32_t force, int32_t slot);
    static void ClearFormationPos(int32_t force);
    static void ClearAllFormationPos();
    static void SetFormationCenterPos(int32_t force, float x, float y, float z);
    static glm::vec3 GetFormationCenterPos(int32_t force);
    static void SetForceForwardDir(int32_t force, const glm::vec3& dir);
    // The zero vector, with a warning, for a force never given one.
    static glm::vec3 GetForceForwardDir(int32_t force);
    static std::vector<int32_t> GetForceIDs();

    // Back to the start (tests, a new battle world).
    static void ResetStatics();

private:
    static inline tsl::ordered_map<int32_t, tsl::ordered_map<int32_t, glm::vec3>> slots_;
    static inline tsl::ordered_map<int32_t, glm::vec3> centres_;
    static inline tsl::ordered_map<int32_t, glm::vec3> forwards_;
    static inline int32_t playerForce_ = 0;
    static inline float defaultDis_ = 0;
    static inline glm::vec3 sceneCenter_{0.0f};
};

// A folder listing for the scripts.
class BattleVersion {
public:
    // The full paths of the files directly inside the folder, in the order the file system lists them;
    // a folder that is missing or unreadable throws IOException with the reason.
    static std::vector<std::string> GetPathFileList(const std::string& path);
};

}  // namespace YarvGame::Battle
