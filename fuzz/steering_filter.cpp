// The address-steering filter on any bytes: the first line is the address of
// the page that steers, the others the trusted addresses (the agency's and the
// portals'). A page is trusted exactly when one address alone trusts it; a
// page without a host, or whose address QUrl cannot read whole, never is;
// and for plain addresses (letters, digits and
// the URL punctuation, no escapes) the host found by a parser of our own
// agrees: "http://agency@evil/" or "http://evil/agency" is not the agency,
// and the agency's page is.
// The query handed over is the address's tail after its first '#', else its
// first '&'.
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/SteeringFilter.h"

namespace {

bool PlainAddress(std::string_view s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              std::string_view("-._~:/?#&=@").find(c) != std::string_view::npos))
            return false;
    return true;
}

// The host of a plain "scheme://[user@]host[:port]/..." address, lower-cased;
// nothing when it has no such form.
std::optional<std::string> HostOf(std::string_view address) {
    const size_t scheme = address.find("://");
    if (scheme == std::string_view::npos || scheme == 0) return std::nullopt;
    for (char c : address.substr(0, scheme))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
    std::string_view authority = address.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.size() > 5) return std::nullopt;
        for (char c : port)
            if (c < '0' || c > '9') return std::nullopt;
        authority = authority.substr(0, colon);
    }
    std::string host;
    for (char c : authority) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              c == '-' || c == '.'))
            return std::nullopt;
        host += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (host.empty() || host.front() == '.' || host.back() == '.' ||
        host.find("..") != std::string::npos || host.front() == '-')
        return std::nullopt;
    // All digits and dots could be an IPv4 address in a short form: QUrl rewrites those.
    if (host.find_first_not_of("0123456789.") == std::string::npos) return std::nullopt;
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (size_t at = 0; at <= input.size();) {
        const size_t eol = std::min(input.find('\n', at), input.size());
        lines.emplace_back(input.substr(at, eol - at));
        at = eol + 1;
    }
    const std::string page = lines.front();
    const std::vector<std::string> trusted(lines.begin() + 1, lines.end());
    const QString pageUrl = QString::fromStdString(page);

    const bool result = pwmt::IsTrustedSteeringHost(pageUrl, trusted);
    bool any = false;
    for (const std::string& address : trusted)
        any = any || pwmt::IsTrustedSteeringHost(pageUrl, {address});
    if (result != any) std::abort();
    if (result && (!QUrl(pageUrl).isValid() || QUrl(pageUrl).host().isEmpty())) std::abort();
    if (pwmt::IsTrustedSteeringHost(pageUrl, {})) std::abort();

    // Plain addresses: our parser and the filter agree on whose page it is.
    const std::optional<std::string> pageHost = PlainAddress(page) ? HostOf(page) : std::nullopt;
    if (pageHost) {
        for (const std::string& address : trusted) {
            if (!PlainAddress(address)) continue;
            const std::optional<std::string> host = HostOf(address);
            if (!host) continue;
            const bool trustedByIt = pwmt::IsTrustedSteeringHost(pageUrl, {address});
            // Never another host's page; the same host's, unless the URL parser finds the
            // host unfit (it is stricter than ours about names such as "a-").
            if (trustedByIt && *host != *pageHost) std::abort();
            const QUrl pageParsed(pageUrl), addressParsed(QString::fromStdString(address));
            if (!trustedByIt && *host == *pageHost && pageParsed.isValid() &&
                !pageParsed.host().isEmpty() && addressParsed.isValid() &&
                !addressParsed.host().isEmpty())
                std::abort();
        }
    }

    for (const std::string& address : trusted) {
        const std::string query = pwmt::SteeringQuery(address);
        const size_t hash = address.find('#'), amp = address.find('&');
        const size_t mark = hash != std::string::npos ? hash : amp;
        if (mark == std::string::npos ? !query.empty() : query != address.substr(mark + 1))
            std::abort();
    }
    return 0;
}
