/*
 * Fetches files from the download server with HttpGetClient, through the region login's proxy.
 * DownloadFile and RunServerExport both ask for a place through the current Prompter, then call
 * DownloadToFile, and report failures through ShowDownloadError. RunServerExport first reruns the
 * window's query and requests the build page. The build page's time-outs come from g_timeouts,
 * which it shares with SetServerExportTimeouts under g_timeoutsMutex. Only after that request
 * returns does it download the file named by the unit number plus the member's suffix.
 */
#include "shell/UnitTool.h"

#include <exception>
#include <mutex>

#include "foundation/FileNames.h"
#include "foundation/Prompter.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/UnitUtilSystem.h"
#include "platform/http/HttpGetClient.h"
#include "shell/LoginState.h"
#include "shell/ProxyState.h"

namespace pwmt {

namespace {
const char kDownloadError[] = "下载出错！";
const char kDownloadDone[] = "下载成功！";
const char kErrorCaption[] = "错误";

// The own client's proxy: the region login's, only when it is on.
HttpGetProxy DownloadProxy() {
    // The proxy is read on each call, so a change at the region login applies to the next request.
    // With no proxy value the throw stops the request before it starts.
    const ProxyState state = GetProxyState();
    const std::optional<HttpGetProxy> proxy = ProxyForDownloads(state);
    if (!proxy) throw std::runtime_error("代理端口“" + state.ProxyPortText + "”不是有效的数字。");
    return *proxy;
}

}  // namespace

void DownloadToFile(const std::string& url, const std::string& target) {
    HttpGetOptions options;
    options.Proxy = DownloadProxy();
    options.FollowRedirects = false;  // a redirect answers as a failed download
    HttpGetClient client;
    // Into a temporary file beside the target, renamed over it when complete:
    // a failure leaves no partial file and an existing file untouched.
    client.GetToFile(url, target, options);
}

void ShowDownloadError(const std::exception& e) {
    // Only an error whose technical detail the clerk message hides is logged; any other error
    // reaches the user through the box alone.
    if (TechnicalDetailHidden(e)) {
        try {
            TUtilLog::LogException("TUnitTool", "TUnitTool", e, kDownloadError, "DownloadFile");
        } catch (const std::exception&) {
            // The box below still tells the clerk.
        }
    }
    CurrentPrompter().Message(PromptIcon::Error, kErrorCaption,
                              std::string(kDownloadError) + ClerkMessage(e));
}

int TUnitTool::LastPos(const std::string& sub, const std::string& text) {
    // Example: LastPos(".", "a.b.xls") finds the last dot at index 3 and returns 4; an empty sub
    // returns 0 rather than a match.
    if (sub.empty()) return 0;
    const size_t at = text.rfind(sub);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string TUnitTool::DownloadFile(const std::string& url, const std::string& suggested,
                                    const std::function<void()>& transferEnded) {
    // A name that may come from a server: no control or format characters,
    // and short enough for the file system (the save dialog refuses a longer
    // one without a word).
    const std::string fileName = FitFileName(WithoutControlAndFormat(suggested));
    // Example: "zzry.xls" has its dot at position 5, so the filter is "*" + substr(4) = "*.xls"; a
    // name without a dot gives "*" followed by the whole name.
    const int dot = LastPos(".", fileName);
    const std::string filter = "*" + (dot > 0 ? fileName.substr(dot - 1) : fileName);
    const std::optional<std::string> chosen =
        CurrentPrompter().SaveFileName("", "", fileName, filter);
    // The text "false", not an empty string, tells a cancel apart from a failure.
    if (!chosen) return "false";
    try {
        // The busy cursor lasts only for the transfer, so it is gone before the error box or the
        // success message appears.
        BusyCursor busy;
        DownloadToFile(url, *chosen);
    } catch (const std::exception& e) {
        // transferEnded runs once on either path, always before the outcome is shown.
        if (transferEnded) transferEnded();
        ShowDownloadError(e);
        return {};
    }
    if (transferEnded) transferEnded();
    TUtilSystem::ShowInfo(kDownloadDone);
    return *chosen;
}

std::string DownloadServerAddress(const std::string& excelUrl, const std::string& kind,
                                  const std::string& fileName) {
    std::string address = excelUrl + "yl_downfile.jsp?";
    // Without a kind, the "t=" part and its "&&" are left out entirely.
    if (!kind.empty()) address += EncodeFormLine("t=" + kind) + "&&";
    return address + EncodeFormLine("n=" + fileName);
}

namespace {
const char kNoExportData[] = "没有可导出的数据！";

// Only "yljf" takes a month range.
const ServerExportMember kServerExportMembers[] = {
    {"zzry", "在职人员信息", "zzry.xls", "在职人员信息下载完成!", false},
    {"ltx", "离退休人员信息", "ltx.xls", "离退休人员信息下载完成!", false},
    {"yljf", "养老缴费信息", "yljf.xls", "养老缴费信息下载完成!", true},
};

std::mutex g_timeoutsMutex;
ServerExportTimeouts g_timeouts;
}  // namespace

const ServerExportMember* FindServerExportMember(const std::string& lx) {
    // A linear search over the members by exact Lx; letter case matters.
    for (const ServerExportMember& m : kServerExportMembers)
        if (lx == m.Lx) return &m;
    return nullptr;
}

std::string ServerExportBuildAddress(const std::string& excelUrl, const std::string& unitNo,
                                     const ServerExportMember& member,
                                     const ServerExportValues& values) {
    // "submit=Begin" is fixed and appended unencoded; the month parameters follow only for a
    // member with MonthRange.
    std::string address = excelUrl + "getDownloaddata.jsp?" + EncodeFormLine("unit_no=" + unitNo) +
                          "&" + EncodeFormLine("idd=" + values.Idd) + "&" +
                          EncodeFormLine("name=" + values.Name) + "&" +
                          EncodeFormLine(std::string("lx=") + member.Lx) + "&submit=Begin";
    if (member.MonthRange)
        address += "&" + EncodeFormLine("begindate=" + values.BeginMonth) + "&" +
                   EncodeFormLine("enddate=" + values.EndMonth);
    return address;
}

std::string ServerExportFileName(const ServerExportMember& member, const QDateTime& serverTime,
                                 const std::string& unitNo) {
    // The yyyyMMddHHmmss pattern puts fourteen digits of server time between the prefix and "_".
    return std::string(member.FilePrefix) +
           serverTime.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + "_" + unitNo +
           ".xls";
}

void SetServerExportTimeouts(const ServerExportTimeouts& timeouts) {
    // The value is copied whole under the lock, so RunServerExport never reads one field of an old
    // setting with one of a new.
    std::lock_guard lock(g_timeoutsMutex);
    g_timeouts = timeouts;
}

bool RunServerExport(const ServerExportMember& member, const std::function<bool()>& rerunQuery,
                     const ServerExportValues& values) {
    // Read once and used in the build address, the proposed name and the downloaded file's name.
    const std::string unitNo = LoginState().UnitNo;
    std::string excelUrl;
    {
        // The busy cursor covers the query rerun and the build request and ends with this block,
        // before the save dialog opens.
        BusyCursor busy;
        if (!rerunQuery()) {
            TUtilSystem::ShowInfo(kNoExportData);
            return false;
        }
        excelUrl = TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", "");
        // The server builds the file on this request; it is awaited so that
        // the download below never finds an older file of the same name.
        try {
            HttpGetOptions options;
            {
                std::lock_guard lock(g_timeoutsMutex);
                options.ConnectTimeoutMs = g_timeouts.ConnectMs;
                options.ReadTimeoutMs = g_timeouts.ReadMs;
            }
            options.Kind = TransferKind::ExportBuild;
            options.Proxy = DownloadProxy();
            HttpGetClient client;
            client.Get(ServerExportBuildAddress(excelUrl, unitNo, member, values), options);
        } catch (const std::exception& e) {
            ShowDownloadError(e);
            return false;
        }
    }
    const std::optional<std::string> chosen = CurrentPrompter().SaveFileName(
        "", "", ServerExportFileName(member, LoginState().ServerDateTime, unitNo), "*.xls");
    // By this point the server has built the file; a cancel still returns false without a message.
    if (!chosen) return false;
    try {
        BusyCursor busy;
        // With an empty kind, the address is "yl_downfile.jsp?n=" followed by unit number and
        // suffix. The download uses HttpGetOptions' own time-outs, not g_timeouts.
        DownloadToFile(DownloadServerAddress(excelUrl, "", unitNo + member.FileSuffix), *chosen);
    } catch (const std::exception& e) {
        ShowDownloadError(e);
        return false;
    }
    TUtilSystem::ShowInfo(member.DoneMessage);
    return true;
}

}  // namespace pwmt
