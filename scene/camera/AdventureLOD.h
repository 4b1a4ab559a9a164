#pragma once
// Level of detail on the adventure map: the real camera's height along the map's camera path becomes a
// progress from 0 (the path's end) to 100 (its start), and the components under the manager switch
// objects, fade images or cross-fade animators when it changes. Also the anchors that keep map markers
// at a fixed world distance in a fixed screen direction from what they mark, and two data components
// the scenes carry for their own readers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "foundation/sceneutil/SceneComponents.h"
#include "foundation/toolkit/FloatRange.h"

namespace YarvGame {

class ILODComponent {
public:
    virtual ~ILODComponent() = default;
    virtual void OnValueChanged(float preProgress, float progress) = 0;
    virtual bool Alive() const = 0;
};

class AdventureLODManager : public engine::Component {
public:
    static constexpr float DefaultProgress = -1.0f;

    // The last manager created; absent once it is destroyed.
    static AdventureLODManager* Instance();

    engine::Handle<engine::CameraPath> path;

    float Progress() const { return progress; }
    // Lists the components on `go` and below (inactive ones too) and tells each the current progress
    // as if there had been none before, also those listed already.
    void AddLODComponent(engine::SceneObject* go);
    // Forgets the components on `go` and below; nothing is called.
    void RemoveLODComponent(engine::SceneObject* go);

    void Awake() override;
    void Update() override;

    // The authored path; the copy lists the components under its own object when it wakes.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<AdventureLODManager>();
        copy->path = path;
        return copy;
    }
    void RemapReferences(const engine::ObjectRemap& remap) override { path = remap(path); }

private:
    // A component as listed: held by its handle too, so that one destroyed with its object is
    // dropped rather than called.
    struct Entry {
        ILODComponent* lod = nullptr;
        engine::Handle<engine::Component> handle;
        bool alive() const { return handle && lod->Alive(); }
    };
    float ComputeProgress() const;
    bool Listed(const ILODComponent* lod) const;

    static engine::Handle<AdventureLODManager>& InstanceSlot();

    std::vector<Entry> compList;
    std::vector<Entry> tempComps;
    std::vector<ILODComponent*> found_;
    float startY = 0.0f;
    float endY = 0.0f;
    engine::Handle<engine::Camera> mCamera;
    float preProgress = DefaultProgress;
    float progress = 0.0f;
};

// Active exactly while the progress lies within ActiveRange, both ends included.
class AdventureActiveLODComponent : public engine::Component, public ILODComponent {
public:
    YarvTimeline::FloatRange ActiveRange;

    void OnValueChanged(float preProgress, float progress) override;
    bool Alive() const override { return !IsDestroyed(); }
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<AdventureActiveLODComponent>(*this);
    }
};

// Fades the image on its object: ProgressRange maps onto AlphaRange (percent).
class AdventureAlphaLODComponent : public engine::Component, public ILODComponent {
public:
    SceneUtil::IntegerRange ProgressRange{0, 0};
    SceneUtil::IntegerRange AlphaRange{0, 0};
    engine::Handle<engine::UiImage> image;
    bool mAlive = true;

    void Awake() override { image = sceneObject()->GetComponent<engine::UiImage>(); }
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<AdventureAlphaLODComponent>(*this);
    }
    void RemapReferences(const engine::ObjectRemap& remap) override { image = remap(image); }
    void OnDestroy() override { mAlive = false; }
    void OnValueChanged(float preProgress, float progress) override;
    bool Alive() const override { return !IsDestroyed(); }
};

struct AnimTrigger {
    float progress = 0.0f;
    int32_t layer = 0;
    // The state below the threshold, and above it.
    std::string less;
    std::string big;
    // Also applied when the component is enabled.
    bool playOnAwake = false;
};

// Cross-fades its animator when the progress crosses a trigger's threshold.
class AdventureAnimLODComponent : public engine::Component, public ILODComponent {
public:
    std::vector<AnimTrigger> triggerList;
    engine::Handle<engine::Animator> animator;
    bool firstEnter = false;

    void Awake() override;
    void OnEnable() override { firstEnter = true; }
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<AdventureAnimLODComponent>(*this);
    }
    void RemapReferences(const engine::ObjectRemap& remap) override { animator = remap(animator); }
    void LateUpdate() override;
    void OnValueChanged(float preProgress, float progress) override;
    bool Alive() const override { return !IsDestroyed(); }
    // False, with a warning, for an empty name; a state that does not exist is still accepted.
    bool CheckAnim(const std::string& name, int32_t layer) const;

private:
    void PlayOnEnable(float progress);
    void CrossFade(const std::string& state);
};

// Keeps its object `distance` world units from the followed object, toward the point `followOffset`
// pixels away from it on the screen.
class AdvAnchorFollow : public engine::Component {
public:
    engine::Handle<engine::SceneObject> FollowSceneObject;
    glm::vec3 followOffset{0.0f};
    float distance = 0.0f;
    glm::vec3 screenPos{0.0f};
    glm::vec3 worldPos{0.0f};
    glm::vec3 offsetCorrected{0.0f};
    glm::vec3 lastCameraPos{0.0f};

    void Start() override { OnValidate(); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AdvAnchorFollow>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { FollowSceneObject = remap(FollowSceneObject); }
    // When the values are edited.
    void OnValidate();
    void Update() override;
};

class AnchorTag : public engine::Component {
public:
    std::vector<int32_t> tags;
    engine::Handle<engine::Transform> anchorRoot;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AnchorTag>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { anchorRoot = remap(anchorRoot); }
};

class AdventureCameraOffsetConfig : public engine::Component {
public:
    int32_t height = 0;
    float offset = 0.0f;

    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<AdventureCameraOffsetConfig>(*this);
    }
};

}  // namespace YarvGame
