#pragma once
// The animator state machine of an actor model: states played by name, an integer "Default" parameter whose
// values the shared default-state table names, pause and speed, sampling a state onto a model, culling.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::Json {
class ConfigTable;
}

namespace YarvGame::Actor {

// What the actor controller asks of its animation manager.
class IUnitAnimMgr {
public:
    virtual ~IUnitAnimMgr() = default;
    virtual engine::Object* component() const = 0;
    virtual float Speed() const = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual bool Pause() const = 0;
    virtual void SetPause(bool pause) = 0;
    virtual void SetDefaultStateManual(int defaultValue, float crossFade) = 0;
    virtual void Stop() = 0;
    virtual void Stop(const std::string& stateName) = 0;
    virtual void CallAnim(const std::string& stateName) = 0;
    virtual void Sample(engine::SceneObject* object, const std::string& stateName, float fadeTime) = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsPlayingAnim(const std::string& stateName) const = 0;
    virtual void Dispose() = 0;
    virtual void SetCullingMode(engine::AnimatorCullingMode mode) = 0;
};

struct AnimInfo {
    std::string name;
    int nameHash = 0;
};

class UnitAnimatorMgr : public IUnitAnimMgr {
public:
    // The animator of the root's child "Model"; the first construction that finds one loads the table.
    explicit UnitAnimatorMgr(engine::SceneObject* root);

    engine::Object* component() const override { return animator.Get(); }
    float Speed() const override { return speed; }
    void SetSpeed(float value) override;
    bool Pause() const override { return pause; }
    void SetPause(bool value) override;
    void SetDefaultStateManual(int defaultValue, float crossFade) override;
    void Stop() override;
    void Stop(const std::string& stateName) override;
    void CallAnim(const std::string& stateName) override;
    void Sample(engine::SceneObject* object, const std::string& stateName, float fadeTime) override;
    bool IsPlaying() const override;
    bool IsPlayingAnim(const std::string& stateName) const override;
    void Dispose() override {}
    void SetCullingMode(engine::AnimatorCullingMode mode) override;

    // The short-name hash of layer 1's current state; 0 without an animator.
    int CurrentStateNameHash() const;
    engine::Animator* GetAnimator() const { return animator.Get(); }

    // The shared table, in the order its rows set names (a later row overwrites an earlier one in place).
    static const std::vector<std::pair<std::string, int>>& DefaultStateInfo() { return defaultStateInfo_; }
    static bool Initted() { return initted_; }
    static const AnimInfo& GetAnimInfo(const std::string& stateName);

private:
    static void LoadDefaultStates();
    static void ReadRows(Json::ConfigTable& table);
    static const int* DefaultValueOf(const std::string& stateName);
    static const std::string* DefaultStateOf(int value);

    static inline std::unordered_map<std::string, AnimInfo> animInfoCache_;
    static inline std::vector<std::pair<std::string, int>> defaultStateInfo_;
    static inline bool initted_ = false;

    engine::Handle<engine::Animator> animator;
    float speed = 1.0f;
    bool pause = false;
};

}  // namespace YarvGame::Actor
