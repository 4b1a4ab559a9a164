#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"

namespace app {

struct Options {
    std::string packageDir;         // read-only package: streaming assets and built-in resources
    std::string dataDir;            // persistent data folder
    std::optional<int64_t> frames;  // stop after this many frames
    double fps = 60;                // frame pacing; 0 = as fast as possible
    engine::LogLevel logLevel = engine::LogLevel::Normal;
    bool startUp = false;  // boot the start-up controller from the package instead of an empty world
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;  // one line, set when options is empty and help is false
    bool help = false;
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();
// $XDG_DATA_HOME/yarv-client, else ~/.local/share/yarv-client.
std::string DefaultDataDir();

}  // namespace app
