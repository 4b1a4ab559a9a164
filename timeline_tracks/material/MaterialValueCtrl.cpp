/*
 * Drives material properties and shader keywords while a timeline clip plays, and puts the
 * recorded state back when it ends. OnFirstFrame takes the renderers, OnEnterClip records the
 * starting values and switches keywords, ProcessFrame blends from the recorded values towards each
 * operation's target, and OnLeaveClip restores them. The records are keyed by material instance id
 * and also hold a handle, so that an id is trusted only while it still leads to the same material.
 * A second set of values remembers what was last written, which lets unchanged frames skip the
 * material update.
 */
#include "timeline_tracks/material/MaterialValueCtrl.h"

#include <algorithm>
#include <cmath>

#include "timeline/player/YarvTmlPool.h"

namespace YarvTimeline {

namespace {

// A write that moves a float by less than this is not worth the material update.
constexpr float kFloatStep = 0.002f;
// Compared with a squared distance, so it stands for a change of about 0.00001 in length.
constexpr float kVectorStep = 9.9999994e-11f;

// Rounds to four decimals, working in double so that the scaling loses nothing: 0.123456 becomes
// 1234.56, then 1235, then 0.1235.
float Rounded4(float v) { return static_cast<float>(std::nearbyint(static_cast<double>(v) * 10000.0) / 10000.0); }

float SquaredDistance(const glm::vec4& a, const glm::vec4& b) {
    const glm::vec4 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
}

// One second into a four-second clip gives 0.25. A clip without a duration stays at 0, which
// avoids the division by zero.
float NormalizedTime(engine::Playable clip) {
    const double duration = clip.GetDuration();
    return duration > 0 ? static_cast<float>(clip.GetTime() / duration) : 0.0f;
}

}  // namespace

// Keeps only the renderers from the map; the material arrays are read later, in RecordOriValues,
// so until OnEnterClip has run ProcessFrame finds no arrays and writes nothing. A null shader list
// becomes an empty one, which Chosen takes as no restriction.
void MaterialValueCtrl::OnFirstFrame(const RendererMaterials& orgMatData, const std::vector<std::string>* chooseShaders,
                                     bool useMultiMats) {
    _orgRenders.clear();
    _orgRenders.reserve(orgMatData.size());
    for (const auto& [id, entry] : orgMatData) _orgRenders.push_back(entry.renderer);
    _orgMats.clear();
    _orgMats.reserve(orgMatData.size());
    m_chooseShaders = chooseShaders ? *chooseShaders : std::vector<std::string>{};
    m_useMultiMats = useMultiMats;
}

// Recording must come before the keyword loop, otherwise the records would hold the clip's own
// keyword states and OnLeaveClip would restore those. Last written values are dropped so that the
// first frame of the clip writes each value whatever an earlier run left behind.
void MaterialValueCtrl::OnEnterClip(const std::vector<MaterialOperationData>& materialOperations) {
    _curValues.clear();
    RecordOriValues(materialOperations);
    for (const MaterialOperationData& op : materialOperations) {
        if (op.opType != MaterialOperationType::ControlKeyword || op.shaderProperty.empty()) continue;
        for (const MaterialArray& mats : _orgMats)
            for (const auto& m : mats) TrySetKeyword(m.Get(), op.shaderProperty, op.boolValue);
    }
}

// Reads every renderer's current arrays, then notes the present value of each property or keyword
// the operations name. Nothing is written to a material here, so two operations on one property
// record the same starting value.
void MaterialValueCtrl::RecordOriValues(const std::vector<MaterialOperationData>& materialOperations) {
    _orgMats.resize(_orgRenders.size());
    for (size_t i = 0; i < _orgRenders.size(); ++i) {
        // The arrays now shown already hold what the mixer put in place for this clip.
        engine::Renderer* r = _orgRenders[i].Get();
        // A renderer that is gone gets an empty array, which keeps both lists at the same index.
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
                    rec.states[name] = m->IsKeywordEnabled(name);
                    continue;
                }
                // Properties the shader lacks get no record, and SetSingleMatValueBySetWay later
                // leaves a property without a record alone.
                if (op.opType != MaterialOperationType::SetValue || !m->HasProperty(name)) continue;
                Record& rec = _orgValues[m->GetInstanceID()];
                // An id that now leads to another material starts a fresh record; values noted for
                // the earlier one must not be restored onto this one.
                if (rec.material.Get() != m) rec = Record{handle, {}};
                switch (op.valueType) {
                    case MatValueType::FLOAT: rec.values.Floats[name] = m->GetFloat(name); break;
                    case MatValueType::COLOR: rec.values.Colors[name] = m->GetColor(name); break;
                    case MatValueType::Vector4: rec.values.Vector4s[name] = m->GetVector(name); break;
                    case MatValueType::Texture:
                        rec.values.Textures[name] = engine::Handle<engine::Texture>(m->GetTexture(name));
                        break;
                }
            }
        }
    }
}

// The curve is evaluated once per operation and the factor shared by all renderers. Keyword
// operations are skipped, since they are set once on entry.
void MaterialValueCtrl::ProcessFrame(engine::Playable clipPlayable,
                                     const std::vector<MaterialOperationData>& materialOperations) {
    const float t = NormalizedTime(clipPlayable);
    for (const MaterialOperationData& op : materialOperations) {
        if (op.opType != MaterialOperationType::SetValue || op.shaderProperty.empty()) continue;
        const float factor = op.factorCurve.Evaluate(t);
        for (size_t i = 0; i < _orgRenders.size() && i < _orgMats.size(); ++i)
            TrySetValueBySetWay(_orgMats[i], op, factor);
    }
}

// A material passes when its shader's name contains any of the listed parts, so "Toon" accepts
// "Game/Toon/Face". Without the multi-material mode or a list everything passes, even a null
// material, which is why SetSingleMatValueBySetWay checks for null again.
bool MaterialValueCtrl::Chosen(const engine::Material* material) const {
    if (!m_useMultiMats || m_chooseShaders.empty()) return true;
    if (!material) return false;
    const std::string& shader = YarvTmlPool::GetShaderName(material->shader.Get());
    return std::any_of(m_chooseShaders.begin(), m_chooseShaders.end(),
                       [&](const std::string& part) { return shader.find(part) != std::string::npos; });
}

void MaterialValueCtrl::TrySetValueBySetWay(const MaterialArray& materials, const MaterialOperationData& operation,
                                            float factor) {
    for (const auto& handle : materials) {
        engine::Material* m = handle.Get();
        if (Chosen(m)) SetSingleMatValueBySetWay(operation, factor, m);
    }
}

// Blends from the recorded value and not from the one now on the material, so the result depends
// on the factor alone and does not drift from frame to frame.
void MaterialValueCtrl::SetSingleMatValueBySetWay(const MaterialOperationData& operation, float factor,
                                                  engine::Material* material) {
    const std::string& name = operation.shaderProperty;
    if (!material || !material->HasProperty(name)) return;
    auto rec = _orgValues.find(material->GetInstanceID());
    if (rec == _orgValues.end() || rec->second.material.Get() != material) return;
    const MatValues& org = rec->second.values;
    MatValues& cur = _curValues[material->GetInstanceID()];
    // Numbers and colours never overshoot their target, even where the curve leaves 0..1. The
    // texture case below uses the unclamped factor.
    const float a = std::clamp(factor, 0.0f, 1.0f);
    switch (operation.valueType) {
        case MatValueType::FLOAT: {
            auto o = org.Floats.find(name);
            if (o == org.Floats.end()) return;
            // With 2 recorded, a target of 6 and a factor of 0.25 this gives 3.
            const float v = o->second + a * (operation.floatValue - o->second);
            auto c = cur.Floats.find(name);
            // The comparison is with the last value written, so small steps add up: after 0, a
            // value of 0.0015 is skipped but 0.003 is written.
            if (c != cur.Floats.end() && std::fabs(c->second - v) < kFloatStep) return;
            material->SetFloat(name, Rounded4(v));
            if (c != cur.Floats.end())
                c->second = v;
            else
                cur.Floats.emplace(name, v);
            return;
        }
        case MatValueType::COLOR:
        // Both kinds are blended as four components; the flag only picks the maps, the target and
        // the setter.
        case MatValueType::Vector4: {
            const bool color = operation.valueType == MatValueType::COLOR;
            const auto& orgMap = color ? org.Colors : org.Vector4s;
            auto o = orgMap.find(name);
            if (o == orgMap.end()) return;
            const glm::vec4 target = color ? glm::vec4(operation.colorValue) : operation.vectorValue;
            const glm::vec4 v = o->second + (target - o->second) * a;
            auto& curMap = color ? cur.Colors : cur.Vector4s;
            auto c = curMap.find(name);
            if (c != curMap.end() && SquaredDistance(c->second, v) < kVectorStep) return;
            if (color)
                material->SetColor(name, v);
            else
                material->SetVector(name, v);
            if (c != curMap.end())
                c->second = v;
            else
                curMap.emplace(name, v);
            return;
        }
        // Textures cannot be blended, so the factor switches between them: 0.6 or 1.2 shows the
        // operation's texture, 0.3 or 1.7 the recorded one.
        case MatValueType::Texture: {
            auto o = org.Textures.find(name);
            if (o == org.Textures.end()) return;
            // Halves round to even, so exactly 0.5 and 1.5 show the recorded texture.
            const engine::Handle<engine::Texture> tex =
                std::nearbyint(factor) == 1.0f ? operation.textureValue : o->second;
            auto c = cur.Textures.find(name);
            if (c != cur.Textures.end() && c->second == tex) return;
            material->SetTexture(name, tex);
            if (c != cur.Textures.end())
                c->second = tex;
            else
                cur.Textures.emplace(name, tex);
            return;
        }
    }
}

// Undoes the operations by name from the records made on entry, so it needs the same operations
// that OnEnterClip was given. Keywords return to their recorded state, which may have been on or
// off, rather than to the opposite of what the clip set.
void MaterialValueCtrl::OnLeaveClip(const std::vector<MaterialOperationData>& materialOperations) {
    for (const MaterialOperationData& op : materialOperations) {
        if (op.opType == MaterialOperationType::ControlKeyword) {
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

// Walks the records instead of the renderers' arrays, so a material is restored even if its
// renderer shows others by now. Materials that no longer exist are passed over. Chosen is not
// asked, because a material it excluded merely gets its own recorded value again.
void MaterialValueCtrl::TrySetValueBackBySetWay(MatValueType valueType, const std::string& name) {
    for (const auto& [id, rec] : _orgValues) {
        engine::Material* m = rec.material.Get();
        if (!m) continue;
        const MatValues& v = rec.values;
        switch (valueType) {
            case MatValueType::FLOAT:
                if (auto it = v.Floats.find(name); it != v.Floats.end()) m->SetFloat(name, it->second);
                break;
            case MatValueType::COLOR:
                if (auto it = v.Colors.find(name); it != v.Colors.end()) m->SetColor(name, it->second);
                break;
            case MatValueType::Vector4:
                if (auto it = v.Vector4s.find(name); it != v.Vector4s.end()) m->SetVector(name, it->second);
                break;
            case MatValueType::Texture:
                if (auto it = v.Textures.find(name); it != v.Textures.end()) m->SetTexture(name, it->second);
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

// Null when nothing was recorded or when the id belongs to a different material by now. The
// pointer leads into the record map, so it must not be kept once the records change.
const MaterialValueCtrl::MatValues* MaterialValueCtrl::RecordOf(const engine::Material* material) const {
    if (!material) return nullptr;
    auto it = _orgValues.find(material->GetInstanceID());
    return it != _orgValues.end() && it->second.material.Get() == material ? &it->second.values : nullptr;
}

}  // namespace YarvTimeline
