// Names a server chose: what the local file is called, and what opening it
// may start. The name never chooses what runs: a saved file is opened only
// as the document its bytes show, on a desktop (its own XDG folders) where a
// handler is registered for every dangerous type.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "business/SealedExport.h"
#include "business/ServerFileName.h"
#include "foundation/FileNames.h"
#include "foundation/TextUtil.h"
#include "platform/desktop/DesktopApplications.h"
#include "shell/DesktopOpen.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/qt/TestDesktop.h"

using namespace pwmt;

namespace {

namespace fs = std::filesystem;

const std::string kPrefix = "缴费分解表_";
const std::string kRlo = "\u202E";  // right-to-left override

bool HasNoControlOrFormat(const std::string& s) { return WithoutControlAndFormat(s) == s; }

TEST(ServerFileName, ControlAndFormatCharactersAndPathsAreRemoved) {
    struct Case {
        std::string server;
        std::string base;
    } cases[] = {
        {"x.desktop", "x.desktop"},
        {"GZFJ" + kRlo + "fdp.sh", "GZFJfdp.sh"},
        {"证明_x" + kRlo + "fdp.exe", "证明_xfdp.exe"},
        // zero-width space, byte-order mark, left-to-right isolate, word joiner
        {"a\u200Bb\uFEFFc\u2066d\u2060.pdf", "abcd.pdf"},
        // C0, DEL and C1 controls, a line separator, a soft hyphen
        {"ctl\x01\x1f\x7f\u0085\u2028\u00ADname.jar", "ctlname.jar"},
        {"dir/sub\\n" + kRlo + ".py", "n.py"},
        // A format character cannot keep a ".." together, nor hide a separator.
        {".\u200B.", ""},
        {"a/\u200B..", ""},
        {"x\u202A/\u202C..\u202C/y.html", "y.html"},
        // Bytes that are no UTF-8 are dropped.
        {"\xff\xfe"
         "ab\xc3.pdf",
         "ab.pdf"},
        {"run.AppImage", "run.AppImage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(ServerFileBaseName(c.server), c.base);
        EXPECT_EQ(LocalNameForServerFile(kPrefix, c.server), kPrefix + c.base);
    }
}

// A name too long for the file system (255 bytes of UTF-8 per name) is cut
// at a character, keeping its extension; one that fits is left whole.
TEST(ServerFileName, ALongNameIsShortenedKeepingItsExtension) {
    std::string chinese;
    for (int i = 0; i < 300; ++i) chinese += "证";
    struct Case {
        std::string server;
        std::string extension;  // what the local name ends with
    } cases[] = {
        {chinese + ".pdf", ".pdf"},
        {std::string(300, 'a') + ".desktop", ".desktop"},
        {std::string(300, 'b') + kRlo + "fdp.sh", "bbb.sh"},
        {"a." + std::string(300, 'x'), std::string(10, 'x')},  // no extension to keep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.substr(0, 20));
        const std::string local = LocalNameForServerFile(kPrefix, c.server);
        EXPECT_LE(local.size(), kMaxFileNameBytes);
        EXPECT_GT(local.size(), kMaxFileNameBytes - 3);  // cut at most one character short
        EXPECT_TRUE(IsValidUtf8(local));
        EXPECT_TRUE(HasNoControlOrFormat(local));
        EXPECT_EQ(local.rfind(kPrefix, 0), 0u);
        ASSERT_GE(local.size(), c.extension.size());
        EXPECT_EQ(local.substr(local.size() - c.extension.size()), c.extension);
    }
    // Exactly at the limit nothing is cut.
    const std::string fits = std::string(kMaxFileNameBytes - kPrefix.size() - 4, 'c') + ".pdf";
    EXPECT_EQ(LocalNameForServerFile(kPrefix, fits), kPrefix + fits);
    // A file of the longest name can really be made.
    test::TempProgramFolder home;
    const fs::path made = home.Path() / LocalNameForServerFile(kPrefix, chinese + ".pdf");
    std::ofstream(made) << "x";
    EXPECT_TRUE(fs::exists(made));
}

// A box quoting a name shows its format characters as visible codes, so the
// text around it keeps its order.
TEST(ServerFileName, BoxesShowFormatCharactersHarmlessly) {
    const std::string path = "/home/k/证明_x" + kRlo + "fdp.exe";
    const std::string shown = ShownFileName(path);
    EXPECT_EQ(shown, "/home/k/证明_x[U+202E]fdp.exe");
    EXPECT_EQ(ShownFileName("a\u200Bb\n\u2067c"), "a[U+200B]b[U+000A][U+2067]c");
    EXPECT_EQ(ShownFileName("普通名.pdf"), "普通名.pdf");
    // The open question keeps its text and names the file on a line of its own.
    const std::string question = OpenQuestionFor(path);
    EXPECT_EQ(question.rfind(export_text::kOpenQuestion, 0), 0u);
    EXPECT_EQ(question.substr(std::string(export_text::kOpenQuestion).size()),
              "\n\r文件：" + shown);
    EXPECT_EQ(ReaderMissingMessage("没有阅览器", path).find(kRlo), std::string::npos);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The dangerous types, each with a stand-in handler on the test desktop.
struct Handler {
    const char* id;
    const char* type;
    const char* glob;
};
const Handler kHandlers[] = {
    {"pwmt-test-desktop-entry", "application/x-desktop", "*.desktop"},
    {"pwmt-test-shell", "application/x-shellscript", "*.sh"},
    {"pwmt-test-wine", "application/x-ms-dos-executable", "*.exe"},
    {"pwmt-test-java", "application/x-java-archive", "*.jar"},
    {"pwmt-test-python", "text/x-python", "*.py"},
    {"pwmt-test-appimage", "application/vnd.appimage", "*.AppImage"},
    {"pwmt-test-html", "text/html", "*.html"},
};

// In the child: every name, with and without PDF bytes, saved and opened
// the way a sealed export opens it.
TEST(ServerFileDesktop, OpensOnlyWhatItsBytesShowToBeADocument) {
    const std::string root = test::TestDesktop::ChildRoot();
    if (root.empty()) GTEST_SKIP() << "started by ServerFileDesktop.NothingButThePdfReaderStarts";
    test::TempProgramFolder home;  // the error log goes there
    test::ScriptedPrompter user;
    const fs::path files = fs::path(root) / "files";
    const std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const std::string names[] = {"x.desktop", "run.sh",       "setup.exe", "app.jar",
                                 "tool.py",   "app.AppImage", "page.html", "GZFJ" + kRlo + "fdp.sh",
                                 "real.pdf"};
    const std::string others[] = {"[Desktop Entry]\nType=Application\nExec=sh\n", "#!/bin/sh\n",
                                  "MZ\x90", "<html></html>"};
    for (const std::string& server : names) {
        for (bool pdfBytes : {true, false}) {
            SCOPED_TRACE(server + (pdfBytes ? " (PDF bytes)" : ""));
            const std::string local = LocalNameForServerFile(kPrefix, server);
            const fs::path saved = files / (pdfBytes ? "pdf" : "other") / local;
            WriteFile(saved, pdfBytes ? pdf : others[local.size() % 4]);
            const bool document = pdfBytes;
            EXPECT_EQ(DocumentTypeOfFile(saved.string()), document ? "application/pdf" : "");
            EXPECT_EQ(SealedReaderPresent(saved.string()), document);
            if (document) {
                EXPECT_TRUE(OpenFileOnDesktop(saved.string()));
                // The reader got this very file.
                std::string got;
                for (int i = 0; i < 200 && got != saved.string(); ++i) {
                    std::ifstream in(fs::path(root) / "pwmt-test-reader.got", std::ios::binary);
                    got.assign(std::istreambuf_iterator<char>(in), {});
                    if (got != saved.string())
                        std::this_thread::sleep_for(std::chrono::milliseconds(25));
                }
                EXPECT_EQ(got, saved.string());
            } else {
                user.ExpectMessage(std::string(kNotADocument) + ShownFileName(saved.string()));
                EXPECT_FALSE(OpenFileOnDesktop(saved.string()));
                std::string why;
                EXPECT_FALSE(LaunchFileWithDefaultApplication(saved.string(), why));
                EXPECT_FALSE(why.empty());
            }
        }
    }
    // Whatever a slow start would have done has had time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const Handler& h : kHandlers) {
        std::ifstream in(fs::path(root) / (std::string(h.id) + ".got"), std::ios::binary);
        EXPECT_FALSE(in.good()) << h.id << " was started";
    }
    EXPECT_EQ(user.Prompts().size(), std::size(names));
}

TEST(ServerFileDesktop, NothingButThePdfReaderStarts) {
    if (!test::TestDesktop::ChildRoot().empty()) GTEST_SKIP() << "the child run";
    test::TempProgramFolder home;
    test::TestDesktop desktop(home.Path() / "desktop");
    for (const Handler& h : kHandlers) desktop.AddHandler(h.id, h.type, h.glob);
    std::string out;
    EXPECT_TRUE(desktop.RunChild("ServerFileDesktop.OpensOnlyWhatItsBytesShowToBeADocument", out))
        << out;
    // Not one of the handlers ran.
    for (const Handler& h : kHandlers) EXPECT_EQ(desktop.HandlerGot(h.id), "") << h.id;
}

// The registrations are real: on the same desktop the name's type has its
// handler, so only the bytes rule keeps it from starting.
TEST(ServerFileDesktop, TheHandlersAreTheDesktopsDefaults) {
    const std::string root = test::TestDesktop::ChildRoot();
    if (root.empty()) GTEST_SKIP() << "started by ServerFileDesktop.HandlersAreRegistered";
    for (const Handler& h : kHandlers) {
        SCOPED_TRACE(h.id);
        EXPECT_EQ(MimeTypeOfName(std::string("/tmp/a") + (h.glob + 1)), h.type);
        EXPECT_EQ(DesktopDefaultApplication(h.type), std::string(h.id) + ".desktop");
    }
}

TEST(ServerFileDesktop, HandlersAreRegistered) {
    if (!test::TestDesktop::ChildRoot().empty()) GTEST_SKIP() << "the child run";
    test::TempProgramFolder home;
    test::TestDesktop desktop(home.Path() / "desktop");
    for (const Handler& h : kHandlers) desktop.AddHandler(h.id, h.type, h.glob);
    std::string out;
    EXPECT_TRUE(desktop.RunChild("ServerFileDesktop.TheHandlersAreTheDesktopsDefaults", out))
        << out;
}

}  // namespace
