/*
 * Chooses the text and voice language, loads the translated texts and answers lookups by id or
 * key, then publishes all of it to Lua. Init1 must come first: it stores the language group, the
 * allowed languages and the current choice, which Init2 needs to load the final texts of the
 * current variant and the string tables. A config string is found in two steps, from type and
 * integer id to a text in StringConfigDict, and from that text as key to the wording in
 * FinalStringDict. SetSavedLanguage changes the current config but leaves loaded texts alone, so
 * they follow a new language only after another Init2.
 */
#include "foundation/language/LanguageModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/common/Exceptions.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "foundation/config/ConfigSource.h"
#include "foundation/json/ConfigRow.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame::Language {

// Missing or null lists stay absent: the caller tells "not given" from "empty".
void from_json(const Json::JsonNode& j, AllowedLanguage& a) {
    // Without this check an array or a plain text would find neither key and pass for a document
    // with both lists absent.
    if (!j.is_object()) Json::detail::ThrowNotAnObject("AllowedLanguage", j.type_name());
    for (auto [name, slot] : {std::pair{"languages", &a.languages}, std::pair{"voVariants", &a.voVariants}}) {
        auto it = j.find(name);
        // An empty JSON array still fills the slot, so Init1 sees a list that is given but has no
        // entries, not its "Chinese" fallback.
        if (it != j.end() && !it->is_null()) *slot = it->template get<std::vector<std::string>>();
    }
}

namespace {

using engine::Log;

// Instance and ResetInstance share this one owner; being a local static, it exists before its
// first use whatever the order of static initialisation.
std::unique_ptr<LanguageModule>& Slot() {
    static std::unique_ptr<LanguageModule> module;
    return module;
}

// Turns a backslash followed by "n" into a line break and copies all else, a final backslash
// included. The four characters a, \, n, b become three. A doubled backslash is no escape here: in
// \\n the first is copied and the second still forms a line break.
std::string ReplaceEscapedNewlines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The text form of a row's "id" cell; empty without a row or for a null cell.
std::string IdText(const Json::ConfigRow* row) {
    // Serves the error messages of the two table readers, which may have no current row when they
    // fail.
    if (!row) return {};
    const Json::CellValue* cell = row->Item("id");
    if (!cell) return {};
    try {
        return cell->ToText();
    } catch (const std::exception&) {
        // The caller is already reporting an error, and a second one from an unreadable id must
        // not take its place.
        return {};
    }
}

}  // namespace

// After ResetInstance the next call builds a fresh module that needs Init1 and Init2 again;
// references taken before the reset are dead.
LanguageModule& LanguageModule::Instance() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<LanguageModule>();
    return *slot;
}

void LanguageModule::ResetInstance() { Slot().reset(); }

// The steps build on each other: SetSupport does nothing without the group, and SetSavedLanguage
// can only choose from the list SetSupport made. Errors from loading, parsing or an unknown
// language name reach the caller.
void LanguageModule::Init1(std::shared_ptr<const LanguageConfigGroup> group) {
    Log::Info("[LanguageModule]加载项目全部语言类型配置");
    _languageConfigGroup = std::move(group);
    if (!_languageConfigGroup)
        throw engine::ArgumentNullException("[LanguageModule]Init1 needs a language config group");

    Log::Info("[LanguageModule]语言类型列表：");
    for (const LanguageConfig& c : _languageConfigGroup->languageConfigs)
        Log::Info("[LanguageModule]" + c.LanguageName() + "|" + c.Display + "|" + c.VariantName);

    const std::string text = Config::ConfigSource::Get().LoadStreamingFile(kAllowedLanguageFile);
    const AllowedLanguage allowed = Json::JsonManager::Deserialize<AllowedLanguage>(text);

    Log::Info("[LanguageModule]这个包允许的语言列表：");
    // Only a missing or null list means Chinese alone; the names must match LanguageName() of
    // configs in the group.
    const std::vector<std::string> languages = allowed.languages.value_or(std::vector<std::string>{"Chinese"});
    for (const std::string& name : languages) Log::Info("[LanguageModule]" + name);
    SetSupport(languages);

    // With nothing stored this is the empty string, which leads SetSavedLanguage to the device
    // language while no language is set.
    const std::string saved = LoadLanguageType();
    Log::Info("[LanguageModule]保存的语言设置：" + saved);
    SetSavedLanguage(saved);

    if (allowed.voVariants) {
        supportVoList_ = *allowed.voVariants;
    } else {
        // Failing here would leave a language saved but no voice list; an empty list refuses every
        // chosen variant instead and the defaults below are reported.
        supportVoList_.clear();
        Log::Error(std::string("[LanguageModule]") + kAllowedLanguageFile +
                   " has no voVariants; no voice variant can be chosen");
    }
    // A default outside the list is only reported. VoVariant() still returns it, since it does not
    // consult supportVoList_.
    for (const ConfigRef& c : supportList_) {
        if (std::find(supportVoList_.begin(), supportVoList_.end(), c->DefaultVoVariant) == supportVoList_.end())
            Log::Error(engine::Format("[LanguageModule] {0}的默认语音变体{1}，不在可支持列表中！！", c->LanguageName(),
                                      c->DefaultVoVariant));
    }
    LoadVoVariant();
}

// Resolves names to configs in the given order, which matters because entry 0 is the fallback
// language. The new list is built aside and moved in at the end, so an unknown name throws with
// the former list intact. An empty list of names changes nothing.
void LanguageModule::SetSupport(const std::vector<std::string>& langs) {
    if (langs.empty() || !_languageConfigGroup) return;
    std::vector<ConfigRef> list;
    list.reserve(langs.size());
    for (const std::string& name : langs) {
        const LanguageConfig* found = nullptr;
        for (const LanguageConfig& c : _languageConfigGroup->languageConfigs) {
            if (c.LanguageName() == name) {
                found = &c;
                break;
            }
        }
        if (!found) throw engine::Exception("[LanguageModule]配置了不支持的语言：" + name);
        // Shares ownership of the whole group while pointing at one config in it, so the entry
        // stays valid even after the module takes another group.
        list.emplace_back(_languageConfigGroup, found);
    }
    supportList_ = std::move(list);
}

// A supported name becomes current and is saved. An unsupported one leaves the current language as
// it is, or, if none is set yet, makes way for the device language and then for the first allowed
// one.
void LanguageModule::SetSavedLanguage(const std::string& languageName) {
    // The second condition lets an empty name through at first start, when languageName_ is empty
    // too and a language must still be found.
    if (languageName == languageName_ && !languageName_.empty()) return;
    for (const ConfigRef& c : supportList_) {
        if (c->LanguageName() == languageName) {
            _curCfg = c;
            languageName_ = languageName;
            SaveLanguageType();
            Log::Info("[LanguageModule]设置语言为：" + languageName);
            return;
        }
    }
    Log::Info("[LanguageModule]找不到有效的语言配置：" + languageName);
    if (!languageName_.empty()) return;

    const SystemLanguage device = DeviceLanguage();
    // _IsSupport compares exactly, so simplified Chinese is looked up as Chinese. With English and
    // Chinese allowed, a ChineseSimplified device gets index 1; without this step it would get -1
    // and fall back to English.
    const SystemLanguage wanted = device == SystemLanguage::ChineseSimplified ? SystemLanguage::Chinese : device;
    int index = _IsSupport(wanted, &supportList_);
    Log::Info("[LanguageModule]系统语言" + SystemLanguageName(device));
    if (index < 0) {
        Log::Info("[LanguageModule]系统语言不在支持列表内，使用默认语言");
        index = 0;
    } else {
        Log::Info("[LanguageModule]系统语言在支持列表内，使用系统语言");
    }
    // Catches the empty list: the fallback index 0 is not below size 0.
    if (static_cast<size_t>(index) >= supportList_.size())
        throw engine::InvalidOperationException("[LanguageModule]no allowed language to choose from");
    _curCfg = supportList_[static_cast<size_t>(index)];
    languageName_ = _curCfg->LanguageName();
    Log::Info("[LanguageModule]初始语言为：" + languageName_);
    SaveLanguageType();
}

// Returns true when the choice was stored or cleared, false when it equals the current one or is
// not in supportVoList_; a refused variant leaves the current one in place.
bool LanguageModule::SetSavedVo(const std::string& voVariant) {
    if (_curVo ? *_curVo == voVariant : false) return false;
    // Empty means no choice of one's own. The key is deleted, not blanked, so LoadVoVariant later
    // finds none and VoVariant() uses the language's default.
    if (voVariant.empty()) {
        _curVo.reset();
        engine::PlayerPrefs::DeleteKey(ClientVoTypeKey);
        return true;
    }
    if (std::find(supportVoList_.begin(), supportVoList_.end(), voVariant) != supportVoList_.end()) {
        _curVo = voVariant;
        engine::PlayerPrefs::SetString(ClientVoTypeKey, voVariant);
        Log::Info(engine::Format("[LanguageModule] 更新语音变体: {0}", voVariant));
        return true;
    }
    Log::Error(engine::Format("[LanguageModule] 设置了不支持的语音变体，无法保存：{0}", voVariant));
    return false;
}

// Index into supportList_, or -1. Both sides are folded to Chinese, so ChineseSimplified matches
// an entry of either kind, unlike in the static _IsSupport.
int LanguageModule::IsSupport(SystemLanguage language) const {
    if (language == SystemLanguage::ChineseSimplified) language = SystemLanguage::Chinese;
    for (size_t i = 0; i < supportList_.size(); ++i) {
        SystemLanguage l = supportList_[i]->Language;
        if (l == SystemLanguage::ChineseSimplified) l = SystemLanguage::Chinese;
        if (l == language) return static_cast<int>(i);
    }
    return -1;
}

// Exact comparison over a list that may be null or hold null entries; both count as no match.
int LanguageModule::_IsSupport(SystemLanguage language, const std::vector<ConfigRef>* list) {
    if (!list) return -1;
    for (size_t i = 0; i < list->size(); ++i) {
        const ConfigRef& c = (*list)[i];
        if (c && c->Language == language) return static_cast<int>(i);
    }
    return -1;
}

// Searches the whole group, including languages this package does not allow.
std::optional<std::string> LanguageModule::FindVariant(const std::string& langName) const {
    if (!_languageConfigGroup) return std::nullopt;
    for (const LanguageConfig& c : _languageConfigGroup->languageConfigs)
        if (c.LanguageName() == langName) return c.VariantName;
    return std::nullopt;
}

// Collects the variants other than the one the named language uses. Comparison is by variant name,
// so with variants cn, cn, en, en and a language using cn the result is just en: a second language
// sharing cn adds nothing, and the set merges repeats.
std::set<std::string> LanguageModule::GetUnusedVariant(const std::string& languageName) const {
    const auto language = ParseSystemLanguage(languageName);
    if (!language) throw engine::ArgumentException("Requested value '" + languageName + "' was not found.");
    if (!_languageConfigGroup) throw engine::InvalidOperationException("[LanguageModule]no language config group");
    const LanguageConfig* own = nullptr;
    for (const LanguageConfig& c : _languageConfigGroup->languageConfigs) {
        if (c.Language == *language) {
            own = &c;
            break;
        }
    }
    if (!own) throw engine::ArgumentException("[LanguageModule]language not in the group: " + languageName);
    std::set<std::string> unused;
    for (const LanguageConfig& c : _languageConfigGroup->languageConfigs)
        if (c.VariantName != own->VariantName) unused.insert(c.VariantName);
    return unused;
}

std::string LanguageModule::LoadLanguageType() const {
    return engine::PlayerPrefs::GetString(ClientLanguageTypeKey, std::string());
}

void LanguageModule::LoadVoVariant() {
    // HasKey tells a missing choice from a stored text, which GetString with its empty default
    // could not.
    if (engine::PlayerPrefs::HasKey(ClientVoTypeKey)) {
        _curVo = engine::PlayerPrefs::GetString(ClientVoTypeKey, std::string());
    } else {
        _curVo.reset();
    }
}

void LanguageModule::SaveLanguageType() const {
    Log::Info("[LanguageModule]保存语言设置：" + languageName_);
    engine::PlayerPrefs::SetString(ClientLanguageTypeKey, languageName_);
}

std::string LanguageModule::Variant() const { return _curCfg ? _curCfg->VariantName : std::string(); }

// An explicit choice outlives a change of language; without one the voice follows the current
// language's default.
std::string LanguageModule::VoVariant() const {
    if (_curVo && !_curVo->empty()) return *_curVo;
    return _curCfg ? _curCfg->DefaultVoVariant : std::string();
}

// A missing group or final text name is logged and leaves the loaded texts as they were. Trouble
// in the final texts is only logged as well, but trouble in a string table throws to the caller.
void LanguageModule::Init2() {
    if (!_languageConfigGroup) {
        Log::Error("[LanguageModule] _languageConfigGroup can not be empty or null,please call Init1 first");
        return;
    }
    if (_languageConfigGroup->finalString.empty()) {
        Log::Error("[LanguageModule] FinalString can not be empty or null !!!");
        return;
    }
    ReadFinalTextAsset();

    // Types are checked for repeats before StringConfigDict is emptied, so a repeated type throws
    // while the former string tables are still there.
    std::vector<std::pair<std::string, std::string>> tables;
    for (const StringConfig& c : _languageConfigGroup->configStrings) {
        for (const auto& [type, name] : tables) {
            if (type == c.Type)
                throw engine::DuplicateKeyException("An item with the same key has already been added. Key: " + c.Type);
        }
        tables.emplace_back(c.Type, c.Name);
    }
    StringConfigDict = {};
    for (const auto& [type, name] : tables) ReadStringConfig(type, name);
}

// Fills FinalStringDict for the current variant. A bad row ends the reading with a log entry and
// the rows before it stay; for a missing key GetLanguageText then returns the key itself.
void LanguageModule::ReadFinalTextAsset() {
    const std::string path = "string/" + _languageConfigGroup->finalString;
    std::string bytes = Config::ConfigSource::Get().LoadMultiLngConfigBytes(path, Variant());
    FinalStringDict = {};
    if (bytes.empty()) {
        Log::Error("Localization Files Not Found :" + path);
        return;
    }
    // Parsing starts at the first MoveNext, so errors in the document itself arise inside the try
    // below. The rows pass through the shared table, so no other ParseConfigRows sequence may be
    // stepped until this loop is done.
    auto rows = Json::JsonManager::ParseConfigRows(std::move(bytes)).GetEnumerator();
    try {
        while (rows->MoveNext()) {
            const Json::ConfigRow& row = *rows->Current();
            const auto id = row.Get<std::string>("id");
            if (!id) throw engine::InvalidCastException("the id of a final text row is not a text");
            const auto text = row.Get<std::string>("string");
            // A null text is stored as an empty one. emplace keeps the first of two equal ids:
            // with a, b, a the dictionary holds a and b, and the third row throws.
            if (!FinalStringDict.emplace(std::string(*id), text ? std::string(*text) : std::string()).second)
                throw engine::DuplicateKeyException("An item with the same key has already been added. Key: " +
                                                    std::string(*id));
        }
    } catch (const std::exception& e) {
        Log::Error(engine::DescribeException(e));
        Log::Error("[ReadFinalTextAsset]" + path + " error,id:" + IdText(rows->Current()));
    }
}

// Reads one type's table from integer id to text. Unlike the final texts, a missing file or bad
// row throws here, which stops Init2 before the remaining tables.
void LanguageModule::ReadStringConfig(const std::string& key, const std::string& name) {
    const std::string path = "normal/" + name;
    std::string bytes = Config::ConfigSource::Get().LoadMultiVersionConfigBytes(path);
    if (bytes.empty()) {
        Log::Error("[LanguageModule]string config文件为空或不存在：" + path);
        throw engine::Exception("[LanguageModule]string config文件为空或不存在：:" + path);
    }
    // Taken only after the file proved non-empty, so a missing file leaves no entry for this type.
    // A bad row leaves the entry with the rows read so far.
    StringTable& table = StringConfigDict[key];
    table = {};
    auto rows = Json::JsonManager::ParseConfigRows(std::move(bytes)).GetEnumerator();
    try {
        while (rows->MoveNext()) {
            const Json::ConfigRow& row = *rows->Current();
            const int id = row.GetInt("id");
            const auto text = row.Get<std::string>("string");
            if (!table.emplace(id, text ? std::string(*text) : std::string()).second)
                throw engine::DuplicateKeyException("An item with the same key has already been added. Key: " +
                                                    std::to_string(id));
        }
    } catch (const std::exception& e) {
        // The full cause goes to the log; the exception thrown on carries the path and the id
        // instead.
        Log::Error(engine::DescribeException(e));
        throw engine::Exception("[LanguageModule]" + path + " 格式错误, id：" + IdText(rows->Current()));
    }
}

// These texts sit in the language config itself, so they are available once a language is chosen,
// before Init2. The id is the list position: with three texts 0 to 2 are valid, others give
// kErrorText.
std::string LanguageModule::GetBundleString(int id) const {
    const std::vector<std::string>* list = _curCfg ? &_curCfg->BundleStringList : nullptr;
    if (!list || id < 0 || static_cast<size_t>(id) >= list->size()) {
        Log::Warning("[LanguageModule]Bundle String ID不存在：" + std::to_string(id) + "，语言：" + languageName_);
        return kErrorText;
    }
    return ReplaceEscapedNewlines((*list)[static_cast<size_t>(id)]);
}

// An unknown key comes back unchanged, so untranslated text shows as it was passed in.
std::string LanguageModule::GetLanguageText(const std::string& str) const {
    auto it = FinalStringDict.find(str);
    return it == FinalStringDict.end() ? str : it->second;
}

std::string LanguageModule::GetLanguageTextWithParam(const std::string& str,
                                                     std::span<const engine::FormatArg> args) const {
    const std::string pattern = GetLanguageText(str);
    try {
        return engine::FormatComposite(pattern, args);
    } catch (const std::exception& e) {
        // A pattern that does not fit its arguments must not stop the caller; it gets a visible
        // red message naming the key.
        Log::Warning("GetLanguageTextWithParam Error:" + str + ", [" + engine::DescribeException(e) + "]");
        return "<color=red>GetLanguageTextWithParam Error:" + str + "</color>";
    }
}

std::string LanguageModule::GetConfigString(const std::string& key, int ID) const {
    auto table = StringConfigDict.find(key);
    if (table == StringConfigDict.end()) {
        Log::Warning("[LanguageModule]找不到string config类型 : " + key);
        return kErrorText;
    }
    auto it = table->second.find(ID);
    if (it == table->second.end()) {
        Log::Warning("[LanguageModule]在string config:" + key + " 里找不到id: " + std::to_string(ID));
        return kErrorText;
    }
    // The table's text is itself a key: type "item", id 5 may hold "item_5", whose wording comes
    // from FinalStringDict. Where there is no such key, the table's text is the result.
    return GetLanguageText(it->second);
}

std::string LanguageModule::GetConfigStringWithParam(const std::string& key, int ID,
                                                     std::span<const engine::FormatArg> args) const {
    // The resolved text is looked up as a key once more; where it matches none, it serves as the
    // format pattern as it is.
    return GetLanguageTextWithParam(GetConfigString(key, ID), args);
}

}  // namespace YarvGame::Language

#include "engine/script/LuaClass.h"
#include "foundation/language/ScriptArgs.h"

YARV_LUA_PUBLISH_ENUM(SystemLanguage) {
    using YarvGame::Language::SystemLanguage;
    auto e = engine::LuaEnum<SystemLanguage>("YarvGame.Language.SystemLanguage");
    // Relies on the enumerators running from 0 without gaps up to Unknown; one placed after
    // Unknown would not be published.
    for (int v = 0; v <= static_cast<int>(SystemLanguage::Unknown); ++v) {
        const auto l = static_cast<SystemLanguage>(v);
        e.Value(YarvGame::Language::SystemLanguageName(l), l);
    }
}

namespace engine {

// A string table for the scripts: a table from integer id to text.
template <>
struct LuaStack<YarvGame::Language::LanguageModule::StringTable> {
    using Table = YarvGame::Language::LanguageModule::StringTable;
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const Table& table) {
        // The size is a hint that spares rehashing while the table fills.
        lua_createtable(L, 0, static_cast<int>(table.size()));
        for (const auto& [id, text] : table) {
            lua_pushinteger(L, id);
            lua_pushlstring(L, text.data(), text.size());
            // With key and value on top the table sits at -3; lua_rawset pops both, so the table
            // is what remains on the stack.
            lua_rawset(L, -3);
        }
    }
    // Nil or a missing argument passes too, and Get turns it into an empty table.
    static bool Check(lua_State* L, int i) { return lua_istable(L, i) || lua_isnoneornil(L, i); }
    static Table Get(lua_State* L, int i) {
        Table out;
        if (!lua_istable(L, i)) return out;
        // The pushes below move the top, so a relative index would drift: with three values on the
        // stack, -1 becomes 3.
        if (i < 0) i = lua_gettop(L) + i + 1;
        lua_pushnil(L);
        while (lua_next(L, i) != 0) {
            // A key that is not a number becomes 0.5, which the whole-number test below rejects.
            // Checking the type also refuses the text "5", which Lua would otherwise convert.
            const lua_Number id = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0.5;
            // The range is tested before the cast to int, as converting a number outside it would
            // be undefined.
            if (id != std::floor(id) || id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max() ||
                lua_type(L, -1) != LUA_TSTRING) {
                // Drops the key and value so the stack is as Get found it when the error leaves.
                lua_pop(L, 2);
                throw LuaArgumentError("a string table maps integer ids to texts");
            }
            size_t n = 0;
            const char* text = lua_tolstring(L, -1, &n);
            out[static_cast<int>(id)] = std::string(text, n);
            // Removes the value only; lua_next needs the key to go on.
            lua_pop(L, 1);
        }
        return out;
    }
};

}  // namespace engine

YARV_LUA_PUBLISH(LanguageModule) {
    using namespace YarvGame::Language;
    using Args = std::span<const engine::FormatArg>;
    engine::LuaClass<LanguageConfig>("YarvGame.Language.LanguageConfig")
        .Constructor<>()
        .Field("Language", &LanguageConfig::Language)
        .Field("Display", &LanguageConfig::Display)
        .Field("VariantName", &LanguageConfig::VariantName)
        .Field("DefaultVoVariant", &LanguageConfig::DefaultVoVariant)
        .Field("BundleStringList", &LanguageConfig::BundleStringList)
        .Property("LanguageName", [](const LanguageConfig& c) { return c.LanguageName(); });
    // What a script builds to hand to Init1.
    engine::LuaClass<StringConfig>("YarvGame.Language.StringConfig")
        .Constructor<>()
        .Field("Type", &StringConfig::Type)
        .Field("Name", &StringConfig::Name);
    engine::LuaClass<LanguageConfigGroup>("YarvGame.Language.LanguageConfigGroup")
        .Constructor<>()
        .Field("finalString", &LanguageConfigGroup::finalString)
        .Field("configStrings", &LanguageConfigGroup::configStrings)
        .Field("languageConfigs", &LanguageConfigGroup::languageConfigs);
    // Held in a variable because the two methods with format arguments are added at the end by a
    // free function that takes the class object.
    auto module = engine::LuaClass<LanguageModule>("YarvGame.Language.LanguageModule");
    module.StaticProperty("Instance", [] { return &LanguageModule::Instance(); })
        .Constant("ClientLanguageTypeKey", std::string(LanguageModule::ClientLanguageTypeKey))
        .Constant("ClientVoTypeKey", std::string(LanguageModule::ClientVoTypeKey))
        .Method("Init1",
                [](LanguageModule& m, const LanguageConfigGroup& group) {
                    // The module gets its own copy of the group, so later edits to the script's
                    // object do not reach it.
                    m.Init1(std::make_shared<const LanguageConfigGroup>(group));
                })
        .Method("Init2", &LanguageModule::Init2)
        .Method("SetSupport", &LanguageModule::SetSupport)
        .Method("SetSavedLanguage", &LanguageModule::SetSavedLanguage)
        .Method("SetSavedVo", &LanguageModule::SetSavedVo)
        .Method("IsSupport", &LanguageModule::IsSupport)
        .Static("_IsSupport",
                [](SystemLanguage language, const std::optional<std::vector<LanguageConfig>>& list) {
                    // A nil list stays distinct from an empty one up to the call, though both give
                    // -1.
                    if (!list) return LanguageModule::_IsSupport(language, nullptr);
                    std::vector<LanguageModule::ConfigRef> refs;
                    // Copied in order, one entry for each, so the index returned is also the
                    // position in the script's list, counted from 0.
                    for (const auto& c : *list) refs.push_back(std::make_shared<const LanguageConfig>(c));
                    return LanguageModule::_IsSupport(language, &refs);
                })
        .Method("FindVariant", &LanguageModule::FindVariant)
        .Method("GetUnusedVariant",
                [](const LanguageModule& m, const std::string& name) {
                    const auto set = m.GetUnusedVariant(name);
                    // The set's order carries over, so scripts get the names sorted.
                    return std::vector<std::string>(set.begin(), set.end());
                })
        .Method("LoadLanguageType", &LanguageModule::LoadLanguageType)
        .Method("LoadVoVariant", &LanguageModule::LoadVoVariant)
        .Method("SaveLanguageType", &LanguageModule::SaveLanguageType)
        .Property("Variant", [](const LanguageModule& m) { return m.Variant(); })
        .Property("VoVariant", [](const LanguageModule& m) { return m.VoVariant(); })
        .Property("LanguageName", [](const LanguageModule& m) { return m.LanguageName(); })
        .Property("SupportList",
                  [](const LanguageModule& m) {
                      std::vector<LanguageConfig*> out;
                      // These are plain pointers into the module's configs, not copies, and own
                      // nothing; they hold only while the configs behind them live.
                      for (const auto& c : m.SupportList()) out.push_back(const_cast<LanguageConfig*>(c.get()));
                      return out;
                  })
        .Property("SupportVoList", [](const LanguageModule& m) { return m.SupportVoList(); })
        .Property(
            "StringConfigDict", [](const LanguageModule& m) { return m.StringConfigDict; },
            [](LanguageModule& m, const std::unordered_map<std::string, LanguageModule::StringTable>& v) {
                // Reading the property yields a copy, so a script changes the tables by assigning
                // the whole dictionary, which replaces all types at once.
                m.StringConfigDict = v;
            })
        .Property(
            "FinalStringDict", [](const LanguageModule& m) { return m.FinalStringDict; },
            [](LanguageModule& m, const std::unordered_map<std::string, std::string>& v) { m.FinalStringDict = v; })
        .Method("GetBundleString", &LanguageModule::GetBundleString)
        .Method("GetLanguageText", &LanguageModule::GetLanguageText)
        .Method("GetConfigString", &LanguageModule::GetConfigString);
    MethodWithParams<const std::string&>(module, "GetLanguageTextWithParam",
                                         [](const LanguageModule& m, const std::string& str, Args args) {
                                             return m.GetLanguageTextWithParam(str, args);
                                         });
    MethodWithParams<const std::string&, int>(module, "GetConfigStringWithParam",
                                              [](const LanguageModule& m, const std::string& key, int id, Args args) {
                                                  return m.GetConfigStringWithParam(key, id, args);
                                              });
}
