/*
 * Binds component names to C++ types, and authored field names to setters that write into members.
 * Single values go through Member, flat lists of vectors or numbers through ValuesOf, and the blur
 * settings, a list of structures, through ListOf with a table of the structure's members. The key
 * strings are what authored data has to spell, so renaming a member must not change its key. Types
 * added without fields take no authored values here.
 */
#include "ui_widgets/graphics/GraphicsComponents.h"

#include <string_view>

#include "engine/assets/FieldSetters.h"
#include "ui_widgets/graphics/BlurShot.h"
#include "ui_widgets/graphics/ImageFlipper.h"
#include "ui_widgets/graphics/MeshGraphics.h"
#include "ui_widgets/graphics/ScreenSwitch.h"

namespace YarvGame::UI {

namespace {

// A list of 2-vectors or of numbers as authored; anything else in the list refuses the value.
template <class T, class E>
engine::ComponentRegistry::Setter ValuesOf(std::vector<E> T::*field) {
    return [field](engine::Component& c, const engine::FieldValue& value) {
        auto* list = std::get_if<engine::FieldList>(&value);
        if (!list) return false;
        // The list is built aside and moved in only once each item has passed, so a refused value
        // leaves the component's old list whole. An empty list is accepted and clears the field.
        std::vector<E> items;
        for (const auto& item : list->items) {
            if constexpr (std::is_same_v<E, float>) {
                // Numbers are matched as double and narrowed to float here. Nothing is converted,
                // so one item held as another type fails the whole list.
                auto* v = std::get_if<double>(&item);
                if (!v) return false;
                items.push_back(float(*v));
            } else {
                auto* v = std::get_if<E>(&item);
                if (!v) return false;
                items.push_back(*v);
            }
        }
        // The cast is unchecked: the setter may only be attached to a type that is T or derives
        // from it, as UIPolygonWithVertex does from UIPolygon.
        static_cast<T&>(c).*field = std::move(items);
        return true;
    };
}

}  // namespace

void RegisterGraphicsComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    Add<HexagramMesh>(r, "HexagramMesh").fields["_length_edge"] = Member(&HexagramMesh::_length_edge);
    auto& line = Add<UILineRenderer>(r, "UILineRenderer").fields;
    line["pointer"] = ValuesOf(&UILineRenderer::pointer);
    line["radio"] = Member(&UILineRenderer::radio);
    line["headPointCount"] = Member(&UILineRenderer::headPointCount);
    // The marker variant is a polygon: the same setters serve both.
    for (const char* name : {"UIPolygon", "UIPolygonWithVertex"}) {
        // Both branches yield the same kind of field map, so one body can fill either, but each
        // name is still added with its own concrete type.
        auto& polygon = std::string_view(name) == "UIPolygon" ? Add<UIPolygon>(r, name).fields
                                                              : Add<UIPolygonWithVertex>(r, name).fields;
        polygon["fill"] = Member(&UIPolygon::fill);
        polygon["thickness"] = Member(&UIPolygon::thickness);
        polygon["sides"] = Member(&UIPolygon::sides);
        polygon["rotation"] = Member(&UIPolygon::rotation);
        polygon["VerticesDistances"] = ValuesOf(&UIPolygon::VerticesDistances);
    }
    Add<NoDrawBlock>(r, "NoDrawBlock");
    Add<CircleSegment>(r, "CircleSegment").fields["m_SegmentNum"] = Member(&CircleSegment::m_SegmentNum);
    auto& polygon = Add<PolygonIME>(r, "PolygonIME").fields;
    polygon["Verts"] = ValuesOf(&PolygonIME::Verts);
    polygon["UVs"] = ValuesOf(&PolygonIME::UVs);
    polygon["SaveRaw"] = Member(&PolygonIME::SaveRaw);
    Add<ScreenSwitchModule>(r, "ScreenSwitchModule");
    Add<SpriteClippingIME>(r, "SpriteClippingIME").fields["UV"] = Member(&SpriteClippingIME::UV);
    // The flip's listeners come from the scripts; the component carries no authored value.
    Add<ImageFlipper>(r, "ImageFlipper");
    using UIWidgets::SnapShotBlurSetting;
    // Describes one element of blurSettings; ListOf below applies it to the entries of the
    // authored list.
    const engine::fields::Members<SnapShotBlurSetting> level = {
        {"DownSampleNum", engine::fields::Value(&SnapShotBlurSetting::DownSampleNum)},
        {"BlurSpreadSize", engine::fields::Value(&SnapShotBlurSetting::BlurSpreadSize)},
        {"BlurIterations", engine::fields::Value(&SnapShotBlurSetting::BlurIterations)}};
    Add<UIWidgets::SnapShotBlurProfiler>(r, "SnapShotBlurProfiler").fields["blurSettings"] =
        engine::fields::OfComponent<UIWidgets::SnapShotBlurProfiler>(
            engine::fields::ListOf(&UIWidgets::SnapShotBlurProfiler::blurSettings, level));
    Add<UIWidgets::BlurShotHelper>(r, "BlurShotHelper").fields["_snapshotID"] =
        Member(&UIWidgets::BlurShotHelper::_snapshotID);
    Add<UIWidgets::BlurShotManager>(r, "BlurShotManager");
}

}  // namespace YarvGame::UI
