/*
 * Declares three families of the same shape: data holding a clip's values, a clip that makes a
 * playable from that data, a mixer that does the work, and a track that creates the mixer and
 * hands it the track's settings. The first mixer does everything in its update, while the other
 * two also act when a clip is entered. Mixers own the recorded values, so each must record before
 * it writes.
 */
#pragma once
// Tracks that change lighting during a timeline and put it back: authored values blended into one light
// (YarvControlLight), the live values of other lights blended into the track's light (YarvControlLightV2),
// and the scene-wide ambient, reflection, sun and fog settings (YarvLightSettingUnblendable).
//
// Blending: the sum of weight x clip value plus the recorded value x (1 - the weights taking part). A mixer
// destroyed before it recorded anything writes nothing back: its recorded fields would be defaults, not the
// scene's values.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderSettings.h"
#include "foundation/lighting/LightingModes.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
// Declaring the name is enough here, since the registry is only passed by reference.
class TimelineTypeRegistry;
}

namespace YarvTimeline {

// ---- one light, authored values ----

class YarvControlLightData : public YarvDataBase {
public:
    YarvControlLightData() = default;
    YarvControlLightData(const YarvControlLightData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvControlLightData>(*this);
    }
    glm::vec4 color{1.0f};
    float intensity = 1.0f;
    float bounceIntensity = 1.0f;
    float range = 10.0f;
};

class YarvControlLightClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override;
};

class YarvControlLightMixer : public YarvMixerBase {
public:
    // These hold the light's own values only once m_FirstFrameHappened is true; until then they
    // are initial values that must not reach the light.
    glm::vec4 m_DefaultColor{1.0f};
    float m_DefaultIntensity = 1.0f;
    float m_DefaultBounceIntensity = 1.0f;
    float m_DefaultRange = 10.0f;
    engine::Handle<engine::Light> m_TrackBinding;
    // Works in two places: the light is not written while no clip has weight, and it is not
    // restored at the end.
    bool LeaveAsIs = false;
    bool m_FirstFrameHappened = false;

    // The track's choice of light, resolved once the player is known.
    TargetSelect targetSelect;
    // Decides which choice counts: exposedLight when true, targetSelect when false. The other one
    // is ignored.
    bool useExposedLight = false;
    std::string exposedLight;

    void OnInit() override;
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnDestroy() override;
};

class YarvControlLightTrack : public YarvTrackBase {
public:
    // Copied into the mixer when it is created, so later edits reach only mixers made afterwards.
    TargetSelect targetSelect;
    bool useExposedLight = false;
    // The id of an exposed reference of the playing director.
    std::string exposedLight;
    bool leaveAsIs = false;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- one light, other lights' live values ----

class YarvControlLightV2Data : public YarvDataBase {
public:
    YarvControlLightV2Data() = default;
    YarvControlLightV2Data(const YarvControlLightV2Data&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvControlLightV2Data>(*this);
    }
    // Used only while useExposedLight is false; otherwise exposedLight names the light.
    TargetSelect target;
    std::string exposedLight;
    bool useExposedLight = false;
    // The light whose values are read, found when the clip starts playing. While it is empty,
    // entering the clip logs an error and copies nothing.
    engine::Handle<engine::Light> targetLight;

    void OnBehaviourPlay(engine::Playable playable, const engine::FrameData& info) override;
};

class YarvControlLightV2Clip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override;
};

class YarvControlLightV2Mixer : public YarvStateMixer {
public:
    bool leaveAsIs = false;
    TargetSelect targetSelect;
    // The track's light, which is the one written to, despite the name. The values come from each
    // clip's targetLight.
    engine::Handle<engine::Light> sourceLight;
    engine::LightType oriLightType = engine::LightType::Directional;
    engine::LightRenderMode oriLightRenderMode = engine::LightRenderMode::Auto;
    // With -1 every bit is set, so the initial mask leaves out no layer.
    int32_t oriCullingMask = -1;
    engine::LightShadows oriLightShadows = engine::LightShadows::None;
    glm::vec4 oriColor{1.0f};
    float oriIntensity = 1.0f;
    float oriBounceIntensity = 1.0f;
    float oriRange = 10.0f;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnMixerDestroy() override;

private:
    // True only when OnInit found a light; OnMixerDestroy restores nothing without it.
    bool recorded_ = false;
};

class YarvControlLightV2Track : public YarvTrackBase {
public:
    bool leaveAsIs = false;
    TargetSelect targetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- the scene's light settings ----

using YarvAmbientMode = YarvGame::Lighting::AmbientMode;
using Resoulution = YarvGame::Lighting::ReflectionResolution;

// The values fall into two groups. The skybox, sun, modes, resolution, cubemap and fog switch are
// applied once, when the clip is entered; the colours, intensities, bounces and fog distances are
// blended on each update.
class YarvLightSettingUnblendableData : public YarvDataBase {
public:
    YarvLightSettingUnblendableData() = default;
    YarvLightSettingUnblendableData(const YarvLightSettingUnblendableData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvLightSettingUnblendableData>(*this);
    }
    bool useSkyBoxMaterial = false;
    engine::Handle<engine::Material> skyBoxMaterial;
    // Read when useDirectSunSourece is false, and the object found is used as it is. Otherwise
    // directSunSourece names an exposed reference, whose object is copied.
    TargetSelect sunSource;
    std::string directSunSourece;
    bool useDirectSunSourece = false;
    // When false, the clip brings back the recorded ambient mode, and its ambient values take no
    // part in the blend.
    bool useEnvironmentLight = true;
    bool useReflections = true;
    YarvAmbientMode source = YarvAmbientMode::Skybox;
    float intensityMultiplier = 1.0f;
    // ambientColor is used in Flat mode, where it takes the place of skyColor.
    glm::vec4 skyColor{0.0f}, equatorColor{0.0f}, groundColor{0.0f}, ambientColor{0.0f};
    engine::DefaultReflectionMode reflectionSource = engine::DefaultReflectionMode::Skybox;
    Resoulution resolution = Resoulution::_128;
    float reflectIntensityMultiplier = 1.0f;
    int32_t bounces = 1;
    engine::Handle<engine::Cubemap> cubemap;
    bool useFog = false;
    glm::vec4 fogColor{0.0f};
    engine::FogMode fogMode = engine::FogMode::Exponential;
    float fogDensity = 0.0f, fogStart = 0.0f, fogEnd = 0.0f;
};

class YarvLightSettingUnblendableClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override;
};

class YarvLightSettingUnblendableMixer : public YarvStateMixer {
public:
    bool leaveAsIs = false;
    engine::Handle<engine::Material> ori_SkyBoxMaterial;
    engine::Handle<engine::Light> ori_SunSource;
    // A number rather than an enum, because the clips and the engine each have their own ambient
    // mode type and the two are matched by value.
    int32_t ori_source = 0;
    float ori_IntensityMultiplier = 1.0f;
    glm::vec4 ori_SkyColor{0.0f}, ori_EquatorColor{0.0f}, ori_GroundColor{0.0f};
    engine::DefaultReflectionMode ori_ReflectionSource = engine::DefaultReflectionMode::Skybox;
    int32_t ori_Resolution = 128;
    float ori_ReflectIntensityMultiplier = 1.0f;
    engine::Handle<engine::Cubemap> ori_Cubemap;
    int32_t ori_Bounces = 1;
    glm::vec4 ori_FogColor{0.0f};
    bool ori_UseFog = false;
    engine::FogMode ori_FogMode = engine::FogMode::Exponential;
    float ori_FogDensity = 0.0f, ori_FogStart = 0.0f, ori_FogEnd = 0.0f;
    // The sun copy made for a clip, by the clip's playable.
    std::vector<std::pair<engine::Playable, engine::Handle<engine::SceneObject>>> dict;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

private:
    // Set at the end of OnInit, so the ori_ fields are written back only after they were really
    // filled.
    bool recorded_ = false;
    // Scratch for the sun search, so that entering a clip again allocates nothing.
    std::vector<engine::Light*> lights_;
};

class YarvLightSettingUnblendableTrack : public YarvTrackBase {
public:
    bool leaveAsIs = false;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterLightTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
