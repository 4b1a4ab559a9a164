/*
 * Static helpers, mostly called from the Lua scripts, for greying widgets, finding objects and
 * components, capturing the screen, creating panels and measuring wide screens. The greying
 * functions swap a sprite or a material, and take the materials from static caches filled on first
 * use. The measuring functions scale the device resolution to the standard height and cache what
 * they work out, so a changed resolution shows only after the caches are emptied. Most functions
 * accept a null object and do nothing or return an empty result. ResetStatics puts the shared
 * state back to its starting values.
 */
#include "ui/root/UITools.h"

#include <filesystem>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/layers/LayerMask.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectUtility.h"
#include "engine/ui/Widgets.h"
#include "host/components/NativeExtensions.h"
#include "host/views/LuaBehaviour.h"
#include "host/views/SoundID.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UIAdapter.h"
#include "ui/root/UIButtonHelper.h"
#include "ui/root/UIManager.h"
#include "ui/root/UiServices.h"

namespace YarvGame {

namespace {

// Initialised with the file's other globals, so the reset is registered without any UITools
// function having to be called first.
bool registered = [] {
    engine::World::RegisterReset("YarvGame::UITools", [] { UITools::ResetStatics(); });
    return true;
}();

// A component's type name without its namespace ("engine::UiImage" is "UiImage").
std::string ShortTypeName(const engine::Component& c) {
    std::string name = c.TypeName();
    // Cuts after the last "::", so nested namespaces go as well; a name without one is returned
    // whole.
    const size_t at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

// Scripts may give the short or the qualified type name. The first match in the object's component
// order wins, and base class names don't match.
engine::Component* ComponentNamed(engine::SceneObject* obj, const std::string& type) {
    if (!obj) return nullptr;
    for (size_t i = 0; i < obj->componentCount(); ++i)
        if (engine::Component* c = obj->GetComponentAt(i); c && (ShortTypeName(*c) == type || c->TypeName() == type))
            return c;
    return nullptr;
}

}  // namespace

// The values here are the starting ones: a 1500 by 750 standard screen and a 62 unit edge.
// Emptying the material handles and m_gtGrayMatTried makes the next greying call load its material
// again.
void UITools::ResetStatics() {
    _usedSpriteList.clear();
    isPassedEvent_ = false;
    m_kGrayMat = nullptr;
    m_gtGrayMat = nullptr;
    m_gtGrayMatTried = false;
    imgMaterialDic.clear();
    standScreenSize_ = {1500, 750};
    specialShapeScreenAdapterWidth_ = 62;
    enableTwoSideSafeArea_ = false;
    _screenAdapterOffset = 0.0f;
    _adapterCanvasOffset.reset();
    _adapterCanvasWidth.reset();
}

// An empty path means the object itself; a path that leads nowhere gives nullptr, which callers
// must be ready for.
engine::SceneObject* UITools::SubObject(engine::SceneObject* go, const std::string& sub_path) {
    if (!go || sub_path.empty()) return go;
    engine::Transform* t = go->transform()->Find(sub_path);
    return t ? t->sceneObject() : nullptr;
}

engine::Material* UITools::GrayMaterial() {
    // Only a successful load is kept: while the handle is empty, each call tries again.
    if (!m_kGrayMat) m_kGrayMat = LocalResources::Load<engine::Material>("Material/DefaultGray");
    return m_kGrayMat.Get();
}

// Greys by swapping sprites rather than materials. Needs both an image and a button on the object,
// and does nothing if either is missing.
void UITools::SetButtonGray(engine::SceneObject* buttonObj, bool bIsSetGray) {
    if (!buttonObj) return;
    auto* image = buttonObj->GetComponent<engine::UiImage>();
    auto* button = buttonObj->GetComponent<engine::Button>();
    if (!image || !button) return;
    auto* helper = buttonObj->GetComponent<UIButtonHelper>();
    // The two sprites are recorded once, on the first call, while the image still shows its normal
    // one. Reading them on later calls would be wrong, because the image may by then be showing
    // the grey sprite.
    if (!helper) {
        helper = buttonObj->AddComponent<UIButtonHelper>();
        if (!image->sprite) {
            engine::Log::Error("Please Set Source Image for " + buttonObj->name());
            return;
        }
        // Recorded before the disabled sprite is checked, so a button without a disabled sprite
        // can still be given its normal one.
        helper->normal = image->sprite;
        if (!button->disabledSprite) {
            engine::Log::Error("Please Set Disabled Sprite for " + buttonObj->name());
            return;
        }
        helper->gray = button->disabledSprite;
    }
    // A helper left empty by a failed fill gives no sprite; the image then keeps its own.
    engine::Handle<engine::Sprite> sprite = bIsSetGray ? helper->gray : helper->normal;
    if (sprite) image->sprite = sprite;
}

void UITools::SetGrayImageGo(engine::SceneObject* go, bool bIsSetGray, const std::string& sub_path) {
    if (!go) {
        engine::Log::Error("Go为空");
        return;
    }
    // A sub-path that isn't found, or an object without an image, ends up as a null image, which
    // ApplyGray ignores.
    engine::SceneObject* target = SubObject(go, sub_path);
    SetGrayImageType(target ? target->GetComponent<engine::UiImage>() : nullptr, bIsSetGray);
}

// Grey: the grey material when it loads (true); not grey: the default material (false).
bool UITools::ApplyGray(engine::Graphic* graphic, bool bIsSetGray) {
    if (!graphic) return false;
    if (!bIsSetGray) {
        // A null material makes the graphic draw with its default one, so a custom material it had
        // before greying is not brought back.
        graphic->material = nullptr;
        return false;
    }
    engine::Material* gray = GrayMaterial();
    // When the grey material can't be loaded the graphic keeps the material it has, and false
    // tells the caller that nothing was greyed.
    if (!gray) return false;
    graphic->material = gray;
    return true;
}

bool UITools::SetGrayImageType(engine::UiImage* image, bool bIsSetGray) { return ApplyGray(image, bIsSetGray); }

bool UITools::SetGrayImageType(engine::RawImage* rawImage, bool bIsSetGray) { return ApplyGray(rawImage, bIsSetGray); }

bool UITools::SetGrayImageType(engine::UiImage* image, bool bIsSetGray, const std::string& material_path) {
    if (!image) return false;
    if (!bIsSetGray) {
        image->material = nullptr;
        return false;
    }
    // The first path ever given is the one loaded; later paths are not looked at.
    if (!m_gtGrayMatTried) {
        // Set before the load, so a path that fails isn't tried again until ResetStatics; until
        // then greying through this overload returns false.
        m_gtGrayMatTried = true;
        m_gtGrayMat = LocalResources::Load<engine::Material>(material_path);
    }
    if (!m_gtGrayMat) return false;
    image->material = m_gtGrayMat;
    return true;
}

// Looks for the Graphic base type, so it isn't tied to one kind of widget as SetGrayImageGo is to
// UiImage.
bool UITools::SetGrayGraphic(engine::SceneObject* go, bool bIsSetGray, const std::string& sub_path) {
    if (!go) return false;
    engine::SceneObject* target = SubObject(go, sub_path);
    return ApplyGray(target ? target->GetComponent<engine::Graphic>() : nullptr, bIsSetGray);
}

void UITools::SetGrayImageTypeWithChildrens(engine::UiImage* image, bool bIsSetGray) {
    if (!image) return;
    // Loaded once for the whole subtree. Null stands both for "not grey" and for a grey material
    // that failed to load, so in either case the images go to their default material, unlike in
    // ApplyGray.
    engine::Material* material = bIsSetGray ? GrayMaterial() : nullptr;
    for (engine::UiImage* child : image->sceneObject()->GetComponentsInChildren<engine::UiImage>())
        child->material = material;
}

// Each material comes as a pair told apart by name: "Icon" loads "Material/Icon", and its grey
// form "Material/Icon_Gray". Both are cached under the full name, so switching back and forth
// loads each one once.
void UITools::SetImageGray(engine::UiImage* image, bool bIsSetGray, const std::string& materialName) {
    if (!image || materialName.empty()) return;
    const std::string name = bIsSetGray ? materialName + "_Gray" : materialName;
    auto it = imgMaterialDic.find(name);
    // An entry may be present with an empty handle; it then counts as missing, and the load below
    // overwrites it.
    if (it != imgMaterialDic.end() && it->second) {
        image->material = it->second;
        return;
    }
    engine::Material* material = LocalResources::Load<engine::Material>("Material/" + name);
    if (!material) {
        engine::Log::Error("SetImageGray找不到材质：" + name);
        // Falls back to the default material rather than leaving the image in its previous state.
        // Nothing is cached, so the next call looks for the material again.
        image->material = nullptr;
        return;
    }
    imgMaterialDic[name] = material;
    image->material = material;
}

void UITools::SetImageGray(engine::UiImage* img, bool isGray, IAlphaMask* mask) {
    if (!img) return;
    if (!mask) {
        engine::Log::Error("【UITools】SetImageGray需要传入UIAlphaMask.");
        return;
    }
    // The material is handed to the mask instead of being set on the image here, so the mask
    // decides what the image draws with. Null asks for the ungreyed state.
    mask->SetGraphicMaterial(img, isGray ? GrayMaterial() : nullptr);
}

// For objects under a soft mask: the state goes to the SoftMaskable component, and the image's
// material is not touched here.
void UITools::SetSoftMaskMatGrayState(engine::SceneObject* softMaskableObj, bool isGray) {
    auto* maskable = softMaskableObj ? softMaskableObj->GetComponent<engine::SoftMaskable>() : nullptr;
    if (!maskable) {
        engine::Log::Error("Failed to Set the softMaskObject:" + (softMaskableObj ? softMaskableObj->name() : "") +
                           " to the target gray state");
        return;
    }
    maskable->SetIsGray(isGray);
}

void UITools::UseOverlayMat(engine::UiImage* img) {
    if (!img) return;
    IUiExtras* extras = UiServices::extras();
    // Without the extras service the image goes back to its default material.
    img->material = extras ? extras->OverlayMaterial() : nullptr;
}

engine::SceneObject* UITools::GetObjByFindChild(engine::Transform* trans, const std::string& sPath) {
    // With no parent given the search covers the whole scene instead of one subtree.
    if (!trans) return engine::SceneObject::Find(sPath);
    engine::Transform* found = trans->Find(sPath);
    return found ? found->sceneObject() : nullptr;
}

engine::SceneObject* UITools::GetObjByFindChild(engine::Transform* trans, const std::string& sPath, bool isActive) {
    engine::SceneObject* found = GetObjByFindChild(trans, sPath);
    // Activity is set only on an object that was found. The object is returned even when it has
    // just been switched off, so the caller can still use it.
    if (found) found->SetActive(isActive);
    return found;
}

engine::Component* UITools::GetComponentByFindChild(engine::Transform* trans, const std::string& sPath,
                                                    const std::string& sComponentName) {
    return ComponentNamed(GetObjByFindChild(trans, sPath), sComponentName);
}

engine::Component* UITools::GetComponentInChildren(engine::SceneObject* obj, const std::string& type) {
    if (!obj) return nullptr;
    engine::Component* found = nullptr;
    // Unlike ComponentNamed, which looks at one object, this goes through the subtree and stops at
    // the first component whose short or qualified name fits.
    for (engine::Component* c : obj->GetComponentsInChildren<engine::Component>()) {
        if (ShortTypeName(*c) == type || c->TypeName() == type) {
            found = c;
            break;
        }
    }
    return found;
}

std::string UITools::GetTransPath(engine::SceneObject* go) { return go ? GetTransPath(go->transform(), nullptr) : ""; }

// Walks up the parents, putting each name in front, and stops below root, whose own name is left
// out. For Canvas > Panel > Icon, root Canvas gives "Panel/Icon" and a null root gives
// "Canvas/Panel/Icon". A root that isn't among the parents has the same effect as null.
std::string UITools::GetTransPath(engine::Transform* trans, engine::Transform* root) {
    if (!trans) return "";
    std::string path = trans->sceneObject()->name();
    for (engine::Transform* p = trans->parent(); p && p != root; p = p->parent())
        path = p->sceneObject()->name() + "/" + path;
    return path;
}

void UITools::SetRectSize(engine::SceneObject* widget, float width, float height) {
    engine::RectTransform* rt = engine::RectTransform::Of(widget);
    if (!rt) return;
    // Sets the final size under whatever anchors the rectangle has, so stretched widgets also come
    // out at width by height.
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
}

void UITools::SetImagesColorInChildren(engine::SceneObject* go, float r, float g, float b, float a) {
    if (!go) return;
    for (engine::UiImage* image : go->GetComponentsInChildren<engine::UiImage>()) image->color = {r, g, b, a};
}

void UITools::PlayEffect(engine::SceneObject* go) {
    if (!go) return;
    for (engine::ParticleSystem* ps : go->GetComponentsInChildren<engine::ParticleSystem>(true)) ps->Play();
}

// Goes through screen pixels: the world camera projects the point, then the UI camera maps the
// pixel into uiRect's local space. A missing camera or rectangle gives (0, 0), which can't be told
// from a real result at the origin.
glm::vec2 UITools::WorldPosToUISpace(glm::vec3 worldPos, engine::Camera* worldCam, engine::RectTransform* uiRect) {
    if (!worldCam || !uiRect) return glm::vec2(0.0f);
    glm::vec3 screen = worldCam->WorldToScreenPoint(worldPos);
    glm::vec2 local(0.0f);
    engine::RectUtility::ScreenPointToLocalPointInRectangle(*uiRect, {screen.x, screen.y}, UIManager::UICamera(),
                                                            local);
    return local;
}

void UITools::WritePng(const engine::PixelTexture& texture) {
#ifdef YARV_DEVELOPER_SWITCHES
    // Rows go top to bottom in the file.
    std::vector<uint8_t> rows(texture.rgb.size());
    // Three bytes per pixel, widened to size_t before multiplying so that a large texture doesn't
    // overflow 32 bits.
    const size_t stride = size_t(texture.width) * 3;
    // The texture stores its bottom row first, so the rows are copied in reverse: with height 3,
    // row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
    for (int32_t y = 0; y < texture.height; ++y)
        std::copy_n(texture.rgb.begin() + ptrdiff_t(size_t(y) * stride), stride,
                    rows.begin() + ptrdiff_t(size_t(texture.height - 1 - y) * stride));
    std::vector<uint8_t> png = engine::EncodePngRgb(texture.width, texture.height, rows);
    const std::string folder = engine::Platform::PersistentDataPath();
    // No encoded image or no data folder means there is nothing to write, and the capture goes on
    // without a file.
    if (png.empty() || folder.empty()) return;
    // A failed write is logged and goes no further, so CaptureScreen still returns its texture.
    try {
        engine::Files::AtomicWrite(folder + "/ScreenShot.png",
                                   std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[UITools] ScreenShot.png: ") + e.what());
    }
#else
    (void)texture;
#endif
}

// Only the width and height of rect are used. Fractions are cut off and negative sizes become 0,
// so the texture never gets a negative dimension.
std::shared_ptr<engine::PixelTexture> UITools::CaptureScreen(engine::Rect rect) {
    auto texture = std::make_shared<engine::PixelTexture>("ScreenShot", std::max(0, int32_t(rect.width)),
                                                          std::max(0, int32_t(rect.height)));
    // Nothing is drawn headless: the screen reads black.
    WritePng(*texture);
    return texture;
}

std::shared_ptr<engine::PixelTexture> UITools::CaptureScreen(engine::Camera* camera, engine::Rect rect) {
    auto texture = std::make_shared<engine::PixelTexture>("ScreenShot", std::max(0, int32_t(rect.width)),
                                                          std::max(0, int32_t(rect.height)));
    if (camera) {
        auto target = std::make_unique<engine::RenderTexture>("CaptureTarget", std::vector<uint8_t>{});
        // The camera holds a raw pointer to a target that this block owns, so it must be taken off
        // again before the block ends, or the camera would keep a dangling pointer.
        camera->targetTexture = target.get();
        camera->Render();
        camera->targetTexture = nullptr;
    }
    WritePng(*texture);
    return texture;
}

void UITools::OutputUsedSprites() {
#ifdef YARV_DEVELOPER_SWITCHES
    // The report is looked for in the process's working directory and must already exist; it is
    // extended, never created.
    const std::string path = std::filesystem::current_path().string() + "/usedSprites.html";
    if (!engine::Files::FileExists(path)) {
        engine::Log::Error("OutputUsedSprites " + path + " do not exist!");
        return;
    }
    std::string text = engine::Files::ReadAllText(path);
    // Searches the text as it grows, so a name listed twice, or written by an earlier run, is
    // added only once.
    for (const std::string& name : _usedSpriteList)
        if (text.find(name) == std::string::npos) text += name + "<br>";
    engine::Files::AtomicWrite(path, text);
#endif
}

void UITools::EnableUIEvent(bool enabled) {
    if (engine::EventSystem* events = UIManager::UIEventSystem()) events->SetEnabled(enabled);
}

// Input is switched along with the camera, so a hidden interface can't take taps. Without a UI
// camera neither is changed.
void UITools::HideAllUI(bool isHide) {
    engine::Camera* cam = UIManager::UICamera();
    if (!cam) return;
    cam->SetEnabled(!isHide);
    EnableUIEvent(!isHide);
}

void UITools::EnableGestureKit(bool enabled) {
    if (IUiExtras* extras = UiServices::extras()) extras->EnableGestureKit(enabled);
}

void UITools::SetBtnSoundState(engine::SceneObject* obj, int state) {
    // Objects without a SoundID component are skipped silently.
    if (auto* sound = obj ? obj->GetComponent<LuaFramework::SoundID>() : nullptr) sound->SetBtnState(state);
}

int UITools::UILayer() { return engine::LayerMask::NameToLayer("UI"); }

void UITools::SetShowClickEffect(bool state) { UIClickEffect::showEffect = state; }

// Creates a panel under the scaler's UI root, or without a parent when there is no scaler
// adjustment, and fits it out with what a panel needs to take input and sort on its own. Returns
// nullptr for a null template or a failed instantiation.
engine::SceneObject* UITools::InstantiateUnderRoot(const engine::SceneObject* templ, bool withView) {
    if (!templ) return nullptr;
    ScalerAdjust* adjust = ScalerAdjust::Inst();
    engine::RectTransform* uiRoot = adjust ? adjust->UIRoot() : nullptr;
    engine::SceneObject* instance = engine::Instantiate(templ, uiRoot ? uiRoot->transform() : nullptr);
    if (!instance) return nullptr;
    // A panel with a UIAdapter has its rectangle set by that adapter, so its placement is kept and
    // only refreshed; other panels are centred on the local origin.
    const bool keepPosition = instance->GetComponent<UIAdapter>() != nullptr;
    YarvGame::Components::NativeExtensions::ResetLocalTransfornInfo(instance->transform(), keepPosition);
    if (engine::RectTransform* rt = engine::RectTransform::Of(instance)) {
        if (keepPosition)
            rt->Refresh();
        else
            rt->SetLocalPosition2D(glm::vec2(0.0f));
    }
    instance->SetActive(true);
    // Takes the template's name, without any suffix instantiation may have added, so searches by
    // name find the panel.
    instance->SetName(templ->name());
    instance->SetLayer(UILayer());
    YarvGame::Components::NativeExtensions::GetComponentEx<engine::GraphicRaycaster>(instance);
    // Lets the panel's canvas be sorted by its own order rather than by that of the canvas above
    // it.
    YarvGame::Components::NativeExtensions::GetComponentEx<engine::Canvas>(instance)->overrideSorting = true;
    if (withView) YarvGame::Components::NativeExtensions::GetComponentEx<LuaFramework::LuaBehaviour>(instance);
    return instance;
}

engine::SceneObject* UITools::InstantiateUi(engine::SceneObject* templ) { return InstantiateUnderRoot(templ, true); }

void UITools::SetEnableTwoSideSafeArea(bool enabled) {
    // Stored before the adapters are told, so that re-applying works with the new value.
    enableTwoSideSafeArea_ = enabled;
    UIAdapter::OnOrientationChanged();
}

// Inset for screens wider than 2:1, with the width scaled to a height of 750. At 1600 by 780 the
// scaled width is 1538, an excess of 38 over 1500, and if that is within the limit the inset is
// half of it, 19. Above the limit it is fixed at 62. Unlike AdapterCanvasOffset it ignores the
// adjustable standard size.
float UITools::ScreenAdapterOffset() {
    const glm::vec2 size = engine::DeviceFacts::relTimeResolution();
    if (size.y == 0.0f || size.x / size.y <= 2.0f) return 0.0f;
    // Zero doubles as "not worked out yet". A non-zero result stays until ResetStatics;
    // ResetCanvasCache doesn't clear it.
    if (_screenAdapterOffset == 0.0f) {
        const int e = int(size.x * 750.0f / size.y) - 1500;
        _screenAdapterOffset = e > SPECIAL_SHAPE_SCREEEN_ADAPTER_WIDTH ? 62.0f : float(e) * 0.5f;
    }
    return _screenAdapterOffset;
}

// Side inset in canvas units, from the width at standard height. With the starting values of 1500,
// 750 and 62: a scaled width up to 1500 gives 0; 1600 by 780 scales to 1538 and gives 19; 2340 by
// 1080 scales to 1625, above 1624, and gives the full 62. The half-excess reaches 62 exactly at
// 1624, so there is no jump between the cases.
float UITools::AdapterCanvasOffset() {
    if (_adapterCanvasOffset) return *_adapterCanvasOffset;
    const glm::vec2 size = engine::DeviceFacts::relTimeResolution();
    // A height of zero would divide by zero. The 0 returned here isn't cached, so a later call can
    // still measure the real screen.
    if (size.y == 0.0f) return 0.0f;
    const int c = int(size.x * float(standScreenSize_.y) / size.y);
    const int M = specialShapeScreenAdapterWidth_;
    float result;
    if (c <= standScreenSize_.x)
        result = 0.0f;
    else if (c > standScreenSize_.x + 2 * M)
        result = float(M);
    else
        result = float(c - standScreenSize_.x) * 0.5f;
    _adapterCanvasOffset = result;
    return result;
}

// Width left for content once both side edges are taken off, never below the standard width. With
// the starting values, 2340 by 1080 scales to 1625, which is 125 over 1500 and more than 124, so
// the result is 1501. 1600 by 780 rounds up to 1539, only 39 over, and stays at 1500.
int UITools::AdapterCanvasWidth() {
    if (_adapterCanvasWidth) return *_adapterCanvasWidth;
    const glm::vec2 size = engine::DeviceFacts::relTimeResolution();
    if (size.y == 0.0f) return standScreenSize_.x;
    // Rounded up here, while AdapterCanvasOffset cuts the fraction off, so the two scaled widths
    // can differ by one.
    const int c = int(std::ceil(size.x * float(standScreenSize_.y) / size.y));
    const int M = specialShapeScreenAdapterWidth_;
    const int result = c - standScreenSize_.x > 2 * M ? c - 2 * M : standScreenSize_.x;
    _adapterCanvasWidth = result;
    return result;
}

// Call after the resolution changes: while the cached values are set, AdapterCanvasOffset and
// AdapterCanvasWidth return them without looking at the screen.
void UITools::ResetCanvasCache() {
    _adapterCanvasOffset.reset();
    _adapterCanvasWidth.reset();
}

// Without a rectangle the point is mapped into the scaler's UI root or, if there is no scaler
// adjustment, into an object named "UICanvas".
bool UITools::Screen2UIPoint(glm::vec2 screenPos, glm::vec2& uiPos, engine::RectTransform* rect) {
    if (!rect) {
        if (ScalerAdjust* adjust = ScalerAdjust::Inst())
            rect = adjust->UIRoot();
        else
            rect = engine::RectTransform::Of(engine::SceneObject::Find("UICanvas"));
    }
    // Cleared before the check, so the caller gets (0, 0) rather than an old value when there is
    // no rectangle.
    uiPos = glm::vec2(0.0f);
    if (!rect) return false;
    return engine::RectUtility::ScreenPointToLocalPointInRectangle(*rect, screenPos, UIManager::UICamera(), uiPos);
}

YARV_LUA_PUBLISH(UITools) {
    using engine::SceneObject;
    using engine::Transform;
    using engine::UiImage;
    // Overloaded functions are registered once per signature under the same script name, and each
    // cast picks the C++ overload meant. EnableGestureKit always reads as false to scripts,
    // whatever was last set, because only its setter reaches the service.
    engine::LuaClass<UITools>("UITools")
        .Static("SetButtonGray", &UITools::SetButtonGray)
        .Static("SetGrayImageGo", &UITools::SetGrayImageGo)
        .Static("SetGrayImageType",
                static_cast<bool (*)(UiImage*, bool, const std::string&)>(&UITools::SetGrayImageType))
        .Static("SetGrayImageType", static_cast<bool (*)(UiImage*, bool)>(&UITools::SetGrayImageType))
        .Static("SetGrayImageType", static_cast<bool (*)(engine::RawImage*, bool)>(&UITools::SetGrayImageType))
        .Static("SetGrayGraphic", &UITools::SetGrayGraphic)
        .Static("SetGrayImageTypeWithChildrens", &UITools::SetGrayImageTypeWithChildrens)
        .Static("SetImageGray", static_cast<void (*)(UiImage*, bool, const std::string&)>(&UITools::SetImageGray))
        // The mask comes as a component; one that is not an alpha mask counts as none.
        .Static("SetImageGray",
                [](UiImage* img, bool isGray, engine::Component* mask) {
                    UITools::SetImageGray(img, isGray, dynamic_cast<IAlphaMask*>(mask));
                })
        .Static("SetSoftMaskMatGrayState", &UITools::SetSoftMaskMatGrayState)
        .Static("UseOverlayMat", &UITools::UseOverlayMat)
        .Static("GetObjByFindChild",
                static_cast<SceneObject* (*)(Transform*, const std::string&, bool)>(&UITools::GetObjByFindChild))
        .Static("GetObjByFindChild",
                static_cast<SceneObject* (*)(Transform*, const std::string&)>(&UITools::GetObjByFindChild))
        .Static("GetComponentByFindChild", &UITools::GetComponentByFindChild)
        .Static("GetComponentInChildren", &UITools::GetComponentInChildren)
        .Static("GetTransPath", static_cast<std::string (*)(Transform*, Transform*)>(&UITools::GetTransPath))
        .Static("GetTransPath", static_cast<std::string (*)(SceneObject*)>(&UITools::GetTransPath))
        .Static("SetRectSize", &UITools::SetRectSize)
        .Static("SetImagesColorInChildren", &UITools::SetImagesColorInChildren)
        .Static("PlayEffect", &UITools::PlayEffect)
        .Static("WorldPosToUISpace", &UITools::WorldPosToUISpace)
        .Static("OutputUsedSprites", &UITools::OutputUsedSprites)
        .Static("CaptureScreen",
                static_cast<std::shared_ptr<engine::PixelTexture> (*)(engine::Rect)>(&UITools::CaptureScreen))
        .Method("CaptureScreen", [](UITools& tools, engine::Camera* camera,
                                    engine::Rect rect) { return tools.CaptureScreen(camera, rect); })
        .Static("HideAllUI", &UITools::HideAllUI)
        .Static("SetBtnSoundState", &UITools::SetBtnSoundState)
        .Static("SetShowClickEffect", &UITools::SetShowClickEffect)
        .Static("InstantiateUi", &UITools::InstantiateUi)
        .Static("ResetCanvasCache", &UITools::ResetCanvasCache)
        .Static("Screen2UIPoint",
                [](glm::vec2 screenPos, glm::vec2& uiPos) { return UITools::Screen2UIPoint(screenPos, uiPos); })
        .Static("Screen2UIPoint",
                [](glm::vec2 screenPos, glm::vec2& uiPos, engine::RectTransform* rect) {
                    // The lambda above leaves the rectangle out and so gets the default root; this
                    // one passes on the script's own, where null also means the default.
                    return UITools::Screen2UIPoint(screenPos, uiPos, rect);
                })
        .StaticProperty(
            "EnableUIEvent", [] { return UIManager::UIEventSystem() && UIManager::UIEventSystem()->enabled(); },
            &UITools::EnableUIEvent)
        .StaticProperty(
            "EnableGestureKit", [] { return false; }, &UITools::EnableGestureKit)
        .StaticProperty(
            "EnableMultiTouch", [] { return engine::Screen::multiTouchEnabled(); }, &UITools::EnableMultiTouch)
        .StaticProperty("IsPassedEvent", &UITools::IsPassedEvent, &UITools::SetIsPassedEvent)
        .StaticProperty("UILayer", &UITools::UILayer)
        .StaticProperty("StandScreenSize", &UITools::StandScreenSize, &UITools::SetStandScreenSize)
        .StaticProperty("SpecialShapeScreenAdapterWidth", &UITools::SpecialShapeScreenAdapterWidth,
                        &UITools::SetSpecialShapeScreenAdapterWidth)
        .Constant("SPECIAL_SHAPE_SCREEEN_ADAPTER_WIDTH", UITools::SPECIAL_SHAPE_SCREEEN_ADAPTER_WIDTH)
        .StaticProperty("EnableTwoSideSafeArea", &UITools::EnableTwoSideSafeArea, &UITools::SetEnableTwoSideSafeArea)
        .StaticProperty("ScreenAdapterOffset", &UITools::ScreenAdapterOffset)
        .StaticProperty("AdapterCanvasOffset", &UITools::AdapterCanvasOffset)
        .StaticProperty("AdapterCanvasWidth", &UITools::AdapterCanvasWidth);
}

}  // namespace YarvGame
