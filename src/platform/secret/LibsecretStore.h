#pragma once
// Secret values of the registry stand-in (the proxy password) kept by the
// desktop's Secret Service when one runs; otherwise only in memory for this run.
#include <map>
#include <mutex>

#include "foundation/Registry.h"

namespace pwmt {

class LibsecretStore final : public SecretStore {
public:
    std::optional<std::string> Load(const std::string& id) override;
    void Store(const std::string& id, const std::string& secret) override;
    void Remove(const std::string& id) override;

    // True while the Secret Service answers.
    bool ServiceAvailable() const;

private:
    bool UseService() const;

    mutable std::mutex mutex_;
    mutable bool serviceFailed_ = false;
    std::map<std::string, std::string> memory_;
};

}  // namespace pwmt
