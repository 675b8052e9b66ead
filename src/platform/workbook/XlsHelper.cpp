/*
 * Runs the .xls helper as a child process and turns its binary answer into cell texts. Encode
 * writes the answer format (little-endian 32-bit fields, length-prefixed bytes, a magic at the
 * start and a trailer at the end), and Decode reads it back through Cursor, checking every count,
 * bound and kind before converting numbers, dates and booleans with the workbook_detail text
 * functions. Run spawns a program with its standard output on a pipe, collects that output under a
 * deadline, a size cap and an optional stop flag, and reaps the child. ReadSheet ties these
 * together: it finds the helper, runs the interpreter on it, maps the run's end and exit code to
 * errors, and decodes only a clean exit.
 */
#include "platform/workbook/XlsHelper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

// Passed to posix_spawn so the child inherits the parent's environment; the interpreter's -I flag
// then makes Python ignore its own environment variables.
extern char** environ;

namespace pwmt::xls_helper {

namespace {

// Least significant byte first, so 2 becomes the bytes 02 00 00 00; this is the order Cursor::U32
// reassembles.
void PutU32(std::string& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.append(b, 4);
}

void PutBytes(std::string& out, const std::string& bytes) {
    PutU32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
}

// Reads forward over a view of the answer. Every read goes through Take, so pos_ never passes the
// end and a short answer throws instead of reading beyond it.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    uint32_t U32() {
        const std::string_view b = Take(4);
        return static_cast<uint32_t>(static_cast<unsigned char>(b[0])) |
               static_cast<uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(b[3])) << 24;
    }
    std::string_view Take(size_t n) {
        // The length is compared with what remains rather than pos_ + n, so a huge length taken
        // from the answer cannot overflow the sum.
        if (n > bytes_.size() - pos_) throw WorkbookError("the .xls reader's answer is cut short");
        const std::string_view b = bytes_.substr(pos_, n);
        pos_ += n;
        return b;
    }
    // A length-prefixed string of at most `most` bytes.
    std::string_view Text(uint32_t most) {
        const uint32_t n = U32();
        // The declared length is checked before Take, so an oversized text gets its own message
        // even when enough bytes follow.
        if (n > most) throw WorkbookError("the .xls reader's answer holds an overlong text");
        return Take(n);
    }
    // Decode uses this after the trailer to refuse any bytes that follow it.
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

constexpr std::string_view kMagic = "PWXL";
// How often a silent helper's reader looks at the stop flag.
constexpr int kStopLookMs = 50;
// A helper that dies partway through writing leaves this missing, which Decode treats as an
// incomplete answer.
constexpr std::string_view kTrailer = "DONE";

}  // namespace

// memcpy takes the bit pattern without aliasing the double. The bytes are written least
// significant first, the order in which Decode rebuilds them from value[7] down to value[0].
std::string DoubleValue(double value) {
    uint64_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    std::string out;
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

// Decode accepts only these two bytes for a boolean.
std::string BooleanValue(bool value) { return std::string(1, value ? '\1' : '\0'); }

// Fields go in exactly the order Decode reads them: magic, version, flags, names, cells, trailer.
std::string Encode(const std::vector<std::string>& names, const std::vector<AnswerCell>& cells,
                   uint32_t flags) {
    std::string out(kMagic);
    PutU32(out, kVersion);
    PutU32(out, flags);
    PutU32(out, static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) PutBytes(out, name);
    PutU32(out, static_cast<uint32_t>(cells.size()));
    for (const AnswerCell& cell : cells) {
        PutU32(out, cell.Row);
        PutU32(out, cell.Column);
        PutU32(out, cell.Kind);
        PutBytes(out, cell.Value);
    }
    out += kTrailer;
    return out;
}

Answer Decode(std::string_view bytes, const WorkbookBounds& bounds, size_t maxCells) {
    Cursor in(bytes);
    if (in.Take(kMagic.size()) != kMagic || in.U32() != kVersion)
        throw WorkbookError("the .xls reader's answer is not in its format");
    const uint32_t flags = in.U32();
    // Any set bit other than kFlag1904 is refused rather than ignored.
    if ((flags & ~kFlag1904) != 0)
        throw WorkbookError("the .xls reader's answer has unknown flags");
    const bool date1904 = (flags & kFlag1904) != 0;
    Answer answer;
    const uint32_t sheets = in.U32();
    // The count is capped before reserve, so a forged count cannot force a huge allocation.
    if (sheets > kMaxSheets) throw WorkbookError("the .xls reader's answer names too many sheets");
    answer.Names.reserve(sheets);
    for (uint32_t i = 0; i < sheets; ++i) answer.Names.emplace_back(in.Text(kMaxNameBytes));
    const uint32_t cells = in.U32();
    size_t sheetText = 0;
    // Checked before the loop, so no cell of an oversized answer is decoded.
    if (cells > maxCells) throw WorkbookError("the worksheet has too many cells");
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t row = in.U32();
        const uint32_t column = in.U32();
        const uint32_t kind = in.U32();
        const std::string_view value = in.Text(kMaxTextBytes);
        // Rows and columns are 1-based and must lie within the caller's bounds, not only within
        // the sheet limits.
        if (row < 1 || column < 1 || row > static_cast<uint32_t>(bounds.LastRow) ||
            column > static_cast<uint32_t>(bounds.LastColumn))
            throw WorkbookError("the .xls reader's answer holds a cell outside the sheet");
        std::string text;
        int digits = 0;
        switch (kind) {
            case kText: text = value; break;
            case kNumber:
            case kDate: {
                if (value.size() != 8)
                    throw WorkbookError("the .xls reader's answer holds a bad number");
                uint64_t bits = 0;
                // value[0] ends up least significant; for example, 1.0 arrives as 00 00 00 00 00
                // 00 F0 3F.
                for (int b = 7; b >= 0; --b)
                    bits = bits << 8 | static_cast<unsigned char>(value[static_cast<size_t>(b)]);
                double number;
                std::memcpy(&number, &bits, sizeof number);
                // Dates use the 1900 system unless the flag was set. For example, serial 61 gives
                // 1900-03-01, and serial 60 gives the invented 1900-02-29.
                text = kind == kNumber ? workbook_detail::NumberText(number)
                                       : workbook_detail::SerialDateText(number, date1904);
                // A date format keeps no more digits than General.
                if (std::isfinite(number)) digits = workbook_detail::NumberDigits(number);
                break;
            }
            case kBoolean:
                if (value.size() != 1 || static_cast<unsigned char>(value[0]) > 1)
                    throw WorkbookError("the .xls reader's answer holds a bad boolean");
                text = value[0] == 1 ? "TRUE" : "FALSE";
                break;
            default: throw WorkbookError("the .xls reader's answer holds a cell of no known kind");
        }
        // The same bounds as an .xlsx: one cell as long as Excel holds, a sheet's text bounded.
        if (workbook_detail::Utf16Length(text) > static_cast<size_t>(kWorkbookMaxCellChars))
            throw WorkbookError("a cell is longer than a cell can hold");
        // Bytes are summed before empty texts are skipped, across every cell of the answer.
        sheetText += text.size();
        if (sheetText > kWorkbookMaxSheetText)
            throw WorkbookError("the worksheet holds too much text");
        // An empty text is neither stored nor listed among the numbers.
        if (text.empty()) continue;
        answer.Cells[{static_cast<int>(row), static_cast<int>(column)}] = text;
        if (digits > 0)
            answer.Numbers.push_back({static_cast<int>(row), static_cast<int>(column), digits});
    }
    // The trailer must be present, and nothing may follow it.
    if (in.Take(kTrailer.size()) != kTrailer || !in.AtEnd())
        throw WorkbookError("the .xls reader's answer does not end as it should");
    return answer;
}

RunResult Run(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
              size_t maxOutput, const std::atomic<bool>* stop) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; dup2 below gives it the write end as
    // descriptor 1, and that copy does not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw WorkbookError("cannot start the .xls reader: no pipe");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output reaches the parent; input and error both go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with no blocked signals and SIGPIPE at its default action, whatever the
    // parent blocks or ignores.
    sigset_t none, pipeSignal;
    sigemptyset(&none);
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipeSignal);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The copies exist because argv needs non-const char pointers. argv[0] is the program path,
    // and posix_spawn does not search PATH for it.
    std::vector<std::string> argStrings;
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        throw WorkbookError("cannot start the .xls reader " + program + ": " +
                            std::strerror(spawned));
    }

    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the deadline unaffected by changes to the wall clock.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto msLeft = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    };

    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };

    RunResult result;
    char buffer[65536];
    pollfd p{fds[0], POLLIN, 0};
    // Each turn checks the deadline, then the stop flag, then polls. With a stop flag, each wait
    // is at most kStopLookMs, so 90000 ms remaining still means 50 ms waits.
    for (;;) {
        const int left = msLeft();
        if (left <= 0) {
            result.TimedOut = true;
            break;
        }
        if (stopped()) {
            result.Stopped = true;
            break;
        }
        // A stop is looked for at least this often while the helper is silent.
        const int ready = ::poll(&p, 1, stop ? std::min(left, kStopLookMs) : left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;  // the time is up, or a stop is looked for
        if (ready < 0) break;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero means the child closed its output; a read error also ends collection.
        if (n <= 0) break;
        // Checked before appending, so Output never exceeds maxOutput.
        if (result.Output.size() + static_cast<size_t>(n) > maxOutput) {
            result.TooLarge = true;
            break;
        }
        result.Output.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);

    bool killed = false;
    // A child stopped for any of these reasons is killed, and waitpid below then blocks until it
    // is reaped.
    if (result.TimedOut || result.TooLarge || result.Stopped) {
        ::kill(pid, SIGKILL);
        killed = true;
    }
    int status = 0;
    for (;;) {
        // Without a kill, waitpid polls with WNOHANG every 2 ms, so a child that has closed its
        // output but keeps running is still bounded by the deadline and the stop flag.
        const pid_t r = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return result;          // reaped elsewhere: neither exited nor known
        if (msLeft() <= 0 || stopped()) {  // stdout closed but the program goes on
            ::kill(pid, SIGKILL);
            killed = true;
            if (stopped())
                result.Stopped = true;
            else
                result.TimedOut = true;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Only a normal exit sets ExitCode; a signal sets Signal instead, and ReadSheet treats that as
    // a crash.
    if (WIFEXITED(status)) {
        result.Exited = true;
        result.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Signal = WTERMSIG(status);
    }
    return result;
}

// On Linux, /proc/self/exe names the running program, and the helper is looked for beside it. If
// the link cannot be read, the bare name is used, relative to the working directory.
std::string ProgramPath() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path beside = ec ? fs::path(kProgramName) : self.parent_path() / kProgramName;
#ifdef PWMT_XLS_READER_BUILD_PATH
    // The build tree's helper is used only when none is a regular file beside the program.
    if (!fs::is_regular_file(beside, ec)) return PWMT_XLS_READER_BUILD_PATH;
#endif
    return beside.string();
}

std::vector<std::string> HelperArguments(const std::vector<std::string>& args) {
    // The interpreter's options come before the script path; everything after the path is passed
    // to the helper itself.
    std::vector<std::string> all = {"-I", "-B", ProgramPath()};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// The arguments follow the helper's documented order, with kWorkbookMaxCells given as the most
// cells.
Answer ReadSheet(const std::string& path, int sheet, const WorkbookBounds& bounds) {
    const std::vector<std::string> args = {
        path, std::to_string(sheet), std::to_string(bounds.LastRow),
        std::to_string(bounds.LastColumn), std::to_string(kWorkbookMaxCells)};
    std::error_code ec;
    // Checked first, so the error names the missing helper's path instead of reporting an
    // interpreter failure.
    if (!std::filesystem::is_regular_file(ProgramPath(), ec))
        throw WorkbookError("the .xls reader is missing: " + ProgramPath());
    const RunResult run =
        Run(kInterpreter, HelperArguments(args), kTimeLimitMs, kMaxAnswerBytes, bounds.Stop);
    // A stop is reported before any other end, because the kill it caused also ends the run.
    if (run.Stopped) throw WorkbookStopped();
    if (run.TimedOut) throw WorkbookError("the .xls reader took too long on " + path);
    if (run.TooLarge) throw WorkbookError("the .xls reader's answer is too large for " + path);
    if (run.Signal != 0) throw WorkbookError("the .xls reader crashed on " + path);
    if (!run.Exited) throw WorkbookError("the .xls reader ended unseen on " + path);
    switch (run.ExitCode) {
        case kOk: return Decode(run.Output, bounds, kWorkbookMaxCells);
        case kTooManyCells: throw WorkbookError("the worksheet has too many cells: " + path);
        case kUnreadable: throw WorkbookError("not a readable .xls file: " + path);
        case kNoReader:
            throw WorkbookError("the .xls reader needs xlrd (Debian package python3-xlrd)");
        // kUsage, kNoMemory and any unknown code land here, with the code in the message.
        default:
            throw WorkbookError("the .xls reader failed (" + std::to_string(run.ExitCode) +
                                ") on " + path);
    }
}

}  // namespace pwmt::xls_helper
