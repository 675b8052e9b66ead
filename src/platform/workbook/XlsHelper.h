#pragma once
// .xls files are read by a helper program of ours (pwmt-xls-reader, beside
// the program) in a process of its own: FreeXL reads crafted files out of
// bounds, and a crash or a hang there must cost one reading, not the session.
//
// The helper is started with an argument list, no shell:
//   pwmt-xls-reader <file> <sheet, 0-based> <last row> <last column> <most cells>
// and answers on its standard output, all numbers unsigned 32-bit little-endian:
//   "PWXL" version(1)
//   sheets, then per sheet: length, UTF-8 name
//   cells, then per cell: row, column (1-based), length, UTF-8 text
//   "DONE"
// It exits 0 after a complete answer; any other end is a failure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/Workbook.h"

namespace pwmt::xls_helper {

inline constexpr char kProgramName[] = "pwmt-xls-reader";
inline constexpr uint32_t kVersion = 1;
// What the parent accepts: more is a broken or hostile answer.
inline constexpr uint32_t kMaxSheets = 65536;
inline constexpr uint32_t kMaxNameBytes = 4096;
inline constexpr uint32_t kMaxTextBytes = 1u << 20;
inline constexpr size_t kMaxAnswerBytes = size_t{256} << 20;
// A reading that takes longer is stopped: the helper limits its own processor
// time, the caller the time it waits (generous: a busy machine is slow).
inline constexpr int kCpuLimitSeconds = 30;
inline constexpr int kTimeLimitMs = 90000;

// The helper's exit codes.
enum Exit : int { kOk = 0, kUsage = 2, kUnreadable = 3, kTooManyCells = 4, kNoMemory = 5 };

struct Answer {
    std::vector<std::string> Names;
    WorkbookReader::Cells Cells;
};

struct CellText {
    uint32_t Row, Column;
    std::string Text;
};

// The helper's side.
std::string Encode(const std::vector<std::string>& names, const std::vector<CellText>& cells);

// The parent's side: throws WorkbookError unless the bytes are one complete
// answer whose cells lie within the bounds and number at most maxCells.
Answer Decode(std::string_view bytes, const WorkbookBounds& bounds, size_t maxCells);

struct RunResult {
    bool Exited = false;  // ended by exit(), with ExitCode
    int ExitCode = -1;
    int Signal = 0;  // ended by this signal (a crash)
    bool TimedOut = false;
    bool TooLarge = false;  // wrote more than maxOutput
    std::string Output;
};

// Starts the program with the arguments (no shell; standard input and error
// on /dev/null), collects its standard output and waits for it, killing it
// past timeoutMs or maxOutput bytes. Throws WorkbookError when it cannot start.
RunResult Run(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
              size_t maxOutput);

// The helper beside the running program; else the one of the build tree (tests run there).
std::string ProgramPath();

// Runs the helper on one sheet of the file and decodes its answer; throws
// WorkbookError on any failure (the helper missing, crashed, stopped, refusing).
Answer ReadSheet(const std::string& path, int sheet, const WorkbookBounds& bounds);

}  // namespace pwmt::xls_helper
