#pragma once
// What every game track family shares beyond the player's bases: lists that a clip's data shares with the
// clip's template (the engine copies data by copy constructor, so a list must sit behind a shared pointer
// for every copy to see one list), and the lookup of an authored node path below a selected actor.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/FieldSetters.h"

namespace engine {
class SceneObject;
}

namespace YarvTimeline {

class YarvTimelineCtrl;

// One list held by a template and every data copied from it; a change through any copy shows in all.
template <class T>
class SharedList {
public:
    SharedList() : items_(std::make_shared<std::vector<T>>()) {}
    std::vector<T>& operator*() const { return *items_; }
    std::vector<T>* operator->() const { return items_.get(); }
    bool SharesWith(const SharedList& other) const { return items_ == other.items_; }
    // A list of this holder's own from now on, leaving the one it shared to the others.
    void Rebind(std::vector<T> items) { items_ = std::make_shared<std::vector<T>>(std::move(items)); }

private:
    std::shared_ptr<std::vector<T>> items_;
};

// An authored list of records read into the shared list (the saved list replaces its elements).
template <class E>
engine::fields::MemberSetter<SharedList<E>> SharedListOf(engine::fields::Members<E> members) {
    return [members = std::move(members)](SharedList<E>& list, const engine::FieldValue& value) {
        auto* saved = std::get_if<engine::FieldList>(&value);
        if (!saved) return false;
        std::vector<E> items;
        items.reserve(saved->items.size());
        for (const auto& item : saved->items)
            if (!engine::fields::ApplyRecord(items.emplace_back(), item, members)) return false;
        *list = std::move(items);
        return true;
    };
}

// An authored list of texts (the saved list replaces the member's elements).
inline engine::fields::MemberSetter<std::vector<std::string>> TextList() {
    return [](std::vector<std::string>& texts, const engine::FieldValue& value) {
        auto* saved = std::get_if<engine::FieldList>(&value);
        if (!saved) return false;
        std::vector<std::string> read;
        read.reserve(saved->items.size());
        for (const auto& item : saved->items) {
            auto* text = std::get_if<std::string>(&item);
            if (!text) return false;
            read.push_back(*text);
        }
        texts = std::move(read);
        return true;
    };
}

// The node at `path` (segments split by "/") below `root`: none without a root, the root for an empty path,
// and the root, after an error naming the track class, when the path leads nowhere.
engine::SceneObject* FindNodeByPath(const YarvTimelineCtrl* ctrl, std::string_view trackClass,
                                    engine::SceneObject* root, const std::string& path);

}  // namespace YarvTimeline
