/*
 * Tests the record-level helpers. ReplaceFieldValues and ReplaceFieldsValues rewrite a field's
 * codes by from-to pairs, and FieldsNamed finds every place of a name in a record. TranslateCodes
 * and LookupValue work through a code-description table, FormatDateField and TryStrToDate handle
 * dates, and GetRecordFieldValue reaches a field through the entity title tables. The random tests
 * compare the single-pass replacement with a simple rule applied pair by pair or field by field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/Clock.h"
#include "foundation/RecordFixtures.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitParseXMLData.h"
#include "foundation/UnitUtilFormCore.h"
#include "foundation/UnitUtilSystem.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
using Strings = std::vector<std::string>;

// The pairs 1→2 and 2→3 run in order, so a 1 becomes 2 and then 3. A 9 matches no pair, and the
// record without AAC004 reads empty.
TEST(ReplaceFieldValues, PairsApplyInOrderSoReplacementsChain) {
    auto table =
        MakeTable({{{"AAC004", "1"}}, {{"AAC004", "2"}}, {{"AAC004", "9"}}, {{"OTHER", "1"}}});
    // The field name matches without regard to case, so aac004 reaches AAC004.
    EXPECT_FALSE(TUtilSystem::ReplaceFieldValues(table.get(), "aac004", {"1", "2"}, {"2", "3"}));
    EXPECT_EQ(Column(*table, "AAC004"), (Strings{"3", "3", "9", ""}));
    EXPECT_EQ(table->GetRecord(3)->GetValue("OTHER"), "1");
}

TEST(ReplaceFieldValues, CaseInsensitiveMatchTrimmedResultAndMismatchedArraysDoNothing) {
    auto table = MakeTable({{{"F", "abc"}}, {{"F", "x"}}});
    // ABC matches the stored abc regardless of case, and the replacement is stored trimmed.
    TUtilSystem::ReplaceFieldValues(table.get(), "F", {"ABC"}, {"  文本 "});
    EXPECT_EQ(Column(*table, "F"), (Strings{"文本", "x"}));
    // Two from values against one to value: the whole call is skipped.
    TUtilSystem::ReplaceFieldValues(table.get(), "F", {"x", "y"}, {"z"});
    EXPECT_EQ(Column(*table, "F"), (Strings{"文本", "x"}));
    // A null table is refused with false.
    EXPECT_FALSE(TUtilSystem::ReplaceFieldValues(nullptr, "F", {}, {}));
}

// What a value becomes: each pair in order, a pair whose from value equals the
// current value without regard to case replacing it by its trimmed to value.
struct PairCase {
    // name becomes the case name; values are stored before the call, and expected holds what is
    // read back afterwards.
    const char* name;
    Strings from, to;
    Strings values, expected;
};

class ReplacePairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(ReplacePairs, GiveWhatThePairsInOrderGive) {
    const PairCase& c = GetParam();
    std::vector<FieldList> rows;
    for (const std::string& v : c.values) rows.push_back({{"F", v}});
    auto table = MakeTable(rows);
    TUtilSystem::ReplaceFieldValues(table.get(), "F", c.from, c.to);
    Strings stored;
    for (int r = 0; r < table->Count(); ++r)
        stored.push_back(table->GetRecord(r)->FindByName("F")->Value);
    EXPECT_EQ(stored, c.expected);
}

// Traced for ACycleEndsWithTheLastPair: a 1 becomes 2, then 1 again, then 9, while a 2 becomes 1
// and then 9, and a 3 matches nothing. Case is ignored only for ASCII letters, so é never matches
// É.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacePairs,
    ::testing::Values(
        PairCase{"FirstOfTwoEqualCodesWins", {"1", "1"}, {"A", "B"}, {"1", "2"}, {"A", "2"}},
        PairCase{"LaterPairsSeeTheReplacedValue", {"1", "2"}, {"2", "3"}, {"1", "2"}, {"3", "3"}},
        PairCase{"EarlierPairsDoNotFireAgain", {"2", "1"}, {"3", "2"}, {"1", "2"}, {"2", "3"}},
        PairCase{"ChainsCompareWithoutCase", {"x", "Y"}, {"y", "z"}, {"X", "y"}, {"z", "z"}},
        PairCase{"ACycleEndsWithTheLastPair",
                 {"1", "2", "1"},
                 {"2", "1", "9"},
                 {"1", "2", "3"},
                 {"9", "9", "3"}},
        PairCase{"ATextEqualToItsCodeTakesTheTextsCase", {"a"}, {"a"}, {"A"}, {"a"}},
        // From values are compared as given: " x" never equals a stored value.
        PairCase{"TextsAreTrimmedFromValuesAreNot",
                 {"1", " x", "x"},
                 {"  x ", "never", "y"},
                 {"1", "x"},
                 {"y", "y"}},
        PairCase{
            "UnknownAndEmptyValues", {"", "1"}, {"空", "一"}, {"", "7", "11"}, {"空", "7", "11"}},
        // The stored text is compared, not what a read gives ("NULL" reads as empty).
        PairCase{"AStoredNullIsComparedAsStored",
                 {"", "null"},
                 {"empty", "N"},
                 {"NULL", "Null"},
                 {"N", "N"}},
        PairCase{"NonAsciiLettersCompareExactly", {"é"}, {"e"}, {"É", "é"}, {"É", "e"}}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// Records as readers and windows make them: a reply's records share their
// names (some in an order of their own), a record given a field later has
// names of its own, names differ in case, and some records lack the field.
TEST(ReplaceFieldValues, FindsTheFieldInRecordsOfEveryLayout) {
    TDataTable table;
    // Records are built as a reader builds them, with one BeginTable, then BeginRecord, Set and
    // TakeRecord for each record.
    TableRecordBuilder builder;
    builder.BeginTable();
    const auto add = [&](const FieldList& fields) {
        builder.BeginRecord();
        for (const auto& [name, value] : fields) builder.Set(name, value);
        table.AddRecord(builder.TakeRecord());
    };
    add({{"AAC003", "甲"}, {"AAC004", "1"}, {"BAEA88", "1"}});
    add({{"AAC003", "乙"}, {"AAC004", "2"}});
    add({{"AAC004", "2"}, {"AAC003", "丙"}});  // its own order
    add({{"AAC003", "丁"}});
    add({{"AAC003", "戊"}, {"aac004", "1"}});    // the name in another case
    table.GetRecord(1)->SetValue("EXTRA", "1");  // names of its own from here on
    table.AddRecord(MakeRecord({{"AAC004", "2"}, {"X", "1"}}));
    table.AddRecord(MakeRecord({{" AAC004", "1"}}));  // a blank makes another name

    TUtilSystem::ReplaceFieldValues(&table, "Aac004", {"1", "2"}, {"男", "女"});
    Strings values;
    for (int r = 0; r < table.Count(); ++r) {
        const TFieldValue* v = table.GetRecord(r)->FindByName("AAC004");
        values.push_back(v ? v->Value : "-");
    }
    // Rows 0 and 4 hold 1, row 4 under aac004, and become 男. Rows 1, 2 and 5 hold 2 and become 女.
    // Row 3 lacks the field, and row 6 names it with a leading blank, so both read as -.
    EXPECT_EQ(values, (Strings{"男", "女", "女", "-", "男", "女", "-"}));
    // Other fields, including the one added to record 1 later, keep their values.
    EXPECT_EQ(table.GetRecord(0)->GetValue("BAEA88"), "1");
    EXPECT_EQ(table.GetRecord(1)->GetValue("EXTRA"), "1");
    EXPECT_EQ(table.GetRecord(5)->GetValue("X"), "1");
    EXPECT_EQ(table.GetRecord(6)->GetName(0), " AAC004");
    EXPECT_EQ(table.GetRecord(6)->GetObject(0)->Value, "1");
}

// Many random pair lists over a small alphabet, so that equal codes, chains
// and cycles are common, against the rule applied pair by pair.
TEST(ReplaceFieldValues, AgreesWithThePairByPairRuleOnRandomPairs) {
    // Mixed case, the empty value and values with blanks make equal codes, chains and cycles
    // frequent. The fixed seed makes every run alike.
    const Strings alphabet = {"a", "A", "b", "B", "c", "", " a", "d "};
    std::mt19937 random(20240611);
    const auto pick = [&] { return alphabet[random() % alphabet.size()]; };
    for (int round = 0; round < 500; ++round) {
        Strings from, to;
        // From zero to six pairs, so an empty pair list is covered too.
        for (size_t n = random() % 7; n > 0; --n) {
            from.push_back(pick());
            to.push_back(pick());
        }
        std::vector<FieldList> rows;
        for (const std::string& v : alphabet) rows.push_back({{"F", v}});
        auto table = MakeTable(rows);
        TUtilSystem::ReplaceFieldValues(table.get(), "F", from, to);
        for (size_t r = 0; r < alphabet.size(); ++r) {
            std::string expected = Trim(alphabet[r]);  // values are stored trimmed
            for (size_t i = 0; i < from.size(); ++i)
                if (SameTextAscii(expected, from[i])) expected = Trim(to[i]);
            // ASSERT ends the round at the first mismatch, so one bad list does not flood the
            // output.
            ASSERT_EQ(table->GetRecord(static_cast<int>(r))->FindByName("F")->Value, expected)
                << "round " << round << ", value \"" << alphabet[r] << "\"";
        }
    }
}

// Several fields in one pass against one field after another: random pairs
// per field, two of the fields naming the same values in another case, so the
// order of the fields counts as the order of pairs does.
TEST(ReplaceFieldsValues, AgreesWithOneFieldAfterAnotherOnRandomPairs) {
    const Strings alphabet = {"a", "A", "b", "B", "c", "", " a", "d "};
    // F and f name the same field without regard to case, so their pairs interact in the order the
    // fields are given.
    const Strings names = {"F", "G", "f", "H"};
    std::mt19937 random(20240612);
    const auto pick = [&] { return alphabet[random() % alphabet.size()]; };
    for (int round = 0; round < 500; ++round) {
        std::vector<TUtilSystem::FieldPairs> fields;
        for (size_t n = 1 + random() % 4; n > 0; --n) {
            TUtilSystem::FieldPairs f{names[random() % names.size()], {}, {}};
            for (size_t k = random() % 6; k > 0; --k) {
                f.From.push_back(pick());
                f.To.push_back(pick());
            }
            if (random() % 10 == 0) f.To.push_back("unpaired");  // left out, as one field alone
            fields.push_back(std::move(f));
        }
        std::vector<FieldList> rows;
        for (const std::string& v : alphabet)
            for (const std::string& w : alphabet) rows.push_back({{"F", v}, {"G", w}, {"H", v}});
        rows.push_back({{"G", "a"}});
        // Two identical tables: one for the single pass and one for field-by-field calls.
        auto once = MakeTable(rows), byField = MakeTable(rows);
        TUtilSystem::ReplaceFieldsValues(once.get(), fields);
        for (const auto& f : fields)
            TUtilSystem::ReplaceFieldValues(byField.get(), f.FieldName, f.From, f.To);
        for (const char* name : {"F", "G", "H"})
            ASSERT_EQ(Column(*once, name), Column(*byField, name))
                << "round " << round << ", field " << name;
    }
}

// Records read from a reply, each in an order of its own (fields left out,
// shuffled, a name given twice): every place of a name is found, the last
// one is the one read, and codes are translated wherever they stand.
TEST(FieldsNamed, FindsEveryPlaceInRecordsOfTheirOwnOrder) {
    const Strings names = {"A", "B", "F", "C", "D", "E"};
    std::mt19937 random(20240613);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><status>SUCCESS</status>";
    for (int r = 0; r < 80; ++r) {
        Strings fields = names;
        if (r % 3 == 0) fields.push_back("F");  // twice
        std::shuffle(fields.begin(), fields.end(), random);
        // After the shuffle, zero, one or two of the last names are dropped, so records differ in
        // order as well as length.
        fields.resize(fields.size() - random() % 3);
        xml += "<ROW>";
        for (const std::string& f : fields)
            xml += "<" + f + ">" + std::to_string(random() % 3) + "</" + f + ">";
        xml += "</ROW>";
    }
    xml += "</root>";
    // ParseXMLX gathers the ROW elements into one table named ROW.
    auto replies = TParseXMLData().ParseXMLX(xml);
    TDataTable* rows = replies->FindTable("ROW");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->Count(), 80);
    // A snapshot of each record's values by position, so that every place can be checked after the
    // replacement.
    std::vector<Strings> before;
    for (int r = 0; r < rows->Count(); ++r) {
        Strings values;
        for (int i = 0; i < rows->GetRecord(r)->Count(); ++i)
            values.emplace_back(rows->GetRecord(r)->GetObject(i)->Value.View());
        before.push_back(values);
    }
    // Made with a lower-case f, yet expected to find every F, so the name matches without regard
    // to case.
    FieldsNamed f("f");
    for (int r = 0; r < rows->Count(); ++r) {
        TDataRecord& record = *rows->GetRecord(r);
        std::vector<const TFieldValue*> expected, found;
        for (int i = 0; i < record.Count(); ++i)
            if (record.GetName(i) == "F") expected.push_back(record.GetObject(i));
        f.ForEach(record, [&](TFieldValue& v) { found.push_back(&v); });
        EXPECT_EQ(found, expected) << "record " << r;
        // LastIn gives the index of the last place, or a negative number when the record lacks the
        // name.
        const int last = f.LastIn(record);
        EXPECT_EQ(last < 0 ? nullptr : record.GetObject(last),
                  expected.empty() ? nullptr : expected.back())
            << "record " << r;
    }
    // F and B are replaced at every place, duplicates of F included. All other values must match
    // the snapshot.
    TUtilSystem::ReplaceFieldsValues(rows, {{"F", {"1", "2"}, {"一", "二"}}, {"B", {"0"}, {"零"}}});
    for (int r = 0; r < rows->Count(); ++r) {
        const TDataRecord& record = *rows->GetRecord(r);
        for (int i = 0; i < record.Count(); ++i) {
            const std::string& was = before[static_cast<size_t>(r)][static_cast<size_t>(i)];
            std::string now = was;
            if (record.GetName(i) == "F" && was == "1") now = "一";
            if (record.GetName(i) == "F" && was == "2") now = "二";
            if (record.GetName(i) == "B" && was == "0") now = "零";
            EXPECT_EQ(record.GetObject(i)->Value, now) << "record " << r << " field " << i;
        }
    }
}

// Each code in AAC004 is found in STATUS_CODE and replaced by STATUS_DESC. A finds the a row, so
// case is ignored, while the unknown 7 is kept.
TEST(TranslateCodes, ShowsCodesAsTheirDictionaryTexts) {
    auto dictionary = MakeTable({{{"STATUS_CODE", "1"}, {"STATUS_DESC", "男"}},
                                 {{"STATUS_CODE", "2"}, {"STATUS_DESC", "女"}},
                                 {{"STATUS_CODE", "a"}, {"STATUS_DESC", "字母"}}});
    auto records =
        MakeTable({{{"AAC004", "2"}}, {{"AAC004", "1"}}, {{"AAC004", "A"}}, {{"AAC004", "7"}}, {}});
    TDataTable* result = TUtilFormCore::TranslateCodes(dictionary.get(), records.get(),
                                                       "STATUS_DESC", "STATUS_CODE", "AAC004");
    // The same table is returned, changed in place.
    EXPECT_EQ(result, records.get());
    EXPECT_EQ(Column(*records, "AAC004"), (Strings{"女", "男", "字母", "7", ""}));
    EXPECT_EQ(records->GetRecord(4)->Count(), 0) << "a record without the field gains none";

    // Several fields by their dictionaries at once; a missing dictionary leaves its field.
    auto both = MakeTable({{{"AAC004", "2"}, {"X", "a"}, {"Y", "1"}}, {{"X", "1"}}});
    // One dictionary per field. The null one leaves Y untouched, and the record without AAC004
    // still reads empty.
    TUtilFormCore::TranslateCodeFields(
        {{dictionary.get(), "AAC004"}, {dictionary.get(), "X"}, {nullptr, "Y"}}, both.get(),
        "STATUS_DESC", "STATUS_CODE");
    EXPECT_EQ(Column(*both, "AAC004"), (Strings{"女", ""}));
    EXPECT_EQ(Column(*both, "X"), (Strings{"字母", "男"}));
    EXPECT_EQ(Column(*both, "Y"), (Strings{"1", ""}));
}

TEST(FormatDateField, RewritesDatesAndStopsAtTheFirstBadOne) {
    auto records =
        MakeTable({{{"D", "2024-3-5"}}, {{"D", ""}}, {{"D", "abc"}}, {{"D", "2024-1-2"}}});
    TUtilFormCore::FormatDateField(records.get(), "D");
    // The first row is padded to two-digit month and day, and the empty value is passed over. The
    // abc row stops the pass, so the last row keeps its unpadded text.
    EXPECT_EQ(Column(*records, "D"), (Strings{"2024-03-05", "", "abc", "2024-1-2"}));
    // A null table comes back as null.
    EXPECT_EQ(TUtilFormCore::FormatDateField(nullptr, "D"), nullptr);
}

TEST(DateText, ReadsTheProcessFormatOnly) {
    // The two-digit years 80 and 24 are expected to read as 1980 and 2024, and such a reading can
    // depend on the current year, so the clock is pinned.
    SetClockForTesting([] { return LocalDateTime{2024, 6, 1, 0, 0, 0}; });
    struct {
        const char* Text;
        std::optional<TDate> Date;
    } cases[] = {
        {"2024-02-03", TDate{2024, 2, 3}},  {" 2024-2-3 ", TDate{2024, 2, 3}},
        {"2024-02-29", TDate{2024, 2, 29}}, {"80-1-1", TDate{1980, 1, 1}},
        {"24-1-1", TDate{2024, 1, 1}},      {"2023-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},       {"2024-00-10", std::nullopt},
        {"20240203", std::nullopt},         {"2024/02/03", std::nullopt},
        {"2024-02", std::nullopt},          {"2024-02-03-", std::nullopt},
        {"2024-002-03", std::nullopt},      {"", std::nullopt},
        {"0000-01-01", std::nullopt},
    };
    // Only hyphenated year-month-day text with optional surrounding blanks is read. February 29
    // needs a leap year, and month 13, month 0, a three-digit month and year 0 all give no value.
    for (const auto& c : cases) EXPECT_EQ(TryStrToDate(c.Text), c.Date) << "[" << c.Text << "]";
    // Where TryStrToDate gives no value, StrToDate throws EConvertError.
    EXPECT_THROW(StrToDate("abc"), EConvertError);
    SetClockForTesting({});
}

TEST(LookupValue, FirstExactMatchInEitherDirection) {
    auto table = MakeTable({{{"STATUS_CODE", "01"}, {"STATUS_DESC", "汉族"}},
                            {{"STATUS_CODE", "a"}, {"STATUS_DESC", "小写"}},
                            {{"STATUS_CODE", "A"}, {"STATUS_DESC", "大写"}},
                            {{"STATUS_CODE", "01"}, {"STATUS_DESC", "第二行"}}});
    // Matches are exact and the first one wins: 01 gives 汉族, not 第二行, A gives 大写, not 小写, and 1
    // does not match 01.
    EXPECT_EQ(TUtilFormCore::LookupValue(table.get(), "01", "STATUS_CODE", "STATUS_DESC"), "汉族");
    EXPECT_EQ(TUtilFormCore::LookupValue(table.get(), "A", "STATUS_CODE", "STATUS_DESC"), "大写");
    EXPECT_EQ(TUtilFormCore::LookupValue(table.get(), "汉族", "STATUS_DESC", "STATUS_CODE"), "01");
    EXPECT_EQ(TUtilFormCore::LookupValue(table.get(), "1", "STATUS_CODE", "STATUS_DESC"), "");
    EXPECT_EQ(TUtilFormCore::LookupValue(nullptr, "1", "STATUS_CODE", "STATUS_DESC"), "");
    // GetValueByKey takes the key field, the key and the result field, in another order than
    // LookupValue.
    EXPECT_EQ(TUtilFormCore::GetValueByKey(table.get(), "STATUS_CODE", "a", "STATUS_DESC"), "小写");
    EXPECT_EQ(TUtilFormCore::GetValueByKey(nullptr, "STATUS_CODE", "a", "STATUS_DESC"), "");
}

// The clock is pinned in SetUp and released in TearDown, so the expected log file name is known.
// The log goes to the program folder because no settings are written.
class RecordFieldByTitle : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockForTesting([] { return LocalDateTime{2024, 3, 1, 10, 0, 0}; });
    }
    void TearDown() override { SetClockForTesting({}); }
    TempProgramFolder home;
};

TEST_F(RecordFieldByTitle, ReturnsTheMappedFieldOrRaisesAndLogs) {
    auto record = MakeRecord({{"STATUS_CODE", "1"}, {"STATUS_DESC", "男"}});
    EXPECT_EQ(TUtilSystem::GetRecordFieldValue("SJZD_LIST", "状态描述", *record), "男");
    EXPECT_EQ(TUtilSystem::GetRecordFieldValue("sjzd_list", "状态代码", *record), "1");
    // 状态类型 maps to STATUS_TYPE, which the record lacks, and that gives empty text rather than an
    // error.
    EXPECT_EQ(TUtilSystem::GetRecordFieldValue("SJZD_LIST", "状态类型", *record), "");
    try {
        // A title with no mapping in the list throws ETitleToFieldNameException without a code,
        // and the message is also written to the log.
        TUtilSystem::GetRecordFieldValue("SJZD_LIST", "名称", *record);
        FAIL() << "no exception";
    } catch (const ETitleToFieldNameException& e) {
        EXPECT_EQ(e.Message(), "访问实体名[SJZD_LIST]中[名称]字段为空");
        EXPECT_EQ(e.Code(), "");
    }
    EXPECT_EQ(home.Read("Err20240301log.txt"),
              "[10:00:00] TASCUtilSystem TASCUtilSystem.GetRecordFieldValue "
              "[访问实体名[SJZD_LIST]中[名称]字段为空] \r\n");
}

TEST(TranslateField, WithoutACodeTableChangesNothing) {
    auto records = MakeTable({{{"AAC004", "1"}}});
    // Without a code table, both translations return false and leave the record's only field as it
    // was.
    EXPECT_FALSE(TUtilSystem::TranslateField(records.get(), "AAC004", nullptr));
    EXPECT_FALSE(TUtilSystem::TranslateFieldAs(records.get(), "AAC004", "SEX", nullptr));
    EXPECT_EQ(Column(*records, "AAC004"), Strings{"1"});
    EXPECT_EQ(records->GetRecord(0)->Count(), 1);
}
}  // namespace
