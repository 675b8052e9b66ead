/*
 * Encodes bytes as Base64 text broken into lines of 76 characters ending in CR LF, and decodes
 * such text back, skipping every character outside the alphabet. All lookup tables are built at
 * compile time. A pair table turns each 12-bit half of a 3-byte group into two characters, and
 * four shifted tables decode a group of four characters with loads and ORs. The size functions
 * give callers their buffer sizes; the string and vector wrappers allocate with them and then trim
 * to the count the codec returns.
 */
#include "keylib/Base64.h"

#include <array>

namespace qorn {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;
constexpr std::size_t kGroupsPerLine = kLineLength / 4;
constexpr std::uint8_t kSkip = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    // Every byte outside the alphabet, including '=', CR and LF, decodes as kSkip.
    for (auto& v : table) v = kSkip;
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

// The value of a character already shifted to its place in a group of four, so a group
// decodes with four loads and three ORs; a character outside the alphabet sets the top byte.
struct GroupTables {
    std::uint32_t at[4][256];
    constexpr GroupTables() : at{} {
        for (int c = 0; c < 256; ++c)
            for (int i = 0; i < 4; ++i)
                at[i][c] =
                    kDecode[c] == kSkip ? 0xFF000000u : std::uint32_t{kDecode[c]} << (18 - 6 * i);
    }
};
constexpr GroupTables kGroups{};

// Two characters per 12 bits: half the lookups of a character table.
struct PairTable {
    char pairs[4096][2];
    constexpr PairTable() : pairs{} {
        for (int i = 0; i < 4096; ++i) {
            pairs[i][0] = kAlphabet[i >> 6];
            pairs[i][1] = kAlphabet[i & 63];
        }
    }
};
constexpr PairTable kPairs{};

inline char* EncodeGroup(const std::uint8_t* in, char* out) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    const char* hi = kPairs.pairs[v >> 12];
    const char* lo = kPairs.pairs[v & 0xFFF];
    out[0] = hi[0];
    out[1] = hi[1];
    out[2] = lo[0];
    out[3] = lo[1];
    return out + 4;
}

}  // namespace

std::size_t EncodedSize(std::size_t n) {
    // Padded groups plus CR LF per full line: 57 bytes give q = 76 and a size of 78, while 4 bytes
    // give 8.
    const std::size_t q = (n + 2) / 3 * 4;
    return q + (q / kLineLength) * 2;
}

std::size_t EncodedLength(std::size_t n) {
    const std::size_t groups = n / 3;
    return groups * 4 + (n % 3 != 0 ? 4 : 0) + groups / kGroupsPerLine * 2;
}

// Ignores line breaks, so it can only overstate the need: 78 characters give 60, for at most 57
// bytes.
std::size_t DecodedSize(std::size_t n) { return (n + 3) / 4 * 3; }

std::size_t Base64Encode(const std::uint8_t* data, std::size_t length, char* output) {
    if (data == nullptr || length == 0 || output == nullptr) return 0;
    char* out = output;
    std::size_t groups = length / 3;
    const std::uint8_t* in = data;
    // Whole lines first: a full line is always followed by CR LF, even when it holds the
    // last complete group.
    while (groups >= kGroupsPerLine) {
        for (std::size_t g = 0; g < kGroupsPerLine; ++g) {
            out = EncodeGroup(in, out);
            in += 3;
        }
        *out++ = '\r';
        *out++ = '\n';
        groups -= kGroupsPerLine;
    }
    for (std::size_t g = 0; g < groups; ++g) {
        out = EncodeGroup(in, out);
        in += 3;
    }
    const std::size_t rest = length % 3;
    if (rest != 0) {
        const std::uint32_t b0 = in[0];
        const std::uint32_t b1 = rest == 2 ? in[1] : 0;
        // The missing bytes are zeros, so the last character written from them encodes only the
        // remaining bits, and '=' fills the rest of the group.
        const std::uint32_t v = (b0 << 16) | (b1 << 8);
        out[0] = kAlphabet[(v >> 18) & 63];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return static_cast<std::size_t>(out - output);
}

std::size_t Base64Decode(const char* text, std::size_t length, std::uint8_t* output) {
    if (text == nullptr || output == nullptr || length == 0) return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = in + length;
    std::uint8_t* out = output;
    std::uint32_t acc = 0;
    int count = 0;
    while (in < end) {
        // Fast path: groups of four alphabet characters in a row.
        if (count == 0) {
            while (end - in >= 4) {
                const std::uint32_t v = kGroups.at[0][in[0]] | kGroups.at[1][in[1]] |
                                        kGroups.at[2][in[2]] | kGroups.at[3][in[3]];
                // Any character outside the alphabet sets the top byte, which stops the fast path.
                // That character is then handled one at a time below.
                if (v > 0xFFFFFFu) break;
                out[0] = static_cast<std::uint8_t>(v >> 16);
                out[1] = static_cast<std::uint8_t>(v >> 8);
                out[2] = static_cast<std::uint8_t>(v);
                out += 3;
                in += 4;
            }
            // Groups always start again on the fast path, since count returns to 0 after each
            // fourth character of the slow path.
            if (in == end) break;
        }
        const std::uint8_t v = kDecode[*in++];
        if (v == kSkip) continue;
        acc = (acc << 6) | v;
        if (++count == 4) {
            out[0] = static_cast<std::uint8_t>(acc >> 16);
            out[1] = static_cast<std::uint8_t>(acc >> 8);
            out[2] = static_cast<std::uint8_t>(acc);
            out += 3;
            acc = 0;
            count = 0;
        }
    }
    // Padding and other skipped characters are never counted, so a tail of 3 characters yields 2
    // bytes, a tail of 2 yields 1, and a single leftover character yields none.
    if (count == 3) {
        acc <<= 6;
        *out++ = static_cast<std::uint8_t>(acc >> 16);
        *out++ = static_cast<std::uint8_t>(acc >> 8);
    } else if (count == 2) {
        acc <<= 12;
        *out++ = static_cast<std::uint8_t>(acc >> 16);
    }
    return static_cast<std::size_t>(out - output);
}

std::string Base64EncodeToString(const std::uint8_t* data, std::size_t length) {
    std::string text(EncodedSize(length), '\0');
    text.resize(Base64Encode(data, length, text.data()));
    return text;
}

std::vector<std::uint8_t> Base64DecodeToBytes(const char* text, std::size_t length) {
    std::vector<std::uint8_t> bytes(DecodedSize(length));
    bytes.resize(Base64Decode(text, length, bytes.data()));
    return bytes;
}

}  // namespace qorn
