/*
 * Turns a pan gesture into a direction and a power for a callback, and shows it with a background,
 * a knob and an arrow. Enabling registers a recognizer, whose events drive the rest. The first
 * event of a drag places the background and starts the fades; every event then measures the touch
 * against the background, limits it to the radius, moves the knob and reports. The end of the
 * gesture recentres the knob and fades the images out. Waking must come before the first drag, as
 * it caches the transforms and the camera.
 */
#include "ui_widgets/widgets/Joystick.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"
#include "scene/input/GesturePackage.h"
#include "ui/root/UIManager.h"

namespace YarvGame::UI {

// Copies settings, image references and the callback only. The recognizer is left out because
// OnEnable does nothing when one is present, so a copy that shared it would never subscribe
// itself.
UI_Joystick_Ctrl::UI_Joystick_Ctrl(const UI_Joystick_Ctrl& other)
    : engine::Component(other),
      m_eMode(other.m_eMode),
      m_HideTime(other.m_HideTime),
      m_Radium(other.m_Radium),
      Image_Bg(other.Image_Bg),
      Image_Fg(other.Image_Fg),
      Image_Point(other.Image_Point),
      OnJoystickMoveFunc(other.OnJoystickMoveFunc) {}

// The cached transforms need no remapping, as Refresh derives them from these images.
void UI_Joystick_Ctrl::RemapReferences(const engine::ObjectRemap& remap) {
    Image_Bg = remap(Image_Bg);
    Image_Fg = remap(Image_Fg);
    Image_Point = remap(Image_Point);
}

// Must run again whenever an image changes, as SetImage does, because dragging works on the cached
// transforms. The collider is put on this object and takes the size of the background's parent, or
// zero without one.
void UI_Joystick_Ctrl::Refresh() {
    engine::UiImage* bg = Image_Bg.Get();
    if (bg) {
        m_Trans_Bg = bg->transform();
        engine::BoxCollider* collider = sceneObject()->GetComponent<engine::BoxCollider>();
        if (!collider) collider = sceneObject()->AddComponent<engine::BoxCollider>();
        m_Collider = collider;
        const engine::Transform* parent = bg->transform()->parent();
        const engine::RectTransform* area = parent ? engine::RectTransform::Of(parent->sceneObject()) : nullptr;
        const engine::Rect r = area ? area->rect() : engine::Rect{};
        collider->size = {r.width, r.height, 0.0f};
    }
    if (engine::UiImage* fg = Image_Fg.Get()) m_Trans_Fg = fg->transform();
    if (engine::UiImage* arrow = Image_Point.Get()) m_RcTrans_Point = engine::RectTransform::Of(arrow->sceneObject());
}

void UI_Joystick_Ctrl::SetImage(engine::UiImage* background, engine::UiImage* knob, engine::UiImage* arrow) {
    Image_Bg = background;
    Image_Fg = knob;
    Image_Point = arrow;
    Refresh();
}

// Expects a world-space point; edges count as inside. A centre at (100, 50) with a size of 200 x
// 100 accepts x from 0 to 200 and y from 0 to 100. Without a collider no point is accepted.
bool UI_Joystick_Ctrl::CheckValid(glm::vec2 point) const {
    const engine::BoxCollider* collider = m_Collider.Get();
    if (!collider) return false;
    const glm::vec3 centre = collider->transform()->TransformPoint(collider->center);
    const glm::vec3 half = collider->size * 0.5f;
    return point.x >= centre.x - half.x && point.x <= centre.x + half.x && point.y >= centre.y - half.y &&
           point.y <= centre.y + half.y;
}

// Takes the first slot that is idle or already holds this image. If other images occupy every
// slot, the request is dropped and the image keeps its alpha.
void UI_Joystick_Ctrl::StartFade(engine::UiImage* image, float from, float to) {
    if (!image) return;
    for (Fade& fade : fades_) {
        if (fade.running && fade.graphic.Get() != image) continue;
        // A duration of 0 still takes a moment, as the tween package's do.
        fade = {image, from, to, m_HideTime > 0.0f ? m_HideTime : 0.001f, 0.0f, true};
        // Applied at once, so the old alpha does not show until the next Update.
        image->color.a = from;
        return;
    }
}

void UI_Joystick_Ctrl::Update() {
    const float dt = engine::Time::deltaTime();
    for (Fade& fade : fades_) {
        if (!fade.running) continue;
        engine::Graphic* graphic = fade.graphic.Get();
        // The image can be destroyed during its fade; the slot is then freed for another one.
        if (!graphic) {
            fade.running = false;
            continue;
        }
        fade.elapsed += dt;
        // Capped at 1 so that the fade ends exactly on its final alpha. From 0.15 to 1 over 0.5
        // seconds, an elapsed 0.2 gives t = 0.4 and an alpha of 0.49.
        const float t = fade.elapsed >= fade.duration ? 1.0f : fade.elapsed / fade.duration;
        graphic->color.a = fade.from + (fade.to - fade.from) * t;
        if (t >= 1.0f) fade.running = false;
    }
}

void UI_Joystick_Ctrl::Awake() {
    Refresh();
    // A fade from 0 to 0 makes the image transparent immediately, so the stick is invisible until
    // touched.
    StartFade(Image_Bg.Get(), 0.0f, 0.0f);
    StartFade(Image_Fg.Get(), 0.0f, 0.0f);
    if (engine::UiImage* arrow = Image_Point.Get()) arrow->sceneObject()->SetActive(false);
    UIManager::GetInst();
    Camera_UI = UIManager::UICamera();
}

void UI_Joystick_Ctrl::OnEnable() {
    // Prevents a second registration while a recognizer is still held.
    if (m_PanRecognizer) return;
    auto pan = std::make_shared<YarvGame::Input::PanRecognizer>(0.1f);
    pan->minimumNumberOfTouches = 1;
    pan->maximumNumberOfTouches = 2;
    pan->MoveIsCheckStationary = true;
    // The handlers capture this component, which is also the key for removing them; OnDisable must
    // do so before the component goes away.
    pan->gestureRecognizedEvent.Add(this, [this](YarvGame::Input::PanRecognizer& r) { OnPan(r); });
    pan->gestureCompleteEvent.Add(this, [this](YarvGame::Input::PanRecognizer& r) { OnPanComplete(r); });
    m_PanRecognizer = pan;
    YarvGame::Input::GesturePackage::Instance().AddGestureRecognizer(pan);
}

void UI_Joystick_Ctrl::OnDisable() {
    if (!m_PanRecognizer) return;
    m_PanRecognizer->gestureRecognizedEvent.Remove(this);
    m_PanRecognizer->gestureCompleteEvent.Remove(this);
    // Find may return null, and then there is no package to leave. Dropping the recognizer
    // afterwards lets OnEnable build a new one.
    if (auto* package = YarvGame::Input::GesturePackage::Find()) package->RemoveGestureRecognizer(m_PanRecognizer);
    m_PanRecognizer.reset();
}

// The collider belongs to this object, not to the background, so it does not move along by itself
// and is shifted separately.
void UI_Joystick_Ctrl::ShiftBackground(glm::vec3 by) {
    if (engine::Transform* bg = m_Trans_Bg.Get()) bg->SetPosition(bg->position() + by);
    if (engine::BoxCollider* collider = m_Collider.Get()) collider->center += by;
}

void UI_Joystick_Ctrl::OnPan(YarvGame::Input::PanRecognizer& pan) {
    const engine::Camera* camera = Camera_UI.Get();
    // Set for the length of a drag, so placing and fading in happen on its first event only.
    if (!m_bInTouArea) {
        const glm::vec2 at = pan.touchLocation();
        const glm::vec3 world = camera ? camera->ScreenToWorldPoint({at, 0.0f}) : glm::vec3(at, 0.0f);
        const engine::Transform* bg = m_Trans_Bg.Get();
        // Except in the fixed mode, the background jumps under the finger, so the drag starts with
        // the knob at the centre. Its depth is kept by dropping the z part.
        if (bg && m_eMode != JoystickModeEnum::JME_Fix) {
            glm::vec3 by = world - bg->position();
            by.z = 0.0f;
            ShiftBackground(by);
        }
        StartFade(Image_Bg.Get(), 0.15f, 1.0f);
        StartFade(Image_Fg.Get(), 0.15f, 1.0f);
        StartFade(Image_Point.Get(), 0.15f, 1.0f);
        m_bInTouArea = true;
    }
    DragTo(pan.touchLocation());
}

// Works in the background's local units, which m_Radium therefore uses as well. Without a
// background nothing moves and nothing is reported.
void UI_Joystick_Ctrl::DragTo(glm::vec2 screen) {
    engine::Transform* bg = m_Trans_Bg.Get();
    if (!bg) return;
    const engine::Camera* camera = Camera_UI.Get();
    const glm::vec3 world = camera ? camera->ScreenToWorldPoint({screen, 0.0f}) : glm::vec3(screen, 0.0f);
    glm::vec2 delta(bg->InverseTransformPoint(world));
    const float d = glm::length(delta);
    // With a radius of 50, an offset of (60, 80) has length 100 and direction (0.6, 0.8). The knob
    // is held at (30, 40), and in follow mode the background moves by the other (30, 40).
    if (d > m_Radium) {
        const glm::vec2 u = delta / d;
        if (m_eMode == JoystickModeEnum::JME_Follow) {
            // By the part beyond the rim, in the background's own units.
            const glm::vec3 local(u * (d - m_Radium), 0.0f);
            // Subtracting the position turns the local point into a world offset that includes the
            // background's rotation and scale.
            ShiftBackground(bg->TransformPoint(local) - bg->position());
        }
        delta = u * m_Radium;
    }
    if (engine::Transform* fg = m_Trans_Fg.Get()) fg->SetLocalPosition({delta, 0.0f});
    const float distance = glm::length(delta);
    if (engine::RectTransform* arrow = m_RcTrans_Point.Get()) {
        if (delta.x == 0.0f || delta.y == 0.0f) {
            arrow->sceneObject()->SetActive(false);
        } else {
            arrow->SetSizeDelta({distance, arrow->sizeDelta().y});
            // The half turn suits an arrow drawn towards negative x: an offset of (30, 40) lies at
            // about 53 degrees and gives about -127.
            const float degrees = std::atan2(delta.y, delta.x) * 180.0f / 3.14159265358979f - 180.0f;
            arrow->transform()->SetLocalEulerAngles({0.0f, 0.0f, degrees});
            if (!arrow->sceneObject()->activeSelf()) arrow->sceneObject()->SetActive(true);
        }
    }
    Move(delta, distance);
}

// The drag's vertical part goes into z and y is left as it was, so the direction lies in the
// ground plane. Power is a percentage of the radius: 25 of 50 gives 50, and the limit in DragTo
// caps it at 100.
void UI_Joystick_Ctrl::Move(glm::vec2 delta, float distance) {
    const float length = glm::length(delta);
    // Near the centre the direction is zero, which avoids dividing by a vanishing length.
    const glm::vec2 n = length <= 0.00001f ? glm::vec2(0.0f) : delta / length;
    m_vDirection = {n.x, m_vDirection.y, n.y};
    m_fPower = distance * 100.0f / m_Radium;
    if (OnJoystickMoveFunc) OnJoystickMoveFunc(m_vDirection, m_fPower);
}

void UI_Joystick_Ctrl::OnPanComplete(YarvGame::Input::PanRecognizer&) {
    // Ignores the end of a gesture that never started a drag here.
    if (!m_bInTouArea) return;
    m_bInTouArea = false;
    if (engine::Transform* fg = m_Trans_Fg.Get()) fg->SetLocalPosition(glm::vec3(0.0f));
    m_vDirection = glm::vec3(0.0f);
    // The alpha drops to 0.15 at once and fades out from there. The background stays where the
    // drag left it.
    StartFade(Image_Bg.Get(), 0.15f, 0.0f);
    StartFade(Image_Fg.Get(), 0.15f, 0.0f);
    if (engine::UiImage* arrow = Image_Point.Get()) arrow->sceneObject()->SetActive(false);
}

}  // namespace YarvGame::UI
