#pragma once
// Bubbles: small world-space interface nodes over characters and objects (speech bubbles, name
// plates, life bars, markers). The scripts create them from object templates by name; the manager pools
// the instances per template under the 3D GUI root, and every live bubble drives its components late
// in each frame from a list it made when it woke.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <tsl/ordered_map.h>

#include "assets/pool/PoolCtrl.h"
#include "assets/pool/SceneObjectPool.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Masks.h"
#include "host/frame/Base.h"

namespace YarvGame::UI {

class BubbleInfo;

// A part of a bubble, driven by its BubbleInfo.
class IBubbleComponent : public engine::Component {
public:
    virtual bool IsBubbleEnabled() const = 0;
    virtual void OnBubbleUpdate(BubbleInfo* info) = 0;
    virtual void OnBubbleAwake(BubbleInfo* info) = 0;
    virtual void OnBubbleRelease(BubbleInfo* info) = 0;
    virtual void Refresh(BubbleInfo* info) = 0;
};

class BubbleInfo : public PoolCtrl {
public:
    bool Alive() const { return m_bInitialized; }

    void SetShowState(bool isShow) { sceneObject()->SetActive(isShow); }
    void SetScale(float scale) { transform()->SetLocalScale(glm::vec3(scale)); }
    void SetScale(const glm::vec3& scale) { transform()->SetLocalScale(scale); }
    void SetPosition(const glm::vec3& position) { transform()->SetPosition(position); }
    void SetLocalPosition(const glm::vec3& position) { transform()->SetLocalPosition(position); }
    engine::SceneObject* GetBubbleObject() { return sceneObject(); }
    void Refresh();
    // Immediate release; nothing for a bubble that is not alive.
    void Release() override;
    using PoolCtrl::Release;

    // Components that start after the wake join here (once) and are woken then.
    void AddBubbleComponent(IBubbleComponent* component);
    void RemoveBubbleComponent(IBubbleComponent* component);
    const std::vector<engine::Handle<IBubbleComponent>>& bubbleComponentList() const { return components_; }

    void OnCreate() override;
    void LateUpdate() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<BubbleInfo>(); }

private:
    std::vector<engine::Handle<IBubbleComponent>> components_;
};

class BubbleComponentBase : public IBubbleComponent {
public:
    BubbleComponentBase() = default;
    // The owner, looked for on the object and its ancestors while none is cached.
    BubbleInfo* GetBubbleInfo();

    bool IsBubbleEnabled() const override { return enabled(); }
    void OnBubbleUpdate(BubbleInfo* info) override { BubbleUpdate(info); }
    void OnBubbleAwake(BubbleInfo* info) override { BubbleAwake(info); }
    void OnBubbleRelease(BubbleInfo* info) override;
    void Refresh(BubbleInfo* info) override { BubbleRefresh(info); }

    virtual void BubbleAwake(BubbleInfo* info) {}
    virtual void BubbleUpdate(BubbleInfo* info) {}
    virtual void BubbleRelease(BubbleInfo* info) {}
    virtual void BubbleRefresh(BubbleInfo* info) {}

    void Start() override;
    void OnDestroy() override;

protected:
    // A copy belongs to no bubble until it finds its own.
    BubbleComponentBase(const BubbleComponentBase& other) : IBubbleComponent(other) {}

    engine::Handle<BubbleInfo> m_bubbleInfo;
};

class BubbleManager : public LuaFramework::Manager {
public:
    struct BubblePool {
        int refCount = 0;
        bool isAsync = false;
    };
    using NativeCallback = std::function<void(BubbleInfo*)>;

    static constexpr const char* kRootPath = "GameBase/3DGUIRoot";

    static BubbleManager* Instance();

    engine::Transform* root() const { return root_.Get(); }
    void SetRoot(engine::Transform* root) { root_ = engine::Handle<engine::Transform>(root); }
    const tsl::ordered_map<std::string, BubblePool>& poolDict() const { return poolDict_; }

    void Init() { poolDict_.clear(); }
    BubbleInfo* CreateBubbleInfo(engine::SceneObject* prefab, const std::string& name = {}, int initCount = 1);
    // Asynchronous creation by template name; the id of the resource module's load.
    int32_t CreateBubbleInfo(const std::string& prefabName, const std::string& name, NativeCallback callback);
    int32_t CreateBubbleInfoAsync(const std::string& prefabName, const std::string& name = {},
                                  NativeCallback callback = nullptr) {
        return CreateBubbleInfo(prefabName, name, std::move(callback));
    }
    void SetAllShow(bool isShow);
    void ClearAll(bool bImmediately);
    void ClearPoolByName(bool bImmediately, const std::string& poolName);

    void Awake() override;
    void OnDestroy() override;

private:
    BubbleInfo* Prepare(engine::SceneObject* instance, const std::string& name, YarvGame::SceneObjectPool* pool);

    static engine::Handle<BubbleManager> instance_;
    engine::Handle<engine::Transform> root_;
    tsl::ordered_map<std::string, BubblePool> poolDict_;
};

// Scales the bubble with its depth in front of the camera, so that it keeps a readable size on screen,
// and fades it out when it comes too close.
class BubbleAutoSize : public BubbleComponentBase {
public:
    float MaxZoomDis = 34;
    float MinZoomDis = 10;
    float MaxScale = 3;
    bool Mirror = false;
    float fPointerDepth = 0;

    void BubbleAwake(BubbleInfo* info) override;
    void BubbleUpdate(BubbleInfo* info) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<BubbleAutoSize>(*this); }

private:
    engine::Handle<engine::Camera> m_camera;
    engine::Handle<engine::CanvasGroup> m_canvasGroup;
    glm::vec3 mirrorScale{-1, 1, 1};
};

class BubbleFollowTarget : public BubbleComponentBase {
public:
    engine::Handle<engine::Transform> Target;
    glm::vec3 Offset{0};

    void BubbleAwake(BubbleInfo* info) override { Follow(); }
    void BubbleUpdate(BubbleInfo* info) override { Follow(); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<BubbleFollowTarget>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { Target = remap(Target); }

private:
    void Follow();
};

class BubbleRotateToCamera : public BubbleComponentBase {
public:
    bool ConstraintX = false;
    bool ConstraintY = false;
    bool ConstraintZ = false;
    bool RotateAwake = false;

    void BubbleAwake(BubbleInfo* info) override;
    void BubbleUpdate(BubbleInfo* info) override { Rotate(); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<BubbleRotateToCamera>(*this); }

private:
    void Rotate();
    engine::Handle<engine::Camera> m_camera;
    glm::vec3 eulerAngles{0};
};

class BubbleRotateToCameraV2 : public BubbleComponentBase {
public:
    void BubbleAwake(BubbleInfo* info) override { Rotate(); }
    void BubbleUpdate(BubbleInfo* info) override { Rotate(); }
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<BubbleRotateToCameraV2>(*this);
    }

private:
    void Rotate();
    engine::Handle<engine::Camera> m_camera;
};

// The main scene camera the bubbles face and measure from; nullptr without one.
engine::Camera* MainSceneCamera();

}  // namespace YarvGame::UI
