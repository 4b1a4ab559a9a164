#pragma once
// Renderers: what the render pipeline draws. Each carries its materials (one per sub-mesh), its
// rendering-layer mask and its sorting layer and order; its object's layer and position place it. The
// pipeline's culling walks the renderers that are enabled on active objects (the live list below).
//
// A stand-in for the renderer's visibility messages too: a renderer is visible while at least one camera
// sees it. The render code (and tests) report per camera; the first camera to see it sends
// OnBecameVisible, the last one to lose it OnBecameInvisible, to the enabled components on the object
// that implement IVisibilityReceiver.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/ui/RectUtility.h"

namespace engine {

class IVisibilityReceiver {
public:
    virtual ~IVisibilityReceiver() = default;
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
};

// Bounds (an axis-aligned box by centre and half extents) are the interface layer's.

class Renderer : public Component {
public:
    Renderer() = default;
    // Copies what is drawn, not who sees it or its place in the live list.
    Renderer(const Renderer& other)
        : Component(other),
          sharedMaterials(other.sharedMaterials),
          renderingLayerMask(other.renderingLayerMask),
          sortingLayerValue(other.sortingLayerValue),
          sortingOrder(other.sortingOrder),
          localBounds(other.localBounds),
          sortingLayerID_(other.sortingLayerID_) {}
    ~Renderer() override;

    // Read and assigned as they are: no copies are made either way.
    std::vector<Handle<Material>> sharedMaterials;
    uint32_t renderingLayerMask = 1;
    int32_t sortingLayerValue = 0;
    int32_t sortingOrder = 0;
    // The drawn geometry's box in the object's own space (a unit cube unless its mesh says otherwise).
    Bounds localBounds{glm::vec3(0.0f), glm::vec3(0.5f)};

    // The renderer's own materials: on first use each shared material is replaced by a copy that belongs to
    // this renderer (one copy per distinct material), and later reads copy only materials assigned since. The
    // copies go with the renderer.
    const std::vector<Handle<Material>>& materials();
    // The box around the local box placed in the world by the object's transform.
    Bounds bounds() const;

    // The sorting layer by registry id or name (engine/layers/SortingLayer.h); setting either sets the
    // layer value the draws sort by. An unknown name or id means "Default".
    int32_t sortingLayerID() const { return sortingLayerID_; }
    void SetSortingLayerID(int32_t id);
    std::string sortingLayerName() const;
    void SetSortingLayerName(std::string_view name);

    // The renderer's property block (materialIndex -1) or the one of one of its materials: Get copies it
    // into `out` (an empty block when none was set), Set replaces it with a copy. Blocks are not copied by
    // Instantiate.
    void GetPropertyBlock(MaterialPropertyBlock& out, int32_t materialIndex = -1) const;
    void SetPropertyBlock(const MaterialPropertyBlock& block, int32_t materialIndex = -1);
    bool HasPropertyBlock(int32_t materialIndex = -1) const { return blocks_.count(materialIndex) != 0; }
    // Drops every block, the renderer's and its materials'.
    void ClearPropertyBlocks() { blocks_.clear(); }
    // How many times a block was set, for callers that must not set one needlessly.
    int32_t propertyBlockSets() const { return propertyBlockSets_; }

    bool isVisible() const { return !cameras_.empty(); }
    // Camera `cameraId` sees (or no longer sees) this renderer.
    void ReportVisibility(int cameraId, bool visible);
    // Order of creation, for draws that must not depend on the order renderers were enabled in.
    uint64_t serial() const { return serial_; }

    // Subclasses that override these call them.
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Renderer>(*this); }

    // Renderers enabled on active objects, in no particular order.
    static const std::vector<Renderer*>& Live();

private:
    static uint64_t NextSerial();

    void FreeOwnCopies();

    int32_t sortingLayerID_ = 0;
    std::map<int32_t, MaterialPropertyBlock> blocks_;
    int32_t propertyBlockSets_ = 0;
    std::set<int> cameras_;
    std::vector<Handle<Material>> ownCopies_;
    uint64_t serial_ = NextSerial();
    int32_t liveIndex_ = -1;
};

}  // namespace engine
