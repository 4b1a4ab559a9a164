/*
 * Provides one FrameServices object, built on the first call of Get.
 */
#include "host/frame/FrameServices.h"

namespace LuaFramework {

FrameServices& FrameServices::Get() {
    static FrameServices services;
    return services;
}

void FrameServices::Reset() { Get() = FrameServices{}; }

}  // namespace LuaFramework
