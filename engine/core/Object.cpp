#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

namespace engine {

namespace detail {
// Points into the table below and follows it when it grows; the table is never freed, so neither goes stale.
constinit SlotTable slotTable{};
}  // namespace detail

namespace {

struct Table {
    std::vector<detail::Slot> slots = std::vector<detail::Slot>(1);  // slot 0 stays empty
    std::vector<uint32_t> freeSlots;
    size_t live = 0;
    int32_t nextAssetId = 1;
    int32_t nextRunTimeId = -1;
};

// Never destroyed: objects still alive at exit unregister into it from their destructors.
Table& table() {
    static Table* t = [] {
        auto* made = new Table;
        detail::slotTable = {made->slots.data(), static_cast<uint32_t>(made->slots.size())};
        return made;
    }();
    return *t;
}

}  // namespace

Object::~Object() {
    if (slot_ != 0) Unregister(*this);
}

std::string Object::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

void Object::Register(Object& object, ObjectOrigin origin) {
    if (object.slot_ != 0) return;
    auto& t = table();
    uint32_t index;
    if (!t.freeSlots.empty()) {
        index = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(detail::Slot{});
        detail::slotTable = {t.slots.data(), static_cast<uint32_t>(t.slots.size())};
    }
    t.slots[index].object = &object;
    object.slot_ = index;
    object.destroyed_ = false;
    if (origin == ObjectOrigin::Asset) {
        object.instanceId_ = t.nextAssetId;
        t.nextAssetId = t.nextAssetId == INT32_MAX ? 1 : t.nextAssetId + 1;
    } else {
        object.instanceId_ = t.nextRunTimeId;
        t.nextRunTimeId = t.nextRunTimeId == INT32_MIN ? -1 : t.nextRunTimeId - 1;
    }
    ++t.live;
}

void Object::Unregister(Object& object) {
    if (object.slot_ == 0) return;
    auto& t = table();
    detail::Slot& s = t.slots[object.slot_];
    s.object = nullptr;
    // Generation 0 is what an empty handle carries; skip it when the counter wraps.
    if (++s.generation == 0) s.generation = 1;
    t.freeSlots.push_back(object.slot_);
    object.slot_ = 0;
    --t.live;
    // With nothing alive, ids start over, so that every test sees the same ids.
    if (t.live == 0) {
        t.nextAssetId = 1;
        t.nextRunTimeId = -1;
    }
}

}  // namespace engine
