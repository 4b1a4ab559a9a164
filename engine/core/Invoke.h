#pragma once
// Delayed calls by name on a component: each runs once, after its delay on scaled time, in the first frame
// whose clock has reached it (early in the frame, before the components' updates). A call belongs to its
// component: it is dropped once the component is destroyed, and the component's calls of one name can be
// cancelled together.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Component;

class Invoker {
public:
    static void Invoke(Component& owner, std::string methodName, float delay, std::function<void()> call);
    // First after `delay`, then every `repeatRate` seconds until cancelled (a rate of 0 or less runs once).
    static void InvokeRepeating(Component& owner, std::string methodName, float delay, float repeatRate,
                                std::function<void()> call);
    // Every pending call of that name on `owner`.
    static void CancelInvoke(const Component& owner, std::string_view methodName);
    // Every pending call on `owner`.
    static void CancelInvoke(const Component& owner);
    static bool IsInvoking(const Component& owner, std::string_view methodName);
};

}  // namespace engine
