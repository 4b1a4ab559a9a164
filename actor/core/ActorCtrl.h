#pragma once
// The component on the root of every actor model: the one place through which scripts, timelines and
// the rest of the game reach an actor's nodes, visibility, layer and pauses.

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "actor/animation/AnimationEventCtrl.h"
#include "actor/animation/UnitAnimatorMgr.h"
#include "actor/core/ActorMaterialCtrl.h"
#include "actor/core/DynamicLOD.h"
#include "assets/resource/SyncLoadMgr.h"
#include "actor/core/MaterialCollector.h"
#include "actor/core/ResidentEffects.h"
#include "assets/pool/PoolCtrl.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/common/Callback.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"
#include "engine/script/LuaState.h"
#include "foundation/config/ConfigurableEnum.h"
#include "foundation/pools/SerializableDict.h"
#include "timeline/env/Interfaces.h"

namespace YarvGame::Actor {

// Animation state names to clip names, carried by the actor template's asset holder.
class StrMapping : public engine::Object {
public:
    StrMapping() { engine::Object::Register(*this, engine::ObjectOrigin::Asset); }
    ~StrMapping() override { engine::Object::Unregister(*this); }
    SerializableDict<std::string, std::string> Dict{4};
};

// The character shader effect selected on all of an actor's materials ("_SpecialEffect" and one keyword).
enum class CharacterSpecialEffectType : int32_t { None = 0, Dissolve = 4, Evolve2 = 7, Hologram2 = 8 };

class ActorCtrl : public YarvGame::PoolCtrl,
                  public YarvTimeline::IActor,
                  public engine::IAnimatorNotified,
                  public YarvGame::IAniClipActor {
public:
    using UnitActorType = YarvTimeline::UnitActorType;

    UnitActorType unitActorType{};
    int32_t forceId_ = 1;
    int32_t formationId_ = 0;
    bool VisibleByRender = false;
    std::unique_ptr<IUnitAnimMgr> m_kAnimMgr;
    SpecialEffectCtrl m_specialEffectMgr;
    SpecialEffectCtrl::EffectList residentSpecialEffectList;
    // Called by every Release; subscribers stay for the next spawn.
    engine::Event<> OnActorRelease;

    // Editor-set material parameters; the defaults apply where a template sets nothing.
    CharacterSpecialEffectType m_specialEffect = CharacterSpecialEffectType::None;
    CharacterSpecialEffectType DefaultSpecialEffectType = CharacterSpecialEffectType::None;
    bool allowSkipTAA = false;
    std::vector<EffectProperty> EffectPropList;
    float characterBoundRadius = 2.0f;
    bool useCustomShadowBoundCenter = false;
    engine::Handle<engine::Transform> customCharacterBoundCenter;
    bool showBoundingSphereGizmo = false;
    bool useCustomShadow = true;

    // Keeps the actor's place in the character shadow feature in line with useCustomShadow.
    void LateUpdate() override;
    void OnDisable() override;

    using PendingValue = std::variant<float, glm::vec4, glm::mat4, engine::Texture*>;

    void OnCreate() override;
    // A copy of the template's authored settings (resident effects as entries of the copy's own); what a
    // spawn collects and caches is made again by the copy.
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;
    void InitRenders();
    void RefreshMaterialParams();
    const std::vector<engine::Renderer*>& Renderers() const { return allRenderers; }
    MaterialCollector* Collector() const { return _collector.get(); }
    // The actor's material operations; made with the collector by InitRenders.
    ActorMaterialCtrl* MatCtrl() const { return _matCtrl.get(); }
    // Every material operation dropped, the type back to its default and the materials back to shared; the
    // percent and opacity fields go back to 1 without a write (the shared materials carry their own).
    void ResetEffect();

    float RimWidth() const { return m_rimWidth; }
    void SetRimWidth(float v);
    float RimSmoothness() const { return m_rimSmoothness; }
    void SetRimSmoothness(float v);
    glm::vec4 RimColor() const { return m_rimColor; }
    void SetRimColor(const glm::vec4& v);
    float RimIntensity() const { return m_rimIntensity; }
    void SetRimIntensity(float v);
    float RimBlend() const { return m_rimBlend; }
    void SetRimBlend(float v);
    float DitherOpacity() const { return m_ditherOpacity; }
    void SetDitherOpacity(float v);
    float SpecialEffectPercent() const { return m_specialEffectPercent; }
    void SetSpecialEffectPercent(float v);
    CharacterSpecialEffectType SpecialEffect() const { return m_specialEffect; }
    void SetSpecialEffect(CharacterSpecialEffectType type);
    void SetSpecialEffectTrans(engine::Transform* node, CharacterSpecialEffectType type);
    // The first value a material of the actor yields, renderers and slots in order.
    std::optional<std::variant<float, glm::vec4, engine::Texture*>> GetMaterialValue(const std::string& name,
                                                                                     PropType kind);
    float GetCharacterBoundRadius() const;
    glm::vec3 GetCharacterBoundCenter() const;
    bool IsShowBoundsSphere() const { return showBoundingSphereGizmo; }

    // Queued writes reach the materials once per frame, one write per property and material.
    void UpdateMaterialsProperty(std::string_view name, const PendingValue& value);
    void UpdateMaterialsPropertyList();
    size_t PendingWrites() const { return m_pendingCount; }

    static void ApplySpecialEffect(engine::Material* material, CharacterSpecialEffectType type);

    // Pooled spawn set-up, after the spawner placed the instance and installed the pool's return.
    void Initialize(int32_t formationId, int32_t forceId);
    using PoolCtrl::Initialize;
    // Back to the pool, undoing what a spawn and its life may have changed.
    void Release() override;
    using PoolCtrl::Release;
    // Gives back the clips loaded on demand for this actor.
    void OnDestroy() override;
    // Replaces the pooled base's step: actors have no delayed release.
    bool OnUpdate(float deltaTime) override;

    void CreateSpecialEffect(SpecialEffectType type) {
        m_specialEffectMgr.CreateSpecialEffect(&residentSpecialEffectList, type);
    }
    void DestorySpecialEffect(SpecialEffectType type, bool immediately) {
        m_specialEffectMgr.DestorySpecialEffect(type, immediately);
    }
    void DestoryAllSpecialEffect(bool immediately) { m_specialEffectMgr.DestoryAllSpecialEffect(immediately); }
    void SetSpecialEffectVisible(SpecialEffectType type, bool visible) {
        m_specialEffectMgr.SetEffectVisible(type, visible);
    }

    // IActor
    int32_t forceId() const override { return forceId_; }
    int32_t formationId() const override { return formationId_; }
    engine::SceneObject* sceneObject() const override { return engine::Component::sceneObject(); }
    bool visible() const override { return m_bIsShow; }
    void SetVisible(bool value) override;
    glm::vec3 TmlPos() const override;
    void SetTmlPos(const glm::vec3& position) override;
    glm::quat TmlRot() const override;
    void SetTmlRot(const glm::quat& rotation) override;
    engine::Animator* Animator() override;
    engine::SceneObject* GetRoot(int32_t nodeId) override;
    engine::Event<int32_t>& AnimatorIKEvent() override { return animatorIKEvent_; }
    engine::Event<>& AnimatorMoveEvent() override { return animatorMoveEvent_; }
    UnitActorType GetUnitActorType() const override { return unitActorType; }

    // The animator's notices on the actor's own object reach the timelines' subscribers.
    void OnAnimatorMove() override { animatorMoveEvent_.Raise(); }
    void OnAnimatorIK(int layerIndex) override { animatorIKEvent_.Raise(layerIndex); }

    // The model node's level-of-detail controller, or none; found on first use and forgotten by Release.
    IDynamicLOD* DynamicLodCtrl();
    void SetDynamicLODUsedCamera(engine::Camera* camera);
    void LoadLODAsset(int32_t level);

    // The node-name table; the global one is taken on first use when none was given.
    ConfigurableEnum* NodeNames();
    void SetNodeNames(ConfigurableEnum* table) { _nodeNames = engine::Handle<ConfigurableEnum>(table); }

    // Throws when the node is missing: a position of nothing would put effects at the origin unnoticed.
    glm::vec3 GetNodePosition(int32_t nodeId);
    void CheckActorNodeConfig();

    // A timeline's hide wins over a script's show unless the caller says to ignore it.
    void Show(bool show, bool ignoreTimeline);
    bool IsDiplay() const;
    void RecordChildVisible(engine::SceneObject* child);
    void RemoveChildVisibleState(engine::SceneObject* child);
    void ResetChildrenCache();

    void SetActorLayer(const std::string& layerName) { SetActorLayer(sceneObject(), layerName); }
    // The same for an actor's object that carries no controller (copies are made without one).
    static void SetActorLayer(engine::SceneObject* actor, const std::string& layerName);
    // Only active objects are searched: what an earlier hide switched off stays off.
    void ShowErodeEffect(bool show);
    void SetActorType(UnitActorType type) { unitActorType = type; }

    // The animation-only pause wins over the whole-actor pause for the animation.
    void PauseAnime(bool pause);
    void Pause(bool pause);
    bool IsPaused() const { return m_bIsPause; }
    bool IsAnimePaused() const { return m_bIsPauseAnima; }

    // Before the first Initialize there is no animation manager: these raise an error to the caller
    // (Sample makes the manager instead).
    void PlayAnim(const std::string& state);
    void StopAnim();
    void StopAnim(const std::string& state);
    void SetCullingMode(int32_t mode);
    StrMapping* AniStateMapping() const;
    // The mapped clip name in lower case; none for an unmapped state or an actor without a mapping.
    std::optional<std::string> GetAniClipName(const std::string& state) override;
    void InjectAnimationEvent(int32_t battleId, engine::LuaFunction callBack);
    void Sample(const std::string& state, float time);
    bool IsPlayingAnim(const std::string& state);
    bool IsPlayingAnyAnim();

    engine::Transform* ModelNode();
    engine::Renderer* CircleShadow();
    // The model node's animation-event component; one is added with its default events when missing.
    AnimationEventCtrl* GetAnimEvent();
    size_t CachedHideRenderCount() const { return _cachedHideRenders.size(); }

private:
    // Templates author the material values, which live here.
    friend void RegisterCoreComponents(engine::ComponentRegistry& registry);

    IUnitAnimMgr& AnimMgr(const char* caller);
    engine::Transform* FindChildRoot(engine::Transform* parent, const std::string& name) const;
    engine::Transform* FindNode(const std::string& name) const;
    void SetAllRenderVisible(bool visible);
    void ApplySpecialEffectToAll();
    void RequeueEffectProps(bool forced);

    std::vector<engine::Renderer*> allRenderers;
    std::optional<SerializableDict<std::string, std::string>> m_State2ClipName;
    std::unique_ptr<MaterialCollector> _collector;
    std::unique_ptr<ActorMaterialCtrl> _matCtrl;
    // One entry per property name ever written, kept across frames so that a steady frame allocates nothing;
    // only the entries marked pending are written at the flush.
    struct PendingWrite {
        std::string name;
        PendingValue value;
        bool pending = false;
    };
    std::vector<PendingWrite> m_updateList;
    size_t m_pendingCount = 0;
    float m_specialEffectPercent = 1.0f;
    float m_ditherOpacity = 1.0f;
    float m_rimWidth = 0.0f;
    float m_rimSmoothness = 1.0f;
    glm::vec4 m_rimColor{1.0f};
    float m_rimIntensity = 1.0f;
    float m_rimBlend = 0.0f;

    engine::Event<int32_t> animatorIKEvent_;
    engine::Event<> animatorMoveEvent_;
    engine::Handle<ConfigurableEnum> _nodeNames;
    engine::Handle<engine::Animator> _animator;
    std::map<int32_t, engine::Handle<engine::Transform>> m_kRoots;
    engine::Handle<engine::Transform> m_kModelNode;
    engine::Handle<engine::Renderer> _circleShadow;
    engine::Handle<engine::SceneObject> m_kBody;
    engine::Handle<AnimationEventCtrl> animEvent;
    engine::Handle<engine::Component> m_kDynamicLodCtrl;
    bool m_tmlHideActor = false;
    bool m_bIsShow = true;
    bool m_bIsPause = false;
    bool m_bIsPauseAnima = false;
    std::vector<engine::Handle<engine::Renderer>> _cachedHideRenders;
    bool hasHideList_ = false;
    std::map<engine::SceneObject*, bool> m_changedChildrenCache;
};

}  // namespace YarvGame::Actor
