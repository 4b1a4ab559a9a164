#pragma once
// Interface graphics whose geometry is made in code: the six-value radar chart, the thick polyline with
// round caps, regular polygons and rings (one kind with markers on its corners), the invisible input
// blocker, and the mesh modifiers that cut a polygon or a sprite part out of an image or feed the
// segmented-circle shader.

#include <array>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mesh.h"

namespace YarvGame::UI {

// Helpers shared by the mesh modifiers; a rectangle is (xMin, yMin, xMax, yMax).
struct UIVertUtility {
    static inline const std::array<glm::vec2, 4> DefaultQuad = {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1),
                                                                glm::vec2(0, 1)};
    static inline std::array<engine::UIVertex, 4> QuadVerts{};

    struct QuadInfo {
        glm::vec4 position;
        glm::vec4 uv;
    };
    // From vertices offset and offset + 2: their positions and their uv0.
    static QuadInfo GetQuadInfo(const engine::VertexHelper& vh, int offset);
    static glm::vec2 SampleV4(glm::vec4 rect, glm::vec2 fraction);
    // Clears the builder and adds one quad (x, y), (x, w), (z, w), (z, y).
    static void GenFstQuad(engine::VertexHelper& vh, glm::vec4 position, glm::vec4 uv, glm::vec4 color);
    template <typename T>
    static T SafeGet(const std::vector<T>& values, int index) {
        return index >= 0 && size_t(index) < values.size() ? values[size_t(index)] : T{};
    }
};

class HexagramMesh : public engine::UiImage {
public:
    static constexpr int VERT_NUM = 6;

    // Six values in [0, 1], clockwise from the lower-left corner.
    void Draw(float a, float b, float c, float d, float e, float f);
    void ModifySize(float width) { _length_edge = width; }

    float _length_edge = 232.0f;
    std::array<float, VERT_NUM> _vert_ratios{1, 1, 1, 1, 1, 1};
    std::array<glm::vec3, VERT_NUM> _vertices{};
    std::array<glm::vec2, VERT_NUM> _uv{};

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<HexagramMesh>(*this); }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    std::array<glm::vec4, 4> _uv_cache{};
    std::array<glm::vec3, 4> _vert_cache{};
};

class UILineRenderer : public engine::Graphic {
public:
    std::vector<glm::vec2> pointer;
    float radio = 30.0f;
    int32_t headPointCount = 7;

    void AddPointer(glm::vec2 point);
    void AddPointer(glm::vec3 point) { AddPointer(glm::vec2(point)); }
    void ReDraw() { SetVerticesDirty(); }
    void Update() override { SetVerticesDirty(); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UILineRenderer>(*this); }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    // The cap being fanned and its turns (cosine, sine), kept between rebuilds.
    std::vector<glm::vec2> capPoints_;
    std::vector<glm::vec2> capTurns_;
    void AddCap(engine::VertexHelper& vh, glm::vec2 centre, glm::vec2 from, glm::vec2 to);
};

class UIPolygon : public engine::Graphic {
public:
    engine::Handle<engine::Texture> m_Texture;
    bool fill = true;
    float thickness = 5.0f;
    int32_t sides = 3;
    float rotation = 0.0f;
    std::vector<float> VerticesDistances = std::vector<float>(3, 0.0f);
    float size = 0.0f;

    // The toolkit's plain white texture when none is set.
    engine::Texture* mainTexture() const;
    engine::Texture* texture() const { return m_Texture.Get(); }
    void SetTexture(engine::Texture* value);
    int materialRebuilds() const { return materialRebuilds_; }

    void DrawPolygon(int32_t sides);
    void DrawPolygon(int32_t sides, std::vector<float> distances);
    void DrawPolygon(int32_t sides, std::vector<float> distances, float rotation);

    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIPolygon>(*this); }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
    // Each outer corner as it is emitted.
    virtual void OnCorner(int index, glm::vec2 outer) {}
    virtual void OnBuilt() {}

private:
    glm::vec2 prevX{0.0f};
    glm::vec2 prevY{0.0f};
    std::array<glm::vec2, 4> posArr{};
    std::array<glm::vec2, 4> uvArr{};
    std::array<engine::UIVertex, 4> vbo{};
    int materialRebuilds_ = 0;
};

class UIPolygonWithVertex : public UIPolygon {
public:
    static constexpr int kMarkers = 6;
    engine::Handle<engine::SceneObject> VertexPrefab;
    std::array<engine::Handle<engine::SceneObject>, kMarkers> VertexGoArray{};
    std::vector<glm::vec3> VertexPosArray;
    bool is_draw = false;
    bool is_dirty = true;

    void ClearVertex();
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIPolygonWithVertex>(*this); }

protected:
    void OnCorner(int index, glm::vec2 outer) override;
    void OnBuilt() override;
};

// Takes pointer hits like any graphic and draws nothing.
class NoDrawBlock : public engine::Graphic {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<NoDrawBlock>(*this); }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }
};

class CircleSegment : public engine::Component, public engine::IMeshModifier {
public:
    int32_t m_SegmentNum = 1;
    engine::Handle<engine::Material> m_SegmentMat;
    bool m_NeedUpdate = false;
    engine::Handle<engine::UiImage> m_Image;

    int32_t segmentNum() const { return m_SegmentNum; }
    void SetSegmentNum(int32_t value);
    engine::Material* segmentMat() const { return m_SegmentMat.Get(); }
    void SetSegmentMat(engine::Material* value);

    void OnEnable() override;
    void Update() override;
    void ModifyMesh(engine::VertexHelper& vh) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<CircleSegment>(*this); }
};

class PolygonIME : public engine::Component, public engine::IMeshModifier {
public:
    std::vector<glm::vec2> Verts{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    std::vector<glm::vec2> UVs{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    bool SaveRaw = false;

    void ModifyMesh(engine::VertexHelper& vh) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PolygonIME>(*this); }
};

class SpriteClippingIME : public engine::Component, public engine::IMeshModifier {
public:
    glm::vec4 UV{0.0f, 0.0f, 1.0f, 1.0f};

    void ModifyMesh(engine::VertexHelper& vh) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SpriteClippingIME>(*this); }
};

}  // namespace YarvGame::UI
