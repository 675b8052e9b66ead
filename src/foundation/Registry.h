#pragma once
// Per-user stand-in for the Windows registry: keys by their full path, string
// and integer values, stored in $XDG_CONFIG_HOME/pwmt/registry.ini (mode 0600).
// Values that hold secrets (the proxy password) never reach that file; they go
// to the SecretStore.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pwmt {

class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class RegistryRoot { CurrentUser, LocalMachine };

// Where secret values live. The default keeps them in memory for this run only.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual std::optional<std::string> Load(const std::string& id) = 0;
    virtual void Store(const std::string& id, const std::string& secret) = 0;
    virtual void Remove(const std::string& id) = 0;
};
SecretStore& CurrentSecretStore();
void SetSecretStore(SecretStore* store);

// A value an installation provides (an installer writes it on Windows).
struct InstalledValue {
    RegistryRoot Root = RegistryRoot::CurrentUser;
    std::string Key;
    std::string Name;
    std::string Value;
};

class Registry {
public:
    // Writes the values an installation provides, once per profile: the
    // first call on a profile creates their keys and fills what is missing;
    // later calls change nothing, so a key removed afterwards stays removed.
    // False when the store cannot be written.
    static bool SeedInstalledValues(const std::vector<InstalledValue>& values);

    explicit Registry(RegistryRoot root = RegistryRoot::CurrentUser) : root_(root) {}

    static std::filesystem::path StoreFile();

    // "Open": fails (false) when the key does not exist and canCreate is false.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key) { return OpenKey(key, false); }
    bool KeyExists(const std::string& key) const;
    void CloseKey() { current_.clear(); }
    const std::string& CurrentPath() const { return current_; }

    bool ValueExists(const std::string& name) const;
    // Empty when the value is missing.
    std::string ReadString(const std::string& name) const;
    // Throws ERegistryException when the value is missing or not an integer.
    int ReadInteger(const std::string& name) const;
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int value);
    bool DeleteValue(const std::string& name);

    static bool IsSecretValue(const std::string& name);

private:
    std::string Section(const std::string& key) const;
    std::string SecretId(const std::string& name) const;
    void RequireOpen() const;

    RegistryRoot root_;
    std::string current_;
};

}  // namespace pwmt
