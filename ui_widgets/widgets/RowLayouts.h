/*
 * Declares three layout components that keep the references set on a template apart from state
 * gathered while running. Each has its own rule for copying, so that tweens, timers, recorded
 * positions and displayed lines stay with the original. Two of them remap their template
 * references; what Start derives is left out of that.
 */
#pragma once
// A row of cards at fixed intervals, a scroll view's items bent around an anchor, and a ticker that
// brings in the next line of a list every three seconds.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/Tween.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/timer/Timer.h"

namespace YarvGame::UI {

class SmoothTranslateSortObj : public engine::Component {
public:
    engine::Handle<engine::RectTransform> m_Rect;
    // Local x of the first active card; each further one sits m_cardWidth to the right.
    float m_cardOffset = -640.0f;
    float m_cardWidth = 148.0f;

    static constexpr float kSlideSeconds = 0.1f;

    void Start() override { m_Rect = engine::RectTransform::Of(sceneObject()); }
    void SmoothTranslateSort(bool immediately);
    // Builds a fresh component instead of copying, so the tweens in slides_ are not shared; the
    // offset and width begin at their defaults.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SmoothTranslateSortObj>(); }

private:
    // Pairs each card with its tween so that a new sort can find and stop the slide still running
    // for that card.
    std::vector<std::pair<engine::Handle<engine::Transform>, std::shared_ptr<engine::ITween>>> slides_;
};

class BottomScrollViewLayout : public engine::Component {
public:
    engine::Handle<engine::ScrollRect> scrollRect;
    engine::Handle<engine::SceneObject> anchorObject;
    engine::Handle<engine::RectTransform> content;
    // World positions of the children as they were at Start, one per child in order; only z is
    // read later.
    std::vector<glm::vec3> contentPositions;

    void Start() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override {
        scrollRect = remap(scrollRect);
        anchorObject = remap(anchorObject);
    }
};

class UIAutoScrollText : public engine::Component {
public:
    engine::Handle<engine::SceneObject> chatText;
    engine::Handle<engine::Transform> content;
    engine::Handle<engine::SceneObject> bornPoint;
    engine::Handle<engine::SceneObject> gonePoint;
    // Index of the line that the next tick shows; it wraps to 0 after the last.
    int32_t currentIndex = 0;
    GameBase::TimerMgr mTimeMgr;
    engine::Handle<engine::SceneObject> currentText;
    std::vector<std::string> tempText;

    // Must stay longer than kSlideSeconds: a line has to finish arriving before the next tick, or
    // it is not yet known as the one to send away.
    static constexpr float kTickSeconds = 3.0f;
    static constexpr float kSlideSeconds = 1.0f;

    UIAutoScrollText() = default;
    // Leaves out the timers, the index and the current line, so a copy begins at the first line
    // and never moves or destroys the line its source is showing.
    UIAutoScrollText(const UIAutoScrollText& other)
        : engine::Component(other),
          chatText(other.chatText),
          content(other.content),
          bornPoint(other.bornPoint),
          gonePoint(other.gonePoint),
          tempText(other.tempText) {}

    void Start() override;
    void Update() override;
    void DoSomething() { AddLine("New tewtewetwetwet"); }
    void AddLine(const std::string& line);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIAutoScrollText>(*this); }
    // currentText is absent because a copy starts without one.
    void RemapReferences(const engine::ObjectRemap& remap) override {
        chatText = remap(chatText);
        content = remap(content);
        bornPoint = remap(bornPoint);
        gonePoint = remap(gonePoint);
    }
};

}  // namespace YarvGame::UI
