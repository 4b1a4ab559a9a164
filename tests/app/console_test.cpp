// The console: the download bar on a terminal and in a pipe, its speed, and the lines for boxes and
// connections.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ConsoleReporter.h"

namespace {

constexpr int64_t kMB = 1024 * 1024;

TEST(DownloadBar, TheTextShowsBytesTotalPercentAndSpeed) {
    struct Case {
        int64_t now, total;
        double speed;
        const char* text;
    };
    for (const Case& c : {
             Case{0, 16 * kMB, 0, "[....................] 0.0/16.0 MB   0 % 0.0 MB/s"},
             Case{8 * kMB, 16 * kMB, 2.5 * kMB, "[##########..........] 8.0/16.0 MB  50 % 2.5 MB/s"},
             Case{16 * kMB, 16 * kMB, 1 * kMB, "[####################] 16.0/16.0 MB 100 % 1.0 MB/s"},
             // Past the total (a resumed file counted twice) and below zero stay inside the bar.
             Case{20 * kMB, 16 * kMB, -3, "[####################] 20.0/16.0 MB 100 % 0.0 MB/s"},
             Case{5, 0, 0, "[....................] 0.0/0.0 MB   0 % 0.0 MB/s"},
         }) {
        EXPECT_EQ(app::DownloadBarText(c.now, c.total, c.speed), c.text);
    }
}

// Into a pipe: one whole line each time a further tenth is reached, never one twice, whatever the
// frame rate; the end writes nothing more once 100 % was written.
TEST(DownloadBar, APipeGetsALinePerTenthReached) {
    app::DownloadBar bar(false, "p ");
    std::vector<std::string> lines;
    for (int64_t now = 0; now <= 100 * kMB; now += kMB / 4) {
        const std::string out = bar.Update(now, 100 * kMB, 0);
        if (!out.empty()) lines.push_back(out);
    }
    ASSERT_EQ(lines.size(), 11u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("p [", 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].back(), '\n');
        EXPECT_EQ(lines[i].find('\r'), std::string::npos);
        EXPECT_NE(lines[i].find(" " + std::to_string(i * 10) + " %"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(bar.Finish(100 * kMB, 100 * kMB, 0), "");

    // A jump over several tenths (a fast download, a slow frame) still writes every tenth, those it passed
    // at their own bytes; a download that ends early writes the tenths it had left.
    app::DownloadBar jumpy(false, "");
    EXPECT_EQ(jumpy.Update(0, 10 * kMB, 0), "[....................] 0.0/10.0 MB   0 % 0.0 MB/s\n");
    EXPECT_EQ(jumpy.Update(7 * kMB + kMB / 2, 10 * kMB, 2 * kMB),
              "[##..................] 1.0/10.0 MB  10 % 2.0 MB/s\n"
              "[####................] 2.0/10.0 MB  20 % 2.0 MB/s\n"
              "[######..............] 3.0/10.0 MB  30 % 2.0 MB/s\n"
              "[########............] 4.0/10.0 MB  40 % 2.0 MB/s\n"
              "[##########..........] 5.0/10.0 MB  50 % 2.0 MB/s\n"
              "[############........] 6.0/10.0 MB  60 % 2.0 MB/s\n"
              "[###############.....] 7.5/10.0 MB  75 % 2.0 MB/s\n");
    EXPECT_EQ(jumpy.Update(7 * kMB + kMB / 2, 10 * kMB, 2 * kMB), "");
    EXPECT_EQ(jumpy.Finish(10 * kMB, 10 * kMB, 2 * kMB),
              "[################....] 8.0/10.0 MB  80 % 2.0 MB/s\n"
              "[##################..] 9.0/10.0 MB  90 % 2.0 MB/s\n"
              "[####################] 10.0/10.0 MB 100 % 2.0 MB/s\n");
    // A resumed download's bar starts at the bytes the data folder held: the tenths below them are not
    // written as passed. A reading exactly at a tenth's boundary is at that tenth.
    app::DownloadBar resumed(false, "");
    EXPECT_EQ(resumed.Update(7, 10, 0), "[##############......] 0.0/0.0 MB  70 % 0.0 MB/s\n");
    EXPECT_EQ(resumed.Update(7, 10, 0), "");
    const std::string rest = resumed.Finish(10, 10, 0);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 3) << "80, 90 and 100 %: " << rest;
}

// On a terminal: redrawn in place whenever the text changes, and the end closes the line once.
TEST(DownloadBar, ATerminalRedrawsInPlaceAndEndsTheLineOnce) {
    app::DownloadBar bar(true, "t ");
    const std::string first = bar.Update(1 * kMB, 4 * kMB, 0);
    EXPECT_EQ(first.rfind("\rt [", 0), 0u);
    EXPECT_EQ(first.find('\n'), std::string::npos);
    EXPECT_TRUE(bar.Open());
    EXPECT_EQ(bar.Update(1 * kMB, 4 * kMB, 0), "") << "the same text is not drawn again";
    EXPECT_NE(bar.Update(1 * kMB + kMB / 2, 4 * kMB, 0), "");
    const std::string last = bar.Finish(4 * kMB, 4 * kMB, 0);
    EXPECT_EQ(last.rfind("\rt [####################]", 0), 0u);
    EXPECT_EQ(last.back(), '\n');
    EXPECT_FALSE(bar.Open());
    EXPECT_EQ(bar.Finish(4 * kMB, 4 * kMB, 0), "");
}

// The speed is what came in over the last seconds: steady under uneven frames, not zero between two
// samples, and blind to what the data folder held before the first reading.
TEST(SpeedWindow, ReadsTheLastSecondsOnly) {
    struct Reading {
        double time;
        int64_t bytes;
        double speed;  // expected, bytes per second
    };
    struct Case {
        const char* name;
        std::vector<Reading> readings;
    };
    for (const Case& c : {
             Case{"a resumed download starts at its bytes, not at a burst",
                  {{0, 40 * kMB, 0}, {0.1, 40 * kMB + kMB / 10, 1.0 * kMB}, {1, 41 * kMB, 1.0 * kMB}}},
             Case{"a download shorter than the window reads what has arrived",
                  {{0, 0, 0}, {0.05, 8 * kMB, 160.0 * kMB}, {0.1, 16 * kMB, 160.0 * kMB}}},
             Case{"frames far apart and close together give the same rate",
                  {{0, 0, 0}, {0.5, kMB, 2.0 * kMB}, {0.51, kMB + kMB / 50, 2.0 * kMB}, {2, 4 * kMB, 2.0 * kMB}}},
             Case{"a frame with nothing new does not read zero",
                  {{0, 0, 0}, {1, 2 * kMB, 2.0 * kMB}, {1.5, 2 * kMB, 2.0 * kMB * 1 / 1.5}}},
             Case{"old readings leave the window",
                  {{0, 0, 0}, {1, 10 * kMB, 10.0 * kMB}, {4, 13 * kMB, 1.0 * kMB}, {7, 16 * kMB, 1.0 * kMB}}},
             Case{"a transfer started over starts the window again",
                  {{0, 5 * kMB, 0}, {1, 6 * kMB, 1.0 * kMB}, {2, 2 * kMB, 0}, {3, 3 * kMB, 1.0 * kMB}}},
         }) {
        app::SpeedWindow window(3.0);
        for (const Reading& r : c.readings)
            EXPECT_NEAR(window.Add(r.time, r.bytes), r.speed, 100.0) << c.name << " at " << r.time << " s";
    }
}

TEST(ConsoleLines, BoxesAndConnectionsReadAsOneLine) {
    EXPECT_EQ(app::MessageBoxLine(3, "提示", "获取服务器地址失败\n请检查网络"),
              "start-up: step 3 box: 提示: 获取服务器地址失败 请检查网络\n");
    EXPECT_EQ(app::MessageBoxLine(7, "", "  text  "), "start-up: step 7 box: text\n");
    EXPECT_EQ(app::ConnectionLine("127.0.0.1", 4321, false, "Connection refused"),
              "login: cannot connect to 127.0.0.1:4321: connection refused\n");
    EXPECT_EQ(app::ConnectionLine("127.0.0.1", 4321, false, "timed out"),
              "login: cannot connect to 127.0.0.1:4321: timed out\n");
    EXPECT_EQ(app::ConnectionLine("10.0.0.1", 80, true, "ClosedByPeer"),
              "login: the connection to 10.0.0.1:80 was lost: closed by the server\n");
    EXPECT_EQ(app::ConnectionLine("10.0.0.1", 80, true, "Whatever"),
              "login: the connection to 10.0.0.1:80 was lost: Whatever\n");
}

}  // namespace
