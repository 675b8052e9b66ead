#include "shell/SteeringFilter.h"

#include <QUrl>

#include "foundation/TextUtil.h"

namespace pwmt {

bool IsTrustedSteeringHost(const QString& pageUrl,
                           const std::vector<std::string>& trustedAddresses) {
    const QString host = QUrl(pageUrl).host().toLower();
    if (host.isEmpty()) return false;
    for (const std::string& address : trustedAddresses)
        if (!address.empty() &&
            QUrl(QString::fromStdString(Trim(address))).host().toLower() == host)
            return true;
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
