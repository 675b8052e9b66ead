#include "shell/UpdateManifest.h"

#include <string>
#include <unordered_set>

#include "foundation/TextUtil.h"

namespace pwmt {

bool ManifestNamesNewer(const IniFile& manifest, const IniFile& history) {
    return ManifestNamesNewer(manifest.Load(), history.Load());
}

bool ManifestNamesNewer(const IniText& manifest, const IniText& history) {
    // A repeated section name reads the first section of that name again:
    // the same answer, so it is looked at once.
    std::unordered_set<std::string> seen;
    for (const std::string& section : manifest.ReadSections()) {
        if (!seen.insert(UpperAscii(section)).second) continue;
        std::string name = manifest.ReadString(section, "Name", "");
        if (Trim(name).empty()) name = "null";
        const std::string date = manifest.ReadString(section, "Date", "");
        for (char& c : name)
            if (c == '.') c = '_';
        const std::string installed = history.ReadString(name, "Date", "2000-01-01");
        if (date > installed) return true;
    }
    return false;
}

}  // namespace pwmt
