/*
 * Gives every list test a new world: SetUp clears the engine's static state, then builds the view,
 * its content and the item template, to which a derived fixture adds its own scroll component and
 * list. A derived SetUp therefore has to call this one first. Time passes only through Frame, so a
 * test decides how many updates happen between two checks.
 */
#pragma once
// A vertical scroll view 600 x 400 whose content hangs from its top edge, the resource module's pool
// module, and a 100 x 100 item template.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/pool/PoolModule.h"
#include "assets/resource/ResourceModule.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace listtest {

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Input::Reset();
        engine::LayoutRebuilder::Reset();
        YarvGame::YarvPrefabPool::Clear();
        auto* poolObject = engine::SceneObject::Create("PoolModule");
        YarvGame::ResourceModule::poolModule = poolObject->AddComponent<YarvGame::PoolModule>();
        view = engine::SceneObject::Create("List");
        viewRect = view->AddComponent<engine::RectTransform>();
        viewRect->SetSizeDelta({600, 400});
        content = engine::SceneObject::Create("Content", view->transform())->AddComponent<engine::RectTransform>();
        // With both anchors on the top edge and the pivot in the top left corner, a content y of
        // 100 means scrolled down by 100.
        content->Set({0, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 0});
        itemTemplate = engine::SceneObject::CreateTemplate("Item");
        itemTemplate->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 100});
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Input::Reset();
        YarvGame::YarvPrefabPool::Clear();
    }
    static void Frame(float dt = 1.0f / 60.0f) { engine::Player::Step(dt); }

    engine::SceneObject* view = nullptr;
    engine::RectTransform* viewRect = nullptr;
    engine::RectTransform* content = nullptr;
    engine::SceneObject* itemTemplate = nullptr;
};

}  // namespace listtest
