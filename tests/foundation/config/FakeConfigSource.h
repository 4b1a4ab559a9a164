/*
 * Answers configuration loads from maps that a test fills, and records each request, hit or miss,
 * in the order it came. A missing table reads as an empty string, while a missing package file
 * throws, so callers can be tested against both kinds of absence. The scope object installs the
 * fake in one process-wide place and sets that to null at the end, so scopes must not be nested:
 * the inner one would not bring the outer one back.
 */
#pragma once
// Configuration text for tests: tables and package files from maps, installed for a scope.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/common/Exceptions.h"
#include "foundation/config/ConfigSource.h"

namespace testsupport {

class FakeConfigSource : public YarvGame::Config::IConfigSource {
public:
    std::map<std::string, std::string> tables;                                  // path -> bytes
    std::map<std::pair<std::string, std::string>, std::string> languageTables;  // (path, variant) -> bytes
    std::map<std::string, std::string> packageFiles;                            // file name -> text
    std::vector<std::string> reads;                                             // every path asked for

    std::string LoadMultiVersionConfigBytes(const std::string& path) override {
        reads.push_back(path);
        auto it = tables.find(path);
        return it == tables.end() ? std::string() : it->second;
    }
    std::string LoadMultiLngConfigBytes(const std::string& path, const std::string& variant) override {
        // Recorded as "variant:path", although the map key is (path, variant).
        reads.push_back(variant + ":" + path);
        auto it = languageTables.find({path, variant});
        return it == languageTables.end() ? std::string() : it->second;
    }
    std::string LoadStreamingFile(const std::string& fileName) override {
        // Recorded before the lookup, so a read that throws is still counted.
        reads.push_back("package:" + fileName);
        auto it = packageFiles.find(fileName);
        if (it == packageFiles.end()) throw engine::FileNotFoundException("Could not find file '" + fileName + "'");
        return it->second;
    }
};

// Installs a fresh FakeConfigSource for its lifetime.
class ScopedConfigSource {
public:
    // The pointer is shared with ConfigSource, so files added through operator-> after
    // installation are seen by the next load.
    ScopedConfigSource() : source_(std::make_shared<FakeConfigSource>()) {
        YarvGame::Config::ConfigSource::Set(source_);
    }
    ~ScopedConfigSource() { YarvGame::Config::ConfigSource::Set(nullptr); }
    // A copy's destructor would uninstall the source while the other object still relied on it.
    ScopedConfigSource(const ScopedConfigSource&) = delete;
    ScopedConfigSource& operator=(const ScopedConfigSource&) = delete;
    FakeConfigSource* operator->() { return source_.get(); }
    FakeConfigSource& operator*() { return *source_; }

private:
    std::shared_ptr<FakeConfigSource> source_;
};

}  // namespace testsupport
