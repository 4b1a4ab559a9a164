#pragma once
// Values that override a material's for one renderer (or one of its materials) without copying the
// material: what a renderer is drawn with is its material's values with its block's on top.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include <glm/vec4.hpp>

namespace engine {

class MaterialPropertyBlock {
public:
    using Value = std::variant<int32_t, float, glm::vec4>;

    void SetInt(std::string_view name, int32_t value) { values_[std::string(name)] = value; }
    void SetFloat(std::string_view name, float value) { values_[std::string(name)] = value; }
    // Colours and vectors share one kind, as on the material.
    void SetColor(std::string_view name, const glm::vec4& value) { values_[std::string(name)] = value; }
    void SetVector(std::string_view name, const glm::vec4& value) { values_[std::string(name)] = value; }

    // A missing value, or one of another kind, reads as zero (as an undeclared material property does);
    // an int and a float convert into each other.
    int32_t GetInt(std::string_view name) const {
        const Value* v = Find(name);
        if (!v) return 0;
        if (auto* i = std::get_if<int32_t>(v)) return *i;
        if (auto* f = std::get_if<float>(v)) return static_cast<int32_t>(*f);
        return 0;
    }
    float GetFloat(std::string_view name) const {
        const Value* v = Find(name);
        if (!v) return 0.0f;
        if (auto* f = std::get_if<float>(v)) return *f;
        if (auto* i = std::get_if<int32_t>(v)) return static_cast<float>(*i);
        return 0.0f;
    }
    glm::vec4 GetColor(std::string_view name) const { return GetVector(name); }
    glm::vec4 GetVector(std::string_view name) const {
        const Value* v = Find(name);
        auto* c = v ? std::get_if<glm::vec4>(v) : nullptr;
        return c ? *c : glm::vec4(0.0f);
    }
    bool HasProperty(std::string_view name) const { return Find(name) != nullptr; }

    bool isEmpty() const { return values_.empty(); }
    void Clear() { values_.clear(); }
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

private:
    const Value* Find(std::string_view name) const {
        auto it = values_.find(name);
        return it == values_.end() ? nullptr : &it->second;
    }

    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
