#pragma once
// What both volume kinds offer their manager: their parameter blocks, weight and priority.

#include <cstdint>
#include <vector>

#include "render/volumes/EnvironmentParameter.h"

namespace YarvGame::Rendering {

class IYarvVolume {
public:
    virtual ~IYarvVolume() = default;

    // The blocks that exist, with the volume's use and override flags copied in afresh.
    virtual const std::vector<EnvironmentParameter*>& GetParameterList() = 0;
    virtual float weight() const = 0;
    virtual void set_weight(float weight) = 0;
    virtual int32_t proprity() const = 0;
    virtual void set_proprity(int32_t proprity) = 0;

    // The blocks as the last GetParameterList left them (flags not copied again).
    virtual const std::vector<EnvironmentParameter*>& ListedParameters() const = 0;

    // The first block of exactly that type, or none.
    template <class C>
    C* GetParameter() const {
        for (EnvironmentParameter* p : ListedParameters())
            if (typeid(*p) == typeid(C)) return static_cast<C*>(p);
        return nullptr;
    }
};

}  // namespace YarvGame::Rendering
