/*
 * Makes the two display controllers creatable by name and lets saved data fill in their authored
 * fields. RegisterDisplayComponents gives the registry a factory for each class and a table of
 * named setters built by Field. A setter receives a loosely typed value, checks that it fits the
 * member's type, and returns false without touching the member when it does not.
 */
#include "platform/display/DisplayComponents.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/display/DynamicResolution.h"
#include "platform/display/ScreenOrientationControl.h"

namespace YarvGame::Device {

namespace {

// A bool or number field of T; a number for an integer field must be a whole number in range.
template <class T, class V>
engine::ComponentRegistry::Setter Field(V T::*member) {
    // Captures the member pointer by value, since the setter outlives this call. The cast below is
    // unchecked, so a setter must stay in the table of the entry whose factory makes a T.
    return [member](engine::Component& c, const engine::FieldValue& value) {
        auto& target = static_cast<T&>(c);
        if constexpr (std::is_same_v<V, bool>) {
            const bool* v = std::get_if<bool>(&value);
            if (!v) return false;
            target.*member = *v;
        } else {
            // Numbers arrive as double. For an integer member 22 is stored, while 22.5, a value
            // beyond the type's range, NaN and infinity are refused.
            const double* v = std::get_if<double>(&value);
            if (!v || !std::isfinite(*v)) return false;
            if constexpr (std::is_integral_v<V>)
                if (*v < double(std::numeric_limits<V>::min()) || *v > double(std::numeric_limits<V>::max()) ||
                    std::trunc(*v) != *v)
                    return false;
            target.*member = static_cast<V>(*v);
        }
        return true;
    };
}

}  // namespace

// The string keys are what saved data is matched against, so renaming a member must leave its key
// alone.
void RegisterDisplayComponents(engine::ComponentRegistry& registry) {
    using D = DynamicResolution;
    auto& dynamic = registry.Register("DynamicResolution", [] { return std::make_unique<D>(); }).fields;
    dynamic["EnableText"] = Field(&D::EnableText);
    dynamic["DisableResolutionChangesAndEvaluation"] = Field(&D::DisableResolutionChangesAndEvaluation);
    dynamic["StartingRatioOverride"] = Field(&D::StartingRatioOverride);
    dynamic["StaticResolution"] = Field(&D::StaticResolution);
    dynamic["BasedOnSceneAvg"] = Field(&D::BasedOnSceneAvg);
    dynamic["InvokeRecursively"] = Field(&D::InvokeRecursively);
    dynamic["DefaultInvokeRecursively"] = Field(&D::DefaultInvokeRecursively);
    dynamic["OnlyOnSceneChange"] = Field(&D::OnlyOnSceneChange);
    dynamic["InferiorFpsLimit"] = Field(&D::InferiorFpsLimit);
    dynamic["SuperiorFpsLimit"] = Field(&D::SuperiorFpsLimit);
    dynamic["PrintLog"] = Field(&D::PrintLog);
    dynamic["RegimePeriod"] = Field(&D::RegimePeriod);
    dynamic["AvgFpsStartPeriod"] = Field(&D::AvgFpsStartPeriod);
    dynamic["fpsMeasurePeriod"] = Field(&D::fpsMeasurePeriod);

    using S = ScreenOrientationControl;
    auto& flip = registry.Register("ScreenOrientationControl", [] { return std::make_unique<S>(); }).fields;
    flip["m_fLastCheckOffsetTime"] = Field(&S::m_fLastCheckOffsetTime);
    flip["m_fAaccelerationSensitivity"] = Field(&S::m_fAaccelerationSensitivity);
    flip["m_iEnable"] = Field(&S::m_iEnable);
}

}  // namespace YarvGame::Device
