/*
 * Gives each message kind a readable name, spelled like its enumerator; renaming an enumerator
 * means changing its string by hand.
 */
#include "startup/framework/MessageType.h"

namespace YarvGame::StartUp {

std::string MessageTypeName(MessageType type) {
    // There is no default case, so compilers that check enum switches can warn when a new kind has
    // no name here.
    switch (type) {
        case MessageType::None: return "None";
        case MessageType::Unknown: return "Unknown";
        case MessageType::NetworkError: return "NetworkError";
        case MessageType::NetNotReachable: return "NetNotReachable";
        case MessageType::VerifyErrorLoginParam: return "VerifyErrorLoginParam";
        case MessageType::VerifyErrorLoginPassword: return "VerifyErrorLoginPassword";
        case MessageType::VerifyErrorGameVerify: return "VerifyErrorGameVerify";
        case MessageType::VerifyErrorGameReverify: return "VerifyErrorGameReverify";
        case MessageType::VerifyErrorGameRelogin: return "VerifyErrorGameRelogin";
        case MessageType::VerifyErrorGameOverload: return "VerifyErrorGameOverload";
        case MessageType::VerifyErrorRoleSync: return "VerifyErrorRoleSync";
        case MessageType::CreateRoleErrorParam: return "CreateRoleErrorParam";
        case MessageType::CreateRoleErrorUnknown: return "CreateRoleErrorUnknown";
        case MessageType::SDKLoginError: return "SDKLoginError";
        case MessageType::LogoutClose: return "LogoutClose";
        case MessageType::LogoutReplace: return "LogoutReplace";
        case MessageType::LogoutKickOut: return "LogoutKickOut";
        case MessageType::LogoutUnknown: return "LogoutUnknown";
    }
    // Reached by numbers cast to the enum without an enumerator of their own. The enum skips 7 and
    // 8, for example, so a 7 comes back as "7".
    return std::to_string(static_cast<int32_t>(type));
}

}  // namespace YarvGame::StartUp
