#include "platform/secret/LibsecretStore.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace pwmt {

namespace {
const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "cn.pwmt.Registry",
        SECRET_SCHEMA_NONE,
        {{"value", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}
}  // namespace

bool LibsecretStore::UseService() const {
    // Without a session bus there is no Secret Service to ask (and no reason
    // to let the library try to start one).
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus && *bus && !serviceFailed_;
}

bool LibsecretStore::ServiceAvailable() const {
    std::lock_guard lock(mutex_);
    return UseService();
}

std::optional<std::string> LibsecretStore::Load(const std::string& id) {
    std::lock_guard lock(mutex_);
    if (UseService()) {
        GError* error = nullptr;
        gchar* value =
            secret_password_lookup_sync(Schema(), nullptr, &error, "value", id.c_str(), nullptr);
        if (!error) {
            if (!value) return std::nullopt;
            std::string result = value;
            secret_password_free(value);
            return result;
        }
        g_error_free(error);
        serviceFailed_ = true;
    }
    auto it = memory_.find(id);
    if (it == memory_.end()) return std::nullopt;
    return it->second;
}

void LibsecretStore::Store(const std::string& id, const std::string& secret) {
    std::lock_guard lock(mutex_);
    if (UseService()) {
        GError* error = nullptr;
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "捷申宝 proxy password",
                                   secret.c_str(), nullptr, &error, "value", id.c_str(), nullptr);
        if (!error) return;
        g_error_free(error);
        serviceFailed_ = true;
    }
    memory_[id] = secret;
}

void LibsecretStore::Remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    if (UseService()) {
        GError* error = nullptr;
        secret_password_clear_sync(Schema(), nullptr, &error, "value", id.c_str(), nullptr);
        if (error) {
            g_error_free(error);
            serviceFailed_ = true;
        }
    }
    memory_.erase(id);
}

}  // namespace pwmt
