#pragma once
// Readers of the commands a drawn frame recorded, for tests that check what passes asked of the context.

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/RenderContext.h"

namespace rendertest {

inline int32_t Id(const char* name) { return engine::ShaderIds::PropertyToID(name); }

// The frame's commands of one kind, in order.
inline std::vector<engine::RenderCommand> Commands(const engine::RenderRecord& frame,
                                                   engine::RenderCommand::Type type) {
    std::vector<engine::RenderCommand> out;
    for (const auto& c : frame.commands)
        if (c.command.type == type) out.push_back(c.command);
    return out;
}

// The last value a frame gave a global vector; (-99, ...) when it gave none.
inline glm::vec4 LastVector(const engine::RenderRecord& frame, const char* name) {
    glm::vec4 v{-99.0f};
    for (const auto& c : Commands(frame, engine::RenderCommand::Type::SetGlobalVector))
        if (c.nameId == Id(name)) v = c.vector;
    return v;
}

}  // namespace rendertest
