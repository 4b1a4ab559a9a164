// Interface and area sounds: clicks, toggles and shown elements, and areas louder towards their centre.

#include <map>

#include "audio/install/Install.h"
#include "audio/sounds/InterfaceSounds.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Widgets.h"
#include "host/frame/AppFacade.h"
#include "host/views/SoundID.h"
#include "tests/audio/AudioFixture.h"

namespace audiotest {
namespace {

using YarvGame::Audio::PlaySoundID;
using YarvGame::Audio::SoundArea;

// Ids 7, 8 and 9 share the click clip with 201 and differ only in their id, so the active ids tell
// which one a component chose. 301 has play count 0, while 302 plays its half second clip once.
constexpr const char* kRows =
    R"(,[201,"ui","UI",["click"],[100],[1]],[7,"ui","UI",["click"],[100],[1]],[8,"ui","UI",["click"],[100],[1]])"
    R"(,[9,"ui","UI",["click"],[100],[1]],[301,"ui","UI",["loop"],[100],[0]],[302,"ui","UI",["short"],[100],[1]])"
    R"(,[5,"bgm","BGM",["m5"],[100],[0]])";

// The components under test find the manager through the AppFacade, so the fixture registers it
// there. Contacts are reported by hand through StayAt and Leave, without a physics simulation.
class SoundsTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        assets->AddClip("click", 0.5f);
        assets->AddClip("loop", 1.0f);
        assets->AddClip("short", 0.5f);
        assets->AddClip("m5", 5.0f);
        Init(kRows);
        // The facade must hand back the manager the fixture already made. With a second instance
        // the components would play on one and UiIds would ask the other.
        ASSERT_EQ(LuaFramework::AppFacade::Instance().AddManager<AudioManager>("AudioMgr"), manager);
    }
    void TearDown() override {
        // The facade outlives a single test, so it is reset before the base fixture tears down the
        // manager it refers to.
        LuaFramework::AppFacade::ResetInstance();
        AudioTest::TearDown();
    }
    std::vector<int32_t> UiIds() { return manager->GetActiveAudioIdsByType(SoundType::ui); }
    PlaySoundID* Sound(PlaySoundID::ComponentType type, engine::SceneObject* on) {
        // The type is set only after the component was added. A Static sound must therefore sit on
        // an inactive object, or it would be enabled before its type and range are known.
        auto* sound = on->AddComponent<PlaySoundID>();
        sound->c_Type = type;
        return sound;
    }

    // An area of radius 2 at (10, 0, 0) and a collider that walks into it.
    SoundArea* Area(std::vector<int32_t> ids, bool checkBGM = false) {
        engine::SceneObject* object = engine::SceneObject::Create("Area");
        object->transform()->SetPosition(glm::vec3(10, 0, 0));
        object->AddComponent<engine::SphereCollider>()->radius = 2;
        auto* area = object->AddComponent<SoundArea>();
        area->SoundID = std::move(ids);
        area->CheckBGM = checkBGM;
        walker = engine::SceneObject::Create("Walker")->AddComponent<engine::BoxCollider>();
        // Components do part of their setup on their first frame, so one passes before a test
        // reports any contact.
        Frame();
        return area;
    }
    // Moves the walker and reports the contact at once. The area reacts within the call, so its
    // volume can be checked without a frame in between.
    void StayAt(SoundArea* area, float x) {
        walker->transform()->SetPosition(glm::vec3(x, 0, 0));
        engine::Physics::ReportTrigger(area->sceneObject(), engine::ContactPhase::Stay, walker);
    }
    // Reports the exit without moving the walker; the area goes by the contact phase and not by
    // the distance.
    void Leave(SoundArea* area) {
        engine::Physics::ReportTrigger(area->sceneObject(), engine::ContactPhase::Exit, walker);
    }

    // Stays null until Area() or the template test creates it, so StayAt and Leave need one of
    // these first. Each Area() call replaces it with a new collider.
    engine::BoxCollider* walker = nullptr;
};

TEST_F(SoundsTest, AShownElementPlaysOneIdOfItsRangeEachTimeItIsEnabled) {
    // A fixed seed makes the shares the same on every run, so the tolerance below cannot fail by
    // chance.
    engine::Random::InitState(1234);
    struct Case {
        std::vector<int32_t> range;
        std::map<int32_t, int> expectedShare;  // in percent
    } cases[] = {{{7}, {{7, 100}}}, {{7, 8, 9}, {{7, 33}, {8, 33}, {9, 33}}}};
    for (const Case& c : cases) {
        engine::SceneObject* element = engine::SceneObject::Create("Element");
        element->SetActive(false);
        PlaySoundID* sound = Sound(PlaySoundID::ComponentType::Static, element);
        sound->soundRange = c.range;
        std::map<int32_t, int> counts;
        // With three ids each is expected about 300 times, and the tolerance of 5 points around 33
        // percent accepts 252 to 342.
        constexpr int kShows = 900;
        for (int i = 0; i < kShows; ++i) {
            element->SetActive(true);
            ASSERT_EQ(UiIds().size(), 1u);
            ++counts[UiIds().back()];
            // Hiding the element stops the id in soundID, not the one chosen from the range.
            // Without this stop the chosen sound would stay active and the next show would count
            // two.
            manager->Stop(UiIds().back());
            element->SetActive(false);
        }
        for (const auto& [id, share] : c.expectedShare)
            EXPECT_NEAR(counts[id] * 100.0 / kShows, share, 5) << "id " << id;
        // Catches an id from outside the range, which the loop over the expected shares would not
        // notice.
        EXPECT_EQ(counts.size(), c.expectedShare.size());
    }
    // Nothing to choose from: nothing plays.
    engine::SceneObject* empty = engine::SceneObject::Create("Empty");
    empty->SetActive(false);
    Sound(PlaySoundID::ComponentType::Static, empty);
    empty->SetActive(true);
    EXPECT_TRUE(UiIds().empty());
}

TEST_F(SoundsTest, HidingAShownElementStopsTheFirstSoundOfItsId) {
    engine::SceneObject* element = engine::SceneObject::Create("Element");
    element->SetActive(false);
    PlaySoundID* sound = Sound(PlaySoundID::ComponentType::Static, element);
    sound->soundRange = {7};
    // 201 is the soundID a new component has by default. The play is started by hand here, yet
    // hiding the element stops it, because the stop goes by id and not by who started the sound.
    manager->Play(201);
    element->SetActive(true);
    EXPECT_EQ(UiIds(), (std::vector<int32_t>{201, 7}));
    element->SetActive(false);
    EXPECT_EQ(UiIds(), std::vector<int32_t>{7}) << "the id of soundID goes, not the one the range chose";
}

TEST_F(SoundsTest, ButtonsAndTogglesPlayTheirIdOnEveryChange) {
    engine::SceneObject* button = engine::SceneObject::Create("Button");
    auto* b = button->AddComponent<engine::Button>();
    Sound(PlaySoundID::ComponentType::Button, button)->soundID = 7;
    engine::SceneObject* toggle = engine::SceneObject::Create("Toggle");
    auto* t = toggle->AddComponent<engine::Toggle>();
    Sound(PlaySoundID::ComponentType::Toggle, toggle)->soundID = 8;
    // A type whose widget is missing gets no listener and does no harm.
    Sound(PlaySoundID::ComponentType::Toggle, engine::SceneObject::Create("Bare"));
    // This press comes before the first frame, when the component has not attached to the button
    // yet, so it must leave no sound behind.
    b->Press();
    EXPECT_TRUE(UiIds().empty()) << "the listeners come on the first frame";
    Frame();
    b->Press();
    t->SetIsOn(true);
    // Switching off is a change as well, so the toggle plays its id twice, once for each
    // direction.
    t->SetIsOn(false);
    EXPECT_EQ(UiIds(), (std::vector<int32_t>{7, 8, 8}));
}

TEST_F(SoundsTest, WithoutTheManagerEverythingStaysSilent) {
    // Only the registration goes; the manager itself lives on, so UiIds can still prove that
    // nothing was played.
    LuaFramework::AppFacade::ResetInstance();
    engine::SceneObject* button = engine::SceneObject::Create("Button");
    auto* b = button->AddComponent<engine::Button>();
    Sound(PlaySoundID::ComponentType::Button, button);
    // Area() runs a frame, which also gives the button's component its chance to attach, so the
    // press below reaches it and meets the absent manager.
    SoundArea* area = Area({301});
    b->Press();
    StayAt(area, 10);
    Leave(area);
    // Disabling is checked too, because an area normally stops its play then and here has neither
    // a play nor a manager.
    area->sceneObject()->SetActive(false);
    EXPECT_TRUE(UiIds().empty());
    EXPECT_EQ(area->audioSource.Get(), nullptr);
}

TEST_F(SoundsTest, AnAreaIsLouderTowardsItsCentreAndPausesWhenLeft) {
    SoundArea* area = Area({301});
    EXPECT_TRUE(area->sphereCollider->isTrigger);
    struct Step {
        float x;
        // The volume is 1 minus the distance over the radius of 2: at x 11 that is 1 - 1/2 = 0.5.
        // At x 15 it would be -1.5 and is held at 0. The side does not matter, so 9 gives the same
        // as 11.
        float volume;
    } steps[] = {{10, 1.0f}, {11, 0.5f}, {9, 0.5f}, {12, 0.0f}, {15, 0.0f}};
    for (const Step& s : steps) {
        StayAt(area, s.x);
        ASSERT_NE(area->audioSource.Get(), nullptr);
        EXPECT_FLOAT_EQ(area->audioSource->volume(), s.volume) << s.x;
    }
    engine::AudioSource* source = area->audioSource.Get();
    // Sources are pooled, so the same pointer alone would not prove that the same play resumed;
    // the uid does.
    const int32_t uid = Info(source)->Uid;
    Leave(area);
    EXPECT_TRUE(source->isPaused());
    StayAt(area, 10.5f);
    EXPECT_EQ(area->audioSource.Get(), source);
    EXPECT_EQ(Info(source)->Uid, uid) << "the same play resumes";
    EXPECT_TRUE(source->isPlaying());
    // x 10.5 lies 0.5 from the centre, and 1 - 0.5/2 gives 0.75, so the resumed play takes the
    // volume of the new position.
    EXPECT_FLOAT_EQ(source->volume(), 0.75f);
    EXPECT_EQ(UiIds(), std::vector<int32_t>{301});
    area->SetEnabled(false);
    EXPECT_TRUE(UiIds().empty()) << "disabling stops and recycles the play";
    EXPECT_EQ(area->audioSource.Get(), nullptr);
}

TEST_F(SoundsTest, AnAreaDoesNotTouchItsSourceOnceTheManagerGaveItToAnotherSound) {
    SoundArea* area = Area({302});
    StayAt(area, 10);
    engine::AudioSource* borrowed = area->audioSource.Get();
    Leave(area);
    // Leaving paused the source but not its end timer, so the half second play runs out here and
    // the source returns to the pool while the area still remembers it.
    Frames(1.0f);  // the short play's end timer recycles the paused source
    EXPECT_TRUE(UiIds().empty());
    engine::AudioSource* click = manager->Play(201);
    ASSERT_EQ(click, borrowed) << "the pool hands the same source out again";
    // The remembered pointer is valid but now carries the click, so the area has to tell plays
    // apart and not just sources before it pauses anything.
    Leave(area);
    EXPECT_TRUE(click->isPlaying()) << "the area's pause leaves the other sound alone";
    StayAt(area, 11);
    EXPECT_NE(area->audioSource.Get(), click) << "the area plays again on a source of its own";
    EXPECT_FLOAT_EQ(click->volume(), 1.0f);
    EXPECT_FLOAT_EQ(area->audioSource->volume(), 0.5f);
    // This time the area's play is ended through the manager instead of by its timer, and
    // disabling the area must be just as careful.
    manager->StopAudioSource(area->audioSource.Get());
    engine::AudioSource* again = manager->Play(201);
    area->SetEnabled(false);
    EXPECT_TRUE(again->isPlaying()) << "stopping the area stops nothing of another sound";
    // No frame has passed since either click started, so both are still active, and a stop by the
    // area would show as a missing entry.
    EXPECT_EQ(UiIds(), (std::vector<int32_t>{201, 201}));
}

TEST_F(SoundsTest, AnAreaThatHeardMusicOnceStaysSilent) {
    engine::AudioSource* music = manager->Play(5);
    ASSERT_NE(music, nullptr);
    SoundArea* quiet = Area({301}, true);
    // The music's clip was never delivered. An active music play is enough to silence the area,
    // whether or not it can be heard.
    StayAt(quiet, 10);
    EXPECT_EQ(quiet->audioSource.Get(), nullptr);
    manager->StopAudioSource(music);
    // The area asks only on its first contact and keeps the answer in isChecked, so stopping the
    // music later does not wake it.
    StayAt(quiet, 10);
    EXPECT_EQ(quiet->audioSource.Get(), nullptr) << "the first answer stays";
    EXPECT_TRUE(quiet->isChecked);
    // A new area has not asked yet, and by now no music is active. Creating it also makes a new
    // walker, which the calls below use.
    SoundArea* loud = Area({301}, true);
    StayAt(loud, 10);
    EXPECT_NE(loud->audioSource.Get(), nullptr) << "no music when it first asked";
    // An area without ids has nothing to choose from and must get through a contact without taking
    // a source.
    SoundArea* none = Area({});
    StayAt(none, 10);
    EXPECT_EQ(none->audioSource.Get(), nullptr);
}

// A panel and an area as templates carry them, restored through what the audio installer registers; the
// widgets and the collider the components find on their object are added to the copy.
TEST_F(SoundsTest, TemplatedButtonsAndAreasPlayTheirAuthoredIds) {
    // Registers the component types, without which the restore could not turn the type names in
    // the text into components.
    audio::Install();
    engine::TemplateRestoreResult r = engine::RestoreTemplate(R"({"name": "Panel", "children": [
        {"name": "Btn", "components": [{"type": "PlaySoundID", "fields": {"soundID": 9, "c_Type": 0}},
            {"type": "SoundID", "fields": {"btnStateList": [11, 12, 13], "soundID": 302}}]},
        {"name": "Shown", "active": false, "components": [
            {"type": "PlaySoundID", "fields": {"soundRange": [8], "c_Type": 2}}]},
        {"name": "Area", "components": [{"type": "SoundArea", "fields": {"CheckBGM": true, "SoundID": [301]}},
            {"type": "SurfaceMat", "fields": {"MaterialName": "Grass"}}]}]})");
    ASSERT_NE(r.root, nullptr) << r.error;
    engine::SceneObject* panel = engine::InstantiateObject(*r.root);
    auto node = [&](const char* path) { return panel->transform()->Find(path)->sceneObject(); };
    // Widget and collider are added before the first frame, which is when the copied components
    // look for them on their objects.
    auto* press = node("Btn")->AddComponent<engine::Button>();
    node("Area")->AddComponent<engine::SphereCollider>()->radius = 2;
    walker = engine::SceneObject::Create("Walker")->AddComponent<engine::BoxCollider>();
    Frame();

    press->Press();
    node("Shown")->SetActive(true);
    auto* area = node("Area")->GetComponent<SoundArea>();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->CheckBGM);
    // The template gives the area no position, so it sits at the origin and x 0 is its centre.
    StayAt(area, 0);
    // The ids come in the order they were started: the press, the shown element, the area.
    EXPECT_EQ(UiIds(), (std::vector<int32_t>{9, 8, 301}));
    EXPECT_EQ(node("Area")->GetComponent<YarvGame::Audio::SurfaceMat>()->MaterialName, "Grass");

    auto* id = node("Btn")->GetComponent<LuaFramework::SoundID>();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->defaultSoundID, 302) << "the authored id is the default";
    // States index btnStateList from 0, so 2 gives 13, the last entry. State 3 lies past the end
    // and falls back to the default, 302.
    id->SetBtnState(2);
    EXPECT_EQ(id->soundID, 13);
    id->SetBtnState(3);
    EXPECT_EQ(id->soundID, 302);
}

TEST_F(SoundsTest, AnIdListRefusesWhatIsNoNumber) {
    audio::Install();
    engine::TemplateRestoreResult r = engine::RestoreTemplate(R"({"name": "Area", "components": [
        {"type": "SoundArea", "fields": {"SoundID": [301, "302"]}},
        {"type": "PlaySoundID", "fields": {"soundRange": 7}}]})");
    ASSERT_NE(r.root, nullptr) << r.error;
    // One entry of the wrong kind empties the whole list; the valid 301 before it is not kept. A
    // bare number in place of a list leaves the other field empty as well, and the restore still
    // succeeds.
    EXPECT_TRUE(r.root->GetComponent<SoundArea>()->SoundID.empty());
    EXPECT_TRUE(r.root->GetComponent<PlaySoundID>()->soundRange.empty());
}

}  // namespace
}  // namespace audiotest
