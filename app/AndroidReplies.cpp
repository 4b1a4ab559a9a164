/*
 * Turns a JSON file of canned answers into scripted replies on the Activity class, one method name
 * at a time. Any exception on the way becomes one error line and a false result.
 */
#include "app/AndroidReplies.h"

#include <nlohmann/json.hpp>

#include "engine/android/AndroidBridge.h"
#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"

namespace app {

bool LoadAndroidReplies(const std::string& packageDir) {
    using engine::android::Activity;
    const std::string path = packageDir + "/AndroidReplies.json";
    // The file is optional, so its absence counts as success.
    if (!engine::Files::FileExists(path)) return true;
    try {
        const auto doc = nlohmann::json::parse(engine::Files::ReadAllText(path));
        // Valid JSON may also be an array or a bare value, which has no method names to go by.
        if (!doc.is_object()) throw engine::FormatException("an object of methods is expected");
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const auto& method = it.value();
            if (!method.is_object()) throw engine::FormatException("method " + it.key() + ": an object is expected");
            // The four kinds are tested independently, so one method may have several.
            if (method.contains("int")) Activity::ScriptInt(it.key(), method.at("int").get<int>());
            if (method.contains("text")) Activity::ScriptText(it.key(), method.at("text").get<std::string>());
            if (method.contains("fail")) Activity::ScriptFailure(it.key(), method.at("fail").get<std::string>());
            if (method.contains("messages"))
                for (const auto& m : method.at("messages"))
                    Activity::ScriptMessage(it.key(),
                                            {m.at("object").get<std::string>(), m.at("method").get<std::string>(),
                                             m.at("text").get<std::string>()});
        }
    } catch (const std::exception& e) {
        // Methods handled before the failing one stay scripted.
        engine::Log::ErrorF("yarv-client: {}: {}", path, e.what());
        return false;
    }
    engine::Log::InfoF("yarv-client: Android replies from {}", path);
    return true;
}

}  // namespace app
