#pragma once
// The daily error log: TLog writes a line, TFormatLog puts the time in front,
// TUtilLog composes error and exception entries and chooses the file.
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace pwmt {

class TLog {
public:
    // Appends one line ending in CR LF, creating missing folders (0700) and
    // the file (0600): the log holds unit numbers and server messages.
    // Control characters inside the line are escaped, so an entry is always
    // one line. Throws std::filesystem::filesystem_error on I/O errors.
    static void WriteLine(const std::string& line, const std::filesystem::path& file);
    // CR as \r, LF as \n, TAB as \t, any other control character as \xNN.
    static std::string EscapeControls(std::string_view text);

    // Where the entries of TUtilLog go instead of the daily file, each as the
    // one line the file would get (without CR LF): for programs that must not
    // touch the disk per entry, such as the fuzzers. Null (the default) writes
    // the file again.
    using Sink = void (*)(const std::string& line);
    static void SetSink(Sink sink);
};

class TFormatLog {
public:
    static void WriteLog(const std::string& entry, const std::filesystem::path& file);
};

class TUtilLog {
public:
    // Program folder, LogPath of Sys/Setting.ini, "Err", yyyymmdd, "log.txt".
    static std::filesystem::path LogFile();
    static std::string ErrorEntry(const std::string& className1, const std::string& className2,
                                  const std::string& errorText, const std::string& operation);
    static void LogError(const std::string& className1, const std::string& className2,
                         const std::string& errorText, const std::string& operation);
    static void LogException(const std::string& className1, const std::string& className2,
                             const std::exception& e, const std::string& errorText,
                             const std::string& operation);
    // LogError where the failure is already being told to the clerk: a log
    // that cannot be written (a full disk) is passed over.
    static void LogErrorQuietly(const std::string& className1, const std::string& className2,
                                const std::string& errorText,
                                const std::string& operation) noexcept;
};

class TASCUtilLog : public TUtilLog {};

// The text a clerk is shown for a failure (ClerkMessage); when that hides
// the technical detail, the detail is written to the log under the class and
// operation given (a log that cannot be written is passed over).
std::string ClerkMessageLogged(const std::exception& e, const std::string& className,
                               const std::string& operation);

}  // namespace pwmt
