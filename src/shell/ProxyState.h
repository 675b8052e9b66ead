#pragma once
// The process-wide proxy state chosen at the region login; the program's own
// download clients follow it.
#include <optional>
#include <string>

#include "foundation/UnitHttpClient.h"
#include "platform/http/HttpGetClient.h"
#include "platform/web/WebBrowser.h"

namespace pwmt {

struct ProxyState {
    std::string ProxyOn;  // "1" when the proxy box is ticked, else "0"
    std::string ProxyHostName;
    std::string ProxyPortText;
    std::string ProxyUserName;
    std::string ProxyUserPassword;
};

ProxyState GetProxyState();
void SetProxyState(const ProxyState& state);

// The proxy of an own download client: none unless ProxyOn is "1"; nothing
// when the port text is not a number (an empty port counts as 0).
std::optional<HttpGetProxy> ProxyForDownloads(const ProxyState& state);

// The browser tabs' proxy: the request layer's (the engine takes it as the
// application proxy). No host means no proxy.
BrowserProxy BrowserProxyFor(const ProxySettings& proxy);
void ShareProxyWithBrowsers(const ProxySettings& proxy);
// The proxy of the user's Internet settings, read as the request layer reads
// them, shared with the browser tabs; called whenever the settings are written.
void FollowInternetSettings();

}  // namespace pwmt
