// Files the clerk asked for are written whole or not at all: the earlier
// file keeps its bytes and permissions on a failure, and the clerk's
// sentence names the file and the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/WholeFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempProgramFolder.h"

namespace pwmt {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

TEST(WholeFile, ReplacesAnEarlierFileKeepingItsPermissions) {
    test::TempProgramFolder home;
    const fs::path file = home.Path() / "报表.pdf";
    std::ofstream(file) << "earlier";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteWholeFile(file.string(), std::string(100000, 'p'));
    EXPECT_EQ(Read(file), std::string(100000, 'p'));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A new file gets the mode the umask leaves.
    const mode_t mask = ::umask(027);
    const fs::path made = home.Path() / "新.pdf";
    WriteWholeFile(made.string(), "x");
    ::umask(mask);
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(home.Path()).count("新.pdf"), 1u);
}

// Each failure: the earlier file as it was (or nothing), nothing beside it,
// and one sentence naming the file, its reason and whether the earlier file
// was kept.
TEST(WholeFile, AFailedWriteLeavesTheEarlierFileOrNothingAndSaysWhy) {
    test::TempProgramFolder home;
    const fs::path folder = home.Path() / "out";
    fs::create_directories(folder);
    struct Case {
        const char* name;
        fs::path target;
        size_t bytes;
        bool earlier;
        std::string told;
    } cases[] = {
        {"full disk, small file", folder / "小.pdf", 3000, false, "”没有保存：磁盘空间不足。"},
        {"full disk, large file", folder / "大.pdf", 200000, true,
         "”没有保存：磁盘空间不足，原来的文件保持不变。"},
        {"missing folder", folder / "无此文件夹" / "a.pdf", 10, false,
         "”没有保存：文件或文件夹不存在。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.earlier) std::ofstream(c.target) << "earlier";
        const std::set<std::string> before = Names(folder);
        try {
            test::ScopedFileSizeLimit full(1024);
            WriteWholeFile(c.target.string(), std::string(c.bytes, 'x'));
            ADD_FAILURE() << "the write did not fail";
        } catch (const EFileWriteError& e) {
            EXPECT_EQ(e.ClerkText(), "文件“" + c.target.string() + c.told);
            EXPECT_EQ(e.EarlierKept(), c.earlier);
            EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos);
        }
        if (c.earlier)
            EXPECT_EQ(Read(c.target), "earlier");
        else
            EXPECT_FALSE(fs::exists(c.target));
        EXPECT_EQ(Names(folder), before);
    }
}

// A name holding format characters is quoted so that the sentence keeps
// its order.
TEST(WholeFile, TheSentenceShowsFormatCharactersInTheName) {
    EXPECT_EQ(WriteFailureText("/d/证明_x\u202Efdp.exe", ENOSPC, false),
              "文件“/d/证明_x[U+202E]fdp.exe”没有保存：磁盘空间不足。");
}

}  // namespace
}  // namespace pwmt
