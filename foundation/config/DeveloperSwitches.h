#pragma once
// Whether this build honours the switches that grant developer access (marker files, debug prices,
// the clock rule of the log viewer). Only builds made with the developer-switches option do; release
// builds ignore them and say so once in the log.
namespace YarvGame {

#ifdef YARV_DEVELOPER_SWITCHES
inline constexpr bool kDeveloperSwitches = true;
#else
inline constexpr bool kDeveloperSwitches = false;
#endif

}  // namespace YarvGame
