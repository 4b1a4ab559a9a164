#pragma once
// The foundation's configuration tables read from the configuration bundles through the resource
// module; package files still come from the streaming-assets folder.

#include "foundation/config/ConfigSource.h"

namespace YarvGame {

class ResourceConfigSource : public Config::IConfigSource {
public:
    std::string LoadMultiVersionConfigBytes(const std::string& path) override;
    // The loader maps the table to the current language's variant itself, so `variant` only names
    // what the caller expects.
    std::string LoadMultiLngConfigBytes(const std::string& path, const std::string& variant) override;
    std::string LoadStreamingFile(const std::string& fileName) override;

    // Makes it the foundation's source.
    static void Install();

private:
    Config::PackageConfigSource package_;
};

}  // namespace YarvGame
