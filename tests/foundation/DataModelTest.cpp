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
