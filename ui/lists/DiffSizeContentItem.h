#pragma once
// An example item for the variable-size list: it shows a record's index and takes the record's height.
// The list never calls it; an item's script or native owner does.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "ui/lists/UIDiffSizeWarpContent.h"

namespace YarvGame::UI {

class DiffSizeContentItem : public engine::Component {
public:
    engine::Handle<engine::Text> text;
    // Where a template names the label: a path below this object, resolved on wake when no label is set.
    std::string textPath;

    void Awake() override;
    void SetData(const ListItemData& record);
    // The size of the record at index; zero for an index outside the records.
    static glm::vec2 GetItemSize(int32_t index, const std::vector<ListItemData>& records);

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DiffSizeContentItem>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { text = remap(text); }
};

}  // namespace YarvGame::UI
