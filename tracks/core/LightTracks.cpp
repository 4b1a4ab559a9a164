/*
 * Drives lights and scene-wide render settings from weighted timeline clips. Each mixer records
 * the current values, adds up the clips' values by weight and fills the remaining weight with the
 * recorded ones. Settings that cannot be mixed, such as light types, shadow modes and fog modes,
 * are switched as a whole when a clip is entered, so for those the clip entered last decides. When
 * a mixer ends it writes the recorded values back, unless it is told to leave things as they are
 * or has recorded nothing. RegisterLightTracks makes the tracks, clips and data known to the type
 * registry.
 */
#include "tracks/core/LightTracks.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

namespace {

// A scoped enum has no built-in bitwise operators, so the flags are combined as integers and cast
// back. All three kinds of light clip share this set.
constexpr auto kLightClipCaps = static_cast<engine::ClipCaps>(static_cast<uint32_t>(engine::ClipCaps::Looping) |
                                                              static_cast<uint32_t>(engine::ClipCaps::Extrapolation) |
                                                              static_cast<uint32_t>(engine::ClipCaps::Blending));

// An exposed reference of the player's director; none without a player, a director or the id.
engine::Object* Resolve(YarvTimelineCtrl* ctrl, const std::string& id) {
    if (!ctrl || id.empty()) return nullptr;
    engine::PlayableDirector* director = ctrl->director();
    return director ? director->GetReferenceValue(id) : nullptr;
}

// An exposed reference may be the light itself, a scene object or some other component. The last
// two lead to the light on the same object, without searching its children. A null object fails
// all three casts and gives null.
engine::Light* LightOf(engine::Object* object) {
    if (auto* light = dynamic_cast<engine::Light*>(object)) return light;
    if (auto* go = dynamic_cast<engine::SceneObject*>(object)) return go->GetComponent<engine::Light>();
    if (auto* c = dynamic_cast<engine::Component*>(object)) return c->sceneObject()->GetComponent<engine::Light>();
    return nullptr;
}

engine::Light* TargetLight(const TargetSelect& select, YarvTimelineCtrl* ctrl) {
    if (!ctrl) return nullptr;
    engine::SceneObject* go = YarvTimelineUtils::GetTarget(select, ctrl);
    return go ? go->GetComponent<engine::Light>() : nullptr;
}

// Running weighted sum over the clips. ApplyTo adds the recorded value times the remaining weight:
// clips at 0.3 and 0.5 with intensities 2 and 4 sum to 0.6 + 2.0 = 2.6, and a recorded intensity
// of 1 with rest 0.2 brings the light to 2.8.
struct LightValues {
    glm::vec4 color{0.0f};
    float intensity = 0, bounceIntensity = 0, range = 0;
    void Add(float w, const glm::vec4& c, float i, float b, float r) {
        color += w * c;
        intensity += w * i;
        bounceIntensity += w * b;
        range += w * r;
    }
    // Overwrites the light rather than adding to it, so the result does not build up from frame to
    // frame.
    void ApplyTo(engine::Light& light, float rest, const glm::vec4& c, float i, float b, float r) const {
        light.color = color + c * rest;
        light.intensity = intensity + i * rest;
        light.bounceIntensity = bounceIntensity + b * rest;
        light.range = range + r * rest;
    }
};

}  // namespace

// ---- YarvControlLight ----

engine::Playable YarvControlLightClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvControlLightData>(graph, *this);
}
engine::ClipCaps YarvControlLightClip::clipCaps() const { return kLightClipCaps; }

void YarvControlLightMixer::OnInit() {
    // The light is chosen once, here. If none is found the handle stays empty, and both OnUpdate
    // and OnDestroy then do nothing to any light.
    engine::Light* light =
        useExposedLight ? LightOf(Resolve(timelineCtrl, exposedLight)) : TargetLight(targetSelect, timelineCtrl);
    m_TrackBinding = engine::Handle<engine::Light>(light);
}

void YarvControlLightMixer::OnUpdate(const engine::FrameData&, engine::Object*) {
    engine::Light* light = m_TrackBinding.Get();
    if (!light) return;
    // Recorded on the first update that has a light, not in OnInit, and before the blend below
    // overwrites these same fields. Recording any later would take blended values for the
    // originals.
    if (!m_FirstFrameHappened) {
        m_DefaultColor = light->color;
        m_DefaultIntensity = light->intensity;
        m_DefaultRange = light->range;
        m_DefaultBounceIntensity = light->bounceIntensity;
        m_FirstFrameHappened = true;
    }
    LightValues sum;
    float total = 0, greatest = 0;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        const float w = MixerPlayable.GetInputWeight(i);
        const auto* d = MixerPlayable.GetInput(i).GetBehaviourAs<YarvControlLightData>();
        // An input without this data type is left out of the total as well, so its weight falls to
        // the recorded values.
        if (!d) continue;
        sum.Add(w, d->color, d->intensity, d->bounceIntensity, d->range);
        total += w;
        greatest = std::max(greatest, w);
    }
    // In a gap between clips no weight is above 0. With LeaveAsIs the light then keeps what was
    // last written; without it the total is 0, the rest is 1, and the recorded values go back onto
    // the light.
    if (greatest <= 0 && LeaveAsIs) return;
    sum.ApplyTo(*light, 1 - total, m_DefaultColor, m_DefaultIntensity, m_DefaultBounceIntensity, m_DefaultRange);
}

void YarvControlLightMixer::OnDestroy() {
    const bool recorded = m_FirstFrameHappened;
    // Cleared even when nothing is restored below, so that an update after this point would record
    // the light afresh.
    m_FirstFrameHappened = false;
    engine::Light* light = m_TrackBinding.Get();
    if (!recorded || LeaveAsIs || !light) return;
    light->color = m_DefaultColor;
    light->intensity = m_DefaultIntensity;
    light->bounceIntensity = m_DefaultBounceIntensity;
    light->range = m_DefaultRange;
}

engine::Playable YarvControlLightTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                         int inputCount) const {
    // OnInit picks the light from these settings, so they have to be in the mixer before it runs.
    // They are copies: changing the track afterwards does not affect a mixer already made.
    return CreateMixer<YarvControlLightMixer>(graph, inputCount, [this](YarvControlLightMixer& m) {
        m.LeaveAsIs = leaveAsIs;
        m.targetSelect = targetSelect;
        m.useExposedLight = useExposedLight;
        m.exposedLight = exposedLight;
    });
}

// ---- YarvControlLightV2 ----

void YarvControlLightV2Data::OnBehaviourPlay(engine::Playable, const engine::FrameData&) {
    // Finds the light this clip reads from each time the clip starts playing. The mixer uses
    // targetLight on entering the clip, so this has to run first. The exposed path overwrites
    // targetLight even with an empty result, while a missing target object leaves it unchanged.
    if (useExposedLight) {
        targetLight = engine::Handle<engine::Light>(LightOf(Resolve(timelineCtrl, exposedLight)));
        return;
    }
    engine::SceneObject* go = timelineCtrl ? YarvTimelineUtils::GetTarget(target, timelineCtrl) : nullptr;
    if (!go) {
        engine::Log::Error("获取目标失败");
        return;
    }
    targetLight = engine::Handle<engine::Light>(go->GetComponent<engine::Light>());
}

engine::Playable YarvControlLightV2Clip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvControlLightV2Data>(graph, *this);
}
engine::ClipCaps YarvControlLightV2Clip::clipCaps() const { return kLightClipCaps; }

void YarvControlLightV2Mixer::OnInit() {
    // This is the light the mixer writes to; the clips' own lights are only read.
    sourceLight = engine::Handle<engine::Light>(TargetLight(targetSelect, timelineCtrl));
    engine::Light* light = sourceLight.Get();
    if (!light) {
        engine::Log::Error("[YarvControlLightV2]:未获取到Track上的Light");
        return;
    }
    // Everything is recorded at once, before any clip is entered, because OnEnterClip already
    // overwrites the first four fields. The flag set at the end tells OnMixerDestroy that these
    // are real values.
    oriLightType = light->type;
    oriLightRenderMode = light->renderMode;
    oriCullingMask = light->cullingMask;
    oriLightShadows = light->shadows;
    oriColor = light->color;
    oriIntensity = light->intensity;
    oriBounceIntensity = light->bounceIntensity;
    oriRange = light->range;
    recorded_ = true;
}

void YarvControlLightV2Mixer::OnEnterClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvControlLightV2Data>();
    // Without a source light the error is logged and the track's light keeps its present type,
    // render mode, mask and shadows.
    const engine::Light* from = data ? data->targetLight.Get() : nullptr;
    if (!from) {
        engine::Log::Error("[YarvControlLightV2]:未获取到Clip上的Light");
        return;
    }
    engine::Light* light = sourceLight.Get();
    if (!light) return;
    // These four cannot be mixed by weight, so they are copied whole. There is no leave step for
    // them: they stay until another clip is entered or the mixer is destroyed.
    light->type = from->type;
    light->renderMode = from->renderMode;
    light->cullingMask = from->cullingMask;
    light->shadows = from->shadows;
}

void YarvControlLightV2Mixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    engine::Light* light = sourceLight.Get();
    if (IsPaused || !light) return;
    // The source lights are read again on every update, so a change to one of them while the clip
    // plays shows up in the blend.
    LightValues sum;
    float total = 0;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        const float w = MixerPlayable.GetInputWeight(i);
        total += w;
        const auto* d = MixerPlayable.GetInput(i).GetBehaviourAs<YarvControlLightV2Data>();
        // A clip without its light still takes its share of the weight, pulling toward black.
        if (const engine::Light* from = d ? d->targetLight.Get() : nullptr)
            sum.Add(w, from->color, from->intensity, from->bounceIntensity, from->range);
    }
    sum.ApplyTo(*light, 1 - total, oriColor, oriIntensity, oriBounceIntensity, oriRange);
}

void YarvControlLightV2Mixer::OnMixerDestroy() {
    engine::Light* light = sourceLight.Get();
    // All eight recorded fields go back, both those switched on entry and those blended on each
    // update.
    if (!light || !recorded_ || leaveAsIs) return;
    light->type = oriLightType;
    light->cullingMask = oriCullingMask;
    light->renderMode = oriLightRenderMode;
    light->shadows = oriLightShadows;
    light->color = oriColor;
    light->intensity = oriIntensity;
    light->bounceIntensity = oriBounceIntensity;
    light->range = oriRange;
}

engine::Playable YarvControlLightV2Track::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                           int inputCount) const {
    return CreateMixer<YarvControlLightV2Mixer>(graph, inputCount, [this](YarvControlLightV2Mixer& m) {
        m.leaveAsIs = leaveAsIs;
        m.targetSelect = targetSelect;
    });
}

// ---- YarvLightSettingUnblendable ----

engine::Playable YarvLightSettingUnblendableClip::CreatePlayable(engine::PlayableGraph& graph,
                                                                 engine::SceneObject*) const {
    return CreateDataPlayable<YarvLightSettingUnblendableData>(graph, *this);
}
engine::ClipCaps YarvLightSettingUnblendableClip::clipCaps() const { return kLightClipCaps; }

void YarvLightSettingUnblendableMixer::OnInit() {
    using RS = engine::RenderSettings;
    // Render settings are shared by the whole scene, so all of them are recorded before a clip can
    // change any. The ambient mode is kept as a plain number so that it can be compared with the
    // clips' own enum.
    ori_SkyBoxMaterial = RS::skybox;
    ori_SunSource = RS::sun;
    ori_source = static_cast<int32_t>(RS::ambientMode);
    ori_IntensityMultiplier = RS::ambientIntensity;
    ori_ReflectionSource = RS::defaultReflectionMode;
    ori_Resolution = RS::defaultReflectionResolution;
    ori_ReflectIntensityMultiplier = RS::reflectionIntensity;
    ori_Cubemap = RS::customReflection;
    ori_Bounces = RS::reflectionBounces;
    ori_SkyColor = RS::ambientSkyColor;
    ori_EquatorColor = RS::ambientEquatorColor;
    ori_GroundColor = RS::ambientGroundColor;
    ori_FogColor = RS::fogColor;
    ori_UseFog = RS::fog;
    ori_FogMode = RS::fogMode;
    ori_FogDensity = RS::fogDensity;
    ori_FogStart = RS::fogStartDistance;
    ori_FogEnd = RS::fogEndDistance;
    recorded_ = true;
}

void YarvLightSettingUnblendableMixer::OnEnterClip(engine::Playable clip) {
    using RS = engine::RenderSettings;
    const auto* d = clip.GetBehaviourAs<YarvLightSettingUnblendableData>();
    if (!d) return;
    engine::SceneObject* sun = nullptr;
    if (d->useDirectSunSourece) {
        // The reference may name a scene object or one of its components; a component stands for
        // the object that carries it.
        auto* original = dynamic_cast<engine::SceneObject*>(Resolve(timelineCtrl, d->directSunSourece));
        if (!original)
            if (auto* c = dynamic_cast<engine::Component*>(Resolve(timelineCtrl, d->directSunSourece)))
                original = c->sceneObject();
        if (original && timelineCtrl) {
            // The original is left untouched and a copy serves as the sun. It takes the player's
            // layer and sits at the player's origin: passing false to SetParent and zeroing the
            // local position drops the place it was copied from.
            sun = engine::Instantiate(original);
            sun->SetHideFlags(engine::HideFlags::DontSave);
            sun->SetLayer(timelineCtrl->sceneObject()->layer());
            sun->transform()->SetParent(timelineCtrl->transform(), false);
            sun->transform()->SetLocalPosition(glm::vec3(0.0f));
            // Only copies are listed here, so OnLeaveClip destroys the copy and never an object
            // found through sunSource.
            dict.emplace_back(clip, engine::Handle<engine::SceneObject>(sun));
        }
    } else if (timelineCtrl) {
        sun = YarvTimelineUtils::GetTarget(d->sunSource, timelineCtrl);
    }
    engine::Light* sunLight = nullptr;
    if (sun) {
        // The first light that is active and enabled, on the object or below it, becomes the sun.
        // If there is none, the scene's current sun stays.
        sun->GetComponentsInChildren(lights_);
        for (engine::Light* l : lights_)
            if (l->isActiveAndEnabled()) {
                sunLight = l;
                break;
            }
        // Drops the raw pointers, which could dangle once the lights are destroyed, while the
        // vector keeps its storage.
        lights_.clear();
    }
    if (d->useSkyBoxMaterial) RS::skybox = d->skyBoxMaterial;
    if (sunLight) {
        RS::sun = engine::Handle<engine::Light>(sunLight);
        ++RS::sunChanges;
    }
    // A mode cannot be half applied, so it is switched here, before the updates that compare clips
    // with it. A clip that does not use environment light brings back the recorded mode instead of
    // keeping the previous clip's.
    RS::ambientMode =
        static_cast<engine::AmbientMode>(d->useEnvironmentLight ? static_cast<int32_t>(d->source) : ori_source);
    if (d->useReflections) {
        RS::defaultReflectionMode = d->reflectionSource;
        RS::defaultReflectionResolution = static_cast<int32_t>(d->resolution);
        RS::customReflection = d->cubemap;
    } else {
        // Likewise, a clip without reflections returns to the recorded ones, which undoes what an
        // earlier clip set.
        RS::defaultReflectionMode = ori_ReflectionSource;
        RS::defaultReflectionResolution = ori_Resolution;
        RS::customReflection = ori_Cubemap;
    }
    // Fog has no flag for leaving it alone: entering a clip with useFog off turns the scene's fog
    // off.
    RS::fog = d->useFog;
    RS::fogMode = d->fogMode;
}

void YarvLightSettingUnblendableMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    using RS = engine::RenderSettings;
    if (IsPaused) return;
    const auto ambient = static_cast<int32_t>(RS::ambientMode);
    // Ambient, reflection and fog each keep their own weight total, because a clip may take part
    // in one and not in another. What is missing from 1 in a total is filled from the recorded
    // values of that group.
    float we = 0, wr = 0, wf = 0;
    glm::vec4 sky{0.0f}, equator{0.0f}, ground{0.0f}, flat{0.0f}, fog{0.0f};
    float intensity = 0, reflect = 0, density = 0, start = 0, end = 0;
    int32_t bounces = 0;
    const int count = MixerPlayable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        const float w = MixerPlayable.GetInputWeight(i);
        const auto* d = MixerPlayable.GetInput(i).GetBehaviourAs<YarvLightSettingUnblendableData>();
        if (!d) continue;
        // Only clips made for the ambient mode now in force count. During a crossfade at 0.4 and
        // 0.6 where only the second matches, we is 0.6 and the recorded ambient values fill the
        // other 0.4.
        if (d->useEnvironmentLight && static_cast<int32_t>(d->source) == ambient) {
            we += w;
            sky += w * d->skyColor;
            equator += w * d->equatorColor;
            ground += w * d->groundColor;
            flat += w * d->ambientColor;
            intensity += w * d->intensityMultiplier;
        }
        if (d->useReflections && d->reflectionSource == RS::defaultReflectionMode) {
            wr += w;
            reflect += w * d->reflectIntensityMultiplier;
            // Bounces are whole numbers, so each share is rounded down before it is added: 3
            // bounces at weight 0.5 count as 1.
            bounces += static_cast<int32_t>(std::floor(w * static_cast<float>(d->bounces)));
        }
        // Fog values are blended for every clip with data, whatever its useFog says; that flag
        // only switches fog on or off on entry.
        wf += w;
        fog += w * d->fogColor;
        density += w * d->fogDensity;
        start += w * d->fogStart;
        end += w * d->fogEnd;
    }
    // In Flat mode the single ambient colour travels in the sky colour setting, so the blend of
    // ambientColor takes the place of the blend of skyColor.
    const bool isFlat = RS::ambientMode == engine::AmbientMode::Flat;
    RS::ambientSkyColor = (isFlat ? flat : sky) + ori_SkyColor * (1 - we);
    RS::ambientEquatorColor = equator + ori_EquatorColor * (1 - we);
    RS::ambientGroundColor = ground + ori_GroundColor * (1 - we);
    RS::ambientIntensity = intensity + ori_IntensityMultiplier * (1 - we);
    RS::reflectionIntensity = reflect + ori_ReflectIntensityMultiplier * (1 - wr);
    RS::reflectionBounces = bounces + static_cast<int32_t>(std::floor((1 - wr) * static_cast<float>(ori_Bounces)));
    RS::fogColor = fog + ori_FogColor * (1 - wf);
    RS::fogDensity = density + ori_FogDensity * (1 - wf);
    RS::fogStartDistance = start + ori_FogStart * (1 - wf);
    RS::fogEndDistance = end + ori_FogEnd * (1 - wf);
}

void YarvLightSettingUnblendableMixer::OnLeaveClip(engine::Playable clip) {
    const auto* d = clip.GetBehaviourAs<YarvLightSettingUnblendableData>();
    // The skybox is put back here and not in OnMixerDestroy, so leaveAsIs has no bearing on it.
    if (d && d->useSkyBoxMaterial) engine::RenderSettings::skybox = ori_SkyBoxMaterial;
    for (auto it = dict.begin(); it != dict.end(); ++it) {
        if (!(it->first == clip)) continue;
        // The pointer is taken before the entry is erased, and may be null if the copy is already
        // gone. Erasing invalidates the iterator, so the loop has to stop right after.
        engine::SceneObject* copy = it->second.Get();
        dict.erase(it);
        if (copy) engine::DestroyImmediate(copy);
        break;
    }
}

void YarvLightSettingUnblendableMixer::OnMixerDestroy() {
    using RS = engine::RenderSettings;
    // Without a record the fields below hold only their initial values, and writing those would
    // replace the scene's real lighting.
    if (!recorded_ || leaveAsIs) return;
    RS::sun = ori_SunSource;
    RS::ambientMode = static_cast<engine::AmbientMode>(ori_source);
    RS::ambientSkyColor = ori_SkyColor;
    RS::ambientEquatorColor = ori_EquatorColor;
    RS::ambientGroundColor = ori_GroundColor;
    RS::ambientIntensity = ori_IntensityMultiplier;
    RS::defaultReflectionMode = ori_ReflectionSource;
    RS::defaultReflectionResolution = ori_Resolution;
    RS::reflectionIntensity = ori_ReflectIntensityMultiplier;
    RS::customReflection = ori_Cubemap;
    RS::reflectionBounces = ori_Bounces;
    RS::fog = ori_UseFog;
    RS::fogColor = ori_FogColor;
    RS::fogMode = ori_FogMode;
    RS::fogDensity = ori_FogDensity;
    RS::fogStartDistance = ori_FogStart;
    RS::fogEndDistance = ori_FogEnd;
}

engine::Playable YarvLightSettingUnblendableTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                                    int inputCount) const {
    return CreateMixer<YarvLightSettingUnblendableMixer>(
        graph, inputCount, [this](YarvLightSettingUnblendableMixer& m) { m.leaveAsIs = leaveAsIs; });
}

void RegisterLightTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::TrackAsset;
    using P = engine::PlayableBehaviour;
    // Target selections are nested records, so their fields need this member list along with the
    // member pointer. RecordOf is given the base type of the owner: TrackAsset for tracks,
    // PlayableBehaviour for clip data.
    const auto& selector = TargetSelectMembers();
    types.AddTrack<YarvControlLightTrack>("YarvControlLightTrack")
        .Field("targetSelect", RecordOf<B>(&YarvControlLightTrack::targetSelect, selector))
        .Field("useExposedLight", &YarvControlLightTrack::useExposedLight)
        .Field("exposedLight", &YarvControlLightTrack::exposedLight)
        .Field("leaveAsIs", &YarvControlLightTrack::leaveAsIs);
    types.AddClip<YarvControlLightClip>("YarvControlLightClip");
    types.AddBehaviour<YarvControlLightData>("YarvControlLightData")
        .Field("color", &YarvControlLightData::color)
        .Field("intensity", &YarvControlLightData::intensity)
        .Field("bounceIntensity", &YarvControlLightData::bounceIntensity)
        .Field("range", &YarvControlLightData::range);

    types.AddTrack<YarvControlLightV2Track>("YarvControlLightV2Track")
        .Field("leaveAsIs", &YarvControlLightV2Track::leaveAsIs)
        .Field("targetSelect", RecordOf<B>(&YarvControlLightV2Track::targetSelect, selector));
    types.AddClip<YarvControlLightV2Clip>("YarvControlLightV2Clip");
    // targetLight is not among the fields, since OnBehaviourPlay fills it in when the clip plays.
    types.AddBehaviour<YarvControlLightV2Data>("YarvControlLightV2Data")
        .Field("target", RecordOf<P>(&YarvControlLightV2Data::target, selector))
        .Field("exposedLight", &YarvControlLightV2Data::exposedLight)
        .Field("useExposedLight", &YarvControlLightV2Data::useExposedLight);

    using D = YarvLightSettingUnblendableData;
    types.AddTrack<YarvLightSettingUnblendableTrack>("YarvLightSettingUnblendableTrack")
        .Field("leaveAsIs", &YarvLightSettingUnblendableTrack::leaveAsIs);
    types.AddClip<YarvLightSettingUnblendableClip>("YarvLightSettingUnblendableClip");
    types.AddBehaviour<D>("YarvLightSettingUnblendableData")
        .Field("useSkyBoxMaterial", &D::useSkyBoxMaterial)
        .Field("sunSource", RecordOf<P>(&D::sunSource, selector))
        .Field("directSunSourece", &D::directSunSourece)
        .Field("useDirectSunSourece", &D::useDirectSunSourece)
        .Field("useEnvironmentLight", &D::useEnvironmentLight)
        .Field("useReflections", &D::useReflections)
        .Field("source", &D::source)
        .Field("intensityMultiplier", &D::intensityMultiplier)
        .Field("skyColor", &D::skyColor)
        .Field("equatorColor", &D::equatorColor)
        .Field("groundColor", &D::groundColor)
        .Field("ambientColor", &D::ambientColor)
        .Field("reflectionSource", &D::reflectionSource)
        .Field("resolution", &D::resolution)
        .Field("reflectIntensityMultiplier", &D::reflectIntensityMultiplier)
        .Field("bounces", &D::bounces)
        .Field("useFog", &D::useFog)
        .Field("fogColor", &D::fogColor)
        .Field("fogMode", &D::fogMode)
        .Field("fogDensity", &D::fogDensity)
        .Field("fogStart", &D::fogStart)
        .Field("fogEnd", &D::fogEnd);
}

}  // namespace YarvTimeline
