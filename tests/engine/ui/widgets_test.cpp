/*
 * Checks that widgets react to pointer events and report real changes, and that the event type
 * beneath them stays sound when its listeners alter it. Pointer sends an event to an object, the
 * components that take it answer, and a widget passes the result on through a UiEvent. A raise
 * works from a snapshot of its listeners, which is the rule behind the tests on nesting, removal
 * and destruction. Expected values are gathered in call order, so both missing and surplus calls
 * show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace {

using engine::Pointer;

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
};

TEST_F(WidgetsTest, ButtonClicksOnlyWhenItTakesInput) {
    auto* go = engine::SceneObject::Create("Btn");
    auto* button = go->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // The one action here that counts as a click. After it comes a row of refused ones, each
    // blocked by a single cause that is undone before the next, except the last, so clicks must
    // still be 1 at the end.
    Pointer::Tap(go);
    engine::PointerEventData right;
    right.button = engine::PointerEventData::Button::Right;
    Pointer::Click(go, right);
    button->SetInteractable(false);
    // Press is called directly, without the pointer, to show that the button itself checks whether
    // it takes input.
    button->Press();
    button->SetInteractable(true);
    button->SetEnabled(false);
    EXPECT_EQ(Pointer::Click(go), 0) << "a disabled component receives no pointer events";
    button->SetEnabled(true);
    go->SetActive(false);
    // The component is enabled again by now, so the inactive object alone must stop this press.
    button->Press();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, RunTimeListenersGoAndAuthoredOnesStay) {
    engine::UiEvent<> event;
    std::string calls;
    event.AddPersistentListener([&] { calls += "authored;"; });
    event.AddListener([&] { calls += "run-time;"; });
    // Drops the run-time listener added before it and keeps the persistent one. A listener added
    // afterwards works as usual and runs after the persistent one.
    event.RemoveRuntimeListeners();
    event.AddListener([&] { calls += "new;"; });
    event.Invoke();
    EXPECT_EQ(calls, "authored;new;");
}

struct SelectProbe : engine::Component, engine::ISelectHandler {
    void OnSelect(const engine::PointerEventData&) override { ++selects; }
    int selects = 0;
};

TEST_F(WidgetsTest, TheSelectEventReachesItsHandlers) {
    auto* go = engine::SceneObject::Create("Tab");
    auto* probe = go->AddComponent<SelectProbe>();
    // The return value is the number of handlers reached, here the single probe.
    EXPECT_EQ(Pointer::Select(go), 1);
    EXPECT_EQ(probe->selects, 1);
}

TEST_F(WidgetsTest, PlainTextMeasuresWithAFixedAdvanceAndFitsBest) {
    auto* go = engine::SceneObject::Create("Label");
    go->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 50});
    auto* text = go->AddComponent<engine::Text>();
    text->fontSize = 20;
    text->SetText("中文abcd\nab");  // six characters on the longest line
    // Each character advances by half the font size: 6 * 10 = 60. Characters are counted, not
    // bytes, so the two Chinese ones count as one each, and two lines of 20 give the height of 40.
    EXPECT_FLOAT_EQ(text->preferredWidth(), 60.0f);
    EXPECT_FLOAT_EQ(text->preferredHeight(), 40.0f);
    EXPECT_EQ(text->BestFitSize(), 20);  // best fit off
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 2;
    text->resizeTextMaxSize = 40;
    EXPECT_EQ(text->BestFitSize(), 25);  // 6 x 12.5 = 75 wide would still fit; 2 lines x 25 = 50 high
    text->resizeTextMinSize = 30;
    EXPECT_EQ(text->BestFitSize(), 30);  // nothing fits: the smallest bound
}

TEST_F(WidgetsTest, ListenersChangedDuringARaiseCountFromTheNext) {
    engine::UiEvent<int> event;
    std::vector<std::string> calls;
    // Declared before the first listener because that listener captures it by reference; its real
    // value arrives when the second one is added.
    uint32_t second = 0;
    event.AddListener([&](int v) {
        calls.push_back("first" + std::to_string(v));
        // The second listener is already in the running raise's snapshot, so it is still called
        // with 1 and is gone from the next raise on.
        event.RemoveListener(second);
        event.AddListener([&](int w) { calls.push_back("late" + std::to_string(w)); });
    });
    second = event.AddListener([&](int v) { calls.push_back("second" + std::to_string(v)); });
    // An empty listener is refused, and the id 0 stands for none.
    EXPECT_EQ(event.AddListener(nullptr), 0u);
    event.Invoke(1);
    event.Invoke(2);
    // The late listener added during raise 1 is first called in raise 2. Raise 2 adds another,
    // which would not run before a third, so late2 appears just once.
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "second1", "first2", "late2"}));
}

TEST_F(WidgetsTest, ARaiseSurvivesNestingThrowingAndItsEventsEnd) {
    auto event = std::make_unique<engine::UiEvent<int>>();
    std::vector<int> calls;
    event->AddListener([&](int v) {
        calls.push_back(v);
        // The test on v stops the recursion after one level: the inner raise passes 2 and goes no
        // deeper.
        if (v == 1) event->Invoke(2);  // nested: its own snapshot
    });
    event->Invoke(1);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    engine::UiEvent<int> throwing;
    throwing.AddListener([](int v) {
        if (v == 0) throw std::runtime_error("listener");
    });
    // The exception must reach the caller and still leave the event usable, which the raise after
    // it proves.
    EXPECT_THROW(throwing.Invoke(0), std::runtime_error);
    EXPECT_NO_THROW(throwing.Invoke(1));  // the raise after a throw is a fresh outermost one

    // A listener that ends the event's owner: the rest of the raise still runs from the snapshot.
    calls.clear();
    event = std::make_unique<engine::UiEvent<int>>();
    event->AddListener([&](int v) {
        calls.push_back(v);
        // Destroys the event while its own raise is running. The second listener must still be
        // called from the snapshot, and the 30 below shows that it was.
        event.reset();
    });
    event->AddListener([&](int v) { calls.push_back(v * 10); });
    event->Invoke(3);
    EXPECT_EQ(calls, (std::vector<int>{3, 30}));
}

TEST_F(WidgetsTest, ToggleSliderAndInputRaiseOnChangesOnly) {
    auto* go = engine::SceneObject::Create("W");
    auto* toggle = go->AddComponent<engine::Toggle>();
    std::vector<bool> toggled;
    toggle->onValueChanged.AddListener([&](bool on) { toggled.push_back(on); });
    // Turns the toggle on and raises true. Setting it on again changes nothing, the silent call
    // turns it off without a raise, and the second click therefore raises true once more.
    Pointer::Click(go);
    toggle->SetIsOn(true);
    toggle->SetIsOnWithoutNotify(false);
    Pointer::Click(go);
    EXPECT_EQ(toggled, (std::vector<bool>{true, true}));

    auto* slider = go->AddComponent<engine::Slider>();
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    slider->SetRange(0, 10);
    // 12 is clamped to 10 and raised as 10. Setting 10 after that is no change, and a value that
    // is not a number is dropped without an event.
    slider->SetValue(12);
    slider->SetValue(10);
    slider->SetValue(std::nanf(""));
    slider->SetWholeNumbers(true);
    // Rounded to 3 before it is stored and raised, as whole numbers are on.
    slider->SetValue(3.4f);
    // The bounds are given the wrong way round: the upper one is lifted to the lower one, leaving
    // 5 to 5, and the value moves from 3 to 5.
    slider->SetRange(5, 1);
    EXPECT_EQ(values, (std::vector<float>{10, 3}));
    EXPECT_EQ(slider->maxValue(), 5);
    EXPECT_EQ(slider->value(), 5) << "a narrowed range clamps without the event";

    auto* input = go->AddComponent<engine::RichInputField>();
    std::vector<std::string> ended;
    input->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });
    input->SetText("abc");
    // Ending the edit reports the current text. SetText did not raise this event, so the list
    // holds a single entry.
    input->EndEdit();
    EXPECT_EQ(ended, std::vector<std::string>{"abc"});
}

}  // namespace
