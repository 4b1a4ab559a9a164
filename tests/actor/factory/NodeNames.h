#pragma once
// The actors' node names given through the configuration holder and loaded as the client does, then the
// actors' installer run: what a test needs before it spawns actor controllers from templates.

#include <memory>

#include "actor/install/Install.h"
#include "assets/resource/LoaderBridge.h"
#include "assets/resource/ResourceModule.h"
#include "engine/log/Log.h"
#include "foundation/config/ConfigurableEnum.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "host/components/AssetHolder.h"
#include "tests/assets/resource/FakeLoader.h"

namespace actortest {

// The table stays alive in the caller's hands for as long as actors read it.
inline std::unique_ptr<YarvGame::ConfigurableEnum> LoadNodeNames(const std::shared_ptr<restest::FakeLoader>& loader) {
    auto nodes = std::make_unique<YarvGame::ConfigurableEnum>();
    nodes->Add("Body");
    loader->AddTemplate(YarvGame::ConfigFacade::kHolderName);
    auto* holder =
        loader->templates[YarvGame::ConfigFacade::kHolderName]->AddComponent<YarvGame::Components::AssetHolder>();
    holder->Asset.push_back(engine::Handle<engine::Object>(nodes.get()));
    loader->open.insert(YarvGame::ConfigFacade::kHolderName);
    YarvGame::LoaderBridge::Install();
    YarvGame::ResourceModule::SetLoader(loader);
    {
        engine::ScopedLogCapture quiet;
        YarvGame::ConfigFacade::Load();
    }
    actor::Install();
    return nodes;
}

}  // namespace actortest
