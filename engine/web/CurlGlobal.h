#pragma once
// One process-wide curl initialisation, done on first use from any thread.

#include <string_view>

namespace engine::web_detail {

void EnsureCurlGlobal();

// The schemes a redirect of `url` may go to: a request that starts on https stays on https, so a
// redirect cannot hand its answer to a plain-text server.
inline const char* RedirectProtocols(std::string_view url) {
    constexpr std::string_view secure = "https://";
    bool https = url.size() >= secure.size();
    for (size_t i = 0; https && i < secure.size(); ++i)
        https = (url[i] >= 'A' && url[i] <= 'Z' ? char(url[i] - 'A' + 'a') : url[i]) == secure[i];
    return https ? "https" : "http,https";
}

}  // namespace engine::web_detail
