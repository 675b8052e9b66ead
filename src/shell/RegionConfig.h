#pragma once
// The configuration a region server hands out (netupdate.html, kept as
// netupdate.ini while it is read): the agency's request address, the product
// version and the addresses of the portal, in section Download.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pwmt {

struct RegionConfig {
    std::string ProduceVersion;  // as written
    std::string HttpSvr;         // trimmed
    // The portal keys in their fixed order, each with its value as written.
    std::vector<std::pair<std::string, std::string>> Values;
};

// Reads the file; missing keys read as empty. Throws EIniError when the file
// exists but cannot be read, or is past the INI bounds (kIniMaxBytes,
// kIniMaxSections, kIniMaxKeys).
RegionConfig ReadRegionConfig(const std::filesystem::path& file);
// The same from the bytes as they came; source names them in an error.
RegionConfig ParseRegionConfig(std::string_view bytes, const std::string& source);

}  // namespace pwmt
