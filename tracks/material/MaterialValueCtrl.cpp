/*
 * Blends material floats, colours, vectors and textures between a recorded value and an
 * operation's target, and switches shader keywords for the length of a clip. The calls go
 * OnFirstFrame, then OnEnterClip, ProcessFrame once per frame, and OnLeaveClip. Entry takes the
 * material arrays from the renderers and fills _orgValues and m_orgVals_keyword; frames write only
 * where entry left a record, and the leave reads those same records to put values back. Every
 * blend starts from the recorded value rather than from the last written one, so frames can be
 * skipped or repeated without drift.
 */
#include "tracks/material/MaterialValueCtrl.h"

#include <algorithm>
#include <cmath>

#include "timeline/player/YarvTmlPool.h"

namespace YarvTimeline {

namespace {

// A write that moves a float by less than this is not worth the material update.
constexpr float kFloatStep = 0.002f;
// Compared with a squared distance, so the actual threshold is its root: a vector or colour has to
// move by about 0.00001 before it is written again.
constexpr float kVectorStep = 9.9999994e-11f;

// Rounds to four decimals, working in double so the scaling adds no float error: 0.33337 becomes
// 3333.7, then 3334, then 0.3334.
float Rounded4(float v) { return static_cast<float>(std::nearbyint(static_cast<double>(v) * 10000.0) / 10000.0); }

float SquaredDistance(const glm::vec4& a, const glm::vec4& b) {
    const glm::vec4 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
}

// Time 1 in a clip of duration 4 gives 0.25. A zero duration gives 0 instead of a division by
// zero, so such a clip reads its curves at their start.
float NormalizedTime(engine::Playable clip) {
    const double duration = clip.GetDuration();
    return duration > 0 ? static_cast<float>(clip.GetTime() / duration) : 0.0f;
}

}  // namespace

void MaterialValueCtrl::OnFirstFrame(const RendererMaterials& orgMatData, const std::vector<std::string>* chooseShaders,
                                     bool useMultiMats) {
    _orgRenders.clear();
    _orgRenders.reserve(orgMatData.size());
    for (const auto& [id, entry] : orgMatData) _orgRenders.push_back(entry.renderer);
    // Left empty until the next entry fills it; ProcessFrame bounds its loop by this size too, so
    // a frame that comes before any entry writes nothing.
    _orgMats.clear();
    _orgMats.reserve(orgMatData.size());
    // A null list is stored as an empty one, which Chosen takes as no filter.
    m_chooseShaders = chooseShaders ? *chooseShaders : std::vector<std::string>{};
    m_useMultiMats = useMultiMats;
}

void MaterialValueCtrl::OnEnterClip(const std::vector<MaterialOperationData>& materialOperations) {
    // The leave puts recorded values back without updating cur, so cur may no longer match the
    // material. Clearing the flags makes the first write of this clip go through however close it
    // is to cur.
    for (auto& [id, rec] : _orgValues) {
        for (auto& [name, v] : rec.values.Floats) v.written = false;
        for (auto& [name, v] : rec.values.Colors) v.written = false;
        for (auto& [name, v] : rec.values.Vector4s) v.written = false;
        for (auto& [name, v] : rec.values.Textures) v.written = false;
    }
    // Has to come before the keyword loop: it refills _orgMats, which that loop walks, and it
    // reads each keyword's state before the loop changes it.
    RecordOriValues(materialOperations);
    for (const MaterialOperationData& op : materialOperations) {
        if (op.opType != MaterialOperationType::ControlKeyword || op.shaderProperty.empty()) continue;
        // Keywords go to every material of every renderer; the shader filter in Chosen applies to
        // values only.
        for (const MaterialArray& mats : _orgMats)
            for (const auto& m : mats) TrySetKeyword(m.Get(), op.shaderProperty, op.boolValue);
    }
}

void MaterialValueCtrl::RecordOriValues(const std::vector<MaterialOperationData>& materialOperations) {
    _orgMats.resize(_orgRenders.size());
    for (size_t i = 0; i < _orgRenders.size(); ++i) {
        // The arrays now shown already hold what the mixer put in place for this clip.
        engine::Renderer* r = _orgRenders[i].Get();
        // A renderer that is gone gets an empty array, which keeps _orgMats index for index with
        // _orgRenders.
        _orgMats[i] = r ? r->sharedMaterials : MaterialArray{};
    }
    for (const MaterialOperationData& op : materialOperations) {
        if (op.shaderProperty.empty()) continue;
        const std::string& name = op.shaderProperty;
        for (const MaterialArray& mats : _orgMats) {
            for (const auto& handle : mats) {
                engine::Material* m = handle.Get();
                if (!m) continue;
                if (op.opType == MaterialOperationType::ControlKeyword) {
                    KeywordRecord& rec = m_orgVals_keyword[m->GetInstanceID()];
                    rec.material = handle;
                    // Overwritten at each entry, so the leave restores the state found at the
                    // latest one. A material shared by two renderers is read twice with the same
                    // result, since nothing is written during recording.
                    rec.states[name] = m->IsKeywordEnabled(name);
                    continue;
                }
                if (op.opType != MaterialOperationType::SetValue || !m->HasProperty(name)) continue;
                Record& rec = _orgValues[m->GetInstanceID()];
                // A new record, or one whose id now belongs to another material, starts over with
                // no values. For the same material, names recorded by earlier clips stay.
                if (rec.material.Get() != m) rec = Record{handle, {}};
                switch (op.valueType) {
                    case MatValueType::FLOAT: rec.values.Floats[name].org = m->GetFloat(name); break;
                    case MatValueType::COLOR: rec.values.Colors[name].org = m->GetColor(name); break;
                    case MatValueType::Vector4: rec.values.Vector4s[name].org = m->GetVector(name); break;
                    case MatValueType::Texture:
                        rec.values.Textures[name].org = engine::Handle<engine::Texture>(m->GetTexture(name));
                        break;
                }
            }
        }
    }
}

void MaterialValueCtrl::ProcessFrame(engine::Playable clipPlayable,
                                     const std::vector<MaterialOperationData>& materialOperations) {
    const float t = NormalizedTime(clipPlayable);
    // Each operation's name hashed and curve read once; then each material is looked up once for all of them.
    // A material's writes keep the operations' order, and no write reaches another material, so this ends
    // where going operation by operation over every material would.
    _frameOps.clear();
    for (const MaterialOperationData& op : materialOperations) {
        if (op.opType != MaterialOperationType::SetValue || op.shaderProperty.empty()) continue;
        // The entry points into materialOperations, and its name is a view of the operation's
        // string, so it is good only during this call; the list is cleared before it is filled
        // again.
        _frameOps.push_back({&op, HashedName(op.shaderProperty), op.factorCurve.Evaluate(t)});
    }
    if (_frameOps.empty()) return;
    for (size_t i = 0; i < _orgRenders.size() && i < _orgMats.size(); ++i)
        for (const auto& handle : _orgMats[i]) {
            engine::Material* m = handle.Get();
            if (!m || !Chosen(m)) continue;
            // A record exists only for a material that had the property when it was entered, and a setter of a
            // property the shader does not declare does nothing, so the property is not looked up again each
            // frame.
            auto rec = _orgValues.find(m->GetInstanceID());
            // The handle is compared as well as the id, so a record left by a different material
            // under the same id is never used.
            if (rec == _orgValues.end() || rec->second.material.Get() != m) continue;
            for (const FrameOperation& f : _frameOps)
                SetSingleMatValueBySetWay(*f.operation, f.name, f.factor, m, rec->second.values);
        }
}

bool MaterialValueCtrl::Chosen(const engine::Material* material) const {
    if (!m_useMultiMats || m_chooseShaders.empty()) return true;
    if (!material) return false;
    // A listed text matches anywhere in the shader name: "Lit" accepts "Custom/LitHair". An empty
    // entry accepts every shader.
    const std::string& shader = YarvTmlPool::GetShaderName(material->shader.Get());
    return std::any_of(m_chooseShaders.begin(), m_chooseShaders.end(),
                       [&](const std::string& part) { return shader.find(part) != std::string::npos; });
}

void MaterialValueCtrl::SetSingleMatValueBySetWay(const MaterialOperationData& operation, const HashedName& name,
                                                  float factor, engine::Material* material, MatValues& values) {
    const std::string& prop = operation.shaderProperty;
    // Only numeric blends use the clamped factor; the texture case tests the raw one.
    const float a = std::clamp(factor, 0.0f, 1.0f);
    switch (operation.valueType) {
        case MatValueType::FLOAT: {
            auto it = values.Floats.find(name);
            if (it == values.Floats.end()) return;
            Value<float>& slot = it->second;
            // With 2 recorded, a target of 6 and a factor of 0.25, this gives 3.
            const float v = slot.org + a * (operation.floatValue - slot.org);
            if (slot.written && std::fabs(slot.cur - v) < kFloatStep) return;
            material->SetFloat(prop, Rounded4(v));
            // Keeps the unrounded value, and only when a write happens, so slow changes add up:
            // after 0.5, 0.5015 is skipped but 0.503 is written.
            slot.cur = v;
            slot.written = true;
            return;
        }
        case MatValueType::COLOR:
        case MatValueType::Vector4: {
            const bool color = operation.valueType == MatValueType::COLOR;
            // Colours and vectors are recorded in separate maps, so one name used as both keeps
            // two independent slots.
            auto& map = color ? values.Colors : values.Vector4s;
            auto it = map.find(name);
            if (it == map.end()) return;
            Value<glm::vec4>& slot = it->second;
            const glm::vec4 target = color ? glm::vec4(operation.colorValue) : operation.vectorValue;
            const glm::vec4 v = slot.org + (target - slot.org) * a;
            if (slot.written && SquaredDistance(slot.cur, v) < kVectorStep) return;
            if (color)
                material->SetColor(prop, v);
            else
                material->SetVector(prop, v);
            slot.cur = v;
            slot.written = true;
            return;
        }
        // Textures cannot be blended, so the factor selects one: 0.6 or 1.4 shows the operation's
        // texture, while 0.4 or 2 shows the recorded one.
        case MatValueType::Texture: {
            auto it = values.Textures.find(name);
            if (it == values.Textures.end()) return;
            Value<engine::Handle<engine::Texture>>& slot = it->second;
            // Halves round to even, so exactly 0.5 and 1.5 show the recorded texture.
            const engine::Handle<engine::Texture> tex =
                std::nearbyint(factor) == 1.0f ? operation.textureValue : slot.org;
            if (slot.written && slot.cur == tex) return;
            material->SetTexture(prop, tex);
            slot.cur = tex;
            slot.written = true;
            return;
        }
    }
}

void MaterialValueCtrl::OnLeaveClip(const std::vector<MaterialOperationData>& materialOperations) {
    for (const MaterialOperationData& op : materialOperations) {
        if (op.opType == MaterialOperationType::ControlKeyword) {
            // Goes through all recorded materials, not just those now on the renderers, so one
            // swapped out during the clip gets its keyword back too.
            for (const auto& [id, rec] : m_orgVals_keyword) {
                engine::Material* m = rec.material.Get();
                auto s = rec.states.find(op.shaderProperty);
                if (m && s != rec.states.end()) TrySetKeyword(m, op.shaderProperty, s->second);
            }
        } else if (op.opType == MaterialOperationType::SetValue) {
            TrySetValueBackBySetWay(op.valueType, op.shaderProperty);
        }
    }
}

// Writes to every live material with a record under this name and type, whatever the shader filter
// says. Records are kept afterwards.
void MaterialValueCtrl::TrySetValueBackBySetWay(MatValueType valueType, const std::string& name) {
    for (const auto& [id, rec] : _orgValues) {
        engine::Material* m = rec.material.Get();
        if (!m) continue;
        const MatValues& v = rec.values;
        switch (valueType) {
            case MatValueType::FLOAT:
                if (auto it = v.Floats.find(name); it != v.Floats.end()) m->SetFloat(name, it->second.org);
                break;
            case MatValueType::COLOR:
                if (auto it = v.Colors.find(name); it != v.Colors.end()) m->SetColor(name, it->second.org);
                break;
            case MatValueType::Vector4:
                if (auto it = v.Vector4s.find(name); it != v.Vector4s.end()) m->SetVector(name, it->second.org);
                break;
            case MatValueType::Texture:
                if (auto it = v.Textures.find(name); it != v.Textures.end()) m->SetTexture(name, it->second.org);
                break;
        }
    }
}

void MaterialValueCtrl::TrySetKeyword(engine::Material* material, const std::string& keyword, bool enable) {
    if (!material) return;
    if (enable)
        material->EnableKeyword(keyword);
    else
        material->DisableKeyword(keyword);
}

const MaterialValueCtrl::MatValues* MaterialValueCtrl::RecordOf(const engine::Material* material) const {
    if (!material) return nullptr;
    auto it = _orgValues.find(material->GetInstanceID());
    // The pointer leads into _orgValues, so what it shows changes with later entries and frames.
    return it != _orgValues.end() && it->second.material.Get() == material ? &it->second.values : nullptr;
}

}  // namespace YarvTimeline
