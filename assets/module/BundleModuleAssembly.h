#pragma once
// The bundle module root knows its updater, loader and patch checker only through slots, so that the
// root does not depend on the folders that build them. This fills the slots, once, when the client is
// put together, before the module is first used.

namespace YarvGame::AssetBundleModule {

void InstallBundleModuleParts();

}  // namespace YarvGame::AssetBundleModule
