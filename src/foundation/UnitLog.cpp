#include "UnitLog.h"

#include <fstream>
#include <system_error>

#include "Clock.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "UnitCommonExp.h"

namespace pwmt {

namespace fs = std::filesystem;

void TLog::WriteLine(const std::string& line, const fs::path& file) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out;
    out.exceptions(std::ios::failbit | std::ios::badbit);
    out.open(file, std::ios::binary | std::ios::app);
    out << line << "\r\n";
    out.flush();
}

void TFormatLog::WriteLog(const std::string& entry, const fs::path& file) {
    TLog::WriteLine("[" + FormatDate(Now(), "hh:nn:ss") + "] " + entry, file);
}

fs::path TUtilLog::LogFile() {
    // Read quietly: a broken setting file must not turn a log line into a box.
    std::string logPath;
    try {
        logPath = IniFile(ProgramPath("Sys/Setting.ini")).ReadString("Basic", "LogPath", "");
    } catch (const EIniError&) {
        logPath.clear();
    }
    for (char& c : logPath)
        if (c == '\\') c = '/';
    fs::path folder = logPath.empty() ? ProgramFolder() : ResolveNoCase(ProgramFolder(), logPath);
    return folder / ("Err" + FormatDate(Now(), "yyyyMMdd") + "log.txt");
}

std::string TUtilLog::ErrorEntry(const std::string& className1, const std::string& className2,
                                 const std::string& errorText, const std::string& operation) {
    return className1 + " " + className2 + "." + operation + " [" + errorText + "] ";
}

void TUtilLog::LogError(const std::string& className1, const std::string& className2,
                        const std::string& errorText, const std::string& operation) {
    TFormatLog::WriteLog(ErrorEntry(className1, className2, errorText, operation), LogFile());
}

void TUtilLog::LogException(const std::string& className1, const std::string& className2,
                            const std::exception& e, const std::string& errorText,
                            const std::string& operation) {
    TFormatLog::WriteLog(ErrorEntry(className1, className2, errorText, operation) + "Exception:" +
                             ExceptionClassName(e) + " " + "Msg:" + e.what(),
                         LogFile());
}

}  // namespace pwmt
