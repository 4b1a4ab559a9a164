/*
 * Gives the exception for a stream without values its fixed message.
 */
#include "foundation/pools/StreamAwait.h"

namespace YarvGame {

StreamCompletedWithoutValue::StreamCompletedWithoutValue()
    : std::runtime_error("the awaited stream completed without a value") {}

}  // namespace YarvGame
