// The module pwmt_secret: the Secret Service through libsecret.
#include <libsecret/secret.h>

#include "platform/secret/SecretService.h"

namespace pwmt {

namespace {

// Secrets are found by the single string attribute "value", which holds the id. The entry with
// nullptr ends the attribute list. The schema is static, so the returned pointer stays valid for
// every call.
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

// Frees the error and reports only whether there was one; its message is dropped.
bool Failed(GError* error) {
    if (!error) return false;
    g_error_free(error);
    return true;
}

// Returns true with an empty value when nothing is found, so a caller can tell a missing secret
// from a failed service. A found string is copied before secret_password_free releases it.
bool Lookup(const std::string& id, std::optional<std::string>& value) {
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(Schema(), nullptr, &error, "value", id.c_str(), nullptr);
    if (Failed(error)) return false;
    value.reset();
    if (found) {
        value = found;
        secret_password_free(found);
    }
    return true;
}

bool Store(const std::string& id, const std::string& secret) {
    GError* error = nullptr;
    // Stores into the default collection under a fixed label for the keyring's display.
    secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "捷申宝 proxy password",
                               secret.c_str(), nullptr, &error, "value", id.c_str(), nullptr);
    return !Failed(error);
}

bool Clear(const std::string& id) {
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "value", id.c_str(), nullptr);
    return !Failed(error);
}

}  // namespace

}  // namespace pwmt

// Default visibility keeps the entry visible to the loader's symbol lookup. The table is static,
// so its pointer lasts for the whole process.
extern "C" __attribute__((visibility("default"))) const pwmt::SecretServiceCalls*
pwmt_secret_service_calls() {
    static const pwmt::SecretServiceCalls calls = {pwmt::Lookup, pwmt::Store, pwmt::Clear};
    return &calls;
}
