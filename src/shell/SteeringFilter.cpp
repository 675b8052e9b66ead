#include "shell/SteeringFilter.h"

#include <QUrl>

#include "foundation/TextUtil.h"

namespace pwmt {

bool IsTrustedSteeringHost(const QString& pageUrl,
                           const std::vector<std::string>& trustedAddresses) {
    // An address QUrl cannot read whole still yields a guessed host ("eve"
    // of "http://a@eve:x@b/", which a browser takes for host "b"): only
    // valid addresses are compared.
    const QUrl page(pageUrl);
    const QString host = page.isValid() ? page.host().toLower() : QString();
    if (host.isEmpty()) return false;
    for (const std::string& address : trustedAddresses) {
        if (address.empty()) continue;
        const QUrl trusted(QString::fromStdString(Trim(address)));
        if (trusted.isValid() && trusted.host().toLower() == host) return true;
    }
    return false;
}

std::string SteeringQuery(const std::string& address) {
    const auto hash = address.find('#');
    if (hash != std::string::npos) return address.substr(hash + 1);
    const auto amp = address.find('&');
    if (amp != std::string::npos) return address.substr(amp + 1);
    return {};
}

}  // namespace pwmt
