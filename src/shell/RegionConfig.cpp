#include "RegionConfig.h"

#include "IniFile.h"
#include "TextUtil.h"

namespace pwmt {

namespace {
const char* const kConfigKeys[] = {"InfoURL",       "ExcelURL",   "HttpShouye", "HttpSheBao",
                                   "HttpGongshang", "HttpGuosui", "HttpDisui",  "HttpZhifu",
                                   "HttpZhengshu",  "HttpYouju",  "HttpGSSY",   "Httpqywjcx",
                                   "Httpsjbd",      "HttpDwxx",   "AreaCode",   "URL1"};
}  // namespace

RegionConfig ReadRegionConfig(const std::filesystem::path& file) {
    const IniFile config(file);
    RegionConfig result;
    result.ProduceVersion = config.ReadString("Download", "produceVersion", "");
    result.HttpSvr = Trim(config.ReadString("Download", "HttpSvr", ""));
    for (const char* key : kConfigKeys)
        result.Values.emplace_back(key, config.ReadString("Download", key, ""));
    return result;
}

}  // namespace pwmt
