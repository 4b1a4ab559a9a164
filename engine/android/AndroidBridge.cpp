/*
 * Plays the Android side from tables in one State, which a single mutex guards. Activity calls go
 * through Record, which logs the call, queues its scripted replies and hands back the answer; the
 * queue is emptied later by DeliverPending, run from a frame system. Class fields, services and
 * sticky broadcasts are looked up in tables of their own, with counters that tests can read. The
 * mutex is not recursive, so code holding it must not call another function here that locks, and
 * scene or player code is called with it released.
 */
#include "engine/android/AndroidBridge.h"

#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine::android {
namespace {

// What a method or field answers. The parts are independent: a failure outranks the values, and a
// reader asking for a kind that was not scripted gets 0 or the empty text.
struct Script {
    std::optional<int> intValue;
    std::optional<std::string> textValue;
    std::optional<std::string> failure;
    std::vector<Message> replies;
};

constexpr const char* kBuildVersion = "android.os.Build$VERSION";

// Seeds the table with the key "android.os.Build$VERSION.SDK_INT", so that the platform release is
// readable before any test scripts it.
std::map<std::string, Script> DefaultFields() {
    Script sdk;
    sdk.intValue = BuildVersion::kDefaultSdkInt;
    return {{std::string(kBuildVersion) + ".SDK_INT", sdk}};
}

struct State {
    std::mutex mutex;
    std::vector<CallRecord> calls;
    std::map<std::string, Script> scripts;
    std::deque<Message> pending;
    int lookups = 0;
    bool activityKnown = false;
    std::string clipboard;
    int quits = 0;
    // Unlike the other tables this one never starts empty, and JavaClass::Reset refills it from
    // the same function.
    std::map<std::string, Script> fields = DefaultFields();  // by class path + "." + field
    int openClasses = 0;
    int sdkIntReads = 0;
    std::map<std::string, std::map<int, int>> services;  // by name, then property id
    std::map<std::string, int> serviceLookups;
    std::map<std::pair<std::string, int>, int> propertyReads;
    std::map<std::string, Intent> sticky;  // by action
    int stickyRegistrations = 0;
};

State& S() {
    static State state;
    return state;
}

constexpr const char* kFrameSystem = "android";

void EnsureFrameSystem() {
    // Off the main thread nothing is installed. A message posted there stays in pending, and if
    // the frame system does not exist yet, it waits until a later call or message on the main
    // thread adds it.
    if (!Player::IsMainThread()) return;
    if (!Player::HasFrameSystem(kFrameSystem)) Player::AddFrameSystem(kFrameSystem, [] { Activity::DeliverPending(); });
}

// Records the call and posts its scripted replies; returns the script (copied) for the result.
Script Record(const std::string& method, const std::vector<std::string>& args) {
    (void)Activity::CurrentActivityHandle();
    // Copied out under the lock, so the caller can use the answer after another thread has changed
    // or erased the script.
    Script script;
    {
        std::lock_guard lock(S().mutex);
        S().calls.push_back({method, args});
        auto it = S().scripts.find(method);
        if (it != S().scripts.end()) script = it->second;
        // A failing call is still recorded in calls, but posts none of its replies.
        if (!script.failure)
            for (const auto& reply : script.replies) S().pending.push_back(reply);
    }
    // Must follow the block above: the mutex is released there, and the frame system's callback
    // takes it again in DeliverPending.
    EnsureFrameSystem();
    if (script.failure) throw InvalidOperationException(*script.failure);
    return script;
}

// One hook covers all the classes here. Each Reset takes the mutex itself, so the lambda must not
// hold it.
struct ResetHook {
    ResetHook() {
        World::RegisterReset("engine.android", [] {
            Activity::Reset();
            System::Reset();
            JavaClass::Reset();
            BuildVersion::Reset();
            SystemService::Reset();
            StickyBroadcasts::Reset();
        });
    }
};

// The function-local static makes registration happen once, however many entry points call this
// and from whichever thread.
void EnsureResetHook() { static ResetHook hook; }

}  // namespace

int64_t Activity::PlayerClassHandle() { return 1; }

// Counts the lookup on the first call only, so lookups() goes from 0 to 1 and stays there.
// Activity::Reset leaves both the flag and the count alone, as the handle stays valid for the
// process.
int64_t Activity::CurrentActivityHandle() {
    EnsureResetHook();
    std::lock_guard lock(S().mutex);
    if (!S().activityKnown) {
        S().activityKnown = true;
        ++S().lookups;
    }
    return 2;
}

int Activity::lookups() {
    std::lock_guard lock(S().mutex);
    return S().lookups;
}

void Activity::Call(const std::string& method, const std::vector<std::string>& args) { Record(method, args); }

int Activity::CallInt(const std::string& method, const std::vector<std::string>& args) {
    return Record(method, args).intValue.value_or(0);
}

std::string Activity::CallString(const std::string& method, const std::vector<std::string>& args) {
    return Record(method, args).textValue.value_or(std::string());
}

// Clears a scripted failure, since Record would otherwise throw before the value is seen. A text
// scripted earlier for the method is kept and still answers CallString.
void Activity::ScriptInt(const std::string& method, int value) {
    std::lock_guard lock(S().mutex);
    auto& s = S().scripts[method];
    s.intValue = value;
    s.failure.reset();
}

void Activity::ScriptText(const std::string& method, std::string value) {
    std::lock_guard lock(S().mutex);
    auto& s = S().scripts[method];
    s.textValue = std::move(value);
    s.failure.reset();
}

// Leaves the values and replies in place: after ScriptInt 5, ScriptFailure and then ScriptText,
// CallInt answers 5 again.
void Activity::ScriptFailure(const std::string& method, std::string message) {
    std::lock_guard lock(S().mutex);
    S().scripts[method].failure = std::move(message);
}

void Activity::ScriptMessage(const std::string& method, Message reply) {
    std::lock_guard lock(S().mutex);
    S().scripts[method].replies.push_back(std::move(reply));
}

// Drops the replies along with the results; messages already queued by earlier calls are still
// delivered.
void Activity::ClearScript(const std::string& method) {
    std::lock_guard lock(S().mutex);
    S().scripts.erase(method);
}

void Activity::SendMessage(Message message) {
    {
        std::lock_guard lock(S().mutex);
        S().pending.push_back(std::move(message));
    }
    EnsureFrameSystem();
}

size_t Activity::pendingMessages() {
    std::lock_guard lock(S().mutex);
    return S().pending.size();
}

void Activity::DeliverPending() {
    // Every frame asks, and most have nothing: an empty vector costs no allocation where a deque would.
    std::vector<Message> batch;
    {
        std::lock_guard lock(S().mutex);
        // Taking the whole queue under the lock and delivering after it is released lets a
        // receiver call the activity or send messages without deadlock. What it posts lands in the
        // emptied pending queue, not in this batch.
        batch.assign(std::make_move_iterator(S().pending.begin()), std::make_move_iterator(S().pending.end()));
        S().pending.clear();
    }
    for (const auto& m : batch) {
        SceneObject* target = SceneObject::Find(m.objectName);
        if (!target) {
            Log::WarningF("[Android] message {} to {}: no such object", m.method, m.objectName);
            continue;
        }
        bool handled = false;
        try {
            // Components are asked in index order until one answers true, so at most one handles
            // the message. The count is read again at each step, because a receiver may change the
            // object's components.
            for (size_t i = 0; i < target->componentCount() && !handled; ++i)
                if (auto* receiver = dynamic_cast<MessageReceiver*>(target->GetComponentAt(i)))
                    handled = receiver->ReceiveMessage(m.method, m.text);
        } catch (const std::exception& e) {
            // An exception costs only this message: it is logged and the rest of the batch goes
            // on.
            Log::Exception(DescribeException(e));
            continue;
        }
        if (!handled) Log::WarningF("[Android] message {} to {}: no receiver", m.method, m.objectName);
    }
}

std::vector<CallRecord> Activity::Calls() {
    std::lock_guard lock(S().mutex);
    return S().calls;
}

size_t Activity::CallCount(const std::string& method) {
    std::lock_guard lock(S().mutex);
    size_t n = 0;
    for (const auto& c : S().calls) n += c.method == method;
    return n;
}

void Activity::ClearCalls() {
    std::lock_guard lock(S().mutex);
    S().calls.clear();
}

void Activity::Reset() {
    std::lock_guard lock(S().mutex);
    S().calls.clear();
    S().scripts.clear();
    S().pending.clear();
}

// The ask is counted before the check, so lookups() also covers names the phone does not have.
std::optional<SystemService> SystemService::Get(const std::string& name) {
    (void)Activity::CurrentActivityHandle();
    std::lock_guard lock(S().mutex);
    ++S().serviceLookups[name];
    if (!S().services.contains(name)) return std::nullopt;
    return SystemService(name);
}

// The object holds just its name and reads the table at each call, so a value scripted after Get
// is seen by a service already handed out.
int SystemService::GetIntProperty(int id) const {
    std::lock_guard lock(S().mutex);
    ++S().propertyReads[{name_, id}];
    const auto& properties = S().services[name_];
    auto it = properties.find(id);
    return it == properties.end() ? 0 : it->second;
}

void SystemService::Script(const std::string& name) {
    EnsureResetHook();
    std::lock_guard lock(S().mutex);
    // The bare index creates an empty property map, which is what makes the service exist;
    // properties scripted earlier are kept.
    S().services[name];
}

void SystemService::ScriptIntProperty(const std::string& name, int id, int value) {
    EnsureResetHook();
    std::lock_guard lock(S().mutex);
    // Also creates the service if needed, so a separate Script call is not required.
    S().services[name][id] = value;
}

int SystemService::lookups(const std::string& name) {
    std::lock_guard lock(S().mutex);
    auto it = S().serviceLookups.find(name);
    return it == S().serviceLookups.end() ? 0 : it->second;
}

int SystemService::propertyReads(const std::string& name, int id) {
    std::lock_guard lock(S().mutex);
    auto it = S().propertyReads.find({name, id});
    return it == S().propertyReads.end() ? 0 : it->second;
}

void SystemService::Reset() {
    std::lock_guard lock(S().mutex);
    S().services.clear();
    S().serviceLookups.clear();
    S().propertyReads.clear();
}

int Intent::GetIntExtra(const std::string& name, int defaultValue) const {
    auto it = intExtras.find(name);
    return it == intExtras.end() ? defaultValue : it->second;
}

// Answers a copy, so later scripting does not alter an intent already handed out. The registration
// counts even when no broadcast exists.
std::optional<Intent> StickyBroadcasts::RegisterReceiver(const std::string& action) {
    (void)Activity::CurrentActivityHandle();
    std::lock_guard lock(S().mutex);
    ++S().stickyRegistrations;
    auto it = S().sticky.find(action);
    if (it == S().sticky.end()) return std::nullopt;
    return it->second;
}

// Replaces the action's earlier intent as a whole; its extras are not merged into the new one.
void StickyBroadcasts::Script(Intent intent) {
    EnsureResetHook();
    std::lock_guard lock(S().mutex);
    std::string action = intent.action;
    S().sticky[action] = std::move(intent);
}

int StickyBroadcasts::registrations() {
    std::lock_guard lock(S().mutex);
    return S().stickyRegistrations;
}

void StickyBroadcasts::Reset() {
    std::lock_guard lock(S().mutex);
    S().sticky.clear();
    S().stickyRegistrations = 0;
}

namespace {

std::string FieldKey(const std::string& path, const std::string& field) { return path + "." + field; }

// Shared by both static getters. An unknown key leaves the script empty, which they turn into 0 or
// the empty text.
Script ReadField(const std::string& path, const std::string& field) {
    Script script;
    {
        std::lock_guard lock(S().mutex);
        auto it = S().fields.find(FieldKey(path, field));
        if (it != S().fields.end()) script = it->second;
    }
    if (script.failure) throw InvalidOperationException(*script.failure);
    return script;
}

}  // namespace

// Counts the class as open until the destructor runs. Copying is deleted, so each increment is
// matched by one decrement.
JavaClass::JavaClass(std::string path) : path_(std::move(path)) {
    EnsureResetHook();
    std::lock_guard lock(S().mutex);
    ++S().openClasses;
}

JavaClass::~JavaClass() {
    std::lock_guard lock(S().mutex);
    --S().openClasses;
}

int JavaClass::GetStaticInt(const std::string& field) const { return ReadField(path_, field).intValue.value_or(0); }

std::string JavaClass::GetStaticString(const std::string& field) const {
    return ReadField(path_, field).textValue.value_or(std::string());
}

// Stores a fresh Script, so an earlier text or failure of the field goes too, unlike
// Activity::ScriptInt, which edits the existing one.
void JavaClass::ScriptStaticInt(const std::string& path, const std::string& field, int value) {
    std::lock_guard lock(S().mutex);
    Script script;
    script.intValue = value;
    S().fields[FieldKey(path, field)] = std::move(script);
}

void JavaClass::ScriptStaticText(const std::string& path, const std::string& field, std::string value) {
    std::lock_guard lock(S().mutex);
    Script script;
    script.textValue = std::move(value);
    S().fields[FieldKey(path, field)] = std::move(script);
}

void JavaClass::ScriptStaticFailure(const std::string& path, const std::string& field, std::string message) {
    std::lock_guard lock(S().mutex);
    Script script;
    script.failure = std::move(message);
    S().fields[FieldKey(path, field)] = std::move(script);
}

int JavaClass::openClasses() {
    std::lock_guard lock(S().mutex);
    return S().openClasses;
}

// Leaves openClasses alone: zeroing it with one class still open would bring it to -1 when that
// object is destroyed.
void JavaClass::Reset() {
    std::lock_guard lock(S().mutex);
    S().fields = DefaultFields();
}

void System::SetClipboard(std::string text) {
    std::lock_guard lock(S().mutex);
    S().clipboard = std::move(text);
}

std::string System::Clipboard() {
    std::lock_guard lock(S().mutex);
    return S().clipboard;
}

void System::Quit() {
    {
        // Counted in its own scope, so the mutex is free before the engine's quit runs.
        std::lock_guard lock(S().mutex);
        ++S().quits;
    }
    Player::Quit();
}

int System::quitCount() {
    std::lock_guard lock(S().mutex);
    return S().quits;
}

void System::Reset() {
    std::lock_guard lock(S().mutex);
    S().clipboard.clear();
    S().quits = 0;
}

int BuildVersion::SDK_INT() {
    EnsureResetHook();
    {
        // The lock must end before the next statement, where the temporary JavaClass locks in its
        // constructor, its read and its destructor. The read count goes up even if the field is
        // scripted to fail.
        std::lock_guard lock(S().mutex);
        ++S().sdkIntReads;
    }
    return JavaClass(kBuildVersion).GetStaticInt("SDK_INT");
}

int BuildVersion::reads() {
    std::lock_guard lock(S().mutex);
    return S().sdkIntReads;
}

void BuildVersion::SetSdkInt(int value) {
    EnsureResetHook();
    JavaClass::ScriptStaticInt(kBuildVersion, "SDK_INT", value);
}

void BuildVersion::Reset() {
    // Runs before the lock is taken, because ScriptStaticInt locks the same mutex.
    JavaClass::ScriptStaticInt(kBuildVersion, "SDK_INT", kDefaultSdkInt);
    std::lock_guard lock(S().mutex);
    S().sdkIntReads = 0;
}

}  // namespace engine::android
