#include "shell/RegionConfig.h"

#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"

namespace pwmt {

namespace {
const char* const kConfigKeys[] = {"InfoURL",       "ExcelURL",   "HttpShouye", "HttpSheBao",
                                   "HttpGongshang", "HttpGuosui", "HttpDisui",  "HttpZhifu",
                                   "HttpZhengshu",  "HttpYouju",  "HttpGSSY",   "Httpqywjcx",
                                   "Httpsjbd",      "HttpDwxx",   "AreaCode",   "URL1"};
}  // namespace

RegionConfig ReadRegionConfig(const std::filesystem::path& file) {
    // One reading of the file for all eighteen keys; the first of a repeated key counts.
    const auto download = IniFile(file).ReadSectionValues("Download");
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

}  // namespace pwmt
