/*
 * Builds vertices and triangles for interface graphics in two ways. The graphics (HexagramMesh,
 * UILineRenderer, UIPolygon) clear the builder in OnPopulateMesh and emit their own shape from
 * their fields, while the modifiers (CircleSegment, PolygonIME, SpriteClippingIME) rework in
 * ModifyMesh what an image has already put there. Setters mostly store values and mark the mesh or
 * a flag dirty, so the geometry follows at the next rebuild. The modifiers share UIVertUtility,
 * which reads the image's quad as a rectangle and samples it by fractions.
 */
#include "ui_widgets/graphics/MeshGraphics.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include <glm/geometric.hpp>

#include "assets/resource/LocalResources.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Packer.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI {

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// The colour a vertex carries: 8 bits a channel, rounded half to even.
glm::vec4 Color32(glm::vec4 c) {
    glm::vec4 out;
    // For example 0.5 becomes 127.5, which rounds to 128 and comes back as 128/255, about 0.502.
    // The half-to-even rule relies on the default floating-point rounding mode.
    for (int i = 0; i < 4; ++i) out[i] = std::nearbyint(std::clamp(c[i], 0.0f, 1.0f) * 255.0f) / 255.0f;
    return out;
}

engine::UIVertex Vertex(glm::vec2 position, glm::vec4 color, glm::vec2 uv = glm::vec2(0.0f)) {
    engine::UIVertex v;
    v.position = {position, 0.0f};
    v.color = color;
    v.uv0 = {uv, 0.0f, 0.0f};
    return v;
}

}  // namespace

// The two vertices are taken as opposite corners of an axis-aligned quad, so they give the whole
// rectangle. The builder must hold at least offset + 3 vertices, and the first corner has to be
// the lower-left one for the result to run from minimum to maximum.
UIVertUtility::QuadInfo UIVertUtility::GetQuadInfo(const engine::VertexHelper& vh, int offset) {
    engine::UIVertex a;
    engine::UIVertex c;
    vh.PopulateUIVertex(a, offset);
    vh.PopulateUIVertex(c, offset + 2);
    return {{a.position.x, a.position.y, c.position.x, c.position.y}, {a.uv0.x, a.uv0.y, c.uv0.x, c.uv0.y}};
}

// Interpolates each axis on its own: in (10, 20, 110, 220) the fraction (0.25, 0.5) gives (35,
// 120). Clamping the fraction keeps the result inside the rectangle, so 1.5 lands on the far edge.
glm::vec2 UIVertUtility::SampleV4(glm::vec4 r, glm::vec2 f) {
    const float u = std::clamp(f.x, 0.0f, 1.0f);
    const float v = std::clamp(f.y, 0.0f, 1.0f);
    return {r.x + (r.z - r.x) * u, r.y + (r.w - r.y) * v};
}

// The corners go round from lower-left, so vertices 0 and 2 are opposite and GetQuadInfo can read
// the result back. Callers must take what they need from the old mesh first, as it is cleared
// here. QuadVerts is shared by all callers and keeps just the last quad.
void UIVertUtility::GenFstQuad(engine::VertexHelper& vh, glm::vec4 p, glm::vec4 uv, glm::vec4 color) {
    vh.Clear();
    const glm::vec2 corners[4][2] = {
        {{p.x, p.y}, {uv.x, uv.y}}, {{p.x, p.w}, {uv.x, uv.w}}, {{p.z, p.w}, {uv.z, uv.w}}, {{p.z, p.y}, {uv.z, uv.y}}};
    for (int i = 0; i < 4; ++i) {
        QuadVerts[size_t(i)] = Vertex(corners[i][0], color, corners[i][1]);
        vh.AddVert(QuadVerts[size_t(i)]);
    }
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(0, 2, 3);
}

// ---- radar chart ----

void HexagramMesh::Draw(float a, float b, float c, float d, float e, float f) {
    const float values[VERT_NUM] = {a, b, c, d, e, f};
    // Slot s lies at 60 * s degrees, so the arguments fill slots 4, 3, 2, 1, 0, 5: the first goes
    // to 240 degrees, the lower left, and the rest follow clockwise. Adding VERT_NUM keeps the
    // last index from going negative (4 - 5 + 6 = 5).
    for (int j = 0; j < VERT_NUM; ++j)
        _vert_ratios[size_t((4 - j + VERT_NUM) % VERT_NUM)] = std::clamp(values[j], 0.0f, 1.0f);
    SetVerticesDirty();
}

void HexagramMesh::OnPopulateMesh(engine::VertexHelper& vh) {
    // The base class emits the image's quad first, only so that its texture rectangle can be read
    // from the first four vertices; the quad itself is then cleared.
    engine::UiImage::OnPopulateMesh(vh);
    for (int i = 0; i < 4; ++i) {
        engine::UIVertex v;
        vh.PopulateUIVertex(v, i);
        _uv_cache[size_t(i)] = v.uv0;
        _vert_cache[size_t(i)] = v.position;
    }
    const glm::vec2 uvMin(_uv_cache[0]);
    const glm::vec2 uvMax(_uv_cache[2].x, _uv_cache[1].y);
    vh.Clear();
    const float L = _length_edge;
    // A regular hexagon with corner-to-corner width L is L * sin(60°) high, so a full chart spans
    // 0 to 1 in both texture directions.
    const float H = L * 0.8660254f;
    for (int k = 0; k < VERT_NUM; ++k) {
        // Storage starts at the 180-degree corner. With L = 232 and ratio 1, k = 0 gives radius
        // 116, position (-116, 0) and texture fraction (0, 0.5). A smaller ratio moves the texture
        // point inward too, so the image is cut rather than squeezed.
        const int at = (k + 3) % VERT_NUM;
        const float radius = L / 2.0f * _vert_ratios[size_t(at)];
        const float angle = 60.0f * float(at) * kDegToRad;
        _vertices[size_t(k)] = {radius * std::cos(angle), radius * std::sin(angle), 0.0f};
        _uv[size_t(k)] = {(_vertices[size_t(k)].x + L / 2.0f) / L, (_vertices[size_t(k)].y + H / 2.0f) / H};
    }
    const glm::vec4 c = Color32(color);
    // This order walks the corners clockwise from 180 degrees. The triangles below fan out from
    // that first corner, so six corners need four triangles and no centre vertex.
    for (int k : {0, 5, 4, 3, 2, 1})
        vh.AddVert(Vertex(glm::vec2(_vertices[size_t(k)]), c, uvMin + _uv[size_t(k)] * (uvMax - uvMin)));
    for (int i = 1; i <= 4; ++i) vh.AddTriangle(0, i, i + 1);
}

// ---- polyline ----

void UILineRenderer::AddPointer(glm::vec2 point) {
    pointer.push_back(point);
    SetVerticesDirty();
}

// Fans a half disc around centre by rotating the arm towards from through the prepared turns and
// ending exactly at to. capTurns_ must be filled beforehand. With no turns the only triangle is
// flat, since from and to lie opposite each other.
void UILineRenderer::AddCap(engine::VertexHelper& vh, glm::vec2 centre, glm::vec2 from, glm::vec2 to) {
    capPoints_.clear();
    capPoints_.push_back(from);
    const glm::vec2 arm = from - centre;
    for (const glm::vec2& turn : capTurns_)
        capPoints_.push_back(centre + glm::vec2(arm.x * turn.x - arm.y * turn.y, arm.x * turn.y + arm.y * turn.x));
    capPoints_.push_back(to);
    const glm::vec4 c = Color32(color);
    for (size_t i = 0; i + 1 < capPoints_.size(); ++i) {
        const int first = vh.currentVertCount();
        vh.AddVert(Vertex(capPoints_[i], c));
        vh.AddVert(Vertex(capPoints_[i + 1], c));
        vh.AddVert(Vertex(centre, c));
        vh.AddTriangle(first, first + 1, first + 2);
    }
}

void UILineRenderer::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    // The cap's turns in whole degrees, clockwise, while above -180 (none when the count leaves no step).
    const int divisions = headPointCount + 1;
    // Whole-number division: the default 7 gives 180 / 8 = 22, hence eight turns from -22 to -176
    // and nine triangles, the last covering just 4 degrees. Counts of 180 and up give step 0, and
    // the check below then avoids an endless loop.
    const int step = divisions > 0 ? 180 / divisions : 0;
    capTurns_.clear();
    if (step > 0)
        for (int angle = -step; angle > -180; angle -= step) {
            const float a = float(angle) * kDegToRad;
            capTurns_.emplace_back(std::cos(a), std::sin(a));
        }
    const glm::vec4 c = Color32(color);
    // Written as i + 1 < size so that an empty list does not wrap around; fewer than two points
    // draw nothing.
    for (size_t i = 0; i + 1 < pointer.size(); ++i) {
        const glm::vec2 start = pointer[i];
        const glm::vec2 end = pointer[i + 1];
        const glm::vec2 d = end - start;
        const float length = glm::length(d);
        // Coinciding points have no direction; a zero vector collapses the segment to a point
        // instead of dividing by zero.
        const glm::vec2 n = length < 0.00001f ? glm::vec2(0.0f) : d / length;
        // The direction turned a quarter left and scaled, so radio is half the line's width: from
        // (0, 0) to (100, 0) with radio 30, p is (0, 30) and the line is 60 thick.
        const glm::vec2 p(-n.y * radio, n.x * radio);
        const int first = vh.currentVertCount();
        for (glm::vec2 q : {start + p, start - p, end + p, end - p}) vh.AddVert(Vertex(q, c));
        vh.AddTriangle(first, first + 1, first + 2);
        vh.AddTriangle(first + 2, first + 3, first + 1);
        // The turns are clockwise, so starting from start - p and from end + p makes both caps
        // bulge outward; swapped arguments would lay them over the segment. Each segment caps both
        // of its ends, which also rounds the joints.
        AddCap(vh, start, start - p, start + p);
        AddCap(vh, end, end + p, end - p);
    }
}

// ---- polygon ----

engine::Texture* UIPolygon::mainTexture() const {
    engine::Texture* own = m_Texture.Get();
    return own ? own : engine::WhiteTexture();
}

void UIPolygon::SetTexture(engine::Texture* value) {
    // Setting the same texture again neither counts as a rebuild nor dirties the mesh.
    if (m_Texture.Get() == value) return;
    m_Texture = engine::Handle<engine::Texture>(value);
    ++materialRebuilds_;
    SetVerticesDirty();
}

void UIPolygon::DrawPolygon(int32_t count) {
    // One entry more than there are corners, the length OnPopulateMesh accepts. The closing zero
    // is never drawn, because the build overwrites it with the first distance: for 4 sides {1, 1,
    // 1, 1, 0} becomes all ones. A negative count is held at zero so the size cannot wrap.
    std::vector<float> distances(size_t(std::max(count, 0)) + 1, 1.0f);
    distances.back() = 0.0f;
    DrawPolygon(count, std::move(distances), 0.0f);
}

void UIPolygon::DrawPolygon(int32_t count, std::vector<float> distances) {
    DrawPolygon(count, std::move(distances), 0.0f);
}

void UIPolygon::DrawPolygon(int32_t count, std::vector<float> distances, float degrees) {
    sides = count;
    VerticesDistances = std::move(distances);
    rotation = degrees;
    SetVerticesDirty();
}

void UIPolygon::Update() {
    engine::RectTransform* rt = engine::RectTransform::Of(sceneObject());
    const engine::Rect r = rt ? rt->rect() : engine::Rect{};
    // The build takes its radius from size, so until the first Update the polygon has no extent.
    size = std::min(r.width, r.height);
    // The inner max keeps the clamp's bounds in order when the rectangle is negative. The limited
    // value is written back, so thickness does not grow again when the rectangle does.
    thickness = std::clamp(thickness, 0.0f, std::max(size / 2.0f, 0.0f));
    SetVerticesDirty();
}

void UIPolygon::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    // A polygon without corners has nothing to draw (and its corner angle would divide by zero).
    if (sides <= 0) return;
    prevX = prevY = glm::vec2(0.0f);
    // A list of the wrong length is replaced by ones, not padded: 4 sides need five entries, and
    // passing four loses them all. The fifth only closes the outline and is set equal to the
    // first.
    if (VerticesDistances.size() != size_t(sides) + 1) VerticesDistances.assign(size_t(sides) + 1, 1.0f);
    VerticesDistances[size_t(sides)] = VerticesDistances[0];
    engine::RectTransform* rt = engine::RectTransform::Of(sceneObject());
    const float pivotX = rt ? rt->pivot().x : 0.5f;
    const float a = 360.0f / float(sides);
    const glm::vec4 c = Color32(color);
    uvArr = {glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(1, 0), glm::vec2(0, 0)};
    for (int i = 0; i <= sides; ++i) {
        // The radius is negative, so corner 0 lies opposite its angle: with pivot 0.5, size 100
        // and no rotation it is at (-50, 0). Adding thickness therefore moves towards the centre,
        // and 5 puts the inner edge at (-45, 0).
        const float r = -pivotX * size * VerticesDistances[size_t(i)];
        const float angle = (a * float(i) + rotation) * kDegToRad;
        const glm::vec2 dir(std::cos(angle), std::sin(angle));
        const glm::vec2 outer = r * dir;
        const glm::vec2 inner = fill ? glm::vec2(0.0f) : (r + thickness) * dir;
        // Each quad joins the previous corner to this one; when filled, its inner points fall on
        // the origin. The first pass has no previous corner, so its points lie on one ray and
        // cover no area; it just sets up prevX and prevY.
        posArr = {prevX, outer, inner, fill ? glm::vec2(0.0f) : prevY};
        const int first = vh.currentVertCount();
        for (size_t k = 0; k < 4; ++k) {
            vbo[k] = Vertex(posArr[k], c, uvArr[k]);
            vh.AddVert(vbo[k]);
        }
        vh.AddTriangle(first, first + 1, first + 2);
        vh.AddTriangle(first + 2, first + 3, first);
        prevX = outer;
        prevY = inner;
        // Called sides + 1 times, the last repeating the first corner's position.
        OnCorner(i, outer);
    }
    OnBuilt();
}

void UIPolygonWithVertex::OnCorner(int index, glm::vec2 outer) {
    if (VertexPosArray.size() != size_t(sides) + 1) VertexPosArray.assign(size_t(sides) + 1, glm::vec3(0.0f));
    VertexPosArray[size_t(index)] = {outer, 0.0f};
}

void UIPolygonWithVertex::OnBuilt() { is_draw = is_dirty = true; }

void UIPolygonWithVertex::ClearVertex() {
    for (auto& marker : VertexGoArray) {
        // The handle is emptied with the object, so a later Update makes a new marker while a
        // prefab is set and the polygon has been built.
        if (engine::SceneObject* o = marker.Get()) engine::Destroy(o);
        marker = nullptr;
    }
}

void UIPolygonWithVertex::Update() {
    UIPolygon::Update();
    const engine::SceneObject* prefab = VertexPrefab.Get();
    if (!is_draw || !prefab) return;
    // The marker table has six slots: corners past them get no marker.
    const int count = std::min<int>(sides, kMarkers);
    // The positions come from the last mesh build, so when sides has grown since then the second
    // bound stops the loop at what is known. When sides shrinks, the surplus markers stay until
    // ClearVertex.
    for (int i = 0; i < count && size_t(i) < VertexPosArray.size(); ++i) {
        engine::SceneObject* marker = VertexGoArray[size_t(i)].Get();
        if (!marker) {
            marker = engine::Instantiate(prefab, transform());
            VertexGoArray[size_t(i)] = marker;
        }
        if (marker) marker->transform()->SetLocalPosition(VertexPosArray[size_t(i)]);
    }
}

// ---- mesh modifiers ----

void CircleSegment::SetSegmentNum(int32_t value) {
    if (value == m_SegmentNum) return;
    m_SegmentNum = value;
    // Only a flag is raised, so several changes before the next Update cost one rebuild request.
    m_NeedUpdate = true;
}

void CircleSegment::SetSegmentMat(engine::Material* value) {
    if (value == m_SegmentMat.Get()) return;
    m_SegmentMat = engine::Handle<engine::Material>(value);
    m_NeedUpdate = true;
}

void CircleSegment::OnEnable() {
    m_Image = engine::Handle<engine::UiImage>(sceneObject()->GetComponent<engine::UiImage>());
    // A material that was already set wins; the default one is loaded only when there is none.
    if (!m_SegmentMat.Get())
        m_SegmentMat =
            engine::Handle<engine::Material>(LocalResources::Load<engine::Material>("Material/UI_CircleSegment"));
    if (engine::UiImage* image = m_Image.Get(); image && m_SegmentMat.Get()) image->material = m_SegmentMat;
}

void CircleSegment::Update() {
    if (!m_NeedUpdate) return;
    m_NeedUpdate = false;
    if (engine::UiImage* image = m_Image.Get()) image->SetVerticesDirty();
}

// Packs data into the vertices for the segment material: uv0.x holds the old texture coordinate
// pair, uv0.y the segment count, and uv1 the sprite's outer rectangle as (x, z) and (y, w). A
// modifier running after this one no longer finds plain coordinates in uv0. Without an image or
// sprite the mesh stays as it was.
void CircleSegment::ModifyMesh(engine::VertexHelper& vh) {
    const engine::UiImage* image = m_Image.Get();
    if (!image || !image->sprite.Get()) return;
    const glm::vec4 outer = engine::OuterUV(image->sprite.Get());
    const glm::vec4 uv1(engine::Packer::ToFloat(outer.x, outer.z), engine::Packer::ToFloat(outer.y, outer.w), 0, 0);
    // The count goes in as hundredths, so 8 is packed as 0.08 and the reader has to multiply by
    // 100.
    const float segments = engine::Packer::ToFloat(float(m_SegmentNum) / 100.0f, 0.0f);
    engine::UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        v.uv0 = {engine::Packer::ToFloat(v.uv0.x, v.uv0.y), segments, 0.0f, 0.0f};
        v.uv1 = uv1;
        vh.SetUIVertex(v, i);
    }
}

void PolygonIME::ModifyMesh(engine::VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    // The quad and the template vertex are read before the clear below, which would lose them. The
    // template passes on the image's colour and other vertex data.
    const UIVertUtility::QuadInfo quad = UIVertUtility::GetQuadInfo(vh, 0);
    engine::UIVertex templ;
    vh.PopulateUIVertex(templ, 0);
    if (!SaveRaw) vh.Clear();
    // Zero after a clear; with SaveRaw it is the number of vertices kept, so the new triangles
    // index past the old ones.
    const int first = vh.currentVertCount();
    for (size_t i = 0; i < Verts.size(); ++i) {
        engine::UIVertex v = templ;
        v.position = {UIVertUtility::SampleV4(quad.position, Verts[i]), 0.0f};
        // A corner without a matching entry in UVs samples (0, 0), the first corner of the image's
        // texture rectangle.
        v.uv0 = {UIVertUtility::SampleV4(quad.uv, UIVertUtility::SafeGet(UVs, int(i))), 0.0f, 0.0f};
        vh.AddVert(v);
    }
    // A fan around the first corner: five corners make three triangles, and fewer than three make
    // none.
    for (int i = 0; i + 3 <= int(Verts.size()); ++i) vh.AddTriangle(first, first + i + 1, first + i + 2);
}

// Narrows the texture but keeps the image's full area, so the chosen part is stretched over it.
// With a texture rectangle of (0.2, 0.4, 0.6, 0.8) and UV (0.5, 0, 1, 1), the quad shows (0.4,
// 0.4) to (0.6, 0.8). All other vertices are dropped, and only the first one's colour is carried
// over.
void SpriteClippingIME::ModifyMesh(engine::VertexHelper& vh) {
    if (vh.currentVertCount() == 0) return;
    const UIVertUtility::QuadInfo quad = UIVertUtility::GetQuadInfo(vh, 0);
    engine::UIVertex first;
    vh.PopulateUIVertex(first, 0);
    const glm::vec2 lo = UIVertUtility::SampleV4(quad.uv, {UV.x, UV.y});
    const glm::vec2 hi = UIVertUtility::SampleV4(quad.uv, {UV.z, UV.w});
    UIVertUtility::GenFstQuad(vh, quad.position, {lo, hi}, first.color);
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_MeshGraphics) {
    using namespace YarvGame::UI;
    // ModifySize just stores the width; it is Draw that marks the mesh dirty, so scripts changing
    // both should call Draw last.
    engine::LuaClass<HexagramMesh>("HexagramMesh")
        .Base<engine::Component>()
        .Method("Draw", &HexagramMesh::Draw)
        .Method("ModifySize", &HexagramMesh::ModifySize);
    // Scripts may write these fields directly, because Update marks the mesh dirty each time; the
    // same holds for UIPolygon. The casts pick one overload for each AddPointer entry.
    engine::LuaClass<UILineRenderer>("UILineRenderer")
        .Base<engine::Component>()
        .Field("pointer", &UILineRenderer::pointer)
        .Field("radio", &UILineRenderer::radio)
        .Method("AddPointer", static_cast<void (UILineRenderer::*)(glm::vec2)>(&UILineRenderer::AddPointer))
        .Method("AddPointer", static_cast<void (UILineRenderer::*)(glm::vec3)>(&UILineRenderer::AddPointer))
        .Method("ReDraw", &UILineRenderer::ReDraw);
    engine::LuaClass<UIPolygon>("UIPolygon")
        .Base<engine::Component>()
        .Method("DrawPolygon", static_cast<void (UIPolygon::*)(int32_t)>(&UIPolygon::DrawPolygon))
        .Method("DrawPolygon", static_cast<void (UIPolygon::*)(int32_t, std::vector<float>)>(&UIPolygon::DrawPolygon))
        .Method("DrawPolygon",
                static_cast<void (UIPolygon::*)(int32_t, std::vector<float>, float)>(&UIPolygon::DrawPolygon))
        .Field("fill", &UIPolygon::fill)
        .Field("thickness", &UIPolygon::thickness)
        .Field("sides", &UIPolygon::sides)
        .Field("rotation", &UIPolygon::rotation)
        .Field("VerticesDistances", &UIPolygon::VerticesDistances)
        .Property("mainTexture", &UIPolygon::mainTexture)
        .Property("texture", &UIPolygon::texture, &UIPolygon::SetTexture);
    engine::LuaClass<UIPolygonWithVertex>("UIPolygonWithVertex")
        .Base<UIPolygon>()
        .Method("ClearVertex", &UIPolygonWithVertex::ClearVertex);
    engine::LuaClass<NoDrawBlock>("NoDrawBlock").Base<engine::Component>();
    engine::LuaClass<CircleSegment>("CircleSegment")
        .Base<engine::Component>()
        .Property("segmentNum", &CircleSegment::segmentNum, &CircleSegment::SetSegmentNum)
        .Property("segmentMat", &CircleSegment::segmentMat, &CircleSegment::SetSegmentMat);
}
