#pragma once
// Values and scales that follow the distance between the object and the main camera. Both components
// work only when the camera moved since their last computation, and skip frames without a main camera.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace ObjectOperationWithCamera {

struct CameraAxis {
    bool x = false;
    bool y = false;
    bool z = false;
};

struct SelfScaleAxis {
    bool x = false;
    bool y = false;
    bool z = false;
};

struct ObjectPropertyChangeValue {
    float fValue = 0.0f;
    glm::vec3 V3Value{0.0f};
    bool bValue = false;
};

enum class ObjectPropertyChangeEnum : int32_t { EnmtyName = 0, NotSearched = 1, Searched = 2, NotPropertyType = 3 };

// A named member of a component type that the distance may scale; the components and members a scene may
// name are a fixed list, so a name from an asset can only ever reach one of them.
struct NamedMember;

// Scales one float or vector member of a sibling component (found by its type name) by the distance value;
// a bool is written back as it was read.
class ObjectPropertyChangeWithCameraCtrl : public engine::Component {
public:
    ObjectPropertyChangeWithCameraCtrl() = default;
    ObjectPropertyChangeWithCameraCtrl(const ObjectPropertyChangeWithCameraCtrl& other)
        : Component(other),
          value(other.value),
          componentName(other.componentName),
          propertyName(other.propertyName),
          CamAxis(other.CamAxis),
          ScaleFactor(other.ScaleFactor),
          ExtraDistance(other.ExtraDistance) {}
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<ObjectPropertyChangeWithCameraCtrl>(*this);
    }

    ObjectPropertyChangeValue value;
    std::string componentName;
    std::string propertyName;
    CameraAxis CamAxis;
    float ScaleFactor = 0.1f;
    float ExtraDistance = 0.0f;
    glm::vec3 m_CameraPos{0.0f};
    engine::Handle<engine::Component> component;

    ObjectPropertyChangeEnum SerachProperty();
    bool SearchSuccess() const { return property_ != nullptr || field_ != nullptr; }
    void Clear();
    void SetObjectValueByProperty(float scale);
    void SetObjectValueByField(float scale);

    void Start() override;
    void Update() override;

private:
    void Write(const NamedMember& member, float scale);

    const NamedMember* property_ = nullptr;
    const NamedMember* field_ = nullptr;
};

class ObjScalesWithCameraCtrl : public engine::Component {
public:
    ObjScalesWithCameraCtrl() = default;
    ObjScalesWithCameraCtrl(const ObjScalesWithCameraCtrl& other)
        : Component(other),
          CamAxis(other.CamAxis),
          ScaleAxis(other.ScaleAxis),
          ScaleFactor(other.ScaleFactor),
          ExtraDistance(other.ExtraDistance) {}
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<ObjScalesWithCameraCtrl>(*this);
    }

    CameraAxis CamAxis;
    SelfScaleAxis ScaleAxis;
    float ScaleFactor = 0.1f;
    float ExtraDistance = 0.0f;
    glm::vec3 m_CameraPos{0.0f};
    glm::vec3 m_OrginLocalScale{1.0f};

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
};

// The distance value for an object at `objectPos`, or false when there is no main camera or it has not
// moved since `lastCameraPos` (which is updated when a value is given).
bool DistanceValue(const glm::vec3& objectPos, const CameraAxis& axis, float extraDistance, float scaleFactor,
                   glm::vec3& lastCameraPos, float& out);

}  // namespace ObjectOperationWithCamera
