/*
 * Drives the dialogue test screen: it waits for the game to start, loads the template RTCommon,
 * and then draws one of three sets of buttons chosen by testMode. Update makes that load and finds
 * the script manager, and OnGUI draws nothing until the manager is there. DrawDefault leads to the
 * preview, which plays a typed dialogue id, or to the debug mode, where InitConfig fills actorList
 * from two tables. There the buttons move curPosId and curActorIndex, and ShowCommand turns the
 * pair into a script command. The commands go to the scripts through RunCommand.
 */
#include "devscenes/scenes/DialogueSceneTest.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>

#include "assets/resource/ResourceModule.h"
#include "engine/common/Format.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/json/ConfigTable.h"
#include "foundation/json/JsonManager.h"
#include "host/frame/GameManager.h"

namespace YarvGame::DevScenes {

namespace {

constexpr const char* kPanelName = "UI_Drama_Panel";
constexpr const char* kBlockName = "drama_block_image";
constexpr const char* kPlayCommand = "DialogMgr:Play({0})";
// The placeholders are filled in order by ShowCommand: {1} is the prefab name, {2} the position,
// {3} and {4} the offsets, {7} the angle and {9} the scale. The name stands between double quotes,
// so it must pass through EscapeLuaString first.
constexpr const char* kAddActorCommand = "RTManager:AddActorCSharp({0},\"{1}\",{2},{3},{4},{5},{6},{7},{8},{9})";

// A table may hold the same column as whole numbers in one row and as fractions in another, so
// both kinds are tried. A missing cell, or one that is neither, counts as 0.
double Number(const Json::CellValue* cell) {
    if (!cell) return 0;
    if (const int64_t* i = cell->Int64()) return double(*i);
    if (const double* d = cell->Double()) return *d;
    return 0;
}

DialogActor ReadActor(const Json::ConfigRow& row) {
    DialogActor actor;
    actor.id = static_cast<int32_t>(row.Get<int64_t>("id"));
    actor.prefab = row.GetString("prefab");
    actor.offsetX = Number(row.Item("drama_offset_x"));
    actor.offsetY = Number(row.Item("drama_offset_y"));
    actor.scale = Number(row.Item("drama_model_scale"));
    // A row without the column, or whose cell gives no list, keeps an empty angle list;
    // ShowCommand later refuses such a model instead of sending a made-up angle.
    if (row.Item("drama_offset_angle"))
        if (auto list = row.GetList("drama_offset_angle"))
            for (const Json::CellValue& cell : *list) actor.angles.push_back(Number(&cell));
    return actor;
}

// The rows of a table whose ids pass `keep`, in table order; none (with an error) when the table cannot be read.
template <class Keep>
void ReadTable(const std::string& name, Keep keep, std::vector<DialogActor>& out) {
    const std::string text = ResourceModule::LoadMultiVersionConfig(name);
    std::unique_ptr<Json::ConfigTable> table = text.empty() ? nullptr : Json::JsonManager::Parse2Table(text);
    if (!table) {
        engine::Log::Error("[DialogueSceneTest] the table " + name + " cannot be read");
        return;
    }
    // Reading a row can throw. The rows added before the bad one stay in the list, and the rest of
    // the table is skipped.
    try {
        for (Json::ConfigRow& row : table->Iterate()) {
            const int64_t id = row.Get<int64_t>("id");
            if (keep(id)) out.push_back(ReadActor(row));
        }
    } catch (const std::exception& e) {
        engine::Log::Error("[DialogueSceneTest] the table " + name + ": " + e.what());
    }
}

// The typed id: the whole text as a 32-bit integer, else 1.
int32_t DialogueIdOf(const std::string& text) {
    int32_t id = 0;
    const char* end = text.data() + text.size();
    // The parse must succeed and also end at the last character: "12a" stops at the "a" and gives
    // 1, "3000000000" overflows and gives 1, and " 7" gives 1 because from_chars skips no blanks.
    // "-5" is accepted as -5.
    auto [ptr, ec] = std::from_chars(text.data(), end, id);
    return ec == std::errc() && ptr == end && !text.empty() ? id : 1;
}

// At most `limit` code points of UTF-8 text.
std::string Truncate(const std::string& text, size_t limit) {
    size_t points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a code point and are not counted, so a cut falls
        // only where a new one starts. With limit 2, "é1a" (four bytes) is cut at byte 3, where
        // the third code point begins, and gives "é1".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (points++ == limit) return text.substr(0, i);
    }
    return text;
}

// Rows are 50 high and start 60 apart, which leaves a gap of 10: row 0 starts at y 10, row 2 at
// 130.
engine::Rect Row(int index) { return {10.0f, 10.0f + 60.0f * float(index), 200.0f, 50.0f}; }

}  // namespace

// The request flag, the arrival flag and the script handle are left at their defaults. A copied
// requesting_ would stay true for good, as the pending callback clears it only on the component
// that asked.
DialogueSceneTest::DialogueSceneTest(const DialogueSceneTest& other)
    : engine::Component(other),
      engine::IGuiDrawer(other),
      DialogueID(other.DialogueID),
      ActorIDMin(other.ActorIDMin),
      ActorIDMax(other.ActorIDMax),
      Config_Type(other.Config_Type),
      language_Type(other.language_Type),
      testMode(other.testMode),
      stringToEdit(other.stringToEdit),
      curPosId(other.curPosId),
      actorName(other.actorName),
      curActorIndex(other.curActorIndex),
      actorList(other.actorList) {}

// The drawer list is given this very object, so OnDisable has to take it out again.
void DialogueSceneTest::OnEnable() { engine::Gui::AddDrawer(this); }

void DialogueSceneTest::OnDisable() { engine::Gui::RemoveDrawer(this); }

void DialogueSceneTest::Update() {
    if (testMode == DialogTestMode::Debug) EnsureBlockImage();
    // One request runs at a time, and none after the template has arrived. The block image above
    // is handled first, so this early return does not hold it up.
    if (!LuaFramework::GameManager::initialize || templateArrived_ || requesting_) return;
    requesting_ = true;
    // The load may finish after this component is gone; the callback goes through a handle, which
    // then yields null, rather than through a plain this.
    const engine::Handle<DialogueSceneTest> self(this);
    ResourceModule::LoadPrefabAsync(
        "RTCommon",
        [self](engine::Object* loaded) {
            DialogueSceneTest* test = self.Get();
            if (!test) return;
            test->requesting_ = false;
            // With requesting_ already cleared and templateArrived_ still false, a failed load is
            // asked for again by the next Update.
            if (!loaded) {
                engine::Log::Error("[DialogueSceneTest] the template RTCommon did not arrive");
                return;
            }
            test->templateArrived_ = true;
            test->lua_ = engine::Handle<LuaFramework::LuaManager>(LuaFramework::LuaManager::Find());
        },
        false);
}

// Called on each Update in debug mode, as the panel may appear at a later time. The search by name
// is what keeps it to one block: once an object of that name is found, nothing more is made.
void DialogueSceneTest::EnsureBlockImage() {
    engine::SceneObject* panel = engine::SceneObject::Find(kPanelName);
    if (!panel || engine::SceneObject::Find(kBlockName)) return;
    engine::SceneObject* block = engine::SceneObject::Create(kBlockName, panel->transform());
    auto* rect = block->AddComponent<engine::RectTransform>();
    rect->Set({0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f});
    auto* image = block->AddComponent<engine::UiImage>();
    image->color = {1.0f, 1.0f, 1.0f, 0.0f};
    block->transform()->SetAsLastSibling();
}

// Rebuilds the model list from nothing, so a second call does not double it. Roles with an id
// below 100 come first, then units from ActorIDMin up to but not including ActorIDMax: by default
// 1003 is taken and 10000 is not.
void DialogueSceneTest::InitConfig() {
    actorList.clear();
    ReadTable(
        "normal/Role", [](int64_t id) { return id < 100; }, actorList);
    const int64_t min = ActorIDMin;
    const int64_t max = ActorIDMax;
    ReadTable(
        "normal/Unit", [min, max](int64_t id) { return id >= min && id < max; }, actorList);
    engine::Log::Info(engine::Format("[DialogueSceneTest] {0} models", actorList.size()));
    // The old index may lie beyond the new list, so the selection returns to the first model, or
    // to an empty name when there is none.
    curActorIndex = 0;
    actorName = actorList.empty() ? std::string() : actorList.front().prefab;
}

// Stops at both ends instead of wrapping round. The check for an empty list must come first: the
// upper bound would be -1, below the lower one, which std::clamp does not allow.
void DialogueSceneTest::SelectActor(int32_t index) {
    if (actorList.empty()) return;
    curActorIndex = std::clamp(index, 0, static_cast<int32_t>(actorList.size()) - 1);
    actorName = actorList[size_t(curActorIndex)].prefab;
}

std::string DialogueSceneTest::EscapeLuaString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                // Other control characters become a decimal escape, padded to three digits because
                // Lua reads up to three: byte 1 followed by the text "2" must give \0012, as \12
                // would be read as the single byte 12. Bytes from 0x80 up pass unchanged, which
                // keeps UTF-8 whole.
                if (byte < 0x20 || byte == 0x7F) {
                    char code[8];
                    std::snprintf(code, sizeof(code), "\\%03u", unsigned(byte));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string DialogueSceneTest::ShowCommand() const {
    if (actorList.empty()) {
        engine::Log::Error("[DialogueSceneTest] no model to show");
        return {};
    }
    // The index and the list are public fields and may have been changed from outside, so the
    // index is brought into range again before use.
    const DialogActor& actor = actorList[size_t(std::clamp(curActorIndex, 0, int32_t(actorList.size()) - 1))];
    // Positions count from 1 and angles from 0: position 1 reads angles[0], position 5 reads
    // angles[4]. A model with three angles can be shown at positions 1 to 3, while 4 is logged and
    // refused.
    const size_t slot = size_t(std::clamp(curPosId, kMinPos, kMaxPos) - kMinPos);
    if (slot >= actor.angles.size()) {
        engine::Log::Error(engine::Format(
            "[DialogueSceneTest] the model {0} has no drama_offset_angle for position {1}", actor.id, curPosId));
        return {};
    }
    return engine::Format(kAddActorCommand, 1, EscapeLuaString(actorName), curPosId, actor.offsetX, actor.offsetY, 0, 0,
                          actor.angles[slot], 0, actor.scale);
}

// The manager is looked up through its handle on each call; a command sent after it has gone is
// dropped without a message.
void DialogueSceneTest::RunCommand(const std::string& command) {
    if (LuaFramework::LuaManager* lua = lua_.Get()) lua->DoString(command);
}

void DialogueSceneTest::OnGUI() {
    if (!lua_) return;
    switch (testMode) {
        case DialogTestMode::Default: DrawDefault(); break;
        case DialogTestMode::Preview: DrawPreview(); break;
        case DialogTestMode::Debug: DrawDebug(); break;
    }
}

void DialogueSceneTest::DrawDefault() {
    const engine::GuiStyle button = engine::Gui::ButtonStyle();
    if (engine::Gui::Button(Row(0), "看效果", button)) testMode = DialogTestMode::Preview;
    if (engine::Gui::Button(Row(1), "调模型", button)) {
        // Dialogue 1 is started whatever DialogueID says, and the tables are read on this click,
        // so entering the mode is what fills the model list.
        testMode = DialogTestMode::Debug;
        RunCommand(engine::Format(kPlayCommand, 1));
        InitConfig();
    }
}

void DialogueSceneTest::DrawPreview() {
    engine::Gui::Label(Row(0), "请输入对话id", engine::Gui::LabelStyle());
    // The field hands back the edited text, which is kept for the next draw. It is cut on every
    // draw, so no more than kMaxIdLength code points reach DialogueIdOf.
    stringToEdit = Truncate(engine::Gui::TextField(Row(1), stringToEdit, engine::Gui::TextFieldStyle()), kMaxIdLength);
    if (engine::Gui::Button(Row(2), "Play", engine::Gui::ButtonStyle()))
        RunCommand(engine::Format(kPlayCommand, DialogueIdOf(stringToEdit)));
}

void DialogueSceneTest::DrawDebug() {
    const engine::GuiStyle label = engine::Gui::LabelStyle();
    const engine::GuiStyle button = engine::Gui::ButtonStyle();
    // The labels are drawn before the buttons are handled, so a click shows in them from the next
    // draw on.
    engine::Gui::Label(Row(0), "当前位置：" + std::to_string(curPosId), label);
    engine::Gui::Label(Row(1), "当前模型：" + actorName, label);
    if (engine::Gui::Button(Row(2), "上一位置", button)) curPosId = std::max(kMinPos, curPosId - 1);
    if (engine::Gui::Button(Row(3), "下一位置", button)) curPosId = std::min(kMaxPos, curPosId + 1);
    if (engine::Gui::Button(Row(4), "上一模型", button)) SelectActor(curActorIndex - 1);
    if (engine::Gui::Button(Row(5), "下一模型", button)) SelectActor(curActorIndex + 1);
    if (engine::Gui::Button(Row(6), "显示", button)) {
        const std::string command = ShowCommand();
        // An empty command means ShowCommand has already logged the reason.
        if (command.empty()) return;
        engine::Log::Info(command);
        RunCommand(command);
    }
}

}  // namespace YarvGame::DevScenes
