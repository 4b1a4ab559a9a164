/*
 * Fetches the built-in settings asset through the loadBuiltIn slot and serves its texts. The
 * getters share GetCustomResConfig, which loads on demand, and they fall back to an empty text
 * when it returns null.
 */
#include "foundation/config/CustomResConfig.h"

namespace YarvGame {

CustomResConfig::CustomResConfig() { engine::Object::Register(*this, engine::ObjectOrigin::Asset); }

CustomResConfig::~CustomResConfig() { engine::Object::Unregister(*this); }

CustomResourceMgr& CustomResourceMgr::Instance() {
    static CustomResourceMgr mgr;
    return mgr;
}

void CustomResourceMgr::LoadCustomResConfig() {
    engine::Object* asset = loadBuiltIn ? loadBuiltIn(resPath) : nullptr;
    // An asset of another type casts to null, which counts the same as nothing loaded, so the next
    // getter call tries the load again.
    customResConfig = engine::Handle<CustomResConfig>(dynamic_cast<CustomResConfig*>(asset));
}

CustomResConfig* CustomResourceMgr::GetCustomResConfig() {
    if (!customResConfig) LoadCustomResConfig();
    return customResConfig.Get();
}

std::string CustomResourceMgr::GetLoginBgm() {
    CustomResConfig* c = GetCustomResConfig();
    return c ? c->loginBgm : std::string();
}

std::string CustomResourceMgr::GetCacheKey() {
    CustomResConfig* c = GetCustomResConfig();
    return c ? c->cacheLocalKey : std::string();
}

std::string CustomResourceMgr::GetBGMKey() {
    CustomResConfig* c = GetCustomResConfig();
    return c ? c->bgmLocalKey : std::string();
}

std::string CustomResourceMgr::GetAudioGlobalKey() {
    CustomResConfig* c = GetCustomResConfig();
    return c ? c->audioGlobalKey : std::string();
}

}  // namespace YarvGame
