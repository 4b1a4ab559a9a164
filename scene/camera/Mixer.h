#pragma once
// Distance-weighted volume blending: a mixer measures how far its trigger is from the colliders of
// every unit under it and gives each unit a weight through a falloff curve; global units get what the
// local ones leave. What a weight drives is the subclass's business: VirtualCamMixer drives the child
// weights of a mixing camera, so the view blends between the cameras of the zones the trigger is in.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/maths/Curve.h"
#include "engine/physics/Physics.h"
#include "engine/render/CameraRig.h"
#include "engine/render/VirtualCameras.h"

namespace YarvGame {

class MixUnit : public engine::Component {
public:
    virtual bool IsGlobal() const { return true; }
    virtual void SetIsGlobal(bool value) {}
    virtual float BlendDistance() const { return 0.0f; }
    virtual void SetBlendDistance(float value) {}
    virtual float Weight() const { return 0.0f; }
    virtual void SetWeight(float value) {}
    virtual bool IsValid() const { return true; }
};

class Mixer : public engine::Component {
public:
    engine::Handle<engine::Transform> Trigger;
    engine::AnimationCurve animationCurve;
    bool OneMinusGlobalWeight = false;

    // One weighting pass over the units.
    virtual void DoUpdate();
    // Hands one unit's factor to the subclass; nothing in the base.
    virtual void Mix(MixUnit* unit, float factor) {}
    // The units this mixer weighs, in a list the mixer keeps (refilled by each call); none in the base.
    virtual const std::vector<MixUnit*>& GetMixerUnits();

protected:
    std::vector<MixUnit*> units_;

private:
    std::vector<engine::Collider*> temp_colliders;
    std::vector<MixUnit*> globals_;
};

class VirtualCamMixerUnit : public MixUnit {
public:
    engine::Handle<engine::VirtualCamera> virtualCamera;
    bool isGlobal = true;
    float blendDistance = 0.0f;
    float weight = 1.0f;

    bool IsGlobal() const override { return isGlobal; }
    void SetIsGlobal(bool value) override { isGlobal = value; }
    float BlendDistance() const override { return blendDistance; }
    void SetBlendDistance(float value) override { blendDistance = value; }
    float Weight() const override { return weight; }
    void SetWeight(float value) override { weight = value; }
    bool IsValid() const override { return static_cast<bool>(virtualCamera); }

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<VirtualCamMixerUnit>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { virtualCamera = remap(virtualCamera); }
};

class VirtualCamMixer : public Mixer {
public:
    engine::Handle<engine::MixingCamera> mixingCamera;

    void Awake() override;
    void Update() override { DoUpdate(); }
    // The authored trigger, curve and switch; the copy finds its own mixing camera when it wakes.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<VirtualCamMixer>();
        copy->Trigger = Trigger;
        copy->animationCurve = animationCurve;
        copy->OneMinusGlobalWeight = OneMinusGlobalWeight;
        return copy;
    }
    void RemapReferences(const engine::ObjectRemap& remap) override { Trigger = remap(Trigger); }
    // The weights start from 0 every pass: a zone the trigger has left shows nothing.
    void DoUpdate() override;
    // A weight is set, not added: of two units showing one camera the later one's factor stays.
    void Mix(MixUnit* unit, float factor) override;
    // The active units on this object and below it, in hierarchy order.
    const std::vector<MixUnit*>& GetMixerUnits() override;

private:
    void ZeroWeights();
    std::vector<VirtualCamMixerUnit*> found_;
};

}  // namespace YarvGame
