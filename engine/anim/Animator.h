#pragma once
// The animator: layers of named states, each playing one clip, with the current state's normalized
// time advanced by the frame clock while the component is enabled. No blending: a state plays its
// clip at full weight.

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;          // the state's name; empty when the layer has no state
    int shortNameHash = 0;     // StringToHash of the name
    float normalizedTime = 0;  // whole loops plus the fraction of the current one
    float length = 0;          // seconds of one loop
    bool loop = false;
    bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

struct AnimatorClipInfo {
    std::string clipName;
    float weight = 1.0f;
};

// Components on an animator's object that take its notices: every frame the animator runs, after its
// states have moved, the root-motion notice (OnAnimatorMove), then the inverse-kinematics notice of each
// layer that asks for that pass (OnAnimatorIK with the layer index), in component order.
class IAnimatorNotified {
public:
    virtual ~IAnimatorNotified() = default;
    virtual void OnAnimatorMove() {}
    virtual void OnAnimatorIK(int layerIndex) {}
};

class Animator : public Component {
public:
    struct State {
        std::string name;
        std::string clip;  // empty: a state without motion (no clip info)
        float length = 1.0f;
        bool loop = true;
    };

    // A stable hash of a state name (FNV-1a over the bytes, as a signed 32-bit value).
    static int StringToHash(std::string_view name);

    // Adds a layer and returns its index; the first state added to a layer is where it starts. With
    // `ikPass` the layer raises the inverse-kinematics notice every frame.
    int AddLayer(std::string name, bool ikPass = false);
    // False (and a warning) for a layer that does not exist or a name already used on that layer.
    bool AddState(int layer, State state);
    int layerCount() const { return static_cast<int>(layers_.size()); }

    // An empty info (nothing playing) for a layer that does not exist.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;

    // Plays the state from normalizedTime (non-finite: from 0). Layer -1 means the first layer that
    // has such a state. A state that cannot be found logs a warning and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
    // Plays the state from `fixedTime` seconds into its clip (non-finite: from 0), as Play does.
    void PlayInFixedTime(std::string_view stateName, int layer = -1, float fixedTime = 0.0f);

    // A cross-fade into a state over a share of its length. Nothing is blended: it is recorded, and the
    // layer moves to the state at once (when it exists, as Play does; else a warning).
    struct CrossFadeRecord {
        std::string stateName;
        float normalizedTransitionDuration = 0.0f;
        int layer = -1;
    };
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1);
    const std::vector<CrossFadeRecord>& crossFades() const { return crossFades_; }
    void ClearCrossFades() { crossFades_.clear(); }

    float speed = 1.0f;
    // The controller whose clips the states play (an override controller too); none when unset.
    Handle<AnimatorController> runtimeAnimatorController;

    // Bool parameters by name; one never set reads false.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;

    void Update() override;

private:
    struct Layer {
        std::string name;
        std::vector<State> states;
        int current = -1;
        float normalizedTime = 0.0f;
        bool ikPass = false;
    };
    void Notify();
    std::vector<Layer> layers_;
    std::vector<CrossFadeRecord> crossFades_;
    std::vector<std::pair<std::string, bool>> bools_;
    std::vector<Handle<Component>> receivers_;
};

}  // namespace engine
