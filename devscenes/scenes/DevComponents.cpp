#include "devscenes/scenes/DevComponents.h"

#include <cmath>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/common/Format.h"
#include "engine/time/Time.h"
#include "devscenes/scenes/AnimationClipCompressTest.h"
#include "devscenes/scenes/DialogueSceneTest.h"
#include "devscenes/scenes/MatcapGenerator.h"
#include "devscenes/scenes/TMLPlayer.h"
#include "devscenes/scenes/TestGame.h"
#include "devscenes/scenes/TestIsland.h"
#include "devscenes/scenes/TestLoadAllAssetBundle.h"

namespace YarvGame::DevScenes {

void Clock::OnGUI() {
    engine::GuiStyle style = engine::Gui::LabelStyle();
    style.fontSize = kFontSize;
    style.textColor = engine::Color(glm::vec4(0.0f, 1.0f, 1.0f, 1.0f));
    engine::Gui::Label(kRect, engine::Format("{0:F2}", engine::Time::time()), style);
}

namespace {

using Registry = engine::ComponentRegistry;

// A whole number in the 32-bit range into an integer or enum field; anything else is refused.
template <class T, class V>
Registry::Setter Whole(V T::*member) {
    return [member](engine::Component& c, const engine::FieldValue& value) {
        const double* v = std::get_if<double>(&value);
        if (!v || !(*v >= -2147483648.0 && *v <= 2147483647.0) || std::trunc(*v) != *v) return false;
        static_cast<T&>(c).*member = static_cast<V>(static_cast<int32_t>(*v));
        return true;
    };
}

template <class T>
Registry::Setter Text(std::string T::*member) {
    return [member](engine::Component& c, const engine::FieldValue& value) {
        const std::string* v = std::get_if<std::string>(&value);
        if (!v) return false;
        static_cast<T&>(c).*member = *v;
        return true;
    };
}

template <class T>
Registry::Setter Flag(bool T::*member) {
    return [member](engine::Component& c, const engine::FieldValue& value) {
        const bool* v = std::get_if<bool>(&value);
        if (!v) return false;
        static_cast<T&>(c).*member = *v;
        return true;
    };
}

template <class T>
Registry::Setter Texts(std::vector<std::string> T::*member) {
    return [member](engine::Component& c, const engine::FieldValue& value) {
        const auto* list = std::get_if<engine::FieldList>(&value);
        if (!list) return false;
        std::vector<std::string> texts;
        for (const engine::FieldValue& item : list->items) {
            const std::string* text = std::get_if<std::string>(&item);
            if (!text) return false;
            texts.push_back(*text);
        }
        static_cast<T&>(c).*member = std::move(texts);
        return true;
    };
}

template <class T>
Registry::Type& Add(Registry& registry, const char* name) {
    return registry.Register(name, [] { return std::make_unique<T>(); });
}

}  // namespace

void RegisterDevSceneComponents(engine::ComponentRegistry& registry) {
    Add<TestGame>(registry, "TestGame").fields["Scene"] = Whole(&TestGame::Scene);
    auto& tml = Add<TMLPlayer>(registry, "TMLPlayer").fields;
    tml["playingIndex"] = Whole(&TMLPlayer::playingIndex);
    auto& island = Add<TestIsland>(registry, "TestIsland").fields;
    island["MapId"] = Whole(&TestIsland::MapId);
    island["ShowCellPos"] = Flag(&TestIsland::ShowCellPos);
    auto& dialogue = Add<DialogueSceneTest>(registry, "DialogueSceneTest").fields;
    dialogue["DialogueID"] = Whole(&DialogueSceneTest::DialogueID);
    dialogue["ActorIDMin"] = Whole(&DialogueSceneTest::ActorIDMin);
    dialogue["ActorIDMax"] = Whole(&DialogueSceneTest::ActorIDMax);
    dialogue["Config_Type"] = Text(&DialogueSceneTest::Config_Type);
    dialogue["language_Type"] = Text(&DialogueSceneTest::language_Type);
    dialogue["testMode"] = Whole(&DialogueSceneTest::testMode);
    dialogue["stringToEdit"] = Text(&DialogueSceneTest::stringToEdit);
    dialogue["curPosId"] = Whole(&DialogueSceneTest::curPosId);
    dialogue["actorName"] = Text(&DialogueSceneTest::actorName);
    dialogue["curActorIndex"] = Whole(&DialogueSceneTest::curActorIndex);
    Add<AnimationClipCompressTest>(registry, "AnimationClipCompressTest");
    auto& bundles = Add<TestLoadAllAssetBundle>(registry, "TestLoadAllAssetBundle").fields;
    bundles["scene_config"] = Text(&TestLoadAllAssetBundle::scene_config);
    bundles["defaultScenes"] = Texts(&TestLoadAllAssetBundle::defaultScenes);
    bundles["isRunInstantiate"] = Flag(&TestLoadAllAssetBundle::isRunInstantiate);
    auto& matcap = Add<MatcapGenerator>(registry, "MatcapGenerator").fields;
    matcap["Size"] = Whole(&MatcapGenerator::Size);
    matcap["folderPath"] = Text(&MatcapGenerator::folderPath);
    matcap["FileName"] = Text(&MatcapGenerator::FileName);
    Add<Clock>(registry, "Clock");
    auto& skill = Add<TestSkill>(registry, "TestSkill").fields;
    skill["formationIndex"] = Whole(&TestSkill::formationIndex);
    skill["cameraGroupIndex"] = Whole(&TestSkill::cameraGroupIndex);
    Add<SimulateControll>(registry, "SimulateControll");
}

void RegisterDevSceneComponents() { RegisterDevSceneComponents(engine::ComponentRegistry::Default()); }

}  // namespace YarvGame::DevScenes
