#pragma once
// The fixture effect the baked-particle tests read: two authored particle systems written into one blob by
// our writer, and four records on an effect object "Fx" that exercise the build's odd paths (a record
// without a node, a range past the blob, an empty range, links to nodes without a system).

#include <string>

namespace tools {

class FixtureEffect {
public:
    static constexpr const char* kFileName = "ParticleFixtureEffect.prefab.json";
    // Bytes the third record's range runs past the blob.
    static constexpr int kPastEnd = 7;
    // The effect as a saved object tree.
    static std::string MakeJson();
};

}  // namespace tools
