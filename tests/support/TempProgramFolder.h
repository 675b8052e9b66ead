#pragma once
// A program folder of its own for one test: PWMT_HOME and the per-user
// registry point into a fresh temporary folder, removed afterwards.
#include <filesystem>
#include <string>

namespace pwmt::test {

class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return root_; }
    std::filesystem::path File(const std::string& relative) const { return root_ / relative; }
    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;
    // Sys/Setting.ini with [BASIC] HttpSvr (and LogPath when given).
    void WriteSettings(const std::string& httpSvr, const std::string& logPath = {}) const;

private:
    std::filesystem::path root_;
    std::string oldHome_, oldConfig_;
    bool hadHome_ = false, hadConfig_ = false;
};

std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace pwmt::test
