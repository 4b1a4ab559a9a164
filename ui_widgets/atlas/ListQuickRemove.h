#pragma once
// Constant-time removal from a list whose order does not matter: the last element takes the place of
// the removed one.

#include <cstddef>
#include <utility>
#include <vector>

namespace RuntimeAtlas::ListQuickRemove {

// Removes and returns the last element; the list must not be empty.
template <class T>
T Pop(std::vector<T>& list) {
    T last = std::move(list.back());
    list.pop_back();
    return last;
}

// Pops the last element and, when `i` is still inside the shortened list, writes it at `i`.
template <class T>
void QuickRemoveAt(std::vector<T>& list, size_t i) {
    T last = Pop(list);
    if (i < list.size()) list[i] = std::move(last);
}

}  // namespace RuntimeAtlas::ListQuickRemove
