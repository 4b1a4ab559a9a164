/*
 * Turns a message and its loosely typed body into text by trying a fixed list of body types in
 * turn.
 */
#include "host/frame/Message.h"

#include <cstdint>

#include <fmt/format.h>

namespace LuaFramework {

std::optional<std::string> Message::BodyText(const std::any& body) {
    if (!body.has_value()) return std::nullopt;
    // any_cast matches the stored type exactly and converts nothing, so an unsigned body falls
    // through to the nullopt at the end.
    if (const auto* s = std::any_cast<std::string>(&body)) return *s;
    if (const auto* c = std::any_cast<const char*>(&body)) return *c ? std::string(*c) : std::string();
    if (const auto* b = std::any_cast<bool>(&body)) return std::string(*b ? "True" : "False");
    if (const auto* i = std::any_cast<int>(&body)) return fmt::format("{}", *i);
    if (const auto* l = std::any_cast<int64_t>(&body)) return fmt::format("{}", *l);
    if (const auto* f = std::any_cast<float>(&body)) return fmt::format("{}", *f);
    if (const auto* d = std::any_cast<double>(&body)) return fmt::format("{}", *d);
    return std::nullopt;
}

std::string Message::ToString() const {
    std::string body = "null";
    if (m_body.has_value()) {
        auto text = BodyText(m_body);
        // A body without a text form prints its type name, whose spelling depends on the compiler;
        // an empty one keeps "null".
        body = text ? *text : std::string(m_body.type().name());
    }
    return "Notification Name: " + m_name + "\nBody:" + body + "\nType:" + (m_type ? *m_type : std::string("null"));
}

}  // namespace LuaFramework
