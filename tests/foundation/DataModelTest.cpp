#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "foundation/UnitDataModel.h"
#include "foundation/UnitParseXMLData.h"
#include "foundation/UnitUtilSystem.h"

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

// Records read into one table share their field names; each must still keep
// its own fields, order and values, and a change to one must not show in another.
TEST(TableRecordBuilder, RecordsOfATableKeepTheirOwnFields) {
    struct Field {
        const char* name;
        const char* value;
    };
    const std::vector<std::vector<Field>> records = {
        {{"A", "1"}, {"B", " 2 "}, {"C", "3"}},  {{"A", "4"}, {"C", "NULL"}},  // B missing
        {{"C", "5"}, {"A", "6"}, {"D", "7"}},     // another order, a new name
        {{"a", "8"}, {"B", "9"}, {"A", "10"}},    // same name again, another case
        {{"A", "11"}, {"B", "12"}, {"C", "13"}},  // back to the first shape
    };
    TableRecordBuilder builder;
    builder.BeginTable();
    TDataTable table("T");
    for (const auto& fields : records) {
        builder.BeginRecord();
        for (const Field& f : fields) builder.Set(f.name, f.value, f.name);
        table.AddRecord(builder.TakeRecord());
    }
    ASSERT_EQ(table.Count(), 5);
    struct Expected {
        std::vector<std::string> names, values;
    };
    const Expected expected[] = {
        {{"A", "B", "C"}, {"1", "2", "3"}},    {{"A", "C"}, {"4", "NULL"}},
        {{"C", "A", "D"}, {"5", "6", "7"}},    {{"a", "B"}, {"10", "9"}},
        {{"A", "B", "C"}, {"11", "12", "13"}},
    };
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        const TDataRecord& rec = *table.GetRecord(r);
        const Expected& e = expected[r];
        ASSERT_EQ(rec.Count(), static_cast<int>(e.names.size()));
        for (int f = 0; f < rec.Count(); ++f) {
            EXPECT_EQ(rec.GetName(f), e.names[static_cast<size_t>(f)]);
            EXPECT_EQ(rec.GetObject(f)->Value, e.values[static_cast<size_t>(f)]);
            EXPECT_EQ(rec.FindByName(" " + e.names[static_cast<size_t>(f)] + " "),
                      rec.GetObject(f));
        }
    }
    EXPECT_EQ(table.GetRecord(1)->GetValue("B"), "");
    EXPECT_EQ(table.GetRecord(1)->GetValue("c"), "");  // "NULL"
    EXPECT_EQ(table.GetRecord(3)->GetValue("A"), "10");
    EXPECT_EQ(table.GetRecord(0)->GetValue("D"), "");

    // Changing one record (a new field, a replaced one) leaves the others as they were.
    TDataRecord& second = *table.GetRecord(1);
    second.SetValue("b", "new");
    second.SetValue("a", "changed");
    second.SetValue("E", "e");
    EXPECT_EQ(second.Count(), 4);
    EXPECT_EQ(second.GetName(2), "b");
    EXPECT_EQ(second.GetValue("A"), "changed");
    for (int r : {0, 2, 3, 4}) {
        const TDataRecord& other = *table.GetRecord(r);
        EXPECT_EQ(other.Count(), static_cast<int>(expected[r].names.size())) << r;
        EXPECT_EQ(other.GetValue("E"), "") << r;
    }
    EXPECT_EQ(table.GetRecord(0)->GetValue("B"), "2");
    EXPECT_EQ(table.GetRecord(0)->GetValue("A"), "1");

    // A copy outlives its table and can still grow.
    auto copy = CloneRecord(*table.GetRecord(2));
    auto last = CloneRecord(*table.GetRecord(4));
    table.AddRecord(std::make_unique<TDataRecord>());  // the table is still usable
    { TDataTable gone = std::move(table); }
    copy->SetValue("F", "f");
    EXPECT_EQ(copy->Count(), 4);
    EXPECT_EQ(copy->GetName(1), "A");
    EXPECT_EQ(copy->GetValue("D"), "7");
    EXPECT_EQ(copy->GetValue("f"), "f");
    EXPECT_EQ(last->GetValue("C"), "13");
    EXPECT_THROW(copy->GetName(4), std::out_of_range);
    EXPECT_THROW(copy->GetObject(-1), std::out_of_range);
}

// The key only speeds the name up: a key met again with another name (a
// reader whose names are not interned) must not give the wrong name, and a
// new table starts with names of its own.
TEST(TableRecordBuilder, KeysNeverDecideTheName) {
    TableRecordBuilder builder;
    builder.BeginTable();
    char buffer[8] = "X";
    builder.BeginRecord();
    builder.Set(buffer, "1", buffer);
    auto first = builder.TakeRecord();
    std::strcpy(buffer, "Y");
    builder.BeginRecord();
    builder.Set(buffer, "2", buffer);
    auto second = builder.TakeRecord();
    EXPECT_EQ(first->GetName(0), "X");
    EXPECT_EQ(second->GetName(0), "Y");
    EXPECT_EQ(second->GetValue("X"), "");

    builder.BeginTable();
    builder.BeginRecord();
    EXPECT_EQ(builder.TakeRecord(), nullptr);  // no field, no record
    builder.BeginRecord();
    builder.Set("Z", "3");
    auto third = builder.TakeRecord();
    ASSERT_EQ(third->Count(), 1);
    EXPECT_EQ(third->GetName(0), "Z");
    EXPECT_EQ(first->GetValue("X"), "1");
}

// Wide records in an order of their own (a hostile reply) keep every rule.
TEST(TableRecordBuilder, WideRecordsInTheirOwnOrder) {
    constexpr int kWidth = 3000;
    TableRecordBuilder builder;
    builder.BeginTable();
    std::vector<std::unique_ptr<TDataRecord>> rows;
    for (int r = 0; r < 3; ++r) {
        builder.BeginRecord();
        for (int i = 0; i < kWidth; ++i) {
            const int f = r == 1 ? kWidth - 1 - i : i;  // the second one backwards
            const std::string name = "F" + std::to_string(f);
            builder.Set(name, std::to_string(f * 10 + r));
        }
        rows.push_back(builder.TakeRecord());
    }
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(rows[static_cast<size_t>(r)]->Count(), kWidth);
        TDataRecord& rec = *rows[static_cast<size_t>(r)];
        for (int f = 0; f < kWidth; f += 97)
            EXPECT_EQ(rec.GetValue("f" + std::to_string(f)), std::to_string(f * 10 + r));
        EXPECT_EQ(rec.GetName(0), r == 1 ? "F" + std::to_string(kWidth - 1) : "F0");
        rec.SetValue("F5", "five");
        rec.SetValue("NEW", "n");
        EXPECT_EQ(rec.Count(), kWidth + 1);
        EXPECT_EQ(rec.GetValue("f5"), "five");
        EXPECT_EQ(rec.GetName(kWidth), "NEW");
    }
}

// Records read from a reply are views into their table's store: changed by
// hand, translated, moved out or cloned, each keeps its values whole, and
// nothing a record holds depends on the reply staying alive.
TEST(TableStore, RecordsOfAReplyKeepTheirValuesWhateverIsDoneToThem) {
    TParseXMLData reader;
    std::string inner = "<status>SUCCESS</status>";
    for (int i = 0; i < 300; ++i)
        inner += "<A><ID>" + std::to_string(i) + "</ID><SEX>" + std::to_string(i % 2 + 1) +
                 "</SEX><NAME> 张" + std::string(static_cast<size_t>(i % 40), 'x') + " </NAME></A>";
    auto reply =
        reader.ParseXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>" + inner + "</root>");
    TDataTable* table = reply->FindTable("A");
    ASSERT_EQ(table->Count(), 300);
    TUtilSystem::ReplaceFieldValues(table, "SEX", {"1", "2"}, {" 男 ", "女"});
    table->GetRecord(5)->SetValue("name", "李四");    // in place
    table->GetRecord(6)->SetValue("REMARK", " 新 ");  // appended: the record takes its own values
    table->GetRecord(6)->SetValue("ID", "six");
    auto moved = std::make_unique<TDataRecord>(std::move(*table->GetRecord(7)));
    EXPECT_EQ(table->GetRecord(7)->Count(), 0);
    std::vector<std::unique_ptr<TDataRecord>> clones;
    for (int i = 0; i < table->Count(); ++i) clones.push_back(CloneRecord(*table->GetRecord(i)));
    const auto expectRecord = [](const TDataRecord& r, int i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.GetValue("SEX"), i % 2 ? "女" : "男");
        if (i == 5) {
            EXPECT_EQ(r.GetValue("NAME"), "李四");
        } else {
            EXPECT_EQ(r.GetValue("NAME"), "张" + std::string(static_cast<size_t>(i % 40), 'x'));
        }
        EXPECT_EQ(r.GetValue("ID"), i == 6 ? "six" : std::to_string(i));
        EXPECT_EQ(r.GetValue("REMARK"), i == 6 ? "新" : "");
        EXPECT_EQ(r.Count(), i == 6 ? 4 : 3);
    };
    for (int i = 0; i < 300; ++i)
        if (i != 7) expectRecord(*table->GetRecord(i), i);
    reply.reset();  // the table, its store and the pairs' texts' other owners are gone
    expectRecord(*moved, 7);
    for (int i = 0; i < 300; ++i)
        if (i != 7) expectRecord(*clones[static_cast<size_t>(i)], i);
    EXPECT_EQ(moved->GetObject(1)->Value, "女");
    moved->SetValue("SEX", "未知");
    EXPECT_EQ(moved->GetValue("sex"), "未知");
}
