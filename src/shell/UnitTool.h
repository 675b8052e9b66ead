#pragma once
// Saving a file from the download server: the user picks the place, the
// program's own HTTP client (with the proxy chosen at the region login)
// fetches it, and the outcome is reported.
#include <string>

namespace pwmt {

class TUnitTool {
public:
    // Asks where to save (the suggested name proposed, filtered by its
    // extension), downloads url there and shows "下载成功！". Returns the
    // chosen path, "false" when the user cancelled, and an empty string after
    // a failure (reported as "下载出错！" and the error). May be called from a
    // worker thread: the dialogs then run on the user-interface thread.
    static std::string DownloadFile(const std::string& url, const std::string& fileName);
    // 1-based position of the last occurrence of sub in text; 0 when none.
    static int LastPos(const std::string& sub, const std::string& text);
};

// The address of a file on the download server (the ExcelURL setting):
// "yl_downfile.jsp?t=<kind>&&n=<name>", or "yl_downfile.jsp?n=<name>" without
// a kind. The values are percent-encoded as GBK, so a name cannot add or
// change parameters.
std::string DownloadServerAddress(const std::string& excelUrl, const std::string& kind,
                                  const std::string& fileName);

}  // namespace pwmt
