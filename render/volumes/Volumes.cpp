/*
 * Ties a volume's switches and numbers to the parameter blocks that the manager of its kind
 * blends. GetParameterList passes the blocks to Take, which copies the flags in and lists a block
 * on first sight; set_weight then writes through that list. Enabling puts the volume into the
 * manager's sorted list at weight 1, and disabling takes it out. The list holds pointers to the
 * volume's own members, so a copy has to start with an empty one.
 */
#include "render/volumes/Volumes.h"

#include <algorithm>

#include "engine/script/LuaClass.h"
#include "render/volumes/YarvVolumeManager.h"

namespace YarvGame::Rendering {

// Writes the weight to the blocks listed so far; a block listed later gets _weight from Take. The
// manager calls this with 1 from Register, so a weight set before enabling does not survive it.
template <class Self>
void YarvVolumeBase<Self>::set_weight(float weight) {
    _weight = weight;
    for (EnvironmentParameter* p : paramList) p->weight = weight;
    YarvVolumeManager<Self>::Instance().BlendWithVolumeLayer(sceneObject() ? sceneObject()->layer() : 0);
}

template <class Self>
void YarvVolumeBase<Self>::set_proprity(int32_t proprity) {
    _proprity = proprity;
    auto& manager = YarvVolumeManager<Self>::Instance();
    // Sorted again at once, because both the blend and the pick walk the list from its end. With
    // priorities 1, 1, 2, raising the first volume to 3 makes it the top one.
    manager.UpdateProprity();
    manager.BlendWithVolumeLayer(sceneObject() ? sceneObject()->layer() : 0);
}

template <class Self>
void YarvVolumeBase<Self>::OnEnable() {
    auto& manager = YarvVolumeManager<Self>::Instance();
    manager.Register(static_cast<Self*>(this));
    manager.BlendWithVolumeLayer(sceneObject() ? sceneObject()->layer() : 0);
}

template <class Self>
void YarvVolumeBase<Self>::OnDisable() {
    // A manager already forgotten (world reset) lists nothing any more.
    if (!YarvVolumeManager<Self>::HasInstance()) return;
    auto& manager = YarvVolumeManager<Self>::Instance();
    manager.UnRegister(static_cast<Self*>(this));
    manager.BlendWithVolumeLayer(sceneObject() ? sceneObject()->layer() : 0);
}

// Flags changed on the volume reach the block with the next call. The weight is copied on first
// listing alone; after that set_weight keeps it current. Blocks are told apart by address, so
// repeated calls do not list one twice.
template <class Self>
void YarvVolumeBase<Self>::Take(EnvironmentParameter& block, bool use, bool override) {
    block.owner = engine::Handle<engine::Object>(this);
    block.enable = use;
    block.overrideState = override;
    if (std::find(paramList.begin(), paramList.end(), &block) == paramList.end()) {
        block.weight = _weight;
        paramList.push_back(&block);
    }
}

// The member bodies above are in this source file, so other files link against these two
// instantiations; a further volume kind needs its own line here.
template class YarvVolumeBase<EnvironmentVolume>;
template class YarvVolumeBase<LightSettingVolume>;

// A copy lists its own blocks, not the original's.
EnvironmentVolume::EnvironmentVolume(const EnvironmentVolume& other)
    : YarvVolumeBase<EnvironmentVolume>(other),
      useCharacterColor(other.useCharacterColor),
      overrideCharacterColor(other.overrideCharacterColor),
      characterColorParameter(other.characterColorParameter),
      useSSAO(other.useSSAO),
      overrideSSAO(other.overrideSSAO),
      SSAOParameter(other.SSAOParameter),
      useCustomShadow(other.useCustomShadow),
      overrideCustomShadow(other.overrideCustomShadow),
      selfCharSelfShadowParam(other.selfCharSelfShadowParam) {
    // The base copy brought over pointers into the other volume. Left in place, they would let
    // set_weight on the copy write to the original's blocks. The next GetParameterList lists the
    // copy's blocks with the copied _weight.
    paramList.clear();
}

// A copied volume's shadow light is the copy's own when the light belongs to the copied tree.
void EnvironmentVolume::RemapReferences(const engine::ObjectRemap& remap) {
    selfCharSelfShadowParam.light = remap(selfCharSelfShadowParam.light);
}

const std::vector<EnvironmentParameter*>& EnvironmentVolume::GetParameterList() {
    Take(characterColorParameter, useCharacterColor, overrideCharacterColor);
    Take(SSAOParameter, useSSAO, overrideSSAO);
    Take(selfCharSelfShadowParam, useCustomShadow, overrideCustomShadow);
    return paramList;
}

LightSettingVolume::LightSettingVolume(const LightSettingVolume& other)
    : YarvVolumeBase<LightSettingVolume>(other),
      openFog(other.openFog),
      openLight(other.openLight),
      fogParameter(other.fogParameter),
      lightingParameter(other.lightingParameter),
      useVolumetricLighting(other.useVolumetricLighting),
      volumetricLightingParameter(other.volumetricLightingParameter),
      useShadow(other.useShadow),
      shadowParameter(other.shadowParameter),
      useSSPR(other.useSSPR),
      ssprParam(other.ssprParam),
      overrideFog(other.overrideFog),
      overrideLight(other.overrideLight),
      overrideVolumetricLight(other.overrideVolumetricLight),
      overrideShadow(other.overrideShadow),
      overrideSSPR(other.overrideSSPR) {
    paramList.clear();
}

// An object reference added to one of these blocks needs a line here too, or a cloned tree keeps
// using the original's object.
void LightSettingVolume::RemapReferences(const engine::ObjectRemap& remap) {
    LightSetting& light = lightingParameter.lightParam;
    light.sunSource = remap(light.sunSource);
    light.skyBoxMaterial = remap(light.skyBoxMaterial);
    light.cubemap = remap(light.cubemap);
    volumetricLightingParameter.ditherTexture = remap(volumetricLightingParameter.ditherTexture);
}

const std::vector<EnvironmentParameter*>& LightSettingVolume::GetParameterList() {
    Take(fogParameter, openFog, overrideFog);
    Take(lightingParameter, openLight, overrideLight);
    Take(volumetricLightingParameter, useVolumetricLighting, overrideVolumetricLight);
    Take(shadowParameter, useShadow, overrideShadow);
    Take(ssprParam, useSSPR, overrideSSPR);
    return paramList;
}

namespace {

// weight and proprity go through the setters, so blocks and sort order follow. _weight and
// _proprity write the bare number: listed blocks keep their old weight until set_weight runs, and
// the order stays until the next sort. The lambda returns by value, so a script gets its own
// vector of pointers to the live blocks.
template <class V>
void PublishShared(engine::LuaClass<V>& cls) {
    cls.Property("weight", &V::weight, &V::set_weight)
        .Property("proprity", &V::proprity, &V::set_proprity)
        .Property("enabled", &V::enabled, &V::SetEnabled)
        .Field("_weight", &V::_weight)
        .Field("_proprity", &V::_proprity)
        .Method("GetParameterList", [](V& v) { return v.GetParameterList(); });
}

}  // namespace

YARV_LUA_PUBLISH(EnvironmentVolume) {
    using V = EnvironmentVolume;
    engine::LuaClass<V> cls("YarvGame.Rendering.EnvironmentVolume");
    PublishShared(cls);
    // Blocks are handed out by pointer, so a script edits the volume's own block. Use and override
    // belong in the volume's fields, since Take overwrites the block's enable and overrideState.
    cls.Field("useCharacterColor", &V::useCharacterColor)
        .Field("overrideCharacterColor", &V::overrideCharacterColor)
        .Property("characterColorParameter", [](V& v) { return &v.characterColorParameter; })
        .Field("useSSAO", &V::useSSAO)
        .Field("overrideSSAO", &V::overrideSSAO)
        .Property("SSAOParameter", [](V& v) { return &v.SSAOParameter; })
        .Field("useCustomShadow", &V::useCustomShadow)
        .Field("overrideCustomShadow", &V::overrideCustomShadow)
        .Property("selfCharSelfShadowParam", [](V& v) { return &v.selfCharSelfShadowParam; });
}

YARV_LUA_PUBLISH(LightSettingVolume) {
    using V = LightSettingVolume;
    engine::LuaClass<V> cls("YarvGame.Rendering.LightSettingVolume");
    PublishShared(cls);
    cls.Field("openFog", &V::openFog)
        .Field("openLight", &V::openLight)
        .Property("fogParameter", [](V& v) { return &v.fogParameter; })
        .Property("lightingParameter", [](V& v) { return &v.lightingParameter; })
        .Field("useVolumetricLighting", &V::useVolumetricLighting)
        .Property("volumetricLightingParameter", [](V& v) { return &v.volumetricLightingParameter; })
        .Field("useShadow", &V::useShadow)
        .Property("shadowParameter", [](V& v) { return &v.shadowParameter; })
        .Field("useSSPR", &V::useSSPR)
        .Property("ssprParam", [](V& v) { return &v.ssprParam; })
        .Field("overrideFog", &V::overrideFog)
        .Field("overrideLight", &V::overrideLight)
        .Field("overrideVolumetricLight", &V::overrideVolumetricLight)
        .Field("overrideShadow", &V::overrideShadow)
        .Field("overrideSSPR", &V::overrideSSPR);
}

}  // namespace YarvGame::Rendering
