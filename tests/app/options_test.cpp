#include <filesystem>

#include <gtest/gtest.h>

#include "app/Options.h"
#include "tests/support/TempDir.h"

namespace {

TEST(Options, GoodCommandLines) {
    testsupport::TempDir tmp;
    std::string pkg = tmp.path().string();
    std::string data = (tmp.path() / "data").string();
    auto r = app::ParseOptions(
        {"--package", pkg, "--data", data, "--frames", "600", "--fps", "0", "--log-level", "warning"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->packageDir, pkg);
    EXPECT_EQ(r.options->dataDir, data);
    EXPECT_TRUE(std::filesystem::is_directory(data));  // made when missing
    EXPECT_EQ(r.options->frames, 600);
    EXPECT_EQ(r.options->fps, 0);
    EXPECT_EQ(r.options->logLevel, engine::LogLevel::Warning);

    auto defaults = app::ParseOptions({"--package", pkg, "--data", data});
    ASSERT_TRUE(defaults.options);
    EXPECT_FALSE(defaults.options->frames);
    EXPECT_EQ(defaults.options->fps, 60);
    EXPECT_TRUE(app::ParseOptions({"--help"}).help);
}

TEST(Options, BadCommandLinesGiveOneLine) {
    testsupport::TempDir tmp;
    std::string pkg = tmp.path().string();
    std::string data = (tmp.path() / "data").string();
    tmp.Write("file", "not a folder");
    std::string file = (tmp / "file").string();
    struct Case {
        std::vector<std::string> args;
        const char* fragment;
    };
    const Case cases[] = {
        {{}, "--package DIR is required"},
        {{"--package"}, "needs a value"},
        {{"--package", pkg, "--frames", "-1"}, "--frames"},
        {{"--package", pkg, "--frames", "10x"}, "--frames"},
        {{"--package", pkg, "--fps", "abc"}, "--fps"},
        {{"--package", pkg, "--fps", "5000"}, "--fps"},
        {{"--package", pkg, "--log-level", "loud"}, "--log-level"},
        {{"--package", pkg, "--bogus"}, "unknown option"},
        {{"--package", (tmp.path() / "missing").string()}, "cannot read the package folder"},
        {{"--package", file}, "cannot read the package folder"},
        {{"--package", pkg, "--data", file}, "cannot use the data folder"},
    };
    for (const Case& c : cases) {
        auto r = app::ParseOptions(c.args);
        EXPECT_FALSE(r.options) << c.fragment;
        EXPECT_FALSE(r.help);
        EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

}  // namespace
