#include "UnitTool.h"

#include <exception>

#include "HttpGetClient.h"
#include "Prompter.h"
#include "ProxyState.h"
#include "UnitHttpClient.h"
#include "UnitUtilSystem.h"

namespace pwmt {

namespace {
const char kDownloadError[] = "下载出错！";
const char kDownloadDone[] = "下载成功！";
const char kErrorCaption[] = "错误";

void Download(const std::string& url, const std::string& target) {
    const ProxyState state = GetProxyState();
    const std::optional<HttpGetProxy> proxy = ProxyForDownloads(state);
    if (!proxy)
        throw std::runtime_error("'" + state.ProxyPortText + "' is not a valid integer value");
    HttpGetOptions options;
    options.Proxy = *proxy;
    options.FollowRedirects = false;  // a redirect answers as a failed download
    HttpGetClient client;
    // Into a temporary file beside the target, renamed over it when complete:
    // a failure leaves no partial file and an existing file untouched.
    client.GetToFile(url, target, options);
}
}  // namespace

int TUnitTool::LastPos(const std::string& sub, const std::string& text) {
    if (sub.empty()) return 0;
    const size_t at = text.rfind(sub);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string TUnitTool::DownloadFile(const std::string& url, const std::string& fileName) {
    const int dot = LastPos(".", fileName);
    const std::string filter = "*" + (dot > 0 ? fileName.substr(dot - 1) : fileName);
    const std::optional<std::string> chosen =
        CurrentPrompter().SaveFileName("", "", fileName, filter);
    if (!chosen) return "false";
    try {
        BusyCursor busy;
        Download(url, *chosen);
    } catch (const std::exception& e) {
        CurrentPrompter().Message(PromptIcon::Error, kErrorCaption,
                                  std::string(kDownloadError) + e.what());
        return {};
    }
    TUtilSystem::ShowInfo(kDownloadDone);
    return *chosen;
}

std::string DownloadServerAddress(const std::string& excelUrl, const std::string& kind,
                                  const std::string& fileName) {
    std::string address = excelUrl + "yl_downfile.jsp?";
    if (!kind.empty()) address += EncodeFormLine("t=" + kind) + "&&";
    return address + EncodeFormLine("n=" + fileName);
}

}  // namespace pwmt
