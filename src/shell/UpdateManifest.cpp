#include "shell/UpdateManifest.h"

#include <string>

#include "foundation/TextUtil.h"

namespace pwmt {

bool ManifestNamesNewer(const IniFile& manifest, const IniFile& history) {
    for (const std::string& section : manifest.ReadSections()) {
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
