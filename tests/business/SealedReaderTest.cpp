// The sealed-document reader is found the way a fresh desktop knows it: the
// type the document's name gives, and the default application the desktop's
// MIME database (mimeapps.list, .desktop files) has for that type.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "business/SealedExport.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs in a process of its own (the desktop's folders are read once per
// process), started by the test below with XDG_DATA_HOME, XDG_DATA_DIRS and
// XDG_CONFIG_HOME pointing into a prepared folder.
TEST(SealedReaderDesktop, AnswersFromThePreparedDesktop) {
    const char* root = std::getenv("PWMT_TEST_DESKTOP");
    if (!root) GTEST_SKIP() << "started by SealedReaderDesktop.IsFoundByTheDocumentsType";
    const fs::path files = fs::path(root) / "files";
    // Plain text named .pdf: the name decides, so the PDF reader counts.
    WriteFile(files / "增员信息表_zy.pdf", "SEALED\n");
    // PDF bytes named .txt: a text file, which any viewer opens.
    WriteFile(files / "证明.txt", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    WriteFile(files / "roster.pwsd", "x");
    WriteFile(files / "noname", "%PDF-1.4\n");
    struct Case {
        const char* name;
        const char* type;
        bool present;
    } cases[] = {
        {"增员信息表_zy.pdf", "application/pdf", true},
        {"证明.txt", "text/plain", false},
        {"roster.pwsd", "application/x-pwmt-sealed", false},  // a type nobody opens
        {"noname", "application/octet-stream", false},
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
    if (std::getenv("PWMT_TEST_DESKTOP")) GTEST_SKIP() << "the child run";
    test::TempProgramFolder home;
    const fs::path data = home.Path() / "data";
    // The MIME database of this desktop: three names and their types.
    WriteFile(data / "mime/globs2",
              "50:application/pdf:*.pdf\n50:text/plain:*.txt\n"
              "50:application/x-pwmt-sealed:*.pwsd\n");
    // One application, registered for PDF and made its default.
    WriteFile(data / "applications/pwmt-test-reader.desktop",
              "[Desktop Entry]\nType=Application\nName=Sealed reader\nExec=true %f\n"
              "MimeType=application/pdf;\n");
    WriteFile(data / "applications/mimeapps.list",
              "[Default Applications]\napplication/pdf=pwmt-test-reader.desktop\n");
    fs::create_directories(home.Path() / "system-data");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PWMT_TEST_DESKTOP", QString::fromStdString(home.Path().string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString(data.string()));
    env.insert("XDG_DATA_DIRS", QString::fromStdString((home.Path() / "system-data").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home.Path() / "config").string()));
    env.insert("XDG_CONFIG_DIRS", QString::fromStdString((home.Path() / "config").string()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SealedReaderDesktop.AnswersFromThePreparedDesktop"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string out = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
