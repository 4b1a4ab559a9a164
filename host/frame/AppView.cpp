/*
 * Subscribes to four update messages on Awake and turns the body of each into text; all four store
 * it in the same field, so a newer message replaces the older text.
 */
#include "host/frame/AppView.h"

#include "host/frame/NotiConst.h"

namespace LuaFramework {

void AppView::Awake() {
    RegisterMessage(this, {NotiConst::UPDATE_MESSAGE, NotiConst::UPDATE_EXTRACT, NotiConst::UPDATE_DOWNLOAD,
                           NotiConst::UPDATE_PROGRESS});
}

void AppView::OnMessage(const IMessage& msg) {
    // A body that yields no text counts as an empty string.
    const std::string text = Message::BodyText(msg.Body()).value_or(std::string());
    const std::string& name = msg.Name();
    if (name == NotiConst::UPDATE_MESSAGE)
        UpdateMessage(text);
    else if (name == NotiConst::UPDATE_EXTRACT)
        UpdateExtract(text);
    else if (name == NotiConst::UPDATE_DOWNLOAD)
        UpdateDownload(text);
    else if (name == NotiConst::UPDATE_PROGRESS)
        UpdateProgress(text);
}

}  // namespace LuaFramework
