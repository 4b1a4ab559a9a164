/*
 * Runs the two halves of the language set-up as sub-steps, and the second half also as a plain
 * call with a callback. Each goes through RunLanguageHalf, which logs the start, does the work and
 * turns an exception into a log line and a false result. On true the caller finishes its step or
 * runs its callback; on false it does neither.
 */
#include "startup/steps/LanguageSteps.h"

#include <exception>
#include <string>

#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/log/Log.h"
#include "startup/framework/StartUpErrorCode.h"

namespace YarvGame::StartUp {

namespace {

const std::string kRule(90, '-');

// Runs one half of the language set-up; true when it went through. A failure is logged with the step's
// text and code (none for the step-less form) and the caller stays where it is.
template <typename Work>
bool RunLanguageHalf(const std::string& startLine, const std::string& endLine, const std::string& errorText,
                     int32_t code, Work work) {
    try {
        engine::Log::Info(startLine + kRule);
        work();
        engine::Log::Info(endLine + kRule);
        return true;
    } catch (const std::exception& e) {
        const std::string error = errorText + engine::DescribeException(e);
        if (code != 0)
            engine::Log::Error(engine::Format("{0},错误码：{1}", error, code));
        else
            engine::Log::Error(error);
        return false;
    }
}

constexpr const char* kStep2Start = "[Login.Step2]第二步，初始化多语言系统C#部分";
constexpr const char* kStep2End = "[Login.Step2]初始化多语言系统C#部分完成";
constexpr const char* kStep2Error = "[Login.Step2]初始化多语言系统C#部分错误，原因：";
constexpr const char* kStep6Start = "[Login.Step6]第六步，初始化多语言系统json部分";
constexpr const char* kStep6End = "[Login.Step6]初始化多语言系统json部分完成";
constexpr const char* kStep6Error = "[Login.Step6]初始化多语言系统json部分错误，原因：";

}  // namespace

void SubStepLanSystem1::Start() {
    StartUpSubStep::Start();
    // The copied shared pointer keeps the configuration alive for the whole of Init1, even if the
    // member is replaced meanwhile. The lambda may borrow it by reference because RunLanguageHalf
    // calls it before returning.
    auto group = languageConfigGroup;
    if (!RunLanguageHalf(kStep2Start, kStep2End, kStep2Error, StartUpErrorCode::LANGUAGE_INIT1_ERROR,
                         [&] { Language::LanguageModule::Instance().Init1(group); }))
        return;
    FinishAndPause();
}

void SubStepLanSystem2::Start() {
    StartUpSubStep::Start();
    if (!RunLanguageHalf(kStep6Start, kStep6End, kStep6Error, StartUpErrorCode::LANGUAGE_INIT2_ERROR,
                         [] { Language::LanguageModule::Instance().Init2(); }))
        return;
    FinishAndPause();
}

void StartLanguageSystem2::Start(StepEndCallBack callBack) {
    if (!RunLanguageHalf(kStep6Start, kStep6End, kStep6Error, 0, [] { Language::LanguageModule::Instance().Init2(); }))
        return;
    // The callback has its own try block because the table half has already logged its end by now.
    // An error here is still logged with the step 6 error text, but without a code.
    try {
        if (callBack) callBack();
    } catch (const std::exception& e) {
        engine::Log::Error(kStep6Error + engine::DescribeException(e));
    }
}

}  // namespace YarvGame::StartUp
