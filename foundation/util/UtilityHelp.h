#pragma once
// Small native helpers: duration and date texts, child searches over scene objects, colours,
// text lengths, file reads, a form post, percentages, a 3D inverse interpolation and clamp.
// Not published to the scripts.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/common/DateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"

namespace engine {
class WebRequest;
}

namespace YarvGame {

class UtilityHelp {
public:
    // 1970-01-01 00:00:00 UTC.
    static const engine::DateTime& Epoch();

    // Durations; division and remainder truncate toward zero.
    static std::string GetDetailTimeSringWithDHMS_colon(int64_t sec, bool needTimeWord = true);
    static std::string GetDetailTimeSringWithDHMS(int64_t sec);
    static std::string GetDetailTimeSringWithChineseDHMS(int64_t sec);
    static std::string GetDetailTimeSringWithHMS(int64_t sec, bool needTimeWord = true);

    static engine::DateTime GetLocalDTBySec(double sec);
    // "y-M-d" and "H:m:s"; with a wrong number of parts: logged, and the current UTC time.
    // Parts that are not numbers raise FormatException.
    static engine::DateTime ConvertDateTime(const std::string& date, const std::string& time);
    static engine::DateTime ConvertDateTime(const engine::DateTime& now, const std::string& time);
    // "2d", "3H", "5m" or plain seconds; "--" is 0. A text that cannot be read is logged and 0;
    // an empty text raises ArgumentException.
    static int64_t GetPeriodSeconds(const std::string& text);

    // Depth-first, children in index order, each child before its own subtree.
    static engine::Transform* FindInChildren(const engine::Transform* parent, std::string_view name);
    static engine::SceneObject* FindObjectInChildren(const engine::Transform* parent, std::string_view name);
    static void ForeachChildDo(engine::SceneObject* object, const std::function<void(engine::SceneObject*)>& handler);
    static void SetChildrenActive(engine::SceneObject* object, bool active);

    template <typename T>
    static T* GetOrAddComponent(engine::SceneObject* object) {
        if (!object) return nullptr;
        if (T* existing = object->GetComponent<T>()) return existing;
        return object->AddComponent<T>();
    }

    static void Assert(bool condition);
    static glm::vec4 RGBColor(int R, int G, int B);
    static std::string RGB16Str(int R, int G, int B);
    static float GetPercent(int present, int max);
    static float GetPercent(float present, float max);
    // Three bytes are counted per character.
    static void GetStringByteLenWithMaxLen(const std::u16string& text, int maxLen, std::u16string& result);
    static int GetStringByteLen(const std::u16string& text);
    static int GetMaxValueFromList(const std::vector<int>* valueList);

    // The file decoded (byte-order mark, else UTF-8) and encoded again as UTF-8, without a mark.
    static std::string ReadAllBytes(const std::string& path);
    static std::string ReadAllBytes2(const std::string& path);
    static bool CheckFileExists(const std::string& path);

    static float InverseLerp(const glm::vec3& a, const glm::vec3& b, const glm::vec3& value);
    // x and z clamped; y unchanged.
    static glm::vec3 Clamp(const glm::vec3& value, const glm::vec3& min, const glm::vec3& max);

    // Posts the fields as a web form, logs the answer or the error, then calls onFinish.
    static engine::Routine PostWWW(std::string address, std::map<std::string, std::string> fields,
                                   std::function<void(const std::shared_ptr<engine::WebRequest>&)> onFinish);
};

}  // namespace YarvGame
