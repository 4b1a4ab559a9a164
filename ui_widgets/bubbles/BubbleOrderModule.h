#pragma once
// Depth ordering of overlapping world-space canvases: within each sorting layer, the element farthest
// from the main scene camera gets order 0, the next 1, and so on, so that the nearest draws on top. A
// layer is sorted again only when the camera, one of its elements or its membership changed by more
// than a tolerance, so that a still scene costs one distance per element per frame.

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <tsl/ordered_map.h>

#include "engine/core/Object.h"
#include "engine/ui/Camera.h"
#include "host/frame/GameModule.h"

namespace YarvGame::UI {

class ISortElement {
public:
    virtual ~ISortElement() = default;
    virtual glm::vec3 Position() const = 0;
    virtual int Order() const = 0;
    virtual void SetOrder(int order) = 0;
    // The key of the element's group.
    virtual int SortLayer() const = 0;
    // The object whose life the element shares: once it is destroyed the module drops the element unread.
    virtual engine::Object* SortLife() = 0;
};

class SortGroup {
public:
    struct Element {
        ISortElement* element = nullptr;
        engine::Handle<engine::Object> life;
    };

    explicit SortGroup(float tolerance);

    bool Dirty = false;
    glm::vec3 cameraPos{0};
    // Index by index: the members and where each was at the last sort of the group.
    std::vector<Element> eleList;
    std::vector<glm::vec3> posList;
    float tolerance;

    int EleCount() const { return int(eleList.size()); }
    void Add(ISortElement* element);
    // False when the element is not a member.
    bool Remove(ISortElement* element);
    // Drops members whose object is gone; true when one was dropped.
    bool DropDestroyed();
    // Whether a member moved farther than the tolerance since it was recorded.
    bool Moved() const;
    void Sort(const glm::vec3& camera);
    void RecordPositions();

private:
    std::vector<std::pair<float, Element>> work_;
};

class BubbleOrderModule : public LuaFramework::GameModule {
public:
    float Tolerance = 1;

    static BubbleOrderModule* Instance() { return Shared().get(); }
    static std::shared_ptr<BubbleOrderModule> Shared();
    // Drops the singleton (tests).
    static void ResetInstance();

    void Register(ISortElement* element);
    void UnRegister(ISortElement* element);

    void OnStart() override;
    void OnUpdate() override;

    const tsl::ordered_map<int, SortGroup>& sortDict() const { return sortDict_; }
    const glm::vec3& prevPosition() const { return prevPosition_; }
    // The camera the pass measures from (taken at start; tests may set it).
    void SetCamera(engine::Camera* camera) { camera_ = engine::Handle<engine::Camera>(camera); }

private:
    BubbleOrderModule();

    static inline std::shared_ptr<BubbleOrderModule> instance_;
    tsl::ordered_map<int, SortGroup> sortDict_;
    engine::Handle<engine::Camera> camera_;
    glm::vec3 prevPosition_{-std::numeric_limits<float>::infinity()};
};

}  // namespace YarvGame::UI
