#pragma once
// The sprite-by-name members of the scripts' UI tools: sprites put on images and buttons by name with
// asynchronous loads whose latest request per target wins whatever order they finish in, and the hooked
// runtime atlas that can take them over. Scripts see them on the UI tools class itself.

#include <functional>
#include <map>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "ui_widgets/atlas/UIRuntimeAtlas.h"

namespace YarvGame::UIWidgets {

class UIToolsSprites {
public:
    struct ImageData {
        ImageData(int type, int id) : type(type), id(id) {}
        int type;
        int id;
    };

    // The runtime atlas that takes over sprite changes by name while it collects.
    static inline engine::Handle<UIRuntimeAtlas> HookAtlas;
    // The sprite name last asked for per target: image instance id, or button instance id + state.
    static inline std::map<int32_t, std::string> m_SpriteNames;
    static inline std::map<int32_t, ImageData> _imagesCache;

    static bool SetImageSprite(engine::UiImage* image, engine::Sprite* sprite);
    static void SetImageSprite(engine::UiImage* image, const std::string& sSpriteName);
    static void SetImageSpriteGo(engine::SceneObject* go, const std::string& sSpriteName, const std::string& sub_path);
    static void SetImageSpriteWithCallback(engine::UiImage* image, const std::string& sSpriteName,
                                           std::function<void()> callback);
    static void SetButtonSpriteState(engine::SceneObject* btnObj, const std::string& sSpriteName, int iState);
    static void LoadSpriteByNameAsync(const std::string& sSpriteName, std::function<void(engine::Sprite*)> callback,
                                      bool bUnloadMode);
    static void PreloadSprite(const std::string& sSpriteName, std::function<void(engine::Sprite*)> callback);
    static void SetImageSpriteFromResources(engine::UiImage* image, const std::string& sPath);
    static void SetImageSpriteFromResources(engine::UiImage* image, const std::string& sPath, int iIndex);

    // Logs the text as an error, then has the scripts log their stack.
    static void TracebackError(const std::string& text);
    static void ResetStatics();
};

}  // namespace YarvGame::UIWidgets
