#pragma once
// Saving a file from the download server: the user picks the place, the
// program's own HTTP client (with the proxy chosen at the region login)
// fetches it, and the outcome is reported.
#include <QDateTime>
#include <exception>
#include <functional>
#include <string>

namespace pwmt {

class TUnitTool {
public:
    // Asks where to save (the suggested name proposed, filtered by its
    // extension), downloads url there and shows "下载成功！". Returns the
    // chosen path, "false" when the user cancelled, and an empty string after
    // a failure (reported as "下载出错！" and the error). May be called from a
    // worker thread: the dialogs then run on the user-interface thread.
    // transferEnded, when given, runs once the transfer is over, before its
    // outcome is shown (a worker closes its progress box there).
    static std::string DownloadFile(const std::string& url, const std::string& fileName,
                                    const std::function<void()>& transferEnded = {});
    // 1-based position of the last occurrence of sub in text; 0 when none.
    static int LastPos(const std::string& sub, const std::string& text);
};

// The download step of DownloadFile, for callers that ask for the place
// themselves: url into target with the program's own client (the proxy of
// the region login only when it is on), through a temporary file renamed
// over target when complete. Throws on any failure; target is then untouched.
void DownloadToFile(const std::string& url, const std::string& target);
// The download helper's error box: "下载出错！" followed by the reason in
// Chinese; the technical detail goes to the error log.
void ShowDownloadError(const std::exception& e);

// The address of a file on the download server (the ExcelURL setting):
// "yl_downfile.jsp?t=<kind>&&n=<name>", or "yl_downfile.jsp?n=<name>" without
// a kind. The values are percent-encoded as GBK, so a name cannot add or
// change parameters.
std::string DownloadServerAddress(const std::string& excelUrl, const std::string& kind,
                                  const std::string& fileName);

// Spreadsheets the download server builds from a query ("导出" of the paged
// query windows): the build page is asked for and awaited, then the file is
// saved where the user picks. The members differ only in these values.
struct ServerExportMember {
    const char* Lx;           // the member, the build page's "lx"
    const char* FilePrefix;   // proposed file name: prefix + server time + "_" + unit + ".xls"
    const char* FileSuffix;   // the built file: unit number + suffix
    const char* DoneMessage;  // shown after the download
    bool MonthRange;          // the build page also takes begindate and enddate
};
// The member of that name ("zzry", "ltx", "yljf"); nullptr for any other.
const ServerExportMember* FindServerExportMember(const std::string& lx);

// What the build page is asked for; the months only for a member with a
// month range ("yyyyMM" or empty).
struct ServerExportValues {
    std::string Idd;
    std::string Name;
    std::string BeginMonth;
    std::string EndMonth;
};

// The build page's address under excelUrl, every value percent-encoded as
// GBK (a typed "&" cannot add or replace a key); the unit number as given.
std::string ServerExportBuildAddress(const std::string& excelUrl, const std::string& unitNo,
                                     const ServerExportMember& member,
                                     const ServerExportValues& values);
// The proposed local name: prefix, server time as yyyyMMddHHmmss, "_",
// unit number, ".xls".
std::string ServerExportFileName(const ServerExportMember& member, const QDateTime& serverTime,
                                 const std::string& unitNo);

// Time-outs of the build request: the server may take long to build a big
// list, but a request that gets no byte for the read time-out ends.
struct ServerExportTimeouts {
    long ConnectMs = 10000;
    long ReadMs = 120000;
};
void SetServerExportTimeouts(const ServerExportTimeouts& timeouts);

// The whole export, on the user-interface thread: rerunQuery refills the
// window's page (false: "没有可导出的数据！"); then the build request,
// the save dialog (cancel ends quietly), the download and the member's
// message. A failed build or download shows the download helper's error
// box. True when the file was saved.
bool RunServerExport(const ServerExportMember& member, const std::function<bool()>& rerunQuery,
                     const ServerExportValues& values);

}  // namespace pwmt
