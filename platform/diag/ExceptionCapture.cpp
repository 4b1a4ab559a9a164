/*
 * Ties two event sources together: the pool module reports names through Add, and the log viewer
 * reports lines through CaptureLog, which tries the patterns and prints the queued names on a
 * match. InitExceptionCapture hooks both up and Clear unhooks them; while isOpenCapture is false,
 * Add and CaptureLog return without effect. The state is static, so there is one queue, one
 * listener and one pattern list for the whole process.
 */
#include "platform/diag/ExceptionCapture.h"

#include <algorithm>
#include <utility>

#include "assets/pool/PoolModule.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Device {

// patterns_ keeps the list as given, while compiled_ holds only what compiled. The two can differ
// in length, so an index into one is not an index into the other.
PatternList& PatternList::operator=(std::vector<std::string> patterns) {
    patterns_ = std::move(patterns);
    compiled_.clear();
    compiled_.reserve(patterns_.size());
    for (const std::string& pattern : patterns_) {
        try {
            compiled_.emplace_back(pattern);
        } catch (const std::regex_error& e) {
            engine::Log::Warning("YarvExceptionCapture: the pattern \"" + pattern + "\" is not a regular expression (" +
                                 e.what() + "); it is left out");
        }
    }
    return *this;
}

// A match anywhere in the text is enough. A list that is empty, or in which nothing compiled,
// finds nothing.
bool PatternList::Search(const std::string& text) const {
    return std::any_of(compiled_.begin(), compiled_.end(),
                       [&](const std::regex& r) { return std::regex_search(text, r); });
}

void YarvExceptionCapture::InitExceptionCapture(bool isCapture, int32_t count) {
    if (!isCapture || !exceptionSwitch || exceptionSwitch() == 0) return;
    engine::Log::Info("YarvExceptionCapture.InitExceptionCapture开启了异常捕捉");
    isOpenCapture = true;
    // Below one would keep no name at all and make Add drop from an empty queue.
    abMaxCount = std::max<int32_t>(count, 1);
    if (engine::Reporter* viewer = GetReporter()) {
        // A second call must not hear every line twice.
        if (engine::Reporter* old = reporter_.Get()) old->onCaptureLog.RemoveListener(listener_);
        listener_ = viewer->onCaptureLog.AddListener(&YarvExceptionCapture::CaptureLog);
        reporter_ = viewer;
    }
    if (PoolModule* pools = ResourceModule::GetPoolModule()) pools->RegisterCustomEvent(&YarvExceptionCapture::Add);
}

// The queue is kept, so PrintAB can still list the names after capture is off; Reset is what
// empties it.
void YarvExceptionCapture::Clear() {
    if (!isOpenCapture) return;
    isOpenCapture = false;
    if (engine::Reporter* viewer = reporter_.Get()) viewer->onCaptureLog.RemoveListener(listener_);
    reporter_ = nullptr;
    listener_ = 0;
    if (PoolModule* pools = ResourceModule::GetPoolModule()) pools->UnRegisterCustomEvent();
}

void YarvExceptionCapture::Add(const std::string& abName) {
    if (!isOpenCapture) return;
    // A name already queued keeps its old place. With abMaxCount 2, adding A, B, A, C leaves B, C:
    // the second A is ignored and C pushes out the first.
    if (std::find(abQueue.begin(), abQueue.end(), abName) != abQueue.end()) return;
    while (!abQueue.empty() && static_cast<int32_t>(abQueue.size()) >= abMaxCount) abQueue.pop_front();
    abQueue.push_back(abName);
}

void YarvExceptionCapture::CaptureLog(const std::string& condition, const std::string&, engine::LogLevel type) {
    if (type != engine::LogLevel::Error) return;
    if (!isOpenCapture || isPrintDuring) return;
    if (exceptionInfoList.Search(condition)) {
        isPrintDuring = true;
        PrintAB();
    }
    isPrintDuring = false;
}

void YarvExceptionCapture::PrintAB() {
    if (abQueue.empty()) return;
    std::string line = "AB资源异常名单:";
    for (const std::string& name : abQueue) line += "#" + name;
    engine::Log::Error(line);
}

engine::Reporter* YarvExceptionCapture::GetReporter() {
    engine::SceneObject* object = engine::SceneObject::Find("Reporter");
    return object ? object->GetComponent<engine::Reporter>() : nullptr;
}

void YarvExceptionCapture::Reset() {
    if (engine::Reporter* viewer = reporter_.Get()) viewer->onCaptureLog.RemoveListener(listener_);
    reporter_ = nullptr;
    listener_ = 0;
    abQueue.clear();
    isOpenCapture = false;
    abMaxCount = 10;
    exceptionInfoList = {"The file 'none' is corrupted", "Position out of bounds!"};
    isPrintDuring = false;
}

YARV_LUA_PUBLISH(YarvExceptionCapture) {
    engine::LuaClass<YarvExceptionCapture>("YarvExceptionCapture")
        .Static("InitExceptionCapture", &YarvExceptionCapture::InitExceptionCapture)
        .Static("Clear", &YarvExceptionCapture::Clear)
        .Static("PrintAB", &YarvExceptionCapture::PrintAB);
}

}  // namespace YarvGame::Device
