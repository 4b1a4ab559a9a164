#pragma once
// Walks of what the scripts see. Published classes keep their instance members on their handles, out
// of reach of a script without an object, so a walk asks the publication itself:
//   Published("YarvGame.ResourceModule", "Initalize")  -- a method, constructor ("New"), property,
//                                                        field or constant of that name
// and CheckSurface runs a script table { ["Class.Name"] = { "member", ... }, ... } through it.
#include <string>
#include <string_view>

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"

namespace testsupport {

inline bool IsPublished(std::string_view cls, std::string_view member) {
    const engine::LuaClassInfo* info = engine::LuaClassRegistry::FindByName(cls);
    if (!info) return false;
    const std::string name(member);
    if (info->allMethods.count(name) || info->allProperties.count(name)) return true;
    for (const engine::LuaClassInfo* c = info; c; c = c->base)
        for (const auto& [constant, value] : c->constants)
            if (constant == name) return true;
    return false;
}

// Publishes the classes into a state of its own, installs Published(class, member), and walks `surface`
// (a Lua table constructor as above). The result names every missing class and member, one per line, in the
// table's order: empty when everything is published.
inline std::string CheckSurface(const std::string& surface) {
    engine::LuaState lua;
    lua.PublishClasses();
    lua_pushcfunction(lua.L(), [](lua_State* L) -> int {
        lua_pushboolean(L, IsPublished(luaL_checkstring(L, 1), luaL_checkstring(L, 2)));
        return 1;
    });
    lua_setglobal(lua.L(), "Published");
    lua.DoString(R"lua(
        function WalkSurface(surface)
            local missing = {}
            for _, entry in ipairs(surface) do
                local cls, members = entry[1], entry[2]
                local t = _G
                for step in string.gmatch(cls, "[^.]+") do t = type(t) == "table" and rawget(t, step) or nil end
                if t == nil then
                    missing[#missing + 1] = cls .. " (no class)"
                else
                    for _, m in ipairs(members) do
                        if not Published(cls, m) then missing[#missing + 1] = cls .. "." .. m end
                    end
                end
            end
            return table.concat(missing, "\n")
        end
    )lua",
                 "surface walk");
    lua.DoString("SurfaceMissing = WalkSurface(" + surface + ")", "surface table");
    return lua.GetPath("SurfaceMissing").AsString();
}

}  // namespace testsupport
