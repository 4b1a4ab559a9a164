/*
 * Keeps the client's account, role and payment state and turns game events into calls on
 * YarvSDKMgr. OnSDKLoginGame fills userAttr and the role hooks fill roleAttr; Upload and Pay then
 * combine both with live player values into a YarvData record. OnPlayerLogin has to run before
 * OnRoleLogin if the role's creation time is to reach the uploads. This state sits in static
 * fields, while the singleton holds only the receiver's controller and the pay address found in
 * the web configuration. Reset clears both kinds.
 */
#include "platform/sdk/SDKManager.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "engine/android/AndroidBridge.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "foundation/client/Client.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/DeveloperSwitches.h"
#include "foundation/json/JsonManager.h"
#include "host/mirror/Mirror.h"
#include "net/packet/HeartBeat.h"
#include "platform/analytics/ThinkingBridging.h"

namespace YarvGame::Platform {
namespace {

using Attr = YarvSDKMgr::AttrName;
using Mirror::Player;

// Keys into the player's value table. The level and VIP keys also decide which changes
// OnValueChanged reports.
constexpr uint32_t kLevelKey = 5;
constexpr uint32_t kPowerKey = 6;
constexpr uint32_t kVipKey = 17;
constexpr uint32_t kBalanceKey = 1;

// A function-local static is built on first use, so the lock exists even when Instance is called
// during static initialisation.
std::mutex& CreationLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<SDKManager>& InstanceSlot() {
    static std::unique_ptr<SDKManager> instance;
    return instance;
}

// Reads the live player at the moment of the call, unlike the role data, which is a snapshot in
// roleAttr.
std::string PlayerValue(uint32_t key) { return std::to_string(Player::Self().GetValues().GetValue(key)); }

// Guild id 0 means the player has no guild; the guild mirror is then left unread and the name is
// empty.
std::string GuildName() {
    Player& player = Player::Self();
    return player.GuildId != 0 ? Mirror::Guild::Self().name : std::string();
}

const char* DataTypeOf(UploadType type) {
    switch (type) {
        case UploadType::CreateRole: return YarvSDKMgr::CREATE_ROLE;
        case UploadType::EnterGame: return YarvSDKMgr::ENTER_GAME;
        case UploadType::RoleLevelUp: return YarvSDKMgr::ROLE_LEVEL_UP;
        case UploadType::ExitGame: return YarvSDKMgr::EXIT_GAME;
        case UploadType::CompleteTutorial: return YarvSDKMgr::COMPLETE_TUTORIAL;
        case UploadType::PaySuccess: return YarvSDKMgr::PAY_SUCCESS;
        case UploadType::VipLevelUp: return YarvSDKMgr::VIP_LEVEL_UP;
        case UploadType::ChangeLanguage: return YarvSDKMgr::CHANGE_LANGUAGE;
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return "";
}

// The text form of an item value; ArgumentException when the item lacks it.
std::string ItemText(const nlohmann::ordered_json& item, const char* key) {
    // Lookup by find, so a missing key becomes an exception that names it and the item is not
    // altered.
    auto it = item.find(key);
    if (it == item.end()) throw engine::ArgumentException(std::string("the pay item has no \"") + key + "\"");
    return YarvData::TextOf(*it);
}

// Accepts the text only if the whole of it is a number: "6.99" gives 6.99, while "6.99 USD" stops
// at the space and an empty text converts nothing, so both throw FormatException.
float ParsePrice(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof sets errno on a range error but never clears it, so an old ERANGE would otherwise
    // reject a good price.
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin || *end != '\0') throw engine::FormatException("not a decimal number: \"" + text + "\"");
    if (errno == ERANGE) throw engine::OverflowException("outside the range of a price: \"" + text + "\"");
    return value;
}

}  // namespace

// Log text only: the fields follow each other without separators, as in
// "roleId:7roleLevel:3roleName:", so it is not meant to be parsed back.
std::string RoleAttribute::ToString() const {
    return fmt::format("roleId:{0}roleLevel:{1}roleName:{2}roleCT:{3}roleLUT:{4}", roleId, roleLevel, roleName, roleCT,
                       roleLUT);
}

// Creates the manager and its receiver under the lock. When the manager exists but its controller
// handle no longer holds one, only the receiver is made anew, so a cached pay address survives.
// The returned reference is valid until Reset destroys the manager.
SDKManager& SDKManager::Instance() {
    std::lock_guard guard(CreationLock());
    auto& instance = InstanceSlot();
    if (!instance || !instance->controller_) {
        engine::SceneObject* object = engine::SceneObject::Create(YarvSDKMgr::SDK_RECEIVER);
        SDKEventController* controller = object->AddComponent<SDKEventController>();
        // The receiver has to outlive scene changes, because the manager keeps a handle to its
        // controller.
        engine::DontDestroyOnLoad(object);
        if (!instance) instance = std::make_unique<SDKManager>();
        instance->controller_ = controller;
        engine::World::RegisterReset("platform.SDKManager", [] { SDKManager::Reset(); });
    }
    return *instance;
}

// Goes through Instance, so merely asking for the controller creates the receiver if there is
// none.
SDKEventController* SDKManager::SDKController() { return Instance().controller_.Get(); }

// The static fields outlive the instance and have to be cleared one by one; a new static field
// needs its line here. The cached pay address goes with the instance, and -1 makes the channel
// numbers be asked for again.
void SDKManager::Reset() {
    InstanceSlot().reset();
    _channelId = -1;
    _subChannelId = -1;
    _channelName.reset();
    loginSDKCBInfo.reset();
    _loginCallback = nullptr;
    _loginFailCallback = nullptr;
    isInitRetry = isInitSucc = isLogoutSucc = isSwitchAcc = false;
    hasReceiveRelogin = isShouldRelogin = logoutDoNotNeedRep = false;
    payCallback = nullptr;
    userAttr.reset();
    roleAttr.reset();
    SDKHelperMgr::Reset();
}

void SDKManager::Init() { YarvSDKMgr::Inst().Init(); }

// Starts the login at once when the SDK is initialised. Otherwise it sets isInitRetry, to record
// that a login is waiting, and starts the initialisation again. Calling without a callback keeps
// the one stored earlier.
void SDKManager::Login(Callback loginCallback) {
    // The first value tells whether the callback is missing, so "False" means that one was passed.
    engine::Log::InfoF("Login--->{0},{1}", loginCallback ? "False" : "True", isInitSucc ? "True" : "False");
    isShouldRelogin = false;
    hasReceiveRelogin = false;
    if (loginCallback) _loginCallback = std::move(loginCallback);
    if (isInitSucc) {
        isInitRetry = false;
        YarvSDKMgr::Inst().Login();
    } else {
        isInitRetry = true;
        YarvSDKMgr::Inst().Init();
    }
}

void SDKManager::SetLoginFailedListener(Callback callBack) { _loginFailCallback = std::move(callBack); }

// Fires at most once for each SetLoginFailedListener.
void SDKManager::InvokeLoginFailCallback() {
    if (!_loginFailCallback) return;
    // The callback is taken out and the field cleared before the call, so it may register a new
    // listener without that being wiped afterwards. The explicit nullptr is needed because a
    // moved-from std::function has an unspecified state.
    auto callback = std::move(_loginFailCallback);
    _loginFailCallback = nullptr;
    callback();
}

// Clears what belongs to one login round. Unlike Reset it keeps the initialisation result, the
// user and role data, the channel values, the login failure listener and the pay callback.
void SDKManager::Initialize() {
    loginSDKCBInfo.reset();
    _loginCallback = nullptr;
    isLogoutSucc = false;
    isSwitchAcc = false;
    isShouldRelogin = false;
    hasReceiveRelogin = false;
    logoutDoNotNeedRep = false;
}

// Clears isLogoutSucc first, so a success left from an earlier logout cannot be taken for the
// answer to this one.
void SDKManager::Logout() {
    isLogoutSucc = false;
    logoutDoNotNeedRep = false;
    CommonLogout();
}

// The flag is set before the SDK is called, so it already holds when the reply is handled.
void SDKManager::LogoutDoNotNeedRep() {
    logoutDoNotNeedRep = true;
    CommonLogout();
}

void SDKManager::CommonLogout() {
    YarvSDKMgr::Inst().Logout();
    ThinkingBridging::OnLogout();
}

void SDKManager::ExitGame() {
    engine::Log::Info("ExitGame--->");
    YarvSDKMgr::Inst().ExitGame();
}

// Replaces the whole user record, which later uploads and orders read, and ends any pending
// relogin. The id and name are logged, the token is not.
void SDKManager::OnSDKLoginGame(const std::string& id, const std::string& name, const std::string& token) {
    engine::Log::Info("user_id:" + id);
    engine::Log::Info("user_name:" + name);
    userAttr = UserAttribute{id, name, token};
    hasReceiveRelogin = false;
    isShouldRelogin = false;
    loginSDKCBInfo.reset();
}

// Stores only the creation time, making an otherwise empty role record if there is none;
// OnRoleLogin fills in the rest and carries this time over.
void SDKManager::OnPlayerLogin(uint64_t ct) {
    if (!roleAttr) roleAttr = RoleAttribute{};
    roleAttr->roleCT = std::to_string(ct);
    engine::Log::Info("OnPlyerLogin-->" + roleAttr->ToString());
}

void SDKManager::OnRoleCreate(uint64_t roleId, const std::string& name, uint64_t ct) {
    // A new role starts at level 1 with no level-up time. The record has to be set before Upload,
    // which reads it.
    roleAttr = RoleAttribute{roleId, 1, name, std::to_string(ct), ""};
    Upload(UploadType::CreateRole);
    engine::Log::Info("OnRoleCreate-->" + roleAttr->ToString());
}

void SDKManager::OnRoleLogin() {
    Player& player = Player::Self();
    // The player's data read here supplies no creation time, so it is saved from the old record
    // before that is replaced; without a record it stays empty.
    const std::string ct = roleAttr ? roleAttr->roleCT : std::string();
    roleAttr = RoleAttribute{player.Id, player.GetValues().GetValue(kLevelKey), player.NickName, ct, ""};
    Upload(UploadType::EnterGame);
    engine::Log::Info("OnRoleLogin-->" + roleAttr->ToString());
}

// Here value is the level before the change, and the new one is read from the player. With value 5
// and a current level of 6 the difference is 1 and the rise is uploaded; 6 against 6 gives 0 and
// returns, as does a drop. Other keys are ignored.
void SDKManager::OnValueChanged(uint32_t key, int64_t value, int32_t) {
    UploadType type;
    if (key == kLevelKey && value >= 1)
        type = UploadType::RoleLevelUp;
    else if (key == kVipKey && value >= 1)
        type = UploadType::VipLevelUp;
    else
        return;
    Player& player = Player::Self();
    const int64_t current = player.GetValues().GetValue(key);
    if (current - value < 1) return;  // the first setting of a level is no level-up
    const std::string ct = roleAttr ? roleAttr->roleCT : std::string();
    roleAttr =
        RoleAttribute{player.Id, current, player.NickName, ct, std::to_string(Network::ServerTime::GetCurTime())};
    Upload(type);
}

// The order id travels as the bill number. Without role data nothing is uploaded.
void SDKManager::OnPaySuccess(const std::string& orderId) {
    if (roleAttr) Upload(UploadType::PaySuccess, orderId);
}

void SDKManager::OnTutorialComplete() { Upload(UploadType::CompleteTutorial); }

// Builds one record for every upload type; only PaySuccess uses extraParams. Without a user the
// account fields are empty, and without a role the id and level are "0". Power, VIP level, guild
// and balance come from the live player, but the role's name and level from roleAttr, so callers
// refresh that first.
void SDKManager::Upload(UploadType type, const std::string& extraParams) {
    YarvData data;
    if (type == UploadType::PaySuccess) data.SetData(Attr::BILL_NUMBER, extraParams);
    data.SetData(Attr::DATA_TYPE, DataTypeOf(type));
    data.SetData(Attr::USER_ID, userAttr ? userAttr->userId : "");
    data.SetData(Attr::USER_NAME, userAttr ? userAttr->userName : "");
    data.SetData(Attr::SESSION_ID, userAttr ? userAttr->userToken : "");
    data.SetData(Attr::SERVER_ID, std::to_string(Client::Zone));
    data.SetData(Attr::SERVER_NAME, Client::ZoneName);
    const RoleAttribute role = roleAttr.value_or(RoleAttribute{});
    data.SetData(Attr::ROLE_ID, std::to_string(role.roleId));
    data.SetData(Attr::ROLE_NAME, role.roleName);
    data.SetData(Attr::ROLE_LEVEL, std::to_string(role.roleLevel));
    data.SetData(Attr::ROLE_LEVELUP_TIME, role.roleLUT);
    data.SetData(Attr::ROLE_CREATE_TIME, role.roleCT);
    data.SetData(Attr::ROLE_POWER, PlayerValue(kPowerKey));
    data.SetData(Attr::VIP_LEVEL, PlayerValue(kVipKey));
    data.SetData(Attr::PARTY_NAME, GuildName());
    data.SetData(Attr::SAVED_BALANCE, PlayerValue(kBalanceKey));
    YarvSDKMgr::Inst().UploadGameInfo(data);
}

// Stores the callback before checking the item, so it replaces an earlier one even when the item
// is refused. The pay type then selects a short order without a price or the full one.
void SDKManager::Pay(const std::string& itemData, PayCallback callback) {
    payCallback = std::move(callback);
    nlohmann::ordered_json item;
    try {
        item = Json::JsonManager::Deserialize<nlohmann::ordered_json>(itemData);
    } catch (const std::exception& e) {
        throw engine::ArgumentException(std::string("the pay item is no JSON object: ") + e.what());
    }
    // Valid JSON may still be an array or a plain number, which has no keys to read.
    if (!item.is_object()) throw engine::ArgumentException("the pay item is no JSON object");

    const std::string payType = ItemText(item, "pay_type");
    YarvData order;
    order.SetData(Attr::PAY_TYPE, payType);
    order.SetData(Attr::SERVER_ID, std::to_string(Client::Zone));
    order.SetData(Attr::SERVER_NAME, Client::ZoneName);
    order.SetData(Attr::USER_ID, userAttr ? userAttr->userId : "");
    const RoleAttribute role = roleAttr.value_or(RoleAttribute{});
    order.SetData(Attr::ROLE_ID, std::to_string(role.roleId));
    order.SetData(Attr::ROLE_NAME, role.roleName);
    order.SetData(Attr::ROLE_LEVEL, std::to_string(role.roleLevel));
    order.SetData(Attr::SAVED_BALANCE, PlayerValue(kBalanceKey));
    // These two types need no key but pay_type, so an item without id or amount is accepted here.
    if (payType == YarvSDKMgr::EXTRA || payType == YarvSDKMgr::EXTRA2) {
        YarvSDKMgr::Inst().PayItem(order);
        return;
    }

    // Every key is read before anything is sent, so a short item sends nothing.
    const std::string id = ItemText(item, "id");
    const std::string localId = ItemText(item, "item_local_id");
    const std::string desc = ItemText(item, "desc");
    const std::string ratio = ItemText(item, "ratio");
    const std::string count = ItemText(item, "count");
    const std::string name = ItemText(item, "name");
    const std::string goodsInfo = ItemText(item, "goods_info");

    float price = 0;
    try {
        const DebugConfig* debug = DebugConfig::Instance();
        // A debug price would let anyone pay less: only builds with developer switches honour it.
        if (kDeveloperSwitches && debug && debug->pay_debug_flag) {
            price = ParsePrice(debug->pay_debug_flag_value);
            engine::Log::Warning("[SDKManager] debug price " + debug->pay_debug_flag_value + " in place of the item's");
        } else {
            price = ParsePrice(ItemText(item, "amount"));
        }
    } catch (const engine::ArgumentException&) {
        // A missing amount reaches the caller like any other missing key; the handler below would
        // otherwise swallow it.
        throw;
    } catch (const std::exception& e) {
        // Any other failure, such as an amount that is no number, ends the payment here with a log
        // line and no order sent.
        engine::Log::Error(std::string("商品价格获取失败，无法支付：") + e.what());
        return;
    }

    order.SetData(Attr::ITEM_ID, id);
    order.SetData(Attr::ITEM_LOCAL_ID, localId);
    // Seven significant digits hide the float's rounding: 6.99 is stored as about 6.9899998 and
    // still goes out as "6.99".
    order.SetData(Attr::REAL_PRICE, fmt::format("{:.7g}", price));
    order.SetData(Attr::ITEM_DESC, desc);
    order.SetData(Attr::RATIO, ratio);
    order.SetData(Attr::ITEM_COUNT, count);
    order.SetData(Attr::ITEM_NAME, name);
    order.SetData(Attr::VIP_LEVEL, PlayerValue(kVipKey));
    order.SetData(Attr::BILL_NUMBER, goodsInfo);
    // Pay is static but the address is cached in the instance, hence the call through Instance.
    order.SetData(Attr::CP_CALLBACK_URL, Instance().PayCallbackUrl());
    YarvSDKMgr::Inst().PayItem(order);
}

// Searches the channel list for the base channel first, then for the package's own, each with the
// current SDK id. An entry with an empty address does not end the search: if the base channel's is
// empty and the own channel has one, the latter is returned. An empty result is cached if an entry
// matched; without a match the next call searches again.
std::string SDKManager::PayCallbackUrl() {
    if (cachedPayUrl) return *cachedPayUrl;
    if (!SDKServices::webChannels) return {};
    const std::vector<WebChannel> channels = SDKServices::webChannels();
    std::vector<int> candidates{Client::BaseChannel()};
    // The own channel is added only when it differs, so the list is not searched twice for one
    // number.
    if (Client::Channel() != candidates.front()) candidates.push_back(Client::Channel());
    const int sdkId = Client::SDKID();
    for (int candidate : candidates) {
        for (const auto& entry : channels) {
            if (entry.channel_id == candidate && entry.sdk_id == sdkId) {
                cachedPayUrl = entry.pay_callback_url;
                break;
            }
        }
        if (cachedPayUrl && !cachedPayUrl->empty()) break;
    }
    return cachedPayUrl.value_or(std::string());
}

// Maps the game's function names to the SDK's own. Copying text is done through the Android
// clipboard instead and uses the first argument only; an unknown name, or a copy without
// arguments, does nothing.
void SDKManager::CustomFunc(const std::string& funcName, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) engine::Log::InfoF("args[{0}]:{1}", i, args[i]);
    const char* sdkFunction = nullptr;
    if (funcName == FuncName::open_support)
        sdkFunction = "showGameService";
    else if (funcName == FuncName::open_user_center)
        sdkFunction = "showUserCenter";
    else if (funcName == FuncName::show_agreement)
        sdkFunction = "showAgreement";
    else if (funcName == FuncName::show_private)
        sdkFunction = "showPrivate";
    if (sdkFunction) {
        YarvSDKMgr::Inst().DoAnyFunction(sdkFunction, "");
    } else if (funcName == FuncName::copy_string && !args.empty()) {
        engine::android::System::SetClipboard(args.front());
    }
}

// Asks the SDK once and keeps the answer. Since -1 marks "not asked yet", an answer of -1 is asked
// for again on the next call.
int32_t SDKManager::ChannelId() {
    if (_channelId == -1) _channelId = YarvSDKMgr::Inst().channelId();
    return _channelId;
}

int32_t SDKManager::SubChannelId() {
    if (_subChannelId == -1) _subChannelId = YarvSDKMgr::Inst().subChannelId();
    return _subChannelId;
}

// An optional rather than an empty text marks the unasked state, so an empty name is kept as an
// answer too.
std::string SDKManager::ChannelName() {
    if (!_channelName) _channelName = YarvSDKMgr::Inst().GetChannelName();
    return *_channelName;
}

}  // namespace YarvGame::Platform
