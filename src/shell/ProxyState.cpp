/*
 * Keeps one process-wide proxy state behind a mutex, and derives from it, or from the user's
 * Internet settings, the proxies of the download clients and the browser tabs. GetProxyState and
 * SetProxyState copy the whole struct under the lock, so a reader never sees a half-written state.
 */
#include "shell/ProxyState.h"

#include <charconv>
#include <mutex>

#include "foundation/Registry.h"
#include "foundation/TextUtil.h"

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
    // With the proxy off this returns an empty proxy, not nullopt, because nullopt signals a bad
    // port.
    if (state.ProxyOn != "1") return proxy;
    int port = 0;
    const std::string text = Trim(state.ProxyPortText);
    if (!text.empty()) {
        // The whole trimmed text must parse. "80x" stops early, while "70000" and "-1" fall
        // outside 0..65535, and each of these gives nullopt.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
        if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
            return std::nullopt;
    }
    proxy.Host = state.ProxyHostName;
    proxy.Port = port;
    // Without a user name the password is not passed either.
    if (!state.ProxyUserName.empty()) {
        proxy.UserName = state.ProxyUserName;
        proxy.Password = state.ProxyUserPassword;
    }
    return proxy;
}

BrowserProxy BrowserProxyFor(const ProxySettings& proxy) {
    BrowserProxy p;
    if (proxy.Host.empty()) return p;
    p.Host = proxy.Host;
    p.Port = proxy.Port;
    if (proxy.BasicAuthentication && !proxy.UserName.empty()) {
        p.UserName = proxy.UserName;
        p.Password = proxy.Password;
    }
    return p;
}

void ShareProxyWithBrowsers(const ProxySettings& proxy) { SetBrowserProxy(BrowserProxyFor(proxy)); }

void FollowInternetSettings() {
    ProxySettings proxy;
    try {
        Registry reg(RegistryRoot::CurrentUser);
        if (reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                        false) &&
            reg.ValueExists("ProxyEnable") && reg.ReadInteger("ProxyEnable") == 1) {
            proxy = ParseProxyServer(reg.ReadString("ProxyServer"));
            const std::string user = Trim(reg.ReadString("ProxyUsrID"));
            // Credentials count only when there is a host and a non-blank user.
            if (!proxy.Host.empty() && !user.empty()) {
                proxy.BasicAuthentication = true;
                proxy.UserName = user;
                proxy.Password = reg.ReadString("ProxyUsrPwd");
            }
        }
    } catch (const std::exception&) {
        // Unreadable settings: no proxy, as the request layer does.
        proxy = ProxySettings{};
    }
    // The proxy is shared even when empty, so disabled or unreadable settings also reach the tabs,
    // as a proxy with no host.
    ShareProxyWithBrowsers(proxy);
}

}  // namespace pwmt
