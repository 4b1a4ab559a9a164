// The startup/ rows of the reachability check (Rows.h).

#include "tests/app/reachable/Rows.h"

namespace reachable {

ComponentRows StartupComponentRows() {
    return {
        // The loading screen's saved values are the engine's, taken when it is enabled.
        {.type = "UI_Loading_Update",
         .fields = {{"_oldTimeSlice", "", nullptr, "taken from the engine when the screen is enabled"},
                    {"_oldBufferSize", "", nullptr, "taken from the engine when the screen is enabled"}}},
        {.type = "UILoginServerOption"},
        {.type = "TextImageDownloaderHelper"},
    };
}

ScriptRows StartupScriptRows() { return {}; }

}  // namespace reachable
