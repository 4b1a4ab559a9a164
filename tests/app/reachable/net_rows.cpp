// The net/ rows of the reachability check (Rows.h): the network endpoint's component, and the file-server
// tool and the thread-downloader registry the scripts call.

#include "tests/app/reachable/Rows.h"

namespace reachable {

ComponentRows NetComponentRows() {
    return {
        {.type = "Net",
         .leftOut = "the endpoint's component, made by Net.Instance on its own persistent object at run time; no "
                    "template carries it"},
    };
}

ScriptRows NetScriptRows() {
    return {
        {"YarvGame.Network.MultiThreadDownloadMgr",
         {"Add", "Remove", "IsExistDownload", "ForceDispose", "Clear", "downloadDict"}},
        {"YarvGame.Network.FTPTool",
         {"New", "SetUsrPwd", "UploadStr", "UploadStrSync", "Upload", "UploadAsync", "Download", "Credentials"}},
        {"YarvGame.Network.NetworkCredential", {"UserName", "Password"}},
    };
}

}  // namespace reachable
