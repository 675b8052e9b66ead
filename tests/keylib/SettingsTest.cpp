/*
 * Checks two pieces of the key library. Settings lookup ignores case in both section and key names
 * and trims the spaces around a value. Hex values parse only when they hold exactly two hex digits
 * per byte. Stored error text keeps at most 1023 bytes and cuts only between whole UTF-8
 * characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "keylib/ErrorText.h"
#include "keylib/Settings.h"

namespace {

TEST(Settings, ReadsSectionsAndNamesWithoutRegardToCase) {
    // The text mixes leading bytes, a comment line, CRLF and bare LF line endings, and padded
    // keys, so every lookup below depends on all of these being tolerated.
    const auto ini = qorn::Settings::Parse(
        "\xEF\xBB\xBF; comment\r\n[PinCache]\r\n  key = 00112233445566778899AABBCCDDEEFF \r\n"
        "IV=0001020304050607\r\n[pinentry]\nProgram=/opt/pin entry\n[Other]\nKey=x\n");
    EXPECT_EQ(ini.Get("pincache", "KEY").value_or(""), "00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(ini.Get("PinCache", "IV").value_or(""), "0001020304050607");
    EXPECT_EQ(ini.Get("Pinentry", "Program").value_or(""), "/opt/pin entry");
    // A section that does not appear in the text gives an empty optional, not an empty string.
    EXPECT_FALSE(ini.Get("Envelope", "IV").has_value());
}

TEST(Settings, HexValuesMustHaveExactlyTheirLength) {
    EXPECT_TRUE(qorn::ParseHexBytes<8>("0011aaBBccDDeeFF").has_value());
    EXPECT_EQ((*qorn::ParseHexBytes<8>("0102030405060708"))[7], 8);
    // Fifteen digits for eight bytes is one short, so the value is refused rather than padded.
    EXPECT_FALSE(qorn::ParseHexBytes<8>("001122334455667").has_value());
    EXPECT_FALSE(qorn::ParseHexBytes<8>("00112233445566778").has_value());
    // Right length but a non-hex character is still refused.
    EXPECT_FALSE(qorn::ParseHexBytes<8>("001122334455667g").has_value());
    // Sixteen digits fill eight bytes, but sixteen bytes need thirty-two.
    EXPECT_FALSE(qorn::ParseHexBytes<16>("0011223344556677").has_value());
}

TEST(ErrorText, KeepsAtMost1023BytesAndNeverCutsACharacter) {
    qorn::ErrorText error;
    EXPECT_TRUE(error.empty());
    // 400 three-byte characters: 1200 bytes; 1023 is not a multiple of 3 past the "a".
    std::string text = "a";
    for (int i = 0; i < 400; ++i) text += "错";
    error.Set(text);
    const std::string kept = error.c_str();
    EXPECT_EQ(kept.size(), 1021u);  // "a" and 340 whole characters
    EXPECT_EQ(kept, text.substr(0, 1021));
    error.Set("短");
    EXPECT_STREQ(error.c_str(), "短");
    error.Clear();
    EXPECT_TRUE(error.empty());
    // 错 takes bytes 2 to 4, so a limit of 3 would split it and only "ab" (2 bytes) is kept; with a
    // limit of 5 the whole string fits.
    EXPECT_EQ(qorn::Utf8PrefixLength("ab错", 3), 2u);
    EXPECT_EQ(qorn::Utf8PrefixLength("ab错", 5), 5u);
}

}  // namespace
