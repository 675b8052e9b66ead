/*
 * Builds a throwaway freedesktop environment under a root folder: a MIME glob file, a reader and a
 * browser that are scripts recording the argument they were started with into a marker file, and
 * default-application mappings for them. RunChild reruns one test of this same executable with the
 * XDG variables pointed at that root, so files and links the program opens reach the scripts. The
 * parent then reads the markers, and ChildRoot tells the child run where the root is.
 */
#include "support/qt/TestDesktop.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace pwmt::test {

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A script that writes its first argument into the marker (whole, by a
// rename) and an application entry that runs it.
void WriteApplication(const fs::path& root, const std::string& id, const std::string& field,
                      const std::string& mimeTypes) {
    const fs::path script = root / (id + ".sh");
    const fs::path marker = root / (id + ".got");
    // The script writes to a .part file and renames it, so a poll for the marker never reads a
    // half-written value.
    WriteFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker.string() + ".part' && mv '" +
                          marker.string() + ".part' '" + marker.string() + "'\n");
    // owner_all gives the owner execute permission, which the entry's Exec line needs.
    fs::permissions(script, fs::perms::owner_all);
    // field is the Exec code for the argument: %f passes a local file, %u a URL.
    WriteFile(root / "data/applications" / (id + ".desktop"),
              "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=\"" + script.string() +
                  "\" " + field + "\nMimeType=" + mimeTypes + "\n");
}

std::string WaitForMarker(const fs::path& marker) {
    // 200 tries of 25 ms wait about 5 seconds; an empty string means the marker never appeared.
    for (int i = 0; i < 200; ++i) {
        std::error_code ec;
        if (fs::exists(marker, ec)) {
            std::ifstream in(marker, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return {};
}

}  // namespace

TestDesktop::TestDesktop(fs::path root) : root_(std::move(root)) {
    const fs::path data = root_ / "data";
    // The MIME database of this desktop: names and their types.
    WriteFile(data / "mime/globs2",
              "50:application/pdf:*.pdf\n50:text/plain:*.txt\n"
              "50:application/x-pwmt-sealed:*.pwsd\n50:application/vnd.ms-htmlhelp:*.chm\n");
    WriteApplication(root_, "pwmt-test-reader", "%f", "application/pdf;");
    WriteApplication(root_, "pwmt-test-browser", "%u",
                     "x-scheme-handler/http;x-scheme-handler/https;");
    // The defaults send PDF files to the reader and http/https links to the browser.
    WriteFile(data / "applications/mimeapps.list",
              "[Default Applications]\napplication/pdf=pwmt-test-reader.desktop\n"
              "x-scheme-handler/http=pwmt-test-browser.desktop\n"
              "x-scheme-handler/https=pwmt-test-browser.desktop\n");
    // An empty system data folder keeps the host's own applications and MIME types out of
    // XDG_DATA_DIRS.
    fs::create_directories(root_ / "system-data");
    fs::create_directories(root_ / "config");
}

void TestDesktop::AddHandler(const std::string& id, const std::string& mimeType,
                             const std::string& glob) {
    // Appends the type's glob and default to the files the constructor wrote; the handler records
    // its argument like the others.
    WriteApplication(root_, id, "%f", mimeType + ";");
    std::ofstream(root_ / "data/mime/globs2", std::ios::app)
        << "50:" << mimeType << ":" << glob << "\n";
    std::ofstream(root_ / "data/applications/mimeapps.list", std::ios::app)
        << mimeType << "=" << id << ".desktop\n";
}

std::string TestDesktop::HandlerGot(const std::string& id) const {
    // Reads at once, without waiting, so the result is empty if the handler has not run yet.
    std::ifstream in(root_ / (id + ".got"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TestDesktop::ReaderGot() const { return WaitForMarker(root_ / "pwmt-test-reader.got"); }
std::string TestDesktop::BrowserGot() const {
    return WaitForMarker(root_ / "pwmt-test-browser.got");
}

bool TestDesktop::RunChild(const std::string& test, std::string& output) const {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto q = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    env.insert("PWMT_TEST_DESKTOP", q(root_));
    env.insert("XDG_DATA_HOME", q(root_ / "data"));
    env.insert("XDG_DATA_DIRS", q(root_ / "system-data"));
    env.insert("XDG_CONFIG_HOME", q(root_ / "config"));
    env.insert("XDG_CONFIG_DIRS", q(root_ / "config"));
    // No session bus: nothing is started through D-Bus activation.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromStdString("--gtest_filter=" + test)});
    // Waits up to three minutes for the child to finish.
    const bool finished = child.waitForFinished(180000);
    output = child.readAll().toStdString();
    // The output must also show one passed test, so a filter that matched no test counts as a
    // failure.
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
           output.find("[  PASSED  ] 1 test") != std::string::npos;
}

std::string TestDesktop::ChildRoot() {
    // Empty in the parent run; inside a child it is the root that RunChild passed on.
    const char* root = std::getenv("PWMT_TEST_DESKTOP");
    return root ? root : "";
}

}  // namespace pwmt::test
