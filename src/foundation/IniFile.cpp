/*
 * Reads and writes INI files. IniText::Parse converts the bytes to UTF-8 once and records each
 * section and key/value pair as offsets into that text. A section's keys are stored contiguously,
 * and a case-insensitive map points to the first section of each name; lookups are trimmed and
 * ASCII case-insensitive. IniFile reads the file afresh on each call and overlays values held for
 * this run, kept in a process-wide map guarded by a mutex and keyed by the lowercased normalised
 * path. Writes edit the file line by line, save through a temporary file renamed over the
 * original, then drop the held values they replaced.
 */
#include "foundation/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>

#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"

namespace pwmt {

namespace fs = std::filesystem;

namespace {
// "[name]" -> name; nothing for other lines.
std::optional<std::string> SectionName(const std::string& line) {
    // Only a trimmed line that starts with '[' and holds a ']' counts. Text after the first ']' is
    // ignored and the name is trimmed, so "[ Main ] x" gives "Main".
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(std::string_view(t).substr(1, close - 1));
}

// A line starting with ';' or without '=' holds no pair. A value wrapped in matching single or
// double quotes loses them, so a="x" reads as x.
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

namespace {
// Any byte up to space, control bytes included, counts as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Bounds of a span of text in the text, trimmed as Trim does.
void TrimSpan(std::string_view text, size_t& at, size_t& end) {
    while (at < end && IsBlank(text[at])) ++at;
    while (end > at && IsBlank(text[end - 1])) --end;
}

std::string MiB(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Values kept for this run that could not be written, by file.
struct HeldValue {
    std::string section, key, value;
};
std::mutex g_heldMutex;
std::unordered_map<std::string, std::vector<HeldValue>>& Held() {
    static std::unordered_map<std::string, std::vector<HeldValue>> held;
    return held;
}
// Paths that normalise alike and differ only in ASCII case share one entry, so "dir/./App.ini" and
// "dir/app.ini" see the same held values.
std::string HeldKey(const fs::path& path) { return LowerAscii(path.lexically_normal().string()); }
std::vector<HeldValue> HeldFor(const fs::path& path) {
    std::lock_guard lock(g_heldMutex);
    const auto it = Held().find(HeldKey(path));
    return it == Held().end() ? std::vector<HeldValue>{} : it->second;
}
void DropHeld(const fs::path& path, const std::string& section, const std::string* key) {
    std::lock_guard lock(g_heldMutex);
    const auto it = Held().find(HeldKey(path));
    if (it == Held().end()) return;
    // With key null, every held value of the section goes. A file entry left empty is removed from
    // the map.
    std::erase_if(it->second, [&](const HeldValue& h) {
        return SameTextAscii(h.section, Trim(section)) &&
               (!key || SameTextAscii(h.key, Trim(*key)));
    });
    if (it->second.empty()) Held().erase(it);
}
}  // namespace

IniText IniText::Parse(std::string_view bytes, const std::string& source) {
    const auto tooMuch = [&](const std::string& what) {
        return EIniError("无法读取 " + source + "：" + what);
    };
    // The size limit is checked on the raw bytes, before conversion.
    if (bytes.size() > kIniMaxBytes)
        throw tooMuch("文件超过允许的大小（" + MiB(kIniMaxBytes) + "）");
    IniText ini;
    ini.text_ = LocalTextToUtf8(bytes);
    const std::string_view text = ini.text_;
    const auto span = [](size_t at, size_t end) {
        return Span{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end - at)};
    };
    bool inSection = false;
    // Each of "\r\n", "\r" and "\n" ends a line. A final line without a terminator sets next one
    // past the end, which ends the loop.
    for (size_t lineAt = 0; lineAt < text.size();) {
        size_t lineEnd = text.find_first_of("\r\n", lineAt);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        const size_t next = lineEnd + (text.compare(lineEnd, 2, "\r\n") == 0 ? 2 : 1);
        size_t at = lineAt, end = lineEnd;
        lineAt = next;
        TrimSpan(text, at, end);
        if (end - at >= 2 && text[at] == '[') {
            const size_t close = text.find(']', at);
            // A '[' line whose ']' is missing falls through and is read as a key line.
            if (close < end) {
                size_t nameAt = at + 1, nameEnd = close;
                TrimSpan(text, nameAt, nameEnd);
                if (ini.sections_.size() == kIniMaxSections)
                    throw tooMuch("节的数目超过允许的上限（" + std::to_string(kIniMaxSections) +
                                  "）");
                ini.sections_.push_back(
                    {span(nameAt, nameEnd), static_cast<std::uint32_t>(ini.keys_.size()), 0});
                // try_emplace keeps the first section of a name. A repeated section is still
                // listed by ReadSections, but Find, and so every read, sees only the first.
                ini.first_.try_emplace(UpperAscii(text.substr(nameAt, nameEnd - nameAt)),
                                       static_cast<std::uint32_t>(ini.sections_.size() - 1));
                inSection = true;
                continue;
            }
        }
        // Keys before the first section, blank lines and ';' comments are skipped.
        if (!inSection || at == end || text[at] == ';') continue;
        const size_t eq = text.find('=', at);
        // When '=' is missing or lies only in a later line, this line holds no pair.
        if (eq >= end) continue;
        size_t keyAt = at, keyEnd = eq, valueAt = eq + 1, valueEnd = end;
        TrimSpan(text, keyAt, keyEnd);
        TrimSpan(text, valueAt, valueEnd);
        if (valueEnd - valueAt >= 2 && (text[valueAt] == '"' || text[valueAt] == '\'') &&
            text[valueEnd - 1] == text[valueAt]) {
            ++valueAt;
            --valueEnd;
        }
        if (ini.keys_.size() == kIniMaxKeys)
            throw tooMuch("键的数目超过允许的上限（" + std::to_string(kIniMaxKeys) + "）");
        // Keys are appended in file order, so the current section's keys are the range that starts
        // at its firstKey.
        ini.keys_.emplace_back(span(keyAt, keyEnd), span(valueAt, valueEnd));
        ++ini.sections_.back().keys;
    }
    return ini;
}

const IniText::Section* IniText::Find(const std::string& section) const {
    // Section names are trimmed and matched by ASCII case through the upper-cased map key.
    const auto it = first_.find(UpperAscii(Trim(section)));
    return it == first_.end() ? nullptr : &sections_[it->second];
}

std::optional<std::string> IniText::Read(const std::string& section, const std::string& key) const {
    const Section* s = Find(section);
    if (!s) return std::nullopt;
    const std::string wanted = Trim(key);
    // When a key repeats within a section, the first match wins.
    for (std::uint32_t i = s->firstKey; i < s->firstKey + s->keys; ++i)
        if (SameTextAscii(Text(keys_[i].first), wanted)) return std::string(Text(keys_[i].second));
    return std::nullopt;
}

std::string IniText::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    return Read(section, key).value_or(defaultValue);
}

std::vector<std::pair<std::string, std::string>> IniText::ReadSectionValues(
    const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> values;
    if (const Section* s = Find(section)) {
        values.reserve(s->keys);
        for (std::uint32_t i = s->firstKey; i < s->firstKey + s->keys; ++i)
            values.emplace_back(Text(keys_[i].first), Text(keys_[i].second));
    }
    return values;
}

std::vector<std::string> IniText::ReadSections() const {
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section& s : sections_) names.emplace_back(Text(s.name));
    return names;
}

bool IniText::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

bool IniFile::Exists() const {
    std::error_code ec;
    return fs::is_regular_file(path_, ec);
}

std::string IniFile::ReadBytes() const {
    // A missing file reads as no bytes, which parses to an empty file.
    if (!Exists()) return {};
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EIniError("无法打开 " + path_.string() + "：" + SystemErrorText(errno));
    std::string bytes;
    char chunk[65536];
    // One byte past the bound tells a file that is too large, whatever it claims.
    while (bytes.size() <= kIniMaxBytes) {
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
    if (bytes.size() > kIniMaxBytes)
        throw EIniError("无法读取 " + path_.string() + "：文件超过允许的大小（" +
                        MiB(kIniMaxBytes) + "）");
    return bytes;
}

IniText IniFile::Load() const { return IniText::Parse(ReadBytes(), path_.string()); }

std::vector<std::string> IniFile::LoadLines() const {
    const std::string bytes = ReadBytes();
    (void)IniText::Parse(bytes, path_.string());  // a file past the bounds is not rewritten either
    return SplitLines(LocalTextToUtf8(bytes));
}

std::optional<std::string> IniFile::Read(const std::string& section, const std::string& key) const {
    // A value held for this run wins over the file's value.
    for (const HeldValue& h : HeldFor(path_))
        if (SameTextAscii(h.section, Trim(section)) && SameTextAscii(h.key, Trim(key)))
            return h.value;
    return Load().Read(section, key);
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
    // The whole value must be a decimal int. "12" reads as 12 and "-3" as -3, while "12 x", "+3"
    // or an out-of-range number gives the default.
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
    auto values = Load().ReadSectionValues(section);
    // A held value replaces a file key of the same name in place, or is appended after the file's
    // keys.
    for (const HeldValue& h : HeldFor(path_)) {
        if (!SameTextAscii(h.section, Trim(section))) continue;
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const auto& kv) { return SameTextAscii(kv.first, h.key); });
        if (it != values.end())
            it->second = h.value;
        else
            values.emplace_back(h.key, h.value);
    }
    return values;
}

std::vector<std::string> IniFile::ReadSections() const {
    const IniText text = Load();
    std::vector<std::string> names = text.ReadSections();
    for (const HeldValue& h : HeldFor(path_)) {
        // A held section is added only when neither the file nor the list so far has it.
        const bool listed = text.SectionExists(h.section) ||
                            std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                                return SameTextAscii(n, h.section);
                            });
        if (!listed) names.push_back(h.section);
    }
    return names;
}

bool IniFile::SectionExists(const std::string& section) const {
    for (const HeldValue& h : HeldFor(path_))
        if (SameTextAscii(h.section, Trim(section))) return true;
    return Load().SectionExists(section);
}

void IniFile::HoldForThisRun(const std::string& section, const std::string& key,
                             const std::string& value) const {
    std::lock_guard lock(g_heldMutex);
    // operator[] creates the file's entry on the first hold. A value for an existing section and
    // key is replaced; otherwise it is stored trimmed.
    auto& held = Held()[HeldKey(path_)];
    for (HeldValue& h : held) {
        if (SameTextAscii(h.section, Trim(section)) && SameTextAscii(h.key, Trim(key))) {
            h.value = value;
            return;
        }
    }
    held.push_back({Trim(section), Trim(key), value});
}

void IniFile::ForgetHeldValues() {
    std::lock_guard lock(g_heldMutex);
    Held().clear();
}

std::string IniFile::CannotWrite(int errnum) const {
    return "无法写入 " + path_.string() + "：" + SystemErrorText(errnum);
}

void IniFile::SaveLines(const std::vector<std::string>& lines) const {
    std::error_code ec;
    // Missing parent directories are created. A failure here shows up as the open error below.
    if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
    struct stat st {};
    // An existing file keeps its permission bits; a new one gets newFileMode_.
    const mode_t mode =
        ::stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(newFileMode_);
    std::string text;
    // Every line, the last included, ends in "\r\n".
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
        // A write that returns zero bytes would make no progress, so it fails as EIO.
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
    // Only the first section of the name is scanned. The next header after it stops the scan and
    // marks where a new key goes.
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
        // An existing key is rewritten in place under its trimmed spelling, which drops its
        // original spacing and quotes.
        if (SplitKeyValue(lines[i], k, v) && SameTextAscii(k, Trim(key))) {
            lines[i] = k + "=" + value;
            SaveLines(lines);
            // Held values for the key are dropped only after the save succeeds; a throw from
            // SaveLines leaves them in force.
            DropHeld(path_, section, &key);
            return;
        }
    }
    // A missing section is appended at the end of the file, with its name written exactly as the
    // caller gave it.
    if (!sectionLine) {
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + value);
    } else {
        // After the last non-blank line of the section.
        size_t at = insertAt;
        while (at > *sectionLine + 1 && Trim(lines[at - 1]).empty()) --at;
        // Blank lines that end the section stay between the new key and the next header.
        lines.insert(lines.begin() + static_cast<long>(at), key + "=" + value);
    }
    SaveLines(lines);
    DropHeld(path_, section, &key);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) const {
    WriteString(section, key, std::to_string(value));
}

void IniFile::EraseSection(const std::string& section) const {
    std::vector<std::string> lines = LoadLines();
    std::vector<std::string> kept;
    bool dropping = false;
    for (const std::string& l : lines) {
        // Every section of this name is dropped, each from its header up to the next header,
        // whereas WriteString edits only the first.
        if (auto name = SectionName(l)) dropping = SameTextAscii(*name, Trim(section));
        if (!dropping) kept.push_back(l);
    }
    // The file is rewritten only when something was removed, but held values of the section are
    // dropped either way.
    if (kept.size() != lines.size()) SaveLines(kept);
    DropHeld(path_, section, nullptr);
}

}  // namespace pwmt
