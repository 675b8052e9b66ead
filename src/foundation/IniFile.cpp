#include "foundation/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"

namespace pwmt {

namespace fs = std::filesystem;

namespace {
// "[name]" -> name; nothing for other lines.
std::optional<std::string> SectionName(const std::string& line) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(std::string_view(t).substr(1, close - 1));
}

bool SplitKeyValue(const std::string& line, std::string& key, std::string& value) {
    std::string t = TrimLeft(line);
    if (t.empty() || t[0] == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(std::string_view(t).substr(0, eq));
    value = Trim(std::string_view(t).substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return true;
}
}  // namespace

bool IniFile::Exists() const {
    std::error_code ec;
    return fs::is_regular_file(path_, ec);
}

std::vector<std::string> IniFile::LoadLines() const {
    if (!Exists()) return {};
    // Plain reads into one string: the file is read at every call.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EIniError("无法打开 " + path_.string() + "：" + SystemErrorText(errno));
    std::string bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw EIniError("无法读取 " + path_.string() + "：" + SystemErrorText(error));
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return SplitLines(LocalTextToUtf8(bytes));
}

std::optional<std::string> IniFile::Read(const std::string& section, const std::string& key) const {
    bool inSection = false;
    bool seenSection = false;
    for (const std::string& line : LoadLines()) {
        if (auto name = SectionName(line)) {
            if (seenSection && inSection) break;  // first matching section only
            inSection = SameTextAscii(*name, Trim(section));
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection) continue;
        std::string k, v;
        if (SplitKeyValue(line, k, v) && SameTextAscii(k, Trim(key))) return v;
    }
    return std::nullopt;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    return Read(section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key,
                         int defaultValue) const {
    auto v = Read(section, key);
    if (!v) return defaultValue;
    int result = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), result);
    if (ec != std::errc() || p != v->data() + v->size()) return defaultValue;
    return result;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    for (auto& [key, value] : ReadSectionValues(section)) keys.push_back(std::move(key));
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(
    const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> values;
    bool inSection = false;
    bool seenSection = false;
    for (const std::string& line : LoadLines()) {
        if (auto name = SectionName(line)) {
            if (seenSection && inSection) break;
            inSection = SameTextAscii(*name, Trim(section));
            seenSection = seenSection || inSection;
            continue;
        }
        std::string k, v;
        if (inSection && SplitKeyValue(line, k, v)) values.emplace_back(std::move(k), std::move(v));
    }
    return values;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const std::string& line : LoadLines())
        if (auto name = SectionName(line)) names.push_back(*name);
    return names;
}

bool IniFile::SectionExists(const std::string& section) const {
    for (const std::string& name : ReadSections())
        if (SameTextAscii(name, Trim(section))) return true;
    return false;
}

std::string IniFile::CannotWrite(int errnum) const {
    return "无法写入 " + path_.string() + "：" + SystemErrorText(errnum);
}

void IniFile::SaveLines(const std::vector<std::string>& lines) const {
    std::error_code ec;
    if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
    struct stat st {};
    const mode_t mode =
        ::stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(newFileMode_);
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    fs::path tmp = path_;
    tmp += ".tmp";
    // Written beside the file and renamed over it: a failure never leaves half a file.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw EIniError(CannotWrite(errno));
    ::fchmod(fd, mode);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            fs::remove(tmp, ec);
            throw EIniError(CannotWrite(error));
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        fs::remove(tmp, ec);
        throw EIniError(CannotWrite(error));
    }
    fs::rename(tmp, path_, ec);
    if (ec) {
        const int error = ec.value();
        fs::remove(tmp, ec);  // no stray copy beside the file
        throw EIniError(CannotWrite(error));
    }
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) const {
    std::vector<std::string> lines = LoadLines();
    std::optional<size_t> sectionLine;
    size_t insertAt = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionName(lines[i])) {
            if (sectionLine) {
                insertAt = i;
                break;
            }
            if (SameTextAscii(*name, Trim(section))) sectionLine = i;
            continue;
        }
        if (!sectionLine) continue;
        std::string k, v;
        if (SplitKeyValue(lines[i], k, v) && SameTextAscii(k, Trim(key))) {
            lines[i] = k + "=" + value;
            SaveLines(lines);
            return;
        }
    }
    if (!sectionLine) {
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + value);
    } else {
        // After the last non-blank line of the section.
        size_t at = insertAt;
        while (at > *sectionLine + 1 && Trim(lines[at - 1]).empty()) --at;
        lines.insert(lines.begin() + static_cast<long>(at), key + "=" + value);
    }
    SaveLines(lines);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) const {
    WriteString(section, key, std::to_string(value));
}

void IniFile::EraseSection(const std::string& section) const {
    std::vector<std::string> lines = LoadLines();
    std::vector<std::string> kept;
    bool dropping = false;
    for (const std::string& l : lines) {
        if (auto name = SectionName(l)) dropping = SameTextAscii(*name, Trim(section));
        if (!dropping) kept.push_back(l);
    }
    if (kept.size() != lines.size()) SaveLines(kept);
}

}  // namespace pwmt
