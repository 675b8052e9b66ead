#pragma once
// INI files with the semantics of the Windows profile functions: sections and
// keys are matched without regard to case, the first match wins, values are
// trimmed and lose one pair of surrounding quotes, lines starting with ';' are
// comments. The file is read at every call, so a change made by another part
// of the program is seen at once; one call reads it once, in one pass. Text is
// UTF-8; a file that is not valid UTF-8 is read as GBK.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pwmt {

// What one INI file may hold, far above any file the program, its updater or
// a region server writes; beyond, a read fails with EIniError. A line is
// bounded by the file's size.
inline constexpr std::uint64_t kIniMaxBytes = std::uint64_t{1} << 20;  // 1 MB
inline constexpr std::size_t kIniMaxSections = 1000;
inline constexpr std::size_t kIniMaxKeys = 20000;  // key lines of all sections together

// A file that exists but cannot be read, or cannot be written: the path and
// the reason in Chinese.
class EIniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One reading of an INI text, kept whole: its sections in file order with
// their keys and values, each lookup without reading again.
class IniText {
public:
    IniText() = default;
    // bytes: the file's bytes (UTF-8, else GBK). Throws EIniError, naming
    // source, beyond the bounds above.
    static IniText Parse(std::string_view bytes, const std::string& source);

    std::optional<std::string> Read(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The first section of that name, keys in file order (a repeated key is
    // listed again; Read takes the first).
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        const std::string& section) const;
    std::vector<std::string> ReadSections() const;
    bool SectionExists(const std::string& section) const;

private:
    struct Span {
        std::uint32_t at = 0, size = 0;
    };
    struct Section {
        Span name;
        std::uint32_t firstKey = 0, keys = 0;
    };
    std::string_view Text(Span s) const { return std::string_view(text_).substr(s.at, s.size); }
    const Section* Find(const std::string& section) const;

    std::string text_;  // UTF-8
    std::vector<Section> sections_;
    std::vector<std::pair<Span, Span>> keys_;               // key, value
    std::unordered_map<std::string, std::uint32_t> first_;  // upper-case name -> section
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
    // The whole file in one reading (empty when it does not exist), without
    // the values held below.
    IniText Load() const;

    // Writes a key, creating the file, its folders and the section as needed;
    // other lines are kept as they are. Throws EIniError on failure.
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) const;
    void WriteInteger(const std::string& section, const std::string& key, int value) const;
    void EraseSection(const std::string& section) const;

    // A value the program goes on with for the rest of this run though it
    // could not be written: every read of this file sees it before the
    // file's own, until a write of the key succeeds or the section is erased.
    void HoldForThisRun(const std::string& section, const std::string& key,
                        const std::string& value) const;
    // Drops every held value of every file (tests).
    static void ForgetHeldValues();

private:
    std::string ReadBytes() const;
    std::vector<std::string> LoadLines() const;
    void SaveLines(const std::vector<std::string>& lines) const;
    std::string CannotWrite(int errnum) const;

    std::filesystem::path path_;
    unsigned newFileMode_;
};

}  // namespace pwmt
