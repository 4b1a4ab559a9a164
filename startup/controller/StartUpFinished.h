#pragma once
// The bridge a relogin failure can take into the scripts' own failure module, beside the entry module's
// go-back call.

#include <cstdint>

namespace YarvGame::StartUp {

class StartUpFinished {
public:
    // Calls "EventImplement.ReloginFail".OnFail(flag) in the facade's script state. Raises
    // engine::Exception when there is no state or the module cannot be loaded as a table.
    static void Relogin_ReloginVerifyFail(int32_t flag);
    static void OnStartUpFinished() {}
};

}  // namespace YarvGame::StartUp
