#pragma once
// The pipeline's post-processing volumes: a component that lays a profile of screen effects over what
// cameras see, everywhere (global) or inside its bounds, faded in by its weight; where several overlap,
// the higher priority wins. Values only: whoever renders would read them.

#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

// A set of screen effects a volume applies; shared between volumes.
class VolumeProfile : public Asset {
public:
    VolumeProfile(std::string name, std::vector<uint8_t> bytes) : Asset(std::move(name), std::move(bytes)) {}
    static std::unique_ptr<VolumeProfile> Create(std::string name) {
        return std::make_unique<VolumeProfile>(std::move(name), std::vector<uint8_t>{});
    }
};

class Volume : public Component {
public:
    bool isGlobal = true;
    float weight = 1.0f;
    float priority = 0.0f;

    VolumeProfile* sharedProfile() const { return sharedProfile_.Get(); }
    // Anything that is not a profile clears it.
    void SetSharedProfile(Object* profile) {
        sharedProfile_ = Handle<VolumeProfile>(dynamic_cast<VolumeProfile*>(profile));
    }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Volume>(*this); }

private:
    Handle<VolumeProfile> sharedProfile_;
};

}  // namespace engine
