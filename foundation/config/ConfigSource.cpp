/*
 * Keeps the one replaceable source of configuration bytes and the package-only fallback behind it;
 * a reference taken from Get must not be held across Set, which may destroy the source it refers
 * to.
 */
#include "foundation/config/ConfigSource.h"

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"

namespace YarvGame::Config {

namespace {
// Created on first use, so Get and Set also work when called during static initialisation. Set
// swaps a null for the fallback, which is why Get can dereference without a check.
std::shared_ptr<IConfigSource>& Current() {
    static std::shared_ptr<IConfigSource> source = std::make_shared<PackageConfigSource>();
    return source;
}
}  // namespace

std::string PackageConfigSource::LoadMultiVersionConfigBytes(const std::string&) { return {}; }

std::string PackageConfigSource::LoadMultiLngConfigBytes(const std::string&, const std::string&) { return {}; }

std::string PackageConfigSource::LoadStreamingFile(const std::string& fileName) {
    // Only plain names of files shipped in the package; never a path that climbs out of it.
    if (!engine::Files::IsSafeRelativePath(fileName))
        throw engine::ArgumentException("not a package file name: " + fileName);
    return engine::Files::ReadAllBytes(engine::Files::Join(engine::Platform::StreamingAssetsPath(), fileName));
}

IConfigSource& ConfigSource::Get() { return *Current(); }

void ConfigSource::Set(std::shared_ptr<IConfigSource> source) {
    Current() = source ? std::move(source) : std::make_shared<PackageConfigSource>();
}

}  // namespace YarvGame::Config
