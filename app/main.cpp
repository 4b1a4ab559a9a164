// yarv-client: runs the client headless on a package folder.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/Options.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = app::ParseOptions(args);
    if (parsed.help) {
        std::puts(app::Usage().c_str());
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "yarv-client: %s\n", parsed.error.c_str());
        return 2;
    }
    const app::Options& opt = *parsed.options;
    engine::Log::EnableConsole(opt.logLevel);
    engine::Log::InfoF("yarv-client: package {} data {}", opt.packageDir, opt.dataDir);

    using clock = std::chrono::steady_clock;
    auto frameLength = opt.fps > 0 ? std::chrono::duration<double>(1.0 / opt.fps) : std::chrono::duration<double>(0);
    auto last = clock::now();
    int64_t frame = 0;
    while (!opt.frames || frame < *opt.frames) {
        auto now = clock::now();
        engine::Time::BeginFrame(std::chrono::duration<float>(now - last).count());
        last = now;
        ++frame;
        if (frameLength.count() > 0) std::this_thread::sleep_until(now + frameLength);
    }
    engine::Log::InfoF("yarv-client: stopped after {} frames", frame);
    return 0;
}
