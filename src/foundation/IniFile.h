#pragma once
// INI files with the semantics of the Windows profile functions: sections and
// keys are matched without regard to case, the first match wins, values are
// trimmed and lose one pair of surrounding quotes, lines starting with ';' are
// comments. The file is read at every call, so a change made by another part
// of the program is seen at once. Text is UTF-8; a file that is not valid UTF-8
// is read as GBK.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pwmt {

// A file that exists but cannot be read, or cannot be written: the path and
// the reason in Chinese.
class EIniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    // newFileMode: permissions of a file this object creates; an existing
    // file keeps its own when rewritten.
    explicit IniFile(std::filesystem::path path, unsigned newFileMode = 0644)
        : path_(std::move(path)), newFileMode_(newFileMode) {}

    const std::filesystem::path& Path() const { return path_; }
    bool Exists() const;

    // Nothing when the file, the section or the key is missing. Throws
    // EIniError when the file exists but cannot be read.
    std::optional<std::string> Read(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // key names
    // The keys of the section with their values in file order, from one reading of the
    // file (a repeated key is listed again; Read takes the first).
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        const std::string& section) const;
    std::vector<std::string> ReadSections() const;
    bool SectionExists(const std::string& section) const;

    // Writes a key, creating the file, its folders and the section as needed;
    // other lines are kept as they are. Throws EIniError on failure.
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) const;
    void WriteInteger(const std::string& section, const std::string& key, int value) const;
    void EraseSection(const std::string& section) const;

private:
    std::vector<std::string> LoadLines() const;
    void SaveLines(const std::vector<std::string>& lines) const;
    std::string CannotWrite(int errnum) const;

    std::filesystem::path path_;
    unsigned newFileMode_;
};

}  // namespace pwmt
