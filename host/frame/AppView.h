#pragma once
// A development view that keeps the text of the update messages it hears.

#include <string>

#include "host/frame/Base.h"

namespace LuaFramework {

class AppView : public View {
public:
    void Awake() override;
    void OnMessage(const IMessage& message) override;

    void UpdateMessage(const std::string& data) { message = data; }
    void UpdateExtract(const std::string& data) { message = data; }
    void UpdateDownload(const std::string& data) { message = data; }
    void UpdateProgress(const std::string& data) { message = data; }

    // The last text heard.
    std::string message;
};

}  // namespace LuaFramework
