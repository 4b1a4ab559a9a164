/*
 * Answers render counter queries from the last frame's record. StartNew turns a counter name into
 * a stat once, and LastValue walks the record's lists for that stat on each call, so nothing is
 * accumulated while a recorder runs.
 */
#include "engine/render/ProfilerRecorder.h"

#include "engine/render/RenderPipeline.h"

namespace engine {

namespace {

bool IsDraw(RenderCommand::Type type) {
    return type == RenderCommand::Type::DrawMesh || type == RenderCommand::Type::DrawProcedural ||
           type == RenderCommand::Type::Blit;
}

}  // namespace

ProfilerRecorder ProfilerRecorder::StartNew(ProfilerCategory category, std::string_view statName) {
    ProfilerRecorder recorder;
    if (category == ProfilerCategory::Render) {
        if (statName == kDrawCalls) recorder.stat_ = Stat::DrawCalls;
        if (statName == kSetPassCalls) recorder.stat_ = Stat::SetPassCalls;
        if (statName == kVertices) recorder.stat_ = Stat::Vertices;
    }
    // Start takes its running flag from Valid, so an unknown name leaves the recorder stopped.
    recorder.Start();
    return recorder;
}

void ProfilerRecorder::Dispose() {
    running_ = false;
    // With the stat gone a later Start has no effect, whereas after Stop it would resume.
    stat_ = Stat::None;
}

int64_t ProfilerRecorder::LastValue() const {
    if (!running_) return 0;
    const RenderRecord& frame = RenderPipeline::LastFrame();
    int64_t value = 0;
    switch (stat_) {
        case Stat::None: break;
        case Stat::DrawCalls:
            value = static_cast<int64_t>(frame.drawn.size());
            for (const auto& entry : frame.commands)
                if (IsDraw(entry.command.type)) ++value;
            break;
        case Stat::SetPassCalls: {
            const Material* material = nullptr;
            int32_t pass = -1;
            for (const auto& item : frame.drawn) {
                // Only neighbours are compared: materials A, A, B, A on the same pass count three,
                // as the return to A binds again. The initial pass of -1 makes a first draw with
                // pass 0 count even when its material is null.
                if (item.material == material && item.shaderPass == pass) continue;
                material = item.material;
                pass = item.shaderPass;
                ++value;
            }
            // Commands bind their own material each time.
            for (const auto& entry : frame.commands)
                if (IsDraw(entry.command.type) && entry.command.material) ++value;
            break;
        }
        case Stat::Vertices:
            for (const auto& entry : frame.commands)
                if (entry.command.type == RenderCommand::Type::DrawProcedural) value += entry.command.vertexCount;
            break;
    }
    return value;
}

}  // namespace engine
