/*
 * Reads the library's INI file into an ordered list of section, name and value entries, and turns
 * the few settings the library uses into fixed-size fields. Parse splits the text line by line.
 * Get finds the first entry whose section and name match without regard to ASCII letter case.
 * ParseHexBytes turns exact-length hex text into bytes. ReadLibrarySettings ties these together,
 * supplying defaults and wiping key bytes it no longer needs.
 */
#include "keylib/Settings.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qorn {
namespace {

std::string_view Trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Only A to Z are folded, so bytes of other scripts must match exactly; "pincache" matches
// "PinCache".
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only values are wiped; sections and names stay as they are.
Settings::~Settings() {
    for (auto& e : entries_) OPENSSL_cleanse(e.value.data(), e.value.size());
}

// A file that cannot be opened gives an empty Settings, so every Get returns nothing and
// ReadLibrarySettings falls back to its defaults.
Settings Settings::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return Parse(buffer.str());
}

Settings Settings::Parse(std::string_view text) {
    Settings settings;
    // A leading UTF-8 byte order mark is dropped so the first header still starts with "[".
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string section;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = Trim(text.substr(0, eol));
        // The last line needs no newline; npos empties the remainder so the loop ends.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // The section name runs to the first "]", or to the line end when there is none; "[
            // PinCache ]" becomes "PinCache". Entries before any header get an empty section.
            section = std::string(Trim(
                line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            continue;
        }
        // The line splits at its first "=", so "Key = a=b" stores name "Key" and value "a=b"; a
        // ";" after a value is kept as part of it.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        settings.entries_.push_back({section, std::string(Trim(line.substr(0, eq))),
                                     std::string(Trim(line.substr(eq + 1)))});
    }
    return settings;
}

std::optional<std::string> Settings::Get(std::string_view section, std::string_view name) const {
    // The first occurrence wins, as with the Windows profile functions.
    for (const auto& e : entries_)
        if (SameName(e.section, section) && SameName(e.name, name)) return e.value;
    return std::nullopt;
}

// With N = 2, "0a1B" gives {0x0A, 0x1B}; three or five digits, or any non-hex character, give
// nothing.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseHexBytes(std::string_view text) {
    if (text.size() != 2 * N) return std::nullopt;
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return bytes;
}
// The template is defined in this file, so only these two sizes are available to other files.
template std::optional<std::array<std::uint8_t, 8>> ParseHexBytes<8>(std::string_view);
template std::optional<std::array<std::uint8_t, 16>> ParseHexBytes<16>(std::string_view);

LibrarySettings::~LibrarySettings() {
    OPENSSL_cleanse(pinCacheKey.data(), pinCacheKey.size());
    OPENSSL_cleanse(pinCacheIv.data(), pinCacheIv.size());
}

LibrarySettings ReadLibrarySettings(const std::string& folder) {
    const Settings ini = Settings::Load(folder + "/" + kSettingsFileName);
    LibrarySettings s;
    // An empty Program value is treated like a missing one.
    s.pinentryProgram = ini.Get("Pinentry", "Program").value_or("");
    if (s.pinentryProgram.empty()) s.pinentryProgram = kDefaultPinentry;

    const auto key = ini.Get("PinCache", "Key");
    const auto iv = ini.Get("PinCache", "IV");
    // The cache is enabled only when both values are present and both parse; otherwise key and IV
    // keep their initial values.
    if (key && iv) {
        auto k = ParseHexBytes<16>(*key);
        const auto v = ParseHexBytes<8>(*iv);
        if (k && v) {
            s.pinCacheEnabled = true;
            s.pinCacheKey = *k;
            s.pinCacheIv = *v;
            // The local copy of the key is wiped once it is copied into the result; the result's
            // copy is wiped by ~LibrarySettings.
            OPENSSL_cleanse(k->data(), k->size());
        }
    }

    const auto envIv = ini.Get("Envelope", "IV");
    // A missing IV falls back to the default text, so envelopeIvValid is false only when an IV is
    // present but not 16 hex digits; envelopeIv then keeps its initial value.
    const auto parsed = ParseHexBytes<8>(envIv.value_or(kDefaultEnvelopeIv));
    s.envelopeIvValid = parsed.has_value();
    if (parsed) s.envelopeIv = *parsed;
    return s;
}

}  // namespace qorn
