/*
 * Keeps secrets by id in the Secret Service, through the pwmt_secret module loaded on first use,
 * or in an in-memory map. Each public call holds the mutex, then uses the service only while a
 * session bus address is set and no earlier call has failed. The first failure sets serviceFailed_
 * for the rest of the object's life, and from then on the map serves alone. Secrets the service
 * accepted are never copied into the map.
 */
#include "platform/secret/LibsecretStore.h"

#include <cstdio>
#include <cstdlib>

#include "platform/module/ProgramModule.h"
#include "platform/secret/SecretService.h"

namespace pwmt {

namespace {
// libsecret comes with its module on the first call to the service.
const SecretServiceCalls* Service() {
    // The module is loaded once. A failure is printed once and nullptr is cached, so later calls
    // do not retry the load.
    static const SecretServiceCalls* calls = []() -> const SecretServiceCalls* {
        std::string errors;
        auto entry = reinterpret_cast<decltype(&pwmt_secret_service_calls)>(
            ProgramModuleEntry(PWMT_SECRET_MODULE_NAME, PWMT_SECRET_MODULE_BUILT,
                               "pwmt_secret_service_calls", errors));
        if (entry) return entry();
        std::fprintf(stderr, "The Secret Service module could not be loaded: %s", errors.c_str());
        return nullptr;
    }();
    return calls;
}
}  // namespace

bool LibsecretStore::UseService() const {
    // Without a session bus there is no Secret Service to ask (and no reason
    // to let the library try to start one).
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A set but empty address counts as no bus.
    return bus && *bus && !serviceFailed_;
}

bool LibsecretStore::ServiceAvailable() const {
    std::lock_guard lock(mutex_);
    return UseService();
}

std::optional<std::string> LibsecretStore::Load(const std::string& id) {
    std::lock_guard lock(mutex_);
    if (UseService()) {
        std::optional<std::string> value;
        const SecretServiceCalls* service = Service();
        if (service && service->Lookup(id, value)) return value;
        // After a failed lookup the map answers, and it holds only what Store put there once the
        // service had failed.
        serviceFailed_ = true;
    }
    auto it = memory_.find(id);
    if (it == memory_.end()) return std::nullopt;
    return it->second;
}

void LibsecretStore::Store(const std::string& id, const std::string& secret) {
    std::lock_guard lock(mutex_);
    if (UseService()) {
        const SecretServiceCalls* service = Service();
        if (service && service->Store(id, secret)) return;
        serviceFailed_ = true;
    }
    memory_[id] = secret;
}

void LibsecretStore::Remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    if (UseService()) {
        const SecretServiceCalls* service = Service();
        // The id is erased from the map whether or not the service call succeeds.
        if (!service || !service->Clear(id)) serviceFailed_ = true;
    }
    memory_.erase(id);
}

}  // namespace pwmt
