/*
 * Tests the identity-number helpers of TUtilFormCore: the format check, sex and birth date read
 * from the number, the birth-date comparison and the check character. The format check and the
 * wrong-length paths show an information box through the prompter. ScriptedPrompter records that
 * box, so MessageOf can capture what a call showed. A non-digit where digits are read raises
 * EConvertError with no box, and callers must handle it.
 */
#include <gtest/gtest.h>

#include "foundation/UnitUtilFormCore.h"
#include "support/CaseNames.h"
#include "support/ScriptedPrompter.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
// Box texts, compared byte for byte with what the checks show.
const char kLength[] = "身份证号码必须是15位或者18位！";
const char kIllegal[] = "公民身份证号码中有非法字符！";
const char kBadLength[] = "身份证位数有误！";

// The message a check showed, or "" when it showed none.
template <class F>
std::string MessageOf(ScriptedPrompter& user, const std::string& expected, F&& check) {
    // The prompter is given the expected text only when a box is expected.
    if (!expected.empty()) user.ExpectMessage(expected);
    size_t before = user.Prompts().size();
    check();
    auto prompts = user.Prompts();
    // No new prompt means the call stayed silent. Caption and icon are checked only when a box
    // appeared.
    if (prompts.size() == before) return "";
    EXPECT_EQ(prompts.back().Caption, "系统提示");
    EXPECT_EQ(prompts.back().Icon, PromptIcon::Information);
    return prompts.back().Text;
}

// Sex and Birth matter only when FormatMessage is empty. CheckDigit is the expected
// check-character result, true for every 15-character number since it has no check character.
struct IdCase {
    const char* Number;
    const char* FormatMessage;  // empty: the format passes
    const char* Sex;            // for well-formed numbers
    TDate Birth;
    bool CheckDigit;
};

class IdNumbers : public ::testing::TestWithParam<IdCase> {
protected:
    ScriptedPrompter user;
};

TEST_P(IdNumbers, FormatSexBirthDateAndCheckDigit) {
    const IdCase& c = GetParam();
    const std::string number = c.Number;
    bool ok = true;
    EXPECT_EQ(
        MessageOf(user, c.FormatMessage, [&] { ok = TUtilFormCore::CheckIdCardFormat(number); }),
        c.FormatMessage);
    // The format check must pass exactly when no message is expected.
    EXPECT_EQ(ok, std::string(c.FormatMessage).empty());
    // On a malformed number the readers would show boxes or throw, so they run only for
    // well-formed rows.
    if (!ok) return;
    EXPECT_EQ(TUtilFormCore::SexFromIdCard(number), c.Sex);
    EXPECT_EQ(TUtilFormCore::BirthDateFromIdCard(number), c.Birth);
    // The number is compared with the date it yields itself, which must always agree.
    EXPECT_TRUE(TUtilFormCore::CheckIdCardBirthDate(number, c.Birth));
    EXPECT_EQ(TUtilFormCore::CheckIdCardCheckDigit(number), c.CheckDigit);
    // No read of a well-formed number may prompt.
    EXPECT_TRUE(user.Prompts().empty());
}

// The rows pair an odd last sequence digit with 男 and an even one with 女: in 110105800101123 the
// digit 3 gives 男, and in 110105491231000 the 0 gives 女. A 15-character date is 19 plus six
// digits, so 800101 reads as 1980-01-01. A lower-case x is accepted as the check character.
INSTANTIATE_TEST_SUITE_P(Table, IdNumbers,
                         ::testing::Values(
                             // 15 characters: century 19, sequence 13-15, no check character.
                             IdCase{"110105800101123", "", "男", {1980, 1, 1}, true},
                             IdCase{"110105800101124", "", "女", {1980, 1, 1}, true},
                             IdCase{"110105491231000", "", "女", {1949, 12, 31}, true},
                             // 18 characters: check character per GB 11643.
                             IdCase{"11010519491231002X", "", "女", {1949, 12, 31}, true},
                             IdCase{"11010519491231002x", "", "女", {1949, 12, 31}, true},
                             IdCase{"110105194912310029", "", "女", {1949, 12, 31}, false},
                             IdCase{"440524188001010014", "", "男", {1880, 1, 1}, true},
                             IdCase{"440524188001010015", "", "男", {1880, 1, 1}, false},
                             IdCase{"320311197001010031", "", "男", {1970, 1, 1}, false},
                             IdCase{"320311197001010035", "", "男", {1970, 1, 1}, true},
                             // Wrong lengths and characters.
                             IdCase{"11010580010112", kLength, "", {}, false},
                             IdCase{"1101051949123100", kLength, "", {}, false},
                             IdCase{"11010519491231002", kLength, "", {}, false},
                             IdCase{"1101051949123100201", kLength, "", {}, false},
                             IdCase{"", kLength, "", {}, false},
                             IdCase{"11010580010112X", kIllegal, "", {}, false},
                             IdCase{"11010519491231002Y", kIllegal, "", {}, false},
                             IdCase{"1101051949123X0021", kIllegal, "", {}, false},
                             IdCase{"11010519491231 021", kIllegal, "", {}, false},
                             // 18 bytes that are six Chinese characters: not digits.
                             IdCase{"身份证号码六", kIllegal, "", {}, false}),
                         [](const ::testing::TestParamInfo<IdCase>& info) {
                             return CaseNamePart(info.param.Number);
                         });

// The date check shows a box on a mismatch. The 2049 case differs from the number's 1949 only in
// the century, which an 18-character number does compare.
TEST(IdNumberChecks, BirthDateMismatchAndBadLengthsTellTheUser) {
    ScriptedPrompter user;
    EXPECT_EQ(
        MessageOf(
            user, "身份证与出生日期不一致！",
            [] {
                // The number holds 800101, so the following day differs and the box appears.
                EXPECT_FALSE(TUtilFormCore::CheckIdCardBirthDate("110105800101123", {1980, 1, 2}));
            }),
        "身份证与出生日期不一致！");
    EXPECT_EQ(MessageOf(user, "身份证与出生日期不一致！",
                        [] {
                            EXPECT_FALSE(TUtilFormCore::CheckIdCardBirthDate("11010519491231002X",
                                                                             {2049, 12, 31}));
                        }),
              "身份证与出生日期不一致！");
    // A 15-character number compares only the last six digits of the date.
    EXPECT_TRUE(TUtilFormCore::CheckIdCardBirthDate("110105800101123", {2080, 1, 1}));
    // A length of 3 or 19 matches neither the 15- nor the 18-character path. Each reader therefore
    // shows the bad-length box and returns its empty or false result.
    for (const char* number : {"123", "1101051949123100201"}) {
        EXPECT_EQ(MessageOf(user, kBadLength,
                            [&] { EXPECT_EQ(TUtilFormCore::SexFromIdCard(number), ""); }),
                  kBadLength);
        EXPECT_EQ(
            MessageOf(user, kBadLength,
                      [&] {
                          EXPECT_FALSE(TUtilFormCore::CheckIdCardBirthDate(number, {1980, 1, 1}));
                      }),
            kBadLength);
        EXPECT_EQ(MessageOf(user, kBadLength,
                            [&] { EXPECT_FALSE(TUtilFormCore::CheckIdCardCheckDigit(number)); }),
                  kBadLength);
        // The box first, then the conversion failure the caller must handle.
        EXPECT_EQ(
            MessageOf(
                user, kBadLength,
                [&] { EXPECT_THROW(TUtilFormCore::BirthDateFromIdCard(number), EConvertError); }),
            kBadLength);
    }
}

// Digits are converted without a prior format check. A letter where a digit is read, a month of 13
// or hyphens in the date each throw EConvertError, and no box is shown.
TEST(IdNumberChecks, NonDigitsRaiseAConversionErrorWithoutABox) {
    ScriptedPrompter user;
    EXPECT_THROW(TUtilFormCore::SexFromIdCard("11010519491231A02X"), EConvertError);
    EXPECT_THROW(TUtilFormCore::SexFromIdCard("11010580010112A"), EConvertError);
    EXPECT_THROW(TUtilFormCore::BirthDateFromIdCard("110105194A1231002X"), EConvertError);
    EXPECT_THROW(TUtilFormCore::BirthDateFromIdCard("110105801301123"), EConvertError)
        << "month 13";
    EXPECT_THROW(TUtilFormCore::BirthDateFromIdCard("110105-9-1-1123"), EConvertError);
    // The first X stands at the 17th place, which the check-character arithmetic reads as a digit.
    EXPECT_THROW(TUtilFormCore::CheckIdCardCheckDigit("1101051949123100XX"), EConvertError);
    // Six Chinese characters make 18 bytes, so the length test passes and the conversion fails
    // instead of a bad-length box appearing.
    EXPECT_THROW(TUtilFormCore::CheckIdCardCheckDigit("身份证号码六"), EConvertError);
    EXPECT_TRUE(user.Prompts().empty());
}
}  // namespace
