/*
 * Keeps the process-wide list of slots and answers questions about it. The SlotBase constructor
 * and destructor add and remove entries; the Slots functions walk a sorted copy taken under the
 * lock and call Filled() or Clear() once it is released. The copy holds bare pointers, so no slot
 * may be destroyed during such a walk.
 */
#include "engine/wiring/Slot.h"

#include <algorithm>
#include <mutex>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/log/Log.h"

namespace engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<SlotBase*> slots;
    std::set<const SlotBase*> warned;
};

// Slots are static objects of many libraries; the registry must exist before the first of them and outlive
// the last, so it is made on first use and never destroyed.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// The lock covers only the copy: SettingSlot runs functions supplied from outside, and one that
// created a slot under the lock would deadlock on the non-recursive mutex. Sorting hides the
// registration order, which follows static initialisation.
std::vector<SlotBase*> sortedSlots() {
    auto& r = registry();
    std::vector<SlotBase*> slots;
    {
        std::lock_guard lock(r.mutex);
        slots = r.slots;
    }
    std::sort(slots.begin(), slots.end(), [](const SlotBase* a, const SlotBase* b) { return a->Name() < b->Name(); });
    return slots;
}

}  // namespace

SlotBase::SlotBase(std::string name, std::string owner, SlotUse use)
    : name_(std::move(name)), owner_(std::move(owner)), use_(use) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The derived part does not exist yet, so a walk on another thread must not reach this slot
    // until construction ends.
    r.slots.push_back(this);
}

SlotBase::~SlotBase() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.slots.erase(std::remove(r.slots.begin(), r.slots.end(), this), r.slots.end());
    // A later slot may get the same address and must still be reported.
    r.warned.erase(this);
}

std::vector<Slots::Entry> Slots::List() {
    std::vector<Entry> out;
    for (const SlotBase* s : sortedSlots()) out.push_back({s->Name(), s->Owner(), s->Use(), s->Filled()});
    return out;
}

std::vector<std::string> Slots::EmptyWired() {
    std::vector<std::string> out;
    for (const SlotBase* s : sortedSlots())
        if (s->Use() != SlotUse::Override && !s->Filled()) out.push_back(s->Name());
    return out;
}

std::vector<std::string> Slots::EmptyWithBuiltOwner(const std::vector<std::string>& builtLibraries) {
    const std::set<std::string> built(builtLibraries.begin(), builtLibraries.end());
    std::vector<std::string> out;
    for (const SlotBase* s : sortedSlots())
        if (s->Use() == SlotUse::Wired && !s->Filled() && built.count(s->Owner())) out.push_back(s->Name());
    return out;
}

void Slots::WarnEmpty(const std::vector<std::string>& builtLibraries) {
    const std::set<std::string> built(builtLibraries.begin(), builtLibraries.end());
    auto& r = registry();
    std::vector<std::string> coming;
    std::vector<std::string> settings;
    for (const SlotBase* s : sortedSlots()) {
        if (s->Use() == SlotUse::Override || s->Filled()) continue;
        {
            std::lock_guard lock(r.mutex);
            // Marked before the kind of report is chosen: a slot once listed as still to come
            // gives no warning later, even if its owner is then passed as built.
            if (!r.warned.insert(s).second) continue;
        }
        if (s->Use() == SlotUse::Setting)
            settings.push_back(fmt::format("{} ({})", s->Name(), s->Owner()));
        else if (built.count(s->Owner()))
            Log::WarningF("slot {} is empty though its owner {} is built", s->Name(), s->Owner());
        else
            coming.push_back(fmt::format("{} ({})", s->Name(), s->Owner()));
    }
    // What is merely still to come, or left out by the deployment, is a fact of this build, not a fault.
    if (!coming.empty()) Log::InfoF("slots whose owners are not built yet: {}", fmt::join(coming, ", "));
    if (!settings.empty()) Log::InfoF("settings the deployment does not give: {}", fmt::join(settings, ", "));
}

// Overrides and settings are cleared too; the record of reported slots stays.
void Slots::ResetAll() {
    for (SlotBase* s : sortedSlots()) s->Clear();
}

}  // namespace engine
