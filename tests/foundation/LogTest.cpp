/*
 * Tests the daily error log. TASCUtilLog writes one CRLF-terminated, time-stamped entry per call
 * to the day's file, in the folder named in the settings or in the program folder when none is
 * named. Missing folders are created with owner-only modes. Control characters are escaped so that
 * each entry stays on one line. A sink set through TLog::SetSink takes the entries in place of the
 * file. FixedClock pins the clock so that the file name and time stamps are known.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using pwmt::test::TempProgramFolder;

namespace {
// Pins the clock for its lifetime and releases it on destruction. A failing assertion therefore
// cannot leave later tests on the fixed time.
struct FixedClock {
    FixedClock() {
        SetClockForTesting([] { return LocalDateTime{2024, 1, 5, 9, 7, 3}; });
    }
    ~FixedClock() { SetClockForTesting({}); }
};
}  // namespace

TEST(ErrorLog, EntriesAreAppendedWithTimeAndCrLf) {
    TempProgramFolder home;
    FixedClock clock;
    // The second setting names the log folder, here Log under the program folder.
    home.WriteSettings("http://x/", "Log");
    TASCUtilLog::LogError("TForm_X", "TForm_X", "T", "A");
    TASCUtilLog::LogException("TForm_Y", "TForm_Y", EResultXMLException("出错了", "0123"),
                              "ASC-0123:text", "QUERY_AC6C");
    auto file = home.File("Log/Err20240105log.txt");
    ASSERT_TRUE(std::filesystem::exists(file));
    // An entry is the bracketed time, the first name, the second joined to the method by a dot,
    // the text in brackets and a blank. For an exception, the thrown class and its message follow.
    EXPECT_EQ(home.Read("Log/Err20240105log.txt"),
              "[09:07:03] TForm_X TForm_X.A [T] \r\n"
              "[09:07:03] TForm_Y TForm_Y.QUERY_AC6C [ASC-0123:text] "
              "Exception:EResultXMLException Msg:出错了\r\n");
}

TEST(ErrorLog, WithoutLogPathTheProgramFolderHoldsTheFile) {
    TempProgramFolder home;
    FixedClock clock;
    EXPECT_EQ(TUtilLog::LogFile(), home.Path() / "Err20240105log.txt");
    // A file that already exists is appended to, not replaced.
    home.Write("Err20240105log.txt", "[old] kept\r\n");
    TASCUtilLog::LogError("C", "C", "E", "O");
    EXPECT_EQ(home.Read("Err20240105log.txt"), "[old] kept\r\n[09:07:03] C C.O [E] \r\n");
}

TEST(ErrorLog, NestedLogFolderIsCreated) {
    TempProgramFolder home;
    FixedClock clock;
    // The backslash is read as a folder separator, and each missing level is made.
    home.WriteSettings("http://x/", "Logs\\Err");
    TASCUtilLog::LogError("C", "C", "E", "O");
    EXPECT_TRUE(std::filesystem::exists(home.File("Logs/Err/Err20240105log.txt")));
}

TEST(ErrorLog, UnwritableFolderRaises) {
    TempProgramFolder home;
    FixedClock clock;
    // A plain file takes the folder's name, so making the folder fails, and that failure reaches
    // the caller as an exception.
    home.Write("blocker", "a file where the folder should be");
    home.WriteSettings("http://x/", "blocker");
    EXPECT_ANY_THROW(TASCUtilLog::LogError("C", "C", "E", "O"));
}

// Without escaping, CR LF in a server message could forge a line that reads as a separate entry.
// Control characters in the method, the text and the message are all written as backslash escapes.
TEST(ErrorLog, AnEntryIsAlwaysOneLine) {
    TempProgramFolder home;
    FixedClock clock;
    // A server message that tries to start an entry of its own.
    TASCUtilLog::LogException(
        "TASCUtilHttp", "TASCUtilHttp",
        EResultXMLException("bad\r\n[09:00:00] TASCUtilHttp forged entry", "0123"), "T\tab",
        "A\x01\x7F");
    EXPECT_EQ(
        home.Read("Err20240105log.txt"),
        "[09:07:03] TASCUtilHttp TASCUtilHttp.A\\x01\\x7F [T\\tab] Exception:EResultXMLException "
        "Msg:bad\\r\\n[09:00:00] TASCUtilHttp forged entry\r\n");
    EXPECT_EQ(TLog::EscapeControls("中文 \\ text"),
              "中文 \\ text");  // only control characters change
}

namespace {
// Collects the lines handed to the sink.
std::vector<std::string> g_sunk;
void Sink(const std::string& line) { g_sunk.push_back(line); }
}  // namespace

TEST(ErrorLog, ASinkTakesTheEntriesInsteadOfTheFile) {
    TempProgramFolder home;
    FixedClock clock;
    // Even a log folder that cannot be made is not looked for while a sink is set.
    home.Write("blocker", "a file where the folder should be");
    home.WriteSettings("http://x/", "blocker");
    g_sunk.clear();
    TLog::SetSink(&Sink);
    TASCUtilLog::LogError("C", "C", "E\r\n", "O");
    TASCUtilLog::LogException("D", "D", EResultXMLException("m", "0021"), "T", "P");
    TLog::SetSink(nullptr);
    // Sink lines carry no CRLF, which is added only when writing to the file.
    EXPECT_EQ(g_sunk, (std::vector<std::string>{
                          "[09:07:03] C C.O [E\\r\\n] ",
                          "[09:07:03] D D.P [T] Exception:EResultXMLException Msg:m"}));
    // Nothing reached the disk while the sink was set.
    EXPECT_FALSE(std::filesystem::exists(home.File("Err20240105log.txt")));
    // Without the sink the file is written again.
    home.WriteSettings("http://x/", "Log");
    TASCUtilLog::LogError("C", "C", "E", "O");
    EXPECT_EQ(home.Read("Log/Err20240105log.txt"), "[09:07:03] C C.O [E] \r\n");
    // Clearing the sink stops delivery, so the count stays at two.
    EXPECT_EQ(g_sunk.size(), 2u);
}

TEST(ErrorLog, FileAndFoldersAreTheUsersAlone) {
    TempProgramFolder home;
    FixedClock clock;
    home.WriteSettings("http://x/", "Logs/Err");
    const mode_t old = ::umask(0);  // the modes must not depend on the umask
    TASCUtilLog::LogError("C", "C", "E", "O");
    ::umask(old);
    namespace fs = std::filesystem;
    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    // Each created folder, the parent included, gets owner read, write and search only. The file
    // gets owner read and write.
    EXPECT_EQ(mode(home.File("Logs")), fs::perms::owner_all);
    EXPECT_EQ(mode(home.File("Logs/Err")), fs::perms::owner_all);
    EXPECT_EQ(mode(home.File("Logs/Err/Err20240105log.txt")),
              fs::perms::owner_read | fs::perms::owner_write);
}
