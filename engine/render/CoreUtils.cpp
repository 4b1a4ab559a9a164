#include "engine/render/CoreUtils.h"

#include <map>
#include <set>
#include <string>

#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

struct Library {
    std::map<std::string, const Shader*, std::less<>> registered;
    std::map<std::string, std::unique_ptr<Shader>, std::less<>> standIns;
    std::set<std::string, std::less<>> stripped;
    std::unique_ptr<Mesh> fullscreen;
};

Library& TheLibrary() {
    static Library library;
    static bool registered = [] {
        World::RegisterReset("engine::ShaderLibrary", [] { ShaderLibrary::Reset(); });
        return true;
    }();
    (void)registered;
    return library;
}

}  // namespace

const Mesh* RenderingUtils::fullscreenMesh() {
    Library& l = TheLibrary();
    if (!l.fullscreen) l.fullscreen = std::make_unique<Mesh>("FullscreenMesh", std::vector<uint8_t>{});
    return l.fullscreen.get();
}

const Shader* ShaderLibrary::Find(std::string_view name) {
    Library& l = TheLibrary();
    // Stripping is tested first, so it hides even a registered shader, and registering again does
    // not lift it.
    if (l.stripped.find(name) != l.stripped.end()) return nullptr;
    if (auto it = l.registered.find(name); it != l.registered.end()) return it->second;
    auto& standIn = l.standIns[std::string(name)];
    if (!standIn) standIn = std::make_unique<Shader>(std::string(name), std::vector<uint8_t>{});
    return standIn.get();
}

void ShaderLibrary::Register(const Shader* shader) {
    if (shader) TheLibrary().registered[shader->name()] = shader;
}

void ShaderLibrary::Unregister(const Shader* shader) {
    if (!shader) return;
    Library& l = TheLibrary();
    // The pointer is compared too: if B replaced A under one name, unregistering A leaves B in
    // place.
    if (auto it = l.registered.find(shader->name()); it != l.registered.end() && it->second == shader)
        l.registered.erase(it);
}

void ShaderLibrary::Strip(std::string_view name) { TheLibrary().stripped.emplace(name); }

void ShaderLibrary::Reset() {
    Library& l = TheLibrary();
    l.registered.clear();
    l.stripped.clear();
    l.standIns.clear();
    l.fullscreen.reset();
}

std::unique_ptr<Material> CoreUtils::CreateEngineMaterial(const Shader* shader) {
    if (!shader) {
        Log::Error("[Render] cannot make a material: the shader is missing");
        return nullptr;
    }
    auto material = Material::Create(shader->name(), shader);
    material->SetHideFlags(HideFlags::HideAndDontSave);
    return material;
}

// A stripped name reaches the other overload as null and so ends in the logged error.
std::unique_ptr<Material> CoreUtils::CreateEngineMaterial(std::string_view shaderName) {
    return CreateEngineMaterial(ShaderLibrary::Find(shaderName));
}

}  // namespace engine
