#pragma once
// The address-steering filter of the desktop's pages: whose pages may steer
// the client, and the query a steering address hands over.
#include <QString>
#include <string>
#include <vector>

namespace pwmt {

// Whether a page may steer: its host (in any letter case) is the host of one of
// the trusted addresses (each trimmed). A page without a host never may.
bool IsTrustedSteeringHost(const QString& pageUrl,
                           const std::vector<std::string>& trustedAddresses);

// What a steering address hands over as its query: what follows its first
// '#', else its first '&'; empty without either.
std::string SteeringQuery(const std::string& address);

}  // namespace pwmt
