#include "ProxyState.h"

#include <charconv>
#include <mutex>

#include "TextUtil.h"

namespace pwmt {

namespace {
std::mutex g_mutex;
ProxyState g_state;
}  // namespace

ProxyState GetProxyState() {
    std::lock_guard lock(g_mutex);
    return g_state;
}

void SetProxyState(const ProxyState& state) {
    std::lock_guard lock(g_mutex);
    g_state = state;
}

std::optional<HttpGetProxy> ProxyForDownloads(const ProxyState& state) {
    HttpGetProxy proxy;
    if (state.ProxyOn != "1") return proxy;
    int port = 0;
    const std::string text = Trim(state.ProxyPortText);
    if (!text.empty()) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
        if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) return std::nullopt;
    }
    proxy.Host = state.ProxyHostName;
    proxy.Port = port;
    if (!state.ProxyUserName.empty()) {
        proxy.UserName = state.ProxyUserName;
        proxy.Password = state.ProxyUserPassword;
    }
    return proxy;
}

}  // namespace pwmt
