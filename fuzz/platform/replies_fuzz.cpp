// Arbitrary text as a reply of the Android side: read into the SDK record, every value's text form and
// integer reading, the nested "result_msg" object, the masking of log lines, and the game side's record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/common/Exceptions.h"
#include "platform/sdkdata/YarvBaseData.h"
#include "platform/sdkdata/YarvData.h"

using namespace YarvGame::Platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    YarvData reply;
    reply.StringToData(text);
    for (auto it = reply.AttMap().begin(); it != reply.AttMap().end(); ++it) {
        (void)reply.GetData(it.key());
        (void)reply.GetFloat(it.key());
        try {
            (void)reply.GetInt(it.key());
        } catch (const engine::Exception&) {
        }
    }
    YarvData inner;
    inner.StringToData(reply.GetData(AttName::RESULT_MSG));
    (void)inner.DataToString();
    (void)reply.DataToString();
    (void)MaskSecrets(text);
    YarvBaseData record;
    try {
        record.StringToData(text);
        (void)record.DataToString();
    } catch (const engine::Exception&) {
    }
    return 0;
}
