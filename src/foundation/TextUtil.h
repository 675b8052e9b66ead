#pragma once
// Small string helpers shared by the whole client: Delphi-style trimming and
// ASCII case folding, and the wire code page conversion (GBK <-> UTF-8).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pwmt {

// Removes leading and trailing blanks and control characters (every byte <= ' ').
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
bool IsValidUtf8(std::string_view s);

// The wire's code page is GBK extended by GB18030: a character of GBK keeps
// its GBK bytes (the euro sign is the single byte 0x80), any other character
// takes its GB18030 form, so every Unicode character has bytes and nothing is
// replaced.
//
// UTF-8 -> wire bytes; nothing when the text is not well-formed UTF-8.
std::optional<std::string> Utf8ToGb18030(std::string_view utf8);
// Wire bytes -> UTF-8; nothing when a byte sequence is no character (badAt,
// when given, then holds the offset of the first such byte).
std::optional<std::string> Gb18030ToUtf8(std::string_view bytes, size_t* badAt = nullptr);
// The same, forgiving: malformed UTF-8 becomes '?', undecodable bytes U+FFFD.
std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

// Decodes wire bytes that arrive in slices: a character cut between two
// slices is completed by the next one.
class Gb18030Decoder {
public:
    Gb18030Decoder();
    ~Gb18030Decoder();
    Gb18030Decoder(const Gb18030Decoder&) = delete;
    Gb18030Decoder& operator=(const Gb18030Decoder&) = delete;

    // Appends the UTF-8 of the slice to out. False at the first byte that is
    // no character, or when the last slice ends inside one.
    bool Feed(std::string_view slice, bool last, std::string& out);
    // Where decoding stopped, counted over everything fed, and the bytes there
    // (at most four).
    std::uint64_t ErrorOffset() const { return errorOffset_; }
    const std::string& ErrorBytes() const { return errorBytes_; }

private:
    void* cd_;
    std::string carry_;
    std::uint64_t fed_ = 0;
    std::uint64_t errorOffset_ = 0;
    std::string errorBytes_;
};
// "81 39 EE 39": bytes as hexadecimal pairs, for messages and the log.
std::string HexBytes(std::string_view bytes);
// Text of a local file: UTF-8 as is (byte-order marks at its start removed),
// otherwise read as GBK.
std::string LocalTextToUtf8(std::string_view bytes);

std::vector<std::string> SplitLines(std::string_view text);

// Characters of a UTF-8 text as an edit counts them (UTF-16 units), not bytes.
int CharCount(std::string_view text);
// The shortest decimal form of a number.
std::string ShortestDecimal(double value);
// A number typed by the user; raises EConvertError when it is none.
double StrToFloatStrict(const std::string& text);

}  // namespace pwmt
