/*
 * Exercises the toolkit's helpers one by one: ids, interned texts, a shared text buffer, float
 * layouts, a shared memory stream, guarded delegate calls and string joining. StrKit, BufferStr
 * and GMemoryStream are called through static functions whose state outlives a test, so their
 * fixtures reset it before and after the body runs. Several refusals show up as a false, null or
 * unchanged result plus an engine log line; those tests open a ScopedLogCapture first, provoke the
 * refusal, then search the capture by level and text.
 */
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "foundation/toolkit/BufferStr.h"
#include "foundation/toolkit/CounterId.h"
#include "foundation/toolkit/GMemoryStream.h"
#include "foundation/toolkit/Invoker.h"
#include "foundation/toolkit/StrKit.h"
#include "foundation/toolkit/StringJoiner.h"
#include "foundation/toolkit/TightVector.h"

using engine::LogLevel;
using namespace YarvGame::Toolkit;

namespace YarvGame::Toolkit {
// Sets the counter's _id directly, so the wrap can be tested from just below the int32 maximum
// instead of counting all the way up.
struct CounterIdTestAccess {
    static void Set(CounterId& c, int32_t v) { c._id = v; }
};
}  // namespace YarvGame::Toolkit

TEST(CounterIdTest, CountsFromOneAndWrapsAfterInt32Max) {
    CounterId c;
    EXPECT_EQ(1, c.NextId());
    EXPECT_EQ(2, c.NextId());
    EXPECT_EQ(3, c.NextId());
    c.Reset();
    EXPECT_EQ(1, c.NextId());
    // Two calls bring the counter from 2147483645 to 2147483647, the int32 maximum. The third must
    // give 1: neither a negative number nor 0 may be handed out.
    CounterIdTestAccess::Set(c, 2147483645);
    EXPECT_EQ(2147483646, c.NextId());
    EXPECT_EQ(2147483647, c.NextId());
    EXPECT_EQ(1, c.NextId());
    EXPECT_EQ(2, c.NextId());
}

class StrKitTest : public ::testing::Test {
protected:
    void SetUp() override { StrKit::Reset(); }
    void TearDown() override { StrKit::Reset(); }
};

TEST_F(StrKitTest, InternsTextsAsIds) {
    int a = StrKit::GetStrId(u"alpha");
    int b = StrKit::GetStrId(u"beta");
    EXPECT_EQ(a, StrKit::GetStrId(u"alpha"));
    // The ids are compared with each other, not with fixed numbers, so the test does not depend on
    // where numbering starts after Reset.
    EXPECT_EQ(a + 1, b);
    ASSERT_NE(nullptr, StrKit::GetStr(b));
    EXPECT_EQ(u"beta", *StrKit::GetStr(b));
    // Opened before the failing lookup so that its log line is recorded. An unknown id gives null
    // and an error, not an exception.
    engine::ScopedLogCapture cap;
    EXPECT_EQ(nullptr, StrKit::GetStr(999));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[StrKit] Can't find string for id:999"));
}

TEST_F(StrKitTest, EditsInPlaceAndComparesEnds) {
    std::u16string s = u"AbC-ÄZ";
    // Comparing addresses shows that ToLower returns the very string it was given, edited in
    // place, and not a copy.
    EXPECT_EQ(&s, &StrKit::ToLower(s));
    EXPECT_EQ(u"abc-Äz", s);  // ASCII only
    StrKit::Replace(s, u'-', u'_');
    EXPECT_EQ(u"abc_Äz", s);

    std::u16string text = u"abcdef", ab = u"ab", ef = u"ef", xf = u"xf", longer = u"abcdefg";
    std::u16string zeroPrefix = std::u16string(u"abX");
    // The 0 is written by index because building the string from a literal pointer would stop at
    // an embedded 0.
    zeroPrefix[2] = 0;
    std::u16string zeroSuffix = u"Xef";
    zeroSuffix[0] = 0;
    struct Case {
        const std::u16string* str;
        const std::u16string* part;
        bool starts;
        bool ends;
    } cases[] = {
        {&text, &ab, true, false},
        {&text, &ef, false, true},
        {&text, &xf, false, false},
        {&text, &longer, false, false},
        {nullptr, &ab, false, false},
        {&text, nullptr, false, false},
        // A character 0 ends either comparison with true, wherever it sits.
        {&text, &zeroPrefix, true, true},
        {&text, &zeroSuffix, true, true},
    };
    // With "ab" plus 0 against "abcdef", StartsWith matches a and b, then meets the 0 and accepts.
    // EndsWith also accepts, which shows that it compares from the back: the 0 is the first
    // character it looks at. Compared forwards, 'a' against 'd' would already have failed.
    for (const auto& c : cases) {
        EXPECT_EQ(c.starts, StrKit::StartsWith(c.str, c.part));
        EXPECT_EQ(c.ends, StrKit::EndsWith(c.str, c.part));
    }
}

class BufferStrTest : public ::testing::Test {
protected:
    void SetUp() override { BufferStr::Reset(); }
    void TearDown() override { BufferStr::Reset(); }
    static std::u16string Repeat(char16_t c, int n) { return std::u16string(n, c); }
};

TEST_F(BufferStrTest, GrowsExactlyAndKeepsContent) {
    EXPECT_EQ(512, BufferStr::Capacity());
    BufferStr::SetLower(Repeat(u'Q', 600));
    // 600 characters do not fit the initial 512, and the capacity becomes exactly 600, not a
    // rounded or doubled size.
    EXPECT_EQ(600, BufferStr::Capacity());
    EXPECT_EQ(Repeat(u'q', 600), BufferStr::GetString());
    // Index 600 lies one past the reported capacity, so the storage must hold one extra character
    // for the terminating 0.
    EXPECT_EQ(0, BufferStr::Buffer()[600]);

    BufferStr::Reset();
    // 500 characters fit into 512 but 520 do not, so the second Append has to grow a buffer that
    // already holds text. Losing the old content during that growth would show here.
    auto five = Repeat(u'a', 500), twenty = Repeat(u'b', 20);
    BufferStr::Append(&five);
    BufferStr::Append(&twenty);
    EXPECT_EQ(520, BufferStr::Length());
    EXPECT_EQ(five + twenty, BufferStr::GetString());
    EXPECT_EQ(0, BufferStr::Buffer()[520]);
}

TEST_F(BufferStrTest, EditsAndRefusals) {
    engine::ScopedLogCapture cap;
    std::u16string raw = u"Hello World";
    // Both indexes are inclusive: 6 to 10 covers the five letters of "World". The last valid end
    // for this 11-character text is therefore 10, which is why 11 is refused below.
    BufferStr::SubStr(&raw, 6, 10);
    EXPECT_EQ(u"World", BufferStr::GetString());
    BufferStr::SubStr(&raw, 0, 11);  // end past the text: nothing changes
    BufferStr::SubStr(nullptr, 0, 1);
    BufferStr::SubStr(&raw, 5, 3);
    EXPECT_EQ(u"World", BufferStr::GetString());

    std::u16string bang = u"!!";
    // The index says where the kept text ends: "World" is cut to its first 3 characters and "!!"
    // follows, giving a length of 5.
    BufferStr::Append(&bang, 3);
    EXPECT_EQ(u"Wor!!", BufferStr::GetString());
    // 9 lies beyond the current length of 5, so the call logs an error and leaves the text alone.
    BufferStr::Append(&bang, 9);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[BufferStr] beginIdx can not bigger than Length!"));
    EXPECT_EQ(u"Wor!!", BufferStr::GetString());
    BufferStr::Append(nullptr, 1);  // cut, then nothing to append
    EXPECT_EQ(u"W", BufferStr::GetString());

    // DelRangeChar takes a start and a count. For five characters 2 + 3 equals the length and is
    // refused; with six, c, d and e go and f moves down to index 2. At least one character must
    // remain behind the range.
    std::u16string five = u"abcde", six = u"abcdef";
    BufferStr::Clear();
    BufferStr::Append(&five);
    BufferStr::DelRangeChar(2, 3);  // reaches the end: refused
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "范围超长"));
    EXPECT_EQ(u"abcde", BufferStr::GetString());
    BufferStr::Clear();
    BufferStr::Append(&six);
    BufferStr::DelRangeChar(2, 3);
    EXPECT_EQ(u"abf", BufferStr::GetString());
    EXPECT_EQ(0, BufferStr::Buffer()[3]);
    std::u16string abf = u"abf", abg = u"abg";
    EXPECT_TRUE(BufferStr::Equal(&abf));
    EXPECT_FALSE(BufferStr::Equal(&abg));
    EXPECT_FALSE(BufferStr::Equal(nullptr));

    // 0xC3 opens a two-byte UTF-8 sequence whose second byte is absent, so it decodes to the
    // replacement character. The array has no terminator, hence the explicit length.
    const uint8_t bytes[] = {'o', 'k', 0xC3};
    BufferStr::CopyFromStrPtr(bytes, 3);
    EXPECT_EQ(u"ok\uFFFD", BufferStr::GetString());
}

TEST(TightVectorTest, ReadsByLayout) {
    using T = TightVector::DataType;
    // The seven floats are read in layout order: three for position, three for rotation, and one
    // last value that becomes the scale on all three axes.
    TightVector v(T::P3R3S1, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(glm::vec3(1, 2, 3), v.Pos());
    EXPECT_EQ(glm::vec3(4, 5, 6), v.Rot());
    EXPECT_EQ(glm::vec3(7, 7, 7), v.Scale());

    // The same nine floats go into each layout, so an expected number reveals the index it was
    // read from: P3RyS3 takes 4 as the y rotation and starts its scale at 5. A part that the
    // layout lacks reads as zero, scale included, so callers must not expect a default scale of 1.
    struct Case {
        T type;
        glm::vec3 rot, scale;
    } cases[] = {
        {T::P3Ry, {0, 4, 0}, {0, 0, 0}},   {T::P3RyS1, {0, 4, 0}, {5, 5, 5}}, {T::P3RyS3, {0, 4, 0}, {5, 6, 7}},
        {T::P3R3S3, {4, 5, 6}, {7, 8, 9}}, {T::P3S1, {0, 0, 0}, {4, 4, 4}},   {T::P3S3, {0, 0, 0}, {4, 5, 6}},
        {T::V3, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        TightVector t(c.type, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        EXPECT_EQ(c.rot, t.Rot()) << static_cast<int>(c.type);
        EXPECT_EQ(c.scale, t.Scale()) << static_cast<int>(c.type);
    }
    // A single value is spread over the components asked for, while a two-value vector gets 0 as
    // its z.
    TightVector one(T::V1, {3});
    EXPECT_EQ(glm::vec2(3, 3), one.Vec2());
    EXPECT_EQ(glm::vec3(3, 3, 3), one.Vec3());
    TightVector two(T::V2, {1, 2});
    EXPECT_EQ(glm::vec3(1, 2, 0), two.Vec3());
    // Built from the layout alone, the vector already has room for its 3 + 3 + 3 floats.
    EXPECT_EQ(9u, TightVector(T::P3R3S3).Data().size());
}

class GMemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override { GMemoryStream::Reset(); }
    void TearDown() override { GMemoryStream::Reset(); }
};

TEST_F(GMemoryStreamTest, LockIsHeldByOneKey) {
    engine::ScopedLogCapture cap;
    GMemoryStream::Lock("A");
    // Locking again with the same key is accepted but not counted: the single Free("A") further
    // down releases the stream.
    GMemoryStream::Lock("A");
    EXPECT_TRUE(GMemoryStream::IsBusy());
    // A second key neither waits nor takes over. The attempt is logged and A stays the holder, so
    // B can neither lock nor free until A has let go.
    GMemoryStream::Lock("B");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[GMemoryStream] Can`t get lock for B, already locked by A"));
    GMemoryStream::Free("B");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[GMemoryStream] Can`t free lock use B, current is A"));
    EXPECT_TRUE(GMemoryStream::IsBusy());
    GMemoryStream::Free("A");
    EXPECT_FALSE(GMemoryStream::IsBusy());
    GMemoryStream::Lock("B");
    EXPECT_EQ("B", GMemoryStream::Locking().value());
}

TEST_F(GMemoryStreamTest, ReadCopiesTheSourceAndRewinds) {
    engine::ScopedLogCapture cap;
    MemoryStream source(std::vector<uint8_t>{1, 2, 3, 4});
    // Read consumes the source from its current position and leaves it at the end, while the copy
    // is rewound to 0 for the caller. The lock is not held once Read returns.
    MemoryStream* copy = GMemoryStream::Read(&source);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), copy->Bytes());
    EXPECT_EQ(0, copy->Position());
    EXPECT_FALSE(GMemoryStream::IsBusy());
    EXPECT_EQ(GMemoryStream::BufferBytes, GMemoryStream::Stream().Capacity());

    EXPECT_EQ(nullptr, GMemoryStream::Read(&source));  // at its end
    EXPECT_EQ(nullptr, GMemoryStream::Read(nullptr));

    // From position 1 three of the four bytes are left. The mismatch is logged, yet those three
    // bytes are still returned, so a non-null result does not prove that the whole source was
    // read.
    source.SetPosition(1);  // fewer bytes than the length can come
    copy = GMemoryStream::Read(&source);
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "读取到的长度3,数据流总长度4,二者不一致!!"));
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 4}), copy->Bytes());

    GMemoryStream::Lock("A");
    // Rewinding first rules out the end of the source as the cause of the null result; what
    // remains is the lock held by A.
    source.SetPosition(0);
    EXPECT_EQ(nullptr, GMemoryStream::Read(&source));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[GMemoryStream] Stream is busy, Can`t Read！"));
    // Asking for the stream while it is locked logs an error but still returns a usable reference,
    // here with length 0.
    MemoryStream& s = GMemoryStream::Stream();
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[GMemoryStream] Stream is busy!!"));
    EXPECT_EQ(0, s.Length());
}

TEST(InvokerTest, InvokesSafelyAndChecksTargets) {
    engine::ScopedLogCapture cap;
    int calls = 0;
    Action<> none;
    EXPECT_FALSE(Invoker::Invoke(none));
    EXPECT_FALSE(Invoker::CanInvoke(none));
    EXPECT_TRUE(Invoker::Invoke(Action<>([&] { ++calls; })));
    // The first call left the counter at 1, and 2 + 3 brings it to 6, so the sum shows that both
    // calls ran and that the arguments were passed on.
    EXPECT_TRUE(Invoker::Invoke(Action<int, int>([&](int a, int b) { calls += a + b; }), 2, 3));
    EXPECT_EQ(6, calls);

    // An exception from the callee does not reach the caller. It becomes a false result and two
    // log entries: the exception itself and an error naming the invoker.
    EXPECT_FALSE(Invoker::Invoke(Action<>([] { throw std::runtime_error("boom"); })));
    EXPECT_TRUE(cap->Contains(LogLevel::Exception, "boom"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Invoker.Invoke"));
    EXPECT_FALSE(Invoker::Invoke(Action<int>([](int) { throw std::runtime_error("one"); }), 1));

    auto target = std::make_shared<int>(1);
    auto bound = Action<int>::Bind(target, [&](int v) { calls = v; });
    EXPECT_TRUE(Invoker::SafeInvoke(bound, 42));
    EXPECT_EQ(42, calls);
    // Dropping the last shared_ptr held here must end the binding, so the action may not keep its
    // target alive. The refused call with 7 then leaves the value at 42.
    target.reset();
    EXPECT_FALSE(Invoker::CanInvoke(bound));
    EXPECT_FALSE(Invoker::SafeInvoke(bound, 7));
    EXPECT_EQ(42, calls);
    bool alive = false;
    // With BindProbe the supplied function decides whether the target counts as alive, so a false
    // answer makes the action not invokable.
    EXPECT_FALSE(Invoker::CanInvoke(Action<>::BindProbe([&] { return alive; }, [] {})));

    auto* holder = engine::SceneObject::Create("holder");
    auto onObject = Action<>::BindObject(holder, [&] { ++calls; });
    EXPECT_TRUE(Invoker::SafeInvoke(onObject));
    // The object is destroyed at once, so the next line already has to see a dead target.
    // SafeInvoke must then refuse without running the callback.
    engine::DestroyImmediate(holder);
    EXPECT_FALSE(Invoker::CanInvoke(onObject));
    EXPECT_FALSE(Invoker::SafeInvoke(onObject));
    EXPECT_FALSE(Invoker::CanInvoke(Action<>::BindObject(nullptr, [] {})));
    // There is no fixture here, so the test clears the world itself before the next one runs.
    engine::World::Reset();
}

TEST(StringJoinerTest, BuildsReplacesAndLowers) {
    StringJoiner j = "Score: ";
    // The result of the chain is dropped and j is read afterwards, so operator+ must append to j
    // itself. The length counts UTF-16 units: 7 + 2 + 3 + 3 + 1 = 16, with "Ü" as one unit
    // although it takes two bytes in UTF-8.
    j + 12 + u" / " + 3.5 + "Ü";
    EXPECT_EQ(u"Score: 12 / 3.5Ü", j.ToString());
    EXPECT_EQ(16u, j.Length());
    std::u16string asText = j;
    EXPECT_EQ(asText, j.ToString());

    StringJoiner r = "a-b-c-d";
    // The dashes at indexes 1 and 3 lie within the range and change; the one at index 5 lies
    // behind it and stays.
    r.Replace(u'-', u'+', 0, 4);
    EXPECT_EQ(u"a+b+c-d", r.ToString());
    r.Replace(u"+", u"::");
    EXPECT_EQ(u"a::b::c-d", r.ToString());
    // The text has 9 characters by now, so a range of 50 from index 5 runs past the end. This
    // throws, whereas BufferStr refuses a bad range with a log line.
    EXPECT_THROW(r.Replace(u'a', u'b', 5, 50), engine::ArgumentOutOfRangeException);

    StringJoiner upper = "ÄBC Straße ΣΩ";
    // ToLower returns a new joiner and leaves the source as it was. Unlike StrKit::ToLower it also
    // maps letters outside ASCII.
    StringJoiner lower = upper.ToLower();
    EXPECT_EQ("äbc straße σω", lower.ToUtf8());
    EXPECT_EQ(u"ÄBC Straße ΣΩ", upper.ToString());
}
