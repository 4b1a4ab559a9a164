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

// The platform release of the phone (android.os.Build.VERSION), read through the bridge like any other
// static field. Tests choose it; a fresh process reports a current release.
class BuildVersion {
public:
    static constexpr int kDefaultSdkInt = 33;

    static int SDK_INT();
    static int reads();  // how often SDK_INT has been read
    static void SetSdkInt(int value);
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
