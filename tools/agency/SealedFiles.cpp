// Test tooling, not part of PWMT.
#include "agency/SealedFiles.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <sstream>
#include <vector>

#include "agency/Ac6aStore.h"
#include "agency/HostileReplies.h"
#include "agency/PdfFile.h"
#include "agency/SharedWindowActions.h"
#include "foundation/TextUtil.h"

namespace pwmt::agency {

bool SealedOriginValid(const Form& f) {
    // A form without SIGN_ORIGIN_CHAR fails without SignatureMatches being called.
    auto origin = f.Raw.find("SIGN_ORIGIN_CHAR");
    // The origin text comes as built; the key signed it trimmed.
    return origin != f.Raw.end() &&
           SignatureMatches(f["CERT_CODE"], Trim(origin->second), f["SIGN_DATA"]);
}

namespace {
// Every sealed file of the process, across all agencies, in the order made; the list only grows,
// and each access locks the mutex.
std::mutex g_sealedMutex;
std::vector<SealedFileEntry> g_sealed;

void RememberSealed(SealedFileEntry entry) {
    std::lock_guard lock(g_sealedMutex);
    g_sealed.push_back(std::move(entry));
}

// Local time as "yyyy-MM-dd hh:mm:ss", 19 characters in the 24-byte buffer.
std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[24];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}
}  // namespace

// Copies the matching entries under the lock, so the caller gets a snapshot in making order.
std::vector<SealedFileEntry> SealedFilesOf(const std::string& unit) {
    std::lock_guard lock(g_sealedMutex);
    std::vector<SealedFileEntry> out;
    for (const SealedFileEntry& e : g_sealed)
        if (e.Unit == unit) out.push_back(e);
    return out;
}

pwmt::test::Reply ExportFileReply(const Form& f, const std::string& prefix,
                                  const std::string& title, const std::string& text, bool sealed) {
    // The signature is checked before a number is taken, so a rejected export uses none.
    if (sealed && !SealedOriginValid(f)) return AgencyFailure("2006", "数字签名验证失败！");
    // One counter for every export of the process, sealed or plain: the third export of a run ends
    // "_3.pdf" or "_3.csv".
    static std::atomic<int> lastFile{0};
    const std::string unit = f["UNIT_NO"].empty() ? f["AAB001"] : f["UNIT_NO"];
    std::string name =
        prefix + "_" + unit + "_" + std::to_string(++lastFile) + (sealed ? ".pdf" : ".csv");
    if (sealed) {
        std::vector<std::string> lines = {title + "（电子签章）"};
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) {
            // getline keeps the CR of CRLF lines; it is dropped before the line goes into the PDF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::replace(line.begin(), line.end(), '\t', ' ');
            lines.push_back(line);
        }
        lines.push_back("[签章]" + f["DATA_TYPE"] + "/" + f["SIGN_TYPE"]);
        std::string bytes = TextPdf(lines);
        HostileSealedFile(name, bytes);
        PublishDownload("edc", name, std::move(bytes));
        // Only sealed files are remembered for SealedFilesOf.
        RememberSealed({unit, name, title, NowText()});
    } else {
        // Comma-separated, as the name says.
        std::string out = text;
        std::replace(out.begin(), out.end(), '\t', ',');
        // Published as GBK bytes.
        PublishDownload("xls", name, Utf8ToGbk(out));
    }
    return pwmt::test::XmlReply({{"FILENAME", {{"FILENAME", name}}}});
}

}  // namespace pwmt::agency
