/*
 * Numbers the objects a client constructs, logs their method calls and answers them from a table
 * keyed by class path and method. All objects of one class therefore share their answers, while
 * the log tells them apart by id. State has its own mutex and its own reset hook, separate from
 * those of the activity.
 */
#include "engine/android/JavaObject.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/common/Exceptions.h"
#include "engine/core/World.h"

namespace engine::android {
namespace {

// At most one of the two is set by the scripting methods; both empty means unscripted.
struct Answer {
    std::optional<int> value;
    std::optional<std::string> failure;
};

struct State {
    std::mutex mutex;
    std::map<std::string, int> constructed;
    std::map<std::string, Answer> answers;  // by class path + "#" + method
    std::vector<ObjectCallRecord> calls;
};

State& S() {
    static State state;
    return state;
}

// For example, class "a.B" and method "run" give "a.B#run".
std::string Key(const std::string& classPath, const std::string& method) { return classPath + "#" + method; }

void EnsureResetHook() {
    static const bool registered = [] {
        World::RegisterReset("engine.android.objects", [] { JavaObject::Reset(); });
        return true;
    }();
    (void)registered;
}

}  // namespace

// Handle 2, which Activity::CurrentActivityHandle answers, becomes "object:2".
JavaArg ObjectArg(int64_t handle) { return "object:" + std::to_string(handle); }
JavaArg BoolArg(bool value) { return std::string(value ? "true" : "false"); }

JavaObject::JavaObject(std::string classPath) : classPath_(std::move(classPath)) {
    EnsureResetHook();
    std::lock_guard lock(S().mutex);
    // Ids count per class path: two objects of "a.B" get 1 and 2, and the first of "a.C" gets 1
    // again. After Reset the numbering restarts, so an older object can share its id with a new
    // one.
    id_ = ++S().constructed[classPath_];
}

// Goes through CallInt, so a scripted failure throws here too; only the number is dropped.
void JavaObject::Call(const std::string& method, const std::vector<JavaArg>& args) { (void)CallInt(method, args); }

int JavaObject::CallInt(const std::string& method, const std::vector<JavaArg>& args) {
    Answer answer;
    {
        std::lock_guard lock(S().mutex);
        // Recorded before the answer is looked up, so calls that throw also appear in Calls().
        S().calls.push_back({classPath_, id_, method, args});
        auto it = S().answers.find(Key(classPath_, method));
        if (it != S().answers.end()) answer = it->second;
    }
    if (answer.failure) throw InvalidOperationException(*answer.failure);
    return answer.value.value_or(0);
}

void JavaObject::ScriptInt(const std::string& classPath, const std::string& method, int value) {
    EnsureResetHook();
    std::lock_guard lock(S().mutex);
    // Replaces the entire Answer, so a scripted value ends an earlier failure, and ScriptFailure
    // likewise discards the value.
    S().answers[Key(classPath, method)] = {value, std::nullopt};
}

void JavaObject::ScriptFailure(const std::string& classPath, const std::string& method, std::string message) {
    EnsureResetHook();
    std::lock_guard lock(S().mutex);
    S().answers[Key(classPath, method)] = {std::nullopt, std::move(message)};
}

std::vector<ObjectCallRecord> JavaObject::Calls() {
    std::lock_guard lock(S().mutex);
    return S().calls;
}

int JavaObject::constructed(const std::string& classPath) {
    std::lock_guard lock(S().mutex);
    auto it = S().constructed.find(classPath);
    return it == S().constructed.end() ? 0 : it->second;
}

void JavaObject::Reset() {
    std::lock_guard lock(S().mutex);
    S().constructed.clear();
    S().answers.clear();
    S().calls.clear();
}

}  // namespace engine::android
