#pragma once
// The Android side of the application as the client reaches it: methods of the current activity called by
// name, and messages that the Android side sends back to a named scene object. Headless, the activity is a
// stand-in: every call is recorded, and what a method answers (an integer, a text, a failure, or messages
// sent back later) is scripted by tests or by the client's start-up from a reply script.
//
// A message is never delivered inside the call that caused it: it waits for the "android" frame system of
// the next frame. Calls and messages are main-thread business; the queue is guarded so that a reply may also
// be posted from another thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine::android {

// A component that takes the Android side's messages: `method` names the handler, `text` is its one
// argument. Answers false when it has no handler of that name.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual bool ReceiveMessage(const std::string& method, const std::string& text) = 0;
};

struct CallRecord {
    std::string method;
    std::vector<std::string> args;  // texts as passed, booleans as "true" / "false"
};

struct Message {
    std::string objectName;
    std::string method;
    std::string text;
};

class Activity {
public:
    // The Android player class and its current activity, as the engine hands them out; stable for the process.
    static int64_t PlayerClassHandle();
    static int64_t CurrentActivityHandle();
    static int lookups();  // how often the current activity has been looked up

    // Calls a method of the activity. A scripted failure throws InvalidOperationException with its message;
    // a method with a scripted result answers it, otherwise 0 or the empty text.
    static void Call(const std::string& method, const std::vector<std::string>& args = {});
    static int CallInt(const std::string& method, const std::vector<std::string>& args = {});
    static std::string CallString(const std::string& method, const std::vector<std::string>& args = {});

    // Scripting the Android side. A later script of the same method replaces the result (not the messages).
    static void ScriptInt(const std::string& method, int value);
    static void ScriptText(const std::string& method, std::string value);
    static void ScriptFailure(const std::string& method, std::string message);
    // Every call of `method` posts this message (in the order scripted) for the next frame.
    static void ScriptMessage(const std::string& method, Message reply);
    static void ClearScript(const std::string& method);

    // Posts a message from the Android side; delivered at the next frame.
    static void SendMessage(Message message);
    static size_t pendingMessages();
    // Delivers the messages posted before this call (the frame system does it once per frame); those posted
    // meanwhile wait for the next one. A message to no object, or to no handler of that name, is logged.
    static void DeliverPending();

    static std::vector<CallRecord> Calls();
    static size_t CallCount(const std::string& method);
    static void ClearCalls();

    // Back to no calls, no scripts, no messages.
    static void Reset();
};

// An Android class opened by its path ("android.os.Build") for its static fields, released when the object
// goes. What a field holds, or that reading it fails, is scripted like the activity's methods; a field never
// scripted reads 0 or the empty text, apart from the build's SDK_INT (BuildVersion).
class JavaClass {
public:
    explicit JavaClass(std::string path);
    ~JavaClass();
    JavaClass(const JavaClass&) = delete;
    JavaClass& operator=(const JavaClass&) = delete;

    // A scripted failure throws InvalidOperationException with its message.
    int GetStaticInt(const std::string& field) const;
    std::string GetStaticString(const std::string& field) const;

    static void ScriptStaticInt(const std::string& path, const std::string& field, int value);
    static void ScriptStaticText(const std::string& path, const std::string& field, std::string value);
    static void ScriptStaticFailure(const std::string& path, const std::string& field, std::string message);
    // Classes opened and not yet released.
    static int openClasses();
    // Back to no scripted fields but the build's default SDK_INT.
    static void Reset();

private:
    std::string path_;
};

// The platform release of the phone: the static field SDK_INT of "android.os.Build$VERSION", read through
// JavaClass. Tests choose it; a fresh process reports a current release.
class BuildVersion {
public:
    static constexpr int kDefaultSdkInt = 33;

    static int SDK_INT();
    static int reads();  // how often SDK_INT has been read
    static void SetSdkInt(int value);
    static void Reset();
};

// A system service the activity hands out by name (getSystemService), with its integer properties by id
// (getIntProperty). Which services the phone has, and what their properties read, is scripted; a property
// never scripted reads 0. Reads are counted per service and id.
class SystemService {
public:
    // The activity's service of that name; none (null) when the phone has none. Each ask is counted.
    static std::optional<SystemService> Get(const std::string& name);
    const std::string& name() const { return name_; }
    int GetIntProperty(int id) const;

    static void Script(const std::string& name);
    static void ScriptIntProperty(const std::string& name, int id, int value);
    static int lookups(const std::string& name);
    static int propertyReads(const std::string& name, int id);
    static void Reset();

private:
    explicit SystemService(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

// A broadcast intent with its integer extras.
struct Intent {
    std::string action;
    std::map<std::string, int> intExtras;
    int GetIntExtra(const std::string& name, int defaultValue) const;
};

// Registering no receiver for an intent filter of one action answers the sticky broadcast of that action, the
// last one the system sent: scripted, none until then. Registrations are counted.
class StickyBroadcasts {
public:
    static std::optional<Intent> RegisterReceiver(const std::string& action);
    static void Script(Intent intent);
    static int registrations();
    static void Reset();
};

// The system clipboard and the application's quit, recorded.
class System {
public:
    static void SetClipboard(std::string text);
    static std::string Clipboard();
    // Ends the application after the current frame (the engine's quit), counted.
    static void Quit();
    static int quitCount();
    static void Reset();
};

}  // namespace engine::android
