/*
 * Builds the state behaviours that animator controllers list by type name. Register stores a
 * factory and returns the entry so that field setters can be added, which has to happen before
 * Make is asked for that type. Make runs the factory and passes each listed value to the setter of
 * the same name; a field that fails costs a warning, not the object.
 */
#include "engine/anim/StateBehaviours.h"

#include "engine/log/Log.h"

namespace engine {

StateBehaviourRegistry& StateBehaviourRegistry::Default() {
    static StateBehaviourRegistry registry;
    return registry;
}

StateBehaviourRegistry::Type& StateBehaviourRegistry::Register(std::string typeName, Factory factory) {
    Type& t = types_[std::move(typeName)];
    t.factory = std::move(factory);
    // A name registered again reuses its entry, so the former setters must go: they may cast to
    // the former type.
    t.fields.clear();
    return t;
}

const StateBehaviourRegistry::Type* StateBehaviourRegistry::Find(std::string_view typeName) const {
    auto it = types_.find(typeName);
    return it == types_.end() ? nullptr : &it->second;
}

std::shared_ptr<StateMachineBehaviour> StateBehaviourRegistry::Make(
    const AnimatorControllerLayout::Behaviour& behaviour, const std::string& controller,
    const std::string& where) const {
    const Type* type = Find(behaviour.type);
    // An unregistered name, an empty factory and a factory that returns null all end in the
    // warning below, so `type` is not null past it.
    std::shared_ptr<StateMachineBehaviour> made = type && type->factory ? type->factory() : nullptr;
    if (!made) {
        Log::WarningF("animator controller '{}' {}: unknown state behaviour type \"{}\" skipped", controller, where,
                      behaviour.type);
        return nullptr;
    }
    for (const auto& [name, value] : behaviour.fields.fields) {
        auto setter = type->fields.find(name);
        if (setter == type->fields.end())
            Log::WarningF("animator controller '{}' {}: state behaviour \"{}\" has no field \"{}\"; skipped",
                          controller, where, behaviour.type, name);
        else if (!setter->second(*made, value))
            Log::WarningF(
                "animator controller '{}' {}: field \"{}\" of state behaviour \"{}\" does not take that kind of value; "
                "skipped",
                controller, where, name, behaviour.type);
    }
    return made;
}

}  // namespace engine
