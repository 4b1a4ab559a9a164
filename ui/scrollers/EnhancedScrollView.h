#pragma once
// A ring of 3D objects in front of the main camera, slid one place per horizontal pan, with the object
// nearest to the camera as its centre and a tap on the centre reported.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "host/views/CDUnit.h"
#include "scene/input/Recognizers.h"

namespace YarvGame::UI {

enum class SlideType : int32_t { Left = 0, Right = 1, Up = 2, Down = 3 };

// The three recorded values of a pose: world position, world rotation and emission colour.
struct ScrollViewPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 color{0.0f};
};

class ScrollViewItem : public engine::Component {
public:
    struct Neighbor {
        engine::Handle<engine::SceneObject> left;
        engine::Handle<engine::SceneObject> right;
    };
    static constexpr std::array<const char*, 3> keys{"position", "rotation", "_EmissionColor"};

    Neighbor neighbor;
    engine::Handle<engine::SceneObject> desObj;
    bool startMove = false;
    ScrollViewPose originData;
    ScrollViewPose toData;

    static constexpr float kMoveSeconds = 0.3f;

    void StartMove(SlideType type);
    // The object's pose now: its world position and rotation and its renderer's emission colour.
    static ScrollViewPose PoseOf(const engine::SceneObject& object);
    // Puts the pose on the object; the colour goes on the object's own material copy.
    static void ApplyPose(engine::SceneObject& object, const ScrollViewPose& pose);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ScrollViewItem>(); }
};

// Orders ray hits nearest first.
struct RayHitComparer {
    bool operator()(const engine::RaycastHit& a, const engine::RaycastHit& b) const { return a.distance < b.distance; }
    static const RayHitComparer Comparer;
};

class EnhancedScrollView : public engine::Component {
public:
    using CenterCallback = std::function<void(engine::SceneObject*, bool, int32_t)>;
    using ClickCallback = std::function<void(engine::SceneObject*)>;

    std::vector<engine::Handle<ScrollViewItem>> scrollViewItems;
    bool canSlide = false;
    bool startSlide = false;
    float dragOffset = 3.0f;
    float playTime = 0.3f;
    int32_t centerIndex = -1;
    float usedTime = 0.0f;
    CenterCallback CenterFunc;
    ClickCallback ClickFunc;
    static constexpr std::array<const char*, 3> keys = ScrollViewItem::keys;
    static inline float Interval = 0.2f;
    LuaFramework::CDUnit cdUnit{Interval};
    std::shared_ptr<Input::TapRecognizer> m_TapRecognizer;
    float TapMaxDuration = 0.5f;
    float TapMaxDeltaMovement = 5.0f;
    std::shared_ptr<Input::PanRecognizer> m_PanRecognizer;
    bool isDragBegin = false;

    void InitScroll(const std::vector<std::string>& names, int32_t defaultIndex);
    void StartSliding(SlideType type);
    void ShowColliders() { SetColliders(true); }
    void HideColliders() { SetColliders(false); }
    engine::SceneObject* GetCenterObj();
    void SetPageGrayState(const std::string& name, bool gray);
    void SetDefault(int32_t index);
    void SetCanSlide(bool value) { canSlide = value; }

    void Awake() override { cdUnit = LuaFramework::CDUnit(Interval); }
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;

private:
    void ComputeCenter();
    void SetColliders(bool enabled);
    void OnTap(Input::TapRecognizer& tap);
    void OnPanComplete(Input::PanRecognizer& pan);
    void RemoveGestures();

    glm::vec2 panStart_{0.0f};
    glm::vec2 panLast_{0.0f};
    std::vector<engine::RaycastHit> hits_;
};

}  // namespace YarvGame::UI
