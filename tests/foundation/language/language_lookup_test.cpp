/*
 * Checks how texts are found once a language is chosen. Init1 fixes the language and its bundle
 * texts; Init2 then reads the final table, which maps source text to translation, and the string
 * tables, which map a type and id to source text. A lookup by id goes through the string table
 * first and the final table second, and a text without a translation comes back unchanged. The
 * service and the text components sit on top of the same module. Failures while reading the final
 * table are logged, while those in the string tables end Init2 with an exception.
 */
#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "foundation/language/LanguageService.h"
#include "tests/foundation/language/LanguageFixture.h"

using namespace languagetest;
using engine::LogLevel;

namespace {

class LanguageTables : public LanguageTest {
protected:
    void SetUp() override {
        // The base must run first, because it resets the module and writes the allowed list that
        // Init1 reads below.
        LanguageTest::SetUp();
        // The final table is stored per variant and its ids are the source texts themselves. The
        // row for 好 would change 你好 if parts of a text were replaced, so it shows that only whole
        // texts are matched.
        source->languageTables[{"string/FinalString", "cn"}] =
            R"([["id","string"],["原文","译文"],["Hello {0}","你好 {0}"],["好","很好"]])";
        source->tables["normal/StringCommon"] =
            R"([["id","string"],[1,"原文"],[2,"没有翻译"],[3,"Hello {0}"],[7,"七"],[8,"{0} and {1}"]])";
        source->tables["normal/StringHint"] = R"([["id","string"],[1,"提示"]])";
        // Init2 is left to each test, so that a test can swap tables before they are read.
        Module().Init1(Group());  // Chinese, variant "cn"
    }
};

TEST_F(LanguageTables, LookupsByIdTypeAndText) {
    Module().Init2();
    // Id 1 gives 原文 in StringCommon, and the final table turns that into 译文.
    EXPECT_EQ(Module().GetConfigString("COMMON", 1), "译文");      // through the final table
    EXPECT_EQ(Module().GetConfigString("COMMON", 2), "没有翻译");  // not in it: itself
    EXPECT_EQ(Module().GetConfigString("HINT", 1), "提示");
    EXPECT_EQ(Module().GetLanguageText("unknown"), "unknown");
    engine::ScopedLogCapture cap;
    // An unknown id and an unknown type both give ERROR_TEXT with a warning, so callers get a
    // visible text and no exception.
    EXPECT_EQ(Module().GetConfigString("COMMON", 99), "ERROR_TEXT");
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "[LanguageModule]在string config:COMMON 里找不到id: 99"));
    EXPECT_EQ(Module().GetConfigString("NOPE", 1), "ERROR_TEXT");
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "[LanguageModule]找不到string config类型 : NOPE"));
}

TEST_F(LanguageTables, ArgumentsAndFormatFailures) {
    Module().Init2();
    const engine::FormatArg one[] = {engine::FormatArg("世界")};
    // Id 3 gives "Hello {0}", which maps to "你好 {0}". That text is not an id in the final table,
    // so the second mapping leaves it alone. The argument goes in last, since a filled-in text
    // would no longer match any row.
    EXPECT_EQ(Module().GetConfigStringWithParam("COMMON", 3, one), "你好 世界");  // mapped twice, then formatted
    const engine::FormatArg two[] = {engine::FormatArg(1), engine::FormatArg(2.5)};
    EXPECT_EQ(Module().GetConfigStringWithParam("COMMON", 8, two), "1 and 2.5");
    engine::ScopedLogCapture cap;
    // A placeholder with no value does not throw: the unformatted text comes back in red markup,
    // and one warning lists the text and its arguments.
    EXPECT_EQ(Module().GetLanguageTextWithParam("{0} missing", {}),
              "<color=red>GetLanguageTextWithParam Error:{0} missing</color>");
    EXPECT_EQ(cap->Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "GetLanguageTextWithParam Error:{0} missing, ["));
    cap->Clear();
    EXPECT_EQ(Module().GetLanguageTextWithParam("bad {", one),
              "<color=red>GetLanguageTextWithParam Error:bad {</color>");
    EXPECT_EQ(cap->Count(LogLevel::Warning), 1u);
}

TEST_F(LanguageTables, BundleStrings) {
    // Works without Init2, since bundle texts come from the language's own configuration. The
    // backslash and n stored there must come out as a real line break.
    EXPECT_EQ(Module().GetBundleString(1), "第一行\n第二行");
    engine::ScopedLogCapture cap;
    EXPECT_EQ(Module().GetBundleString(-1), "ERROR_TEXT");
    // Chinese has two bundle texts, so 1 is the last valid id and 2 is just past the end.
    EXPECT_EQ(Module().GetBundleString(2), "ERROR_TEXT");
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "[LanguageModule]Bundle String ID不存在：2，语言：Chinese"));
    EXPECT_EQ(cap->Count(LogLevel::Warning), 2u);
}

TEST_F(LanguageTables, FinalTableFailureKeepsEarlierRowsAndGoesOn) {
    source->languageTables[{"string/FinalString", "cn"}] = R"([["id","string"],["a","A"],[5,"five"],["b","B"]])";
    engine::ScopedLogCapture cap;
    Module().Init2();
    // Ids in the final table must be texts. Reading stops at the numeric 5, so "a" stays and "b"
    // is never added.
    EXPECT_EQ(Module().FinalStringDict.size(), 1u);
    EXPECT_EQ(Module().GetLanguageText("a"), "A");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[ReadFinalTextAsset]string/FinalString error,id:5"));
    EXPECT_EQ(Module().GetConfigString("HINT", 1), "提示");  // the string tables were still read

    source->languageTables[{"string/FinalString", "cn"}] = R"([["id","string"],["a","A"],["a","again"]])";
    cap->Clear();
    Module().Init2();
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "error,id:a"));
    // A repeated id is an error too, and the first translation is kept.
    EXPECT_EQ(Module().GetLanguageText("a"), "A");

    source->languageTables.clear();
    cap->Clear();
    Module().Init2();
    // Init2 empties the dictionary before reading, so no translation from the previous run
    // survives when the table is gone.
    EXPECT_TRUE(Module().FinalStringDict.empty());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Localization Files Not Found :string/FinalString"));
}

TEST_F(LanguageTables, StringTableFailuresEndInit2) {
    // The repeated id 1 stops the read at the second row. Its message carries the table name and
    // the id.
    source->tables["normal/StringCommon"] = R"([["id","string"],[1,"one"],[1,"again"],[2,"two"]])";
    try {
        Module().Init2();
        FAIL();
    } catch (const engine::Exception& e) {
        EXPECT_STREQ(e.what(), "[LanguageModule]normal/StringCommon 格式错误, id：1");
    }
    EXPECT_EQ(Module().GetConfigString("COMMON", 1), "one");  // the rows before it stay
    // StringHint is configured after StringCommon, so the exception leaves it unread.
    EXPECT_EQ(Module().StringConfigDict.count("HINT"), 0u);   // later tables are not read

    // A table that cannot be found is both logged and thrown. The two texts differ by one colon,
    // so each is matched in its own form.
    source->tables.erase("normal/StringCommon");
    engine::ScopedLogCapture cap;
    try {
        Module().Init2();
        FAIL();
    } catch (const engine::Exception& e) {
        EXPECT_STREQ(e.what(), "[LanguageModule]string config文件为空或不存在：:normal/StringCommon");
    }
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[LanguageModule]string config文件为空或不存在：normal/StringCommon"));
}

TEST_F(LanguageTables, Init2SoftFailures) {
    engine::ScopedLogCapture cap;
    // The fixture has already run Init1, so only a new instance can show what Init2 does without
    // it: log and return.
    LanguageModule::ResetInstance();
    Module().Init2();
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "please call Init1 first"));
    auto group = Group();
    group->finalString.clear();
    Module().Init1(group);
    Module().Init2();
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[LanguageModule] FinalString can not be empty or null !!!"));
    group = Group();
    // Init1 accepts the second COMMON entry; only Init2, which builds the tables by type, throws
    // on it.
    group->configStrings.push_back({"COMMON", "Other"});
    Module().Init1(group);
    EXPECT_THROW(Module().Init2(), engine::DuplicateKeyException);
}

TEST_F(LanguageTables, ServiceTypesAndTheDeprecationReport) {
    Module().Init2();
    std::vector<std::string> chunks;
    // The hook is static and the lambda holds a reference to the local chunks, so it must be
    // cleared before this test ends.
    LanguageService::runChunk.Fill([&](const std::string& c) { chunks.push_back(c); });
    auto& service = LanguageService::Instance();
    EXPECT_EQ(service.GetLanguageText(TextType::INTERFACE, 7), "七");
    EXPECT_EQ(service.GetLanguageText(TextType::HINT, 1), "提示");
    EXPECT_TRUE(chunks.empty());
    engine::ScopedLogCapture cap;
    // A number that is neither INTERFACE nor HINT is read as COMMON, so id 7 still gives 七, but
    // the call is reported as an error and a traceback chunk is run.
    EXPECT_EQ(service.GetLanguageText(static_cast<TextType>(2), 7), "七");
    EXPECT_TRUE(cap->Contains(
        LogLevel::Error, "TextType.2is deprecated，ID：7, please use TextType.INTERFACE or TextType.HINT instead ."));
    const engine::FormatArg one[] = {engine::FormatArg("x")};
    EXPECT_EQ(service.GetLanguageTextWithParam(static_cast<TextType>(-1), 3, one), "你好 x");
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "TextType.-1 is deprecated，ID：3"));
    // One chunk for each of the two deprecated calls; the valid types ran none, as checked above.
    EXPECT_EQ(chunks,
              (std::vector<std::string>{"Debug.LogError(debug.traceback())", "Debug.LogError(debug.traceback())"}));
    EXPECT_EQ(LanguageService::GetStringType(static_cast<TextType>(9)), "COMMON");
    EXPECT_EQ(service.GetLanguageText("原文"), "译文");
    LanguageService::runChunk.Clear();
    // Clearing drops only the service. The next Instance call makes a new one, which finds the
    // translations still loaded in the module.
    LanguageService::Clear();
    EXPECT_FALSE(LanguageService::HasInstance());
    EXPECT_EQ(LanguageService::Instance().GetLanguageText("原文"), "译文");  // the module kept its state
    LanguageService::Clear();
}

TEST_F(LanguageTables, TextComponentsFilledWhenTheyStart) {
    Module().Init2();
    engine::World::Reset();
    engine::ScopedLogCapture cap;
    // The finder is global, so it is removed here in case something installed it earlier.
    LanguageText::SetTextFinder(nullptr);
    auto* plainObject = engine::SceneObject::Create("plain");
    auto* plain = plainObject->AddComponent<engine::Text>();
    plain->SetText("before");
    auto* noFinder = plainObject->AddComponent<LanguageText>();
    noFinder->ID = 1;
    noFinder->Type = "COMMON";
    // Components start during a step, so ID and Type must be set before it. The module is attached
    // even with no finder to write the text.
    engine::Player::Step(0.02f);
    EXPECT_EQ(plain->text(), "before");  // no finder installed: nothing set
    EXPECT_EQ(noFinder->Localization, &Module());

    // The first use of Inst also installs the finder that the components use.
    TextFinder::Inst();
    EXPECT_EQ(LanguageText::TextFinderInstalled(), &TextFinder::Inst());
    auto* richObject = engine::SceneObject::Create("rich");
    auto* rich = richObject->AddComponent<engine::RichText>();
    auto* alsoPlain = richObject->AddComponent<engine::Text>();
    auto* lt = richObject->AddComponent<LanguageText>();
    lt->ID = 1;
    lt->Type = "COMMON";
    auto* keep = plainObject->AddComponent<LanguageText>();
    // With ID -1 the component leaves before it even takes the module, hence the null Localization
    // below.
    keep->ID = -1;
    // This object has no text component at all, which must end in a logged error.
    auto* bare = engine::SceneObject::Create("bare")->AddComponent<LanguageText>();
    bare->ID = 7;
    bare->Type = "COMMON";
    engine::Player::Step(0.02f);
    EXPECT_EQ(rich->text(), "译文");  // the rich text wins
    EXPECT_EQ(alsoPlain->text(), "");
    // It also shows that noFinder, on the same object with ID 1, is not started again now that a
    // finder exists; it would have written 译文.
    EXPECT_EQ(plain->text(), "before");  // ID -1 keeps it
    EXPECT_EQ(keep->Localization, nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Can not find text component"));
    // The finder can also be used directly, with no LanguageText and no lookup: the text is set as
    // given.
    TextFinder::Inst().SetText(plainObject, "direct");
    EXPECT_EQ(plain->text(), "direct");
    engine::World::Reset();
}

}  // namespace
