// The wire's text: GBK bytes for every GBK character, the GB18030 form for
// every other one, nothing replaced; only text that is not well-formed UTF-8
// is refused, naming its field, before anything is sent.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilHttp.h"
#include "support/AgencyTest.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// UTF-8 of a code point.
std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The character in the platform's GBK (CP936), or nothing when GBK has none.
std::optional<std::string> Cp936(const std::string& utf8) {
    static iconv_t cd = iconv_open("CP936", "UTF-8");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = sizeof out;
    char* o = out;
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    if (r == static_cast<size_t>(-1) || inLeft) return std::nullopt;
    return std::string(out, static_cast<size_t>(o - out));
}

}  // namespace

TEST(WireText, CharactersOutsideGbkTakeTheirGb18030Form) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"姓名 A_1", "\xD0\xD5\xC3\xFB A_1"},
        {"刘䶮", "\xC1\xF5\xFE\x9F"},          // 䶮 is GB18030's two-byte FE 9F
        {"㐀", "\x81\x39\xEE\x39"},            // U+3400, a four-byte form
        {"𠀀", "\x95\x32\x82\x36"},            // outside the BMP
        {"😀", "\x94\x39\xFC\x36"},             // an emoji
        {"€", "\x80"},                         // GBK's own one-byte form stays
        {"\xEF\xBF\xBD", "\x84\x31\xA4\x37"},  // U+FFFD is a character too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto wire = Utf8ToGb18030(c.text);
        ASSERT_TRUE(wire);
        EXPECT_EQ(HexBytes(*wire), HexBytes(c.bytes));
        EXPECT_EQ(Utf8ToGbk(c.text), c.bytes);  // the forgiving form agrees
        EXPECT_EQ(Gb18030ToUtf8(*wire), std::optional<std::string>(c.text));
        EXPECT_EQ(GbkToUtf8(*wire), c.text);
    }
}

TEST(WireText, EveryGbkCharacterKeepsItsBytesAndEveryCharacterComesBack) {
    int gbk = 0, none = 0;
    for (char32_t cp = 1; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 97) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string text = Utf8(cp);
        const auto wire = Utf8ToGb18030(text);
        if (!wire) {
            // The few private-use code points whose GB18030 bytes went to
            // standard characters have none; GBK had none for them either.
            ASSERT_TRUE(cp >= 0xE000 && cp <= 0xF8FF) << std::hex << static_cast<unsigned>(cp);
            ASSERT_FALSE(Cp936(text));
            ++none;
            continue;
        }
        // (CP936 drops the language tags U+E0000..E007F: no bytes, no character.)
        if (const auto old = Cp936(text); old && !old->empty()) {
            ++gbk;
            ASSERT_EQ(*wire, *old) << std::hex << static_cast<unsigned>(cp);
        }
        ASSERT_EQ(Gb18030ToUtf8(*wire), std::optional<std::string>(text))
            << std::hex << static_cast<unsigned>(cp);
    }
    EXPECT_GT(gbk, 21000);  // GBK's characters were all among them
    EXPECT_LE(none, 24);
}

TEST(WireText, MalformedUtf8HasNoBytes) {
    for (const char* text :
         {"\xFF", "ab\xE4\xB8", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "刘\x80"}) {
        SCOPED_TRACE(HexBytes(text));
        EXPECT_FALSE(Utf8ToGb18030(text));
        EXPECT_TRUE(IsValidUtf8(GbkToUtf8(Utf8ToGbk(text))));
    }
    // The forgiving form puts one '?' per broken sequence and keeps the rest.
    EXPECT_EQ(Utf8ToGbk("a\xE4\xB8z刘"), "a?z\xC1\xF5");
}

TEST(WireText, BytesThatAreNoCharacterAreFoundWhereTheyAre) {
    struct Case {
        std::string bytes;
        size_t badAt;
    } cases[] = {
        {"ab\xD5<c", 2},                  // a lone lead byte before '<'
        {"\xD5\xC5\xFF\xFE\x80\x81", 2},  // FF is no lead byte
        {"x\x81\x39\xEE", 1},             // a four-byte form cut at the end
        {"\xD5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(HexBytes(c.bytes));
        size_t bad = 99;
        EXPECT_FALSE(Gb18030ToUtf8(c.bytes, &bad));
        EXPECT_EQ(bad, c.badAt);
        EXPECT_TRUE(IsValidUtf8(GbkToUtf8(c.bytes)));
    }
    EXPECT_EQ(GbkToUtf8("a\xFF\xD5\xC5"), "a\xEF\xBF\xBD张");
}

TEST(WireText, TheDecoderCompletesACharacterCutBetweenSlices) {
    const std::string bytes = "\xC1\xF5\x81\x39\xEE\x39z";  // 刘㐀z
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Gb18030Decoder d;
        std::string out;
        ASSERT_TRUE(d.Feed(std::string_view(bytes).substr(0, cut), false, out));
        ASSERT_TRUE(d.Feed(std::string_view(bytes).substr(cut), true, out));
        EXPECT_EQ(out, "刘㐀z");
    }
    // A slice that ends inside a character while it is the last fails there.
    Gb18030Decoder d;
    std::string out;
    ASSERT_TRUE(d.Feed("ab", false, out));
    EXPECT_FALSE(d.Feed("c\x81\x39", true, out));
    EXPECT_EQ(d.ErrorOffset(), 3u);
    EXPECT_EQ(HexBytes(d.ErrorBytes()), "81 39");
}

TEST(FormLines, RareCharactersAreEncodedAndBrokenTextIsRefusedByName) {
    EXPECT_EQ(EncodeFormLine("AAC003=刘䶮"), "AAC003=%C1%F5%FE%9F");
    // Digits inside a four-byte form are bytes like any digit: kept.
    EXPECT_EQ(EncodeFormLine("AAE006=𠀀😀"), "AAE006=%952%826%949%FC6");
    EXPECT_EQ(EncodeFormLine("NAME=姓名 A_1"), "NAME=%D0%D5%C3%FB+A%5F1");
    struct Case {
        std::string line;
        std::string field;
    } cases[] = {{"AAC003=刘\xFF", "AAC003"}, {"AAE006=\xED\xA0\x80", "AAE006"}, {"A\xFF=1", "A?"}};
    for (const Case& c : cases) {
        try {
            EncodeFormLine(c.line);
            ADD_FAILURE() << "encoded " << HexBytes(c.line);
        } catch (const EFormEncodingError& e) {
            EXPECT_EQ(std::string(e.what()), "字段“" + c.field + "”中有无法编码的文字，未发送。");
        }
    }
}

namespace {
class WireRequest : public AgencyTest {};
}  // namespace

TEST_F(WireRequest, RareNamesTravelAsGb18030AndBrokenTextSendsNothing) {
    agency.OnAction("SAVE", XmlReply({}));
    TUtilHttp::SendAndParse("SAVE", {"AAC003", "刘䶮", "AAE006", "𠀀路"}, rtPlain);
    EXPECT_EQ(agency.LastRequest().Body, "action=SAVE&AAC003=%C1%F5%FE%9F&AAE006=%952%826%C2%B7");
    EXPECT_EQ(agency.LastRequest().Fields()["AAC003"], "刘䶮");

    agency.ClearRequests();
    try {
        TUtilHttp::SendAndParse("SAVE", {"AAC003", "刘䶮", "AAE006", "\xE8\xB7"}, rtPlain);
        ADD_FAILURE() << "sent";
    } catch (const ESendAndParseXMLException& e) {
        EXPECT_EQ(e.Message(), "字段“AAE006”中有无法编码的文字，未发送。");
        EXPECT_EQ(e.Code(), "");
    }
    EXPECT_TRUE(agency.Requests().empty());
    EXPECT_NE(Log().find("Exception:EFormEncodingError Msg:字段“AAE006”"), std::string::npos)
        << Log();
}
