// A read whose stop flag is set ends soon with WorkbookStopped: an .xls by
// killing its helper (none is left behind), an .xlsx at its next read of
// the file. A reader no one stops reads as before, and its flag serves the
// opening only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/workbook/Workbook.h"
#include "platform/workbook/XlsHelper.h"
#include "support/ChildProcesses.h"
#include "support/LongWorkbooks.h"

namespace pwmt {
namespace {

using Clock = std::chrono::steady_clock;

// What a stopped call took from the stop to its return.
struct Stopped {
    bool Threw = false;
    double SecondsAfterStop = -1;
};

// Runs call, sets the flag once ready() holds (looked at every 10 ms) and
// notes how the call ended.
Stopped StopWhen(const std::function<void(const std::atomic<bool>*)>& call,
                 const std::function<bool()>& ready) {
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    Clock::time_point stoppedAt{};
    std::thread stopper([&] {
        while (!ended && !ready()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stoppedAt = Clock::now();
        stop = true;
    });
    Stopped seen;
    try {
        call(&stop);
    } catch (const WorkbookStopped&) {
        seen.Threw = true;
    }
    const Clock::time_point returned = Clock::now();
    ended = true;
    stopper.join();
    seen.SecondsAfterStop = std::chrono::duration<double>(returned - stoppedAt).count();
    return seen;
}

class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("pwmt-wb-stop-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string File(const std::string& name) const { return (dir / name).string(); }

    std::filesystem::path dir;
};

// A helper that is silent (or closed its output and goes on) is killed and
// reaped at the stop; the caller does not wait out its time limit.
TEST_F(Scratch, AStopKillsTheHelperAtOnce) {
    auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = File(name);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0700);
        return path;
    };
    for (const std::string body : {"exec sleep 60", "exec >&-; exec sleep 60"}) {
        SCOPED_TRACE(body);
        xls_helper::RunResult result;
        const Stopped seen = StopWhen(
            [&](const std::atomic<bool>* stop) {
                result = xls_helper::Run(script("held", body), {}, 60000, 1024, stop);
            },
            [] { return !test::ChildProcesses().empty(); });
        EXPECT_TRUE(result.Stopped);
        EXPECT_FALSE(result.Exited);
        EXPECT_FALSE(result.TimedOut);
        EXPECT_EQ(result.Signal, SIGKILL);
        // Far from the minute the helper would take.
        EXPECT_LT(seen.SecondsAfterStop, 10);
        EXPECT_TRUE(test::ChildProcesses().empty());
    }
}

// A long read of either format, stopped once under way, ends with
// WorkbookStopped well before it would have ended, and leaves no helper.
TEST_F(Scratch, ALongReadStopsSoon) {
    const std::vector<std::string> titles = {"序号", "身份证号码", "个人编号", "姓名"};
    const std::string xls = File("long.xls"), xlsx = File("long.xlsx");
    test::WriteLongXls(xls, titles);
    ASSERT_TRUE(test::WriteLongXlsx(xlsx, titles));
    for (const std::string& file : {xls, xlsx}) {
        SCOPED_TRACE(file);
        // Its first rows read at once, with a flag no one sets.
        std::atomic<bool> never{false};
        WorkbookReader head(file, WorkbookBounds{5, 11, &never});
        EXPECT_EQ(head.Cell(4, 2), "身份证号码");
        EXPECT_EQ(head.Cell(5, 2), test::kLongWorkbookId);

        const Clock::time_point started = Clock::now();
        const bool isXls = file == xls;
        const Stopped seen = StopWhen(
            [&](const std::atomic<bool>* stop) {
                WorkbookReader whole(file, WorkbookBounds{kWorkbookMaxRows, 11, stop});
                ADD_FAILURE() << "read whole: " << whole.RowCount() << " rows";
            },
            [&] {
                // The .xls once its helper runs; the .xlsx once well into its parts.
                return isXls ? !test::ChildProcesses().empty()
                             : Clock::now() - started > std::chrono::milliseconds(300);
            });
        EXPECT_TRUE(seen.Threw);
        EXPECT_LT(seen.SecondsAfterStop, 5);
        EXPECT_TRUE(test::ChildProcesses().empty());
    }
}

// A flag set before the read stops it at its first step, in both formats;
// one set once the reader is made stops nothing more (another sheet loads).
TEST_F(Scratch, TheFlagServesTheOpeningOnly) {
    for (const char* name : {"cells.xls", "cells.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string(PWMT_WORKBOOK_FIXTURES) + "/" + name;
        std::atomic<bool> stop{true};
        EXPECT_THROW(WorkbookReader(file, WorkbookBounds{kWorkbookMaxRows, 256, &stop}),
                     WorkbookStopped);
        EXPECT_TRUE(test::ChildProcesses().empty());

        auto late = std::make_unique<std::atomic<bool>>(false);
        WorkbookReader book(file, WorkbookBounds{kWorkbookMaxRows, 256, late.get()});
        const std::string first = book.Cell(1, 1);
        EXPECT_FALSE(first.empty());
        *late = true;
        late.reset();  // the caller's wait is over: its flag is gone
        book.SelectSheet(1);
        EXPECT_EQ(book.Cell(1, 1), first);
    }
}

}  // namespace
}  // namespace pwmt
