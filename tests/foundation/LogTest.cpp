#include <gtest/gtest.h>

#include <filesystem>

#include "Clock.h"
#include "TempProgramFolder.h"
#include "UnitCommonExp.h"
#include "UnitLog.h"

using namespace pwmt;
using pwmt::test::TempProgramFolder;

namespace {
struct FixedClock {
    FixedClock() { SetClockForTesting([] { return LocalDateTime{2024, 1, 5, 9, 7, 3}; }); }
    ~FixedClock() { SetClockForTesting({}); }
};
}  // namespace

TEST(ErrorLog, EntriesAreAppendedWithTimeAndCrLf) {
    TempProgramFolder home;
    FixedClock clock;
    home.WriteSettings("http://x/", "Log");
    TASCUtilLog::LogError("TForm_X", "TForm_X", "T", "A");
    TASCUtilLog::LogException("TForm_Y", "TForm_Y", EResultXMLException("出错了", "0123"), "ASC-0123:text",
                              "QUERY_AC6C");
    auto file = home.File("Log/Err20240105log.txt");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(home.Read("Log/Err20240105log.txt"),
              "[09:07:03] TForm_X TForm_X.A [T] \r\n"
              "[09:07:03] TForm_Y TForm_Y.QUERY_AC6C [ASC-0123:text] "
              "Exception:EResultXMLException Msg:出错了\r\n");
}

TEST(ErrorLog, WithoutLogPathTheProgramFolderHoldsTheFile) {
    TempProgramFolder home;
    FixedClock clock;
    EXPECT_EQ(TUtilLog::LogFile(), home.Path() / "Err20240105log.txt");
    home.Write("Err20240105log.txt", "[old] kept\r\n");
    TASCUtilLog::LogError("C", "C", "E", "O");
    EXPECT_EQ(home.Read("Err20240105log.txt"), "[old] kept\r\n[09:07:03] C C.O [E] \r\n");
}

TEST(ErrorLog, NestedLogFolderIsCreated) {
    TempProgramFolder home;
    FixedClock clock;
    home.WriteSettings("http://x/", "Logs\\Err");
    TASCUtilLog::LogError("C", "C", "E", "O");
    EXPECT_TRUE(std::filesystem::exists(home.File("Logs/Err/Err20240105log.txt")));
}

TEST(ErrorLog, UnwritableFolderRaises) {
    TempProgramFolder home;
    FixedClock clock;
    home.Write("blocker", "a file where the folder should be");
    home.WriteSettings("http://x/", "blocker");
    EXPECT_ANY_THROW(TASCUtilLog::LogError("C", "C", "E", "O"));
}
