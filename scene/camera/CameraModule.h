#pragma once
// The persistent camera rig and its camera-stack rules: which camera carries post-processing, shadows
// and temporal anti-aliasing, the same effects on extra cameras registered under a tag, the black
// screen, the nestable culling-mask push that blanks the real camera during scene switches, the real
// camera and the character light on or off, the active brain. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/CameraRig.h"
#include "engine/ui/Camera.h"
#include "host/frame/GameModule.h"

namespace YarvGame {

enum class RendererData : int32_t { SceneRenderer = 0, UIRenderer = 1, SceneOverlayRenderer = 2, SimpleRenderer = 3 };

class CameraModule : public LuaFramework::GameModule {
public:
    using CameraStackHandler = std::function<void(engine::Camera* realCamera, std::vector<engine::Camera*> stack)>;
    static inline std::vector<CameraStackHandler> OnChangeCameraStack;
    // The scripts' handler of the same event (one, assignable), raised after the native ones.
    static inline CameraStackHandler scriptOnChangeCameraStack;

    static CameraModule* Instance();
    static CameraModule* Generate() { return Instance(); }
    // The module as the game manager's "CameraModule" slot holds it; the same object as Instance().
    static std::shared_ptr<CameraModule> Shared();
    // Drops the singleton without touching the rig (tests, after a world reset).
    static void ResetInstance();

    engine::SceneObject* ModuleGo() const { return moduleGo_.Get(); }
    engine::Camera* UICamera() const { return uiCamera_.Get(); }
    engine::Camera* RealCamera() const { return realCamera_.Get(); }
    engine::CameraBrain* Brain() const { return brain_.Get(); }
    engine::VirtualCamera* ConstantVirtualCamera() const { return constantVcam_.Get(); }
    engine::CameraRenderSettings* universalCameraData() const { return cameraData_.Get(); }
    engine::Light* characterLight() const { return light_.Get(); }

    void InsertCameraStack(engine::Camera* camera, int32_t index = 0);
    void RemoveCameraStack(engine::Camera* camera);
    bool IsPostProcessOn() const { return m_IsPostProcessOn; }
    void IsPostProcessOn(bool on);
    bool IsShadowOn() const { return m_IsShadowOn; }
    void IsShadowOn(bool on);
    void ShowBlackCamera(bool show);
    void SetRealCameraActive(bool active);
    void SetBrain(engine::CameraBrain* brain);
    void ActiveRealCamera(bool active, int32_t mask);
    void ResetRealCameraMask();
    void RegisterExtraCamera(engine::Camera* camera, const std::string& tag);
    void UnRegisterExtraCamera(const std::string& tag);
    int32_t GetRealCameraVolumeMask();
    void EnableCharacterLight(bool active);
    void ResetModule();
    void Close() override;

    int32_t MaskSetCount() const { return m_iMaskSetCount; }
    bool HasSavedMask() const { return m_hasMaskCache; }
    const tsl::ordered_map<std::string, engine::Handle<engine::Camera>>& ExtraCameras() const { return extraCameraDic; }

private:
    CameraModule();
    void FindWidgets();
    void Init();
    void UpdateCameraStack();
    void UpdateExtraCamera();
    void SetCameraEffect(engine::CameraRenderSettings* settings, engine::AntialiasingMode mode);
    static engine::CameraRenderSettings* SettingsOf(engine::Camera* camera);
    // A missing rig or real camera is named once; the operations that need it do nothing.
    bool NeedRealCamera(const char* what);

    static inline std::shared_ptr<CameraModule> instance;

    engine::Handle<engine::SceneObject> moduleGo_;
    engine::Handle<engine::Camera> uiCamera_;
    engine::Handle<engine::Camera> realCamera_;
    engine::Handle<engine::CameraBrain> brain_;
    engine::Handle<engine::VirtualCamera> constantVcam_;
    engine::Handle<engine::CameraRenderSettings> cameraData_;
    engine::Handle<engine::Light> light_;
    bool m_IsPostProcessOn = true;
    bool m_IsShadowOn = true;
    int32_t m_iMaskCache = 0;
    // Whether a mask is saved: a saved mask of 0 is a real value, not "nothing saved".
    bool m_hasMaskCache = false;
    int32_t m_iMaskSetCount = 0;
    tsl::ordered_map<std::string, engine::Handle<engine::Camera>> extraCameraDic;
    bool missingNoted_ = false;
};

}  // namespace YarvGame
