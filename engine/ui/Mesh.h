#pragma once
// What a graphic draws: the vertex builder a graphic fills with its mesh, and the filter by which a
// graphic decides whether a pointer at a screen point hits it.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

class Camera;

struct UIVertex {
    glm::vec3 position{0.0f};
    glm::vec4 color{1.0f};
    glm::vec3 normal{0.0f, 0.0f, -1.0f};
    glm::vec4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
    glm::vec4 uv0{0.0f};
    glm::vec4 uv1{0.0f};
    glm::vec4 uv2{0.0f};
    glm::vec4 uv3{0.0f};
};

class VertexHelper {
public:
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return int(vertices_.size()); }
    int currentIndexCount() const { return int(indices_.size()); }
    void AddVert(glm::vec3 position, glm::vec4 color) { vertices_.push_back({position, color}); }
    void AddVert(glm::vec3 position, glm::vec4 color, glm::vec4 uv0) {
        UIVertex v;
        v.position = position;
        v.color = color;
        v.uv0 = uv0;
        vertices_.push_back(v);
    }
    void AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }
    // Copies vertex `index` out and back in; an index outside the list reads a default vertex and writes nothing.
    void PopulateUIVertex(UIVertex& vertex, int index) const {
        vertex = index >= 0 && index < currentVertCount() ? vertices_[size_t(index)] : UIVertex{};
    }
    void SetUIVertex(const UIVertex& vertex, int index) {
        if (index >= 0 && index < currentVertCount()) vertices_[size_t(index)] = vertex;
    }
    void AddTriangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

// A component beside a graphic that changes the graphic's mesh after the graphic filled it. Every one on
// the graphic's object runs, in the order of the components; whether a disabled one acts is its own choice.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class Material;

// A component beside a graphic that replaces the material the graphic draws with (by a copy of it, say).
class IMaterialModifier {
public:
    virtual ~IMaterialModifier() = default;
    virtual Material* GetModifiedMaterial(Material* baseMaterial) = 0;
};

class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    // False lets the pointer through this graphic at that point.
    virtual bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) = 0;
};

}  // namespace engine
