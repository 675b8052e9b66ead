/*
 * Tests the in-memory report table in two ways: values are cut to each field's size, counted in
 * GBK bytes (GB18030 bytes for characters GBK lacks), without splitting a character, and misuse
 * throws ReportError. The table must first have its fields declared, then CreateDataSet, then
 * Append, before values are set and read.
 */
#include <gtest/gtest.h>

#include "platform/report/MemTable.h"

namespace pwmt {
namespace {

TEST(MemTable, ValuesAreCutAtACharacterBoundaryOfTheirGbkSize) {
    struct Case {
        const char* value;
        int size;
        const char* stored;
    } cases[] = {
        {"张三丰", 6, "张三丰"},
        {"张三丰", 5, "张三"},
        {"张三丰", 4, "张三"},
        {"ab张", 3, "ab"},
        {"ab张", 4, "ab张"},
        {"3", 1, "3"},
        {"320123", 1, "3"},
        {"", 10, ""},
        // A character GBK lacks counts its GB18030 bytes, as it is sent.
        {"😀张", 3, ""},
        {"😀张", 4, "😀"},
        {"刘䶮", 3, "刘"},
        {"刘䶮", 4, "刘䶮"},
        {"王小明", 1, ""},
    };
    // Each case gets its own field, f0 to f12, sized as the case says, so one appended row checks
    // them all; for example "张三丰" in 5 bytes keeps two 2-byte characters, 4 bytes, and drops the
    // third. Reading back with "F" shows that field lookups ignore letter case.
    MemTable t("ClientDataSet1");
    t.Close();
    for (size_t i = 0; i < std::size(cases); ++i)
        t.AddField("f" + std::to_string(i), cases[i].size);
    t.CreateDataSet();
    const int r = t.Append();
    for (size_t i = 0; i < std::size(cases); ++i) {
        t.SetValue(r, "f" + std::to_string(i), cases[i].value);
        EXPECT_EQ(t.Value(r, "F" + std::to_string(i)), cases[i].stored)
            << cases[i].value << " in " << cases[i].size;
    }
}

TEST(MemTable, FieldsAreDeclaredAnewAndMisuseIsAnError) {
    MemTable t("ClientDataSet5");
    t.AddField("xm", 16);
    EXPECT_THROW(t.AddField("XM", 10), ReportError);  // names ignore letter case
    EXPECT_THROW(t.Append(), ReportError);            // not created yet
    t.CreateDataSet();
    EXPECT_THROW(t.AddField("csny", 10), ReportError);
    const int r = t.Append();
    EXPECT_THROW(t.SetValue(r, "nosuch", "x"), ReportError);
    EXPECT_THROW(t.Value(r + 1, "xm"), ReportError);
    t.EmptyDataSet();
    EXPECT_EQ(t.RecordCount(), 0);
    // After Close, the fields can be declared again from scratch: the earlier "xm" is gone once
    // the new set is created.
    t.Close();
    t.AddField("csny", 10);
    t.CreateDataSet();
    EXPECT_FALSE(t.HasField("xm"));
    EXPECT_EQ(t.FieldSize("csny"), 10);
}

}  // namespace
}  // namespace pwmt
