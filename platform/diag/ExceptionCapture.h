#pragma once
// Remembers the names of the last object pools made by name (each loads its template from a bundle) and,
// when an error log names a known bundle corruption, prints them as one error line, so that a damaged
// bundle in the field can be told from the log. Off until the scripts switch it on and the downloaded web
// configuration allows it. Main thread only.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/log/Log.h"
#include "engine/ui/Reporter.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::Device {

// Regular expressions compiled when the list is set, not for every error line they are tried on. A
// pattern that does not compile is reported then, and never matches.
class PatternList {
public:
    PatternList(std::initializer_list<std::string> patterns) { *this = std::vector<std::string>(patterns); }
    PatternList& operator=(std::vector<std::string> patterns);
    PatternList& operator=(std::initializer_list<std::string> patterns) {
        return *this = std::vector<std::string>(patterns);
    }
    const std::vector<std::string>& patterns() const { return patterns_; }
    // Whether any pattern is found in `text`.
    bool Search(const std::string& text) const;

private:
    std::vector<std::string> patterns_;
    std::vector<std::regex> compiled_;
};

class YarvExceptionCapture {
public:
    // Pool names, oldest first.
    static inline std::deque<std::string> abQueue;
    static inline bool isOpenCapture = false;
    static inline int32_t abMaxCount = 10;
    // Regular expressions, tried in order.
    static inline PatternList exceptionInfoList{"The file 'none' is corrupted", "Position out of bounds!"};
    // Set while the name list is printed: that line comes back through the log viewer.
    static inline bool isPrintDuring = false;

    // The web configuration's `exception_switch`; empty counts as off.
    static inline engine::Slot<int32_t()> exceptionSwitch{"YarvExceptionCapture.exceptionSwitch", "yarv_startup_steps"};

    static void InitExceptionCapture(bool isCapture, int32_t count);
    static void Clear();
    static void Add(const std::string& abName);
    static void CaptureLog(const std::string& condition, const std::string& stackTrace, engine::LogLevel type);
    static void PrintAB();
    // The log viewer on the scene object "Reporter"; nullptr without the object or the component.
    static engine::Reporter* GetReporter();

    // Back to the defaults with an empty queue (tests, teardown).
    static void Reset();

private:
    static inline engine::Handle<engine::Reporter> reporter_;
    static inline uint32_t listener_ = 0;
};

}  // namespace YarvGame::Device
