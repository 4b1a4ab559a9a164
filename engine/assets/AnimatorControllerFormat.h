#pragma once
// Animator controllers as bundles and templates store them: one record
//
//   { "clips": [ { "name": "idle", "length": 1.2, "frameRate": 30,
//                  "events": [ { "time": 0.5, "functionName": "Hit", "intParameter": 1, "floatParameter": 0 } ] } ],
//     "parameters": [ { "name": "Default", "type": "Int" } ],
//     "layers": [ { "name": "Base Layer", "ikPass": false,
//                   "states": [ { "name": "Idle", "clip": "idle", "length": 1, "loop": true,
//                                 "behaviours": [ { "type": "SomeBehaviour", "fields": { ... } } ] } ],
//                   "transitions": [ { "parameter": "Default", "value": 1, "state": "Die" } ] } ] }
//
// A bundle holds it as the JSON text of an asset of kind "AnimatorController"; a template carries it in its
// root "assets" list ({"type": "AnimatorController", "name": ..., "fields": <the record>}) and an animator
// names it with {"$asset": name}. Every key but a clip's, a parameter's, a layer's and a state's "name" may
// be left out. A parameter's type is "Float", "Int", "Bool" or "Trigger". A state's "clip" names one of the
// record's clips, whose length then wins over the state's own "length"; a layer starts in its first state. A
// behaviour is made by its type name, with its fields, from the animator's registry of state behaviours
// (engine/anim/StateBehaviours.h) when an animator takes the controller. A key the record does not know is
// skipped with a warning; a value of the wrong kind, a clip or state named twice, or a state or transition
// naming a clip or state that is not there refuses the record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/ComponentRegistry.h"

namespace engine {

enum class AnimatorControllerParameterType : int32_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerLayout {
    struct Behaviour {
        std::string type;
        FieldRecord fields;
    };
    struct State {
        std::string name;
        std::string clip;  // empty: a state without motion
        float length = 1.0f;
        bool loop = true;
        std::vector<Behaviour> behaviours;
    };
    // When `parameter` takes `value`, the layer moves to `state`.
    struct Transition {
        std::string parameter;
        int32_t value = 0;
        std::string state;
    };
    struct Layer {
        std::string name;
        bool ikPass = false;
        std::vector<State> states;
        std::vector<Transition> transitions;
    };
    struct Parameter {
        std::string name;
        AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    };
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;
};

// A controller named `name` made from its record; throws std::runtime_error saying what is wrong with it.
std::unique_ptr<AnimatorController> ReadAnimatorController(const std::string& name, const FieldRecord& record);

// Lets templates carry controllers in their "assets" list under the type "AnimatorController".
void RegisterAnimatorControllerAsset(ComponentRegistry& registry);

}  // namespace engine
