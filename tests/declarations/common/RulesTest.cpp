// The insurance rules and the addition record, without widgets.
#include <gtest/gtest.h>

#include "business/AgencyCode.h"
#include "declarations/additions/AdditionRecord.h"
#include "declarations/common/BatchImportEngine.h"
#include "declarations/common/InsuranceRules.h"
#include "foundation/DateText.h"
#include "foundation/TextUtil.h"

using namespace pwmt;

namespace {

// A batch row's messages: each stays a sentence of its own.
TEST(BatchRowMessages, EachTextKeepsItsOwnSentence) {
    // Each case joins the message already shown in a row with one more. The cases show that a
    // separator "；" is added only when the shown text does not end in sentence punctuation (！, 。,
    // ；, or a period), that trailing spaces are dropped before joining, and that an empty side
    // leaves the other text alone.
    struct Case {
        const char* shown;
        const char* more;
        const char* joined;
    } cases[] = {
        {"", "姓名不能为空！", "姓名不能为空！"},
        {"不是本单位职工", "", "不是本单位职工"},
        {"不是本单位职工", "联系电话超过15位数字", "不是本单位职工；联系电话超过15位数字"},
        {"不是本单位职工  ", "姓名不能为空！", "不是本单位职工；姓名不能为空！"},
        {"姓名不能为空！", "民族为空或填写不合法！", "姓名不能为空！民族为空或填写不合法！"},
        {"该人员已参保。", "X", "该人员已参保。X"},
        {"已有记录；", "X", "已有记录；X"},
        {"not staff.", "X", "not staff.X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinRowMessages(c.shown, c.more), c.joined) << c.shown << " + " << c.more;
}

// CheckContributionBase trims spaces before judging, so an all-space text is Blank and " 3000 " is
// Ok. A single leading plus is accepted, but "++1" is not. A unit suffix or a thousands comma
// makes the text NotNumber. Bounds are inclusive with a small tolerance: 0.0005 past a bound still
// passes, 0.002 past it is Outside.
TEST(ContributionBase, BlankNotANumberAndBoundsWithTheirTolerance) {
    struct Case {
        const char* text;
        BaseVerdict verdict;
    } cases[] = {
        {"", BaseVerdict::Blank},           {"  ", BaseVerdict::Blank},
        {"3000", BaseVerdict::Ok},          {" 3000 ", BaseVerdict::Ok},
        {"+3000", BaseVerdict::Ok},         {"1800", BaseVerdict::Ok},
        {"9000", BaseVerdict::Ok},          {"9000.0005", BaseVerdict::Ok},
        {"1799.9995", BaseVerdict::Ok},     {"9000.002", BaseVerdict::Outside},
        {"1799.998", BaseVerdict::Outside}, {"-1", BaseVerdict::Outside},
        {"3000元", BaseVerdict::NotNumber}, {"3,000", BaseVerdict::NotNumber},
        {"abc", BaseVerdict::NotNumber},    {"1e3x", BaseVerdict::NotNumber},
        {"++1", BaseVerdict::NotNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckContributionBase(c.text, 1800, 9000), c.verdict);
    }
    // Each bound is written in its shortest form, so 1800 shows no decimals and 9000.5 keeps one.
    EXPECT_EQ(BaseRangeText(1800, 9000.5), "(1800--9000.5)");
    // The strict conversion throws on trailing text rather than reading the leading digits.
    EXPECT_THROW(StrToFloatStrict("3000元"), EConvertError);
}

// A box the unit's insurance requires is ticked, with MustText. A ticked box for insurance the
// unit lacks is cleared, with LacksText, whether or not declaring is required. Every other
// combination returns an empty optional.
TEST(InsuranceBox, TheUnitsInsuranceDecidesWhatABoxMayBe) {
    struct Case {
        bool ticked, unitHas, mustDeclare;
        bool corrected;
        bool setTo;
        const char* message;
    } cases[] = {
        {false, true, true, true, true, kInjuryRule.MustText},
        {true, true, true, false, false, nullptr},
        {false, true, false, false, false, nullptr},
        {true, false, true, true, false, kInjuryRule.LacksText},
        {true, false, false, true, false, kInjuryRule.LacksText},
        {false, false, true, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticked << c.unitHas << c.mustDeclare);
        const auto r = InsuranceBoxCorrection(c.ticked, c.unitHas, c.mustDeclare, kInjuryRule);
        ASSERT_EQ(r.has_value(), c.corrected);
        // An empty result leaves the box as the user set it, so there is nothing more to compare.
        if (!r) continue;
        EXPECT_EQ(r->Ticked, c.setTo);
        EXPECT_STREQ(r->Message, c.message);
    }
}

// In the cases shown, a false fourth argument leaves both injury and maternity unticked.
TEST(InsuranceBox, PresetAndPartners) {
    EXPECT_TRUE(PresetInsurance(true, true, false, true).Injury);
    EXPECT_FALSE(PresetInsurance(true, false, true, false).Maternity);
    EXPECT_FALSE(PresetInsurance(true, true, false, false).Injury);
    EXPECT_FALSE(PresetInsurance(true, true, false, false).Maternity);

    // When exactly one of the first two flags is set and the fourth is true, the text names the
    // partner that is missing. When both flags are set or both are clear, the result is null.
    EXPECT_STREQ(MissingPartnerText(true, false, true, true), kMaternityRequiredText);
    EXPECT_STREQ(MissingPartnerText(false, true, true, true), kInjuryRequiredText);
    EXPECT_EQ(MissingPartnerText(true, false, true, false), nullptr);
    EXPECT_EQ(MissingPartnerText(true, true, true, true), nullptr);
    EXPECT_EQ(MissingPartnerText(false, false, true, true), nullptr);

    // Equal values written differently are different texts.
    EXPECT_TRUE(BasesMustMatchButDiffer(true, true, true, "3000", "3000.0"));
    // Surrounding spaces are not counted as a difference, so the texts are compared after
    // trimming.
    EXPECT_FALSE(BasesMustMatchButDiffer(true, true, true, " 3000", "3000 "));
    // If the first or the third flag is false, the bases need not match, so different values are
    // not flagged.
    EXPECT_FALSE(BasesMustMatchButDiffer(false, true, true, "3000", "4000"));
    EXPECT_FALSE(BasesMustMatchButDiffer(true, true, false, "3000", "4000"));
}

// Each road keeps its own field order. Entry sends BAEAP8 before BAEAP7, and sends BAEBA7, BAEA87
// and BAEA89 near the end. The batch import sends BAEAP7 before BAEAP8, puts BAEA87 and BAEA89
// right after them, and sends no BAEBA7. Both roads end with XGBZ.
TEST(AdditionRecord, EachRoadSendsItsFieldsInItsOrder) {
    AdditionRecord r;
    r.UnitNo = "100200300";
    r.Serial = "S1";
    r.MedicalFlag = "1";
    r.ChangeMark = "1";
    // Collects the field names in wire order, because the order is what each road must keep.
    auto fields = [](const TDataRecord& w) {
        std::vector<std::string> out;
        for (int i = 0; i < w.Count(); ++i) out.push_back(w.GetName(i));
        return out;
    };
    const auto entry = r.ToWire(AdditionRecord::Road::Entry);
    EXPECT_EQ(fields(*entry),
              (std::vector<std::string>{"AAB001", "AAC001", "AAC002", "AAC003", "BAEAF2", "BAEAF1",
                                        "BAEAP2", "BAEAP1", "BAEAP4", "BAEAP3", "BAEAP6", "BAEAP5",
                                        "BAEAP8", "BAEAP7", "BAEAD0", "AAB034", "BAEA88", "BAEAQ6",
                                        "BAEBA7", "BAEA87", "BAEA89", "XGBZ"}));
    EXPECT_EQ(entry->GetValue("BAEBA7"), "S1");
    EXPECT_EQ(entry->GetValue("BAEA88"), "2");
    const auto batch = r.ToWire(AdditionRecord::Road::BatchImport);
    EXPECT_EQ(fields(*batch),
              (std::vector<std::string>{"AAB001", "AAC001", "AAC002", "AAC003", "BAEAF2", "BAEAF1",
                                        "BAEAP2", "BAEAP1", "BAEAP4", "BAEAP3", "BAEAP6", "BAEAP5",
                                        "BAEAP7", "BAEAP8", "BAEA87", "BAEA89", "BAEAD0", "AAB034",
                                        "BAEA88", "BAEAQ6", "XGBZ"}));
    EXPECT_EQ(batch->GetValue("BAEAP7"), "1");
    // NewAgencyCode puts 857 in front of the first three characters of the unit number, or in
    // front of all of a shorter one: 100200300 gives 857100, and 7 gives 8577.
    EXPECT_EQ(NewAgencyCode("100200300"), "857100");
    EXPECT_EQ(NewAgencyCode("7"), "8577");
}

// Characters are counted, not bytes: two Chinese characters count as 2, while a character outside
// the basic plane counts as 2.
TEST(Text, CharCountCountsWhatAnEditCounts) {
    EXPECT_EQ(CharCount("110101199003074514"), 18);
    EXPECT_EQ(CharCount("张三"), 2);
    EXPECT_EQ(CharCount("\xF0\x9F\x98\x80"), 2);  // one character outside the basic plane
    // Whole numbers get no fractional part, and 0.1 is written without any binary rounding noise.
    EXPECT_EQ(ShortestDecimal(1800), "1800");
    EXPECT_EQ(ShortestDecimal(0.1), "0.1");
}

}  // namespace
