/*
 * Builds the log text of a caught exception, finding the engine's own kinds by dynamic_cast.
 */
#include "engine/common/Exceptions.h"

namespace engine {

std::string DescribeException(const std::exception& e) {
    if (const auto* ours = dynamic_cast<const Exception*>(&e)) {
        return std::string(ours->TypeName()) + ": " + ours->what();
    }
    return e.what();
}

}  // namespace engine
