#pragma once
// Where the foundation's configuration text comes from: tables inside the configuration bundles and
// small JSON files shipped in the package. The resource module installs the bundle reader once it is
// up; until then the bundle reads give no bytes (callers treat that as a missing table) and package
// files are read from the streaming-assets folder. Main thread only.
#include <memory>
#include <string>

namespace YarvGame::Config {

class IConfigSource {
public:
    virtual ~IConfigSource() = default;
    // The bytes of a configuration table ("normal/BadWords"); empty when the table is missing.
    virtual std::string LoadMultiVersionConfigBytes(const std::string& path) = 0;
    // The bytes of a table of one language variant ("string/FinalString"); empty when missing.
    virtual std::string LoadMultiLngConfigBytes(const std::string& path, const std::string& variant) = 0;
    // A package file of the streaming-assets folder; throws (IOException and kin) when unreadable.
    virtual std::string LoadStreamingFile(const std::string& fileName) = 0;
};

// Package files from the streaming-assets folder, no bundle tables.
class PackageConfigSource : public IConfigSource {
public:
    std::string LoadMultiVersionConfigBytes(const std::string& path) override;
    std::string LoadMultiLngConfigBytes(const std::string& path, const std::string& variant) override;
    std::string LoadStreamingFile(const std::string& fileName) override;
};

class ConfigSource {
public:
    static IConfigSource& Get();
    // nullptr puts the package-only source back.
    static void Set(std::shared_ptr<IConfigSource> source);
};

}  // namespace YarvGame::Config
