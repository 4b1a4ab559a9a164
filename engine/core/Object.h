#pragma once
// Objects and the weak handles that everyone outside the world holds to them.
//
// Every object that can be destroyed while others still refer to it (scene objects, components, and
// later materials, textures and the like) derives from Object and is entered in the object table while
// it lives. A Handle<T> names a table slot plus the slot's generation; once the object is destroyed the
// generation moves on and every handle to it reads as empty, compares equal to nullptr, and yields
// nullptr from Get(). Handles are plain values, cheap to copy and safe to keep after a world reset.
//
// Instance ids: objects that belong to a loaded asset (templates) get positive ids; everything made at
// run time (created objects, Instantiate copies, added components) gets negative ids. 0 is never used.
//
// Objects live on the main thread; the table is not meant to be read from other threads.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace engine {

enum class ObjectOrigin { RunTime, Asset };

// Flags that keep an object out of the authoring views and out of saved scenes; nothing here saves scenes,
// so they are kept for whoever asks. The combined values are those stored assets and peers know.
enum class HideFlags : uint8_t {
    None = 0,
    HideInHierarchy = 1,  // hidden
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,  // not saved in the editor or in builds, and kept when unused assets are unloaded
    HideAndDontSave = 61,
};
inline HideFlags operator|(HideFlags a, HideFlags b) { return HideFlags(uint8_t(a) | uint8_t(b)); }
inline bool HasFlag(HideFlags flags, HideFlags flag) { return (uint8_t(flags) & uint8_t(flag)) == uint8_t(flag); }

class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int32_t GetInstanceID() const { return instanceId_; }
    // A component's name is its object's name. Renames copy into the name's own buffer: lists rename pooled
    // objects every time they show one, and a name that fits costs no allocation.
    virtual const std::string& name() const { return name_; }
    virtual void SetName(std::string_view name) { name_.assign(name.data(), name.size()); }

    // True from the moment the object is destroyed (immediately, or at the end of the frame of a
    // deferred destroy) until its memory is released.
    bool IsDestroyed() const { return destroyed_; }
    // True between a deferred Destroy and the end of that frame.
    bool IsDestroyPending() const { return destroyPending_; }

    HideFlags hideFlags() const { return hideFlags_; }
    void SetHideFlags(HideFlags flags) { hideFlags_ = flags; }

    // A readable type name for logs ("engine::Transform").
    std::string TypeName() const;

    // Enters an object made outside the world's own factories (a material, a texture) into the table so
    // that handles to it work; its owner calls Unregister when it goes away.
    static void Register(Object& object, ObjectOrigin origin);
    static void Unregister(Object& object);

protected:
    Object() = default;
    explicit Object(std::string name) : name_(std::move(name)) {}

private:
    template <typename T>
    friend class Handle;
    friend class World;

    std::string name_;
    int32_t instanceId_ = 0;
    uint32_t slot_ = 0;  // 0: not in the table
    bool destroyed_ = false;
    bool destroyPending_ = false;
    HideFlags hideFlags_ = HideFlags::None;
};

namespace detail {
// Slot table behind the handles. Index 0 is never used so that a zeroed handle is empty. Handles are read on
// every hook, lookup and activation walk, so they read the table in place rather than through a call.
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct SlotTable {
    const Slot* slots = nullptr;
    uint32_t size = 0;
};
extern SlotTable slotTable;

inline Object* ResolveSlot(uint32_t index, uint32_t generation) {
    if (index >= slotTable.size) return nullptr;
    const Slot& s = slotTable.slots[index];
    return s.generation == generation ? s.object : nullptr;
}
inline uint32_t SlotGeneration(uint32_t index) {
    return index < slotTable.size ? slotTable.slots[index].generation : 0;
}
}  // namespace detail

template <typename T>
class Handle {
    static_assert(std::is_base_of_v<Object, T>, "handles point at objects");

public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const T* object) {
        const Object* base = object;
        if (base && base->slot_ != 0) {
            index_ = base->slot_;
            generation_ = detail::SlotGeneration(index_);
        }
    }
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& other) : index_(other.index_), generation_(other.generation_) {}

    T* Get() const { return index_ ? static_cast<T*>(detail::ResolveSlot(index_, generation_)) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    // A handle of another type to the same object, empty when the object is not a U.
    template <typename U>
    Handle<U> Cast() const {
        return Handle<U>(dynamic_cast<U*>(Get()));
    }

    // Two handles are equal when they name the same live object, or when both are empty: a destroyed
    // object compares as absent.
    template <typename U>
    bool operator==(const Handle<U>& other) const {
        return static_cast<const Object*>(Get()) == static_cast<const Object*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* object) const { return Get() == object; }

private:
    template <typename U>
    friend class Handle;

    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// Script handles of objects (engine/script/LuaClass.h) read as gone once the object is destroyed.
inline Handle<Object> ScriptLifeToken(const Object* object) { return Handle<Object>(object); }

// Made by Instantiate: maps every object, transform and component of the original tree to its copy.
// References to anything outside the copied tree are left as they are.
class ObjectRemap {
public:
    template <typename T>
    Handle<T> operator()(const Handle<T>& handle) const {
        return Handle<T>((*this)(handle.Get()));
    }
    template <typename T>
    T* operator()(T* object) const {
        if (!object) return nullptr;
        auto it = map_.find(object);
        if (it == map_.end()) return object;
        T* copy = dynamic_cast<T*>(it->second);
        return copy ? copy : object;
    }
    void Add(const Object* original, Object* copy) { map_[original] = copy; }

private:
    std::unordered_map<const Object*, Object*> map_;
};

}  // namespace engine
