#pragma once
// The platform's runtime-permission service: whether the user has granted a permission, and a request for one
// or several with a handler per answer. Answers come from the system dialog later, never inside the request:
// headless, a scripted answer is delivered by the "android.permission" frame system of the next frame (a
// permission without one stays unanswered, like a dialog the user has not touched). A granted answer also
// makes the permission granted.

#include <functional>
#include <string>
#include <vector>

namespace engine::android {

class Permission {
public:
    using Handler = std::function<void(const std::string& permission)>;
    struct Callbacks {
        Handler PermissionGranted;
        Handler PermissionDenied;
        Handler PermissionDeniedAndDontAskAgain;
    };
    enum class Answer { Granted, Denied, DeniedAndDontAskAgain };

    static bool HasUserAuthorizedPermission(const std::string& permission);
    static void RequestUserPermission(const std::string& permission, Callbacks callbacks);
    static void RequestUserPermissions(const std::vector<std::string>& permissions, Callbacks callbacks);

    // The stand-in's side.
    static void SetGranted(const std::string& permission, bool granted);
    static void ScriptAnswer(const std::string& permission, Answer answer);
    // Each request's permissions, in the order made.
    static std::vector<std::vector<std::string>> Requests();
    static int grantedQueries();
    // Delivers the answers of the requests made so far (the frame system does it once per frame).
    static void DeliverAnswers();
    // Back to nothing granted, scripted, requested or pending.
    static void Reset();
};

}  // namespace engine::android
