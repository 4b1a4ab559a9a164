// The input field's own key handling: emoji tokens deleted whole, word jumps, clipboard commands,
// line moves over the laid-out label, and the character limit applied when editing ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/KeyEvents.h"
#include "engine/ui/Text.h"
#include "ui_widgets/text/ReInputField.h"

namespace {

using engine::EventModifiers;
using engine::KeyCode;
using engine::KeyEvent;
using engine::KeyEvents;
using YarvGame::UIWidgets::ReInputField;
using YarvGame::UIWidgets::UICharLimit;

class InputFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::android::System::Reset();
        auto* go = engine::SceneObject::Create("Input");
        label = go->AddComponent<engine::RichText>();
        field = go->AddComponent<ReInputField>();
        field->textComponent = engine::Handle<engine::RichText>(label);
        field->ActivateInputField();
        field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
    }
    void TearDown() override { engine::World::Reset(); }

    void Set(const std::string& text, int caret, int selectionEnd = -1) {
        field->SetTextWithoutNotify(text);
        field->caretPosition = caret;
        field->selectionEnd = selectionEnd < 0 ? caret : selectionEnd;
    }
    void Keys(std::vector<KeyEvent> events) {
        for (auto& e : events) KeyEvents::Push(std::move(e));
        field->OnUpdateSelected();
    }

    engine::RichText* label = nullptr;
    ReInputField* field = nullptr;
    std::vector<std::string> changes;
};

TEST_F(InputFieldTest, BackspaceRemovesAWholeEmojiToken) {
    struct Case {
        const char* text;
        int caret;
        const char* after;
        int caretAfter;
    };
    for (const Case& c : {
             Case{"a[12]b", 5, "ab", 1},       // after the token
             Case{"a[12]b", 3, "ab", 1},       // inside it, between 1 and 2
             Case{"a[123]b", 3, "ab", 1},      // "[" two before, "]" two after
             Case{"ab]", 3, "ab", 2},          // no opening bracket: the "]" alone
             Case{"x[12]y", 4, "xy", 1},       // "[" three before, "]" at the caret
             Case{"x[123]y", 5, "x[12]y", 4},  // "[" four before: a code is at most three long
             Case{"[1234]", 4, "[124]", 3},    // "]" two after and "[" three before: no token
             Case{"abc", 2, "ac", 1},
             Case{"abc", 0, "abc", 0},
         }) {
        Set(c.text, c.caret);
        changes.clear();
        Keys({KeyEvent::Key(KeyCode::Backspace)});
        EXPECT_EQ(field->text(), c.after) << c.text << " at " << c.caret;
        EXPECT_EQ(field->caretPosition, c.caretAfter) << c.text << " at " << c.caret;
        EXPECT_EQ(label->text(), c.after);
    }
    Set("abcdef", 1, 4);
    changes.clear();
    Keys({KeyEvent::Key(KeyCode::Backspace)});
    EXPECT_EQ(field->text(), "aef");
    EXPECT_EQ(changes, std::vector<std::string>{"aef"});
    // Delete runs the same backward deletion.
    Set("a[12]b", 5);
    Keys({KeyEvent::Key(KeyCode::Delete)});
    EXPECT_EQ(field->text(), "ab");
    Set("ab", 2);
    Keys({KeyEvent::Key(KeyCode::Delete)});
    EXPECT_EQ(field->text(), "ab") << "nothing after the caret";
}

TEST_F(InputFieldTest, WordJumpsStopAfterSeparators) {
    Set("hello world,foo bar", 12);
    Keys({KeyEvent::Key(KeyCode::LeftArrow, EventModifiers::Control)});
    EXPECT_EQ(field->caretPosition, 6);
    Keys({KeyEvent::Key(KeyCode::RightArrow, EventModifiers::Control)});
    EXPECT_EQ(field->caretPosition, 12);
    Keys({KeyEvent::Key(KeyCode::RightArrow, EventModifiers::Control | EventModifiers::Shift)});
    EXPECT_EQ(field->caretPosition, 12);
    EXPECT_EQ(field->selectionEnd, 16);
    EXPECT_EQ(field->GetSelectedString(), "foo ");
    Keys({KeyEvent::Key(KeyCode::LeftArrow)});  // a selection collapses to its left end
    EXPECT_EQ(field->caretPosition, 12);
    EXPECT_EQ(field->selectionEnd, 12);
    Keys({KeyEvent::Key(KeyCode::Home, EventModifiers::Shift)});
    EXPECT_EQ(field->selectionEnd, 0);
    EXPECT_EQ(field->caretPosition, 12);
    Keys({KeyEvent::Key(KeyCode::End)});
    EXPECT_EQ(field->caretPosition, 19);
}

TEST_F(InputFieldTest, ClipboardCommandsAndTyping) {
    Set("secret", 0, 6);
    Keys({KeyEvent::Key(KeyCode::C, EventModifiers::Control)});
    EXPECT_EQ(engine::android::System::Clipboard(), "secret");
    field->inputType = engine::RichInputField::InputType::Password;
    Keys({KeyEvent::Key(KeyCode::C, EventModifiers::Control)});
    EXPECT_EQ(engine::android::System::Clipboard(), "");
    field->inputType = engine::RichInputField::InputType::Standard;

    // Shift with the command modifier is no copy; Command is no command modifier here.
    engine::android::System::SetClipboard("keep");
    Keys({KeyEvent::Key(KeyCode::C, EventModifiers::Control | EventModifiers::Shift, U'C'),
          KeyEvent::Key(KeyCode::C, EventModifiers::Command, U'c')});
    EXPECT_EQ(field->text(), "Cc");
    EXPECT_EQ(engine::android::System::Clipboard(), "keep");

    Set("ab", 2);
    Keys({KeyEvent::Key(KeyCode::V, EventModifiers::Control)});
    EXPECT_EQ(field->text(), "abkeep");
    Keys({KeyEvent::Command(KeyEvent::Type::ExecuteCommand, "SelectAll"),
          KeyEvent::Key(KeyCode::X, EventModifiers::Control)});
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(engine::android::System::Clipboard(), "abkeep");

    // A single-line field ignores tabs and line breaks; a character the font lacks is not typed.
    label->missingGlyphs = U"\u00e9";
    Keys({KeyEvent::Char(U'\t'), KeyEvent::Char(U'\r'), KeyEvent::Char(U'x'), KeyEvent::Char(U'\u00e9'),
          KeyEvent::Char(0x7F)});
    EXPECT_EQ(field->text(), "x");
    Keys({KeyEvent::Key(KeyCode::Return), KeyEvent::Char(U'y')});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(KeyEvents::Pending(), 1u) << "events after the finish stay queued";
    KeyEvents::Reset();
}

TEST_F(InputFieldTest, UpAndDownFollowTheLaidOutLines) {
    field->lineType = engine::RichInputField::LineType::MultiLineNewline;
    Set("abcd\nef\nghij", 1);
    field->UpdateLabel();
    struct Move {
        KeyCode key;
        int from, to;
    };
    for (const Move& m :
         {Move{KeyCode::DownArrow, 1, 6},  // the character of the next line at the same x
          Move{KeyCode::DownArrow, 6, 9}, Move{KeyCode::DownArrow, 9, 12},  // from the last line to the end
          Move{KeyCode::DownArrow, 3, 8},  // nothing that far right: the line after's start
          Move{KeyCode::UpArrow, 9, 6}, Move{KeyCode::UpArrow, 3, 0}}) {  // from the first line to the start
        field->caretPosition = field->selectionEnd = m.from;
        Keys({KeyEvent::Key(m.key)});
        EXPECT_EQ(field->caretPosition, m.to) << "from " << m.from;
    }
    field->caretPosition = field->selectionEnd = 12;
    Keys({KeyEvent::Key(KeyCode::Return, EventModifiers::None, U'\n')});
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field->text(), "abcd\nef\nghij\n");

    field->lineType = engine::RichInputField::LineType::SingleLine;
    Set("abc", 1);
    Keys({KeyEvent::Key(KeyCode::UpArrow)});
    EXPECT_EQ(field->caretPosition, 0);
    Keys({KeyEvent::Key(KeyCode::DownArrow)});
    EXPECT_EQ(field->caretPosition, 3);
}

TEST_F(InputFieldTest, ShorterTextPullsTheCaretAndSelectionBack) {
    // A script's text, the limiter's trim and a quiet set each shorten the text under a caret at its end.
    auto* limit = field->sceneObject()->AddComponent<UICharLimit>();
    for (int way = 0; way < 3; ++way) {
        Set("abcdefghijkl", 12, way == 2 ? 10 : 12);
        if (way == 0) field->SetText("ab");
        if (way == 1) {
            limit->CharLimit = 2;
            field->EndEdit();
            limit->CharLimit = 0;
        }
        if (way == 2) field->SetTextWithoutNotify("ab");
        EXPECT_EQ(field->caretPosition, 2) << "way " << way;
        EXPECT_EQ(field->selectionEnd, 2) << "way " << way;
        Keys({KeyEvent::Key(KeyCode::Backspace)});
        EXPECT_EQ(field->text(), "a") << "way " << way;
    }
}

TEST(CharLimitTest, AFieldOutlivingItsLimiterRaisesNothingIntoIt) {
    engine::World::Reset();
    auto* field = engine::SceneObject::Create("Name")->AddComponent<engine::RichInputField>();
    auto* limitObject = engine::SceneObject::Create("Limit");
    auto* limit = limitObject->AddComponent<UICharLimit>();
    limit->_input = engine::Handle<engine::RichInputField>(field);
    limit->CharLimit = 2;
    limit->OnEnable();
    const size_t withLimiter = field->onEndEdit.listenerCount();
    engine::DestroyImmediate(limitObject);
    EXPECT_EQ(field->onEndEdit.listenerCount(), withLimiter - 1);
    field->SetText("abcdef");
    field->EndEdit();  // with the listener left behind this called into the freed limiter
    EXPECT_EQ(field->text(), "abcdef");
    engine::World::Reset();
}

TEST(CharLimitTest, EditingEndsWithTheTextTrimmed) {
    engine::World::Reset();
    auto* go = engine::SceneObject::Create("Name");
    auto* field = go->AddComponent<engine::RichInputField>();
    auto* limit = go->AddComponent<UICharLimit>();
    limit->SetCharLimit(10);
    EXPECT_EQ(field->characterLimit, 10);
    field->characterLimit = 20;
    limit->SetCharLimit(5);
    EXPECT_EQ(field->characterLimit, 20) << "never lowered";
    limit->CharLimit = 10;
    field->SetText("abcdefghijkl");
    field->EndEdit();
    EXPECT_EQ(field->text(), "abcdefghij");
    limit->CharLimit = 0;
    field->SetText("abcdefghijkl");
    field->EndEdit();
    EXPECT_EQ(field->text(), "abcdefghijkl");
    engine::World::Reset();
}

}  // namespace
