#include "platform/diag/DiagComponents.h"

#include <cmath>

#include "platform/diag/DebugOverlays.h"
#include "platform/diag/DebugSetting.h"

namespace YarvGame::Device {

namespace {

// A finite number into a float or int field; anything else is refused.
template <class T, class V>
engine::ComponentRegistry::Setter Number(V T::*member) {
    return [member](engine::Component& c, const engine::FieldValue& value) {
        const double* v = std::get_if<double>(&value);
        if (!v || !std::isfinite(*v)) return false;
        static_cast<T&>(c).*member = static_cast<V>(*v);
        return true;
    };
}

}  // namespace

void RegisterDiagComponents(engine::ComponentRegistry& registry) {
    // The panel's controls are children of its template, wired when the template is put together.
    registry.Register("DebugSetting", [] { return std::make_unique<DebugSetting>(); });
    auto& fps = registry.Register("FPSOnGUI", [] { return std::make_unique<FPSOnGUI>(); }).fields;
    fps["updateInterval"] = Number(&FPSOnGUI::updateInterval);
    auto& info = registry.Register("GMDebugShowInfo", [] { return std::make_unique<GMDebugShowInfo>(); }).fields;
    info["internalFrame"] = Number(&GMDebugShowInfo::internalFrame);
    info["width"] = Number(&GMDebugShowInfo::width);
    info["maxShowCount"] = [](engine::Component& c, const engine::FieldValue& value) {
        const double* v = std::get_if<double>(&value);
        if (!v || !(*v >= -2147483648.0 && *v <= 2147483647.0)) return false;
        static_cast<GMDebugShowInfo&>(c).maxShowCount = static_cast<int32_t>(*v);
        return true;
    };
}

}  // namespace YarvGame::Device
