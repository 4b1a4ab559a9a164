#pragma once
// Actor models shown outside battle: in interface panels (previews, portraits, filmed by a render-texture
// camera of their own) or walking in a scene. The doll object is what the scripts move; the model is a
// pooled actor that follows it and goes back to its pool when the doll is released. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "actor/core/ActorCtrl.h"
#include "assets/pool/PoolCtrl.h"
#include "engine/anim/Animation.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"

namespace YarvGame::Doll {

enum class DollTypeEnum : int32_t {
    None = 0,
    Player = 1,
    Pet = 2,
    Monster = 3,
    Treasure = 4,
    ExploreArea = 5,
    OtherPlayer = 6,
    OtherTarget = 7,
    UIShow = 8,
    UIShowRt = 9,
    Npc = 10,
};

struct RTCameraInfo {
    int32_t InstanceID = 0;
    engine::Handle<engine::SceneObject> RTCameraObj;
    engine::Handle<engine::Camera> RTCamera;
};

// One camera per render-texture doll, side by side far below the scene under a root kept across loads.
class RTCameraCtrl {
public:
    static inline int32_t OneOffset = 10;
    static inline int32_t antiAliasing = 1;
    static inline int32_t texture_depth = 16;
    static engine::RenderTextureFormat rt_texture_format;
    static constexpr const char* Name = "RTCamera";

    // isAddEffect is kept for the scripts' calls; it changes nothing.
    static void AddRTCamrea(int32_t instID, bool isAddEffect = true);
    static engine::SceneObject* GetRTCamreaObj(int32_t instID);
    static engine::Camera* GetRTCamrea(int32_t instID);
    static void SetRTCameraTexture(int32_t instID, engine::RenderTexture* texture, int32_t cullingMask);
    static void HideRTCameraObj(int32_t instID);
    static void DeleteRTCameraObj(int32_t instID);
    static engine::RenderTextureFormat GetSupportRenderTextureFormat();

    static size_t CameraCount();
    static void ResetStatics();
};

class DollControl : public engine::Component {
public:
    using OnLoaded = std::function<void(DollControl*)>;

    std::string ModelName;
    DollTypeEnum DollType = DollTypeEnum::None;
    bool IsUpdate = true;
    int32_t ModelScale = 100;
    int32_t HPOffsetY = 100;
    bool IsUIShow = false;
    engine::Handle<engine::RawImage> m_imageRT;
    bool IsCustomCtrlModel = false;

    static DollControl* CreateDoll(const std::string& modelName, int32_t modelScale, const std::string& dollNodeName,
                                   engine::Transform* root, DollTypeEnum dollType, bool addNav, bool uiShow,
                                   bool addCollider);
    static DollControl* CreateDollAsync(const std::string& modelName, int32_t modelScale,
                                        const std::string& dollNodeName, engine::Transform* root, glm::vec3 pos,
                                        glm::vec3 rot, DollTypeEnum dollType, bool addNav, bool uiShow,
                                        bool addCollider, OnLoaded onLoaded, bool isRTMode = false,
                                        int32_t rtWidth = 500, int32_t rtHeight = 500);
    void TryReCreateDoll(const std::string& modelName, int32_t modelScale, OnLoaded onLoaded);

    void SetActorCtrl(Actor::ActorCtrl* actor);
    void SetLayerID(int32_t layerId);
    void SetLayerID(const std::string& layerName);
    void SetRTWidthAndHeight(int32_t width, int32_t height);
    void SetImageRT(engine::RawImage* rawImage, bool needMask);
    void SetPosOffset(glm::vec3 offset);
    void SetPosRotScale(glm::vec3 position, glm::quat rotation, glm::vec3 scale);
    void SetRot(glm::vec3 euler);
    void SetPosRot(glm::vec3 position, glm::quat rotation, bool disableNavAgent);
    void SetModelActive(bool active);
    void SetBornPos(glm::vec3 position, float yaw);
    void SetCustomCtrlModel(bool isCustom, bool setDollPos);
    void Die(bool isTreasure);
    void DeleteModel();
    void Release();
    // Drops one resource reference for each name that a doll released before its model arrived.
    static void ReDoReleaseResource();
    void UpdateModelPos();

    // Takes the model's controller when none is set; logs and answers none when the model has none.
    Actor::ActorCtrl* GetActorCtrl();
    engine::Animation* AniCtrl() const { return aniCtrl_.Get(); }
    engine::SceneObject* ModelObj() const { return modelObj_.Get(); }
    engine::SceneObject* DollObj() const { return dollObj_.Get(); }
    bool IsDie() const { return isDie_; }
    engine::NavMeshAgent* NavAgent() const { return navAgent_.Get(); }
    engine::SceneObject* TextureRTObj() const;
    engine::TemporaryRenderTexture* RenderTexture() const { return renderTexture_; }
    bool DeletePending() const { return isDelete_; }
    int32_t PendingLoadId() const { return loadId_; }
    int32_t CullingMask() const { return cullingMask_; }

    // Shared by every doll.
    static const std::vector<std::string>& PendingReleaseNames();
    static PoolCtrl* LastTreasureEffect();
    static void ResetStatics();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // A copy carries the scripts' settings, never the model, texture or loads of the original.
    std::unique_ptr<engine::Component> Clone() const override;

private:
    void CreateModel();
    void LoadModelAsync(bool align, std::function<void()> completion);
    void AddNavAndCollider(bool addNav, bool addCollider);
    void TakeActor(Actor::ActorCtrl* actor);
    // Hands the render texture back to the temporary pool.
    void GiveBackRenderTexture();
    void MakeRenderTexture(bool fullDescriptor);
    void Store(engine::SceneObject* dollObj, const std::string& modelName, DollTypeEnum type, int32_t scale,
               bool uiShow);

    engine::Handle<Actor::ActorCtrl> actor_;
    engine::Handle<engine::Animation> aniCtrl_;
    engine::Handle<engine::SceneObject> modelObj_;
    engine::Handle<engine::SceneObject> dollObj_;
    engine::Handle<engine::NavMeshAgent> navAgent_;
    engine::TemporaryRenderTexture* renderTexture_ = nullptr;
    bool isDelete_ = false;
    bool isDie_ = false;
    bool needMask_ = true;
    bool releasing_ = false;
    int32_t layerId_ = 0;
    int32_t cullingMask_ = 0;
    int32_t rtWidth_ = 500;
    int32_t rtHeight_ = 500;
    int32_t loadId_ = 0;
    // Cleared with the doll, so that a late load completion never reaches a destroyed doll.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace YarvGame::Doll
