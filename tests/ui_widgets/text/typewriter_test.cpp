// The typewriter: reveal times with stop and speed commands, tags that do not count, reported command
// errors, the effect tag trailing the newest characters, and the finish callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "tests/support/ManualClock.h"
#include "ui_widgets/text/DramaWordPlay.h"

namespace {

using YarvGame::UIWidgets::CmdTypeEnum;
using YarvGame::UIWidgets::DramaWordPlay;

class TypewriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        auto* go = engine::SceneObject::Create("Story");
        label = go->AddComponent<engine::RichText>();
        play = go->AddComponent<DramaWordPlay>();
        play->onPlayFinished = [this] { finishedAt.push_back(now); };
    }
    void TearDown() override { engine::World::Reset(); }

    // Frames of 10 ms until the play ends (or `seconds` pass); the time each visible count was reached.
    void Run(float seconds) {
        int shown = label->maxVisibleCharacters();
        for (int frame = 0; frame < int(seconds * 100); ++frame) {
            now += 0.01;  // the time of the frame being stepped, as the callbacks see it
            engine::Player::Step(0.01f);
            const int visible = label->maxVisibleCharacters();
            if (visible != shown && visible <= label->textInfo().characterCount) revealed.push_back(now);
            shown = visible;
            if (!play->playing() && frame > 2) break;
        }
    }
    // Gaps between reveals, to the nearest frame.
    std::vector<int> Gaps(double start) const {
        std::vector<int> out;
        double previous = start;
        for (double t : revealed) {
            out.push_back(int(std::lround((t - previous) * 100)));
            previous = t;
        }
        return out;
    }

    testsupport::ScopedManualClock clock;
    engine::RichText* label = nullptr;
    DramaWordPlay* play = nullptr;
    double now = 0;
    std::vector<double> revealed;
    std::vector<double> finishedAt;
};

TEST_F(TypewriterTest, AStopPausesBeforeTheCharacterItPrecedes) {
    play->PlayDrama(std::string("abcde<cmd=stop value=2>fghij"), 10.0f);
    EXPECT_EQ(label->text(), "abcdefghij");
    Run(5.0f);
    ASSERT_EQ(revealed.size(), 10u);
    // The first is 0.1 s after the frame in which the text was laid out.
    EXPECT_EQ(Gaps(revealed[0] - 0.1), (std::vector<int>{10, 10, 10, 10, 10, 200, 10, 10, 10, 10}));
    ASSERT_EQ(finishedAt.size(), 1u);
    EXPECT_EQ(std::lround((finishedAt[0] - revealed.back()) * 100), 10);
    EXPECT_EQ(label->maxVisibleCharacters(), 99999);
    EXPECT_EQ(play->currentIndex, 0);
    EXPECT_FALSE(play->playing());
}

TEST_F(TypewriterTest, ASpeedCommandAppliesFromItsCharacterAndStays) {
    play->PlayDrama(std::string("<cmd=speed value=20>abc"), 5.0f);
    Run(3.0f);
    ASSERT_EQ(revealed.size(), 3u);
    EXPECT_EQ(Gaps(revealed[0] - 0.05), (std::vector<int>{5, 5, 5}));
    ASSERT_EQ(finishedAt.size(), 1u);
    EXPECT_EQ(std::lround((finishedAt[0] - revealed.back()) * 100), 5);
    EXPECT_FLOAT_EQ(play->speed, 20.0f);
}

TEST_F(TypewriterTest, TagsDoNotCountAndBadValuesAreReported) {
    engine::ScopedLogCapture log;
    play->PlayDrama(std::string("<b>ab</b><cmd=stop value=1><cmd=stop value=2%>cd<cmd= speed  value=.5>e"), 10.0f);
    EXPECT_EQ(label->text(), "<b>ab</b>cde");
    ASSERT_EQ(play->commands().size(), 2u);
    EXPECT_EQ(play->commands()[0].index, 2);
    EXPECT_EQ(play->commands()[1].cmdType, CmdTypeEnum::speed);
    EXPECT_EQ(play->commands()[1].index, 4);
    EXPECT_FLOAT_EQ(play->commands()[1].value, 0.5f);
    EXPECT_EQ(log->Texts(engine::LogLevel::Error), std::vector<std::string>{"ParseInputText error,value error:2%"});
    Run(8.0f);
    EXPECT_EQ(Gaps(revealed[0] - 0.1), (std::vector<int>{10, 10, 100, 10, 200}));
    EXPECT_EQ(DramaWordPlay::GetNoCmdText("x<cmd=stop value=1>y<i>z</i>"), "xy<i>z</i>");
}

// The tag rules as backtracking patterns: the reference the one-pass scan must agree with on short texts.
struct ReferenceTags {
    std::regex command{R"(<cmd=([\s\S]+?) value=(\d*\.?\d+%?)>)"};
    std::regex plain{R"(<(?!cmd=[\s\S]+? value=\d*\.?\d+%?>)[\s\S]+?>)"};
};

TEST_F(TypewriterTest, TagsAreFoundAsThePatternsFindThem) {
    const ReferenceTags reference;
    const std::vector<std::string> pieces = {"<cmd=", " value=", "<", ">", "1", "25", ".", "%", "stop", "x", " "};
    std::mt19937 random(7);
    engine::ScopedLogCapture log;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = int(random() % 12);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        SCOPED_TRACE(text);
        EXPECT_EQ(DramaWordPlay::GetNoCmdText(text), std::regex_replace(text, reference.command, ""));

        const std::string pure = std::regex_replace(text, reference.plain, "");
        std::vector<std::pair<int, float>> expected;
        size_t previous = 0, shown = 0;  // the text before each command, without the commands
        for (auto it = std::sregex_iterator(pure.begin(), pure.end(), reference.command); it != std::sregex_iterator();
             ++it) {
            shown += size_t(it->position(0)) - previous;
            previous = size_t(it->position(0) + it->length(0));
            const std::string value = (*it)[2].str();
            if (value.back() != '%') expected.emplace_back(int(shown), std::stof(value));  // "%" is reported
        }
        play->PlayDrama(text, 10.0f);
        std::vector<std::pair<int, float>> got;
        for (const auto& c : play->commands()) got.emplace_back(c.index, c.value);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].first, expected[k].first);
            EXPECT_FLOAT_EQ(got[k].second, expected[k].second);
        }
    }
}

TEST_F(TypewriterTest, AnOpeningBeforeTensOfThousandsOfCharactersIsScannedAsThePatternsRead) {
    // A backtracking pattern overflowed the stack on these; the tags come out as the patterns define them.
    const std::string filler(60000, 'a');
    const std::string command = "<cmd=stop value=1>b";
    struct Case {
        std::string text, withoutCommands;
        size_t commands;
    };
    for (const Case& c : {
             Case{"<" + filler, "<" + filler, 0},                  // never closed: plain text
             Case{"<" + filler + command, "<" + filler + "b", 0},  // one plain tag up to the command's ">"
             Case{"<cmd=" + filler + command, "b", 1},             // a command whose name runs on
             Case{"<cmd=x value=" + filler + command, "b", 1},     // the first " value=" has no number
             Case{filler + "<" + command, filler + "<b", 0},       // a stray "<" takes the command into a plain tag
         }) {
        EXPECT_EQ(DramaWordPlay::GetNoCmdText(c.text), c.withoutCommands) << c.text.substr(0, 16);
        play->PlayDrama(c.text, 10.0f);
        EXPECT_EQ(play->commands().size(), c.commands) << c.text.substr(0, 16);
    }
}

TEST_F(TypewriterTest, AnEmptyTextEndsWithoutCallbacksAndShowAllTextCallsBack) {
    play->PlayDrama(std::string(""), 10.0f);
    Run(1.0f);
    EXPECT_TRUE(finishedAt.empty());
    EXPECT_FALSE(play->playing());

    play->PlayDrama(std::string("abcdef"), 1.0f);
    Run(1.5f);
    play->ShowAllText();
    EXPECT_EQ(finishedAt.size(), 1u);
    EXPECT_EQ(label->maxVisibleCharacters(), 99999);
    EXPECT_FALSE(play->playing());

    // A speed of 0 sets the text at once, without a call back.
    play->PlayDrama(std::string("x<cmd=stop value=1>y"), 0.0f);
    EXPECT_EQ(label->text(), "xy");
    EXPECT_EQ(finishedAt.size(), 1u);
}

TEST_F(TypewriterTest, TheEffectTrailsTheNewestCharactersAndLeavesNoTag) {
    auto material = engine::Material::Create("Glow", nullptr);
    play->textEffectMaterial = engine::Handle<engine::Material>(material.get());
    play->effectCount = 3;
    play->PlayDrama(std::string("abcdef"), 10.0f);
    std::vector<std::string> texts;
    int shown = 0;
    for (int frame = 0; frame < 200 && (play->playing() || frame < 2); ++frame) {
        engine::Player::Step(0.01f);
        if (label->maxVisibleCharacters() != shown) texts.push_back(label->text());
        shown = label->maxVisibleCharacters();
    }
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[0], "<material=\"Glow\">abcdef");
    EXPECT_EQ(texts[3], "a<material=\"Glow\">bcdef");
    EXPECT_EQ(texts[5], "abc<material=\"Glow\">def");
    EXPECT_EQ(label->text(), "abcdef");
}

}  // namespace
