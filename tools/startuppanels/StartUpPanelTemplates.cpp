/*
 * Builds the start-up panels as node trees in code. Small helpers make a named node with a
 * RectTransform and add graphics to it, and one function per panel nests those nodes and puts the
 * panel's components on them. RegisterBuiltIn enters four of the trees in LocalResources under the
 * paths that their controllers and managers name, while the waiting overlay is only built for
 * whoever asks. The Make functions return a fresh tree on each call and leave registering to the
 * caller.
 */
#include "tools/startuppanels/StartUpPanelTemplates.h"

#include <initializer_list>
#include <string>

#include "assets/resource/LocalResources.h"
#include "audio/video/YarvVideoCtrl.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "engine/ui/Canvas.h"
#include "engine/video/VideoPlayer.h"
#include "host/components/YarvBehaviour.h"
#include "startup/panels/UIResUpdateCtrl.h"
#include "startup/panels/UI_MessageBox.h"
#include "startup/steps/UI_Logo_Ctrl.h"
#include "ui_widgets/graphics/BlurShot.h"

namespace YarvGame::StartUp {

namespace {

// The base of the other helpers. A null parent makes a root, which is how each panel starts.
engine::SceneObject* Node(engine::SceneObject* parent, const std::string& name) {
    engine::SceneObject* o = engine::SceneObject::CreateTemplate(name);
    o->AddComponent<engine::RectTransform>();
    if (parent) o->transform()->SetParent(parent->transform(), false);
    return o;
}

engine::SceneObject* Label(engine::SceneObject* parent, const std::string& name) {
    engine::SceneObject* o = Node(parent, name);
    o->AddComponent<engine::RichText>();
    return o;
}

// Image and button share one node; a caption, where there is one, is a child that the caller adds.
engine::SceneObject* ButtonNode(engine::SceneObject* parent, const std::string& name) {
    engine::SceneObject* o = Node(parent, name);
    o->AddComponent<engine::UiImage>();
    o->AddComponent<engine::Button>();
    return o;
}

// The background button sits under its own "node_bg", made ahead of "node_dialog", so the dialog
// follows it among the root's children. Only the OK button gets an icon next to its label.
engine::SceneObject* MessageBox() {
    engine::SceneObject* root = Node(nullptr, "UI_MessageBox_Local");
    engine::SceneObject* bg = Node(root, "node_bg");
    ButtonNode(bg, "btn_bg");
    engine::SceneObject* dialog = Node(root, "node_dialog");
    ButtonNode(dialog, "btn_close");
    engine::SceneObject* ok = ButtonNode(dialog, "btn_ok");
    Label(ok, "text_btn_ok");
    Node(ok, "image_btn_icon")->AddComponent<engine::UiImage>();
    engine::SceneObject* cancel = ButtonNode(dialog, "btn_cancel");
    Label(cancel, "text_btn_cancel");
    Label(dialog, "text_title");
    Label(dialog, "text_content");
    root->AddComponent<UI_MessageBox_Update>();
    return root;
}

// The video node carries picture, player and control together, and the progress display hangs
// below "Node_Progress/Frame". The panel's controller goes on the root.
engine::SceneObject* ResUpdatePanel() {
    engine::SceneObject* root = Node(nullptr, "UI_ResUpdate_Panel");
    Node(root, "Image_Load")->AddComponent<engine::UiImage>();
    Node(root, "Image_Video")->AddComponent<engine::UiImage>();
    engine::SceneObject* video = Node(root, "Video");
    auto* image = video->AddComponent<engine::RawImage>();
    auto* player = video->AddComponent<engine::VideoPlayer>();
    // The player does not start by itself; something has to start it, and from then on it loops.
    player->playOnAwake = false;
    player->isLooping = true;
    auto* videoCtrl = video->AddComponent<Audio::YarvVideoCtrl>();
    // The control is handed the player and the image from its own node, so all three have to be
    // created before these two assignments.
    videoCtrl->videoPlayer = player;
    videoCtrl->videoRawImage = image;
    engine::SceneObject* progress = Node(root, "Node_Progress");
    engine::SceneObject* frame = Node(progress, "Frame");
    frame->AddComponent<engine::UiImage>();
    Node(frame, "ProcessBar")->AddComponent<engine::Slider>();
    engine::SceneObject* msg = Node(frame, "Msg");
    Label(msg, "Text");
    Label(msg, "Speed");
    Node(msg, "Image")->AddComponent<engine::UiImage>();
    Label(frame, "Text_Progress");
    Node(frame, "Node_ReviewAni");
    engine::SceneObject* reset = Node(root, "Node_ResetCache");
    // Reads from the inside out: the button goes under "Node_ResetCache" and the label under the
    // button.
    Label(ButtonNode(reset, "Button_ResetCache"), "Text_ResetCache");
    Label(Node(Node(root, "Node_EarPhone"), "Image"), "Text");
    auto* ctrl = root->AddComponent<UIResUpdateCtrl>();
    ctrl->videoName = "login_bg.mp4";
    return root;
}

// A full-screen node, stretched over its parent.
engine::SceneObject* FullScreen(engine::SceneObject* parent, const std::string& name) {
    engine::SceneObject* o = Node(parent, name);
    engine::RectTransform::Of(o)->Set(glm::vec2(0.0f), glm::vec2(1.0f), glm::vec2(0.5f), glm::vec2(0.0f),
                                      glm::vec2(0.0f));
    return o;
}

// A background the size of the reference screen, centred.
engine::UiImage* Background(engine::SceneObject* layout) {
    engine::SceneObject* o = Node(layout, "Image_BG");
    engine::RectTransform::Of(o)->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.0f),
                                      glm::vec2(1920.0f, 1080.0f));
    return o->AddComponent<engine::UiImage>();
}

// A text line that starts hidden. The component is returned so that MakeLogoCanvas can store it in
// the controller; GetComponent finds the RichText that Label has just added.
engine::RichText* Line(engine::SceneObject* parent, const std::string& name, const std::string& text) {
    engine::SceneObject* o = Label(parent, name);
    o->SetActive(false);
    auto* label = o->GetComponent<engine::RichText>();
    label->SetText(text);
    return label;
}

}  // namespace

// The controller is added first and its fields are filled while the nodes are made, so a node
// added or renamed here needs its assignment kept in step. At the end only "Node_Text" with its
// background and the curtain are active.
engine::SceneObject* StartUpPanelTemplates::MakeLogoCanvas() {
    // The root's name is the same constant that RegisterBuiltIn uses as the resource path.
    engine::SceneObject* root = Node(nullptr, UI_Logo_Ctrl::kPanelPath);
    root->AddComponent<engine::Canvas>();
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->referenceResolution = glm::vec2(1920.0f, 1080.0f);
    scaler->matchWidthOrHeight = 1.0f;
    auto* ctrl = root->AddComponent<UI_Logo_Ctrl>();

    engine::SceneObject* text = FullScreen(root, "Node_Text");
    ctrl->nodeText = text;
    ctrl->m_imageBG = Background(text);
    engine::SceneObject* logo = Node(text, "Image_Logo");
    logo->SetActive(false);
    ctrl->m_imageLogo = logo->AddComponent<engine::UiImage>();
    ctrl->m_textTitle = Line(text, "Text_Title", "健康游戏忠告");
    ctrl->m_textAnnouncement = Line(text, "Text_Announcement",
                                    "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。\n"
                                    "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。");
    ctrl->m_textAntiAddiction = Line(text, "Text_AntiAddiction", "本游戏适合12岁以上的用户");
    ctrl->m_textCopyRight = Line(text, "Text_CopyRight", "");

    engine::SceneObject* image = FullScreen(root, "Node_Image");
    image->SetActive(false);
    Background(image);

    engine::SceneObject* video = FullScreen(root, "Node_Video");
    video->SetActive(false);
    ctrl->nodeVideo = video;
    // The controller is given the outer "Node_Video" only; the raw image and the player sit on
    // this child and are not assigned to a field.
    engine::SceneObject* screen = FullScreen(video, "Video");
    screen->AddComponent<engine::RawImage>();
    screen->AddComponent<engine::VideoPlayer>();
    ctrl->nodeImage = image;

    // Has to stay the last child made, since that puts it above the three screens. It starts
    // active and opaque black, so the canvas is covered at first.
    engine::SceneObject* fade = FullScreen(root, "Image_Fade");
    auto* curtain = fade->AddComponent<engine::UiImage>();
    curtain->color = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    ctrl->m_fadeImage = curtain;
    return root;
}

// The raw images are numbered from 0, so the default of 3 gives "RawImage0" to "RawImage2"; with 0
// the mask stays empty.
engine::SceneObject* StartUpPanelTemplates::MakeBlurBackground(int images) {
    engine::SceneObject* root = Node(nullptr, "UI_BlurBackgroundShot");
    engine::SceneObject* mask = Node(root, "Mask");
    mask->AddComponent<engine::RectMask2D>();
    for (int i = 0; i < images; ++i) Node(mask, "RawImage" + std::to_string(i))->AddComponent<engine::RawImage>();
    root->AddComponent<UIWidgets::BlurShotHelper>();
    return root;
}

engine::SceneObject* StartUpPanelTemplates::MakeNetConnectingPanel() {
    engine::SceneObject* root = Node(nullptr, "UI_NetConnecting_Panel");
    root->AddComponent<Components::YarvBehaviour>();
    engine::SceneObject* bg = Node(root, "Image_BG");
    // The group sits on "Image_BG" and not on the root, so "Button_Recover", a sibling, is outside
    // it.
    bg->AddComponent<engine::CanvasGroup>();
    Label(Node(bg, "Image"), "Text");
    ButtonNode(root, "Button_Recover");
    return root;
}

// Each path is looked up by itself before its template is built. A repeated call therefore builds
// nothing for paths that still resolve, and one that no longer does is filled again without
// touching the other three.
void StartUpPanelTemplates::RegisterBuiltIn() {
    if (!LocalResources::Load<engine::SceneObject>(UI_MessageBox_Manager::kPanelPath))
        LocalResources::Register(UI_MessageBox_Manager::kPanelPath, MessageBox());
    if (!LocalResources::Load<engine::SceneObject>(UIResUpdateCtrl::kPanelPath))
        LocalResources::Register(UIResUpdateCtrl::kPanelPath, ResUpdatePanel());
    if (!LocalResources::Load<engine::SceneObject>(UI_Logo_Ctrl::kPanelPath))
        LocalResources::Register(UI_Logo_Ctrl::kPanelPath, MakeLogoCanvas());
    if (!LocalResources::Load<engine::SceneObject>(UIWidgets::BlurShotManager::kTemplatePath))
        LocalResources::Register(UIWidgets::BlurShotManager::kTemplatePath, MakeBlurBackground());
}

}  // namespace YarvGame::StartUp
