#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

namespace engine {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays empty
    std::vector<uint32_t> freeSlots;
    size_t live = 0;
    int32_t nextAssetId = 1;
    int32_t nextRunTimeId = -1;
};

// Never destroyed: objects still alive at exit unregister into it from their destructors.
Table& table() {
    static Table* t = new Table;
    return *t;
}

}  // namespace

namespace detail {

Object* ResolveSlot(uint32_t index, uint32_t generation) {
    auto& slots = table().slots;
    if (index >= slots.size()) return nullptr;
    const Slot& s = slots[index];
    return s.generation == generation ? s.object : nullptr;
}

uint32_t SlotGeneration(uint32_t index) {
    auto& slots = table().slots;
    return index < slots.size() ? slots[index].generation : 0;
}

}  // namespace detail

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
        t.slots.push_back(Slot{});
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
    Slot& s = t.slots[object.slot_];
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
