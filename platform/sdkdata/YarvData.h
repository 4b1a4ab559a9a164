#pragma once
// The record exchanged with the Android side of the platform SDK, and the protocol's tables. Values the
// client sets are texts; values read from a reply keep the type the JSON reader gave them. The JSON text is
// compact and ASCII: every character outside 32-126 travels as a lowercase \u escape, so a Chinese role name
// reaches the Android side as escapes. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace YarvGame::Platform {

using AttMapType = nlohmann::ordered_json;  // a JSON object; keys keep their first place

// The two conversions on their own.
class YarvDataParser {
public:
    // The empty text for no map.
    static std::string Serialize(const AttMapType* map);
    // An empty map for an absent or empty text and for a text that is not one JSON object. Numbers without a
    // decimal point are read as integers, others as floating-point numbers.
    static AttMapType Deserialize(std::optional<std::string_view> text);
};

class YarvData {
public:
    YarvData() = default;

    // An absent value is stored as the empty text.
    void SetData(const std::string& name, std::optional<std::string> value);
    void SetBool(const std::string& name, bool value);
    void SetInt(const std::string& name, int32_t value);
    // The JSON array text of the texts (an absent array counts as empty) as one text value.
    void SetStringArray(const std::string& name, const std::optional<std::vector<std::string>>& values);

    bool Has(const std::string& name) const;
    // The value's text form: integers in decimal, booleans "True" / "False", null or absent the empty text.
    std::string GetData(const std::string& name) const;
    // The text form parsed as a 32-bit integer; FormatException for an absent or non-integer value,
    // OverflowException outside the 32-bit range.
    int32_t GetInt(const std::string& name) const;
    bool GetBool(const std::string& name) const;
    // 0 for an absent or unreadable value.
    float GetFloat(const std::string& name) const;

    AttMapType& AttMap() { return map_; }
    const AttMapType& AttMap() const { return map_; }

    std::string DataToString() const;
    // Replaces the whole content; an absent or empty text gives an empty record.
    void StringToData(std::optional<std::string_view> text);

    // The text form of one JSON value as GetData gives it.
    static std::string TextOf(const nlohmann::ordered_json& value);

private:
    AttMapType map_ = AttMapType::object();
};

// The attribute names of the SDK protocol. "orgin_price" and "isVip" are spelled as the protocol has them.
struct AttName {
    static constexpr const char* APP_NAME = "app_name";
    static constexpr const char* APP_KEY = "app_key";
    static constexpr const char* APP_ID = "app_id";
    static constexpr const char* CHANNEL_ID = "channel_id";
    static constexpr const char* SUB_CHANNEL_ID = "sub_channel_id";
    static constexpr const char* CHANNEL_NAME = "channel_name";
    static constexpr const char* USER_NAME = "user_name";
    static constexpr const char* USER_ID = "user_id";
    static constexpr const char* SESSION_ID = "session_id";
    static constexpr const char* ACCOUNT_TYPE = "account_type";
    static constexpr const char* ACCESS_TOKEN = "access_token";
    static constexpr const char* ROLE_ID = "role_id";
    static constexpr const char* ROLE_NAME = "role_name";
    static constexpr const char* ROLE_LEVEL = "role_level";
    static constexpr const char* ROLE_CREATE_TIME = "role_create_time";
    static constexpr const char* ROLE_LEVELUP_TIME = "role_levelup_time";
    static constexpr const char* ROLE_POWER = "role_power";
    static constexpr const char* ROLE_EXP = "role_exp";
    static constexpr const char* ZONE_ID = "zone_id";
    static constexpr const char* ZONE_NAME = "zone_name";
    static constexpr const char* SERVER_ID = "server_id";
    static constexpr const char* SERVER_NAME = "server_name";
    static constexpr const char* SAVED_BALANCE = "saved_balance";
    static constexpr const char* VIP_LEVEL = "vip_level";
    static constexpr const char* IS_VIP = "isVip";
    static constexpr const char* LEVEL = "level";
    static constexpr const char* TYPE = "type";
    static constexpr const char* PARTY_NAME = "party_name";
    static constexpr const char* PAY_TYPE = "pay_type";
    static constexpr const char* REAL_PRICE = "real_price";
    static constexpr const char* ORGIN_PRICE = "orgin_price";
    static constexpr const char* ITEM_COUNT = "item_count";
    static constexpr const char* GOODS_NUM = "goods_num";
    static constexpr const char* ITEM_ID = "item_id";
    static constexpr const char* ITEM_LOCAL_ID = "item_local_id";
    static constexpr const char* ITEM_SERVER_ID = "item_server_id";
    static constexpr const char* ITEM_NAME = "item_name";
    static constexpr const char* ITEM_DESC = "item_desc";
    static constexpr const char* BILL_NUMBER = "bill_number";
    static constexpr const char* GIFT_ID = "gift_id";
    static constexpr const char* RATIO = "ratio";
    static constexpr const char* COIN_NUM = "coin_num";
    static constexpr const char* CP_CALLBACK_URL = "cp_callback_url";
    static constexpr const char* DATA_TYPE = "data_type";
    static constexpr const char* EXTRA_PARAMS = "extra_params";
    static constexpr const char* LANGUAGE_NAME = "language_name";
    static constexpr const char* RESULT_CODE = "result_code";
    static constexpr const char* RESULT_MSG = "result_msg";
    static constexpr const char* DEBUG_MODE = "debug_mode";
    static constexpr const char* CHANNEL_CODE = "channel_code";
    static constexpr const char* CHANNEL_MSG = "channel_msg";
    static constexpr const char* GOODS_INFO = "goods_info";
    static constexpr const char* EVENT_NAME = "event_name";
    static constexpr const char* EVENT_MSG = "event_msg";
    static constexpr const char* SDK_CONFIG_ID = "sdk_config_id";
    static constexpr const char* SDK_TYPE = "sdk_type";
    static constexpr const char* SDK_VERSION = "sdk_version";
    static constexpr const char* FILE_SERVER_URL = "file_server_url";
    static constexpr const char* RESERVED_PARAM_1 = "reserved_param_1";
    static constexpr const char* RESERVED_PARAM_2 = "reserved_param_2";
    static constexpr const char* RESERVED_PARAM_3 = "reserved_param_3";
};

struct ErrorCode {
    static constexpr int32_t FAILURE = -100;
    static constexpr int32_t SUCCESS = 100;
    static constexpr int32_t INIT_FAILURE = 101;
    static constexpr int32_t LOGIN_CANCEL = 201;
    static constexpr int32_t LOGIN_FAILURE = 202;
    static constexpr int32_t LOGIN_OTHER = 203;
    static constexpr int32_t SWITCH_FAILURE = 301;
    static constexpr int32_t EXIT_COMFIRM = 401;
    static constexpr int32_t EXIT_CANCEL = 402;
    static constexpr int32_t EXIT_GAME_OWN = 403;
    static constexpr int32_t PAY_FAILURE = 501;
    static constexpr int32_t PAY_CANCEL = 502;
    static constexpr int32_t PAY_PAYING = 503;
    static constexpr int32_t PAY_NOCALLBACK = 504;
    static constexpr int32_t PAY_OTHER = 505;
};

// Data-type numbers of the protocol. The role-data uploads send texts of their own (YarvSDKMgr).
enum class DataType : int32_t {
    ENTER_GAME = 1,
    CREATE_ROLE,
    ROLE_LEVEL_UP,
    EXIT_GAME,
    COMPLETE_TUTORIAL,
    CREATE_ORDER,
    PAY_SUCCESS,
    VIP_LEVEL_UP,
    FRISTE_CHARGE,
    REVIEW_GAME_INIT,
    REVIEW_GAME_INIT_FINISH,
    REVIEW_SDK_INIT,
    REVIEW_SDK_INIT_FINISH,
    REVIEW_SPLASH_START,
    REVIEW_SPLASH_END,
    REVIEW_SDK_ENTER,
    REVIEW_SDK_ENTER_FINISH,
    REVIEW_CLICK_ENTER_GAME,
    REVIEW_ENTER_MAIN_HUD,
    REVIEW_CLICK_EVENT,
    REVIEW_ENTER_PAGE_EVENT,
    REVIEW_PAY_ITEM,
    REVIEW_CALL_SDK,
    REVIEW_CALL_SDK_SUCC,
    REVIEW_CALL_SDK_FAIL,
    REVIEW_EXIT_GAME,
};

enum class PayType : int32_t { NATIVE = 1, THIRD = 2 };

struct Constant {
    static constexpr const char* EVENT_HANDLER_NAME = "YarvSDKEventHandler";
};

// Plugin names and action texts of the plugin-message channel. Two action texts end in a blank, as the
// Android side expects them.
struct PluginsAttrName {
    static constexpr const char* YARV_PUSH = "PUSH";
    static constexpr const char* YARV_PUSH_INIT = "INIT";
    static constexpr const char* YARV_PUSH_SETDEBUG = "SETDEBUGMODEL";
    static constexpr const char* YARV_PUSH_GETTOKEN = "GETTPNSTOKEN";
    static constexpr const char* YARV_PUSH_BINDACCOUNT = "BINDACCOUNT";
    static constexpr const char* YARV_PUSH_BINDTAG = "BINDTAG";
    // Its own action text, not the binding one: an unbind sent as a bind would bind the account.
    static constexpr const char* YARV_PUSH_UNBINDACCOUNT = "UNBINDACCOUNT";
    static constexpr const char* YARV_PUSH_UNBINDTAG = "UNBINDTAG";
    static constexpr const char* YARV_PUSH_CLEARAllACCOUNT = "CLEARALLACCOUNT";
    static constexpr const char* YARV_PUSH_CLEARAllTAG = "CLEARALLTAG";
    static constexpr const char* YARV_PUSH_PUSHLOCALNOTICE = "ADDLOCALNOTICE";
    static constexpr const char* YARV_PUSH_REMOVEONENOTIFICATIONWITHID = "REMOVELOCALNOTICE";
    static constexpr const char* YARV_PUSH_REMOVEALLNOTIFICATION = "REMOVEALLNOTICE ";
    static constexpr const char* YARV_PUSH_GOTOAPPSYSTEMSETTING = "GOTOAPPSYSTEMSETTING ";
    static constexpr const char* YARV_SHARE = "SHARE";
    static constexpr const char* YARV_SHARE_GETPRIVACYRIGHTS = "GETPRIVACYRIGHTS";
    static constexpr const char* YARV_SHARE_POPUPMENU = "POPUPMENU";
    static constexpr const char* YARV_SHARE_POPONLYSHARE = "POPONLYSHARE";
    static constexpr const char* YARV_STATISTICS = "STATISTICS";
    static constexpr const char* YARV_STATISTICS_USER_ID = "GET_USER_IDENTIFY";
    static constexpr const char* YARV_STATISTICS_DEVICE_ID = "GET_DEVICE_ID";
    static constexpr const char* YARV_STATISTICS_SUPER_PROPERTIES = "SET_SUPER_PROPERTIES";
    static constexpr const char* YARV_STATISTICS_LOGIN = "SET_USER_LOGIN_ID";
    static constexpr const char* YARV_STATISTICS_LOGOUT = "LOGIN_OUT";
    static constexpr const char* YARV_STATISTICS_TRACK = "TRACK";
};

// The same text with the values of the login token, session id, extra parameters and device id masked, for
// log lines that show a whole reply or record. Plain text is kept; a broken object or array is masked whole.
std::string MaskSecrets(std::string_view json);

}  // namespace YarvGame::Platform
