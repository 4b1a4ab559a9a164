/*
 * Turns the command line into checked options, or into a help flag or one error line. ParseOptions
 * walks the arguments once, storing values in a local Options, and stops at the first fault. Only
 * after the walk does it look at the disk: the package folder must already exist, while the data
 * folder gets a default path and is created when absent. The result's options are filled at the
 * very end, so a caller that finds them set knows both folder checks passed.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace app {
namespace {

// Succeeds only when the whole string is the number: "60" passes, while "60fps" stops at the "f"
// and fails, as do an empty string, a leading space and a leading "+".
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

// Why `dir` cannot serve as a folder with `mode` access (access(2) bits), or empty when it can. `what` names
// it for the user ("the package folder").
std::string FolderProblem(const std::string& what, const std::string& dir, int mode, const char* missingAccess) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto status = fs::status(dir, ec);
    // Tested before ec, because a missing path may set ec as well and would then get the vaguer
    // "cannot be read" message.
    if (status.type() == fs::file_type::not_found) return what + " '" + dir + "' does not exist";
    if (ec) return what + " '" + dir + "' cannot be read: " + ec.message();
    if (!fs::is_directory(status)) return what + " '" + dir + "' is not a folder";
    if (access(dir.c_str(), mode) != 0) return what + " '" + dir + "' is not " + missingAccess;
    return {};
}

}  // namespace

std::string Usage() {
    return "usage: yarv-client --package DIR [--data DIR] [--frames N] [--fps N] "
           "[--log-level normal|warning|error|exception] [--start-up] [-h|--help]";
}

// A variable that is set but empty counts as unset. With neither usable, the folder is relative to
// the working directory.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/yarv-client";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/yarv-client";
    return "./yarv-data";
}

// Arguments count in order: a fault before --help is reported, one after it is never reached, and
// a repeated option keeps its last value.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    Options o;
    bool havePackage = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // "--opt=value" is "--opt value".
        std::string a = args[i];
        std::optional<std::string> inlineValue;
        // Only the first "=" splits, so "--data=/tmp/a=b" gives the value "/tmp/a=b" and "--data="
        // gives an empty one. Arguments without the two dashes stay whole.
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = a.substr(eq + 1);
            a.resize(eq);
        }
        if (a == "--help" || a == "-h") {
            if (inlineValue) {
                result.error = "option " + a + " takes no value";
                return result;
            }
            result.help = true;
            return result;
        }
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                result.error = "option " + a + " needs a value";
                return false;
            }
            // Moves the loop's own index, so the value is not read again as an option. It is taken
            // whatever it looks like, even when it starts with dashes.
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
            // from_chars also accepts "inf" and "nan"; a NaN would pass both range comparisons, so
            // the finite test has to be there.
            if (!parseNumber(v, f) || !std::isfinite(f) || f < 0 || f > 1000) {
                result.error = "--fps takes a number from 0 to 1000, not '" + v + "'";
                return result;
            }
            o.fps = f;
        } else if (a == "--start-up") {
            if (inlineValue) {
                result.error = "option " + a + " takes no value";
                return result;
            }
            o.startUp = true;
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
    // A folder needs the execute bit as well as the read bit, or the files inside it cannot be
    // opened.
    if (auto problem = FolderProblem("the package folder", o.packageDir, R_OK | X_OK, "readable"); !problem.empty()) {
        result.error = problem;
        return result;
    }
    // Also reached by an explicit empty value, as in "--data=".
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    // The data folder is made when missing; a parent that is a file, say, is reported as what it is.
    std::error_code ec;
    // create_directories can return false without an error, so only a set ec counts as failure. A
    // path that exists as a plain file skips creation and is refused by the check below.
    if (!fs::exists(o.dataDir, ec) && !fs::create_directories(o.dataDir, ec) && ec) {
        result.error = "the data folder '" + o.dataDir + "' cannot be made: " + ec.message();
        return result;
    }
    if (auto problem = FolderProblem("the data folder", o.dataDir, R_OK | W_OK | X_OK, "writable"); !problem.empty()) {
        result.error = problem;
        return result;
    }
    result.options = o;
    return result;
}

}  // namespace app
