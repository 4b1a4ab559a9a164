/*
 * Feeds argument lists to the option parser and checks its three outcomes: filled options, a
 * request for help, or an error. Real temporary folders are used because parsing also inspects the
 * package folder and creates the data folder. The good lines cover defaults and both ways of
 * writing a value; the bad ones check that the error names the cause on a single line. Folder
 * permissions have a test of their own, as they need a user who is bound by them.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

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
    // Zero is an accepted rate and differs from leaving the option out, which gives 60.
    EXPECT_EQ(r.options->fps, 0);
    EXPECT_EQ(r.options->logLevel, engine::LogLevel::Warning);

    auto defaults = app::ParseOptions({"--package", pkg, "--data", data});
    ASSERT_TRUE(defaults.options);
    // The frame count is optional and stays unset by default, so no count can be confused with a
    // count of zero.
    EXPECT_FALSE(defaults.options->frames);
    EXPECT_EQ(defaults.options->fps, 60);
    // The empty world stays the default; the start-up boot is asked for.
    EXPECT_FALSE(defaults.options->startUp);
    auto boot = app::ParseOptions({"--package", pkg, "--data", data, "--start-up"});
    ASSERT_TRUE(boot.options) << boot.error;
    EXPECT_TRUE(boot.options->startUp);
    EXPECT_NE(app::ParseOptions({"--package", pkg, "--start-up=1"}).error.find("takes no value"), std::string::npos);
    // Help is granted without the package folder that is otherwise required.
    EXPECT_TRUE(app::ParseOptions({"--help"}).help);
    EXPECT_TRUE(app::ParseOptions({"-h"}).help);
    EXPECT_NE(app::Usage().find("-h"), std::string::npos);

    // "--opt=value" reads as "--opt value", mixed freely with the spaced form; a value may hold "=".
    auto joined =
        app::ParseOptions({"--package=" + pkg, "--data", data, "--frames=600", "--fps=0.5", "--log-level=error"});
    ASSERT_TRUE(joined.options) << joined.error;
    EXPECT_EQ(joined.options->packageDir, pkg);
    EXPECT_EQ(joined.options->frames, 600);
    EXPECT_EQ(joined.options->fps, 0.5);
    EXPECT_EQ(joined.options->logLevel, engine::LogLevel::Error);
    // The folder's own name contains "=", so the argument must be split at the first one and the
    // rest kept whole.
    std::string eqData = (tmp.path() / "a=b").string();
    auto eq = app::ParseOptions({"--package", pkg, "--data=" + eqData});
    ASSERT_TRUE(eq.options) << eq.error;
    EXPECT_EQ(eq.options->dataDir, eqData);
}

TEST(Options, BadCommandLinesGiveOneLine) {
    testsupport::TempDir tmp;
    std::string pkg = tmp.path().string();
    std::string data = (tmp.path() / "data").string();
    tmp.Write("file", "not a folder");
    std::string file = (tmp / "file").string();
    struct Case {
        std::vector<std::string> args;
        std::string fragment;
    };
    // Numbers must be used up to their last character, so 10x is refused. The nan cases matter
    // because every ordered comparison with nan is false, so a plain test for too low or too high
    // would let it through. The error for --bogus=1 names the option without its value. The last
    // folder cannot be made because its parent is a file.
    const Case cases[] = {
        {{}, "--package DIR is required"},
        {{"--package"}, "needs a value"},
        {{"--package", pkg, "--frames", "-1"}, "--frames"},
        {{"--package", pkg, "--frames", "10x"}, "--frames"},
        {{"--package", pkg, "--fps", "abc"}, "--fps"},
        {{"--package", pkg, "--fps", "5000"}, "--fps"},
        {{"--package", pkg, "--fps", "nan"}, "--fps"},
        {{"--package", pkg, "--fps", "-nan"}, "--fps"},
        {{"--package", pkg, "--fps", "inf"}, "--fps"},
        {{"--package", pkg, "--fps="}, "--fps"},
        {{"--package", pkg, "--frames=ten"}, "--frames"},
        {{"--help=yes"}, "takes no value"},
        {{"--package", pkg, "--bogus=1"}, "unknown option '--bogus'"},
        {{"--package", pkg, "--log-level", "loud"}, "--log-level"},
        {{"--package", pkg, "--bogus"}, "unknown option"},
        // A refused folder says why.
        {{"--package", (tmp.path() / "missing").string()}, "package folder '" + pkg + "/missing' does not exist"},
        {{"--package", file}, "package folder '" + file + "' is not a folder"},
        {{"--package", pkg, "--data", file}, "data folder '" + file + "' is not a folder"},
        {{"--package", pkg, "--data", file + "/data"}, "data folder '" + file + "/data' cannot be made"},
    };
    for (const Case& c : cases) {
        auto r = app::ParseOptions(c.args);
        EXPECT_FALSE(r.options) << c.fragment;
        // A bad line must not be taken for a request for help, not even --help=yes.
        EXPECT_FALSE(r.help);
        EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

// Permissions do not bind root, so these run only as another user.
TEST(Options, FoldersWithoutAccessAreNamedAsSuch) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads and writes every folder";
    testsupport::TempDir tmp;
    auto locked = tmp.path() / "locked";
    std::filesystem::create_directory(locked);
    // Reading and entering are allowed but writing is not, so the folder passes as an existing
    // directory and fails on the write check alone.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    auto data = app::ParseOptions({"--package", tmp.path().string(), "--data", locked.string()});
    EXPECT_NE(data.error.find("data folder '" + locked.string() + "' is not writable"), std::string::npos)
        << data.error;
    // The folder can still be found through its parent, so the error must say that it is not
    // readable, not that it does not exist.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    auto pkg = app::ParseOptions({"--package", locked.string()});
    EXPECT_NE(pkg.error.find("package folder '" + locked.string() + "' is not readable"), std::string::npos)
        << pkg.error;
    // Access is given back because a folder that cannot be listed cannot be emptied when the
    // temporary folder is removed. The checks above use EXPECT, so this line is reached even when
    // one of them fails.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

}  // namespace
