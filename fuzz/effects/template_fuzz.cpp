// A saved template from a downloaded bundle restored with the particle and effect components registered as the
// client registers them, so that their authored fields (numbers, enumerations, records, references) are read
// from outside bytes. A refused template says why.
#include <cstdint>
#include <string_view>

#include "actor/particles/ParticleSystemPlayer.h"
#include "actor/particles/ParticleSystemSerializationTester.h"
#include "effects/install/Install.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "render/ui_glitch/UIGlitchEffects.h"

namespace {

const engine::ComponentRegistry& Registry() {
    static engine::ComponentRegistry registry = [] {
        engine::ComponentRegistry r;
        effects::RegisterComponents(r);
        // The baked-effect player the effect templates carry is registered by actor/'s installer.
        YarvGame::Effects::ParticleSystemPlayer::RegisterComponent(r);
        YarvGame::Effects::ParticleSystemSerializationTester::RegisterComponent(r);
        // The interface glitch effects, which panels carry beside the effect components, are render/'s.
        YarvGame::UI::Effect::RegisterGlitchComponents(r);
        return r;
    }();
    return registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::DisableConsole();
        return true;
    }();
    (void)quiet;
    auto restored = engine::RestoreTemplate(std::string_view(reinterpret_cast<const char*>(data), size), Registry());
    if (!restored.root) {
        if (restored.error.empty()) __builtin_trap();
        return 0;
    }
    engine::World::Reset();
    return 0;
}
