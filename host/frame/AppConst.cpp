/*
 * Appends a fixed folder to the package path, without trailing slash.
 */
#include "host/frame/AppConst.h"

#include "engine/io/Platform.h"

namespace LuaFramework {

std::string AppConst::FrameworkRoot() { return engine::Platform::PackagePath() + "/LuaFramework"; }

}  // namespace LuaFramework
