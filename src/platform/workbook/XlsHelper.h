#pragma once
// .xls files are read by a helper of ours (pwmt-xls-reader, beside the
// program): a small Python program over xlrd, run by the system's python3 in
// a process of its own with its processor time and memory capped, so that a
// crafted file costs one reading, never the session.
//
// The helper is started with an argument list, no shell:
//   python3 -I -B pwmt-xls-reader <file> <sheet, 0-based> <last row> <last column> <most cells>
// and answers on its standard output, all numbers unsigned 32-bit little-endian:
//   "PWXL" version(2) flags (1: dates count from 1904)
//   sheets, then per sheet: length, UTF-8 name
//   cells, then per cell: row, column (1-based), kind, length, value:
//     text: UTF-8 (an error value as Excel shows it, "#DIV/0!"); number and date: the IEEE double,
//     little-endian (a date is a serial day number); boolean: one byte 0 or 1
//   "DONE"
// The helper reads the sheet only up to its first cell past the last row
// (rows come in order) and refuses it past <most cells> cells named, wanted
// or not: a large file costs a read of its first rows those rows.
// It exits 0 after a complete answer; any other end is a failure. The parent
// turns the values into text as the .xlsx reader does.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/Workbook.h"

namespace pwmt::xls_helper {

inline constexpr char kProgramName[] = "pwmt-xls-reader";
// The system's interpreter, whose packages hold xlrd (python3-xlrd); never one
// found on the PATH.
inline constexpr char kInterpreter[] = "/usr/bin/python3";
inline constexpr uint32_t kVersion = 2;
inline constexpr uint32_t kFlag1904 = 1;
enum Kind : uint32_t { kText = 1, kNumber = 2, kDate = 3, kBoolean = 4 };
// What the parent accepts: more is a broken or hostile answer.
inline constexpr uint32_t kMaxSheets = 65536;
inline constexpr uint32_t kMaxNameBytes = 4096;
inline constexpr uint32_t kMaxTextBytes = 1u << 20;
inline constexpr size_t kMaxAnswerBytes = size_t{256} << 20;
// A reading that takes longer is stopped: the helper limits its own processor
// time (30 s), the caller the time it waits (generous: a busy machine is slow).
inline constexpr int kTimeLimitMs = 90000;

// The helper's exit codes.
enum Exit : int {
    kOk = 0,
    kUsage = 2,
    kUnreadable = 3,
    kTooManyCells = 4,
    kNoMemory = 5,
    kNoReader = 6,  // xlrd is not installed
};

struct Answer {
    std::vector<std::string> Names;
    WorkbookReader::Cells Cells;
    WorkbookReader::NumberCells Numbers;  // the number cells among them, in answer order
};

// One cell of an answer as the helper writes it.
struct AnswerCell {
    uint32_t Row, Column;
    uint32_t Kind;
    std::string Value;  // the bytes of the value
};
// The value bytes of a number or date, and of a boolean.
std::string DoubleValue(double value);
std::string BooleanValue(bool value);

// What the helper writes (tests and the fuzz target build answers with it).
std::string Encode(const std::vector<std::string>& names, const std::vector<AnswerCell>& cells,
                   uint32_t flags = 0);

// The parent's side: throws WorkbookError unless the bytes are one complete
// answer whose cells lie within the bounds and number at most maxCells; the
// cells come back as the reader's texts (numbers in plain decimal, dates
// "yyyy-MM-dd", booleans "TRUE"/"FALSE").
Answer Decode(std::string_view bytes, const WorkbookBounds& bounds, size_t maxCells);

struct RunResult {
    bool Exited = false;  // ended by exit(), with ExitCode
    int ExitCode = -1;
    int Signal = 0;  // ended by this signal (a crash)
    bool TimedOut = false;
    bool TooLarge = false;  // wrote more than maxOutput
    bool Stopped = false;   // killed because stop was set
    std::string Output;
};

// Starts the program with the arguments (no shell; standard input and error
// on /dev/null), collects its standard output and waits for it, killing it
// past timeoutMs or maxOutput bytes, or soon after stop (when given) is set;
// it has ended and been reaped when Run returns. Throws WorkbookError when it
// cannot start.
RunResult Run(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
              size_t maxOutput, const std::atomic<bool>* stop = nullptr);

// The helper beside the running program; else the one of the build tree (tests run there).
std::string ProgramPath();
// The interpreter's arguments that run the helper with these arguments:
// isolated from the environment's Python settings, writing no bytecode.
std::vector<std::string> HelperArguments(const std::vector<std::string>& args);

// Runs the helper on one sheet of the file and decodes its answer; throws
// WorkbookError on any failure (the helper missing, crashed, stopped, refusing),
// WorkbookStopped when the bounds' stop flag was set meanwhile (the helper
// is killed at once).
Answer ReadSheet(const std::string& path, int sheet, const WorkbookBounds& bounds);

}  // namespace pwmt::xls_helper
