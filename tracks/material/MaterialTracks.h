#pragma once
// The material tracks that work on an object's renderers directly: append one material instance to every
// renderer (YarvAppendMaterial, and AppendMaterialAndTransfer which also writes an object's position into
// the materials at entry), replace every renderer's whole array (YarvReplaceMat2, also the base of the
// character special-effect track), or only drive values on per-renderer copies (SceneSpecialEffectCtrl).
// Values and keywords go through MaterialValueCtrl; the instances a mixer makes are its own and go at the
// leave that puts the recorded arrays back, all of them, each once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "timeline/player/ClipRecordTimingHelper.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"
#include "tracks/core/TrackShared.h"
#include "tracks/material/MaterialValueCtrl.h"

namespace engine {
class SceneObject;
class TimelineTypeRegistry;
}  // namespace engine

namespace YarvGame::Actor {
class MaterialCollector;
}

namespace YarvTimeline {

enum class SceneObjectProperty : int32_t { Position = 0 };

struct TransferOperation {
    SceneObjectProperty sceneObjectProperty = SceneObjectProperty::Position;
    std::string shaderProperty;
};

// Data constructors hold one operation whose empty name makes it inert.
class YarvAppendMaterialData : public YarvDataBase {
public:
    YarvAppendMaterialData() = default;
    YarvAppendMaterialData(const YarvAppendMaterialData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvAppendMaterialData>(*this);
    }
    engine::Handle<engine::Material> material;
    std::vector<MaterialOperationData> materialOperations{MaterialOperationData()};
};

class AppendMaterialAndTransferData : public YarvAppendMaterialData {
public:
    AppendMaterialAndTransferData() = default;
    AppendMaterialAndTransferData(const AppendMaterialAndTransferData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<AppendMaterialAndTransferData>(*this);
    }
    std::vector<TransferOperation> transferOperations;
};

class YarvReplaceMat2Data : public YarvDataBase {
public:
    YarvReplaceMat2Data() = default;
    YarvReplaceMat2Data(const YarvReplaceMat2Data&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvReplaceMat2Data>(*this);
    }
    std::vector<engine::Handle<engine::Material>> Replace;
    std::vector<MaterialOperationData> materialOperations{MaterialOperationData()};
};

// A clip whose playable is a copy of its template of data D (a default D without one).
template <class D>
class YarvMaterialClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override {
        return CreateDataPlayable<D>(graph, *this);
    }
};
using YarvAppendMaterialClip = YarvMaterialClip<YarvAppendMaterialData>;
using AppendMaterialAndTransferClip = YarvMaterialClip<AppendMaterialAndTransferData>;
using YarvReplaceMat2Clip = YarvMaterialClip<YarvReplaceMat2Data>;
using SceneSpecialEffectCtrlClip = YarvMaterialClip<YarvReplaceMat2Data>;

// The selected object's renderers, active ones only unless `includeInactive`, without those of objects that
// carry the MatExcept marker (when `skipExcepted`).
void CollectRenderers(engine::SceneObject* root, bool onlySkinned, bool includeInactive, bool skipExcepted,
                      const std::function<void(engine::Renderer*)>& visit);

class YarvAppendMaterialMixer : public YarvStateMixer {
public:
    engine::Handle<engine::SceneObject> actor;
    bool onlySkinnedMeshRenderer = true;
    bool addAtTheHead = false;
    bool useMultiMats = false;
    std::vector<std::string> chooseShaders;
    InitTiming BeginTiming = InitTiming::TrackStart;
    RendererMaterials orgMatDatas;
    // Every instance made since the arrays were last put back.
    std::vector<engine::Handle<engine::Material>> appendMatIns;
    MaterialValueCtrl materialValueCtrl;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

protected:
    void _RecordBeginMatInfo(YarvAppendMaterialData* data);
    std::unique_ptr<ClipRecordTimingHelper<YarvAppendMaterialData>> _timing;
};

class AppendMaterialAndTransferMixer : public YarvAppendMaterialMixer {
public:
    engine::Handle<engine::SceneObject> self;
    void OnEnterClip(engine::Playable clip) override;
};

class YarvReplaceMat2Mixer : public YarvStateMixer {
public:
    static constexpr const char* DEBUG = "[YarvReplaceMat2]:";

    engine::Handle<engine::SceneObject> actor;
    YarvGame::Actor::MaterialCollector* matCollector = nullptr;
    bool onlySkinnedMeshRenderer = true;
    bool leaveAsIs = false;
    RendererMaterials orgMatDatas;
    // Every instance made since the arrays were last put back.
    std::vector<engine::Handle<engine::Material>> replaceMatsIns;
    bool noReplace = false;
    MaterialValueCtrl materialValueCtrl;
    bool useMultiMats = false;
    std::vector<std::string> chooseShaders;
    InitTiming BeginTiming = InitTiming::TrackStart;

    void SetFields(bool onlySkinned, bool leave, engine::SceneObject* node,
                   YarvGame::Actor::MaterialCollector* collector);
    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

private:
    void _RecordBeginMatInfo(YarvReplaceMat2Data* data);
    std::unique_ptr<ClipRecordTimingHelper<YarvReplaceMat2Data>> _timing;
    bool _dead = false;
};

class SceneSpecialEffectCtrlMixer : public YarvStateMixer {
public:
    engine::Handle<engine::SceneObject> actor;
    bool leaveAsIs = false;
    MaterialValueCtrl materialValueCtrl;
    RendererMaterials orgMatDatas;

    void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    bool _dead = false;
};

class YarvAppendMaterialTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    bool onlySkinMeshRenderer = true;
    bool addAtTheHead = false;
    bool useMultiMats = false;
    std::vector<std::string> shaderNames;
    InitTiming beginTiming = InitTiming::TrackStart;
    std::string replacePath;
    mutable engine::Handle<engine::SceneObject> actorRoot;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    engine::SceneObject* GetActor(const YarvTimelineCtrl* ctrl, engine::SceneObject* root) const;
};

class AppendMaterialAndTransferTrack : public YarvTrackBase {
public:
    bool onlySkinMeshRenderer = true;
    TargetSelect selfSelect;
    TargetSelect targetSelect;
    bool addAtTheHead = false;
    bool useMaterialSetWay = false;
    InitTiming beginTiming = InitTiming::TrackStart;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

class YarvReplaceMat2Track : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    bool onlySkinnedMeshRenderer = true;
    bool leaveAsIs = false;
    InitTiming beginTiming = InitTiming::TrackStart;
    std::string replacePath;
    mutable YarvReplaceMat2Mixer* mixer = nullptr;
    mutable engine::Handle<engine::SceneObject> actorRoot;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    engine::SceneObject* GetActor(const YarvTimelineCtrl* ctrl, engine::SceneObject* root) const;
};

class SceneSpecialEffectCtrlTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    bool leaveAsIs = false;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// The player on the graph's resolver object, or null.
YarvTimelineCtrl* PlayerOn(engine::SceneObject* owner);

// Authored lists of the material tracks' records and names.
const engine::fields::Members<TransferOperation>& TransferOperationMembers();
engine::fields::MemberSetter<std::vector<std::string>> StringList();
template <class E>
engine::fields::MemberSetter<std::vector<E>> RecordList(const engine::fields::Members<E>& members) {
    return [&members](std::vector<E>& list, const engine::FieldValue& value) {
        auto* saved = std::get_if<engine::FieldList>(&value);
        if (!saved) return false;
        std::vector<E> items;
        items.reserve(saved->items.size());
        for (const auto& item : saved->items)
            if (!engine::fields::ApplyRecord(items.emplace_back(), item, members)) return false;
        list = std::move(items);
        return true;
    };
}

void RegisterMaterialTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
