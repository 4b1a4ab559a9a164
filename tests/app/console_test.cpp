// The console's download bar: what it writes on a terminal and into a pipe.

#include <gtest/gtest.h>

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

    // A jump over several tenths gives one line; a download that ends early gets its last state.
    app::DownloadBar jumpy(false, "");
    EXPECT_NE(jumpy.Update(0, 10, 0), "");
    EXPECT_NE(jumpy.Update(7, 10, 0).find(" 70 %"), std::string::npos);
    EXPECT_EQ(jumpy.Update(7, 10, 0), "");
    EXPECT_NE(jumpy.Finish(10, 10, 0).find("100 %"), std::string::npos);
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

}  // namespace
