/*
 * Adapts the resource module to the foundation's configuration source: tables come from the module
 * as bytes and are returned as strings, while package files go through the package source.
 */
#include "assets/resource/ResourceConfigSource.h"

#include <memory>

#include "assets/resource/ResourceModule.h"

namespace YarvGame {
namespace {

std::string asText(const std::optional<std::vector<uint8_t>>& bytes) {
    // A missing table and an empty one both become an empty string, so callers cannot tell them
    // apart.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

std::string ResourceConfigSource::LoadMultiVersionConfigBytes(const std::string& path) {
    return asText(ResourceModule::LoadMultiVersionConfigBytes(path));
}

std::string ResourceConfigSource::LoadMultiLngConfigBytes(const std::string& path, const std::string&) {
    return asText(ResourceModule::LoadMultiLngConfigBytes(path));
}

std::string ResourceConfigSource::LoadStreamingFile(const std::string& fileName) {
    return package_.LoadStreamingFile(fileName);
}

void ResourceConfigSource::Install() { Config::ConfigSource::Set(std::make_shared<ResourceConfigSource>()); }

}  // namespace YarvGame
