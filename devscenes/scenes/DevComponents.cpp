/*
 * Registers the developer scenes' components by name, each with a factory and, where it has
 * authored fields, a setter for each of them. The small templates in the middle make those
 * setters: each checks the kind of the incoming value, refuses it with false or writes it to the
 * member it was made for. Scene references and nested lists go through the shared helpers in
 * engine::fields instead. Two small pieces of behaviour live here as well, the drawing of Clock
 * and the reference remapping of TestSkill.
 */
#include "devscenes/scenes/DevComponents.h"

#include <cmath>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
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
    // A copy of the label style, so the size and colour set here stay with this label and don't
    // reach others.
    engine::GuiStyle style = engine::Gui::LabelStyle();
    style.fontSize = kFontSize;
    style.textColor = engine::Color(glm::vec4(0.0f, 1.0f, 1.0f, 1.0f));
    // Two decimals, so a time of 12.346 shows as 12.35, redrawn with the present time on each GUI
    // pass.
    engine::Gui::Label(kRect, engine::Format("{0:F2}", engine::Time::time()), style);
}

// Lists the same nine fields that are registered below as Node or Nodes. A further scene reference
// has to be added in both places: without this one, a cloned component would still point at the
// source's objects.
void TestSkill::RemapReferences(const engine::ObjectRemap& remap) {
    for (auto* one : {&ShowGroup1, &ShowGroup2, &SelfRole, &OtherRole, &cameraPos}) *one = remap(*one);
    for (auto* list : {&SelfPets, &SelfSummons, &OtherPets, &OtherSummons})
        for (auto& item : *list) item = remap(item);
}

namespace {

using Registry = engine::ComponentRegistry;

// A whole number in the 32-bit range into an integer or enum field; anything else is refused.
template <class T, class V>
Registry::Setter Whole(V T::*member) {
    return [member](engine::Component& c, const engine::FieldValue& value) {
        const double* v = std::get_if<double>(&value);
        // The range test is written as a negation so that NaN, which fails both comparisons, is
        // refused too. It also has to precede the cast, since converting a double outside the
        // int32_t range is undefined. So 3.0 passes, while 2.5 and 2147483648 are refused.
        if (!v || !(*v >= -2147483648.0 && *v <= 2147483647.0) || std::trunc(*v) != *v) return false;
        // The downcast to T is unchecked, so a setter must be registered under the very type whose
        // member it was made from. Going through int32_t first lets the same line serve integers
        // and enums.
        static_cast<T&>(c).*member = static_cast<V>(static_cast<int32_t>(*v));
        return true;
    };
}

// Takes strings alone: a number is refused and not turned into text, and the field keeps its old
// value.
template <class T>
Registry::Setter Text(std::string T::*member) {
    return [member](engine::Component& c, const engine::FieldValue& value) {
        const std::string* v = std::get_if<std::string>(&value);
        if (!v) return false;
        static_cast<T&>(c).*member = *v;
        return true;
    };
}

// Takes a real boolean; numbers such as 0 and 1 arrive as double and are refused.
template <class T>
Registry::Setter Flag(bool T::*member) {
    return [member](engine::Component& c, const engine::FieldValue& value) {
        const bool* v = std::get_if<bool>(&value);
        if (!v) return false;
        static_cast<T&>(c).*member = *v;
        return true;
    };
}

// All or nothing: the texts are collected in a local list and moved into the field once each item
// has passed. A list of "a" and 3 is refused at its second item and leaves the field unchanged.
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
        // Replaces the former list and doesn't append to it, so an empty list empties the field.
        static_cast<T&>(c).*member = std::move(texts);
        return true;
    };
}

// A node of the scene ({"$node": path}) into a scene-object field.
template <class T>
Registry::Setter Node(engine::Handle<engine::SceneObject> T::*member) {
    return engine::fields::OfComponent<T>(engine::fields::NodeObject(member));
}
// The list form of Node, for a field with any number of scene objects.
template <class T>
Registry::Setter Nodes(std::vector<engine::Handle<engine::SceneObject>> T::*member) {
    return engine::fields::OfComponent<T>(engine::fields::NodeObjectList(member));
}
// Leads from a node to the Button on it, so authored data names the node while the field holds the
// component.
template <class T>
Registry::Setter Button(engine::Handle<engine::Button> T::*member) {
    return engine::fields::OfComponent<T>(engine::fields::NodeComponent(member));
}

// The factory captures nothing and makes a default-constructed T, so a field that isn't authored
// keeps the default from its class. The returned type is where the caller adds the setters.
template <class T>
Registry::Type& Add(Registry& registry, const char* name) {
    return registry.Register(name, [] { return std::make_unique<T>(); });
}

}  // namespace

// The keys are the names authored data uses, so they must stay the same even when a member is
// renamed. The setters' template arguments are deduced from the member pointers, which ties each
// key to the type and kind of its field.
void RegisterDevSceneComponents(engine::ComponentRegistry& registry) {
    Add<TestGame>(registry, "TestGame").fields["Scene"] = Whole(&TestGame::Scene);
    // Held by reference, here and in the blocks below, so that the entries land in the registered
    // type and not in a copy.
    auto& tml = Add<TMLPlayer>(registry, "TMLPlayer").fields;
    tml["ownerActor"] = Node(&TMLPlayer::ownerActor);
    tml["targetActor"] = Node(&TMLPlayer::targetActor);
    tml["actors"] = Nodes(&TMLPlayer::actors);
    tml["sequence"] = Nodes(&TMLPlayer::sequence);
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
    using A = AnimationClipCompressTest;
    auto& compress = Add<A>(registry, "AnimationClipCompressTest").fields;
    compress["preButton"] = Button(&A::preButton);
    compress["nextButton"] = Button(&A::nextButton);
    compress["beforeButton"] = Button(&A::beforeButton);
    compress["afterButton"] = Button(&A::afterButton);
    // These two setters fill a TemplatePair and not a component, so they stay without OfComponent;
    // ListOf applies them to each pair, and the finished list setter is wrapped once.
    engine::fields::Members<TemplatePair> pair{{"before", engine::fields::NodeObjectList(&TemplatePair::before)},
                                               {"after", engine::fields::NodeObjectList(&TemplatePair::after)}};
    compress["compareList"] = engine::fields::OfComponent<A>(engine::fields::ListOf(&A::compareList, std::move(pair)));
    auto& bundles = Add<TestLoadAllAssetBundle>(registry, "TestLoadAllAssetBundle").fields;
    bundles["scene_config"] = Text(&TestLoadAllAssetBundle::scene_config);
    bundles["defaultScenes"] = Texts(&TestLoadAllAssetBundle::defaultScenes);
    bundles["isRunInstantiate"] = Flag(&TestLoadAllAssetBundle::isRunInstantiate);
    auto& matcap = Add<MatcapGenerator>(registry, "MatcapGenerator").fields;
    matcap["Size"] = Whole(&MatcapGenerator::Size);
    matcap["folderPath"] = Text(&MatcapGenerator::folderPath);
    matcap["FileName"] = Text(&MatcapGenerator::FileName);
    // No setters follow, as Clock takes its size and place from constants. It is registered just
    // so that a scene can create it by name.
    Add<Clock>(registry, "Clock");
    auto& skill = Add<TestSkill>(registry, "TestSkill").fields;
    skill["ShowGroup1"] = Node(&TestSkill::ShowGroup1);
    skill["ShowGroup2"] = Node(&TestSkill::ShowGroup2);
    skill["SelfRole"] = Node(&TestSkill::SelfRole);
    skill["SelfPets"] = Nodes(&TestSkill::SelfPets);
    skill["SelfSummons"] = Nodes(&TestSkill::SelfSummons);
    skill["OtherRole"] = Node(&TestSkill::OtherRole);
    skill["OtherPets"] = Nodes(&TestSkill::OtherPets);
    skill["OtherSummons"] = Nodes(&TestSkill::OtherSummons);
    skill["cameraPos"] = Node(&TestSkill::cameraPos);
    skill["formationIndex"] = Whole(&TestSkill::formationIndex);
    skill["cameraGroupIndex"] = Whole(&TestSkill::cameraGroupIndex);
    Add<SimulateControll>(registry, "SimulateControll");
}

// The form without arguments, which Install calls: it passes on the default registry, while the
// other overload lets a caller fill a registry of its own.
void RegisterDevSceneComponents() { RegisterDevSceneComponents(engine::ComponentRegistry::Default()); }

}  // namespace YarvGame::DevScenes
