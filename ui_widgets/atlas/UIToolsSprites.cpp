/*
 * Puts sprites on images and buttons by name and settles which of several overlapping loads may
 * take effect. A request writes its name into m_SpriteNames under the target's key, and the
 * finished load applies its sprite only if that name is still there. The by-name SetImageSprite
 * first offers the change to HookAtlas; the atlas in turn loads through
 * SetImageSpriteWithCallback, which does not look at the hook. The statics are shared by the whole
 * process and are emptied through a reset registered with the world.
 */
#include "ui_widgets/atlas/UIToolsSprites.h"

#include "assets/loader/AssetBundleLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Widgets.h"
#include "host/lua/LuaManager.h"
#include "ui/root/UITools.h"
#include "ui_widgets/atlas/UIRuntimeAtlas.h"

namespace YarvGame::UIWidgets {

namespace {

// The initializer does the registration as a side effect of static initialization, so no start-up
// code has to call it.
bool registered = [] {
    engine::World::RegisterReset("YarvGame::UIToolsSprites", [] { UIToolsSprites::ResetStatics(); });
    return true;
}();

}  // namespace

// With the names gone, a load by name that finishes after the reset finds no entry and leaves its
// target alone.
void UIToolsSprites::ResetStatics() {
    HookAtlas = nullptr;
    m_SpriteNames.clear();
    _imagesCache.clear();
}

void UIToolsSprites::TracebackError(const std::string& text) {
    engine::Log::Error(text);
    // Without a Lua manager the engine's error line is all that is logged.
    if (auto* lua = LuaFramework::LuaManager::Find()) lua->DoString("Debug.LogError(debug.traceback())");
}

// Only the image is checked: a null sprite is passed on and still returns true.
bool UIToolsSprites::SetImageSprite(engine::UiImage* image, engine::Sprite* sprite) {
    if (!image) {
        TracebackError("ChangeImageSprite error: image is null");
        return false;
    }
    image->sprite = engine::Handle<engine::Sprite>(sprite);
    return true;
}

void UIToolsSprites::SetImageSprite(engine::UiImage* image, const std::string& sSpriteName) {
    UIRuntimeAtlas* hook = HookAtlas.Get();
    // An atlas that is hooked but not collecting is passed over, and the sprite is loaded
    // directly.
    if (hook && hook->isCollectionWhenSetImageSprite) {
        hook->SetSprite(image, sSpriteName);
        return;
    }
    SetImageSpriteWithCallback(image, sSpriteName, nullptr);
}

// An empty sub_path means the object itself. A missing object, child or image ends as a null
// image, which the call below reports. The hook is not consulted on this path.
void UIToolsSprites::SetImageSpriteGo(engine::SceneObject* go, const std::string& sSpriteName,
                                      const std::string& sub_path) {
    engine::SceneObject* target = go;
    if (go && !sub_path.empty()) {
        engine::Transform* child = go->transform()->Find(sub_path);
        target = child ? child->sceneObject() : nullptr;
    }
    SetImageSpriteWithCallback(target ? target->GetComponent<engine::UiImage>() : nullptr, sSpriteName, nullptr);
}

// Calls back at once when the image already shows a sprite of that name. After a failed load, a
// lost race or the image's destruction the callback is not called, so callers must not rely on it
// for clean-up.
void UIToolsSprites::SetImageSpriteWithCallback(engine::UiImage* image, const std::string& sSpriteName,
                                                std::function<void()> callback) {
    if (!image) {
        TracebackError("ChangeImageSprite error: image is null");
        return;
    }
    if (engine::Sprite* shown = image->sprite.Get(); shown && shown->name() == sSpriteName) {
        if (callback) callback();
        return;
    }
    const int32_t key = image->GetInstanceID();
    // Asking for "a" and then "b" leaves "b" here; if "a" finishes last, its name no longer
    // matches and it is dropped.
    m_SpriteNames[key] = sSpriteName;
    engine::Handle<engine::UiImage> target(image);
    LoadSpriteByNameAsync(
        sSpriteName,
        [target, key, sSpriteName, callback](engine::Sprite* sprite) {
            engine::UiImage* img = target.Get();
            if (!img || !sprite) return;
            // A later request for the same image won.
            auto it = m_SpriteNames.find(key);
            if (it == m_SpriteNames.end() || it->second != sSpriteName) return;
            // The Sprite overload sets the image directly; the by-name one would go through the
            // hook again.
            SetImageSprite(img, sprite);
            _imagesCache.erase(key);
            if (callback) callback();
        },
        true);
}

// Works only on a button whose transition is SpriteSwap; otherwise it logs an error and loads
// nothing. States 0, 1 and 2 select the highlighted, pressed and disabled sprite, and any other
// value changes none of them.
void UIToolsSprites::SetButtonSpriteState(engine::SceneObject* btnObj, const std::string& sSpriteName, int iState) {
    if (!btnObj) {
        TracebackError("SetButtonSpriteState error: button gameobject is null");
        return;
    }
    auto* button = btnObj->GetComponent<engine::Button>();
    if (!button || button->transition != engine::Button::Transition::SpriteSwap) {
        TracebackError("SetButtonSpriteState error: button component is null or transition error");
        return;
    }
    // The state is part of the key, so loads for different states of one button do not cancel each
    // other: id 500 gives 500, 501 and 502.
    const int32_t key = button->GetInstanceID() + iState;
    m_SpriteNames[key] = sSpriteName;
    engine::Handle<engine::Button> target(button);
    auto onLoaded = [target, key, sSpriteName, iState](engine::Sprite* sprite) {
        if (!sprite) return;
        auto it = m_SpriteNames.find(key);
        if (it == m_SpriteNames.end() || it->second != sSpriteName) return;
        if (engine::Button* b = target.Get()) {
            // Changes one sprite in a copy of the whole state and sets it back, so the other
            // sprites are kept.
            engine::Button::SpriteState state = b->spriteState();
            const engine::Handle<engine::Sprite> loaded(sprite);
            if (iState == 0) state.highlightedSprite = loaded;
            if (iState == 1) state.pressedSprite = loaded;
            if (iState == 2) state.disabledSprite = loaded;
            b->SetSpriteState(state);
        }
        // Erased even if the button is gone. A second load of the same name then finds no entry
        // and stops, its sprite having been handled already.
        m_SpriteNames.erase(key);
    };
    if (auto* loader = AssetBundleModule::AssetBundleLoader::Get()) {
        loader->LoadSprite(sSpriteName, onLoaded, true, false);
    } else {
        engine::Log::Error("[LoadSprite]no bundle loader for sprite:" + sSpriteName);
    }
}

// Without a loader the callback runs before this returns, with a null sprite, so callbacks have to
// accept null.
void UIToolsSprites::LoadSpriteByNameAsync(const std::string& sSpriteName,
                                           std::function<void(engine::Sprite*)> callback, bool bUnloadMode) {
    if (auto* loader = AssetBundleModule::AssetBundleLoader::Get()) {
        loader->LoadSprite(sSpriteName, std::move(callback), bUnloadMode, false);
        return;
    }
    engine::Log::Error("[LoadSprite]no bundle loader for sprite:" + sSpriteName);
    if (callback) callback(nullptr);
}

// Differs from LoadSpriteByNameAsync in the loader's last flag and in fixing the unload mode to
// true.
void UIToolsSprites::PreloadSprite(const std::string& sSpriteName, std::function<void(engine::Sprite*)> callback) {
    if (auto* loader = AssetBundleModule::AssetBundleLoader::Get()) {
        loader->LoadSprite(sSpriteName, std::move(callback), true, true);
        return;
    }
    engine::Log::Error("[LoadSprite]no bundle loader for sprite:" + sSpriteName);
    if (callback) callback(nullptr);
}

// Loads and sets within the call, so m_SpriteNames plays no part. A null image is ignored without
// the error that the by-name functions log.
void UIToolsSprites::SetImageSpriteFromResources(engine::UiImage* image, const std::string& sPath) {
    if (!image) return;
    image->sprite = engine::Handle<engine::Sprite>(ResourceModule::LoadFromLocalRes<engine::Sprite>(sPath));
}

void UIToolsSprites::SetImageSpriteFromResources(engine::UiImage* image, const std::string& sPath, int iIndex) {
    if (!image) return;
    image->sprite = engine::Handle<engine::Sprite>(ResourceModule::LoadAllFromLocalRes<engine::Sprite>(sPath, iIndex));
}

// The members join the scripts' existing UI tools class.
YARV_LUA_PUBLISH(UITools_Sprites) {
    using T = UIToolsSprites;
    using engine::UiImage;
    // The casts each choose one overload, as the bare name would be ambiguous. HookAtlas can be
    // set from scripts whatever the atlas's HookOnEnable says.
    engine::LuaClass<YarvGame::UITools>("UITools")
        .Static("SetImageSprite", static_cast<bool (*)(UiImage*, engine::Sprite*)>(&T::SetImageSprite))
        .Static("SetImageSprite", static_cast<void (*)(UiImage*, const std::string&)>(&T::SetImageSprite))
        .Static("SetImageSpriteGo", &T::SetImageSpriteGo)
        .Static("SetImageSpriteWithCallback", &T::SetImageSpriteWithCallback)
        .Static("SetButtonSpriteState", &T::SetButtonSpriteState)
        .Static("LoadSpriteByNameAsync", &T::LoadSpriteByNameAsync)
        .Static("PreloadSprite", &T::PreloadSprite)
        .Static("SetImageSpriteFromResources",
                static_cast<void (*)(UiImage*, const std::string&, int)>(&T::SetImageSpriteFromResources))
        .Static("SetImageSpriteFromResources",
                static_cast<void (*)(UiImage*, const std::string&)>(&T::SetImageSpriteFromResources))
        .StaticProperty(
            "HookAtlas", [] { return T::HookAtlas; },
            [](UIRuntimeAtlas* atlas) { T::HookAtlas = engine::Handle<UIRuntimeAtlas>(atlas); });
}

}  // namespace YarvGame::UIWidgets
