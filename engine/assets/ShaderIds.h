#pragma once
// Names the render code compares every frame (shader pass tags, shader property names) as small integers.
// The tables only grow: passes and features keep their ids for the life of the process, as the engine's
// own ids are, so a world reset leaves them alone. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// A shader pass tag value ("UniversalForward", "DepthOnly", ...).
class ShaderTagId {
public:
    ShaderTagId() = default;
    explicit ShaderTagId(std::string_view name);
    int32_t id() const { return id_; }
    // Empty for the default tag (no name).
    const std::string& name() const;
    bool operator==(const ShaderTagId&) const = default;

private:
    int32_t id_ = 0;
};

class ShaderIds {
public:
    // The id of a shader property name; the same name always gives the same id (never -1 or 0).
    static int32_t PropertyToID(std::string_view name);
    // The name of an id PropertyToID gave, empty for any other.
    static const std::string& PropertyName(int32_t id);
};

}  // namespace engine
