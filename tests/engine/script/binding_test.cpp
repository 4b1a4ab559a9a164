/*
 * Covers the bridge between native classes and Lua in both directions: calls, conversions,
 * callbacks and the lifetime of what each side holds. Small test classes are published at file
 * scope, and the fixture makes them available in a fresh state before each test. Scripts get hold
 * of objects that the tests own through global pointers, so a test can destroy one natively while
 * a script still has its handle. Results come back through Lua globals, and the last tests close
 * the state while native references to it are still held.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace {

// Liveness the way world-owned objects report it: a token that expires on destruction.
class Widget {
public:
    // The token's value is never used; only its lifetime matters, as the weak pointers handed out
    // expire together with the widget.
    explicit Widget(std::string name) : name_(std::move(name)), token_(std::make_shared<int>(0)) {}
    virtual ~Widget() = default;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& n) { name_ = n; }
    // The bonus is added in this overload only, so a write to the field from a script shows up in
    // the next numeric result.
    int Add(int a, int b) { return a + b + bonus; }
    std::string Add(const std::string& a, const std::string& b) { return a + "+" + b; }
    // Only key 7 is found. On a miss the out arguments are left as the caller set them, so whoever
    // passes them in decides what a miss reads as.
    bool TryFind(int key, std::string& found, int& count) const {
        if (key != 7) return false;
        found = "seven";
        count = 3;
        return true;
    }
    void OnChanged(std::function<int(int, const std::string&)> cb) { callback_ = std::move(cb); }
    // Gives -1 only when no callback is set. A callback that is set but fails gives 0 in the tests
    // below, so the two situations can be told apart.
    int Fire(int v) { return callback_ ? callback_(v, name_) : -1; }
    const std::function<int(int, const std::string&)>& Callback() const { return callback_; }
    Widget* Self() { return this; }
    // Virtual, so a test can tell that a Button found through a Widget pointer still answers as a
    // Button.
    virtual std::string Kind() const { return "widget"; }

    static int made;
    static Widget* Find(const std::string& name);
    int bonus = 0;

    std::weak_ptr<const void> Token() const { return token_; }

private:
    std::string name_;
    std::shared_ptr<int> token_;
    std::function<int(int, const std::string&)> callback_;
};
int Widget::made = 0;

std::weak_ptr<const void> ScriptLifeToken(const Widget* w) { return w->Token(); }

class Button : public Widget {
public:
    Button() : Widget("button") {}
    std::string Kind() const override { return "button"; }
    int clicks = 0;
    void Click() { ++clicks; }
};

// The tests own these objects and Find hands out plain pointers to them. Resetting one is how a
// test destroys an object that scripts still refer to.
std::unique_ptr<Widget> gFirst;
std::unique_ptr<Button> gButton;
Widget* Widget::Find(const std::string& name) {
    if (gFirst && gFirst->Name() == name) return gFirst.get();
    if (gButton && gButton->Name() == name) return gButton.get();
    return nullptr;
}

// The values start at 1, so a script reading 2 for Square is getting the declared value; the
// position in the list, counted from zero, would be 1.
enum class Shape { Round = 1, Square = 2 };

// Liveness by a small token, the way world handles report it: slot plus generation.
struct Slots {
    // One counter per slot, indexed directly by the slot number, so a Gadget's slot has to be
    // between 0 and 3.
    static inline uint32_t generation[4] = {1, 1, 1, 1};
};
struct GadgetToken {
    uint32_t slot;
    uint32_t generation;
    // Alive as long as the slot's generation is still the one noted. A token taken for slot 2 at
    // generation 1 turns false once that gadget's destructor raises the counter to 2, and stays
    // false for the next gadget in the slot.
    explicit operator bool() const { return Slots::generation[slot] == generation; }
};
class Gadget {
public:
    explicit Gadget(uint32_t slot) : slot_(slot) {}
    ~Gadget() { ++Slots::generation[slot_]; }
    uint32_t Slot() const { return slot_; }
    int Ping() const { return 7; }

private:
    uint32_t slot_;
};
GadgetToken ScriptLifeToken(const Gadget* g) { return {g->Slot(), Slots::generation[g->Slot()]}; }
std::unique_ptr<Gadget> gGadget;

}  // namespace

// The casts pick one overload each, and both go under the same Lua name, so the choice is made at
// call time. Lambdas taking a Widget& first become methods without a C++ member behind them, as
// Length and Shout do. The callback property has a getter only.
YARV_LUA_PUBLISH(Widget) {
    engine::LuaClass<Widget>("Test.Widget")
        .Constructor<std::string>()
        .Method("Add", static_cast<int (Widget::*)(int, int)>(&Widget::Add))
        .Method("Add", static_cast<std::string (Widget::*)(const std::string&, const std::string&)>(&Widget::Add))
        .Method("TryFind", &Widget::TryFind)
        .Method("OnChanged", &Widget::OnChanged)
        .Method("Fire", &Widget::Fire)
        .Property("callback", [](Widget& w) { return w.Callback(); })
        .Static("Describer",
                [] { return std::function<std::string(const Widget&)>([](const Widget& w) { return w.Name(); }); })
        .Method("Self", &Widget::Self)
        .Method("Kind", &Widget::Kind)
        .Method("Length", [](Widget&, glm::vec3 v) { return v.x + v.y + v.z; })
        .Method("Shout", [](Widget& w, int times) { return std::string(static_cast<size_t>(times), '!') + w.Name(); })
        .Static("Find", &Widget::Find)
        .Property("name", &Widget::Name, &Widget::SetName)
        .Field("bonus", &Widget::bonus)
        .StaticProperty("made", &Widget::made)
        .Constant("Max", 10);
}

// Kind, Add and name are not repeated here: they reach a Button through its base, and Kind still
// runs the Button version because it is virtual.
YARV_LUA_PUBLISH(Button) {
    engine::LuaClass<Button>("Test.Button")
        .Base<Widget>()
        .Constructor<>()
        .Method("Click", &Button::Click)
        .Field("clicks", &Button::clicks);
}

// No constructor is published, so scripts get a gadget only through Get, which gives nil while
// none exists.
YARV_LUA_PUBLISH(Gadget) {
    engine::LuaClass<Gadget>("Test.Gadget").Method("Ping", &Gadget::Ping).Static("Get", [] { return gGadget.get(); });
}

namespace {
struct Record {
    std::string text;
    int count = 0;
};
struct Records {};
}  // namespace

// A record handed back by value inside an optional: a temporary of the call.
YARV_LUA_PUBLISH(Record) {
    engine::LuaClass<Record>("Test.Record").Field("text", &Record::text).Field("count", &Record::count);
    // Negative numbers stand for "no record" and become nil. The 64 characters are more than
    // common string classes store inline, so the text sits in separate memory and a record that
    // outlived its data would show.
    engine::LuaClass<Records>("Test.Records").Static("Make", [](int n) -> std::optional<Record> {
        if (n < 0) return std::nullopt;
        return Record{std::string(64, 'r'), n};
    });
}

namespace {
struct Closer {};
std::unique_ptr<engine::LuaState> gOwnedState;
}  // namespace

YARV_LUA_PUBLISH(Closer) {
    // Destroys the state from inside a call that the same state is running. The global pointer
    // owns it, so no other owner keeps it open.
    engine::LuaClass<Closer>("Test.Closer").Static("CloseNow", [] { gOwnedState.reset(); });
}

YARV_LUA_PUBLISH_ENUM(Shape) {
    engine::LuaEnum<Shape>("Test.Shape").Value("Round", Shape::Round).Value("Square", Shape::Square);
}

namespace {

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        lua.PublishClasses();
        gFirst = std::make_unique<Widget>("first");
        gButton = std::make_unique<Button>();
    }
    void TearDown() override {
        // Runs while the fixture's state still exists, so widgets that hold Lua functions as
        // callbacks are destroyed before that state is.
        gFirst.reset();
        gButton.reset();
    }
    engine::LuaValue Eval(const std::string& expr) {
        // A chunk run this way hands back no value, so the result goes through a global; the text
        // must be a single Lua expression.
        lua.DoString("__r = " + expr);
        return lua.GetPath("__r");
    }
    engine::LuaState lua;
};

TEST_F(BindingTest, OverloadsAreChosenByArgumentTypes) {
    EXPECT_EQ(Eval("Test.Widget.Find('first'):Add(2, 3)").AsNumber(), 5);
    EXPECT_EQ(Eval("Test.Widget.Find('first'):Add('a', 'b')").AsString(), "a+b");
    // Mixed: no overload takes (number, string) as they are; numbers and strings then convert.
    EXPECT_EQ(Eval("Test.Widget.Find('first'):Add(1, '2')").AsNumber(), 3);
    // Find takes a string, so the number 7 is converted to text. No widget has that name, and the
    // null pointer arrives as nil.
    EXPECT_EQ(Eval("Test.Widget.Find('first').name == 'first' and Test.Widget.Find(7) == nil").AsBool(), true);
    try {
        lua.DoString("Test.Widget.Find('first'):Add({}, 1)");
        FAIL() << "no overload should match";
    } catch (const engine::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("no overload of Test.Widget.Add takes (Test.Widget, table, number)"),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("stack traceback"), std::string::npos);
    }
}

TEST_F(BindingTest, LuaErrorsInsideConversionsKeepTheirMessage) {
    EXPECT_EQ(Eval("Test.Widget.Find('first'):Length({x = 1, y = 2, z = 3})").AsNumber(), 6);
    // The error is raised by a metamethod while native code is reading the table's fields, in the
    // middle of converting the argument. It has to reach the script's pcall with its own text.
    lua.DoString(R"(
        local bad = setmetatable({}, { __index = function() error("bad vector field") end })
        ok, err = pcall(function() return Test.Widget.Find('first'):Length(bad) end)
    )");
    EXPECT_FALSE(lua.GetPath("ok").AsBool());
    EXPECT_NE(lua.GetPath("err").AsString().find("bad vector field"), std::string::npos)
        << lua.GetPath("err").AsString();
    // The state is sound afterwards.
    EXPECT_EQ(Eval("Test.Widget.Find('first'):Add(1, 1)").AsNumber(), 2);
}

TEST_F(BindingTest, OutArgumentsComeBackAsExtraResults) {
    // The script passes only the key; the two reference parameters come back after the bool as
    // further results. On a miss they are still returned, with the text empty.
    lua.DoString("ok, text, n = Test.Widget.Find('first'):TryFind(7); miss, t2 = Test.Widget.Find('first'):TryFind(1)");
    EXPECT_TRUE(lua.GetPath("ok").AsBool());
    EXPECT_EQ(lua.GetPath("text").AsString(), "seven");
    EXPECT_EQ(lua.GetPath("n").AsNumber(), 3);
    EXPECT_FALSE(lua.GetPath("miss").AsBool());
    EXPECT_EQ(lua.GetPath("t2").AsString(), "");
}

TEST_F(BindingTest, DestroyedObjectsReadAsGone) {
    // The same native object gives the very same Lua value each time, whether it is found again or
    // returned from a method, so even rawequal holds.
    lua.DoString("w = Test.Widget.Find('first'); same = (w == Test.Widget.Find('first')) and rawequal(w, w:Self())");
    EXPECT_TRUE(lua.GetPath("same").AsBool());
    EXPECT_FALSE(Eval("IsNull(w)").AsBool());
    gFirst.reset();
    EXPECT_TRUE(Eval("IsNull(w)").AsBool());
    EXPECT_EQ(Eval("tostring(w)").AsString(), "null");
    EXPECT_TRUE(Eval("Test.Widget.Find('first') == nil").AsBool());
    // A dead handle raises an error for method calls and property reads alike, before either
    // reaches the destroyed object.
    EXPECT_THROW(lua.DoString("w:Add(1, 2)"), engine::LuaException);
    EXPECT_THROW(lua.DoString("local n = w.name"), engine::LuaException);
    // A new object at a reused address is not mistaken for the old handle.
    gFirst = std::make_unique<Widget>("first");
    EXPECT_TRUE(Eval("IsNull(w) and not IsNull(Test.Widget.Find('first'))").AsBool());
}

TEST_F(BindingTest, TokenTrackedObjectsReadAsGone) {
    gGadget = std::make_unique<Gadget>(2);
    // While the gadget lives, repeated lookups return one and the same handle. After the
    // replacement below, the old handle and the new one must be different values.
    lua.DoString("g = Test.Gadget.Get(); ping = g:Ping(); same = rawequal(g, Test.Gadget.Get())");
    EXPECT_EQ(lua.GetPath("ping").AsNumber(), 7);
    EXPECT_TRUE(lua.GetPath("same").AsBool());
    gGadget.reset();
    gGadget = std::make_unique<Gadget>(2);  // same slot, next generation
    EXPECT_TRUE(Eval("IsNull(g) and not IsNull(Test.Gadget.Get()) and not rawequal(g, Test.Gadget.Get())").AsBool());
    EXPECT_THROW(lua.DoString("g:Ping()"), engine::LuaException);
    gGadget.reset();
    EXPECT_TRUE(Eval("Test.Gadget.Get() == nil").AsBool());

    // A value made for the scripts is the object's own handle while it lives; kept past the object's end it
    // pushes nil, also when a new object took the slot (and perhaps the address).
    gGadget = std::make_unique<Gadget>(3);
    engine::LuaValue kept = engine::LuaObject(gGadget.get());
    lua.SetGlobal("live", kept);
    EXPECT_TRUE(Eval("rawequal(live, Test.Gadget.Get()) and live:Ping() == 7").AsBool());
    gGadget.reset();
    lua.SetGlobal("kept", kept);
    EXPECT_TRUE(Eval("kept == nil").AsBool());
    gGadget = std::make_unique<Gadget>(3);
    lua.SetGlobal("kept", kept);
    EXPECT_TRUE(Eval("kept == nil and not IsNull(Test.Gadget.Get())").AsBool());
}

TEST_F(BindingTest, LuaFunctionsBecomeNativeCallbacks) {
    lua.DoString("Test.Widget.Find('first'):OnChanged(function(v, name) seen = name; return v * 2 end)");
    // Fire passes 21 and the widget's name; the Lua function stores the name in a global and
    // returns twice the number, which comes back as an int.
    EXPECT_EQ(gFirst->Fire(21), 42);
    EXPECT_EQ(lua.GetPath("seen").AsString(), "first");

    // An error in the callback is logged with its traceback and gives the default.
    engine::ScopedLogCapture cap;
    lua.DoString("Test.Widget.Find('first'):OnChanged(function() error('boom') end)");
    // The callback is set, so Fire does not answer -1; the 0 is the default result for an int when
    // the Lua side failed.
    EXPECT_EQ(gFirst->Fire(1), 0);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "boom"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "stack traceback"));

    // Called from another thread it is skipped (and logged) rather than racing the script thread.
    lua.DoString("Test.Widget.Find('first'):OnChanged(function(v) return v end)");
    int offThread = -1;
    // Joined at once, so the result is complete before it is read and the script thread does
    // nothing meanwhile.
    std::thread([&] { offThread = gFirst->Fire(9); }).join();
    EXPECT_EQ(offThread, 0);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "thread other than the script thread"));
    // The skipped call did no harm to the callback: on the script thread the same one works again
    // and returns its argument.
    EXPECT_EQ(gFirst->Fire(9), 9);

    // After the state closed the callback is empty, not dangling.
    lua.DoString("Test.Widget.Find('first'):OnChanged(function() return 5 end)");
    lua.Close();
    // The native function object is still set, since the result is 0 and not -1; it is the Lua
    // function behind it that is gone.
    EXPECT_EQ(gFirst->Fire(1), 0);
}

// A native callback handed to the scripts is a function they can call, with the same conversions.
TEST_F(BindingTest, NativeCallbacksBecomeLuaFunctions) {
    EXPECT_TRUE(Eval("Test.Widget.Find('first').callback").IsNil());  // empty: nil
    gFirst->OnChanged([](int v, const std::string& name) { return v + static_cast<int>(name.size()); });
    // The three letters of 'abc' add 3 to the 10.
    EXPECT_EQ(Eval("Test.Widget.Find('first').callback(10, 'abc')").AsNumber(), 13);
    EXPECT_EQ(Eval("Test.Widget.Describer()(Test.Widget.Find('first'))").AsString(), "first");
    // The text 'x' is no number, and nil cannot stand for a Widget reference, so both calls raise
    // an error before the native function runs.
    EXPECT_THROW(lua.DoString("Test.Widget.Find('first').callback('x', 'abc')"), engine::LuaException);
    EXPECT_THROW(lua.DoString("Test.Widget.Describer()(nil)"), engine::LuaException);
    // The function keeps its own copy: the scripts may hold it after the native side drops its own.
    lua.DoString("kept = Test.Widget.Find('first').callback");
    // This empties the widget's own callback. The call below still gives 1 plus the length of an
    // empty text, so it runs the copy held by Lua.
    gFirst->OnChanged(nullptr);
    EXPECT_EQ(Eval("kept(1, '')").AsNumber(), 1);
    lua.DoString("kept = nil; collectgarbage()");
}

TEST_F(BindingTest, RecordsReturnedInAnOptionalAreTheScriptsOwnCopies) {
    // The collection runs between making the records and reading them, and two are made so that
    // they could not pass by sharing storage. A handle to the call's temporary would no longer
    // have a valid 7, 9 or 64-character text to read.
    lua.DoString(R"(
        local a = Test.Records.Make(7)
        local b = Test.Records.Make(9)
        collectgarbage()
        r_a = a.count; r_b = b.count; r_text = #a.text
        r_none = Test.Records.Make(-1) == nil
    )");
    EXPECT_EQ(lua.GetPath("r_a").AsNumber(), 7);
    EXPECT_EQ(lua.GetPath("r_b").AsNumber(), 9);
    EXPECT_EQ(lua.GetPath("r_text").AsNumber(), 64);
    EXPECT_TRUE(lua.GetPath("r_none").AsBool());
}

TEST_F(BindingTest, PropertiesFieldsStaticsAndInheritance) {
    // The results build on earlier writes: Add gives 1 + 1 + 10 = 12 through the new bonus, and
    // Shout uses the new name. The button made by New belongs to the script and has a bonus of 0,
    // so its part reads "button" and 4. Writing an unknown member raises an error, which pcall
    // turns into false.
    lua.DoString(R"(
        local w = Test.Widget.Find('first')
        w.name = 'renamed'; w.bonus = 10
        r_add = w:Add(1, 1); r_shout = w:Shout(2)
        Test.Widget.made = 4; r_made = Test.Widget.made
        r_max = Test.Widget.Max; r_round = Test.Shape.Square
        local b = Test.Widget.Find('button')
        b:Click(); b:Click()
        r_kind = b:Kind(); r_clicks = b.clicks; r_bname = b.name
        local owned = Test.Button.New()
        r_owned = owned:Kind() .. owned:Add(2, 2)
        r_bad = pcall(function() w.nosuch = 1 end)
    )");
    EXPECT_EQ(gFirst->Name(), "renamed");
    EXPECT_EQ(lua.GetPath("r_add").AsNumber(), 12);
    EXPECT_EQ(lua.GetPath("r_shout").AsString(), "!!renamed");
    EXPECT_EQ(Widget::made, 4);
    EXPECT_EQ(lua.GetPath("r_made").AsNumber(), 4);
    EXPECT_EQ(lua.GetPath("r_max").AsNumber(), 10);
    EXPECT_EQ(lua.GetPath("r_round").AsNumber(), 2);
    EXPECT_EQ(gButton->clicks, 2);
    EXPECT_EQ(lua.GetPath("r_kind").AsString(), "button");
    EXPECT_EQ(lua.GetPath("r_clicks").AsNumber(), 2);
    EXPECT_EQ(lua.GetPath("r_bname").AsString(), "button");
    EXPECT_EQ(lua.GetPath("r_owned").AsString(), "button4");
    EXPECT_FALSE(lua.GetPath("r_bad").AsBool());
}

TEST(BindingCloseTest, AStateClosedFromItsOwnScriptClosesWhenTheCallReturns) {
    gOwnedState = std::make_unique<engine::LuaState>();
    gOwnedState->PublishClasses();
    gOwnedState->DoString("function f() return 1 end");
    // Both references are taken while the state is open, so the checks after the close show what
    // happens to references that were valid before.
    engine::LuaFunction f = gOwnedState->GetFunction("f");
    engine::LuaFunction closer = gOwnedState->GetFunction("Test.Closer.CloseNow");
    ASSERT_TRUE(closer.IsValid());
    // The script goes on after the close; its references are empty at once.
    gOwnedState->DoString("Test.Closer.CloseNow(); local t = {} for i = 1, 100 do t[i] = i end");
    // The script filled a table after asking for the close, so the state had to remain usable
    // until DoString returned, although the owning pointer was already empty.
    EXPECT_EQ(gOwnedState, nullptr);
    EXPECT_FALSE(f.IsValid());
    EXPECT_FALSE(f.Call({}).has_value());
}

TEST_F(BindingTest, PathLookupsFollowMetatablesButNeverRaise) {
    // Strict globals are installed last, because from then on reading an undefined global raises
    // an error inside Lua.
    lua.DoString(R"(
        Base = { Hello = function() return "hi" end }
        Derived = setmetatable({}, { __index = Base })
        Strict = setmetatable({}, { __index = function(_, k) error("undefined " .. k) end })
        setmetatable(_G, { __index = function(_, k) error("strict globals: " .. k) end })
    )");
    // Hello is found through the __index table of Derived. The next three lookups fail in
    // different ways: an __index that raises, a missing global under strict globals, and indexing
    // into a function. Each gives an invalid reference instead of an error.
    EXPECT_TRUE(lua.GetFunction("Derived.Hello").IsValid());
    EXPECT_FALSE(lua.GetFunction("Strict.Nope").IsValid());
    EXPECT_FALSE(lua.GetFunction("Missing.Nope").IsValid());
    EXPECT_FALSE(lua.GetFunction("Base.Hello.Deeper").IsValid());
    EXPECT_TRUE(lua.GetPath("Base").AsRef().IsValid());
}

TEST_F(BindingTest, ReferencesDieWithTheirState) {
    lua.DoString("function f() return 1 end; t = {a = 1}");
    engine::LuaFunction f = lua.GetFunction("f");
    engine::LuaTable t = lua.GetTable("t");
    ASSERT_TRUE(f.IsValid());
    ASSERT_TRUE(t.IsValid());
    EXPECT_EQ(t.Get("a").AsNumber(), 1);
    auto r = f.Call({});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((*r)[0].AsNumber(), 1);
    lua.Close();
    // Closing the state empties the references held outside it: calls give no result list and
    // table reads give nil, so holders need not be told beforehand.
    EXPECT_FALSE(f.IsValid());
    EXPECT_FALSE(t.IsValid());
    EXPECT_FALSE(f.Call({}).has_value());
    EXPECT_TRUE(t.Get("a").IsNil());
    engine::LuaFunction copy = f;  // copying an empty reference is harmless
    EXPECT_FALSE(copy.IsValid());
}

}  // namespace
