/*
 * Keeps the delayed calls of all components in one list, which Step works through as the frame
 * system "invoke". Queuing a call registers that system if needed; cancelling and asking only
 * search the list. Owners are held by handle, so a call whose component is gone is dropped instead
 * of run.
 */
#include "engine/core/Invoke.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

struct Pending {
    Handle<Component> owner;
    std::string name;
    double due = 0.0;
    std::function<void()> call;
    // Seconds between runs of a repeating call; 0 for a single call.
    double repeat = 0.0;
};

// Main thread only, as components are.
std::vector<Pending>& Calls() {
    // The list is never freed, so the pointer held by the reset callback stays valid.
    static auto* calls = [] {
        auto* c = new std::vector<Pending>();
        World::RegisterReset("Invoker", [c] { c->clear(); });
        return c;
    }();
    return *calls;
}

void Step() {
    const double now = Time::time();
    // A call may invoke or cancel others: take the due ones out before running any.
    std::vector<Pending> due;
    auto& calls = Calls();
    for (auto it = calls.begin(); it != calls.end();) {
        if (!it->owner.Get()) {
            it = calls.erase(it);
        } else if (it->due <= now) {
            due.push_back(std::move(*it));
            it = calls.erase(it);
        } else {
            ++it;
        }
    }
    // A repeating call is queued again before it runs, so that it can cancel itself.
    for (const Pending& p : due) {
        if (p.repeat > 0.0 && p.owner.Get()) {
            // With due 1.0, a rate of 0.5 and now 2.2, next.due goes 1.5, 2.0, 2.5: missed runs
            // are skipped, not made up, and the rhythm holds.
            Pending next = p;
            while (next.due <= now) next.due += p.repeat;
            calls.push_back(std::move(next));
        }
    }
    for (Pending& p : due) {
        // Checked again because an earlier call in this batch may have destroyed the owner.
        if (p.owner.Get() && p.call) p.call();
    }
}

bool Matches(const Pending& p, const Component& owner) { return p.owner.Get() == &owner; }

}  // namespace

void Invoker::Invoke(Component& owner, std::string methodName, float delay, std::function<void()> call) {
    // A negative delay counts as 0. Queued from inside a running call, even that waits for the
    // next Step, because the due calls are picked before any runs.
    Calls().push_back(
        {Handle<Component>(&owner), std::move(methodName), Time::time() + std::max(0.0f, delay), std::move(call)});
    if (!Player::HasFrameSystem("invoke")) Player::AddFrameSystem("invoke", &Step);
}

void Invoker::InvokeRepeating(Component& owner, std::string methodName, float delay, float repeatRate,
                              std::function<void()> call) {
    Invoke(owner, std::move(methodName), delay, std::move(call));
    // Relies on Invoke having just put its call at the back.
    Calls().back().repeat = std::max(0.0f, repeatRate);
}

void Invoker::CancelInvoke(const Component& owner, std::string_view methodName) {
    auto& calls = Calls();
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [&](const Pending& p) { return Matches(p, owner) && p.name == methodName; }),
                calls.end());
}

void Invoker::CancelInvoke(const Component& owner) {
    auto& calls = Calls();
    calls.erase(std::remove_if(calls.begin(), calls.end(), [&](const Pending& p) { return Matches(p, owner); }),
                calls.end());
}

bool Invoker::IsInvoking(const Component& owner, std::string_view methodName) {
    for (const Pending& p : Calls())
        if (Matches(p, owner) && p.name == methodName) return true;
    return false;
}

}  // namespace engine
