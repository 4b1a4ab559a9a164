#pragma once
// The kinds of start-up message that travel with an error code to the start-up message box.

#include <cstdint>

namespace YarvGame::StartUp {

enum class MessageType : int32_t {
    None = 1,
    Unknown = 2,
    NetworkError = 3,
    NetNotReachable = 4,
    VerifyErrorLoginParam = 5,
    VerifyErrorLoginPassword = 6,
    VerifyErrorGameVerify = 9,
    VerifyErrorGameReverify = 10,
    VerifyErrorGameRelogin = 11,
    VerifyErrorGameOverload = 12,
    VerifyErrorRoleSync = 13,
    CreateRoleErrorParam = 18,
    CreateRoleErrorUnknown = 19,
    SDKLoginError = 20,
    LogoutClose = 21,
    LogoutReplace = 22,
    LogoutKickOut = 23,
    LogoutUnknown = 24,
};

}  // namespace YarvGame::StartUp
