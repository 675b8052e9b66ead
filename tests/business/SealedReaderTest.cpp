// The sealed-document reader is found the way a fresh desktop knows it: the
// document type the file's bytes give (never its name), and the default
// application the desktop's MIME database (mimeapps.list, .desktop files)
// has for that type; files and addresses are handed to the applications that
// desktop names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "business/SealedExport.h"
#include "platform/desktop/DesktopApplications.h"
#include "shell/DesktopOpen.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/qt/TestDesktop.h"

using namespace pwmt;

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs in a process of its own (the desktop's folders are read once per
// process), started by the test below on its prepared desktop.
TEST(SealedReaderDesktop, AnswersFromThePreparedDesktop) {
    const std::string root = test::TestDesktop::ChildRoot();
    if (root.empty()) GTEST_SKIP() << "started by SealedReaderDesktop.IsFoundByTheDocumentsType";
    const fs::path files = fs::path(root) / "files";
    // Plain text named .pdf: the bytes decide, so no reader counts.
    WriteFile(files / "增员信息表_zy.pdf", "SEALED\n");
    // PDF bytes named .txt: a PDF, which the PDF reader opens.
    WriteFile(files / "证明.txt", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    WriteFile(files / "roster.pwsd", "x");
    WriteFile(files / "noname", "%PDF-1.4\n");
    struct Case {
        const char* name;
        const char* type;
        bool present;
    } cases[] = {
        {"增员信息表_zy.pdf", "application/pdf", false},
        {"证明.txt", "text/plain", true},
        {"roster.pwsd", "application/x-pwmt-sealed", false},  // a type nobody opens
        {"noname", "application/octet-stream", true},         // PDF bytes without a name's help
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (files / c.name).string();
        EXPECT_EQ(MimeTypeOfName(path), c.type);
        EXPECT_EQ(SealedReaderPresent(path), c.present);
    }
    EXPECT_EQ(DesktopDefaultApplication("application/pdf"), "pwmt-test-reader.desktop");
    EXPECT_EQ(DesktopDefaultApplication("application/x-pwmt-sealed"), "");
}

TEST(SealedReaderDesktop, IsFoundByTheDocumentsType) {
    if (!test::TestDesktop::ChildRoot().empty()) GTEST_SKIP() << "the child run";
    test::TempProgramFolder home;
    test::TestDesktop desktop(home.Path() / "desktop");
    std::string out;
    EXPECT_TRUE(desktop.RunChild("SealedReaderDesktop.AnswersFromThePreparedDesktop", out)) << out;
}

// In the child: the registered reader gets the file, the registered browser
// the address; a file that is no document, or a document nobody opens,
// starts nothing and says where the file is.
TEST(DesktopLaunch, StartsWhatThePreparedDesktopRegistered) {
    const std::string root = test::TestDesktop::ChildRoot();
    if (root.empty())
        GTEST_SKIP() << "started by DesktopLaunch.FilesAndAddressesReachTheirApplications";
    test::TempProgramFolder home;  // the error log goes there
    test::ScriptedPrompter user;
    const test::TestDesktop desktop(root);  // the same desktop, written again
    const fs::path document = fs::path(root) / "files" / "增员信息表 1.pdf";
    WriteFile(document, "%PDF-1.4\n");
    EXPECT_TRUE(OpenFileOnDesktop(document.string()));
    EXPECT_EQ(desktop.ReaderGot(), document.string());

    const std::string address = "http://127.0.0.1:9/gongshang/index.jsp?a=1&b=%E4%B8%AD";
    EXPECT_TRUE(OpenAddressOnDesktop(address));
    EXPECT_EQ(desktop.BrowserGot(), address);

    const fs::path sealed = fs::path(root) / "files" / "roster.pwsd";
    WriteFile(sealed, "x");
    std::string why;
    EXPECT_FALSE(LaunchFileWithDefaultApplication(sealed.string(), why));
    EXPECT_FALSE(why.empty());
    user.ExpectMessage(std::string(kNotADocument) + sealed.string());
    EXPECT_FALSE(OpenFileOnDesktop(sealed.string()));
    ASSERT_EQ(user.Prompts().size(), 1u);
    EXPECT_EQ(user.Prompts()[0].Text, std::string(kNotADocument) + sealed.string());
    // A document whose type nobody opens: the clerk learns where it is.
    const fs::path sheet = fs::path(root) / "files" / "表.xls";
    WriteFile(sheet, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    user.ExpectMessage(std::string(kNoFileApplication) + sheet.string());
    EXPECT_FALSE(OpenFileOnDesktop(sheet.string()));
    ASSERT_EQ(user.Prompts().size(), 2u);
    // Only web addresses go to the browser.
    EXPECT_FALSE(OpenAddressOnDesktop("file:///etc/passwd"));
    EXPECT_EQ(user.Prompts().size(), 2u);
}

TEST(DesktopLaunch, FilesAndAddressesReachTheirApplications) {
    if (!test::TestDesktop::ChildRoot().empty()) GTEST_SKIP() << "the child run";
    test::TempProgramFolder home;
    test::TestDesktop desktop(home.Path() / "desktop");
    std::string out;
    EXPECT_TRUE(desktop.RunChild("DesktopLaunch.StartsWhatThePreparedDesktopRegistered", out))
        << out;
}

}  // namespace
