#pragma once
// A desktop of its own for a child test process: a MIME database that knows
// a few file names, a document reader registered as the default for PDF and
// a browser registered for http and https. Each application is a script that
// writes the file or address it was given into its marker file, so a test
// sees what the desktop really started. The desktop's folders are read once
// per process, so the test that uses it runs again in a child process.
#include <filesystem>
#include <string>

namespace pwmt::test {

class TestDesktop {
public:
    // Builds the desktop under root (created).
    explicit TestDesktop(std::filesystem::path root);

    // What the reader and the browser were given ("" until they ran):
    // waits up to a few seconds for the marker.
    std::string ReaderGot() const;
    std::string BrowserGot() const;

    // Registers one more application, the default for mimeType, and the
    // file names (a glob such as "*.sh") that have that type.
    void AddHandler(const std::string& id, const std::string& mimeType, const std::string& glob);
    // What the application of that id was given, "" when it has not run:
    // does not wait.
    std::string HandlerGot(const std::string& id) const;

    // Runs this test program again with only `test` (a gtest filter) and
    // the desktop's XDG folders and PWMT_TEST_DESKTOP set to root; true when
    // that run passed. `output` gets what it printed.
    bool RunChild(const std::string& test, std::string& output) const;

    // In the child: the desktop's root, or "" when not started by RunChild.
    static std::string ChildRoot();

private:
    std::filesystem::path root_;
};

}  // namespace pwmt::test
