#pragma once
// Before each camera renders: blends the volumes its volume mask selects and writes the result into the
// global lighting state, the fog globals, the current quality level's shadow distance and the character
// colours. Everything written is global, so each camera overwrites what the previous one set.

#include <cstdint>

#include "engine/render/RenderContext.h"
#include "engine/ui/Camera.h"

namespace YarvGame::Rendering {

class YarvVolumeRenderEvent {
public:
    // Made on first use, subscribed to the pipeline's begin-camera-rendering event.
    static YarvVolumeRenderEvent& Instance();
    static bool HasInstance();
    // Unsubscribes and forgets the instance (world reset in tests).
    static void Reset();

    ~YarvVolumeRenderEvent();
    YarvVolumeRenderEvent(const YarvVolumeRenderEvent&) = delete;
    YarvVolumeRenderEvent& operator=(const YarvVolumeRenderEvent&) = delete;

    void PreRendering(engine::ScriptableRenderContext& context, engine::Camera& camera);
    void SetupLightParam(const engine::Camera& camera, int32_t mask);
    void SetupFogParam(const engine::Camera& camera, int32_t mask);
    void SetupShadowParam(const engine::Camera& camera, int32_t mask);
    void SetupCharacterLightParam(const engine::Camera& camera, int32_t mask);
    static void SetNoFogParam();

private:
    YarvVolumeRenderEvent();
    int32_t listener_ = 0;
};

}  // namespace YarvGame::Rendering
