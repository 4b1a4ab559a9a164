/*
 * Declares static functions only, so callers need no instance. Getting, setting and static calls
 * each come in two forms: one names the type as text and can narrow the search to an assembly, the
 * other starts from a Type pointer already in hand. Values travel as std::any, and an empty one is
 * how a getter or call shows that it failed.
 */
#pragma once
// Clock helpers, type lookup and member access by name (over TypeRegistry), and swaps.

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/shader/TypeRegistry.h"

namespace ShaderVariantCollector {

class Utils {
public:
    static constexpr int64_t _epochTicks = 621355968000000000;  // 1970-01-01 in 100 ns ticks

    static int64_t NowUnixTimeMS();
    // Milliseconds since the class was first used, on a monotonic clock.
    static int GetSystemTicksMS();
    // Unix time in milliseconds when the class was first used.
    static int64_t StartupTicksMS();

    static const Type* FindType(const std::string& typeName, const std::optional<std::string>& assemblyName = {});
    // Leaving the assembly at its default finds nothing: the call logs a warning and returns null.
    static const Type* FindTypeInAssembly(const std::string& typeName, const Assembly* assembly = nullptr);

    static std::any RflxGetValue(const std::string& typeName, const std::string& memberName,
                                 const std::optional<std::string>& assemblyName = {});
    static std::any RflxGetValue(const Type* type, const std::string& memberName, const std::any& owner = {});
    static bool RflxSetValue(const std::string& typeName, const std::string& memberName, const std::any& value,
                             const std::optional<std::string>& assemblyName = {});
    // Returns true once a setter has been called; const, read-only and setterless members are
    // passed over.
    static bool RflxSetValue(const Type* type, const std::string& memberName, const std::any& value,
                             const std::any& owner = {});
    static std::any RflxStaticCall(const std::string& typeName, const std::string& funcName,
                                   std::vector<std::any>* parameters = nullptr,
                                   const std::optional<std::string>& assemblyName = {});
    static std::any RflxStaticCall(const Type* type, const std::string& funcName,
                                   std::vector<std::any>* parameters = nullptr);
    static std::any RflxCall(const std::any& owner, const std::string& funcName,
                             std::vector<std::any>* parameters = nullptr);

    template <typename T>
    static void Swap(T& a, T& b) {
        std::swap(a, b);
    }
    // Returns false and leaves the list alone when the indices are equal or either is out of
    // range; with 3 elements, 0 and 2 swap but 0 and 3 do not.
    template <typename T>
    static bool Swap(std::vector<T>& list, int a, int b) {
        int n = static_cast<int>(list.size());
        if (a == b || a < 0 || b < 0 || a >= n || b >= n) return false;
        std::swap(list[a], list[b]);
        return true;
    }
};

}  // namespace ShaderVariantCollector
