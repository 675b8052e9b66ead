/*
 * Checks the envelope text layout: three fields, each a decimal length, a colon and exactly that
 * many characters. FormatField builds the fields, and SplitEnvelope parses them into an
 * EnvelopeFields, returning false on malformed input.
 */
#include <gtest/gtest.h>

#include <string>

#include "keylib/EnvelopeFormat.h"

namespace {

using qorn::EnvelopeFields;
using qorn::SplitEnvelope;

TEST(EnvelopeFormat, SplitsThreeFieldsWhoseLengthsCountLineBreaks) {
    const std::string envelope =
        qorn::FormatField("QUJD\r\nRA==") + qorn::FormatField("eHl6") + qorn::FormatField("");
    // Lengths count every character, CR LF included: four letters, CR, LF, two letters and two '='
    // make 10, and an empty field is written as 0 with nothing after its colon.
    EXPECT_EQ(envelope, "10:QUJD\r\nRA==4:eHl60:");
    EnvelopeFields f;
    ASSERT_TRUE(SplitEnvelope(envelope, f));
    EXPECT_EQ(f.field[0], "QUJD\r\nRA==");
    EXPECT_EQ(f.field[1], "eHl6");
    EXPECT_EQ(f.field[2], "");
    // Whatever follows field 3 is ignored; a field may contain ":" only inside its text.
    ASSERT_TRUE(SplitEnvelope("2:ab3:c:d1:e trailing", f));
    EXPECT_EQ(f.field[1], "c:d");
    EXPECT_EQ(f.field[2], "e");
}

TEST(EnvelopeFormat, RefusesEveryMalformedEnvelope) {
    const std::string longDigits(128, '1');
    // 126 zeros and a 1 make 127 characters with the value 1. Leading zeros are allowed, this is
    // the longest length text accepted, and the 128-character one is refused.
    const std::string maxDigits = std::string(126, '0') + "1";
    struct Case {
        std::string name, envelope;
        bool ok;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"no colon", "abcdef", false},
        {"two fields only", "1:a1:b", false},
        {"length not digits", "1:a1:bx:c", false},
        {"signed length", "1:a1:b+1:c", false},
        {"empty length", "1:a1:b:c", false},
        {"length text of 128 characters", "1:a1:b" + longDigits + ":c", false},
        {"length text of 127 characters", "1:a1:b" + maxDigits + ":c", true},
        {"field past the end", "1:a1:b2:c", false},
        {"huge length", "1:a1:b99999999999999999999999:c", false},
        {"text ends at a zero byte", std::string("1:a1:b1:\0c", 10), false},
        {"zero byte after the fields", std::string("1:a1:b1:c\0zz", 12), true},
    };
    for (const auto& c : cases) {
        EnvelopeFields f;
        EXPECT_EQ(SplitEnvelope(c.envelope, f), c.ok) << c.name;
    }
}

}  // namespace
