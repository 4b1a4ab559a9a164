#include "app/Options.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace app {
namespace {

template <typename T>
bool parseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::optional<engine::LogLevel> parseLevel(const std::string& s) {
    if (s == "normal" || s == "info") return engine::LogLevel::Normal;
    if (s == "warning") return engine::LogLevel::Warning;
    if (s == "error") return engine::LogLevel::Error;
    if (s == "exception") return engine::LogLevel::Exception;
    return std::nullopt;
}

}  // namespace

std::string Usage() {
    return "usage: yarv-client --package DIR [--data DIR] [--frames N] [--fps N] "
           "[--log-level normal|warning|error|exception]";
}

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/yarv-client";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/yarv-client";
    return "./yarv-data";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    Options o;
    bool havePackage = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        }
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) {
                result.error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--package") {
            if (!value(o.packageDir)) return result;
            havePackage = true;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return result;
        } else if (a == "--frames") {
            if (!value(v)) return result;
            int64_t n = 0;
            if (!parseNumber(v, n) || n < 0) {
                result.error = "--frames takes a whole number of 0 or more, not '" + v + "'";
                return result;
            }
            o.frames = n;
        } else if (a == "--fps") {
            if (!value(v)) return result;
            double f = 0;
            if (!parseNumber(v, f) || f < 0 || f > 1000) {
                result.error = "--fps takes a number from 0 to 1000, not '" + v + "'";
                return result;
            }
            o.fps = f;
        } else if (a == "--log-level") {
            if (!value(v)) return result;
            auto level = parseLevel(v);
            if (!level) {
                result.error = "--log-level takes normal, warning, error or exception, not '" + v + "'";
                return result;
            }
            o.logLevel = *level;
        } else {
            result.error = "unknown option '" + a + "'";
            return result;
        }
    }
    if (!havePackage) {
        result.error = "--package DIR is required";
        return result;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(o.packageDir, ec) || access(o.packageDir.c_str(), R_OK | X_OK) != 0) {
        result.error = "cannot read the package folder '" + o.packageDir + "'";
        return result;
    }
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    fs::create_directories(o.dataDir, ec);
    if (!fs::is_directory(o.dataDir, ec) || access(o.dataDir.c_str(), R_OK | W_OK | X_OK) != 0) {
        result.error = "cannot use the data folder '" + o.dataDir + "'";
        return result;
    }
    result.options = o;
    return result;
}

}  // namespace app
