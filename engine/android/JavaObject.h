#pragma once
// Objects of an Android class made by the client itself: constructed by the class path with no arguments,
// their methods called by name. Headless, every construction and call is recorded, and what a method of a
// class answers (an integer, or a failure) is scripted by tests, as for the activity.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::android {

// One argument as the Java side receives it: a text, or no value (null). Other kinds travel as texts.
using JavaArg = std::optional<std::string>;
JavaArg ObjectArg(int64_t handle);  // "object:<handle>"
JavaArg BoolArg(bool value);        // "true" / "false"

struct ObjectCallRecord {
    std::string classPath;
    int objectId = 0;  // which construction, from 1 on
    std::string method;
    std::vector<JavaArg> args;
};

class JavaObject {
public:
    explicit JavaObject(std::string classPath);
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;

    // A scripted failure throws InvalidOperationException with its message; unscripted methods answer 0.
    void Call(const std::string& method, const std::vector<JavaArg>& args = {});
    int CallInt(const std::string& method, const std::vector<JavaArg>& args = {});

    int id() const { return id_; }

    static void ScriptInt(const std::string& classPath, const std::string& method, int value);
    static void ScriptFailure(const std::string& classPath, const std::string& method, std::string message);
    static std::vector<ObjectCallRecord> Calls();
    static int constructed(const std::string& classPath);
    // Back to no objects, calls or scripts.
    static void Reset();

private:
    std::string classPath_;
    int id_ = 0;
};

}  // namespace engine::android
