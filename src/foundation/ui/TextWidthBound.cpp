#include "foundation/ui/TextWidthBound.h"

#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pwmt {

namespace {
// Characters whose glyphs keep their own width in any text (kerning aside).
bool Bounded(char32_t c) {
    if (c >= 0x20 && c <= 0x7E) return true;
    if (c >= 0xA0 && c <= 0xFF) return c != 0xAD;  // the soft hyphen shows only at a break
    if (c >= 0x2010 && c <= 0x2027) return true;
    if (c >= 0x2030 && c <= 0x205E) return true;
    if (c >= 0x3000 && c <= 0x3029) return true;  // 302A-302F are combining tone marks
    if (c >= 0x3030 && c <= 0x303F) return true;
    if (c >= 0x3400 && c <= 0x4DBF) return true;
    if (c >= 0x4E00 && c <= 0x9FFF) return true;
    if (c >= 0xFF01 && c <= 0xFF5E) return true;
    return c >= 0xFFE0 && c <= 0xFFE6;
}

// The next character of valid UTF-8 in the BMP, or 0 (never a bounded one).
char32_t Next(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() && (b(i + 1) & 0xC0) == 0x80) {
        const char32_t r = (static_cast<char32_t>(c & 0x1F) << 6) | (b(i + 1) & 0x3F);
        i += 2;
        return r;
    }
    if (c >= 0xE0 && c <= 0xEF && i + 2 < s.size()) {
        const unsigned char c1 = b(i + 1), c2 = b(i + 2);
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        if (c1 < low || c1 > high || (c2 & 0xC0) != 0x80) return 0;
        i += 3;
        return (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(c1 & 0x3F) << 6) |
               (c2 & 0x3F);
    }
    return 0;
}
// As a view item lays out its text: wrapping at words, on a line wider than any text.
double LaidOut(const QString& text, const QFont& font) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    return line.naturalTextWidth();
}
}  // namespace

void TextWidthBound::UseFont(const QFont& font) {
    if (metrics_ && font == font_) return;
    font_ = font;
    metrics_.emplace(font_);
    for (auto& page : pages_) page.reset();
    pairs_.clear();
    pairCount_ = 0;
    asciiPairs_.reset();
}

const TextWidthBound::Glyph& TextWidthBound::Measure(char16_t c) {
    auto& page = pages_[c >> 8];
    if (!page) {
        page = std::make_unique<Page>();
        page->fill({std::numeric_limits<float>::quiet_NaN(), 0});
    }
    Glyph& glyph = (*page)[c & 0xFF];
    // Measured as a text of its own, so it is shaped and rounded as texts are.
    if (std::isnan(glyph.advance)) {
        const QString text(QChar{c});
        const double advance = metrics_->horizontalAdvance(text);
        glyph.advance = static_cast<float>(advance);
        glyph.overhang = static_cast<float>(std::max(0.0, LaidOut(text, font_) - advance));
    }
    return glyph;
}

float TextWidthBound::Widening(char16_t left, char16_t right) {
    if (left >= kAsciiFirst && left < kAsciiFirst + kAsciiCount && right >= kAsciiFirst &&
        right < kAsciiFirst + kAsciiCount) {
        if (!asciiPairs_) {
            asciiPairs_ = std::make_unique<std::array<float, kAsciiCount * kAsciiCount>>();
            asciiPairs_->fill(std::numeric_limits<float>::quiet_NaN());
        }
        float& known = (*asciiPairs_)[static_cast<size_t>((left - kAsciiFirst) * kAsciiCount +
                                                          (right - kAsciiFirst))];
        if (std::isnan(known)) known = Measured(left, right);
        return known;
    }
    const uint32_t key = ((static_cast<uint32_t>(left) << 16) | right) + 1;
    if (!pairs_.empty()) {
        const size_t mask = pairs_.size() - 1;
        for (size_t s = ((key * 0x9E3779B1u) >> 8) & mask; pairs_[s].key != 0; s = (s + 1) & mask)
            if (pairs_[s].key == key) return pairs_[s].widening;
    }
    const float widening = Measured(left, right);
    // Half full at most; a table grown past its cap starts afresh, so memory
    // stays bounded whatever the texts.
    if ((pairCount_ + 1) * 2 > pairs_.size()) {
        constexpr size_t kMaxSlots = size_t{1} << 21;
        std::vector<PairSlot> old;
        old.swap(pairs_);
        const size_t room = old.empty() ? 1024 : old.size() * 2;
        pairs_.assign(std::min(room, kMaxSlots), PairSlot{0, 0});
        pairCount_ = 0;
        if (room <= kMaxSlots)
            for (const PairSlot& p : old)
                if (p.key != 0) Insert(p);
    }
    Insert({key, widening});
    return widening;
}

float TextWidthBound::Measured(char16_t left, char16_t right) {
    // The pair as a text of its own against its characters apart: kerning and
    // ligatures change the first glyph's advance, rounded as texts are. A
    // ligature may also reach further past its advance than its last
    // character does alone (a hinted "ff" one pixel more at 13 and 16 px), so
    // the pair is laid out too, as the view lays texts out; the last
    // character's own overhang is counted once for the whole text.
    const QChar both[2] = {QChar{left}, QChar{right}};
    const QString pair(both, 2);
    const Glyph& r = Measure(right);
    const double apart = static_cast<double>(Measure(left).advance) + r.advance;
    double shaped = metrics_->horizontalAdvance(pair);
    // Glyphs shaped as they are alone (most pairs, all CJK ones) reach no
    // further than alone: only a pair the font changes is laid out.
    if (std::abs(shaped - apart) > 1e-3)
        shaped = std::max(shaped, LaidOut(pair, font_) - r.overhang);
    return static_cast<float>(std::max(0.0, shaped - apart));
}

void TextWidthBound::Insert(PairSlot pair) {
    const size_t mask = pairs_.size() - 1;
    size_t s = ((pair.key * 0x9E3779B1u) >> 8) & mask;
    while (pairs_[s].key != 0) s = (s + 1) & mask;
    pairs_[s] = pair;
    ++pairCount_;
}

std::optional<double> TextWidthBound::Of(std::string_view utf8) {
    if (!metrics_) UseFont(QFont());
    double sum = 0, overhang = 0;
    char16_t previous = 0;
    // Printable ASCII already measured, and its pairs, straight from the
    // tables; anything else (and what is met first) the long way.
    const Page* ascii = pages_[0].get();
    const std::array<float, kAsciiCount* kAsciiCount>* asciiPairs = asciiPairs_.get();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (ascii && asciiPairs && b >= kAsciiFirst && b < kAsciiFirst + kAsciiCount &&
            previous >= kAsciiFirst && previous < kAsciiFirst + kAsciiCount) {
            const Glyph& glyph = (*ascii)[b];
            const float widening = (*asciiPairs)[static_cast<size_t>(
                (previous - kAsciiFirst) * kAsciiCount + (b - kAsciiFirst))];
            if (!std::isnan(glyph.advance) && !std::isnan(widening)) {
                sum += glyph.advance;
                overhang = std::max<double>(overhang, glyph.overhang);
                sum += widening;
                previous = b;
                ++i;
                continue;
            }
        }
        const char32_t c = Next(utf8, i);
        if (!Bounded(c)) return std::nullopt;
        const char16_t c16 = static_cast<char16_t>(c);
        const Glyph& glyph = Measure(c16);
        sum += glyph.advance;
        overhang = std::max<double>(overhang, glyph.overhang);
        if (previous != 0) sum += Widening(previous, c16);
        previous = c16;
        ascii = pages_[0].get();
        asciiPairs = asciiPairs_.get();
    }
    return sum + overhang;
}

double TextWidthBound::Drawn(std::string_view utf8) const {
    if (utf8.empty()) return 0;
    return LaidOut(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), font_);
}

}  // namespace pwmt
