#pragma once
// Named slots through which a library calls behaviour that a library above it provides, so that the lower one
// never links the upper one. Each slot names its owner: the library target whose code fills it (a target
// still to be written keeps the name it will have). Every slot in the process is known to one registry: at
// start-up the client reports the wired slots still empty, told apart by whether their owner is built, and a
// test empties all of them with one call.
//
// Slots are filled on the main thread while the client is put together (or by a test before it starts the
// code under test) and read afterwards; a thread started later sees the filled slot.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/common/Exceptions.h"

namespace engine {

enum class SlotUse {
    // Filled by its owner when the client is put together; one still empty at start-up is reported.
    Wired,
    // Replaces a built-in behaviour (tests, tools); empty is the normal case and is not reported.
    Override,
    // A value the deployment gives (SettingSlot); empty means the deployment did not give it.
    Setting,
};

class SlotBase {
public:
    SlotBase(const SlotBase&) = delete;
    SlotBase& operator=(const SlotBase&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Owner() const { return owner_; }
    SlotUse Use() const { return use_; }

    virtual bool Filled() const = 0;
    virtual void Clear() = 0;

protected:
    SlotBase(std::string name, std::string owner, SlotUse use);
    virtual ~SlotBase();

private:
    std::string name_;
    std::string owner_;
    SlotUse use_;
};

template <class Signature>
class Slot;

// A function slot. Calling an empty slot is a fault of the caller (test it first where empty is allowed).
template <class R, class... A>
class Slot<R(A...)> : public SlotBase {
public:
    using Function = std::function<R(A...)>;

    Slot(std::string name, std::string owner, SlotUse use = SlotUse::Wired)
        : SlotBase(std::move(name), std::move(owner), use) {}

    void Fill(Function fn) { fn_ = std::move(fn); }
    void Clear() override { fn_ = nullptr; }
    bool Filled() const override { return static_cast<bool>(fn_); }
    explicit operator bool() const { return Filled(); }

    R operator()(A... args) const {
        if (!fn_) throw InvalidOperationException("slot " + Name() + " is empty");
        return fn_(std::forward<A>(args)...);
    }
    // The function itself, for code that passes it on.
    const Function& Get() const { return fn_; }

private:
    Function fn_;
};

// The same, named by a function type the library already spells (`Slot<SomeFactory>`).
template <class R, class... A>
class Slot<std::function<R(A...)>> final : public Slot<R(A...)> {
public:
    using Slot<R(A...)>::Slot;
};

// A value the deployment sets at start-up (a key, an account), reported and cleared like a slot. The two
// functions read and clear the value where its owner keeps it; the owner names where the value comes from.
class SettingSlot final : public SlotBase {
public:
    SettingSlot(std::string name, std::string owner, std::function<bool()> isSet, std::function<void()> clear)
        : SlotBase(std::move(name), std::move(owner), SlotUse::Setting),
          isSet_(std::move(isSet)),
          clear_(std::move(clear)) {}

    bool Filled() const override { return isSet_(); }
    void Clear() override { clear_(); }

private:
    std::function<bool()> isSet_;
    std::function<void()> clear_;
};

class Slots {
public:
    struct Entry {
        std::string name;
        std::string owner;
        SlotUse use;
        bool filled;
    };
    // Every slot in the process, by name.
    static std::vector<Entry> List();
    // The wired slots still empty, by name (settings included).
    static std::vector<std::string> EmptyWired();
    // The wired slots still empty whose owner is one of `builtLibraries`: a fault of the installers.
    static std::vector<std::string> EmptyWithBuiltOwner(const std::vector<std::string>& builtLibraries);
    // Reports what is still empty, each slot once per process: a warning for each wired slot whose owner is
    // among `builtLibraries` (its installer forgot it); one line naming the wired slots whose owners are
    // still to come, and one naming the settings the deployment did not give.
    static void WarnEmpty(const std::vector<std::string>& builtLibraries);
    // Empties every slot (teardown of tests).
    static void ResetAll();
};

}  // namespace engine
