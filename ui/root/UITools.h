#pragma once
// The static toolbox the panel scripts use: greying buttons and images, finding children, converting
// between world, screen and UI points, switching UI input and the UI camera, creating UI objects
// under the UI root, and the standard 2:1 band and side offset of very wide screens.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "assets/resource/LocalResources.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace YarvGame {

class IAlphaMask;

class UITools : public engine::Component {
public:
    // Grey state.
    static void SetButtonGray(engine::SceneObject* buttonObj, bool bIsSetGray);
    static void SetGrayImageGo(engine::SceneObject* go, bool bIsSetGray, const std::string& sub_path);
    static bool SetGrayImageType(engine::UiImage* image, bool bIsSetGray);
    static bool SetGrayImageType(engine::RawImage* rawImage, bool bIsSetGray);
    static bool SetGrayImageType(engine::UiImage* image, bool bIsSetGray, const std::string& material_path);
    static bool SetGrayGraphic(engine::SceneObject* go, bool bIsSetGray, const std::string& sub_path);
    static void SetGrayImageTypeWithChildrens(engine::UiImage* image, bool bIsSetGray);
    static void SetImageGray(engine::UiImage* image, bool bIsSetGray, const std::string& materialName);
    static void SetImageGray(engine::UiImage* img, bool isGray, IAlphaMask* mask);
    static void SetSoftMaskMatGrayState(engine::SceneObject* softMaskableObj, bool isGray);
    static void UseOverlayMat(engine::UiImage* img);

    // Finding and paths.
    static engine::SceneObject* GetObjByFindChild(engine::Transform* trans, const std::string& sPath);
    static engine::SceneObject* GetObjByFindChild(engine::Transform* trans, const std::string& sPath, bool isActive);
    // The found object's component whose type is named so (without its namespace).
    static engine::Component* GetComponentByFindChild(engine::Transform* trans, const std::string& sPath,
                                                      const std::string& sComponentName);
    static engine::Component* GetComponentInChildren(engine::SceneObject* obj, const std::string& type);
    static std::string GetTransPath(engine::SceneObject* go);
    static std::string GetTransPath(engine::Transform* trans, engine::Transform* root);

    // Layout, coordinates, effects.
    static void SetRectSize(engine::SceneObject* widget, float width, float height);
    static void SetImagesColorInChildren(engine::SceneObject* go, float r, float g, float b, float a);
    static void PlayEffect(engine::SceneObject* go);
    static glm::vec2 WorldPosToUISpace(glm::vec3 worldPos, engine::Camera* worldCam, engine::RectTransform* uiRect);
    // An RGB texture of the rectangle's size read from the screen.
    static std::shared_ptr<engine::PixelTexture> CaptureScreen(engine::Rect rect);
    // Renders the camera once into a temporary target of the rectangle's size and reads it back.
    std::shared_ptr<engine::PixelTexture> CaptureScreen(engine::Camera* camera, engine::Rect rect);
    static void OutputUsedSprites();

    // Switches.
    static void EnableUIEvent(bool enabled);
    static void HideAllUI(bool isHide);
    static void EnableGestureKit(bool enabled);
    static void EnableMultiTouch(bool enabled) { engine::Screen::SetMultiTouchEnabled(enabled); }
    static void SetBtnSoundState(engine::SceneObject* obj, int state);
    static bool IsPassedEvent() { return isPassedEvent_; }
    static void SetIsPassedEvent(bool v) { isPassedEvent_ = v; }
    static int UILayer();
    static void SetShowClickEffect(bool state);

    // UI objects under the UI root.
    static engine::SceneObject* InstantiateUi(engine::SceneObject* templ);
    template <class T>
    static T* LoadResUI(const std::string& uiPath);

    // The standard band and the side offset of very wide screens.
    static glm::ivec2 StandScreenSize() { return standScreenSize_; }
    static void SetStandScreenSize(glm::ivec2 v) { standScreenSize_ = v; }
    static int SpecialShapeScreenAdapterWidth() { return specialShapeScreenAdapterWidth_; }
    static void SetSpecialShapeScreenAdapterWidth(int v) { specialShapeScreenAdapterWidth_ = v; }
    static constexpr int SPECIAL_SHAPE_SCREEEN_ADAPTER_WIDTH = 124;
    static bool EnableTwoSideSafeArea() { return enableTwoSideSafeArea_; }
    // Every adapter re-applies.
    static void SetEnableTwoSideSafeArea(bool enabled);
    static float ScreenAdapterOffset();
    static float AdapterCanvasOffset();
    static int AdapterCanvasWidth();
    static void ResetCanvasCache();
    // The screen point as a local point of `rect` (default: the UI root) seen by the UI camera.
    static bool Screen2UIPoint(glm::vec2 screenPos, glm::vec2& uiPos, engine::RectTransform* rect = nullptr);

    // Every static back to its first value.
    static void ResetStatics();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UITools>(*this); }

private:
    static engine::SceneObject* InstantiateUnderRoot(const engine::SceneObject* templ, bool withView);
    static engine::Material* GrayMaterial();
    static bool ApplyGray(engine::Graphic* graphic, bool bIsSetGray);
    static engine::SceneObject* SubObject(engine::SceneObject* go, const std::string& sub_path);
    static void WritePng(const engine::PixelTexture& texture);

    static inline std::vector<std::string> _usedSpriteList;
    static inline bool isPassedEvent_ = false;
    static inline engine::Handle<engine::Material> m_kGrayMat;
    static inline engine::Handle<engine::Material> m_gtGrayMat;
    static inline bool m_gtGrayMatTried = false;
    static inline std::map<std::string, engine::Handle<engine::Material>> imgMaterialDic;
    static inline glm::ivec2 standScreenSize_{1500, 750};
    static inline int specialShapeScreenAdapterWidth_ = 62;
    static inline bool enableTwoSideSafeArea_ = false;
    static inline float _screenAdapterOffset = 0.0f;
    static inline std::optional<float> _adapterCanvasOffset;
    static inline std::optional<int> _adapterCanvasWidth;
};

template <class T>
T* UITools::LoadResUI(const std::string& uiPath) {
    engine::SceneObject* templ = LocalResources::Load<engine::SceneObject>(uiPath);
    if (!templ) {
        engine::Log::Error("[UITools] Can`t load ui prefab in Resources: " + uiPath);
        return nullptr;
    }
    engine::SceneObject* instance = InstantiateUnderRoot(templ, false);
    return instance ? instance->GetComponent<T>() : nullptr;
}

}  // namespace YarvGame
