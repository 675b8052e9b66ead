/*
 * Tests the INI reader and writer and the program-folder path lookup that the settings readers
 * rely on. Each test builds a fresh TempProgramFolder, writes raw file bytes into it, and reads
 * them back through IniFile, ReadBasicSetting, TUtilIni::GetIniSetting or TInfoSystem, so each
 * expectation fixes how raw text maps to values. ScriptedPrompter records message boxes, and a
 * test that expects a box calls ExpectMessage once per box before the call that shows it. Values
 * held for the run are shared by every IniFile that resolves to the same file, and
 * ForgetHeldValues clears them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/ProgramFolder.h"
#include "foundation/UnitUtilIni.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using pwmt::test::ScriptedPrompter;
using pwmt::test::TempProgramFolder;

// Section and key names match without regard to case. Values are trimmed unless quoted, in which
// case the quotes go and the inner spaces stay. A duplicate key yields its first value, and a
// repeated section header is ignored after the first.
TEST(IniFile, WindowsSemantics) {
    TempProgramFolder home;
    home.Write("Sys/a.ini",
               "; comment\r\n[Download]\r\n  url = http://x/ \r\nQuoted=\"  q  "
               "\"\r\nDup=first\r\nDup=second\r\n"
               "[download]\r\nOnlyInSecond=1\r\n[Other]\r\nurl=other\r\n");
    IniFile ini(home.File("Sys/a.ini"));
    EXPECT_EQ(ini.ReadString("DOWNLOAD", "URL", "d"), "http://x/");
    EXPECT_EQ(ini.ReadString("download", "quoted", "d"), "  q  ");
    EXPECT_EQ(ini.ReadString("Download", "Dup", "d"), "first");
    EXPECT_EQ(ini.ReadString("Download", "OnlyInSecond", "d"), "d");  // first section only
    EXPECT_EQ(ini.ReadString("Other", "url", "d"), "other");
    EXPECT_EQ(ini.ReadString("Missing", "url", "d"), "d");
    // The stored value is not an integer, so ReadInteger falls back to its default of 7 instead of
    // failing.
    EXPECT_EQ(ini.ReadInteger("download", "url", 7), 7);
}

// Unlike ReadString, ReadSectionValues returns both Dup and dup with the names spelled as in the
// file. It drops comment lines and lines without '=', trims unquoted values and takes only the
// first matching section.
TEST(IniFile, SectionValuesComeInFileOrderFromTheFirstMatchingSection) {
    TempProgramFolder home;
    home.Write("Sys/a.ini",
               "[Other]\r\nurl=other\r\n[Download]\r\n; url=commented\r\n  url = http://x/ \r\n"
               "Quoted=\"  q  \"\r\nnot a key\r\nDup=first\r\ndup=second\r\n"
               "[download]\r\nOnlyInSecond=1\r\n");
    IniFile ini(home.File("Sys/a.ini"));
    using Values = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(
        ini.ReadSectionValues("DOWNLOAD"),
        (Values{{"url", "http://x/"}, {"Quoted", "  q  "}, {"Dup", "first"}, {"dup", "second"}}));
    // A missing section and a missing file both give an empty list, not an error.
    EXPECT_EQ(ini.ReadSectionValues("Missing"), Values{});
    EXPECT_EQ(IniFile(home.File("none.ini")).ReadSectionValues("Download"), Values{});
}

TEST(IniFile, GbkFileIsReadAndWritesKeepOtherLines) {
    TempProgramFolder home;
    home.Write("Sys/g.ini", "[Download]\r\nArea=\xB9\xE3\xD6\xDD\r\n; keep me\r\n");  // 广州 in GBK
    IniFile ini(home.File("Sys/g.ini"));
    EXPECT_EQ(ini.ReadString("Download", "Area", ""), "广州");
    // The existing section is matched without regard to case, so AreaCode joins it instead of
    // opening a second [download] section.
    ini.WriteString("download", "AreaCode", "44");
    // This replaces Area in place rather than appending a second Area key.
    ini.WriteString("DOWNLOAD", "area", "深圳");
    // A section absent from the file is added, and reads of it also ignore case.
    ini.WriteString("New", "K", "v");
    EXPECT_EQ(ini.ReadString("Download", "AreaCode", ""), "44");
    EXPECT_EQ(ini.ReadString("Download", "Area", ""), "深圳");
    EXPECT_EQ(ini.ReadString("new", "k", ""), "v");
    // Rewriting the file keeps the lines the writes did not touch, comments included.
    EXPECT_NE(home.Read("Sys/g.ini").find("; keep me"), std::string::npos);
}

// Editors that add a byte-order mark to a file that has one leave several;
// each count must read the first section, and a write must not change what
// the next read sees of the other lines.
TEST(IniFile, AnyNumberOfLeadingByteOrderMarksIsOneRule) {
    const std::string mark = "\xEF\xBB\xBF";
    // A count of zero checks that the plain file follows the same rule as the marked ones.
    for (int marks = 0; marks <= 4; ++marks) {
        SCOPED_TRACE(marks);
        TempProgramFolder home;
        std::string text;
        for (int i = 0; i < marks; ++i) text += mark;
        home.Write("Sys/m.ini", text + "[Download]\r\nURL=http://old/\r\n[Other]\r\nK=1\r\n");
        IniFile ini(home.File("Sys/m.ini"));
        // The marks must not become part of the first section's name, or Download would be missed.
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Download", "Other"}));
        EXPECT_EQ(ini.ReadString("Download", "URL", ""), "http://old/");
        ini.WriteString("Download", "URL", "http://new/");
        // Reading after a write checks that the rewritten marks still leave the first section
        // readable.
        EXPECT_EQ(ini.ReadString("Download", "URL", ""), "http://new/");
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Download", "Other"}));
        ini.EraseSection("Download");
        EXPECT_FALSE(ini.SectionExists("Download"));
        EXPECT_EQ(ini.ReadString("Other", "K", ""), "1");
    }
}
// The bounds of one file: up to each is read, one past it is refused with
// the file named and the bound said, for every read and for a write.
TEST(IniFile, AFilePastItsBoundsIsRefusedWithTheBoundNamed) {
    // Builds n sections named S0, S1, ... each with one key, so sections(kIniMaxSections) sits
    // exactly at the section bound.
    const auto sections = [](size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += "[S" + std::to_string(i) + "]\r\nK=v\r\n";
        return text;
    };
    // Builds one section [S] with n keys K0, K1, ... that have empty values, to reach the key
    // bound.
    const auto keys = [](size_t n) {
        std::string text = "[S]\r\n";
        for (size_t i = 0; i < n; ++i) text += "K" + std::to_string(i) + "=\r\n";
        return text;
    };
    const std::string head = "[S]\r\nK=v\r\n";
    // The head is 10 bytes ("[S]" plus CRLF plus "K=v" plus CRLF), so the comment is kIniMaxBytes
    // minus 10 semicolons. The at-bound text is exactly kIniMaxBytes, and one more ';' goes one
    // past.
    const std::string comment(kIniMaxBytes - head.size(), ';');  // one long line
    struct Case {
        const char* what;
        std::string atBound, pastBound, said;
    } cases[] = {
        {"bytes", head + comment, head + comment + ";", "文件超过允许的大小（1 MB）"},
        {"sections", sections(kIniMaxSections), sections(kIniMaxSections + 1),
         "节的数目超过允许的上限（1000）"},
        {"keys", keys(kIniMaxKeys), keys(kIniMaxKeys + 1), "键的数目超过允许的上限（20000）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder home;
        home.Write("Sys/a.ini", c.atBound);
        IniFile ini(home.File("Sys/a.ini"));
        // The sections case names its sections S0 and up, the other cases use S, so either name
        // proves the at-bound file loaded.
        EXPECT_TRUE(ini.SectionExists("S") || ini.SectionExists("S0"));
        // The same IniFile object is reused after the file changes on disk, so each call must
        // reread the file.
        home.Write("Sys/a.ini", c.pastBound);
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { ini.ReadString("S", "K", ""); }, [&] { ini.ReadSections(); },
                 [&] { ini.ReadSectionValues("S"); }, [&] { ini.WriteString("S", "K", "w"); }}) {
            try {
                read();
                // Reaching this line means the call returned instead of throwing EIniError.
                ADD_FAILURE() << "read past the bound";
            } catch (const EIniError& e) {
                const std::string text = e.what();
                // The message must carry the file's full path as well as the bound's own text.
                EXPECT_NE(text.find(home.File("Sys/a.ini").string()), std::string::npos) << text;
                EXPECT_NE(text.find(c.said), std::string::npos) << text;
            }
        }
        // The refused WriteString must leave the file byte for byte as it was.
        EXPECT_EQ(home.Read("Sys/a.ini"), c.pastBound);  // not rewritten
    }
}

// What could not be written is read back for the rest of the run, by every
// kind of read, until a write of the key succeeds; other files do not see it.
TEST(IniFile, AHeldValueIsReadUntilItIsWritten) {
    TempProgramFolder home;
    home.Write("Sys/a.ini", "[Download]\r\nURL=http://old/\r\nArea=x\r\n");
    IniFile ini(home.File("Sys/a.ini"));
    // Holds are matched without regard to case, and a hold may name a section the file lacks, such
    // as Basic.
    ini.HoldForThisRun("download", "url", "http://new/");
    ini.HoldForThisRun("Basic", "HttpSvr", "http://svr/");
    // A path spelled through ".." still reaches the same holds, so holds are keyed by the file,
    // not by the text of the path.
    IniFile sameFile(home.File("Sys/../Sys/a.ini"));
    using Values = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(sameFile.ReadString("Download", "URL", ""), "http://new/");
    EXPECT_EQ(sameFile.ReadSectionValues("DOWNLOAD"),
              (Values{{"URL", "http://new/"}, {"Area", "x"}}));
    // A held section missing from the file is listed after the file's own sections.
    EXPECT_EQ(sameFile.ReadSections(), (std::vector<std::string>{"Download", "Basic"}));
    EXPECT_TRUE(sameFile.SectionExists("basic"));
    EXPECT_EQ(sameFile.ReadSection("Basic"), std::vector<std::string>{"HttpSvr"});
    // Load returns only what the file contains, so the held URL does not show through it.
    EXPECT_EQ(sameFile.Load().ReadString("Download", "URL", ""), "http://old/");  // the file's own
    EXPECT_EQ(IniFile(home.File("Sys/b.ini")).ReadString("Download", "URL", "none"), "none");

    // A successful write of the held key, in another case, ends that hold and leaves the written
    // value.
    ini.WriteString("DOWNLOAD", "URL", "http://written/");
    EXPECT_EQ(ini.ReadString("Download", "URL", ""), "http://written/");
    // Ending one hold leaves the holds on other keys in place.
    EXPECT_EQ(ini.ReadString("Basic", "HttpSvr", ""), "http://svr/");
    // Erasing a section also drops the values held in it.
    ini.EraseSection("basic");
    EXPECT_FALSE(ini.SectionExists("Basic"));
    ini.HoldForThisRun("Download", "Area", "y");
    // After the holds are cleared, the file's own value x is read again.
    IniFile::ForgetHeldValues();
    EXPECT_EQ(ini.ReadString("Download", "Area", ""), "x");
}

TEST(ServerAddress, ChangingHttpSvrTakesEffectAtTheNextRead) {
    TempProgramFolder home;
    ScriptedPrompter user;
    // GetServerUrl rereads Setting.ini each time, so rewriting the address is seen by the very
    // next call without a restart.
    home.WriteSettings("http://one/");
    EXPECT_EQ(TInfoSystem::Instance().GetServerUrl(0), "http://one/");
    home.WriteSettings("http://two/");
    EXPECT_EQ(TInfoSystem::Instance().GetServerUrl(2), "http://two/");
}

TEST(ServerAddress, FolderAndFileNamesAreMatchedWithoutRegardToCase) {
    TempProgramFolder home;
    ScriptedPrompter user;
    // With the usual folder removed, only the lower-case folder, file, section and key remain, and
    // they must still be found.
    std::filesystem::remove_all(home.File("Sys"));
    home.Write("sys/setting.ini", "[basic]\nhttpsvr=http://lower/\n");
    EXPECT_EQ(ReadBasicSetting("HttpSvr"), "http://lower/");
}

TEST(ServerAddress, MissingKeyIsEmptyWithoutABoxMissingFileShowsOneEveryTime) {
    TempProgramFolder home;
    ScriptedPrompter user;
    home.Write("Sys/Setting.ini", "[BASIC]\nLogPath=Log\n");
    // A missing key gives an empty address and shows no box.
    EXPECT_EQ(ReadBasicSetting("HttpSvr"), "");
    EXPECT_TRUE(user.Prompts().empty());

    std::filesystem::remove(home.File("Sys/Setting.ini"));
    const std::string path = home.File("Sys/Setting.ini").string();
    // A missing file shows one error box per call, so one message is expected for each of the two
    // calls.
    user.ExpectMessage();
    user.ExpectMessage();
    EXPECT_EQ(TInfoSystem::Instance().GetServerUrl(0), "");
    EXPECT_EQ(TInfoSystem::Instance().GetServerUrl(0), "");
    auto prompts = user.Prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].Caption, "错误信息");
    EXPECT_EQ(prompts[0].Icon, PromptIcon::Error);
    // The error text names the full path of the missing file.
    EXPECT_EQ(prompts[0].Text, "文件\"" + path + "\"被删除,无法获取连接地址!");
}

TEST(GetIniSetting, DefaultsAndMissingFile) {
    TempProgramFolder home;
    home.Write("Sys/update.ini", "[Download]\nURL=http://region/\n");
    EXPECT_EQ(TUtilIni::GetIniSetting("update.ini", "download", "url", "d"), "http://region/");
    EXPECT_EQ(TUtilIni::GetIniSetting("update.ini", "download", "none", "d"), "d");
    // A missing file gives an empty string, not the caller's default, while a missing key in an
    // existing file gives the default.
    EXPECT_EQ(TUtilIni::GetIniSetting("absent.ini", "download", "url", "d"), "");
}

// Old installations and scripts left both "Sys" and "sys": every lookup, read
// or write, however spelled, must land on the one file that exists.
TEST(ProgramFolderPaths, BothSysFoldersEveryFileIsFoundWhereItLies) {
    TempProgramFolder home;
    ScriptedPrompter user;
    home.Write("Sys/Setting.ini", "[BASIC]\r\nHttpSvr=http://agency/\r\n");
    home.Write("sys/update.ini", "[Download]\r\nExcelURL=http://down/yl_downfile.jsp\r\n");
    const auto upper = home.File("Sys"), lower = home.File("sys");

    struct Case {
        std::string asked;
        std::filesystem::path expected;
    };
    // Each spelling, including upper case and a backslash separator, resolves to the folder where
    // the file actually lies. Setting.ini lies under Sys and update.ini under sys.
    const Case cases[] = {
        {"Sys/Setting.ini", upper / "Setting.ini"},  {"sys/Setting.ini", upper / "Setting.ini"},
        {"SYS\\setting.INI", upper / "Setting.ini"}, {"Sys/update.ini", lower / "update.ini"},
        {"sys/update.ini", lower / "update.ini"},    {"sys/Update.ini", lower / "update.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramPath(c.asked), c.expected) << c.asked;

    // The readers of both spellings.
    EXPECT_EQ(ReadBasicSetting("HttpSvr"), "http://agency/");
    EXPECT_EQ(TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", ""),
              "http://down/yl_downfile.jsp");

    // Writes go to the file a read finds, and no second copy appears.
    IniFile(ProgramPath("Sys/update.ini")).WriteString("Download", "Area", "棠陵地区");
    IniFile(ProgramPath("sys/setting.ini")).WriteString("BASIC", "HttpSvr", "http://other/");
    // Writing through a resolved path must not create a copy in the other folder.
    EXPECT_FALSE(std::filesystem::exists(upper / "update.ini"));
    EXPECT_FALSE(std::filesystem::exists(lower / "Setting.ini"));
    EXPECT_FALSE(std::filesystem::exists(lower / "setting.ini"));
    EXPECT_EQ(IniFile(lower / "update.ini").ReadString("Download", "Area", ""), "棠陵地区");
    EXPECT_EQ(ReadBasicSetting("HttpSvr"), "http://other/");
    EXPECT_TRUE(user.Prompts().empty());

    // A file that exists nowhere yet: every spelling names the same new file,
    // so what one writes the other reads.
    const auto made = ProgramPath("sys/history.ini");
    EXPECT_EQ(ProgramPath("Sys/history.ini"), made);
    // When the file is missing, its name keeps the case it was asked with and only the folder is
    // resolved.
    EXPECT_EQ(ProgramPath("SYS/History.ini"), made.parent_path() / "History.ini");
    IniFile(made).WriteString("PWMT_exe", "Date", "2024-01-05");
    // Once the file exists, an upper-case spelling of its name resolves to it, so the value
    // written is read back.
    EXPECT_EQ(IniFile(ProgramPath("SYS/HISTORY.INI")).ReadString("PWMT_exe", "Date", ""),
              "2024-01-05");
    EXPECT_EQ(TUtilIni::GetIniSetting("history.ini", "PWMT_exe", "Date", ""), "2024-01-05");

    // Two copies of one file (a hand-made mess): all spellings agree on one.
    home.Write("Sys/update.ini", "[Download]\r\nExcelURL=copy\r\n");
    EXPECT_EQ(ProgramPath("sys/update.ini"), ProgramPath("Sys/update.ini"));
    EXPECT_EQ(ProgramPath("sYs/UPDATE.ini"), ProgramPath("Sys/update.ini"));

    // Missing folders: the path goes as spelled below the deepest one found.
    EXPECT_EQ(ProgramPath("log/2024/Err.txt"), home.File("log/2024/Err.txt"));
    EXPECT_EQ(ProgramPath("SYS/Log/x.txt"), upper / "Log/x.txt");
}
