/*
 * Serves every region's client configuration and update manifest from the fake agency.
 * InstallRegionServer registers two paths under /pwmt/<word>/ for each word in kWords. Their
 * handlers call RegionConfiguration, which points every address at AgencyBase, and UpdateManifest,
 * which lists the options' modules.
 */
#include "agency/RegionServer.h"

namespace pwmt::agency {

namespace {
// The region words; each becomes a path segment and names the region's portal page in its
// configuration.
const char* const kWords[] = {"lanjiangsheng", "tangling", "wuchuan", "aobei",  "tingwan",
                              "yuqing",        "xiyun",    "bushi",   "shabai", "langang"};
}

std::string RegionConfiguration(const std::string& regionWord, const RegionServerOptions& o) {
    const std::string& b = o.AgencyBase;
    // Every line ends in CRLF.
    std::string ini = "[Download]\r\n";
    ini += "produceVersion=" + o.ProduceVersion + "\r\n";
    ini += "HttpSvr=" + b + pwmt::test::FakeAgency::EndpointPath() + "\r\n";
    ini += "InfoURL=" + b + "/info/\r\n";
    ini += "ExcelURL=" + b + "/sbsb/\r\n";
    ini += "HttpShouye=" + b + "/portal/" + regionWord + "/index.html\r\n";
    ini += "HttpSheBao=" + b + "/sbsb/index.jsp\r\n";
    ini += "HttpGongshang=" + b + "/portal/gongshang.html\r\n";
    ini += "HttpGuosui=" + b + "/portal/guosui.html\r\n";
    ini += "HttpDisui=" + b + "/portal/disui.html\r\n";
    ini += "HttpZhifu=" + b + "/portal/zhifu.html\r\n";
    ini += "HttpZhengshu=" + b + "/portal/zhengshu.html\r\n";
    ini += "HttpYouju=" + b + "/portal/youju.html\r\n";
    ini += "HttpGSSY=" + b + "/gssy/index.jsp\r\n";
    ini += "Httpqywjcx=" + b + "/portal/qywjcx.html\r\n";
    ini += "Httpsjbd=" + b + "/portal/sjbd.html\r\n";
    ini += "HttpDwxx=" + b + "/portal/dwxx.html\r\n";
    // The area list of the breakdown letters: 棠陵's units begin with "100"
    // (the prepared key's unit among them).
    ini += "AreaCode=" + (regionWord == "tangling" ? std::string("100,857") : regionWord) + "\r\n";
    ini += "URL1=" + b + "\r\n";
    return ini;
}

std::string UpdateManifest(const RegionServerOptions& o) {
    std::string ini;
    // std::map iterates by name, so sections come sorted; the default options give one PWMT.exe
    // section.
    for (const auto& [name, date] : o.Modules)
        ini += "[" + name + "]\r\nName=" + name + "\r\nDate=" + date + "\r\n";
    return ini;
}

void InstallRegionServer(pwmt::test::FakeAgency& agency, const RegionServerOptions& options) {
    for (const char* word : kWords) {
        const std::string base = std::string("/pwmt/") + word;
        // options is copied into each handler, so later changes to the caller's object do not
        // reach served pages; word points into the static array.
        agency.OnPath(base + "/netupdate.html",
                      [word, options](const pwmt::test::RecordedRequest&) {
                          pwmt::test::Reply r;
                          r.Body = RegionConfiguration(word, options);
                          r.ContentType = "text/html";
                          return r;
                      });
        // Every region serves the same manifest.
        agency.OnPath(base + "/Update.ini", [options](const pwmt::test::RecordedRequest&) {
            pwmt::test::Reply r;
            r.Body = UpdateManifest(options);
            r.ContentType = "text/plain";
            return r;
        });
    }
}

}  // namespace pwmt::agency
