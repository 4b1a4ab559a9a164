/*
 * Answers time readings, looks up types by full name, and reads, writes or calls members by name.
 * The by-name functions resolve a Type through FindType or from the owner, pick candidates with
 * the two lookup helpers, then run the accessor or invoker stored in the match. A lookup that
 * finds nothing is logged and gives null, false or an empty any. The only state kept here is the
 * pair of start times.
 */
#include "foundation/shader/Utils.h"

#include <fmt/format.h>

#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace ShaderVariantCollector {

using engine::Log;

namespace {

struct Clocks {
    int64_t startMonotonicNs = engine::Time::MonotonicNanoseconds();
    int64_t startupUnixMs = engine::Time::UtcNowMilliseconds();
};

// Built on the first call, which comes from GetSystemTicksMS or StartupTicksMS, so both work from
// one shared start; the other methods do not set it going.
Clocks& clocks() {
    static Clocks c;
    return c;
}

// Used for log text: a null list prints as null, which keeps it apart from an empty one, printed
// as [].
std::string ParametersText(const std::vector<std::any>* parameters) {
    if (!parameters) return "null";
    std::string out = "[";
    for (size_t i = 0; i < parameters->size(); ++i) {
        if (i) out += ", ";
        out += DescribeValue((*parameters)[i]);
    }
    return out + "]";
}

// Static members when `wantStatic`, instance members otherwise, in the order they were entered.
std::vector<const MemberInfo*> MembersNamed(const Type* type, const std::string& name, bool wantStatic) {
    std::vector<const MemberInfo*> out;
    // An unresolved type gives an empty list, so callers can pass on FindType's result without
    // checking it.
    if (!type) return out;
    for (auto& m : type->members)
        if (m.name == name && m.isStatic == wantStatic) out.push_back(&m);
    return out;
}

// The first match in list order wins, and a negative parameterCount takes any number of arguments.
// With two arguments, an entry of -1 listed before an entry of 2 is the one returned.
const MethodInfo* MethodNamed(const Type* type, const std::string& name, bool wantStatic, size_t argc) {
    if (!type) return nullptr;
    for (auto& m : type->methods) {
        if (m.name == name && m.isStatic == wantStatic &&
            (m.parameterCount < 0 || static_cast<size_t>(m.parameterCount) == argc))
            return &m;
    }
    return nullptr;
}

}  // namespace

int64_t Utils::NowUnixTimeMS() { return engine::Time::UtcNowMilliseconds(); }

// Integer division drops the fraction, so 2,500,000 ns after the start reads as 2.
int Utils::GetSystemTicksMS() {
    return static_cast<int>((engine::Time::MonotonicNanoseconds() - clocks().startMonotonicNs) / 1000000);
}

int64_t Utils::StartupTicksMS() { return clocks().startupUnixMs; }

const Type* Utils::FindType(const std::string& typeName, const std::optional<std::string>& assemblyName) {
    // Without an assembly name the registry is asked first and the scan below is the fallback.
    // With a name, only assemblies whose Name equals it exactly are searched.
    if (!assemblyName) {
        if (const Type* t = TypeRegistry::GetType(typeName)) return t;
    }
    for (const Assembly* a : TypeRegistry::Assemblies()) {
        if (assemblyName && a->Name != *assemblyName) continue;
        for (auto& t : a->types)
            if (t->FullName == typeName) return t.get();
    }
    Log::WarningF("FindType( \"{}\", \"{}\" ) failed!", typeName, assemblyName.value_or(""));
    return nullptr;
}

const Type* Utils::FindTypeInAssembly(const std::string& typeName, const Assembly* assembly) {
    if (assembly) {
        for (auto& t : assembly->types)
            if (t->FullName == typeName) return t.get();
    }
    Log::WarningF("FindType( \"{}\", \"{}\" ) failed!", typeName, assembly ? assembly->FullName() : "--");
    return nullptr;
}

std::any Utils::RflxGetValue(const std::string& typeName, const std::string& memberName,
                             const std::optional<std::string>& assemblyName) {
    const Type* type = FindType(typeName, assemblyName);
    for (const MemberInfo* m : MembersNamed(type, memberName, true)) {
        // An accessor that returns an empty any counts as no answer, so the next static member of
        // that name is tried.
        std::any v = m->get({});
        if (v.has_value()) return v;
    }
    Log::ErrorF("RflxGetValue( \"{}\", \"{}\", \"{}\" ) failed!", typeName, memberName, assemblyName.value_or(""));
    return {};
}

std::any Utils::RflxGetValue(const Type* type, const std::string& memberName, const std::any& owner) {
    // The type argument decides the kind of member: when given, its static members are searched,
    // even if an owner is passed too; when null, the owner's own type supplies instance members.
    const Type* lookIn = type ? type : TypeRegistry::TypeOfOwner(owner);
    if (lookIn) {
        for (const MemberInfo* m : MembersNamed(lookIn, memberName, type != nullptr)) {
            std::any v = m->get(owner);
            if (v.has_value()) return v;
        }
    }
    Log::ErrorF("RflxGetValue( \"{}\", \"{}\", \"{}\" ) failed!", type ? type->FullName : "null", memberName,
                owner.has_value() ? DescribeValue(owner) : "null");
    return {};
}

bool Utils::RflxSetValue(const std::string& typeName, const std::string& memberName, const std::any& value,
                         const std::optional<std::string>& assemblyName) {
    const Type* type = FindType(typeName, assemblyName);
    auto members = MembersNamed(type, memberName, true);
    if (!members.empty()) {
        // Only the first match is considered. If it cannot be written, the call returns false
        // without a log entry, while the Type overload moves on to the next match.
        const MemberInfo* m = members.front();
        if (m->isConst || m->isReadOnly || !m->set) return false;
        m->set({}, value);
        return true;
    }
    Log::ErrorF("RflxSetValue( \"{}\", \"{}\", {}, \"{}\" ) failed!", typeName, memberName, DescribeValue(value),
                assemblyName.value_or(""));
    return false;
}

bool Utils::RflxSetValue(const Type* type, const std::string& memberName, const std::any& value,
                         const std::any& owner) {
    const Type* lookIn = type ? type : TypeRegistry::TypeOfOwner(owner);
    for (const MemberInfo* m : MembersNamed(lookIn, memberName, type != nullptr)) {
        if (m->isConst || m->isReadOnly || !m->set) continue;
        m->set(owner, value);
        return true;
    }
    Log::ErrorF("RflxSetValue( \"{}\", \"{}\", {} ) failed!", type ? type->FullName : "null", memberName,
                DescribeValue(value));
    return false;
}

std::any Utils::RflxStaticCall(const std::string& typeName, const std::string& funcName,
                               std::vector<std::any>* parameters, const std::optional<std::string>& assemblyName) {
    const Type* type = FindType(typeName, assemblyName);
    std::vector<std::any> boxedEmpty;
    // Binds to the caller's own vector, not a copy; a null pointer stands for a call with no
    // arguments.
    std::vector<std::any>& args = parameters ? *parameters : boxedEmpty;
    if (const MethodInfo* m = MethodNamed(type, funcName, true, args.size())) return m->invoke({}, args);
    Log::ErrorF("RflxStaticCall( \"{}\", \"{}\", {}, \"{}\" ) failed!", typeName, funcName, ParametersText(parameters),
                assemblyName.value_or(""));
    return {};
}

std::any Utils::RflxStaticCall(const Type* type, const std::string& funcName, std::vector<std::any>* parameters) {
    std::vector<std::any> boxedEmpty;
    std::vector<std::any>& args = parameters ? *parameters : boxedEmpty;
    if (const MethodInfo* m = MethodNamed(type, funcName, true, args.size())) return m->invoke({}, args);
    Log::ErrorF("RflxStaticCall( \"{}\", \"{}\", {} ) failed!", type ? type->FullName : "null", funcName,
                ParametersText(parameters));
    return {};
}

std::any Utils::RflxCall(const std::any& owner, const std::string& funcName, std::vector<std::any>* parameters) {
    // With no owner there is no type to search, so this returns empty before any lookup or
    // logging.
    if (!owner.has_value()) return {};
    std::vector<std::any> boxedEmpty;
    std::vector<std::any>& args = parameters ? *parameters : boxedEmpty;
    if (const MethodInfo* m = MethodNamed(TypeRegistry::TypeOfOwner(owner), funcName, false, args.size()))
        return m->invoke(owner, args);
    Log::ErrorF("RflxCall( \"{}\", \"{}\", {} ) failed!", DescribeValue(owner), funcName, ParametersText(parameters));
    return {};
}

}  // namespace ShaderVariantCollector
