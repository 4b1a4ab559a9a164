/*
 * Writes protobuf messages so that no plain singular field goes out with its default value.
 * Serialize() first searches the message by reflection; on a hit it strips a copy and writes that,
 * otherwise it writes the caller's message directly. Find() and Strip() walk the message tree by
 * the same rules, so a change to one belongs in the other too.
 */
#include "net/packet/ProtobufSerializer.h"

#include <cstring>
#include <memory>
#include <vector>

#include <google/protobuf/descriptor.h>

namespace YarvGame::Network {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// A present singular field whose value equals its default (message fields are never "default": an
// empty sub-message still says that it is there).
bool IsExplicitDefault(const Message& m, const Reflection& r, const FieldDescriptor& f) {
    // Each case uses the getter of its own C++ type, as reflection does not convert between types.
    // The field must be singular; both callers check that first.
    switch (f.cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32: return r.GetInt32(m, &f) == f.default_value_int32();
        case FieldDescriptor::CPPTYPE_INT64: return r.GetInt64(m, &f) == f.default_value_int64();
        case FieldDescriptor::CPPTYPE_UINT32: return r.GetUInt32(m, &f) == f.default_value_uint32();
        case FieldDescriptor::CPPTYPE_UINT64: return r.GetUInt64(m, &f) == f.default_value_uint64();
        case FieldDescriptor::CPPTYPE_BOOL: return r.GetBool(m, &f) == f.default_value_bool();
        // Compared by number, which also works for a value that the enum does not name.
        case FieldDescriptor::CPPTYPE_ENUM: return r.GetEnumValue(m, &f) == f.default_value_enum()->number();
        case FieldDescriptor::CPPTYPE_STRING: return r.GetString(m, &f) == f.default_value_string();
        // Compared bit for bit: -0.0 and NaN payloads are values a sender meant.
        case FieldDescriptor::CPPTYPE_FLOAT: {
            float v = r.GetFloat(m, &f), d = f.default_value_float();
            return std::memcmp(&v, &d, sizeof v) == 0;
        }
        case FieldDescriptor::CPPTYPE_DOUBLE: {
            double v = r.GetDouble(m, &f), d = f.default_value_double();
            return std::memcmp(&v, &d, sizeof v) == 0;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE: return false;
    }
    return false;
}

// Depth-first search that stops at the first hit. ListFields() gives just the fields that are
// present, so an unset field is never mistaken for an explicit default.
bool Find(const Message& m) {
    const Reflection& r = *m.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    r.ListFields(m, &fields);
    for (const FieldDescriptor* f : fields) {
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            // The sub-message itself does not count as a default, but the fields inside it can.
            if (!f->is_repeated()) {
                if (Find(r.GetMessage(m, f))) return true;
                continue;
            }
            for (int i = 0, n = r.FieldSize(m, f); i < n; ++i)
                if (Find(r.GetRepeatedMessage(m, f, i))) return true;
        } else if (!f->is_repeated() && !f->containing_oneof() && IsExplicitDefault(m, r, *f)) {
            return true;
        }
    }
    return false;
}

// Changes the message in place. A sub-message whose fields are all cleared stays present and is
// written empty.
void Strip(Message& m) {
    const Reflection& r = *m.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    // The list is taken before anything is cleared, so clearing a field does not disturb the loop.
    r.ListFields(m, &fields);
    for (const FieldDescriptor* f : fields) {
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (!f->is_repeated()) {
                Strip(*r.MutableMessage(&m, f));
                continue;
            }
            for (int i = 0, n = r.FieldSize(m, f); i < n; ++i) Strip(*r.MutableRepeatedMessage(&m, f, i));
        } else if (!f->is_repeated() && !f->containing_oneof() && IsExplicitDefault(m, r, *f)) {
            r.ClearField(&m, f);
        }
    }
}

}  // namespace

bool ProtobufSerializer::HasExplicitDefaults(const Message& message) { return Find(message); }

void ProtobufSerializer::ClearExplicitDefaults(Message& message) { Strip(message); }

std::optional<std::vector<uint8_t>> ProtobufSerializer::Serialize(const google::protobuf::MessageLite& instance) {
    const google::protobuf::MessageLite* source = &instance;
    std::unique_ptr<Message> stripped;
    // A lite message has no reflection to walk, so the cast gives null and it is written as it
    // stands. The search comes first to spare messages without explicit defaults the copy.
    if (const auto* full = dynamic_cast<const Message*>(&instance); full && HasExplicitDefaults(*full)) {
        // New() makes an empty message of the same concrete type; stripping that copy keeps the
        // caller's const message untouched.
        stripped.reset(full->New());
        stripped->CopyFrom(*full);
        ClearExplicitDefaults(*stripped);
        source = stripped.get();
    }
    std::string out;
    // Fails, for example, when a required proto2 field is unset.
    if (!source->SerializeToString(&out)) {
        engine::Log::Error("Protobuf serialize error " + instance.GetTypeName() + " could not be written");
        return std::nullopt;
    }
    return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace YarvGame::Network
