#pragma once
// The game's loader for one timeline player: it shares pools of templates by name (with "_TML" after the
// name) through the named template pools, counts the references it took so that its Release gives every one
// back, and caches the voice clips it loaded.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "assets/pool/PoolCtrl.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "timeline/env/Interfaces.h"

namespace YarvGame {
class SceneObjectPool;
}

namespace YarvTimeline {

struct ResPool {
    YarvGame::SceneObjectPool* Pool = nullptr;
    int32_t LoadTime = 1;
};

class YarvResLoader;

class YarvRes : public IRes {
public:
    YarvRes(YarvGame::PoolCtrl* poolCtrl, YarvResLoader* resLoader);
    IResLoader* ResLoader() const override;
    engine::SceneObject* SceneObject() const override;
    // Gives the object back to its pool once.
    void Release() override;
    bool isReleased() const override;

private:
    engine::Handle<YarvGame::PoolCtrl> poolCtrl;
    YarvResLoader* resLoader = nullptr;
    bool _isReleased = false;
};

class YarvResLoader : public IResLoader {
public:
    static constexpr const char* TAG = "_TML";

    void Preload(const std::string& name, bool isUI = false) override;
    void Preload(engine::SceneObject* templ, bool isUI = false) override;
    void SetupAniState(const std::string& aniStateName, IActor* actor) override;
    // None for a name this loader has not preloaded, or when the pool spawns nothing.
    std::shared_ptr<IRes> Generate(const std::string& name, const glm::vec3& position,
                                   const glm::quat& rotation) override;
    std::shared_ptr<IRes> Generate(const std::string& name, engine::Transform* parent) override;
    std::shared_ptr<IRes> Generate(const std::string& name, const glm::vec3& position, const glm::quat& rotation,
                                   engine::Transform* parent);
    void Recycle(IRes* res) override;
    void Release() override;
    engine::AudioClip* LoadAudio(const std::string& audioName);

    const std::map<std::string, ResPool>& poolDics() const { return poolDics_; }

private:
    void Register(const std::string& name, engine::SceneObject* templ, bool isUI);
    std::shared_ptr<IRes> Spawn(const std::string& name, engine::SceneObject* node, bool follow);

    std::map<std::string, ResPool> poolDics_;
    std::map<std::string, engine::Handle<engine::AudioClip>> _audioClips;
};

}  // namespace YarvTimeline
