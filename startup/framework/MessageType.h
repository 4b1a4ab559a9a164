#pragma once
// The kinds of start-up message that travel with an error code to the start-up message box.

#include <cstdint>
#include <string>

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

// The kind's name as the logs and the scripts' panels know it; an unlisted value gives its number.
std::string MessageTypeName(MessageType type);

}  // namespace YarvGame::StartUp
