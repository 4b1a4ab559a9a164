/*
 * Covers a set of general helpers: duration and date texts, number and colour conversion, file
 * reading, searches through scene objects and an HTTP post. Plain conversions are compared
 * directly, while refusals are checked as exceptions or as lines in a log capture. Scene tests
 * share a fixture that resets the world afterwards. The post test plays the frame loop itself,
 * stepping time, web requests and routines in turn until the callback has run.
 */
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"
#include "tests/support/ManualClock.h"
#include "engine/web/WebRequest.h"
#include "foundation/util/UtilityHelp.h"
#include "tests/support/TempDir.h"

using engine::LogLevel;
using YarvGame::UtilityHelp;

TEST(UtilityHelpTest, DurationTexts) {
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit, so a swapped or dropped unit shows up at
    // once. In the colon form the day appears only when there is one: 3661 gives three fields,
    // 90061 four.
    struct Case {
        std::string got, want;
    } cases[] = {
        {UtilityHelp::GetDetailTimeSringWithDHMS_colon(3661, false), "01:01:01"},
        {UtilityHelp::GetDetailTimeSringWithDHMS_colon(90061, false), "1:01:01:01"},
        {UtilityHelp::GetDetailTimeSringWithDHMS_colon(90061), "1d01h01m01s"},
        {UtilityHelp::GetDetailTimeSringWithDHMS_colon(59, false), "00:00:59"},
        {UtilityHelp::GetDetailTimeSringWithDHMS_colon(86400, false), "1:00:00:00"},
        {UtilityHelp::GetDetailTimeSringWithDHMS_colon(-5, false), "00:00:-05"},
        {UtilityHelp::GetDetailTimeSringWithDHMS(61), "1m1s"},
        {UtilityHelp::GetDetailTimeSringWithDHMS(86405), "1d0m5s"},
        {UtilityHelp::GetDetailTimeSringWithDHMS(3725), "1h2m5s"},
        {UtilityHelp::GetDetailTimeSringWithChineseDHMS(3600), "1h"},
        {UtilityHelp::GetDetailTimeSringWithChineseDHMS(0), ""},
        {UtilityHelp::GetDetailTimeSringWithChineseDHMS(90061), "1d1h1m1s"},
        {UtilityHelp::GetDetailTimeSringWithChineseDHMS(86460), "1d1m"},
        {UtilityHelp::GetDetailTimeSringWithHMS(90000), "1d1h"},
        {UtilityHelp::GetDetailTimeSringWithHMS(86400), "1d"},
        {UtilityHelp::GetDetailTimeSringWithHMS(3725), "1h2m"},
        {UtilityHelp::GetDetailTimeSringWithHMS(3600), "1h0m"},
        {UtilityHelp::GetDetailTimeSringWithHMS(30), "30s"},
        {UtilityHelp::GetDetailTimeSringWithHMS(0), "0"},
        {UtilityHelp::GetDetailTimeSringWithHMS(59, false), "59"},
        {UtilityHelp::GetDetailTimeSringWithHMS(125, false), "25"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, c.got);
}

TEST(UtilityHelpTest, PeriodsAndDates) {
    engine::ScopedLogCapture cap;
    // The suffix scales the number and may be in either case: 2 * 86400 = 172800 and 3 * 3600 =
    // 10800. Without a suffix the number is taken as seconds.
    EXPECT_EQ(172800, UtilityHelp::GetPeriodSeconds("2d"));
    EXPECT_EQ(10800, UtilityHelp::GetPeriodSeconds("3H"));
    EXPECT_EQ(300, UtilityHelp::GetPeriodSeconds("5m"));
    EXPECT_EQ(90, UtilityHelp::GetPeriodSeconds("90"));
    EXPECT_EQ(0, UtilityHelp::GetPeriodSeconds("--"));
    // The product is 2592000000, above the int32 maximum of 2147483647, so the multiplication must
    // be done in 64 bits.
    EXPECT_EQ(int64_t{30000} * 86400, UtilityHelp::GetPeriodSeconds("30000d"));  // no 32-bit wrap
    // Has to come before the failing inputs: it proves that the calls so far, "--" included,
    // logged no error.
    EXPECT_EQ(0u, cap->Count(LogLevel::Error));
    // An 's' is not an accepted suffix; seconds are written without one. The refusal is logged and
    // gives 0, whereas an empty text throws.
    EXPECT_EQ(0, UtilityHelp::GetPeriodSeconds("30s"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "GetPeriodSeconds:"));
    EXPECT_THROW(UtilityHelp::GetPeriodSeconds(""), engine::ArgumentException);

    auto dt = UtilityHelp::ConvertDateTime("2024-05-17", "08:09:10");
    EXPECT_EQ(2024, dt.year);
    EXPECT_EQ(5, dt.month);
    EXPECT_EQ(17, dt.day);
    EXPECT_EQ(8, dt.hour);
    EXPECT_EQ(10, dt.second);
    // A part that is not a number throws, while a missing part, as in the next call, is only
    // logged.
    EXPECT_THROW(UtilityHelp::ConvertDateTime("2024-x-17", "08:09:10"), engine::FormatException);
    UtilityHelp::ConvertDateTime("2024-05", "08:09:10");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "ConvertDateTime : 2024-05  08:09:10"));

    // This overload keeps the date of dt and replaces the time of day. The time needs all three
    // parts: "23:59" is logged and the hour stays at 8.
    auto moved = UtilityHelp::ConvertDateTime(dt, "23:59:00");
    EXPECT_EQ(17, moved.day);
    EXPECT_EQ(23, moved.hour);
    auto same = UtilityHelp::ConvertDateTime(dt, "23:59");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "ConvertDateTime : 23:59"));
    EXPECT_EQ(8, same.hour);

    auto local = UtilityHelp::GetLocalDTBySec(86400.0);
    // Compared as milliseconds since the Unix epoch, not as calendar fields, because those can
    // differ with the machine's time zone.
    EXPECT_EQ(int64_t{86400000}, local.ToUnixMilliseconds());
    EXPECT_EQ(1970, UtilityHelp::Epoch().year);
}

TEST(UtilityHelpTest, NumbersTextsAndColours) {
    engine::ScopedLogCapture cap;
    EXPECT_NO_THROW(UtilityHelp::Assert(true));
    EXPECT_THROW(UtilityHelp::Assert(false), engine::Exception);
    // Channels run from 0 to 255 and are divided by 255; the alpha is filled in as 1.
    EXPECT_EQ(glm::vec4(1.0f, 0.0f, 51 / 255.0f, 1.0f), UtilityHelp::RGBColor(255, 0, 51));
    EXPECT_EQ("FF110", UtilityHelp::RGB16Str(255, 1, 16));
    EXPECT_FLOAT_EQ(0.0f, UtilityHelp::GetPercent(0, 10));
    // A negative maximum gives 0 rather than a negative share, and a value above the maximum is
    // capped at 1.
    EXPECT_FLOAT_EQ(0.0f, UtilityHelp::GetPercent(5, -1));
    EXPECT_FLOAT_EQ(0.5f, UtilityHelp::GetPercent(5, 10));
    EXPECT_FLOAT_EQ(1.0f, UtilityHelp::GetPercent(50, 10));
    EXPECT_FLOAT_EQ(0.25f, UtilityHelp::GetPercent(1.0f, 4.0f));
    std::u16string cut;
    UtilityHelp::GetStringByteLenWithMaxLen(u"abcdefgh", 10, cut);
    EXPECT_EQ(u"abc", cut);
    UtilityHelp::GetStringByteLenWithMaxLen(u"ab", 10, cut);
    EXPECT_EQ(u"ab", cut);
    EXPECT_EQ(3, UtilityHelp::GetStringByteLen(u"中文a"));
    std::vector<int> values{3, 9, -2};
    EXPECT_EQ(9, UtilityHelp::GetMaxValueFromList(&values));
    std::vector<int> none;
    // An empty list gives 0 plus an error line. Since 0 can also be a real maximum, the log is
    // what tells the two apart.
    EXPECT_EQ(0, UtilityHelp::GetMaxValueFromList(&none));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "GetMaxValueFromList Error: valueList == null or valueList.Count == 0"));

    // With equal end points no axis differs, so there is no length to divide by and the result is
    // 0.
    EXPECT_FLOAT_EQ(0.0f, UtilityHelp::InverseLerp({1, 1, 1}, {1, 1, 1}, {5, 5, 5}));
    EXPECT_FLOAT_EQ(1.0f, UtilityHelp::InverseLerp({0, 0, 0}, {10, 0, 0}, {20, 0, 0}));
    // The end points first differ on y, so the result is 2 / 8 = 0.25. The 100 on x is ignored,
    // because both ends have the same x.
    EXPECT_FLOAT_EQ(0.25f, UtilityHelp::InverseLerp({0, 0, 0}, {0, 8, 0}, {100, 2, 0}));  // first differing axis
    EXPECT_EQ(glm::vec3(1, 50, 10), UtilityHelp::Clamp({-5, 50, 20}, {1, 0, 0}, {10, 10, 10}));
}

TEST(UtilityHelpTest, FileReads) {
    testsupport::TempDir dir;
    dir.Write("bom8.txt", "\xEF\xBB\xBFh\xC3\xA9");
    dir.Write("plain.txt", "abc");
    dir.Write("bad.txt", "a\xFFz");
    // The length is passed explicitly because the text contains zero bytes; a plain literal would
    // be cut at the first one.
    dir.Write("utf16le.txt", std::string("\xFF\xFEh\0\xE9\0", 6));
    dir.Write("utf16be.txt", std::string("\xFE\xFF\0h\0\xE9", 6));
    // Whatever the encoding on disk, the result is UTF-8 without the byte order mark. The two
    // UTF-16 files therefore give the same text as this one.
    EXPECT_EQ("h\xC3\xA9", UtilityHelp::ReadAllBytes((dir / "bom8.txt").string()));
    EXPECT_EQ("abc", UtilityHelp::ReadAllBytes((dir / "plain.txt").string()));
    // 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, whose UTF-8 bytes are EF BF BD, and
    // reading goes on with the z behind it.
    EXPECT_EQ("a\xEF\xBF\xBDz", UtilityHelp::ReadAllBytes((dir / "bad.txt").string()));
    EXPECT_EQ("h\xC3\xA9", UtilityHelp::ReadAllBytes((dir / "utf16le.txt").string()));
    EXPECT_EQ("h\xC3\xA9", UtilityHelp::ReadAllBytes((dir / "utf16be.txt").string()));
    // ReadAllBytes2 returns the content undecoded, so the byte order mark stays in front.
    EXPECT_EQ("\xEF\xBB\xBFh\xC3\xA9", UtilityHelp::ReadAllBytes2((dir / "bom8.txt").string()));
    EXPECT_TRUE(UtilityHelp::CheckFileExists((dir / "plain.txt").string()));
    EXPECT_FALSE(UtilityHelp::CheckFileExists((dir / "none.txt").string()));
    EXPECT_THROW(UtilityHelp::ReadAllBytes((dir / "none.txt").string()), engine::FileNotFoundException);
}

namespace {
// A component type private to these tests. No object starts with one, so the first
// GetOrAddComponent has to add it.
struct Marker : engine::Component {
    int value = 0;
};
}  // namespace

class UtilitySceneTest : public ::testing::Test {
protected:
    void TearDown() override { engine::World::Reset(); }
};

TEST_F(UtilitySceneTest, ChildSearchesAndWalks) {
    using engine::SceneObject;
    // Two objects are called "target": one below a, the other directly below root. A
    // level-by-level search would find the direct child first, so the result tells the two search
    // orders apart.
    auto* root = SceneObject::Create("root");
    auto* a = SceneObject::Create("a", root->transform());
    auto* deep = SceneObject::Create("target", a->transform());
    auto* b = SceneObject::Create("target", root->transform());
    SceneObject::Create("c", b->transform());

    // Pre-order: the first child's subtree comes before the second child.
    EXPECT_EQ(deep->transform(), UtilityHelp::FindInChildren(root->transform(), "target"));
    EXPECT_EQ(deep, UtilityHelp::FindObjectInChildren(root->transform(), "target"));
    EXPECT_EQ(nullptr, UtilityHelp::FindInChildren(root->transform(), "root"));  // descendants only
    EXPECT_EQ(nullptr, UtilityHelp::FindInChildren(nullptr, "a"));

    std::vector<std::string> order;
    // Unlike FindInChildren, this walk starts with the given object itself and then goes down
    // depth first.
    UtilityHelp::ForeachChildDo(root, [&](SceneObject* o) { order.push_back(o->name()); });
    EXPECT_EQ((std::vector<std::string>{"root", "a", "target", "target", "c"}), order);

    // activeSelf on the grandchild is false too, so the flag is set on each object of the tree and
    // not merely inherited from a switched-off root.
    UtilityHelp::SetChildrenActive(root, false);
    EXPECT_FALSE(deep->activeSelf());
    EXPECT_FALSE(root->activeSelf());

    engine::ScopedLogCapture cap;
    UtilityHelp::ForeachChildDo(nullptr, nullptr);
    UtilityHelp::SetChildrenActive(nullptr, true);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "ForeachChildDo"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "SetChildrenActive"));

    auto* marker = UtilityHelp::GetOrAddComponent<Marker>(a);
    ASSERT_NE(nullptr, marker);
    // The second call must find the component added by the first and return the same pointer, not
    // attach another one.
    EXPECT_EQ(marker, UtilityHelp::GetOrAddComponent<Marker>(a));
    EXPECT_EQ(nullptr, UtilityHelp::GetOrAddComponent<Marker>(nullptr));
}

TEST_F(UtilitySceneTest, PostWWWReportsTheErrorAndCallsBack) {
    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture cap;
    // Only its address is used: it is the owner under which the routine is started.
    int host = 0;
    bool finished = false;
    std::string error;
    // The request goes to a local port where no server is expected, so the error path runs without
    // an outside network. The callback writes to locals by reference, so it must not run after
    // this function has returned.
    engine::RoutineScheduler::Start(&host, UtilityHelp::PostWWW("http://127.0.0.1:1/post", {{"k", "v"}},
                                                                [&](const std::shared_ptr<engine::WebRequest>& r) {
                                                                    finished = true;
                                                                    error = r->error();
                                                                }));
    // Each turn plays one frame: time, then requests, then routines, so a routine can react in the
    // same turn to a request that has just finished. 500 turns of 10 ms limit the wait to about
    // five seconds, after which the test fails instead of hanging.
    for (int i = 0; i < 500 && !finished; ++i) {
        engine::Time::BeginFrame(0.01f);
        engine::WebRequest::StepAll();
        engine::RoutineScheduler::ResumeAll();
        // The sleep is real although the engine clock is manual, because the connection attempt
        // needs real time to fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(finished);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(cap->Contains("error is :"));
    // Drops a routine that is still waiting after a timeout; its callback refers to locals that
    // are about to vanish.
    engine::RoutineScheduler::Reset();
}
