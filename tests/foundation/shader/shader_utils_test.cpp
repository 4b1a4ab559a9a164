/*
 * Exercises small helpers one group at a time: wildcard and path text, list edits, tuples,
 * directory walks, name-based reflection, enum tables, clocks and component lookup. The reflection
 * tests share process-wide registries and static Settings members, which their fixture sets up
 * again before each one. Many failed lookups are checked through both the empty result and the
 * captured log text, so rewording a message breaks tests here.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "foundation/shader/EnumHelper.h"
#include "foundation/shader/FileUtils.h"
#include "foundation/shader/ListExtra.h"
#include "foundation/shader/SceneObjectUtils.h"
#include "foundation/shader/StringUtils.h"
#include "foundation/shader/Tuples.h"
#include "foundation/shader/TypeRegistry.h"
#include "foundation/shader/Utils.h"
#include "tests/support/TempDir.h"

using engine::LogLevel;
using namespace ShaderVariantCollector;
namespace fs = std::filesystem;

// The table fixes the dialect: '*' takes any run, including none, and '?' takes one character or
// none. So "abc" matches "ab?c" with '?' taking nothing, and "" matches "*?", while a literal
// still needs its character, as "abcd" against "abc" shows.
TEST(StringUtilsTest, MatchWildcard) {
    struct Case {
        const char* src;
        const char* wildcard;
        bool exact;
        bool ignoringCase;
    } cases[] = {
        {"abc", "a*", true, true},     {"abc", "a?c", true, true},
        {"abc", "ab?c", true, true},   {"abc", "abc?", true, true},
        {"abc", "*?c", true, true},    {"abc", "a?d", false, false},
        {"abc", "ab", false, false},   {"abc", "A*", false, true},
        {"abc", "*", true, true},      {"abc", "a**c", true, true},
        {"abc", "*b", false, false},   {"", "*?", true, true},
        {"", "a", false, false},       {"Shader.shadervariants", "*.SHADERVARIANTS", false, true},
        {"abc", "abcd", false, false},
    };
    // Leaving out the third argument means case-sensitive: "A*" fails against "abc" that way and
    // matches when case is ignored.
    for (const auto& c : cases) {
        EXPECT_EQ(c.exact, StringUtils::MatchWildcard(c.src, c.wildcard)) << c.src << " ~ " << c.wildcard;
        EXPECT_EQ(c.ignoringCase, StringUtils::MatchWildcard(c.src, c.wildcard, true)) << c.src << " ~ " << c.wildcard;
    }
    // A NUL character ends either text.
    EXPECT_TRUE(StringUtils::MatchWildcard(std::string_view("ab\0zz", 5), "ab"));
    EXPECT_TRUE(StringUtils::MatchWildcard(u"ÄBC", u"äb?", true));
    // Long runs of '?' and '*' do not branch without bound.
    std::string longSource(200, 'a');
    // The source holds no 'b', so a matcher that tried every split between the '?' and '*' runs
    // would take exponential time before giving up.
    EXPECT_FALSE(StringUtils::MatchWildcard(longSource, std::string(100, '?') + "*?*?*?b"));
    EXPECT_TRUE(StringUtils::MatchWildcard(longSource, "*" + std::string(100, '?') + "*a"));
}

TEST(StringUtilsTest, StandardisePath) {
    // Backslashes become slashes and a missing final slash is added, so a file name can be
    // appended directly.
    EXPECT_EQ("C:/Assets/Shaders/", StringUtils::StandardisePath("C:\\Assets\\Shaders"));
    EXPECT_EQ("a/b/", StringUtils::StandardisePath("a/b/"));
    // Empty stays empty; adding a slash would turn it into the root directory.
    EXPECT_EQ("", StringUtils::StandardisePath(""));
}

TEST(ListHelpersTest, SwapRemoveAndFind) {
    std::vector<int> list{1, 2, 3, 4};
    // Equal indices, an index equal to the size and a negative index are each refused with false,
    // leaving the list as it was.
    EXPECT_FALSE(Utils::Swap(list, 1, 1));
    EXPECT_FALSE(Utils::Swap(list, 0, 4));
    EXPECT_FALSE(Utils::Swap(list, -1, 0));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), list);
    EXPECT_TRUE(Utils::Swap(list, 0, 3));
    EXPECT_EQ((std::vector<int>{4, 2, 3, 1}), list);
    int a = 1, b = 2;
    Utils::Swap(a, b);
    EXPECT_EQ(2, a);

    std::vector<int> numbers{1, 2, 3, 4};
    // The extra argument reaches the predicate as its second parameter. With 2, the elements 2 and
    // 4 have remainder 0 and go, the call returns how many went, and the survivors keep their
    // order.
    EXPECT_EQ(2, ListExtra::RemoveAllEx(numbers, 2, [](int v, int m) { return v % m == 0; }));
    EXPECT_EQ((std::vector<int>{1, 3}), numbers);
    EXPECT_EQ(1, ListExtra::FindIndex(numbers, 3, [](int v, int x) { return v == x; }));
    EXPECT_EQ(-1, ListExtra::FindIndex(numbers, 9, [](int v, int x) { return v == x; }));
}

TEST(TuplesTest, TextSizeAndItems) {
    auto three = STuple<>::Create(1, 2, 3);
    EXPECT_EQ("(1, 2, 3)", three.ToString());
    EXPECT_EQ(3, three.Size());
    EXPECT_EQ(2, three.Item2());

    // The eighth item sits in a nested tuple reached through Rest(), where it is Item1 again; Size
    // and ToString see through the nesting, giving 8 and one flat list.
    auto eight = STuple<>::Create(1, 2, 3, 4, 5, 6, 7, std::string("eight"));
    EXPECT_EQ(8, eight.Size());
    EXPECT_EQ("eight", eight.Rest().Item1());
    EXPECT_EQ("(1, 2, 3, 4, 5, 6, 7, eight)", eight.ToString());

    auto arr = SArray<>::Create(std::string("k"), 5);
    arr.Item2() = 6;
    std::pair<std::string, int> kv = arr;
    EXPECT_EQ(6, kv.second);
    SArray<std::string, int> fromPair(STuple<>::Pair(std::string("x"), 1));
    EXPECT_EQ("(x, 1)", fromPair.ToString());
    static_assert(std::is_trivially_copyable_v<int> && sizeof(STuple<int, int>) <= 3 * sizeof(void*));
}

TEST(FileUtilsTest, WalkListAndCreate) {
    testsupport::TempDir dir;
    dir.Write("a.txt", "1");
    dir.Write("sub/b.shadervariants", "2");
    dir.Write("sub/deep/c.txt", "3");
    dir.Write(".hidden/d.txt", "4");
    dir.Write("skip/e.txt", "5");
    std::string root = StringUtils::StandardisePath(dir.str());

    // A null filter accepts every file the walk reaches, and the walk leaves out .hidden. Sorting
    // comes before the comparison because directory order is not specified.
    auto all = FileUtils::GetFileList(dir.str(), nullptr);
    std::sort(all.begin(), all.end());
    EXPECT_EQ((std::vector<std::string>{root + "a.txt", root + "skip/e.txt", root + "sub/b.shadervariants",
                                        root + "sub/deep/c.txt"}),
              all);
    EXPECT_EQ((std::vector<std::string>{root + "a.txt"}), FileUtils::GetFileList(dir.str(), nullptr, false));
    auto variants = FileUtils::GetFileList(
        dir.str(), [](const std::string& p) { return StringUtils::MatchWildcard(p, "*.shadervariants"); });
    EXPECT_EQ((std::vector<std::string>{root + "sub/b.shadervariants"}), variants);
    EXPECT_TRUE(FileUtils::GetFileList("", nullptr).empty());

    // Of the four visible files the second filter drops skip/e.txt, leaving three.
    FileUtils::FileScanner scanner(
        nullptr, [](const std::string& p) { return p.find("skip") == std::string::npos; }, true);
    FileUtils::WalkTree(dir.str(), scanner);
    EXPECT_EQ(3u, scanner.m_allFiles.size());

    struct StopAtFirst : FileUtils::BaseTreeWalker {
        int files = 0;
        FileUtils::TreeWalkerCmd DoFile(const std::string&) override {
            ++files;
            // Exit ends the whole walk, not just the current directory, which is why the count
            // stays at 1 with four files to visit.
            return FileUtils::TreeWalkerCmd::Exit;
        }
    } stop;
    FileUtils::WalkTree(dir.str(), stop);
    EXPECT_EQ(1, stop.files);

    engine::ScopedLogCapture cap;
    // The last part is taken as a file name here, so only its parent directories are made; "two"
    // below has no extension and becomes a directory itself.
    EXPECT_TRUE(FileUtils::CreateDirectory(root + "made/one/file.txt"));
    EXPECT_TRUE(fs::is_directory(root + "made/one"));
    EXPECT_FALSE(fs::exists(root + "made/one/file.txt"));
    EXPECT_TRUE(FileUtils::CreateDirectory(root + "made\\two"));
    EXPECT_TRUE(fs::is_directory(root + "made/two"));
    EXPECT_FALSE(FileUtils::CreateDirectory("//"));
    EXPECT_FALSE(FileUtils::CreateDirectory(root + "a.txt/x"));  // a file is in the way
    EXPECT_EQ(2u, cap->Count(LogLevel::Error));
}

namespace {

// Best shares the value 4 with High, and no name has the value 3; the enum test depends on both.
enum class Quality { Low = 1, Medium = 2, High = 4, Best = 4 };

struct Settings {
    static int level;
    static std::string label;
    std::string name = "default";
    int hits = 0;
};
int Settings::level = 3;
std::string Settings::label;

class ReflectionTest : public ::testing::Test {
protected:
    // Registrations and enum tables outlive a test, and the tables are looked up by Type pointer,
    // so both are reset together. The Settings statics are restored as well, since a test writes
    // level and label.
    void SetUp() override {
        TypeRegistry::Reset();
        EnumHelper::Reset();
        Settings::level = 3;
        Settings::label.clear();
        // Registration order matters: the label property comes before the field of the same name
        // and returns an empty any while the text is empty, so a read has to go on to the field.
        TypeBuilder<Settings>("Game", "YarvGame.Settings")
            .StaticProperty("label", [] { return Settings::label.empty() ? std::any() : std::any(Settings::label); })
            .StaticField("label", &Settings::label)
            .StaticField("level", &Settings::level)
            .StaticConst("Max", 10)
            .StaticMethod(
                "Add",
                [](std::vector<std::any>& a) -> std::any {
                    // any_cast does not convert, so each argument must hold exactly an int;
                    // anything else throws std::bad_any_cast.
                    return std::any_cast<int>(a[0]) + std::any_cast<int>(a[1]);
                },
                2)
            .StaticMethod("Count", [](std::vector<std::any>& a) -> std::any { return static_cast<int>(a.size()); })
            .Field("name", &Settings::name)
            .Method("Hit", [](Settings& s, std::vector<std::any>&) -> std::any { return ++s.hits; })
            .Register();
        TypeBuilder<Quality>("Game", "YarvGame.Quality")
            .EnumValue("Low", Quality::Low)
            .EnumValue("Medium", Quality::Medium)
            .EnumValue("High", Quality::High)
            .EnumValue("Best", Quality::Best)
            .Register();
    }
    void TearDown() override {
        TypeRegistry::Reset();
        EnumHelper::Reset();
    }
};

}  // namespace

TEST_F(ReflectionTest, FindsTypesByName) {
    engine::ScopedLogCapture cap;
    ASSERT_NE(nullptr, Utils::FindType("YarvGame.Settings"));
    EXPECT_NE(nullptr, Utils::FindType("YarvGame.Settings", std::string("Game")));
    EXPECT_EQ(nullptr, Utils::FindType("YarvGame.Settings", std::string("Other")));
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "FindType( \"YarvGame.Settings\", \"Other\" ) failed!"));
    EXPECT_EQ(nullptr, Utils::FindType("Nope"));
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "FindType( \"Nope\", \"\" ) failed!"));
    // A null assembly is a failed lookup, not a search of all assemblies, and it is logged as "--"
    // to set it apart from the empty name in the previous message.
    EXPECT_EQ(nullptr, Utils::FindTypeInAssembly("YarvGame.Settings", nullptr));
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "FindType( \"YarvGame.Settings\", \"--\" ) failed!"));
    EXPECT_NE(nullptr, Utils::FindTypeInAssembly("YarvGame.Quality", TypeRegistry::FindAssembly("Game")));
}

TEST_F(ReflectionTest, ReadsWritesAndCallsMembers) {
    engine::ScopedLogCapture cap;
    EXPECT_EQ(3, std::any_cast<int>(Utils::RflxGetValue("YarvGame.Settings", "level")));
    // The first member with a value wins: the property is empty, the field is not.
    EXPECT_EQ("", std::any_cast<std::string>(Utils::RflxGetValue("YarvGame.Settings", "label")));
    EXPECT_FALSE(Utils::RflxGetValue("YarvGame.Settings", "missing").has_value());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "RflxGetValue( \"YarvGame.Settings\", \"missing\", \"\" ) failed!"));

    EXPECT_TRUE(Utils::RflxSetValue("YarvGame.Settings", "level", std::any(9)));
    EXPECT_EQ(9, Settings::level);
    EXPECT_FALSE(Utils::RflxSetValue("YarvGame.Settings", "Max", std::any(1)));  // a constant
    EXPECT_FALSE(Utils::RflxSetValue("YarvGame.Settings", "nothing", std::any(5)));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "RflxSetValue( \"YarvGame.Settings\", \"nothing\", 5, \"\" ) failed!"));
    // With a type, read-only members are passed over: the field after the property is written.
    const Type* type = Utils::FindType("YarvGame.Settings");
    EXPECT_TRUE(Utils::RflxSetValue(type, "label", std::any(std::string("L"))));
    EXPECT_EQ("L", Settings::label);

    Settings s;
    // With no type given, the type comes from the object, which is passed as a pointer inside the
    // any, so the write below changes s itself.
    EXPECT_EQ("default", std::any_cast<std::string>(Utils::RflxGetValue(nullptr, "name", std::any(&s))));
    EXPECT_TRUE(Utils::RflxSetValue(nullptr, "name", std::any(std::string("n2")), std::any(&s)));
    EXPECT_EQ("n2", s.name);
    // Without a type or an object there is nothing to search, and the message prints null for
    // both.
    EXPECT_FALSE(Utils::RflxGetValue(nullptr, "name").has_value());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "RflxGetValue( \"null\", \"name\", \"null\" ) failed!"));

    std::vector<std::any> args{std::any(2), std::any(5)};
    EXPECT_EQ(7, std::any_cast<int>(Utils::RflxStaticCall("YarvGame.Settings", "Add", &args)));
    EXPECT_EQ(0, std::any_cast<int>(Utils::RflxStaticCall(type, "Count")));  // no parameters: the empty array
    EXPECT_FALSE(Utils::RflxStaticCall(type, "Nope", &args).has_value());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "RflxStaticCall( \"YarvGame.Settings\", \"Nope\", [2, 5] ) failed!"));
    EXPECT_EQ(1, std::any_cast<int>(Utils::RflxCall(std::any(&s), "Hit")));
    EXPECT_FALSE(Utils::RflxCall(std::any(), "Hit").has_value());
    EXPECT_FALSE(Utils::RflxCall(std::any(&s), "Miss").has_value());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "RflxCall( \"YarvGame.Settings\", \"Miss\", null ) failed!"));
}

TEST_F(ReflectionTest, EnumTablesAreBuiltOnceInDeclarationOrder) {
    const Type* quality = Utils::FindType("YarvGame.Quality");
    const auto* table = EnumHelper::GetCache(quality);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(table, EnumHelper::GetCache(quality));
    // Four entries for three distinct values: the list keeps duplicates, while the lookup by value
    // returns one entry per key.
    ASSERT_EQ(4u, table->_values.size());
    EXPECT_EQ("Medium", table->_values[1].name);
    // The index is the place in declaration order, counted from 0, and not the value, which is 2
    // for Medium.
    EXPECT_EQ(1, table->_values[1].index);
    EXPECT_EQ("High", table->_infoLUT.at(4)->name);  // the first entry of a repeated value
    EXPECT_TRUE(table->_name2ValueLUT.empty());
    EXPECT_EQ(nullptr, EnumHelper::GetCache(Utils::FindType("YarvGame.Settings")));
    EXPECT_EQ(Quality::Medium, std::any_cast<Quality>(EnumHelper::ToObject(quality, 2)));
    // A number without an enumerator is still converted, so a result is no proof of a named value.
    // The int64_t input shows that a wider integer type is accepted too.
    EXPECT_EQ(static_cast<Quality>(3), std::any_cast<Quality>(EnumHelper::ToObject(quality, int64_t{3})));
    EXPECT_FALSE(EnumHelper::ToObject(Utils::FindType("YarvGame.Settings"), 1).has_value());
}

TEST(ClockTest, TicksMoveForward) {
    int64_t now = Utils::NowUnixTimeMS();
    // The bound fixes the unit: a count in seconds would be about a thousand times smaller and
    // fail.
    EXPECT_GT(now, int64_t{1600000000000});
    EXPECT_LE(Utils::StartupTicksMS(), Utils::NowUnixTimeMS());
    EXPECT_GE(Utils::GetSystemTicksMS(), 0);
}

namespace {
struct Tag : engine::Component {};
}  // namespace

TEST(SceneObjectUtilsTest, RequireComponentSaysWhetherItIsNew) {
    auto* obj = engine::SceneObject::Create("holder");
    bool isNew = false;
    Tag* first = SceneObjectUtils::RequireComponent<Tag>(obj, isNew);
    EXPECT_TRUE(isNew);
    // The second call finds the existing component, returns the same pointer and writes false over
    // the earlier true, so the flag is set on both outcomes.
    EXPECT_EQ(first, SceneObjectUtils::RequireComponent<Tag>(obj, isNew));
    EXPECT_FALSE(isNew);
    engine::World::Reset();
}
