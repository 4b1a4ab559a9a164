/*
 * Answers permission queries and requests from one process-wide record guarded by a mutex. A
 * request is logged, and each of its permissions that has a scripted answer is queued with the
 * handlers; DeliverAnswers, run by the frame system, later empties the queue, updates the granted
 * set and calls the handlers. Answers must therefore be scripted before the request that is to
 * receive them.
 */
#include "engine/android/Permission.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "engine/core/Player.h"
#include "engine/core/World.h"

namespace engine::android {
namespace {

// The answer is copied in when the request is made, so scripting another one afterwards does not
// alter it.
struct Pending {
    std::string permission;
    Permission::Answer answer;
    Permission::Callbacks callbacks;
};

struct State {
    std::mutex mutex;
    std::set<std::string> granted;
    std::map<std::string, Permission::Answer> scripted;
    std::vector<std::vector<std::string>> requests;
    std::vector<Pending> pending;
    int queries = 0;
};

State& S() {
    static State state;
    return state;
}

constexpr const char* kFrameSystem = "android.permission";

// Callers run this before they take the mutex. The reset hook is registered once per process,
// while the frame system is looked for on each main-thread call and added again if it is gone.
void EnsureHooks() {
    static const bool registered = [] {
        World::RegisterReset("engine.android.permission", [] { Permission::Reset(); });
        return true;
    }();
    (void)registered;
    if (Player::IsMainThread() && !Player::HasFrameSystem(kFrameSystem))
        Player::AddFrameSystem(kFrameSystem, [] { Permission::DeliverAnswers(); });
}

}  // namespace

bool Permission::HasUserAuthorizedPermission(const std::string& permission) {
    EnsureHooks();
    std::lock_guard lock(S().mutex);
    ++S().queries;
    return S().granted.count(permission) > 0;
}

void Permission::RequestUserPermission(const std::string& permission, Callbacks callbacks) {
    RequestUserPermissions({permission}, std::move(callbacks));
}

void Permission::RequestUserPermissions(const std::vector<std::string>& permissions, Callbacks callbacks) {
    EnsureHooks();
    std::lock_guard lock(S().mutex);
    S().requests.push_back(permissions);
    for (const auto& p : permissions) {
        auto it = S().scripted.find(p);
        // A permission listed twice is queued twice.
        if (it != S().scripted.end()) S().pending.push_back({p, it->second, callbacks});
    }
}

void Permission::SetGranted(const std::string& permission, bool granted) {
    EnsureHooks();
    std::lock_guard lock(S().mutex);
    if (granted)
        S().granted.insert(permission);
    else
        S().granted.erase(permission);
}

void Permission::ScriptAnswer(const std::string& permission, Answer answer) {
    EnsureHooks();
    std::lock_guard lock(S().mutex);
    S().scripted[permission] = answer;
}

std::vector<std::vector<std::string>> Permission::Requests() {
    std::lock_guard lock(S().mutex);
    return S().requests;
}

int Permission::grantedQueries() {
    std::lock_guard lock(S().mutex);
    return S().queries;
}

void Permission::DeliverAnswers() {
    std::vector<Pending> due;
    {
        std::lock_guard lock(S().mutex);
        // Taking the whole queue leaves requests made by a handler to the next delivery.
        due.swap(S().pending);
        // Grants are stored before the first handler runs, so a handler already sees the batch's
        // other grants.
        for (const auto& d : due)
            if (d.answer == Answer::Granted) S().granted.insert(d.permission);
    }
    // Outside the lock: a handler may ask again.
    for (const auto& d : due) {
        const Handler& handler = d.answer == Answer::Granted  ? d.callbacks.PermissionGranted
                                 : d.answer == Answer::Denied ? d.callbacks.PermissionDenied
                                                              : d.callbacks.PermissionDeniedAndDontAskAgain;
        // Calling an empty std::function would throw.
        if (handler) handler(d.permission);
    }
}

void Permission::Reset() {
    std::lock_guard lock(S().mutex);
    S().granted.clear();
    S().scripted.clear();
    S().requests.clear();
    // Pending answers are dropped without calling their handlers.
    S().pending.clear();
    S().queries = 0;
}

}  // namespace engine::android
