#pragma once
// The Android side's answers for a headless run, read from "AndroidReplies.json" in the package folder:
//   {"GetChannel": {"int": 5}, "GetVersion": {"text": "1.0"}, "CheckAndroidPermission": {"fail": "why"},
//    "Login": {"messages": [{"object": "YarvSDKEventHandler", "method": "LoginHandler", "text": "{...}"}]}}
// A package without the file runs with an Android side that answers nothing.

#include <string>

namespace app {

// Scripts the activity stand-in from the file; false (after an error in the log) when it cannot be used.
bool LoadAndroidReplies(const std::string& packageDir);

}  // namespace app
