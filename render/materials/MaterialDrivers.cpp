/*
 * Two components push their fields into shader properties. The dissolve group sends everything in
 * Start and keeps a copy of each sent value, so that Update writes only what differs from its
 * copy. The coordinate component reads a window from its materials when enabled, rewrites it on
 * each update shifted by the object's position, and puts the window it read back when disabled.
 */
#include "render/materials/MaterialDrivers.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace YarvGame::Rendering {

namespace {

// The single-precision value just below 1e-10: vectors closer than this count as equal.
constexpr float kVectorEpsilon = 9.99999944e-11f;

// Compares the squared distance, so the limit on the distance itself is about 0.00001: a change of
// 0.001 in one component gives 1e-6 and counts, one of 0.000001 gives 1e-12 and does not.
bool Moved(const glm::vec4& a, const glm::vec4& b) {
    const glm::vec4 d = a - b;
    return glm::dot(d, d) >= kVectorEpsilon;
}

const char* RangeName(TextureType type) {
    return type == TextureType::MaskTexture ? "_MaskTex_Range" : "_MainTex_Range";
}
const char* DirName(TextureType type) { return type == TextureType::MaskTexture ? "_MaskTex_Dir" : "_MainTex_Dir"; }

bool TakesPart(const engine::Material& m) {
    return m.HasProperty("_MainTex_Range") && m.HasProperty("_MainTex_Dir") && m.HasProperty("_MaskTex_Range") &&
           m.HasProperty("_MaskTex_Dir");
}

// The material holds the choice as a float, so it is rounded: 0.9999 gives 1, where a plain cast
// would give 0.
int32_t Direction(const engine::Material& m, TextureType type) {
    return static_cast<int32_t>(std::lround(m.GetFloat(DirName(type))));
}

// The two world coordinates of `p` the direction value picks.
glm::vec2 Axes(const glm::vec3& p, int32_t direction) {
    if (direction == 1) return {p.x, p.y};
    if (direction == 2) return {p.y, p.z};
    return {p.x, p.z};
}

}  // namespace

void ZQDissolveMatGroup::SetFloat(const char* name, float value) {
    for (auto& m : mats)
        if (m) m->SetFloat(name, value);
}

void ZQDissolveMatGroup::SetVector(const char* name, const glm::vec4& value) {
    for (auto& m : mats)
        if (m) m->SetVector(name, value);
}

void ZQDissolveMatGroup::DoX() {
    SetFloat("_X_ON", 1.0f);
    SetFloat("_Z_ON", 0.0f);
    m_x = x;
    m_z = z;
}

void ZQDissolveMatGroup::DoZ() {
    SetFloat("_X_ON", 0.0f);
    SetFloat("_Z_ON", 1.0f);
    m_x = x;
    m_z = z;
}

void ZQDissolveMatGroup::Start() {
    m_dissolveRange = DissolveRange;
    m_dissolveWidth = DissolveWidth;
    m_speedX = SpeedX;
    m_speedY = SpeedY;
    m_centerPosition = CenterPosition;
    m_rangeLimit = RangeLimit;
    m_rimPower = RimPower;
    SetFloat("_DissolveRange", DissolveRange);
    SetFloat("_DissolveWidth", DissolveWidth);
    SetFloat("_SpeedX", SpeedX);
    SetFloat("_SpeedY", SpeedY);
    SetVector("_CenterPosition", CenterPosition);
    SetVector("_RangeLimit", RangeLimit);
    SetFloat("_RimPower", RimPower);
    // One axis alone ends up on: with both flags set or neither, X wins and the flags are
    // corrected to match. Update does not look at them, so a later switch needs DoX or DoZ.
    if (x && !z) {
        DoX();
    } else if (z && !x) {
        DoZ();
    } else {
        x = true;
        z = false;
        DoX();
    }
}

void ZQDissolveMatGroup::Update() {
    // Clamped in the fields themselves and before the comparison: an animation that runs from 1.2
    // to 1.3 leaves DissolveRange at 1 both times and causes one write at most.
    DissolveRange = std::clamp(DissolveRange, 0.0f, 1.0f);
    SpeedX = std::max(SpeedX, 0.0f);
    RimPower = std::clamp(RimPower, -1.0f, 1.0f);
    auto send = [this](float value, float& last, const char* name) {
        if (value == last) return;
        last = value;
        SetFloat(name, value);
    };
    send(DissolveRange, m_dissolveRange, "_DissolveRange");
    send(DissolveWidth, m_dissolveWidth, "_DissolveWidth");
    send(SpeedX, m_speedX, "_SpeedX");
    send(SpeedY, m_speedY, "_SpeedY");
    if (Moved(CenterPosition, m_centerPosition)) {
        // The copy moves only when a value is sent, so steps too small to count add up until their
        // sum does.
        m_centerPosition = CenterPosition;
        SetVector("_CenterPosition", CenterPosition);
    }
    if (Moved(RangeLimit, m_rangeLimit)) {
        m_rangeLimit = RangeLimit;
        SetVector("_RangeLimit", RangeLimit);
    }
    send(RimPower, m_rimPower, "_RimPower");
}

void CoordinateCorrection::InitAllRenderers() {
    if (renderersCollected_) return;
    renderersCollected_ = true;
    allRenderers.clear();
    for (auto* renderer : sceneObject()->GetComponentsInChildren<engine::MeshRenderer>(true))
        allRenderers.emplace_back(renderer);
}

void CoordinateCorrection::InitUVPos() {
    allMaterials.clear();
    matchMaterials.clear();
    for (auto& renderer : allRenderers) {
        if (!renderer) continue;
        allMaterials.push_back(renderer->materials());
        for (const auto& material : allMaterials.back()) {
            if (!material || !TakesPart(*material)) continue;
            matchMaterials.push_back(material);
            // The range is (min, max) on the first axis, then on the second. With (2, 6, 1, 3) and
            // direction 1 the centre is (4, 2, 0), width 4 and height 2. These fields are shared,
            // so with several matching materials the last one visited sets them for all.
            const glm::vec4 r = material->GetVector(RangeName(textureType));
            const float a = (r.x + r.y) / 2.0f;
            const float b = (r.z + r.w) / 2.0f;
            const int32_t direction = Direction(*material, textureType);
            uvPos = direction == 1   ? glm::vec3(a, b, 0.0f)
                    : direction == 2 ? glm::vec3(0.0f, a, b)
                                     : glm::vec3(a, 0.0f, b);
            width = r.y - r.x;
            height = r.w - r.z;
        }
    }
}

void CoordinateCorrection::SetUVPos(const glm::vec3& pos) {
    for (auto& material : matchMaterials) {
        if (!material) continue;
        const glm::vec2 c = Axes(pos, Direction(*material, textureType));
        // Builds the range back from the centre: pos (5, 2, 0) with direction 1, width 4 and
        // height 2 gives (3, 7, 1, 3).
        material->SetVector(RangeName(textureType), glm::vec4(c.x - width / 2.0f, c.x + width / 2.0f,
                                                              c.y - height / 2.0f, c.y + height / 2.0f));
    }
}

void CoordinateCorrection::OnEnable() {
    initPosition = glm::vec3(0.0f);
    InitAllRenderers();
    InitUVPos();
}

void CoordinateCorrection::Update() { SetUVPos(transform()->position() - initPosition + uvPos); }

void CoordinateCorrection::OnDisable() {
    // Must come before the lists are cleared, since SetUVPos walks matchMaterials. Without it the
    // shifted window would be read as the new base: with the object at x = 1, a centre of 4
    // written as 5 would become 6 after the next enabling.
    SetUVPos(uvPos);
    allMaterials.clear();
    matchMaterials.clear();
}

void RegisterMaterialDriverComponents(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    using D = ZQDissolveMatGroup;
    auto& dissolve = Add<D>(registry, "ZQDissolveMatGroup").fields;
    dissolve["mats"] = OfComponent<D>(RefList(&D::mats));
    dissolve["DissolveRange"] = Float(&D::DissolveRange);
    dissolve["DissolveWidth"] = Float(&D::DissolveWidth);
    dissolve["SpeedX"] = Float(&D::SpeedX);
    dissolve["SpeedY"] = Float(&D::SpeedY);
    dissolve["CenterPosition"] = Member(&D::CenterPosition);
    dissolve["RangeLimit"] = Member(&D::RangeLimit);
    dissolve["RimPower"] = Float(&D::RimPower);
    dissolve["x"] = Bool(&D::x);
    dissolve["z"] = Bool(&D::z);
    // Its renderers and their materials are gathered from its own object when it is enabled.
    using C = CoordinateCorrection;
    auto& correction = Add<C>(registry, "CoordinateCorrection").fields;
    correction["textureType"] = Enum(&C::textureType);
    // Starting values only: OnEnable overwrites these three from the last matching material and
    // keeps them when none matches.
    correction["uvPos"] = Member(&C::uvPos);
    correction["width"] = Float(&C::width);
    correction["height"] = Float(&C::height);
}

}  // namespace YarvGame::Rendering
