/*
 * Gives each start-up and login failure a fixed number that can be logged or shown in the message
 * box. Within a step's range the tens digit groups codes of one operation, and gaps leave room for
 * more. The numbers are compared as ranges in places, so the position of a new code matters as
 * well as its being unused.
 */
#pragma once
// The codes of start-up and login failures, grouped by step: 101xx logo and language, 103xx version
// location and web configuration, 105xx resources, 107xx login. Some are defined for the server's
// tables and raised nowhere in the client.

#include <cstdint>

namespace YarvGame::StartUp {

// Holds plain int32_t constants rather than an enum, so a code goes without a cast into the
// message callbacks, whose code parameter has that type.
class StartUpErrorCode {
public:
    static constexpr int32_t NONE = 0;

    static constexpr int32_t LOGO_LOAD_ERROR = 10101;
    static constexpr int32_t LOGO_SHOW_ERROR = 10102;
    static constexpr int32_t LANGUAGE_INIT1_ERROR = 10111;
    static constexpr int32_t LANGUAGE_INIT2_ERROR = 10112;

    static constexpr int32_t CLEAR_CACHE_ERROR = 10301;
    // Logged by StartUpModule::ClearCache when the jump back to step 2 cannot be started.
    static constexpr int32_t CLEAR_CACHE_GOSTEP2_ERROR = 10302;
    static constexpr int32_t LOAD_WEB_SERVER_URL_ERROR = 10303;
    static constexpr int32_t NETWORK_NOT_REACHABLE = 10304;
    static constexpr int32_t DOWNLOAD_PACKAGE_CONFIG_FAIL = 10311;
    static constexpr int32_t DOWNLOAD_PRODUCT_CONFIG_FAIL = 10312;
    static constexpr int32_t DOWNLOAD_GROUP_CONFIG_FAIL = 10313;
    static constexpr int32_t DOWNLOAD_SERVERLIST_CONFIG_FAIL = 10314;
    static constexpr int32_t DOWNLOAD_NOTICE_CONFIG_FAIL = 10315;
    static constexpr int32_t DOWNLOAD_WEB_CONFIG_FAIL = 10316;
    // The number is 10320 plus the suffix, so suffix 3 gives 10323. The nine codes run up to
    // 10329.
    static constexpr int32_t DOWNLOAD_OTHER_CONFIG_FAIL_1 = 10321;
    static constexpr int32_t DOWNLOAD_OTHER_CONFIG_FAIL_2 = 10322;
    static constexpr int32_t DOWNLOAD_OTHER_CONFIG_FAIL_3 = 10323;
    static constexpr int32_t DOWNLOAD_OTHER_CONFIG_FAIL_4 = 10324;
    static constexpr int32_t DOWNLOAD_OTHER_CONFIG_FAIL_5 = 10325;
    static constexpr int32_t DOWNLOAD_OTHER_CONFIG_FAIL_6 = 10326;
    static constexpr int32_t DOWNLOAD_OTHER_CONFIG_FAIL_7 = 10327;
    static constexpr int32_t DOWNLOAD_OTHER_CONFIG_FAIL_8 = 10328;
    static constexpr int32_t DOWNLOAD_OTHER_CONFIG_FAIL_9 = 10329;
    static constexpr int32_t DOWNLOAD_CLIENT_VERSION_FAIL = 10351;
    // Raised nowhere; the upper end of the codes the message box words as a configuration download failure.
    static constexpr int32_t DOWNLOAD_FILE_LIST_FAIL = 10352;

    static constexpr int32_t DOWNLOAD_AB_COMMON_FAIL = 10501;
    static constexpr int32_t RESOURCE_COMMON_ERROR = 10502;

    static constexpr int32_t LOGIN_ACCOUNT_PASSWORD_EMPTY = 10701;
    // Three connection groups share one order in their last digit: 1 connect error, 2 timeout, 3
    // cancel, 4 closed. A timeout is thus 10712 in login verification, 10722 in role sync and
    // 10742 in game verification.
    static constexpr int32_t LOGIN_VERIFY_CONNECT_ERROR = 10711;
    static constexpr int32_t LOGIN_VERIFY_TIMEOUT = 10712;
    static constexpr int32_t LOGIN_VERIFY_CANCEL = 10713;
    static constexpr int32_t LOGIN_VERIFY_CLOSED = 10714;
    static constexpr int32_t LOGIN_VERIFY_FAILED_PARAM_ERROR = 10715;
    static constexpr int32_t LOGIN_VERIFY_FAILED_PASSWORD_ERROR = 10716;
    // Follows 10716 directly in the list but not in number: 10717 and 10718 are unassigned.
    static constexpr int32_t LOGIN_VERIFY_FAILED_NUMLIMIT_ERROR = 10719;
    static constexpr int32_t LOGIN_VERIFY_FAILED_UNKNOWED_ERROR = 10720;
    static constexpr int32_t LOGIN_ROLES_SYNC_CONNECT_ERROR = 10721;
    static constexpr int32_t LOGIN_ROLES_SYNC_TIMEOUT = 10722;
    static constexpr int32_t LOGIN_ROLES_SYNC_CANCEL = 10723;
    static constexpr int32_t LOGIN_ROLES_SYNC_CLOSED = 10724;
    static constexpr int32_t LOGIN_ROLES_SYNC_ERROR = 10725;
    static constexpr int32_t LOGIN_SET_ZONE_ERROR = 10731;
    static constexpr int32_t GAME_VERIFY_CONNECT_ERROR = 10741;
    static constexpr int32_t GAME_VERIFY_TIMEOUT = 10742;
    static constexpr int32_t GAME_VERIFY_CANCEL = 10743;
    static constexpr int32_t GAME_VERIFY_CLOSED = 10744;
    static constexpr int32_t GAME_VERIFY_FAILED_PARAM_ERROR = 10745;
    static constexpr int32_t GAME_VERIFY_FAILED_VERIFY_ERROR = 10746;
    static constexpr int32_t GAME_VERIFY_FAILED_OVERLOAD_ERROR = 10747;
    static constexpr int32_t GAME_VERIFY_FAILED_SEQ_ERROR = 10748;
    static constexpr int32_t GAME_VERIFY_FAILED_UNKNOWN_ERROR = 10749;
    // The order differs from the logout kinds in MessageType. There replace is 22 and kick-out 23,
    // while here kick-out is 10762 and replace 10763, so neither value can be had from the other
    // by adding an offset.
    static constexpr int32_t LOGOUT_REASON_SERVER_CLOSE = 10761;
    static constexpr int32_t LOGOUT_REASON_KICKOUT = 10762;
    static constexpr int32_t LOGOUT_REASON_REPLACE = 10763;
    static constexpr int32_t LOGOUT_REASON_UNKNOWN = 10764;
    // From here each group starts with its parameter error on 1 and its unknown error on 2: 10771
    // and 10772 for listing roles, 10781 and 10782 for creating one, 10791 and 10792 for entering
    // the game.
    static constexpr int32_t LIST_ROLE_FAILED_PARAM_ERROR = 10771;
    static constexpr int32_t LIST_ROLE_FAILED_UNKNOWN_ERROR = 10772;
    static constexpr int32_t LIST_ROLE_FAILED_SERVER_OVERLOAD = 10773;
    static constexpr int32_t CREATE_ROLE_FAILED_PARAM_ERROR = 10781;
    static constexpr int32_t CREATE_ROLE_FAILED_UNKNOWN_ERROR = 10782;
    static constexpr int32_t ENTER_GAME_FAILED_PARAM_ERROR = 10791;
    static constexpr int32_t ENTER_GAME_FAILED_UNKNOWN_ERROR = 10792;
};

}  // namespace YarvGame::StartUp
