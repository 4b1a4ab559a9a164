/*
 * Fills pooled particle systems from saved records, starts and stops them, and hands them back
 * emptied. The build runs in two passes: the first fills one instance per record, from blob bytes
 * and then from object references; the second links the systems, since a link can name a record
 * further down the list. Four lists run in parallel over the built set, and Release walks them to
 * reset an instance before it goes back. A failed build is logged and not passed on, so what was
 * built by then still gets started and released. The tables at the end tie saved names and Lua
 * names to the members.
 */
#include "actor/particles/ParticleSystemPlayer.h"

#include <fmt/format.h>

#include "effects/particles/ParticleSystemReader.h"
#include "effects/particles/ParticleSystemSerializedMgr.h"
#include "actor/particles/ParticleSystemDataSerMgr.h"
#include "actor/particles/ParticleSystemPool.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/script/LuaClass.h"
#include "host/lua/Util.h"

namespace YarvGame::Effects {

using engine::ParticleSystem;
using engine::ParticleSystemRenderer;
using engine::Transform;

namespace {

constexpr const char* kTag = "[粒子系统内存优化]";

// Picks the template pool for a record. A null record counts as NotApplyActiveColorSpace, which is
// what Release passes on when RecordOf finds nothing.
PSTemplateType TypeOf(const ParticleSystemData* data) {
    return data && data->applyActiveColorSpace ? PSTemplateType::ApplyActiveColorSpace
                                               : PSTemplateType::NotApplyActiveColorSpace;
}

// Index `i` of a reference list set to `value`, the list growing to reach it.
template <typename H>
void SetAt(std::vector<H>& list, size_t i, const H& value) {
    // The list grows by one place at most, so callers count `i` up from 0. With one entry in the
    // list and values for 0, 1 and 2, the first is overwritten and the other two are appended.
    // Entries past the last value written stay.
    if (i < list.size())
        list[i] = value;
    else
        list.push_back(value);
}

}  // namespace

// A new handle field in the record has to be mapped here too, or it keeps pointing at the object
// it held before. Byte range, streams and sorting values are plain data and need no mapping.
void ParticleSystemData::RemapReferences(const engine::ObjectRemap& remap) {
    for (auto& m : materials) m = remap(m);
    for (auto& m : meshes) m = remap(m);
    sprite = remap(sprite);
    texture2D = remap(texture2D);
    shapeMesh = remap(shapeMesh);
    node = remap(node);
    for (auto& s : sprites) s = remap(s);
    light = remap(light);
    for (auto& t : collisionTrans) t = remap(t);
    for (auto& c : triggerColliders) c = remap(c);
    for (auto& s : subEmittersDatas) s.parentNode = remap(s.parentNode);
    for (auto& f : forceFields) f = remap(f);
}

// Members are copied by name, so a new setting missing here would get its default in copies.
// Copied instance lists would make two players release the same instances, and copied bytes would
// let the new player skip GetParticleSystemData and hold the blob without a count of its own.
ParticleSystemPlayer::ParticleSystemPlayer(const ParticleSystemPlayer& other)
    : TimelineMonoBase(other),
      particleData(other.particleData),
      md5(other.md5),
      particleSystemDatas(other.particleSystemDatas),
      isCanPlay(other.isCanPlay) {}

std::unique_ptr<engine::Component> ParticleSystemPlayer::Clone() const {
    return std::make_unique<ParticleSystemPlayer>(*this);
}

// A fresh copy has empty instance lists, so its records are all there is to map.
void ParticleSystemPlayer::RemapReferences(const engine::ObjectRemap& remap) {
    for (auto& data : particleSystemDatas) data.RemapReferences(remap);
}

// The flag is tested before the base call, so a refused start skips the base hook as well.
// `isPlay` goes to the base; Play runs for either value.
void ParticleSystemPlayer::OnTimelinePlay(bool isPlay) {
    if (!isCanPlay) {
        engine::Log::Warning(
            "ParticleSystemPlayer标识成不可以播放的，无法使用该组件播放，但是，这个特效有ParticleSystem组件");
        return;
    }
    TimelineMonoBase::OnTimelinePlay(isPlay);
    Play();
}

// Tests the same flag as the start hook, so as long as the flag keeps its value a refused start
// also has its end refused and the base calls stay paired.
void ParticleSystemPlayer::OnTimelineRelease() {
    if (!isCanPlay) {
        engine::Log::Warning(
            "ParticleSystemPlayer标识成不可以播放的，无法使用该组件播放，但是，这个特效有ParticleSystem组件");
        return;
    }
    TimelineMonoBase::OnTimelineRelease();
    Release();
}

// The whole set is built before anything starts, so the links are in place when the first system
// runs. After a Stop the set is still built, and Play then rebuilds it from the records instead of
// resuming it.
void ParticleSystemPlayer::Play() {
    // A second Play would otherwise forget the built set and strand its instances outside the pool.
    if (!builtObjects_.empty()) Release();
    GenerateParticleSystem();
    for (const auto& handle : particleSystems) {
        ParticleSystem* system = handle.Get();
        // Null when, for one, the pooled instance carried no ParticleSystem component.
        if (!system) continue;
        system->sceneObject()->SetActive(true);
        // A system saved without playOnAwake is switched on but not started here.
        if (system->main.playOnAwake) system->Play();
    }
}

// Leaves the instances built and out of the pool; Release gives them back.
void ParticleSystemPlayer::Stop() {
    for (const auto& handle : particleSystems)
        if (ParticleSystem* system = handle.Get()) system->Stop();
}

// The reset comes before UnSpawn because the pool may hand the instance to another player, which
// must not meet this effect's materials, sprites or links. With nothing built it ends after Stop,
// so a second call changes nothing.
void ParticleSystemPlayer::Release() {
    Stop();
    if (builtObjects_.empty()) return;
    for (size_t i = 0; i < builtObjects_.size(); ++i) {
        ResetParticleSystem(particleSystems[i].Get(), particleSystemRenderers[i].Get());
        // The pool is worked out again from the record, so applyActiveColorSpace has to keep its
        // value between Play and Release for the instance to return to the pool it came from.
        ParticleSystemPool::UnSpawn(TypeOf(RecordOf(i)), builtObjects_[i].Get());
    }
    while (!particleSystems.empty()) particleSystems.pop_back();
    while (!particleSystemRenderers.empty()) particleSystemRenderers.pop_back();
    builtRecords_.clear();
    builtObjects_.clear();
}

// Records without a node are skipped by the build, so the two indices can differ: with records 0,
// 1 and 2 and no node on 1, builtRecords_ is {0, 2} and built system 1 belongs to record 2. The
// second bound covers a record list that has become shorter since.
const ParticleSystemData* ParticleSystemPlayer::RecordOf(size_t built) const {
    if (built >= builtRecords_.size()) return nullptr;
    const size_t index = builtRecords_[built];
    return index < particleSystemDatas.size() ? &particleSystemDatas[index] : nullptr;
}

// The caller shares ownership, so the bytes stay for as long as it holds the pointer, even after
// the player is destroyed.
ParticleSystemPlayer::Bytes ParticleSystemPlayer::GetAllBytes() { return AllBytes() ? serializeBytes : nullptr; }

// The first call asks the cache and takes a count; later calls reuse serializeBytes. With a
// non-empty blob, a build of five records therefore takes one count, not five.
const std::vector<uint8_t>* ParticleSystemPlayer::AllBytes() {
    if (particleData.empty()) {
        engine::Log::Error("动态特效" + name() + "上没有数据资源particleData==null");
        return nullptr;
    }
    if (!serializeBytes || serializeBytes->empty())
        serializeBytes = ParticleSystemDataSerMgr::GetParticleSystemData(md5, particleData);
    return serializeBytes.get();
}

// For a blob of 100 bytes, 40 to 100 gives 60 bytes, 40 to 101 is logged and gives none, and -1 to
// 10 throws.
std::optional<std::span<const uint8_t>> ParticleSystemPlayer::ViewBytes(int32_t startIndex, int32_t endIndex) {
    const std::vector<uint8_t>* all = AllBytes();
    if (!all) {
        engine::Log::Error(kTag + name() + "动态序列化粒子系统数据是null");
        return std::nullopt;
    }
    // The sign is tested before the cast, since a negative endIndex turned into size_t would be
    // huge and be reported as past the end.
    if (endIndex > 0 && all->size() < size_t(endIndex)) {
        engine::Log::ErrorF("[粒子系统内存优化]{0}动态序列化粒子系统数据endIndex:{1}>{2}超过索引长度", name(), endIndex,
                            all->size());
        return std::nullopt;
    }
    // An empty range is a view of no bytes, not a missing one, so the build still runs the reader
    // on it. The test stands before the one on startIndex, so -5 to -5 gives an empty view and no
    // exception.
    if (endIndex <= startIndex) return std::span<const uint8_t>();
    if (startIndex < 0)
        throw engine::ArgumentOutOfRangeException("startIndex is negative: " + std::to_string(startIndex));
    return std::span<const uint8_t>(all->data() + startIndex, size_t(endIndex - startIndex));
}

std::optional<std::vector<uint8_t>> ParticleSystemPlayer::GetBytes(int32_t startIndex, int32_t endIndex) {
    auto view = ViewBytes(startIndex, endIndex);
    if (!view) return std::nullopt;
    return std::vector<uint8_t>(view->begin(), view->end());
}

// Clears the lists without returning what they name to the pool, so a built set has to be released
// first, as Play does.
void ParticleSystemPlayer::GenerateParticleSystem() {
    particleSystems.clear();
    particleSystemRenderers.clear();
    builtRecords_.clear();
    builtObjects_.clear();
    // An exception ends the build at that record: later records get no instance and the linking
    // pass is skipped.
    try {
        for (size_t index = 0; index < particleSystemDatas.size(); ++index) {
            const ParticleSystemData& data = particleSystemDatas[index];
            Transform* node = data.node.Get();
            if (!node) continue;
            const PSTemplateType type = TypeOf(&data);
            engine::SceneObject* instance = ParticleSystemPool::GetNewParticleSystem(type);
            // The pool gives null while the template's load is unfinished, so a Play that comes
            // too early ends in the catch below.
            if (!instance)
                throw engine::InvalidOperationException(
                    fmt::format("no particle-system instance of template type {0}", int32_t(type)));
            Transform* t = instance->transform();
            t->SetParent(node, false);
            // A pooled instance may carry the transform of its last use, so it is set to sit
            // exactly on the node.
            t->SetLocalPosition(glm::vec3(0.0f));
            t->SetLocalScale(glm::vec3(1.0f));
            t->SetLocalRotation(glm::quat(1, 0, 0, 0));
            // GetParticleSystemByNode looks at child 0, so the instance has to go ahead of
            // children the node already has.
            t->SetAsFirstSibling();
            instance->SetLayer(node->sceneObject()->layer());
            if (LuaFramework::Util::forwardPlusLayerChanged) LuaFramework::Util::forwardPlusLayerChanged(instance);
            // Kept off until Play, so that it does not run before its settings and links are in.
            instance->SetActive(false);

            auto* system = instance->GetComponent<ParticleSystem>();
            auto* renderer = instance->GetComponent<ParticleSystemRenderer>();
            // Entered before the bytes are read: if reading throws, the instance is already listed
            // and Release can return it. A missing component goes in as an empty handle, which
            // keeps the lists the same length.
            particleSystems.emplace_back(system);
            particleSystemRenderers.emplace_back(renderer);
            builtRecords_.push_back(index);
            builtObjects_.emplace_back(instance);

            // Without a view the instance keeps the settings it came with, and the record's
            // references are still applied.
            if (auto bytes = ViewBytes(data.startIndex, data.endIndex)) {
                ParticleSystemReader reader(*bytes);
                ParticleSystemSerializedMgr::DeserializeParticleSystem(system, renderer, &reader);
            }
            // Has to follow the bytes, as it reads the modules' enabled flags and the sheet mode
            // from the system.
            UpdateParticleSystemRenderer(renderer, system, &data);
        }
        // Waits for the loop to end because record 0 may link to the node of record 2, whose
        // instance does not exist before then.
        SetAfterPariticleSystemSettings(false);
    } catch (const std::exception& e) {
        engine::Log::Error("还原粒子系统数据出错:" + name());
        engine::Log::Error(std::string("还原粒子系统数据:Exception:") + e.what());
    }
}

void ParticleSystemPlayer::UpdateParticleSystemRenderer(ParticleSystemRenderer* renderer, ParticleSystem* system,
                                                        const ParticleSystemData* data) {
    if (!system) {
        engine::Log::Error(kTag + name() + "ParticleSystem is null");
        return;
    }
    if (!renderer) {
        engine::Log::Error(kTag + name() + "ParticleSystemRenderer is null");
        return;
    }
    if (!data) {
        engine::Log::Error(kTag + name() + "ParticleSystemData is null");
        return;
    }
    renderer->SetSortingLayerName(data->sortingLayerName);
    renderer->sortingOrder = data->sortingOrder;
    renderer->sharedMaterials = data->materials;
    renderer->meshes = data->meshes;
    renderer->SetActiveVertexStreams(data->streams);
    // References go into modules that are on, and ResetParticleSystem clears by the same tests, so
    // the two match as long as the flags do not change in between.
    if (system->shape.enabled) {
        system->shape.mesh = data->shapeMesh;
        system->shape.texture = data->texture2D;
        system->shape.sprite = data->sprite;
    }
    if (system->lights.enabled) system->lights.light = data->light;
    auto& sheet = system->textureSheetAnimation;
    if (sheet.enabled && sheet.mode == engine::SheetAnimationMode::Sprites && !data->sprites.empty())
        for (size_t i = 0; i < data->sprites.size(); ++i) SetAt(sheet.sprites, i, data->sprites[i]);
}

// Null systems and records are passed on; the setters return on them, so a gap at one index does
// not stop the others.
void ParticleSystemPlayer::SetAfterPariticleSystemSettings(bool isSpecial) {
    for (size_t i = 0; i < particleSystems.size(); ++i) {
        ParticleSystem* system = particleSystems[i].Get();
        const ParticleSystemData* data = RecordOf(i);
        SetSubEmittersModuleView(system, data, isSpecial);
        SetExternalForcesModuleView(system, data);
        SetCollisionModuleView(system, data);
        SetTriggerModuleView(system, data);
    }
}

// `isSpecial` says where the sub-system sits: true looks on the link's node itself, false on the
// node's first child, where the build puts instances. Links are appended, so a second run over the
// same set would enter them twice.
void ParticleSystemPlayer::SetSubEmittersModuleView(ParticleSystem* system, const ParticleSystemData* data,
                                                    bool isSpecial) {
    if (!system || !data || !system->subEmitters.enabled) return;
    for (const SubEmittersData& link : data->subEmittersDatas) {
        Transform* parentNode = link.parentNode.Get();
        ParticleSystem* sub = isSpecial
                                  ? (parentNode ? parentNode->sceneObject()->GetComponent<ParticleSystem>() : nullptr)
                                  : GetParticleSystemByNode(parentNode);
        if (!sub) {
            engine::Log::Warning(kTag + name() + "中的subEmitter没找到对应的ParticleSystem组件");
            continue;
        }
        // Passing true keeps the world pose, so the sub-system stays where its own node put it and
        // moves with the parent system from here on.
        sub->transform()->SetParent(system->transform(), true);
        system->subEmitters.subEmitters.push_back({engine::Handle<engine::Component>(sub),
                                                   link.particleSystemSubEmitterType,
                                                   link.particleSystemSubEmitterProperties, link.probability});
    }
}

// Appends where the collision and trigger setters write by index, so it relies on the list having
// been emptied before the instance is used again.
void ParticleSystemPlayer::SetExternalForcesModuleView(ParticleSystem* system, const ParticleSystemData* data) {
    if (!system || !data || !system->externalForces.enabled) return;
    for (const auto& field : data->forceFields) system->externalForces.influences.push_back(field);
}

// Planes beyond the record's count are kept: a system with 3 planes and a record with 2 ends with
// the record's 2 and its own third.
void ParticleSystemPlayer::SetCollisionModuleView(ParticleSystem* system, const ParticleSystemData* data) {
    if (!system || !data || !system->collision.enabled) return;
    for (size_t i = 0; i < data->collisionTrans.size(); ++i)
        SetAt(system->collision.planes, i, data->collisionTrans[i]);
}

void ParticleSystemPlayer::SetTriggerModuleView(ParticleSystem* system, const ParticleSystemData* data) {
    if (!system || !data || !system->trigger.enabled) return;
    for (size_t i = 0; i < data->triggerColliders.size(); ++i)
        SetAt(system->trigger.colliders, i, data->triggerColliders[i]);
}

// Holds as long as nothing was put ahead of the instance after the build. A node without children
// gives null.
ParticleSystem* ParticleSystemPlayer::GetParticleSystemByNode(Transform* node) {
    if (!node || node->childCount() == 0) return nullptr;
    return node->GetChild(0)->sceneObject()->GetComponent<ParticleSystem>();
}

// Undoes what the renderer update and the module setters put in. It needs both components; with
// either one missing nothing is reset.
void ParticleSystemPlayer::ResetParticleSystem(ParticleSystem* system, ParticleSystemRenderer* renderer) {
    if (!system || !renderer) return;
    renderer->sharedMaterials = m_SharedMaterials;
    renderer->meshes = m_Meshs;
    if (system->shape.enabled) {
        system->shape.texture = nullptr;
        system->shape.sprite = nullptr;
        system->shape.mesh = nullptr;
    }
    if (system->textureSheetAnimation.enabled)
        while (!system->textureSheetAnimation.sprites.empty()) system->textureSheetAnimation.sprites.pop_back();
    if (system->lights.enabled) system->lights.light = nullptr;
    ResetSubEmittersModule(system);
    ResetExternalForcesModule(system);
    ResetCollisionModule(system);
    ResetTriggerModule(system);
    ResetCustomData(system);
    system->Clear();
}

// The linked systems go back to the pool too and may serve another effect next, so a link left
// here would tie this system to it.
void ParticleSystemPlayer::ResetSubEmittersModule(ParticleSystem* system) {
    if (!system || !system->subEmitters.enabled) return;
    auto& list = system->subEmitters.subEmitters;
    while (!list.empty()) list.pop_back();
}

void ParticleSystemPlayer::ResetExternalForcesModule(ParticleSystem* system) {
    if (!system || !system->externalForces.enabled || system->externalForces.influences.empty()) return;
    system->externalForces.influences.clear();
}

void ParticleSystemPlayer::ResetCollisionModule(ParticleSystem* system) {
    if (!system || !system->collision.enabled) return;
    auto& list = system->collision.planes;
    while (!list.empty()) list.pop_back();
}

void ParticleSystemPlayer::ResetTriggerModule(ParticleSystem* system) {
    if (!system || !system->trigger.enabled) return;
    auto& list = system->trigger.colliders;
    while (!list.empty()) list.pop_back();
}

// The streams are numbered 0 and 1; both are disabled and get a fully transparent colour.
void ParticleSystemPlayer::ResetCustomData(ParticleSystem* system) {
    if (!system || !system->customData.enabled) return;
    for (int32_t stream = 0; stream < 2; ++stream) {
        system->customData.SetMode(stream, engine::CustomDataMode::Disabled);
        system->customData.SetColor(stream, engine::MinMaxGradient(engine::Color(0.0f, 0.0f, 0.0f, 0.0f)));
    }
}

// Two built players with one md5 hold a count of 2: the first to go leaves 1, the second drops the
// entry.
void ParticleSystemPlayer::OnDestroy() {
    ParticleSystemDataSerMgr::Remove(md5);
    serializeBytes.reset();
}

namespace {

// Vertex streams are saved by their numbers; the tree reader takes two to four numbers for a vector.
engine::fields::MemberSetter<ParticleSystemData> StreamList() {
    // Three saved numbers arrive as a vec3 and give three streams; a FieldList is taken item by
    // item.
    return [](ParticleSystemData& d, const engine::FieldValue& value) {
        std::vector<engine::ParticleSystemVertexStream> streams;
        auto add = [&streams](float n) {
            streams.push_back(static_cast<engine::ParticleSystemVertexStream>(int32_t(n)));
        };
        if (auto* v2 = std::get_if<glm::vec2>(&value)) {
            for (int i = 0; i < 2; ++i) add((*v2)[i]);
        } else if (auto* v3 = std::get_if<glm::vec3>(&value)) {
            for (int i = 0; i < 3; ++i) add((*v3)[i]);
        } else if (auto* v4 = std::get_if<glm::vec4>(&value)) {
            for (int i = 0; i < 4; ++i) add((*v4)[i]);
        } else if (auto* list = std::get_if<engine::FieldList>(&value)) {
            for (const auto& item : list->items) {
                auto* n = std::get_if<double>(&item);
                // One item that is not a number rejects the whole value. The record is written
                // after the loop, so its earlier streams stay as they were.
                if (!n) return false;
                add(float(*n));
            }
        } else {
            return false;
        }
        d.SetParticleSystemVertexStream(std::move(streams));
        return true;
    };
}

}  // namespace

// The strings are the names in the saved data; changing one cuts its member off from what is
// already saved.
void ParticleSystemPlayer::RegisterComponent(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    using P = ParticleSystemPlayer;
    using D = ParticleSystemData;
    auto& type = Add<P>(registry, "ParticleSystemPlayer");
    type.fields["particleData"] = Member(&P::particleData);
    type.fields["md5"] = Member(&P::md5);
    type.fields["isCanPlay"] = Member(&P::isCanPlay);
    // A record names its nodes, materials and assets inside the effect's own tree. Colliders and force fields
    // are no template types, so the trigger and external-force lists are set where the effect is put together.
    Members<SubEmittersData> subEmitter{
        {"parentNode", Ref(&SubEmittersData::parentNode)},
        {"particleSystemSubEmitterProperties", Value(&SubEmittersData::particleSystemSubEmitterProperties)},
        {"particleSystemSubEmitterType", Value(&SubEmittersData::particleSystemSubEmitterType)},
        {"probability", Value(&SubEmittersData::probability)}};
    // The lights module's light template: the light on a node of the effect.
    MemberSetter<D> light = [](D& d, const engine::FieldValue& value) {
        // The value names a node, so the Light is looked up on it; a node without one makes the
        // setter report failure and leaves the record's light alone.
        engine::Light* l = NodeComponentOf<engine::Light>(value);
        if (!l) return false;
        d.light = engine::Handle<engine::Component>(l);
        return true;
    };
    Members<D> record{{"node", Ref(&D::node)},
                      {"materials", RefList(&D::materials)},
                      {"meshes", RefList(&D::meshes)},
                      {"sprite", Ref(&D::sprite)},
                      {"texture2D", Ref(&D::texture2D)},
                      {"shapeMesh", Ref(&D::shapeMesh)},
                      {"sprites", RefList(&D::sprites)},
                      {"light", std::move(light)},
                      {"collisionTrans", RefList(&D::collisionTrans)},
                      {"subEmittersDatas", ListOf(&D::subEmittersDatas, std::move(subEmitter))},
                      {"streams", StreamList()},
                      {"startIndex", Value(&D::startIndex)},
                      {"endIndex", Value(&D::endIndex)},
                      {"sortingLayerName", Value(&D::sortingLayerName)},
                      {"sortingOrder", Value(&D::sortingOrder)},
                      {"applyActiveColorSpace", Value(&D::applyActiveColorSpace)},
                      {"useCustomVertexStreams", Value(&D::useCustomVertexStreams)}};
    // `record` is moved away here, so further entries have to be added above.
    type.fields["particleSystemDatas"] = OfComponent<P>(ListOf(&P::particleSystemDatas, std::move(record)));
}

YARV_LUA_PUBLISH(SubEmittersData) {
    using S = SubEmittersData;
    engine::LuaClass<S>("SubEmittersData")
        .Constructor<>()
        .Field("parentNode", &S::parentNode)
        .Field("particleSystemSubEmitterProperties", &S::particleSystemSubEmitterProperties)
        .Field("particleSystemSubEmitterType", &S::particleSystemSubEmitterType)
        .Field("probability", &S::probability);
}

// Includes triggerColliders and forceFields, which the saved-data table leaves out. Scripts have
// to fill them before Play, as the build is what copies them into the systems.
YARV_LUA_PUBLISH(ParticleSystemData) {
    using D = ParticleSystemData;
    engine::LuaClass<D>("ParticleSystemData")
        .Constructor<>()
        .Field("materials", &D::materials)
        .Field("meshes", &D::meshes)
        .Field("sprite", &D::sprite)
        .Field("texture2D", &D::texture2D)
        .Field("shapeMesh", &D::shapeMesh)
        .Field("node", &D::node)
        .Field("startIndex", &D::startIndex)
        .Field("endIndex", &D::endIndex)
        .Field("sortingLayerName", &D::sortingLayerName)
        .Field("sortingOrder", &D::sortingOrder)
        .Field("streams", &D::streams)
        .Field("applyActiveColorSpace", &D::applyActiveColorSpace)
        .Field("useCustomVertexStreams", &D::useCustomVertexStreams)
        .Field("sprites", &D::sprites)
        .Field("light", &D::light)
        .Field("collisionTrans", &D::collisionTrans)
        .Field("triggerColliders", &D::triggerColliders)
        .Field("subEmittersDatas", &D::subEmittersDatas)
        .Field("forceFields", &D::forceFields)
        .Method("AddMaterial", &D::AddMaterial)
        .Method("AddMesh", &D::AddMesh)
        .Method("SetSortingLayer", &D::SetSortingLayer)
        .Method("SetParticleSystemVertexStream", &D::SetParticleSystemVertexStream);
}

YARV_LUA_PUBLISH(ParticleSystemPlayer) {
    using P = ParticleSystemPlayer;
    engine::LuaClass<P>("ParticleSystemPlayer")
        .Base<YarvTimeline::TimelineMonoBase>()
        .Method("Play", &P::Play)
        .Method("Stop", &P::Stop)
        .Method("Release", &P::Release)
        .Method("ResetParticleSystem",
                [](P&, ParticleSystem* system, ParticleSystemRenderer* renderer) {
                    // The function is static; the unused player argument lets scripts call it as a
                    // method.
                    P::ResetParticleSystem(system, renderer);
                })
        .Method("OnTimelinePlay", &P::OnTimelinePlay)
        .Method("OnTimelineRelease", &P::OnTimelineRelease)
        .Field("md5", &P::md5)
        .Field("particleSystemDatas", &P::particleSystemDatas)
        .Field("isCanPlay", &P::isCanPlay);
}

}  // namespace YarvGame::Effects
