/*
 * Gives each test a program folder of its own. The constructor creates a unique temporary folder
 * with Sys and config subfolders, then points PWMT_HOME and XDG_CONFIG_HOME at it. The destructor
 * restores or unsets both variables and deletes the folder tree. Write and Read take paths
 * relative to that root.
 */
#include "support/TempProgramFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pwmt::test {

namespace fs = std::filesystem;

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // It throws instead of returning an empty string, so a missing file can't pass for an empty
    // one.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TempProgramFolder::TempProgramFolder() {
    std::string pattern = (fs::temp_directory_path() / "pwmt-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the pattern's own buffer. On failure this throws before any
    // variable has been changed.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(root_ / "Sys");
    fs::create_directories(root_ / "config");
    // Whether each variable existed is recorded separately, so the destructor can tell "unset"
    // apart from "set to empty".
    if (const char* h = std::getenv("PWMT_HOME")) {
        hadHome_ = true;
        oldHome_ = h;
    }
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) {
        hadConfig_ = true;
        oldConfig_ = c;
    }
    ::setenv("PWMT_HOME", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
}

TempProgramFolder::~TempProgramFolder() {
    if (hadHome_)
        ::setenv("PWMT_HOME", oldHome_.c_str(), 1);
    else
        ::unsetenv("PWMT_HOME");
    if (hadConfig_)
        ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    // Errors from removal are swallowed, so the destructor never throws.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void TempProgramFolder::Write(const std::string& relative, const std::string& bytes) const {
    fs::path p = root_ / relative;
    // Missing parent folders are created, so nested paths such as Sys/Setting.ini can be written
    // into a fresh root.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string TempProgramFolder::Read(const std::string& relative) const {
    return ReadFileBytes(root_ / relative);
}

void TempProgramFolder::WriteSettings(const std::string& httpSvr,
                                      const std::string& logPath) const {
    std::string ini = "[BASIC]\r\nHttpSvr=" + httpSvr + "\r\n";
    if (!logPath.empty()) ini += "LogPath=" + logPath + "\r\n";
    Write("Sys/Setting.ini", ini);
}

}  // namespace pwmt::test
