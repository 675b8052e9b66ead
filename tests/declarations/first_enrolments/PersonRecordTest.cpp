// The person declaration record as one field table: send order, defaults and
// the kinds' differences, without widgets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "declarations/common/PersonDeclarationRecord.h"

using namespace pwmt;

namespace {

// Tests the person declaration record as one field table, with no widgets involved. The
// first-enrolment kind sends 72 fields in the table's order whatever order they are set in, and a
// blank field goes out with its default. Set values are trimmed, and an unknown code is refused.
// The two change kinds send 71 fields, with AAC001 added and no defaults for their boxes.
// WireNames reads a ToWire result's names by index, so its order can be compared with Fields().
std::vector<std::string> WireNames(const TDataRecord& r) {
    std::vector<std::string> names;
    for (int i = 0; i < r.Count(); ++i) names.push_back(r.GetName(i));
    return names;
}

TEST(PersonDeclarationRecord, FirstEnrolmentSendsItsSeventyTwoFieldsInOrder) {
    const std::vector<std::string> expected = {
        "BAEA86", "BAEA88", "AAB001", "AAC002", "AAC003", "AAC004", "AAC012", "AAC005", "AAC011",
        "AAC017", "BAEA97", "BAEAF7", "AAC013", "AAC014", "AAC015", "AAC020", "AAC009", "AAC010",
        "AAE007", "AAE005", "AAE006", "BAEA74", "AAC006", "AAC007", "BAEA78", "AAB034", "BAEAF2",
        "BICA01", "BIAA05", "BAEAF1", "BAEAP1", "BAEAP3", "BAEAP5", "BAEAP7", "AAC008", "AAB033",
        "BAEAE2", "BAEAI3", "BAEAI4", "BAEAI5", "BAEAI6", "BAEAJ0", "BAEAJ1", "BAEAJ2", "BAEAQ1",
        "BAEAJ3", "BAEAJ4", "BAEAJ5", "BAEAJ6", "BAEAJ7", "BAEAJ8", "BAEAJ9", "BAEAK0", "BAEAK1",
        "BAEAK2", "BAEAX1", "BAEAX2", "BAEAX3", "BAEAX4", "BAEAX5", "BAEAX6", "BAEAX7", "BAEAX8",
        "BAEAX9", "BAEA87", "BAEA85", "BAEA92", "BAEA94", "BAEAP9", "BAEAQ6", "BAEBA6", "XGBZ"};
    // Guards the literal list itself, so a dropped or doubled code fails here rather than showing
    // up as a puzzling order mismatch below.
    ASSERT_EQ(expected.size(), 72u);
    PersonDeclarationRecord record;
    // Set in another order: the table decides the order, not the caller.
    record.Set("XGBZ", "1");
    record.Set("AAC003", "张三");
    record.Set("BAEAP3", "001");
    // Fields() and the wire record must both follow the table, so listing and sending cannot drift
    // apart.
    EXPECT_EQ(record.Fields(), expected);
    EXPECT_EQ(WireNames(*record.ToWire()), expected);
}

TEST(PersonDeclarationRecord, BlankFieldsGoOutWithTheirDefaults) {
    PersonDeclarationRecord record;
    // Taken before any Set, so it carries nothing but defaults.
    const auto wire = record.ToWire();
    struct Case {
        const char* field;
        const char* value;
    } cases[] = {
        {"BAEA86", "1"},   {"BAEA88", "2"},   {"AAB001", ""},    {"AAC005", ""},  {"BAEA97", "0"},
        {"AAC014", "999"}, {"AAC015", "999"}, {"AAC020", "999"}, {"AAC009", ""},  {"AAC006", ""},
        {"BICA01", "0"},   {"BAEAP3", "000"}, {"BAEAP5", "000"}, {"BAEAE2", "0"}, {"BAEAI4", "0"},
        {"BAEAI5", ""},    {"BAEAJ0", "0"},   {"BAEAJ3", "0"},   {"BAEAJ4", ""},  {"BAEAJ5", ""},
        {"BAEAJ6", "0"},   {"BAEAK2", "0"},   {"BAEAX1", "0"},   {"BAEAX9", "0"}, {"BAEA87", "001"},
        {"BAEA85", ""},    {"BAEA92", "00"},  {"BAEA94", "00"},  {"BAEAP9", ""},  {"BAEAQ6", "0"},
        {"BAEBA6", ""},    {"XGBZ", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(wire->GetValue(c.field), c.value);
        // Value() gives the same default as the wire, so the record itself applies the defaults,
        // not only the send step; the "" entries are fields with no default.
        EXPECT_EQ(record.Value(c.field), c.value);
    }
    // A value set blank (or only spaces) is still blank.
    record.Set("BAEA97", "   ");
    record.Set("AAC014", "");
    EXPECT_EQ(record.ToWire()->GetValue("BAEA97"), "0");
    EXPECT_EQ(record.ToWire()->GetValue("AAC014"), "999");
}

TEST(PersonDeclarationRecord, SetValuesAreTrimmedAndAnUnknownCodeIsRefused) {
    PersonDeclarationRecord record;
    record.Set("AAC003", "  李四 ");
    // The record does no format check: a non-integer like "3.5" goes out as given.
    record.Set("BAEA97", "3.5");
    // Leading zeros survive: "004" is not turned into 4.
    record.Set("AAC014", "004");
    EXPECT_EQ(record.Get("AAC003"), "李四");
    const auto wire = record.ToWire();
    EXPECT_EQ(wire->GetValue("AAC003"), "李四");
    EXPECT_EQ(wire->GetValue("BAEA97"), "3.5");
    EXPECT_EQ(wire->GetValue("AAC014"), "004");
    // AAC001 belongs only to the change kinds' tables, so the first-enrolment record throws;
    // "AAC02" shows that codes must match exactly, not by prefix.
    EXPECT_THROW(record.Set("AAC001", "1"), std::invalid_argument);
    EXPECT_THROW(record.Set("AAC02", "1"), std::invalid_argument);
}

TEST(PersonDeclarationRecord, ChangesCarryThePersonalNumberAndNoDefaultsForTheirBoxes) {
    for (auto kind : {PersonDeclarationKind::ChangeActive, PersonDeclarationKind::ChangeRetiree}) {
        PersonDeclarationRecord record(kind);
        const auto names = WireNames(*record.ToWire());
        // 71 is 72 less XGBZ and BAEA87, plus AAC001, which sits right after AAB001; with XGBZ
        // gone, BAEBA6 becomes the last field.
        ASSERT_EQ(names.size(), 71u);
        EXPECT_EQ(names[2], "AAB001");
        EXPECT_EQ(names[3], "AAC001");
        EXPECT_EQ(names.back(), "BAEBA6");
        EXPECT_FALSE(PersonDeclarationRecord::HasField(kind, "XGBZ"));
        EXPECT_FALSE(PersonDeclarationRecord::HasField(kind, "BAEA87"));
        const auto wire = record.ToWire();
        // BAEA86's default tells the kinds apart: "2" for active, "3" for retiree, where first
        // enrolment has "1".
        EXPECT_EQ(wire->GetValue("BAEA86"),
                  kind == PersonDeclarationKind::ChangeActive ? "2" : "3");
        // These boxes default to "999", "000" or "00" for first enrolment but go out blank for
        // changes.
        for (const char* empty :
             {"AAC014", "AAC015", "AAC020", "BAEAP3", "BAEAP5", "BAEA92", "BAEA94"})
            EXPECT_EQ(wire->GetValue(empty), "") << empty;
        // BAEAJ4 is blank for first enrolment but "0" here, so the defaults are set per kind, not
        // merely dropped.
        EXPECT_EQ(wire->GetValue("BAEAJ4"), "0");
        // A box with no default still sends what the caller sets.
        record.Set("BAEA92", "01");
        EXPECT_EQ(record.ToWire()->GetValue("BAEA92"), "01");
    }
}

}  // namespace
