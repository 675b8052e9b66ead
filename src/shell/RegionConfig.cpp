/*
 * Turns the Download section of a region configuration, read from a file or from fetched bytes,
 * into a RegionConfig; both entry points go through FromText.
 */
#include "shell/RegionConfig.h"

#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"

namespace pwmt {

namespace {
// Sixteen keys, copied into Values in this order; produceVersion and HttpSvr are read apart from
// them.
const char* const kConfigKeys[] = {"InfoURL",       "ExcelURL",   "HttpShouye", "HttpSheBao",
                                   "HttpGongshang", "HttpGuosui", "HttpDisui",  "HttpZhifu",
                                   "HttpZhengshu",  "HttpYouju",  "HttpGSSY",   "Httpqywjcx",
                                   "Httpsjbd",      "HttpDwxx",   "AreaCode",   "URL1"};

RegionConfig FromText(const IniText& ini) {
    // One reading for all eighteen keys; the first of a repeated key counts.
    const auto download = ini.ReadSectionValues("Download");
    // Names are compared case-insensitively for ASCII in a linear scan, and a missing key gives an
    // empty string.
    const auto value = [&](const char* key) -> std::string {
        for (const auto& [name, text] : download)
            if (SameTextAscii(name, key)) return text;
        return "";
    };
    RegionConfig result;
    result.ProduceVersion = value("produceVersion");
    result.HttpSvr = Trim(value("HttpSvr"));
    for (const char* key : kConfigKeys) result.Values.emplace_back(key, value(key));
    return result;
}
}  // namespace

RegionConfig ReadRegionConfig(const std::filesystem::path& file) {
    return FromText(IniFile(file).Load());
}

RegionConfig ParseRegionConfig(std::string_view bytes, const std::string& source) {
    return FromText(IniText::Parse(bytes, source));
}

}  // namespace pwmt
