#pragma once
// The two volume kinds a scene carries: character colour, ambient occlusion and character shadows
// (EnvironmentVolume); fog, lighting, volumetric lighting, shadow distance and planar reflection
// (LightSettingVolume). A volume is listed by its kind's manager while it is enabled.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "render/volumes/YarvVolume.h"

namespace YarvGame::Rendering {

// What both kinds share: the block list, weight and priority.
template <class Self>
class YarvVolumeBase : public engine::Component, public IYarvVolume {
public:
    float weight() const override { return _weight; }
    void set_weight(float weight) override;
    int32_t proprity() const override { return _proprity; }
    void set_proprity(int32_t proprity) override;

    const std::vector<EnvironmentParameter*>& ListedParameters() const override { return paramList; }

    void Awake() override { GetParameterList(); }
    void OnEnable() override;
    void OnDisable() override;

    float _weight = 0.0f;
    int32_t _proprity = 1;

protected:
    // Copies the flags into a block and lists it once.
    void Take(EnvironmentParameter& block, bool use, bool override);
    std::vector<EnvironmentParameter*> paramList;
};

class EnvironmentVolume : public YarvVolumeBase<EnvironmentVolume> {
public:
    bool useCharacterColor = false;
    bool overrideCharacterColor = true;
    EnvironmentCharacterColorParam characterColorParameter;
    bool useSSAO = false;
    bool overrideSSAO = true;
    EnvironmentSSAOParam SSAOParameter;
    bool useCustomShadow = false;
    bool overrideCustomShadow = true;
    EnvironmentCustomShadowParam selfCharSelfShadowParam;

    const std::vector<EnvironmentParameter*>& GetParameterList() override;

    EnvironmentVolume() = default;
    EnvironmentVolume(const EnvironmentVolume& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<EnvironmentVolume>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;
};

class LightSettingVolume : public YarvVolumeBase<LightSettingVolume> {
public:
    bool openFog = false;
    bool openLight = false;
    EnviromentFogParameter fogParameter;
    EnviromentLightingParameter lightingParameter;
    bool useVolumetricLighting = false;
    EnvironmentVolumetricLightingParam volumetricLightingParameter;
    bool useShadow = false;
    EnvironmentShadowParam shadowParameter;
    bool useSSPR = false;
    EnvironmentSSPRParam ssprParam;
    bool overrideFog = true;
    bool overrideLight = true;
    bool overrideVolumetricLight = true;
    bool overrideShadow = true;
    bool overrideSSPR = true;

    const std::vector<EnvironmentParameter*>& GetParameterList() override;

    LightSettingVolume() = default;
    LightSettingVolume(const LightSettingVolume& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<LightSettingVolume>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;
};

}  // namespace YarvGame::Rendering
