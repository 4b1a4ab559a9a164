#pragma once
// List helpers with a context argument, so that the predicate needs no capture.

#include <cstddef>
#include <vector>

namespace ShaderVariantCollector {

struct ListExtra {
    template <typename T, typename Ctx, typename Match>
    static int FindIndex(const std::vector<T>& list, const Ctx& ctx, Match match) {
        for (size_t i = 0; i < list.size(); ++i)
            if (match(list[i], ctx)) return static_cast<int>(i);
        return -1;
    }

    // One pass; the others keep their order. Gives how many were removed.
    template <typename T, typename Ctx, typename Match>
    static int RemoveAllEx(std::vector<T>& list, const Ctx& ctx, Match match) {
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (match(list[i], ctx)) continue;
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
        int removed = static_cast<int>(list.size() - kept);
        list.erase(list.begin() + kept, list.end());
        return removed;
    }
    template <typename T, typename Ctx, typename Match>
    static int RemoveAll(std::vector<T>& list, const Ctx& ctx, Match match) {
        return RemoveAllEx(list, ctx, match);
    }
};

}  // namespace ShaderVariantCollector
