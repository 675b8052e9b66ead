// Test tooling, not part of PWMT.
#include "SealedFiles.h"

#include <atomic>

#include "Ac6aStore.h"
#include "SharedWindowActions.h"
#include "TextUtil.h"

namespace pwmt::agency {

bool SealedOriginValid(const Form& f) {
    auto origin = f.Raw.find("SIGN_ORIGIN_CHAR");
    // The origin text comes as built; the key signed it trimmed.
    return origin != f.Raw.end() &&
           SignatureMatches(f["CERT_CODE"], Trim(origin->second), f["SIGN_DATA"]);
}

pwmt::test::Reply ExportFileReply(const Form& f, const std::string& prefix,
                                  const std::string& title, const std::string& text, bool sealed) {
    if (sealed && !SealedOriginValid(f)) return AgencyFailure("2006", "数字签名验证失败！");
    static std::atomic<int> lastFile{0};
    const std::string unit = f["UNIT_NO"].empty() ? f["AAB001"] : f["UNIT_NO"];
    const std::string name =
        prefix + "_" + unit + "_" + std::to_string(++lastFile) + (sealed ? ".edc" : ".csv");
    std::string out = text;
    if (sealed)
        out = title + "（电子签章）\r\n" + text + "\r\n[签章]" + f["DATA_TYPE"] + "/" +
              f["SIGN_TYPE"] + "\r\n";
    PublishDownload(sealed ? "edc" : "xls", name, Utf8ToGbk(out));
    return pwmt::test::XmlReply({{"FILENAME", {{"FILENAME", name}}}});
}

}  // namespace pwmt::agency
