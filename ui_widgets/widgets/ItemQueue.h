#pragma once
// A column of short-lived entries that rise into their slots and close the gap when one expires, and a
// selectable slot frame with a background, a content object and a choice mark.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI {

struct UIFlowItem {
    engine::Handle<engine::RectTransform> transform;
    float lifeTime = 0.0f;
    glm::vec2 CellSize{0.0f};
    bool IsActive = true;
    glm::vec2 TargetPos{0.0f};
};

class UIItemQueue : public engine::Component {
public:
    static inline glm::vec2 DefaultCellSize{100.0f, 100.0f};
    glm::vec2 OriginPos{0.0f};
    glm::vec2 Padding{0.0f};
    float moveSpeed = 100.0f;
    std::function<void(engine::SceneObject*)> OnItemDisappear;
    std::vector<UIFlowItem> allItems;
    glm::vec2 lastTargetPos{0.0f};

    UIItemQueue() { allItems.reserve(5); }
    UIItemQueue(const UIItemQueue& other)
        : engine::Component(other), OriginPos(other.OriginPos), Padding(other.Padding), moveSpeed(other.moveSpeed) {
        allItems.reserve(5);
    }

    void AddNewItem(engine::RectTransform* rect, float lifeTime, glm::vec2 cellSize);
    void UpdateItemQueues();

    void Start() override { lastTargetPos = OriginPos; }
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIItemQueue>(*this); }

private:
    // Removes the expired entries; true when one went.
    bool RemoveExpired();
    void ReassignSlots();
};

class UI_Item_Container : public engine::Component {
public:
    engine::Handle<engine::SceneObject> BottomImage;
    engine::Handle<engine::SceneObject> TopMarkImage;
    engine::Handle<engine::SceneObject> contentObject;
    std::string BottomImageName = "Panel";
    std::string TopMarkName = "mark";
    std::string contentName = "content";
    bool isChoosed = false;

    void Start() override;
    void setContent(engine::SceneObject* templ);
    // Looks the content up and leaves it: the content stays until the container goes.
    void deleteContent();
    void onChoosed() { SetChoosed(true); }
    void unChoosed() { SetChoosed(false); }
    void changeContent(engine::SceneObject* object);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UI_Item_Container>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        BottomImage = remap(BottomImage);
        TopMarkImage = remap(TopMarkImage);
    }

private:
    void SetChoosed(bool chosen);
    engine::Transform* Child(const std::string& name) const;
};

}  // namespace YarvGame::UI
