#include "foundation/TextUtil.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <stdexcept>

#include "foundation/DateText.h"

namespace pwmt {

namespace {
bool IsTrimmed(unsigned char c) { return c <= ' '; }

constexpr std::string_view kEuroUtf8 = "\xE2\x82\xAC";
constexpr char kEuroWire = '\x80';

iconv_t OpenIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
    return cd;
}

// Converts in with cd, appending to out. Stops at the first sequence it
// cannot convert and returns how much of in was consumed; errno-like reason
// in `stop` (0 when all was converted).
size_t ConvertRun(iconv_t cd, std::string_view in, std::string& out, int& stop) {
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t used = out.size();
    stop = 0;
    while (inLeft > 0) {
        // Straight into the string, room for twice what is left: every call
        // into iconv has a fixed cost, so a reply goes in a few large calls.
        out.resize(used + inLeft * 2 + 16);
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        used = static_cast<size_t>(outPtr - out.data());
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            stop = errno == EINVAL ? EINVAL : EILSEQ;
            break;
        }
    }
    out.resize(used);
    return in.size() - inLeft;
}

iconv_t EncoderToWire() {
    thread_local struct Holder {
        iconv_t cd = OpenIconv("GB18030", "UTF-8");
        ~Holder() { iconv_close(cd); }
    } holder;
    return holder.cd;
}

// Length of a malformed UTF-8 sequence to skip: the lead byte and the
// continuation bytes that follow it, at most four in all.
size_t MalformedLength(std::string_view s) {
    size_t n = 1;
    while (n < s.size() && n < 4 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// UTF-8 -> wire bytes; malformed input is replaced by `bad`, or fails when
// bad is null.
bool EncodeWire(std::string_view utf8, const char* bad, std::string& out) {
    out.reserve(out.size() + utf8.size() + 8);
    iconv_t cd = EncoderToWire();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (!utf8.empty()) {
        // GBK has the euro sign as one byte; GB18030 gives it two.
        const size_t euro = utf8.find(kEuroUtf8);
        const std::string_view run = utf8.substr(0, euro);
        int stop = 0;
        const size_t used = ConvertRun(cd, run, out, stop);
        if (stop) {
            if (!bad) return false;
            out += bad;
            const size_t skip = used + MalformedLength(run.substr(used));
            utf8.remove_prefix(skip);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        if (euro == std::string_view::npos) break;
        out += kEuroWire;
        utf8.remove_prefix(euro + kEuroUtf8.size());
    }
    return true;
}
}  // namespace

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsTrimmed(static_cast<unsigned char>(s[b]))) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && IsTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string UpperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // From the end: field names of one record mostly differ in their last characters.
    for (size_t i = a.size(); i-- > 0;) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            n = 1;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            n = 3;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n + 1;
    }
    return true;
}

namespace {
bool Ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
}  // namespace

std::optional<std::string> Utf8ToGb18030(std::string_view utf8) {
    if (Ascii(utf8)) return std::string(utf8);
    std::string out;
    if (!EncodeWire(utf8, nullptr, out)) return std::nullopt;
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    if (Ascii(utf8)) return std::string(utf8);
    std::string out;
    EncodeWire(utf8, "?", out);
    return out;
}

namespace {
// Wire bytes -> UTF-8 until the first byte that is no character: returns
// where decoding stopped (in.size() when all was decoded); incomplete tells
// whether it stopped inside a character cut at the end of `in`.
size_t DecodeWire(iconv_t cd, std::string_view in, std::string& out, bool& incomplete) {
    incomplete = false;
    size_t at = 0;
    while (at < in.size()) {
        int stop = 0;
        at += ConvertRun(cd, in.substr(at), out, stop);
        if (!stop) break;
        if (stop == EINVAL) {
            incomplete = true;
            break;
        }
        if (in[at] != kEuroWire) break;  // GBK's one-byte euro sign is the only addition
        out += kEuroUtf8;
        ++at;
    }
    return at;
}
}  // namespace

Gb18030Decoder::Gb18030Decoder() : cd_(OpenIconv("UTF-8", "GB18030")) {}

Gb18030Decoder::~Gb18030Decoder() { iconv_close(static_cast<iconv_t>(cd_)); }

bool Gb18030Decoder::Feed(std::string_view slice, bool last, std::string& out) {
    std::string joined;
    std::string_view in = slice;
    if (!carry_.empty()) {
        joined = carry_ + std::string(slice);
        in = joined;
    }
    const std::uint64_t start = fed_ - carry_.size();
    fed_ += slice.size();
    carry_.clear();
    out.reserve(out.size() + in.size() + in.size() / 2);
    bool incomplete = false;
    const size_t at = DecodeWire(static_cast<iconv_t>(cd_), in, out, incomplete);
    if (at == in.size()) return true;
    if (incomplete && !last) {
        carry_ = std::string(in.substr(at));  // a character cut by the slice
        return true;
    }
    errorOffset_ = start + at;
    errorBytes_ = std::string(in.substr(at, 4));
    return false;
}

std::optional<std::string> Gb18030ToUtf8(std::string_view bytes, size_t* badAt) {
    if (Ascii(bytes)) return std::string(bytes);
    Gb18030Decoder decoder;
    std::string out;
    if (!decoder.Feed(bytes, true, out)) {
        if (badAt) *badAt = static_cast<size_t>(decoder.ErrorOffset());
        return std::nullopt;
    }
    return out;
}

std::string GbkToUtf8(std::string_view gbk) {
    if (Ascii(gbk)) return std::string(gbk);
    thread_local struct Holder {
        iconv_t cd = OpenIconv("UTF-8", "GB18030");
        ~Holder() { iconv_close(cd); }
    } holder;
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    while (!gbk.empty()) {
        iconv(holder.cd, nullptr, nullptr, nullptr, nullptr);
        bool incomplete = false;
        const size_t at = DecodeWire(holder.cd, gbk, out, incomplete);
        if (at == gbk.size()) break;
        out += "\xEF\xBF\xBD";  // one replacement per byte that is no character
        gbk.remove_prefix(at + 1);
    }
    return out;
}

std::string HexBytes(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += hex[c >> 4];
        out += hex[c & 0x0F];
    }
    return out;
}

std::string LocalTextToUtf8(std::string_view bytes) {
    // Every mark at the start goes, however many an editor left: otherwise the
    // one after the first would hide the first line from readers of the text.
    while (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return GbkToUtf8(bytes);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

int CharCount(std::string_view text) {
    int n = 0;
    for (const unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        // A four-byte sequence is a surrogate pair in UTF-16.
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

std::string ShortestDecimal(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

double StrToFloatStrict(const std::string& text) {
    const std::string t = Trim(text);
    double value = 0;
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    if (!t.empty() && *begin == '+') ++begin;
    const auto res = std::from_chars(begin, end, value);
    if (t.empty() || res.ec != std::errc() || res.ptr != end)
        throw EConvertError("'" + t + "' is not a valid floating point value");
    return value;
}

}  // namespace pwmt
