#pragma once
// How wide a cell's text can be drawn at most, without laying it out: the sum
// of its characters' own widths, plus what each pair of neighbours adds when
// the font kerns them apart (or joins them into a wider ligature: "ff", "-J",
// "f“"), plus the most any character reaches past its width (a last glyph's
// overhang counts). Shaping a whole text costs far more than adding up
// widths, and a column is as wide as its widest text, so a sizing pass lays
// out only texts whose bound beats the widest found so far.
//
// A pair's widening is measured the first time the pair is met, so the bound
// holds for characters whose shaping depends only on their neighbours: Latin,
// common punctuation, CJK ideographs and symbols, full-width forms. Texts
// with other characters (marks, complex scripts, controls, line breaks, tabs,
// characters outside the BMP) or with invalid UTF-8 get no bound and are
// always laid out.
#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace pwmt {

class TextWidthBound {
public:
    // Widths follow this font; a different font starts afresh.
    void UseFont(const QFont& font);
    const QFont& Font() const { return font_; }

    // The bound of a UTF-8 text in pixels, or nothing where no bound holds.
    std::optional<double> Of(std::string_view utf8);

    // The width a view item lays the text out at, on one line.
    double Drawn(std::string_view utf8) const;

private:
    struct Glyph {
        float advance;
        float overhang;
    };
    const Glyph& Measure(char16_t c);
    // What the pair adds to the two characters' own widths; 0 when it narrows.
    float Widening(char16_t left, char16_t right);

    using Page = std::array<Glyph, 256>;
    QFont font_;
    std::optional<QFontMetricsF> metrics_;
    std::array<std::unique_ptr<Page>, 256> pages_;  // by high byte, made when first met

    // Pairs met so far: an open table keyed by (left << 16 | right) + 1, 0 free.
    struct PairSlot {
        uint32_t key;
        float widening;
    };
    void Insert(PairSlot pair);
    float Measured(char16_t left, char16_t right);
    std::vector<PairSlot> pairs_;
    size_t pairCount_ = 0;
    // Pairs of printable ASCII characters (digits, dates, codes, amounts) in
    // a table of their own, looked up without hashing; NaN until measured.
    static constexpr int kAsciiFirst = 0x20, kAsciiCount = 0x7F - kAsciiFirst;
    std::unique_ptr<std::array<float, kAsciiCount * kAsciiCount>> asciiPairs_;
};

}  // namespace pwmt
