#include <gtest/gtest.h>

#include "UnitDataModel.h"

using namespace pwmt;

namespace {
std::unique_ptr<TDataTable> TableWith(const std::string& name, const std::string& marker) {
    auto t = std::make_unique<TDataTable>(name);
    auto r = std::make_unique<TDataRecord>();
    r->SetValue("M", marker);
    t->AddRecord(std::move(r));
    return t;
}
}  // namespace

TEST(DataRecord, ValuesAreTrimmedAndNullReadsEmpty) {
    TDataRecord r;
    r.SetValue("A", "  null \t");
    r.SetValue("B", "\r\n x y \n");
    r.SetValue("C", "Null");
    r.SetValue("D", "NULLX");
    EXPECT_EQ(r.GetValue("A"), "");
    EXPECT_EQ(r.GetValue("B"), "x y");
    EXPECT_EQ(r.GetValue("C"), "");
    EXPECT_EQ(r.GetValue("D"), "NULLX");
    EXPECT_EQ(r.GetValue("missing"), "");
    EXPECT_EQ(r.FindByName("A")->Value, "null");  // stored as read
}

TEST(DataRecord, SettingAnExistingFieldReplacesItInPlace) {
    TDataRecord r;
    r.SetValue("AAC002", " 123 ");
    r.SetValue("X", "1");
    r.SetValue("aac002", "456");
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r.GetName(0), "AAC002");
    EXPECT_EQ(r.GetValue(" aac002 "), "456");
    EXPECT_EQ(r.GetName(1), "X");
}

TEST(DataTableList, FindTableTakesTheLastOfAName) {
    TDataTableList list;
    list.AddTable(TableWith("A", "first"));
    list.AddTable(TableWith("B", "b"));
    list.AddTable(TableWith("A", "second"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.FindTable("a")->GetRecord(0)->GetValue("M"), "second");
    EXPECT_EQ(list.FindTable(" B ")->GetRecord(0)->GetValue("M"), "b");
    EXPECT_EQ(list.FindTable("C"), nullptr);
}

TEST(DataTableList, UntrimmedStoredNamesAreFoundBySecondRule) {
    TDataTableList list;
    list.AddTable(TableWith(" T ", "spaced"));
    // The trimmed lookup misses " T " (stored names are not trimmed), the exact one finds it.
    EXPECT_EQ(list.FindTable("T"), nullptr);
    ASSERT_NE(list.FindTable(" t "), nullptr);
    EXPECT_EQ(list.FindTable(" t ")->GetRecord(0)->GetValue("M"), "spaced");
}

TEST(Data, SetItemReplacesTheFirstMatchAndAppendsUnderTheNameAsGiven) {
    TData<TStringObject> d;
    d.SetItem(std::make_unique<TStringObject>("1"), " K ");
    d.SetItem(std::make_unique<TStringObject>("2"), "other");
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.GetName(0), " K ");
    // " K " upper-cased is not "K", so a lookup of "k" misses it and appends.
    d.SetItem(std::make_unique<TStringObject>("3"), "k");
    EXPECT_EQ(d.Count(), 3);
    d.SetItem(std::make_unique<TStringObject>("4"), " OTHER ");
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(d.FindByName("other")->Value, "4");
}

TEST(CloneRecord, CopiesInOrderWithNullAsEmpty) {
    TDataRecord r;
    r.SetValue("X", "NULL");
    r.SetValue("Y", "y");
    auto copy = CloneRecord(r);
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->GetName(0), "X");
    EXPECT_EQ(copy->FindByName("X")->Value, "");
    EXPECT_EQ(copy->GetValue("Y"), "y");
    r.SetValue("Y", "changed");
    EXPECT_EQ(copy->GetValue("Y"), "y");
}

// Narrow lists are searched in order, wide ones through a hash: the rules
// must be the same at every width.
TEST(Data, LookupRulesHoldAtEveryWidth) {
    for (int width : {10, 300, 40000}) {
        SCOPED_TRACE(width);
        TDataRecord r;
        for (int i = 0; i < width; ++i) r.SetValue("F" + std::to_string(i), std::to_string(i));
        r.SetValue(" f5 ", "replaced");
        r.SetValue("new", "appended");
        ASSERT_EQ(r.Count(), width + 1);
        EXPECT_EQ(r.GetName(5), "F5");
        EXPECT_EQ(r.GetValue("F5"), "replaced");
        EXPECT_EQ(r.GetValue(" NEW "), "appended");
        EXPECT_EQ(r.GetValue("F" + std::to_string(width - 1)), std::to_string(width - 1));
        EXPECT_EQ(r.GetValue("F" + std::to_string(width)), "");

        // Duplicate names: a lookup takes the last, SetItem replaces the first;
        // stored names are not trimmed.
        TData<TStringObject> d;
        for (int i = 0; i < width; ++i)
            d.SetItem(std::make_unique<TStringObject>("u"), "U" + std::to_string(i));
        TDataTableList list;
        for (int i = 0; i < width; ++i) list.AddTable(TableWith("T" + std::to_string(i), "first"));
        list.AddTable(TableWith("t3", "second"));
        list.AddTable(TableWith(" S ", "spaced"));
        EXPECT_EQ(list.FindTable("T3")->GetRecord(0)->GetValue("M"), "second");
        EXPECT_EQ(list.FindTable("s"), nullptr);
        EXPECT_EQ(list.FindTable(" s ")->GetRecord(0)->GetValue("M"),
                  "spaced");  // the untrimmed rule
        list.SetItem(TableWith("T3", "set"), "t3 ");
        EXPECT_EQ(list.GetTable(3)->GetRecord(0)->GetValue("M"), "set");
        EXPECT_EQ(list.FindTable("T3")->GetRecord(0)->GetValue("M"), "second");
        EXPECT_EQ(list.Count(), width + 2);

        auto copy = CloneRecord(r);
        ASSERT_EQ(copy->Count(), r.Count());
        EXPECT_EQ(copy->GetValue("f5"), "replaced");
    }
}
