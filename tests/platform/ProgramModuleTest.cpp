// Opening the program's modules: a module found and its entry resolved, and
// every way that fails named in the errors, so that the layers can fall back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/module/ProgramModule.h"
#include "platform/workbook/WorkbookModule.h"

using namespace pwmt;
namespace fs = std::filesystem;

TEST(ProgramModule, ResolvesTheEntryOfABuiltModule) {
    std::string errors;
    // The first name cannot be found, so the entry has to come from the built path; errors gathers
    // what failed along the way.
    void* entry = ProgramModuleEntry("no-such-module.so", PWMT_TEST_MODULE,
                                     "pwmt_workbook_format_calls", errors);
    ASSERT_NE(entry, nullptr) << errors;
    // The entry is cast to the type of pwmt_workbook_format_calls and called, which returns the
    // module's table of workbook calls.
    const auto* calls = reinterpret_cast<decltype(&pwmt_workbook_format_calls)>(entry)();
    ASSERT_NE(calls, nullptr);
    EXPECT_NE(calls->OpenXlsx, nullptr);
    EXPECT_NE(calls->BeginXlsx, nullptr);
    EXPECT_NE(calls->WriteXlsxRow, nullptr);
    EXPECT_NE(calls->FinishXlsx, nullptr);
    EXPECT_NE(calls->EndXlsx, nullptr);
}

TEST(ProgramModule, FailuresAreNamed) {
    const fs::path notALibrary = fs::temp_directory_path() / "pwmt-not-a-module.so";
    // A file that exists but is not a library makes the failure happen at load time, not at the
    // entry lookup.
    std::ofstream(notALibrary) << "not an ELF file";
    struct Case {
        const char* what;
        std::string builtPath;
        const char* entry;
        // Only a substring is checked, so other text may surround it.
        std::string expected;  // in the errors
    } cases[] = {
        {"nowhere", "/nonexistent/pwmt_missing.so", "pwmt_workbook_format_calls",
         "no-such-module.so"},
        {"not a shared object", notALibrary.string(), "pwmt_workbook_format_calls",
         notALibrary.string()},
        {"no such entry", PWMT_TEST_MODULE, "pwmt_no_such_entry", "no pwmt_no_such_entry"},
    };
    // For each case, the result must be null and the errors must name the cause: the name that was
    // tried, the path that would not load, or the missing entry.
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(ProgramModuleEntry("no-such-module.so", c.builtPath.c_str(), c.entry, errors),
                  nullptr)
            << c.what;
        EXPECT_NE(errors.find(c.expected), std::string::npos) << c.what << ": " << errors;
    }
    // The temporary file is removed only after every case has run.
    fs::remove(notALibrary);
}
