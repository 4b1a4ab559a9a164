#pragma once
// One process-wide curl initialisation, done on first use from any thread.

namespace engine::web_detail {

void EnsureCurlGlobal();

}  // namespace engine::web_detail
