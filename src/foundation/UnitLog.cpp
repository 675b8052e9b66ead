/*
 * Appends time-stamped error entries to a file named by the current date, or hands them to a sink
 * function when one is set. TUtilLog builds an entry from class names, operation and error text,
 * and WriteEntry routes it. TFormatLog adds the time, and TLog::WriteLine escapes control
 * characters, creates missing folders and appends the line. The file name is worked out again for
 * every entry, reading the setting file each time.
 */
#include "foundation/UnitLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "foundation/Clock.h"
#include "foundation/IniFile.h"
#include "foundation/ProgramFolder.h"
#include "foundation/UnitCommonExp.h"

namespace pwmt {

namespace fs = std::filesystem;

namespace {

// Creates the missing folders of dir, each readable by the user alone.
void CreateFolders(const fs::path& dir) {
    // Parents are made first by recursion. EEXIST is tolerated, and the final is_directory check
    // then catches a plain file of that name; stopping when parent_path equals dir keeps the root
    // from recursing forever.
    std::error_code ec;
    if (dir.empty() || fs::is_directory(dir, ec)) return;
    if (dir.has_parent_path() && dir.parent_path() != dir) CreateFolders(dir.parent_path());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw fs::filesystem_error("cannot create the log folder", dir,
                                   std::error_code(errno, std::generic_category()));
    if (!fs::is_directory(dir, ec))
        throw fs::filesystem_error("cannot create the log folder", dir,
                                   std::make_error_code(std::errc::not_a_directory));
}

std::atomic<TLog::Sink> g_sink{nullptr};

std::string Stamped(const std::string& entry) {
    return "[" + FormatDate(Now(), "hh:nn:ss") + "] " + entry;
}

// An entry to the sink when one is set, else to the daily file (found only then).
void WriteEntry(const std::string& entry) {
    // The pointer is loaded once, so a SetSink call in between cannot leave a null to be called;
    // the sink gets the stamped, escaped line and no file is looked up.
    if (const TLog::Sink sink = g_sink.load(std::memory_order_acquire)) {
        sink(TLog::EscapeControls(Stamped(entry)));
        return;
    }
    TFormatLog::WriteLog(entry, TUtilLog::LogFile());
}

}  // namespace

void TLog::SetSink(Sink sink) { g_sink.store(sink, std::memory_order_release); }

std::string TLog::EscapeControls(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Read unsigned so UTF-8 bytes at 0x80 and above pass unchanged; an ESC byte, 0x1B, becomes
    // \x1B from its halves 1 and 11.
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
        }
    }
    return out;
}

void TLog::WriteLine(const std::string& line, const fs::path& file) {
    if (file.has_parent_path()) CreateFolders(file.parent_path());
    // Escaping before the CR LF is added leaves that terminator as the line's only break.
    const std::string bytes = EscapeControls(line) + "\r\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw fs::filesystem_error("cannot open the log file", file,
                                   std::error_code(errno, std::generic_category()));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted writes are retried and short ones continued; a write of zero bytes counts as
        // EIO so the loop cannot spin, and errno is taken before close can change it.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            throw fs::filesystem_error("cannot write the log file", file,
                                       std::error_code(err, std::generic_category()));
        }
        done += static_cast<size_t>(n);
    }
    // A failure reported only at close is still thrown.
    if (::close(fd) != 0)
        throw fs::filesystem_error("cannot write the log file", file,
                                   std::error_code(errno, std::generic_category()));
}

void TFormatLog::WriteLog(const std::string& entry, const fs::path& file) {
    TLog::WriteLine(Stamped(entry), file);
}

fs::path TUtilLog::LogFile() {
    // Read quietly: a broken setting file must not turn a log line into a box.
    std::string logPath;
    // Only EIniError falls back to the program folder; other exceptions leave LogFile.
    try {
        logPath = IniFile(ProgramPath("Sys/Setting.ini")).ReadString("Basic", "LogPath", "");
    } catch (const EIniError&) {
        logPath.clear();
    }
    // Backslashes become slashes so a path written with them still resolves.
    for (char& c : logPath)
        if (c == '\\') c = '/';
    fs::path folder = logPath.empty() ? ProgramFolder() : ResolveNoCase(ProgramFolder(), logPath);
    return folder / ("Err" + FormatDate(Now(), "yyyyMMdd") + "log.txt");
}

std::string TUtilLog::ErrorEntry(const std::string& className1, const std::string& className2,
                                 const std::string& errorText, const std::string& operation) {
    // For ("A", "B", "disk full", "Save") this gives "A B.Save [disk full] "; the trailing blank
    // separates what LogException appends.
    return className1 + " " + className2 + "." + operation + " [" + errorText + "] ";
}

void TUtilLog::LogError(const std::string& className1, const std::string& className2,
                        const std::string& errorText, const std::string& operation) {
    WriteEntry(ErrorEntry(className1, className2, errorText, operation));
}

void TUtilLog::LogErrorQuietly(const std::string& className1, const std::string& className2,
                               const std::string& errorText,
                               const std::string& operation) noexcept {
    // Catches every exception, not only std::exception, as the method is noexcept.
    try {
        LogError(className1, className2, errorText, operation);
    } catch (...) {
    }
}

void TUtilLog::LogException(const std::string& className1, const std::string& className2,
                            const std::exception& e, const std::string& errorText,
                            const std::string& operation) {
    WriteEntry(ErrorEntry(className1, className2, errorText, operation) +
               "Exception:" + ExceptionClassName(e) + " " + "Msg:" + e.what());
}

std::string ClerkMessageLogged(const std::exception& e, const std::string& className,
                               const std::string& operation) {
    const std::string shown = ClerkMessage(e);
    // Logged only when ClerkMessage replaced the technical text, with the shown text as the error
    // text and className as both class names.
    if (shown != e.what()) {
        try {
            TUtilLog::LogException(className, className, e, shown, operation);
        } catch (const std::exception&) {
            // The clerk is still told.
        }
    }
    return shown;
}

}  // namespace pwmt
