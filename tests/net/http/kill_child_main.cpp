// A process that downloads one file with the threaded driver and exits 0 when it is in place; the kill
// test ends it at random moments. Usage: kill_child BASE_URL FILE SAVE_PATH EXPECTED_SIZE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/time/Time.h"
#include "net/http/HttpWebRequestDownloader.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: kill_child BASE_URL FILE SAVE_PATH EXPECTED_SIZE\n");
        return 2;
    }
    YarvGame::Network::HttpWebRequestDownloaderUpdate driver({argv[1]}, true, std::atoll(argv[4]), 0);
    driver.Download(argv[2], false, argv[3], 10);
    for (int frame = 0; frame < 60 * 100; ++frame) {
        engine::Time::BeginFrame(0.01f);
        if (driver.Update()) {
            std::printf("%s\n%s\n", driver.error.c_str(), driver.downloadMD5.c_str());
            std::fflush(stdout);
            // The download thread winds down after it has reported; the process must not tear down what that
            // thread still touches (the log, the registry) under it.
            for (int wait = 0; wait < 500; ++wait) {
                const auto& downloader = driver.currentDownloader();
                if (!downloader || !downloader->ThreadRunning()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return driver.error.empty() ? 0 : 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 3;
}
