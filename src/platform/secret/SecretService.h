#pragma once
// The Secret Service calls, made by the module pwmt_secret so that libsecret
// (and GIO beneath it) is loaded on the first use, not at start. Each call
// answers false when the service failed.
#include <optional>
#include <string>

namespace pwmt {

struct SecretServiceCalls {
    bool (*Lookup)(const std::string& id, std::optional<std::string>& value);
    bool (*Store)(const std::string& id, const std::string& secret);
    bool (*Clear)(const std::string& id);
};

}  // namespace pwmt

// The module's one entry.
extern "C" const pwmt::SecretServiceCalls* pwmt_secret_service_calls();
