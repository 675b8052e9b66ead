#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorn {

inline constexpr char kSettingsFileName[] = "qornszxfapi.ini";

// A small INI reader: "[Section]" headers and "Name=Value" lines; names are matched
// without regard to letter case, values are trimmed; ";" and "#" start comment lines.
class Settings {
public:
    static Settings Load(const std::string& path);  // a missing file reads as empty
    static Settings Parse(std::string_view text);

    std::optional<std::string> Get(std::string_view section, std::string_view name) const;

    Settings() = default;
    Settings(Settings&&) = default;
    Settings& operator=(Settings&&) = default;
    ~Settings();  // values may be keys: wipe them

private:
    struct Entry {
        std::string section, name, value;
    };
    std::vector<Entry> entries_;
};

// Exactly 2 * N hex digits to N bytes.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseHexBytes(std::string_view text);

// What the library reads from qornszxfapi.ini beside itself.
struct LibrarySettings {
    std::string pinentryProgram;  // [Pinentry] Program, default "pinentry" on the PATH
    // [PinCache] Key (32 hex digits) and IV (16 hex digits); without both the cache is off.
    bool pinCacheEnabled = false;
    std::array<std::uint8_t, 16> pinCacheKey{};
    std::array<std::uint8_t, 8> pinCacheIv{};
    // [Envelope] IV (16 hex digits); default kDefaultEnvelopeIv.
    bool envelopeIvValid = true;
    std::array<std::uint8_t, 8> envelopeIv{};

    ~LibrarySettings();  // wipes the cache key
};

inline constexpr char kDefaultPinentry[] = "pinentry";
inline constexpr char kDefaultEnvelopeIv[] = "716F726E737A7866";

LibrarySettings ReadLibrarySettings(const std::string& folder);

}  // namespace qorn
