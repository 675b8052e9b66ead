/*
 * Keeps registry keys and values in one INI file under the user's configuration folder. Each key
 * is a section named by its root and normalised path. Each value is stored escaped, behind an "s:"
 * or "i:" type prefix. Values named ProxyUsrPwd go to a SecretStore instead, which is the
 * in-memory store unless another is set. A Registry needs a successful OpenKey before it reads or
 * writes, each call opens the file anew through IniFile, and each write sets the file back to
 * owner-only permission.
 */
#include "foundation/Registry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"

namespace pwmt {

namespace fs = std::filesystem;

namespace {
// Secrets last only as long as the process does. The mutex guards the map against concurrent
// callers. Ids are compared byte for byte, which is why SecretId upper-cases them.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<std::string> Load(const std::string& id) override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(id);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void Store(const std::string& id, const std::string& secret) override {
        std::lock_guard lock(mutex_);
        values_[id] = secret;
    }
    void Remove(const std::string& id) override {
        std::lock_guard lock(mutex_);
        values_.erase(id);
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

MemorySecretStore g_memorySecrets;
SecretStore* g_secretStore = nullptr;

// Turns a key path into the part of a section name after the root. Forward slashes become
// backslashes and leading and trailing separators are dropped, so "/Software/Pwmt/" becomes
// "Software\Pwmt". Letter case is kept, and IniFile matches sections without regard to it.
std::string NormaliseKey(const std::string& key) {
    std::string k = Trim(key);
    for (char& c : k)
        if (c == '/') c = '\\';
    while (!k.empty() && k.front() == '\\') k.erase(k.begin());
    while (!k.empty() && k.back() == '\\') k.pop_back();
    return k;
}

// Backslash, newline and carriage return are escaped so that a value stays on one INI line. For
// example, "a\b" followed by a newline is stored as "a\\b\n".
std::string Escape(const std::string& v) {
    std::string out;
    for (char c : v) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Reverses Escape. A backslash takes the next character literally, except that n and r give
// newline and carriage return. A lone trailing backslash is kept as it is.
std::string Unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Outside every key's section (those all start with the root's name).
const char kSeedSection[] = "PWMT install";
const char kSeedDone[] = "Seeded";

void ProtectFile(const fs::path& p) {
    ::chmod(p.c_str(), S_IRUSR | S_IWUSR);  // also mends a file made by hand
}
}  // namespace

SecretStore& CurrentSecretStore() { return g_secretStore ? *g_secretStore : g_memorySecrets; }
void SetSecretStore(SecretStore* store) { g_secretStore = store; }

// Uses $XDG_CONFIG_HOME/pwmt/registry.ini, else $HOME/.config/pwmt/registry.ini, else
// /tmp/pwmt/registry.ini, treating an empty variable as unset. The environment is read at every
// call.
fs::path Registry::StoreFile() {
    fs::path base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = fs::path(h) / ".config";
    } else {
        base = "/tmp";
    }
    return base / "pwmt" / "registry.ini";
}

// The static mutex serialises seeding within the process. Once the Seeded marker exists, nothing
// is written again. A value already present is never overwritten, so a setting the user made
// survives. A failure returns false before the marker is written, so the next call seeds again.
bool Registry::SeedInstalledValues(const std::vector<InstalledValue>& values) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    try {
        IniFile store(StoreFile(), 0600);
        if (store.Read(kSeedSection, kSeedDone)) return true;
        for (const InstalledValue& v : values) {
            Registry reg(v.Root);
            if (!reg.OpenKey(v.Key, true)) return false;
            if (!reg.ValueExists(v.Name)) reg.WriteString(v.Name, v.Value);
        }
        store.WriteString(kSeedSection, kSeedDone, "1");
        ProtectFile(store.Path());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// For example, CurrentUser with "Software/Pwmt" gives HKEY_CURRENT_USER\Software\Pwmt, and an
// empty key names the bare root. Every root other than CurrentUser maps to HKEY_LOCAL_MACHINE.
std::string Registry::Section(const std::string& key) const {
    std::string root =
        root_ == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
    std::string k = NormaliseKey(key);
    return k.empty() ? root : root + "\\" + k;
}

// A missing file, or one that exists but cannot be read, counts as no key.
bool Registry::KeyExists(const std::string& key) const {
    try {
        return IniFile(StoreFile(), 0600).SectionExists(Section(key));
    } catch (const EIniError&) {
        return false;
    }
}

// On failure current_ keeps its old value, so a key opened earlier stays open.
bool Registry::OpenKey(const std::string& key, bool canCreate) {
    std::string section = Section(key);
    if (!KeyExists(key)) {
        if (!canCreate) return false;
        try {
            IniFile ini(StoreFile(), 0600);
            // An empty marker value keeps the section in the file.
            ini.WriteString(section, "@", "");
            ProtectFile(ini.Path());
        } catch (const EIniError&) {
            return false;
        }
    }
    current_ = section;
    return true;
}

void Registry::RequireOpen() const {
    if (current_.empty()) throw ERegistryException("No registry key is open");
}

// Compared without regard to ASCII case, so every spelling of the name goes to the secret store.
bool Registry::IsSecretValue(const std::string& name) { return SameTextAscii(name, "ProxyUsrPwd"); }

// Upper-cased so that the same key and value in any letter case map to one id in the secret store.
std::string Registry::SecretId(const std::string& name) const {
    return UpperAscii(current_ + "\\" + name);
}

// Unlike the readers, returns false instead of throwing when no key is open.
bool Registry::ValueExists(const std::string& name) const {
    if (current_.empty()) return false;
    if (IsSecretValue(name)) return CurrentSecretStore().Load(SecretId(name)).has_value();
    return IniFile(StoreFile(), 0600).Read(current_, name).has_value();
}

// A missing value reads as empty, and a value with no prefix is taken as a string. An "i:" prefix
// is refused, so an integer is never read as text.
std::string Registry::ReadString(const std::string& name) const {
    RequireOpen();
    if (IsSecretValue(name)) return CurrentSecretStore().Load(SecretId(name)).value_or("");
    auto v = IniFile(StoreFile(), 0600).Read(current_, name);
    if (!v) return "";
    if (v->rfind("s:", 0) == 0) return Unescape(v->substr(2));
    if (v->rfind("i:", 0) == 0) throw ERegistryException("Invalid data type for '" + name + "'");
    return Unescape(*v);
}

// Needs the "i:" prefix and a full decimal parse. "i:42" gives 42, while "i:42x" parses 2 of its 3
// characters and fails. The invalid_argument and out_of_range that stoi throws are logic_errors,
// and they become ERegistryException.
int Registry::ReadInteger(const std::string& name) const {
    RequireOpen();
    auto v = IniFile(StoreFile(), 0600).Read(current_, name);
    if (!v || v->rfind("i:", 0) != 0)
        throw ERegistryException("Invalid data type for '" + name + "'");
    try {
        size_t used = 0;
        int n = std::stoi(v->substr(2), &used, 10);
        if (used != v->size() - 2) throw ERegistryException("Invalid data type for '" + name + "'");
        return n;
    } catch (const std::logic_error&) {
        throw ERegistryException("Invalid data type for '" + name + "'");
    }
}

// A secret goes only to the secret store, never to the file.
void Registry::WriteString(const std::string& name, const std::string& value) {
    RequireOpen();
    if (IsSecretValue(name)) {
        CurrentSecretStore().Store(SecretId(name), value);
        return;
    }
    try {
        IniFile ini(StoreFile(), 0600);
        ini.WriteString(current_, name, "s:" + Escape(value));
        ProtectFile(ini.Path());
    } catch (const EIniError& e) {
        throw ERegistryException(std::string("Failed to set data for '") + name + "': " + e.what());
    }
}

void Registry::WriteInteger(const std::string& name, int value) {
    RequireOpen();
    try {
        IniFile ini(StoreFile(), 0600);
        ini.WriteString(current_, name, "i:" + std::to_string(value));
        ProtectFile(ini.Path());
    } catch (const EIniError& e) {
        throw ERegistryException(std::string("Failed to set data for '") + name + "': " + e.what());
    }
}

// Returns false only when the value is absent from the file. Removing a secret reports true
// whether or not it existed.
bool Registry::DeleteValue(const std::string& name) {
    RequireOpen();
    if (IsSecretValue(name)) {
        CurrentSecretStore().Remove(SecretId(name));
        return true;
    }
    IniFile ini(StoreFile(), 0600);
    if (!ini.Read(current_, name)) return false;
    // Rewrite the section without the value.
    std::vector<std::pair<std::string, std::string>> keep;
    for (const std::string& k : ini.ReadSection(current_))
        if (!SameTextAscii(k, name)) keep.emplace_back(k, ini.ReadString(current_, k, ""));
    // Erasing and rewriting the section keeps the remaining values in file order, each with its
    // prefix as IniFile read it. The "@" marker is written first so the section survives even when
    // nothing else remains, and the loop skips it so it is not written twice.
    ini.EraseSection(current_);
    ini.WriteString(current_, "@", "");
    for (auto& [k, v] : keep)
        if (k != "@") ini.WriteString(current_, k, v);
    return true;
}

}  // namespace pwmt
