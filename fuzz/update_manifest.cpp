// The update manifest's dates on any bytes (UTF-8 or GBK, any line ends), read
// against the program's history of installed modules: no crash, and a history
// that records for every module of the manifest the newest date it names
// finds nothing newer (for manifests whose names and dates are plain words,
// which the history file can hold unchanged, and of a few sections: the model
// looks each one up, and an input's cost should be the reader's). A manifest
// has no more sections than bytes, and the check reads it in time in
// proportion to them: thousands of sections in 64 KB are a region server's
// manifest, not an outlier.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzHome.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "shell/UpdateManifest.h"

namespace {
// The sections the model looks up one by one; past this the history check is skipped.
constexpr size_t kModelSections = 16;

bool Plain(const std::string& s, std::string_view extra) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              extra.find(c) != std::string_view::npos))
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path =
        fuzz::Scratch(std::string_view(reinterpret_cast<const char*>(data), size), "tmp.ini");
    const auto historyPath = fuzz::Home() / "history.ini";
    std::error_code ec;
    std::filesystem::remove(historyPath, ec);
    try {
        const pwmt::IniFile manifest(path);
        const pwmt::IniFile history(historyPath);
        (void)pwmt::ManifestNamesNewer(manifest, history);
        const std::vector<std::string> sections = manifest.ReadSections();
        if (sections.size() > size) __builtin_trap();
        if (sections.size() > kModelSections) return 0;

        // The newest date of each module, as the history would record it.
        std::map<std::string, std::string> newest;  // upper-cased name -> date
        bool plain = true;
        for (const std::string& section : sections) {
            std::string name = manifest.ReadString(section, "Name", "");
            const std::string date = manifest.ReadString(section, "Date", "");
            if (pwmt::Trim(name).empty()) name = "null";
            if (!Plain(name, "._-") || !Plain(date, "./:-")) {
                plain = false;
                break;
            }
            for (char& c : name)
                if (c == '.') c = '_';
            std::string& recorded = newest[pwmt::UpperAscii(name)];
            if (date > recorded) recorded = date;
        }
        if (plain && !newest.empty()) {
            for (const auto& [name, date] : newest) history.WriteString(name, "Date", date);
            if (pwmt::ManifestNamesNewer(manifest, history)) std::abort();
        }
    } catch (const pwmt::EIniError&) {
    }
    return 0;
}
