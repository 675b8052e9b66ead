#include <gtest/gtest.h>

#include <QTextLayout>
#include <string>
#include <vector>

#include "foundation/ui/TextWidthBound.h"

using namespace pwmt;

namespace {
// The width a view item lays a one-line text out at (the glyphs' advances and
// the last one's overhang).
double LaidOut(const std::string& text, const QFont& font) {
    QTextLayout layout(QString::fromStdString(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return line.naturalTextWidth();
}

TEST(TextWidthBound, BoundsTheLaidOutWidthOfTextsItTakes) {
    const std::vector<std::string> texts = {
        "张三",
        "2020-01-01",
        "AVAVAV To. WAWA",
        "ffi fl",
        "（全角）ＡＢＣ",
        "张三   ",
        "a\u3000b",
        "￥1,000.00",
        "«Größe» — ok",
        "   ",
        "欧阳·娜娜",
        "Ⅻ",
        "",
        "AV",
        "fff",
        "张三\u3000",
        "x\u00a0",
        "WAWA 7",
        // Pairs many fonts draw wider than their characters apart.
        "-J-J",
        "f“f“",
        "(j(L",
        "TTff",
        "f’",
        "棠陵市青石区Staff",
        "x-Jf“(jTT",
    };
    // The default font, fonts that kern other pairs apart, and the lists' own
    // font (宋体, falling back to the desktop's) at the pixel sizes they use.
    struct Case {
        const char* family;
        double points;
        int pixels;
    };
    const Case cases[] = {
        {"", 9.0, 0},
        {"", 13.5, 0},
        {"Noto Sans CJK SC", 9.0, 0},
        {"Noto Sans CJK SC", 13.5, 0},
        {"DejaVu Serif", 9.0, 0},
        {"DejaVu Serif", 13.5, 0},
        {"宋体", 0, 13},
        {"宋体", 0, 16},
        {"", 0, 13},
        {"", 0, 16},
    };
    for (const auto& [family, size, pixels] : cases) {
        QFont font;
        if (*family) font.setFamily(QString::fromUtf8(family));
        if (pixels > 0)
            font.setPixelSize(pixels);
        else
            font.setPointSizeF(size);
        TextWidthBound bound;
        bound.UseFont(font);
        for (const std::string& text : texts) {
            const std::optional<double> b = bound.Of(text);
            if (text == "Ⅻ") {  // Roman numerals are not among the characters taken
                EXPECT_FALSE(b);
                continue;
            }
            ASSERT_TRUE(b) << text;
            const double laidOut = LaidOut(text, font);
            EXPECT_GE(*b, laidOut)
                << text << " in " << family << " " << size << " pt " << pixels << " px";
            EXPECT_DOUBLE_EQ(bound.Drawn(text), laidOut) << text;
        }
    }
}

TEST(TextWidthBound, NoBoundForTextsShapingCanWiden) {
    for (const char* text : {"第一行\n第二行", "a\tb", "e\u0301", "مرحبا", "😀", "สวัสดี", "ab\u00ad",
                             "\xff", "\xe4\xb8", "\xed\xa0\x80", "\xc0\x80", "\x7f", "カ\u3099"})
        EXPECT_FALSE(TextWidthBound().Of(text)) << text;
}

TEST(TextWidthBound, FollowsTheFont) {
    TextWidthBound bound;
    QFont font;
    font.setPointSize(9);
    bound.UseFont(font);
    const double small = *bound.Of("张三2020");
    font.setPointSize(18);
    bound.UseFont(font);
    EXPECT_GT(*bound.Of("张三2020"), small * 1.5);
    EXPECT_EQ(bound.Font(), font);
}
}  // namespace
