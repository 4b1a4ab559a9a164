/*
 * Tracks which renderers are enabled, resolves their sorting layers, hands out per-renderer
 * material copies, computes world boxes and turns per-camera sightings into visibility messages.
 * OnEnable and OnDisable move a renderer in and out of one shared list; each renderer remembers
 * its own slot there, so removal needs no search. materials() rewrites sharedMaterials and records
 * what it made in ownCopies_, which the destructor releases. The closing block publishes
 * materials, shaders, textures and renderers to Lua.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <string>

#include <glm/mat4x4.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/layers/SortingLayer.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Cleared by nothing: a world reset disables every renderer, which takes it off the list.
std::vector<Renderer*>& LiveList() {
    static std::vector<Renderer*> live;
    return live;
}

}  // namespace

uint64_t Renderer::NextSerial() {
    // The first serial is 1. The copy constructor leaves serial_ to its default initializer, so a
    // clone draws a new number instead of repeating its source's.
    static uint64_t next = 0;
    return ++next;
}

const std::vector<Renderer*>& Renderer::Live() { return LiveList(); }

void Renderer::SetSortingLayerID(int32_t id) {
    if (!SortingLayer::IsValid(id)) {
        SortingLayer::IDToName(id);  // its warning, once per id
        id = SortingLayer::kDefaultId;
    }
    sortingLayerID_ = id;
    // Looked up with the id left after the fallback, so an unknown id gets the default layer's
    // value.
    sortingLayerValue = SortingLayer::GetLayerValueFromID(id);
}

std::string Renderer::sortingLayerName() const { return SortingLayer::IDToName(sortingLayerID_); }

void Renderer::SetSortingLayerName(std::string_view name) { SetSortingLayerID(SortingLayer::NameToID(name)); }

void Renderer::OnEnable() {
    // A second enable without a disable would list the renderer twice, and OnDisable would take
    // out only one entry.
    if (liveIndex_ >= 0) return;
    auto& live = LiveList();
    liveIndex_ = static_cast<int32_t>(live.size());
    live.push_back(this);
}

Renderer::~Renderer() {
    // A renderer destroyed while enabled must leave the list first, or the list would keep a
    // dangling pointer. Does nothing if it has already left.
    Renderer::OnDisable();
    FreeOwnCopies();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out, int32_t materialIndex) const {
    auto it = blocks_.find(materialIndex);
    out = it == blocks_.end() ? MaterialPropertyBlock{} : it->second;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int32_t materialIndex) {
    blocks_[materialIndex] = block;
    // Counts each call, even one that sets an equal block; clearing blocks does not lower it.
    ++propertyBlockSets_;
}

void Renderer::FreeOwnCopies() {
    for (auto& copy : ownCopies_) Material::DestroyCopy(copy.Get());
    ownCopies_.clear();
}

const std::vector<Handle<Material>>& Renderer::materials() {
    auto isOwn = [this](const Handle<Material>& m) {
        return std::find(ownCopies_.begin(), ownCopies_.end(), m) != ownCopies_.end();
    };
    for (size_t i = 0; i < sharedMaterials.size(); ++i) {
        // Held by value: the inner loop starts at this very slot and overwrites it, so a reference
        // would turn into the copy and later slots would stop matching.
        const Handle<Material> shared = sharedMaterials[i];
        // With slots A, B, A the first pass puts one copy of A in slots 0 and 2, the second copies
        // B, and slot 2 is skipped here as already owned.
        if (!shared || isOwn(shared)) continue;
        Material* copy = Material::Instantiate(*shared);
        ownCopies_.emplace_back(copy);
        // Later slots with the same material share this copy.
        for (size_t k = i; k < sharedMaterials.size(); ++k)
            if (sharedMaterials[k] == shared) sharedMaterials[k] = Handle<Material>(copy);
    }
    return sharedMaterials;
}

Bounds Renderer::bounds() const {
    const Transform* t = sceneObject() ? sceneObject()->transform() : nullptr;
    if (!t) return localBounds;
    const glm::mat4 m = t->localToWorldMatrix();
    glm::vec3 lo(0.0f), hi(0.0f);
    // Bits 0, 1 and 2 of the corner number pick the sign of x, y and z: corner 5 is (+1, -1, +1).
    // The first corner seeds both limits, since starting from zero would stretch the box to the
    // world origin.
    for (int corner = 0; corner < 8; ++corner) {
        glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
        glm::vec3 p = glm::vec3(m * glm::vec4(localBounds.center + sign * localBounds.extents, 1.0f));
        lo = corner == 0 ? p : glm::min(lo, p);
        hi = corner == 0 ? p : glm::max(hi, p);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Renderer::OnDisable() {
    if (liveIndex_ < 0) return;
    auto& live = LiveList();
    // The last entry fills the freed slot and learns its new index: removing A from [A, B, C]
    // leaves [C, B]. If this renderer is itself the last, the writes land on itself, so its index
    // is reset only at the end.
    Renderer* last = live.back();
    live[static_cast<size_t>(liveIndex_)] = last;
    last->liveIndex_ = liveIndex_;
    live.pop_back();
    liveIndex_ = -1;
}

void Renderer::ReportVisibility(int cameraId, bool visible) {
    const bool before = isVisible();
    if (visible) {
        cameras_.insert(cameraId);
    } else {
        cameras_.erase(cameraId);
    }
    const bool after = isVisible();
    // Only the step between no camera and one camera sends a message; a second camera arriving, or
    // a repeated report, stops here.
    if (before == after) return;
    SceneObject* object = sceneObject();
    if (!object) return;
    Handle<SceneObject> keep(object);
    // Handlers may change the object, so the handle and the component count are tested again
    // before each step.
    for (size_t i = 0; keep && i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        auto* receiver = dynamic_cast<IVisibilityReceiver*>(c);
        if (!receiver || !c->isActiveAndEnabled()) continue;
        try {
            if (after) {
                receiver->OnBecameVisible();
            } else {
                receiver->OnBecameInvisible();
            }
        } catch (const std::exception& e) {
            Log::Exception(std::string(e.what()));
        }
    }
}

}  // namespace engine

#include "engine/render/CameraRig.h"
#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(engine_Renderer) {
    engine::LuaClass<engine::Material>("Material")
        .Base<engine::Object>()
        .Method("HasProperty", [](const engine::Material& m, const std::string& name) { return m.HasProperty(name); })
        .Method("GetFloat", [](const engine::Material& m, const std::string& name) { return m.GetFloat(name); })
        .Method("GetTexture", [](const engine::Material& m, const std::string& name) { return m.GetTexture(name); })
        .Method("IsKeywordEnabled",
                [](const engine::Material& m, const std::string& keyword) { return m.IsKeywordEnabled(keyword); })
        .Property("shader", [](engine::Material& m) { return m.shader.Get(); });
    // Scripts read what a material draws with and shows by name.
    engine::LuaClass<engine::Shader>("Shader").Base<engine::Object>();
    engine::LuaClass<engine::Texture>("Texture").Base<engine::Object>();
    // Reading "materials" from a script goes through materials() and so may create copies;
    // "sharedMaterials" reaches the member directly and creates none.
    engine::LuaClass<engine::Renderer>("Renderer")
        .Base<engine::Component>()
        .Property("materials", [](engine::Renderer& r) { return r.materials(); })
        .Field("sharedMaterials", &engine::Renderer::sharedMaterials);
    // Scripts find an actor's skin by its own type and read the materials its level of detail put on it.
    engine::LuaClass<engine::SkinnedMeshRenderer>("SkinnedMeshRenderer").Base<engine::Renderer>();
}
