#pragma once
// Tagged scene objects and a clean registry around each test.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "render/tags/ConfigTag.h"

namespace tagtest {

using namespace YarvGame::Runtime::Common;

class TagFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        ResetTagStatics();
    }

    // A tag made inactive first so that it wakes with its tag and id set, as a saved scene's does.
    static ConfigTag* Tagged(const std::string& name, const std::string& tag, int32_t id = 0,
                             engine::Transform* parent = nullptr) {
        auto* go = engine::SceneObject::Create(name, parent);
        go->SetActive(false);
        auto* t = go->AddComponent<ConfigTag>();
        t->configTag = tag;
        t->id = id;
        go->SetActive(true);
        return t;
    }

    engine::ScopedLogCapture log;
};

}  // namespace tagtest
