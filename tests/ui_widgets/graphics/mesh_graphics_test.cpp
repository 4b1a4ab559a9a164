/*
 * Checks the vertices that the custom interface graphics produce: hexagrams, lines, polygons, and
 * modifiers that rewrite an image's quad. Each test builds a graphic on a rectangle of known size,
 * changes its fields, triggers a rebuild and reads the mesh back. Expected positions follow from
 * the rectangle, which is centred on the origin, so a 100 × 100 graphic reaches 50 units each way.
 * The vertex order matters as well, since many checks pick single vertices by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Packer.h"
#include "engine/ui/RectTransform.h"
#include "ui_widgets/graphics/MeshGraphics.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using namespace YarvGame::UI;

class MeshGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
    template <class T>
    static T* Make(glm::vec2 size = {100, 100}) {
        SceneObject* o = SceneObject::Create("G");
        // The size is set before the graphic is added, so the graphic never sees the rectangle at
        // another size.
        o->AddComponent<RectTransform>()->SetSizeDelta(size);
        return o->AddComponent<T>();
    }
    // The start value lies far outside any mesh used here, so the first vertex replaces it. An
    // empty mesh would return the start value itself, so callers check the vertex count first.
    static glm::vec2 Min(const engine::VertexHelper& vh) {
        glm::vec2 lo(1e9f);
        for (const auto& v : vh.vertices()) lo = glm::min(lo, glm::vec2(v.position));
        return lo;
    }
    static glm::vec2 Max(const engine::VertexHelper& vh) {
        glm::vec2 hi(-1e9f);
        for (const auto& v : vh.vertices()) hi = glm::max(hi, glm::vec2(v.position));
        return hi;
    }
};

TEST_F(MeshGraphicsTest, HexagramSpansItsEdgeLengthAndClampsValues) {
    auto* hex = Make<HexagramMesh>();
    hex->Draw(1, 1, 1, 1, 1, 1);
    const auto& mesh = hex->mesh();
    ASSERT_EQ(mesh.currentVertCount(), 6);
    // Six corners drawn as a fan give 6 - 2 = 4 triangles, and so 12 indices.
    EXPECT_EQ(mesh.currentIndexCount(), 12);
    // With all values at 1 the corners lie 116 from the centre. The width is 2 × 116 = 232, and
    // the height is 2 × 116 × sin 60°, about 200.9.
    EXPECT_NEAR(Max(mesh).x - Min(mesh).x, 232.0f, 1e-3f);
    EXPECT_NEAR(Max(mesh).y - Min(mesh).y, 200.9f, 0.05f);
    // Texture corners follow the corners' place in the bounding box: the left corner sits at u 0, v 0.5.
    EXPECT_NEAR(mesh.vertices()[0].uv0.x, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.vertices()[0].uv0.y, 0.5f, 1e-5f);

    // Zero values pull every corner into the centre, which gives a mesh without area but with
    // finite positions.
    hex->Draw(0, 0, 0, 0, 0, 0);
    for (const auto& v : hex->mesh().vertices()) EXPECT_NEAR(glm::length(glm::vec2(v.position)), 0.0f, 1e-4f);

    // The first value is the lower-left corner (vertex 5 of the fan, corner 1); 2 is drawn as 1.
    hex->Draw(2, 0, 0, 0, 0, 0);
    const glm::vec3 lowerLeft = hex->mesh().vertices()[5].position;
    // The length is 116 and not 232, so the value 2 was limited to 1. The signs below confirm that
    // the first argument moves the lower-left corner and no other.
    EXPECT_NEAR(glm::length(glm::vec2(lowerLeft)), 116.0f, 1e-3f);
    EXPECT_LT(lowerLeft.x, 0.0f);
    EXPECT_LT(lowerLeft.y, 0.0f);
}

TEST_F(MeshGraphicsTest, LineBodiesAndRoundCaps) {
    auto* line = Make<UILineRenderer>();
    line->ReDraw();
    EXPECT_EQ(line->mesh().currentVertCount(), 0);
    line->AddPointer(glm::vec2(0, 0));
    EXPECT_EQ(line->mesh().currentVertCount(), 0) << "one point draws nothing";
    // The overload for three coordinates drops the depth: the body vertices compared below have z
    // = 0 although 7 was passed.
    line->AddPointer(glm::vec3(100, 0, 7));
    const auto& mesh = line->mesh();
    // A body quad, then two caps of 8 intermediate points: 10 points, 9 triangles of 3 new vertices each.
    ASSERT_EQ(mesh.currentVertCount(), 4 + 2 * 9 * 3);
    // The body reaches 30 to either side of the line, and the same 30 is the radius of the caps.
    EXPECT_EQ(mesh.vertices()[0].position, glm::vec3(0, 30, 0));
    EXPECT_EQ(mesh.vertices()[1].position, glm::vec3(0, -30, 0));
    EXPECT_EQ(mesh.vertices()[3].position, glm::vec3(100, -30, 0));
    // Start cap: from start - p down around the left side, 22 degrees a step.
    const glm::vec2 first(mesh.vertices()[4].position);
    const glm::vec2 second(mesh.vertices()[5].position);
    EXPECT_NEAR(first.y, -30.0f, 1e-4f);
    const float step = std::acos(glm::dot(glm::normalize(first), glm::normalize(second))) * 180.0f / 3.14159265f;
    // A half circle over 8 steps would be 22.5 degrees each; dropping the fraction gives 22. The
    // tolerance is tight enough to tell the two apart, so a change in the rounding shows up here.
    EXPECT_NEAR(step, 22.0f, 1e-3f);
    // The start cap reaches almost 30 past the first point. Four steps of 22 are 88 degrees from
    // the lower edge, so that point lies at x = -30 × cos 2°, about -29.98. The end cap does the
    // same beyond x = 100.
    EXPECT_LT(Min(mesh).x, -29.0f);
    EXPECT_GT(Max(mesh).x, 129.0f);
    EXPECT_EQ(mesh.vertices()[6].position, glm::vec3(0, 0, 0)) << "the fan's centre";

    // A count that leaves no step: caps of their two ends only.
    line->headPointCount = -1;
    line->ReDraw();
    EXPECT_EQ(line->mesh().currentVertCount(), 4 + 2 * 3);
    line->headPointCount = 7;

    // Equal points: only degenerate caps at that point.
    line->pointer = {{5, 5}, {5, 5}};
    line->ReDraw();
    // A segment of length zero has no direction. If it were normalised all the same, the positions
    // would become NaN, and NaN fails any equality check.
    for (const auto& v : line->mesh().vertices()) EXPECT_EQ(glm::vec2(v.position), glm::vec2(5, 5));
}

TEST_F(MeshGraphicsTest, PolygonCornersRingsAndNoSides) {
    auto* polygon = Make<UIPolygon>();
    EXPECT_EQ(polygon->mainTexture(), engine::WhiteTexture());
    // Four sides take five distances, since the first corner is repeated at the end to close the
    // ring. The mesh likewise has five quads of 4 vertices.
    polygon->DrawPolygon(4, {1, 1, 1, 1, 1}, 45.0f);
    polygon->Update();
    const auto& mesh = polygon->mesh();
    ASSERT_EQ(mesh.currentVertCount(), 5 * 4);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(glm::length(glm::vec2(mesh.vertices()[size_t(i * 4 + 1)].position)), 50.0f, 1e-4f);
    // The radius is half of the 100 wide rectangle. Turned by 45 degrees, a corner lies at x = 50
    // × cos 45° = 35.3553.
    EXPECT_NEAR(std::abs(mesh.vertices()[1].position.x), 35.3553f, 1e-3f);

    polygon->fill = false;
    // A ring cannot be thicker than the radius, so 80 is cut to 50 and written back to the field.
    // The inner corners, vertex 2 of each quad, then sit at 50 - 50 = 0, exactly in the centre.
    polygon->thickness = 80.0f;
    polygon->Update();
    EXPECT_FLOAT_EQ(polygon->thickness, 50.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(glm::length(glm::vec2(polygon->mesh().vertices()[size_t(i * 4 + 2)].position)), 0.0f, 1e-4f);

    // Distances of the wrong length are replaced by full ones; no sides draws nothing.
    polygon->fill = true;
    polygon->DrawPolygon(3, {0.5f});
    // Three sides need 3 + 1 = 4 distances. The single value passed does not match, so the whole
    // list is replaced rather than padded.
    EXPECT_EQ(polygon->VerticesDistances.size(), 4u);
    polygon->DrawPolygon(0);
    EXPECT_EQ(polygon->mesh().currentVertCount(), 0);
    // The field is set directly, past DrawPolygon, so the rebuild has to cope with a negative
    // count by itself.
    polygon->sides = -2;
    polygon->Update();
    EXPECT_EQ(polygon->mesh().currentVertCount(), 0);
}

TEST_F(MeshGraphicsTest, PolygonMarkersFollowCornersUpToSix) {
    SceneObject* prefab = SceneObject::CreateTemplate("Marker");
    auto* polygon = Make<UIPolygonWithVertex>();
    polygon->VertexPrefab = prefab;
    polygon->DrawPolygon(8);
    polygon->Update();
    int markers = 0;
    // The array may hold empty handles, so filled entries are counted instead of taking its size.
    // Eight corners produce six markers.
    for (const auto& m : polygon->VertexGoArray) markers += m.Get() != nullptr;
    EXPECT_EQ(markers, 6);
    EXPECT_NEAR(glm::length(polygon->VertexGoArray[2]->transform()->localPosition()), 50.0f, 1e-3f);
    polygon->ClearVertex();
    for (const auto& m : polygon->VertexGoArray) EXPECT_EQ(m.Get(), nullptr);
}

TEST_F(MeshGraphicsTest, ModifiersCutTheImagesQuad) {
    // The quad of this image runs from (-100, -50) to (100, 50), and the modifiers' coordinates
    // are fractions of it.
    auto* image = Make<engine::UiImage>({200, 100});
    auto* polygon = image->sceneObject()->AddComponent<PolygonIME>();
    polygon->Verts = {{0, 0}, {1, 0}, {0.5f, 1}};
    polygon->UVs.clear();
    image->SetVerticesDirty();
    const auto& mesh = image->mesh();
    ASSERT_EQ(mesh.currentVertCount(), 3);
    EXPECT_EQ(mesh.currentIndexCount(), 3);
    // The fraction (0.5, 1) maps to x = -100 + 0.5 × 200 = 0 and y = -50 + 1 × 100 = 50. With no
    // texture coordinates given, the vertices fall back to (0, 0) instead of reading past the
    // empty list.
    EXPECT_EQ(mesh.vertices()[2].position, glm::vec3(0, 50, 0));
    for (const auto& v : mesh.vertices()) EXPECT_EQ(glm::vec2(v.uv0), glm::vec2(0, 0));
    polygon->SaveRaw = true;
    image->SetVerticesDirty();
    // The original 4 vertices are kept beside the 3 of the polygon. Once the modifier is disabled,
    // the plain 4 return.
    EXPECT_EQ(image->mesh().currentVertCount(), 7);
    polygon->SetEnabled(false);
    image->SetVerticesDirty();
    EXPECT_EQ(image->mesh().currentVertCount(), 4);

    auto* clip = image->sceneObject()->AddComponent<SpriteClippingIME>();
    // This modifier changes the texture coordinates and leaves the positions: the quad keeps its
    // full size while its right edge samples at u = 0.5. The polygon modifier is still disabled,
    // so it does not interfere.
    clip->UV = {0, 0, 0.5f, 1};
    image->SetVerticesDirty();
    const auto& clipped = image->mesh();
    ASSERT_EQ(clipped.currentVertCount(), 4);
    EXPECT_EQ(clipped.vertices()[0].position, glm::vec3(-100, -50, 0));
    EXPECT_EQ(clipped.vertices()[2].position, glm::vec3(100, 50, 0));
    EXPECT_EQ(glm::vec2(clipped.vertices()[2].uv0), glm::vec2(0.5f, 1.0f));
}

TEST_F(MeshGraphicsTest, CircleSegmentPacksIntoTexcoords) {
    auto* image = Make<engine::UiImage>();
    auto* segment = image->sceneObject()->AddComponent<CircleSegment>();
    image->SetVerticesDirty();
    EXPECT_EQ(image->mesh().vertices()[2].uv0, glm::vec4(1, 1, 0, 0)) << "no sprite: left alone";
    auto texture = std::make_shared<engine::PixelTexture>("atlas", 200, 100);
    // The sprite covers x from 50 to 150 and y from 0 to 50 of a 200 × 100 texture. That makes u
    // run from 0.25 to 0.75 and v from 0 to 0.5, which are the numbers expected below.
    auto sprite = std::make_unique<engine::TextureSprite>("s", texture, glm::vec4(50, 0, 100, 50), glm::vec2(0.5f));
    image->sprite = sprite.get();
    segment->SetSegmentNum(25);
    segment->Update();
    const engine::UIVertex v = image->mesh().vertices()[2];
    EXPECT_NEAR(engine::Packer::ToVec2(v.uv0.y).x, 0.25f, 1e-3f);
    // Two values share one float, which costs precision, hence the wider tolerance. This pair is
    // the sprite's range of u, while uv0.x carries the vertex's own coordinates; vertex 2 is the
    // upper right corner, so they are (0.75, 0.5).
    const glm::vec2 u = engine::Packer::ToVec2(v.uv1.x);
    EXPECT_NEAR(u.x, 0.25f, 1e-3f);
    EXPECT_NEAR(u.y, 0.75f, 1e-3f);
    const glm::vec2 own = engine::Packer::ToVec2(v.uv0.x);
    EXPECT_NEAR(own.x, 0.75f, 1e-3f);
    EXPECT_NEAR(own.y, 0.5f, 1e-3f);
}

TEST_F(MeshGraphicsTest, NoDrawBlockDrawsNothing) {
    auto* block = Make<NoDrawBlock>();
    block->SetVerticesDirty();
    EXPECT_EQ(block->mesh().currentVertCount(), 0);
    // The block has no vertices but stays a raycast target, so it can still take part in pointer
    // hits while showing nothing.
    EXPECT_TRUE(block->raycastTarget);
}

}  // namespace
