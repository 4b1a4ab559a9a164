#pragma once
// A world on a manual clock with the resource module on the counting loader stand-in, effect templates
// that name themselves by their tag, and frames of a chosen length.

#include <string>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/RectTransform.h"
#include "tests/assets/resource/ResourceFixture.h"

namespace fxtest {

class EffectsTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        restest::ResourceTest::SetUp();
        engine::Input::Reset();
    }
    void TearDown() override {
        engine::Input::Reset();
        restest::ResourceTest::TearDown();
    }

    // A loadable template with a rectangle and a particle system, tagged with its own name so that copies
    // tell where they came from whatever they are named.
    engine::SceneObject* AddEffectTemplate(const std::string& name) {
        loader->AddTemplate(name);
        engine::SceneObject* t = loader->templates[name].Get();
        t->SetTag(name);
        t->AddComponent<engine::RectTransform>();
        t->AddComponent<engine::ParticleSystem>();
        return t;
    }

    // A template of the attachers: a root with a particle system on an inactive child.
    engine::SceneObject* MakeParticleTemplate(const std::string& name) {
        engine::SceneObject* t = engine::SceneObject::CreateTemplate(name);
        engine::SceneObject* child = engine::SceneObject::CreateTemplate("Particles");
        child->transform()->SetParent(t->transform(), false);
        child->AddComponent<engine::ParticleSystem>();
        child->SetActive(false);
        return t;
    }

    static engine::SceneObject* Child(engine::SceneObject* parent, const std::string& name) {
        engine::Transform* t = parent ? parent->transform()->Find(name) : nullptr;
        return t ? t->sceneObject() : nullptr;
    }
};

}  // namespace fxtest
