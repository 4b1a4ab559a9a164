#pragma once
// Arrow buttons beside a scroll view on the same object: each moves the content a fixed step with a short
// linear move, and each is shown only while there is something to scroll to in its direction.

#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Widgets.h"

namespace YarvGame::UI {

class UI_ScrollerCtrl : public engine::Component {
public:
    engine::Handle<engine::Button> button_L;
    engine::Handle<engine::Button> button_R;
    engine::Handle<engine::Button> button_U;
    engine::Handle<engine::Button> button_D;
    engine::Handle<engine::SceneObject> obj_Content;
    float move_offset = 200.0f;
    float Value_BarH = 0.0f;
    float Value_BarV = 0.0f;
    // Authored in templates: paths below the scroller's object, looked up when it starts.
    std::string button_LPath;
    std::string button_RPath;
    std::string button_UPath;
    std::string button_DPath;
    std::string obj_ContentPath;

    static constexpr float kMoveSeconds = 0.5f;

    void Start() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void Move(glm::vec3 step);

    engine::Handle<engine::RectTransform> Rect_Content;
    engine::Handle<engine::RectTransform> Rect_ScrollView;
    engine::Handle<engine::Scrollbar> Scroll_BarH;
    engine::Handle<engine::Scrollbar> Scroll_BarV;
    // The running move: from where the content was when pressed, linear over kMoveSeconds.
    bool moving_ = false;
    float elapsed_ = 0.0f;
    glm::vec3 from_{0.0f};
    glm::vec3 to_{0.0f};
};

}  // namespace YarvGame::UI
