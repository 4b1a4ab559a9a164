#pragma once
// The dialogue test scene's tool: plays a dialogue by id, and places the dialogue models of the role and unit
// tables one by one at the five dialogue positions, so that their offsets, angles and scales can be checked
// against the panel. It drives the dialogue scripts through script commands.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/ImmediateGui.h"
#include "host/lua/LuaManager.h"

namespace YarvGame::DevScenes {

enum class DialogTestMode : int32_t { Default = 0, Preview = 1, Debug = 2 };

// What the tool needs of a row of the role or unit table.
struct DialogActor {
    int32_t id = 0;
    std::string prefab;
    double offsetX = 0;
    double offsetY = 0;
    // By dialogue position, from position 1.
    std::vector<double> angles;
    double scale = 0;
};

class DialogueSceneTest : public engine::Component, public engine::IGuiDrawer {
public:
    static constexpr int32_t kMinPos = 1;
    static constexpr int32_t kMaxPos = 5;
    static constexpr size_t kMaxIdLength = 25;

    int32_t DialogueID = 1;
    int32_t ActorIDMin = 1003;
    int32_t ActorIDMax = 10000;
    std::string Config_Type = "main";
    std::string language_Type = "cn";
    DialogTestMode testMode = DialogTestMode::Default;
    std::string stringToEdit = "1";
    int32_t curPosId = 1;
    std::string actorName;
    int32_t curActorIndex = 0;
    std::vector<DialogActor> actorList;

    DialogueSceneTest() = default;
    // A copy waits for its own template and script runtime.
    DialogueSceneTest(const DialogueSceneTest& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DialogueSceneTest>(*this); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnGUI() override;

    void InitConfig();
    // The command that shows the current model at the current position; empty (and logged) when the row has
    // no angle for the position.
    std::string ShowCommand() const;
    // A text as the body of a double-quoted Lua string: whatever it holds stays that one string.
    static std::string EscapeLuaString(const std::string& text);

    bool templateArrived() const { return templateArrived_; }
    LuaFramework::LuaManager* luaManager() const { return lua_.Get(); }

private:
    void RunCommand(const std::string& command);
    void EnsureBlockImage();
    void SelectActor(int32_t index);
    void DrawDefault();
    void DrawPreview();
    void DrawDebug();

    bool requesting_ = false;
    bool templateArrived_ = false;
    engine::Handle<LuaFramework::LuaManager> lua_;
};

}  // namespace YarvGame::DevScenes
