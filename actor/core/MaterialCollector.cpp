/*
 * Gives each renderer of an actor its own material copies and can put the shared originals back.
 * The arrays found at construction stay in _rawSharedMats; the first change to a renderer goes
 * through TakeOver, which clones its array into _curRenderMats and shows the clones. Appends and
 * replacements then edit that current array and hand it to the renderer through Assign. Callers
 * address materials by instance id, looked up in _id2Mat, and property and keyword calls on an id
 * that is not registered do nothing or answer a default. Reset2Shared frees the copies and returns
 * to the raw arrays.
 */
#include "actor/core/MaterialCollector.h"

#include <algorithm>
#include <utility>

#include "engine/log/Log.h"

namespace YarvGame::Actor {

namespace {

// The result is a reference, so the text for a null renderer must be static to outlive the call.
const std::string& NameOf(const engine::Renderer* renderer) {
    static const std::string none = "null";
    return renderer ? renderer->name() : none;
}

// The collector owns what this returns and must release it with DestroyCopy. Null gives null.
engine::Material* Copy(engine::Material* material) {
    return material ? engine::Material::Instantiate(*material) : nullptr;
}

}  // namespace

// The arrays are recorded as they are now, and this is the state Reset2Shared returns to, so build
// the collector before anything else changes the renderers' materials. Null renderers are skipped.
MaterialCollector::MaterialCollector(const std::vector<engine::Renderer*>& renders) {
    for (engine::Renderer* r : renders)
        if (r) _rawSharedMats[r] = RawEntry{engine::Handle<engine::Renderer>(r), r->sharedMaterials};
}

// Whatever the actor still holds of the collector's copies goes with it.
MaterialCollector::~MaterialCollector() {
    for (auto& [renderer, copies] : _shared2InstMat)
        for (auto& [shared, copy] : copies) engine::Material::DestroyCopy(copy.Get());
    for (auto& [key, entry] : _appendMats) engine::Material::DestroyCopy(entry.material.Get());
    for (auto& [renderer, slots] : _replaceDict)
        for (auto& [index, stack] : slots)
            for (auto& m : stack) engine::Material::DestroyCopy(m.Get());
}

// The map key is a bare pointer that may outlive its renderer. The handle stored beside it tells
// whether the renderer still exists, and must be checked before the pointer is used.
void MaterialCollector::Assign(engine::Renderer* renderer, const MaterialArray& array) {
    auto raw = _rawSharedMats.find(renderer);
    if (raw != _rawSharedMats.end() && raw->second.renderer) renderer->sharedMaterials = array;
}

// In SharedMode the raw array is returned only while no renderer at all has been taken over. Once
// one has, asking for another clones that one too. The pointer leads into the collector's own
// maps, so do not keep it across Reset2Shared. Null for an unknown renderer.
const MaterialArray* MaterialCollector::GetMats(engine::Renderer* renderer) {
    if (SharedMode && _curRenderMats.empty()) {
        auto raw = _rawSharedMats.find(renderer);
        return raw == _rawSharedMats.end() ? nullptr : &raw->second.mats;
    }
    return TakeOver(renderer);
}

// Safe to repeat: a renderer already taken over gets its existing array back, with earlier appends
// and replacements in it. Edits made through the pointer reach the renderer only after Assign.
MaterialArray* MaterialCollector::TakeOver(engine::Renderer* renderer) {
    auto cur = _curRenderMats.find(renderer);
    if (cur != _curRenderMats.end()) return &cur->second;
    auto raw = _rawSharedMats.find(renderer);
    if (raw == _rawSharedMats.end()) {
        engine::Log::WarningF("[MaterialCollector]找不到{}的材质列表", NameOf(renderer));
        return nullptr;
    }
    MaterialArray copies = Clone(renderer, raw->second.mats);
    Assign(renderer, copies);
    return &(_curRenderMats[renderer] = std::move(copies));
}

// Makes one copy per source material, not per slot: {A, B, A} becomes {A', B', A'}, so a change to
// A' shows in both slots. Null slots stay null, which keeps the indices equal to those of the raw
// array.
MaterialArray MaterialCollector::Clone(engine::Renderer* renderer, const MaterialArray& shared) {
    MaterialArray out(shared.size());
    CopyMap& copies = _shared2InstMat[renderer];
    for (size_t i = shared.size(); i-- > 0;) {
        engine::Material* source = shared[i].Get();
        if (!source) continue;
        // A copy made earlier for this renderer is used again; it is made anew only if it has been
        // destroyed since.
        auto it = copies.find(source);
        if (it == copies.end() || !it->second)
            it = copies.insert_or_assign(source, engine::Handle<engine::Material>(Copy(source))).first;
        out[i] = it->second;
    }
    return out;
}

void MaterialCollector::CopyMats(const MaterialArray& source, MaterialArray& destination, engine::Material* material,
                                 int32_t index) {
    // Negative or too large an index means the end. With source {A, B}, index 1 gives {A, M, B},
    // while -1, 2 and 5 all give {A, B, M}. The destination must be one slot longer than the
    // source for everything to fit.
    const size_t at = index < 0 || static_cast<size_t>(index) > source.size() ? source.size() : size_t(index);
    for (size_t i = 0, s = 0; i < destination.size(); ++i)
        destination[i] =
            i == at ? engine::Handle<engine::Material>(material) : (s < source.size() ? source[s++] : nullptr);
}

int32_t MaterialCollector::AppendMat(engine::Renderer* renderer, engine::Material* material, int32_t index) {
    // Always on the renderer's own copies: building on the template's shared array would let later writes
    // reach every actor of the template.
    MaterialArray* current = TakeOver(renderer);
    // 0 is the id for no material, which Find also treats that way. A null material is refused
    // only after the renderer was taken over.
    if (!current || !material) return 0;
    MaterialArray grown(current->size() + 1);
    engine::Material* copy = Copy(material);
    CopyMats(*current, grown, copy, index);
    *current = std::move(grown);
    Assign(renderer, *current);
    const int32_t id = Add(copy);
    // Recording the renderer lets DestroyAppend work from the id alone, without the caller naming
    // it again.
    _appendMats[copy] = AppendEntry{engine::Handle<engine::Material>(copy), renderer};
    return id;
}

// Ids of materials that were not appended are ignored, so a replacement or a cloned slot cannot be
// removed this way.
void MaterialCollector::DestroyAppend(int32_t materialId) {
    engine::Material* material = Find(materialId);
    if (!material) return;
    auto owner = _appendMats.find(material);
    if (owner == _appendMats.end()) return;
    engine::Renderer* renderer = owner->second.renderer;
    _appendMats.erase(owner);
    auto cur = _curRenderMats.find(renderer);
    if (cur == _curRenderMats.end()) return;
    MaterialArray& array = cur->second;
    for (size_t i = array.size(); i-- > 0;) {
        if (array[i].Get() != material) continue;
        // The renderer gets the shorter array before the copy is destroyed, so it never shows a
        // dead material. Later slots move down by one, which is why replacements look up their
        // slot by material.
        array = RemoveAt(array, static_cast<int32_t>(i));
        Assign(renderer, array);
        Destroy(materialId);
        return;
    }
}

// Creates an empty stack when there is none; an empty stack counts as no replacement.
MaterialCollector::ReplaceStack& MaterialCollector::GetReplaceList(engine::Renderer* renderer, int32_t index) {
    return _replaceDict[renderer][index];
}

// What the slot shows without a replacement: the renderer's own copy of the raw material, or the
// raw material itself while no copy exists. The index counts slots of the raw array, and one
// outside it gives null.
engine::Material* MaterialCollector::RawOrCopy(engine::Renderer* renderer, int32_t index) {
    auto raw = _rawSharedMats.find(renderer);
    if (raw == _rawSharedMats.end() || index < 0 || static_cast<size_t>(index) >= raw->second.mats.size())
        return nullptr;
    engine::Material* material = raw->second.mats[static_cast<size_t>(index)].Get();
    auto copies = _shared2InstMat.find(renderer);
    if (copies != _shared2InstMat.end()) {
        auto it = copies->second.find(material);
        if (it != copies->second.end() && it->second) return it->second.Get();
    }
    return material;
}

bool MaterialCollector::ReplaceCurMat(engine::Renderer* renderer, int32_t index, engine::Material* material) {
    ReplaceStack& stack = GetReplaceList(renderer, index);
    // Must come before RawOrCopy. Taking over creates the copies, and without them RawOrCopy would
    // return the shared material, which the current array no longer holds.
    MaterialArray* current = TakeOver(renderer);
    if (!current) return false;
    engine::Material* raw = RawOrCopy(renderer, index);
    // The top of the stack is taken as what the renderer shows now, so callers must change the
    // stack only after this call. A null `material` means going back to the raw one.
    engine::Material* shown = stack.empty() ? raw : stack.back().Get();
    // By identity, not position: appended materials may have moved the slot.
    for (size_t i = current->size(); i-- > 0;) {
        if ((*current)[i].Get() != shown) continue;
        (*current)[i] = engine::Handle<engine::Material>(material ? material : raw);
        Assign(renderer, *current);
        return true;
    }
    return false;
}

int32_t MaterialCollector::ReplaceMat(engine::Renderer* renderer, engine::Material* material, int32_t index) {
    auto raw = _rawSharedMats.find(renderer);
    if (raw == _rawSharedMats.end()) return 0;
    const size_t count = raw->second.mats.size();
    // Checked against the raw array, not the current one. With two raw materials and one appended,
    // index 2 is refused; -1 is an error here, not the last slot as in AppendMat.
    if (index < 0 || static_cast<size_t>(index) >= count) {
        engine::Log::ErrorF("{}上的材质数量为{}，下标无效：{}", NameOf(renderer), count, index);
        return 0;
    }
    if (!material) return 0;
    engine::Material* copy = Copy(material);
    // On failure nothing has been recorded yet, so freeing the copy is the only thing to undo.
    if (!ReplaceCurMat(renderer, index, copy)) {
        engine::Material::DestroyCopy(copy);
        return 0;
    }
    // Pushed only now, because ReplaceCurMat had to find the previous top on the renderer.
    GetReplaceList(renderer, index).emplace_back(copy);
    _replacedMats.insert(copy);
    return Add(copy);
}

void MaterialCollector::CancelReplace(engine::Renderer* renderer, int32_t index, int32_t materialId) {
    auto slots = _replaceDict.find(renderer);
    if (slots == _replaceDict.end()) return;
    auto found = slots->second.find(index);
    if (found == slots->second.end()) return;
    ReplaceStack& stack = found->second;
    for (size_t i = stack.size(); i-- > 0;) {
        engine::Material* entry = stack[i].Get();
        // Entries whose material is already gone have no id to compare and are passed over.
        if (!entry || entry->GetInstanceID() != materialId) continue;
        // Only the top entry is visible. With {M1, M2}, cancelling M1 just drops it from the
        // stack; cancelling M2 shows M1 again, or the raw material if M1 went first. The entry is
        // erased afterwards because ReplaceCurMat still looks for it as the top.
        if (i + 1 == stack.size()) ReplaceCurMat(renderer, index, i > 0 ? stack[i - 1].Get() : nullptr);
        stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
        // Registered or not (a registry entry removed by hand), the copy is the collector's to free.
        _replacedMats.erase(entry);
        if (!Destroy(materialId)) engine::Material::DestroyCopy(entry);
        return;
    }
}

// Renderers go back to the raw arrays before any copy is destroyed. The raw arrays themselves are
// kept, so the next TakeOver starts again from them. All registered ids end here, including those
// that callers added themselves.
void MaterialCollector::Reset2Shared() {
    for (auto& [renderer, raw] : _rawSharedMats)
        if (raw.renderer) renderer->sharedMaterials = raw.mats;
    _curRenderMats.clear();
    for (auto& [renderer, copies] : _shared2InstMat)
        for (auto& [shared, copy] : copies) engine::Material::DestroyCopy(copy.Get());
    _shared2InstMat.clear();
    for (auto& [key, entry] : _appendMats) engine::Material::DestroyCopy(entry.material.Get());
    _appendMats.clear();
    for (auto& [renderer, slots] : _replaceDict)
        for (auto& [index, stack] : slots)
            for (auto& m : stack) engine::Material::DestroyCopy(m.Get());
    _replaceDict.clear();
    _id2Mat.clear();
    _replacedMats.clear();
}

// The key is a bare pointer, so the handle must still refer to the same material for the answer to
// be true.
bool MaterialCollector::IsAppendMat(const engine::Material* material) const {
    if (!material) return false;
    auto it = _appendMats.find(material);
    return it != _appendMats.end() && it->second.material == material;
}

bool MaterialCollector::IsReplacedMat(const engine::Material* material) const {
    return material && _replacedMats.count(material) > 0;
}

// Registers the material itself, without copying it. Adding it twice gives the same id, and an
// existing entry is replaced only when its material is gone.
int32_t MaterialCollector::Add(engine::Material* material) {
    if (!material) return 0;
    const int32_t id = material->GetInstanceID();
    auto it = _id2Mat.find(id);
    if (it == _id2Mat.end() || !it->second) _id2Mat.insert_or_assign(id, engine::Handle<engine::Material>(material));
    return id;
}

engine::Material* MaterialCollector::Find(int32_t materialId) const {
    if (materialId == 0) return nullptr;
    auto it = _id2Mat.find(materialId);
    return it == _id2Mat.end() ? nullptr : it->second.Get();
}

// True means the id was registered, even if its material was already gone. Renderer arrays and
// replacement stacks are not touched here, so callers take the material out of the array first.
bool MaterialCollector::Destroy(int32_t materialId) {
    auto it = _id2Mat.find(materialId);
    if (it == _id2Mat.end()) return false;
    engine::Material* material = it->second.Get();
    _id2Mat.erase(it);
    if (material) {
        _replacedMats.erase(material);
        engine::Material::DestroyCopy(material);
    }
    return true;
}

// Forgets the id but leaves the material alive and, if it is a replacement, still marked as one.
bool MaterialCollector::Remove(int32_t materialId) { return _id2Mat.erase(materialId) > 0; }

// An unknown id is never the same as anything, not even as a null material.
bool MaterialCollector::IsSame(int32_t materialId, const engine::Material* material) const {
    engine::Material* found = Find(materialId);
    return found && found == material;
}

// Writes to the registered material itself, so an id that stands for a shared material changes it
// for every renderer using it.
void MaterialCollector::ModifyProp(int32_t materialId, std::string_view name, float value) {
    if (engine::Material* m = Find(materialId)) m->SetFloat(name, value);
}

void MaterialCollector::ModifyProp(int32_t materialId, std::string_view name, const engine::Color& value) {
    if (engine::Material* m = Find(materialId)) m->SetColor(name, value);
}

void MaterialCollector::ModifyProp(int32_t materialId, std::string_view name, const glm::vec4& value) {
    if (engine::Material* m = Find(materialId)) m->SetVector(name, value);
}

void MaterialCollector::ModifyProp(int32_t materialId, std::string_view name, engine::Texture* value) {
    if (engine::Material* m = Find(materialId)) m->SetTexture(name, engine::Handle<engine::Texture>(value));
}

float MaterialCollector::GetFloatProp(int32_t materialId, std::string_view name) const {
    engine::Material* m = Find(materialId);
    return m ? m->GetFloat(name) : 0.0f;
}

// A missing material answers (0, 0, 0, 1), not the zero colour.
engine::Color MaterialCollector::GetColorProp(int32_t materialId, std::string_view name) const {
    engine::Material* m = Find(materialId);
    return m ? engine::Color(m->GetColor(name)) : engine::Color(0, 0, 0, 1);
}

glm::vec4 MaterialCollector::GetVectorProp(int32_t materialId, std::string_view name) const {
    engine::Material* m = Find(materialId);
    return m ? m->GetVector(name) : glm::vec4(0.0f);
}

engine::Texture* MaterialCollector::GetTextureProp(int32_t materialId, std::string_view name) const {
    engine::Material* m = Find(materialId);
    return m ? m->GetTexture(name) : nullptr;
}

bool MaterialCollector::IsKeywordEnabled(int32_t materialId, std::string_view keyword) const {
    engine::Material* m = Find(materialId);
    return m && m->IsKeywordEnabled(keyword);
}

void MaterialCollector::ModifyKeyword(int32_t materialId, std::string_view keyword, bool enabled) {
    engine::Material* m = Find(materialId);
    if (!m) return;
    if (enabled) {
        m->EnableKeyword(keyword);
    } else {
        m->DisableKeyword(keyword);
    }
}

void MaterialCollector::SetRendererMats(engine::Renderer* renderer, MaterialArray materials) {
    if (!renderer) return;
    auto raw = _rawSharedMats.find(renderer);
    // A list can be set only for a renderer that is new or was emptied by RemoveRendererMats, so
    // swapping lists takes a remove and then a set.
    if (raw != _rawSharedMats.end() && !raw->second.mats.empty()) {
        engine::Log::ErrorF("{}已经有材质列表了，不能重复设置", NameOf(renderer));
        return;
    }
    // Copied to the renderer first, since the next line moves the list away.
    renderer->sharedMaterials = materials;
    _rawSharedMats[renderer] = RawEntry{engine::Handle<engine::Renderer>(renderer), std::move(materials)};
    // A renderer that had its own copies gets new ones from the new list at once. The raw entry
    // must already be in place, because TakeOver clones from it.
    if (_curRenderMats.erase(renderer) > 0) TakeOver(renderer);
}

void MaterialCollector::RemoveRendererMats(engine::Renderer* renderer) {
    auto raw = _rawSharedMats.find(renderer);
    if (raw == _rawSharedMats.end()) return;
    // The entry stays with an empty list, which lets SetRendererMats fill it again. The current
    // array is left too, and tells SetRendererMats that this renderer needs its own copies.
    raw->second.mats.clear();
    if (raw->second.renderer) renderer->sharedMaterials.clear();
}

namespace {
MaterialArray ReadShared(engine::Renderer* renderer) { return renderer ? renderer->sharedMaterials : MaterialArray{}; }
MaterialArray ReadOwn(engine::Renderer* renderer) { return renderer ? renderer->materials() : MaterialArray{}; }
}  // namespace

// Until SetMode picks otherwise, Get reads the shared arrays.
MatGetter::Reader MatGetter::_getter = &ReadShared;

// The reader is a static member, so one call switches it for every user of Get.
void MatGetter::SetMode(bool isPlaying) {
    if (isPlaying == _isPlaying) return;
    _isPlaying = isPlaying;
    _getter = isPlaying ? &ReadOwn : &ReadShared;
}

MaterialArray MatGetter::Get(engine::Renderer* renderer) { return _getter ? _getter(renderer) : MaterialArray{}; }

}  // namespace YarvGame::Actor
