#include <gtest/gtest.h>

#include <memory>

#include "business/ActiveStaffList.h"
#include "business/AgencyCode.h"
#include "business/ListDescription.h"
#include "foundation/UnitDataModel.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilEntity.h"
#include "support/DictionaryTexts.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Every code field has its own table, the four insurance flags that of
// BAEAF1; other fields have none.
TEST(Dictionary, EachCodeFieldFindsItsTable) {
    LoadDictionaryTexts(
        {{"BAEAF1", "2", "暂停缴费"}, {"AAC004", "1", "男"}, {"AAE143", "1", "正常"}});
    EXPECT_EQ(DictionaryOf("AAC004"), &TUtilBasicData::SystemStatu_AAC004);
    EXPECT_EQ(DictionaryOf("AAE143"), &TUtilBasicData::SystemStatu_AAE143);
    for (const char* flag : {"BAEAF1", "BAEAP1", "BAEAP3", "BAEAP5", "BAEAP7"})
        EXPECT_EQ(DictionaryOf(flag), &TUtilBasicData::SystemStatu_BAEAF1) << flag;
    for (const char* plain : {"", "AAC003", "BAEAP2", "aac004", "AAC0040"})
        EXPECT_EQ(DictionaryOf(plain), nullptr) << plain;
    TUtilBasicData::FreeDataDictionary();
}

// A described list: dates reformatted, codes by the field's table (or the
// column's own), each field once even where two titles share it, the codes
// no column shows, and nothing else touched.
TEST(Dictionary, DescribedRowsFormatDatesAndTranslateCodes) {
    LoadDictionaryTexts({{"BAEAF1", "2", "暂停缴费"},
                         {"AAC004", "1", "男"},
                         {"AAE143", "1", "正常"},
                         {"AAC005", "1", "汉族"}});
    static const ListDescription d{.ListName = "AC1A_LIST",
                                   .Columns = {{"姓名"},
                                               DateColumn("出生日期", "AAC006"),
                                               CodeColumn("性别", "AAC004"),
                                               Hidden(CodeColumn("性别", "AAC004")),
                                               CodeColumn("失业参保标志", "BAEAP1"),
                                               {.Title = "民族",
                                                .Kind = ColumnKind::Code,
                                                .Field = "AAC005",
                                                .Dictionary = &TUtilBasicData::SystemStatu_AAC005}},
                                   .UnshownCodes = {"AAE143"}};
    TDataTable list("AC1A_LIST");
    auto r = std::make_unique<TDataRecord>();
    r->SetValue("AAC003", "1");
    r->SetValue("AAC006", "1980-1-2");
    r->SetValue("AAC004", "1");
    r->SetValue("BAEAP1", "2");
    r->SetValue("AAC005", "1");
    r->SetValue("AAE143", "1");
    r->SetValue("AAC012", "1");
    list.AddRecord(std::move(r));
    PrepareDescribedRows(d, &list);
    PrepareDescribedRows(d, nullptr);
    const TDataRecord& out = *list.GetRecord(0);
    EXPECT_EQ(out.GetValue("AAC003"), "1");
    EXPECT_EQ(out.GetValue("AAC006"), "1980-01-02");
    EXPECT_EQ(out.GetValue("AAC004"), "男");
    EXPECT_EQ(out.GetValue("BAEAP1"), "暂停缴费");
    EXPECT_EQ(out.GetValue("AAC005"), "汉族");
    EXPECT_EQ(out.GetValue("AAE143"), "正常");
    EXPECT_EQ(out.GetValue("AAC012"), "1");
    EXPECT_EQ(DescribedTitles(d).size(), 6u);
    EXPECT_EQ(DescribedTitles(d)[2], "性别");

    // The plain view keeps only the codes it is given.
    const ListDescription plain = PlainView(d, {"AAC004"});
    EXPECT_EQ(plain.Columns[2].Kind, ColumnKind::Code);
    EXPECT_EQ(plain.Columns[4].Kind, ColumnKind::Text);
    EXPECT_TRUE(plain.UnshownCodes.empty());
    TUtilBasicData::FreeDataDictionary();
}

// Each date and code column of the active-staff description names the field
// its title stands for in the entity table, and each code has a table.
TEST(Dictionary, ActiveStaffColumnsNameTheirTitlesFields) {
    const ListDescription& d = ActiveStaffColumns();
    int described = 0;
    for (const ListColumn& c : d.Columns) {
        if (c.Kind == ColumnKind::Text) continue;
        ++described;
        std::string field;
        EXPECT_TRUE(TUtilEntity::TitleToFieldName(d.ListName, c.Title, field)) << c.Title;
        EXPECT_EQ(field, c.Field) << c.Title;
        if (c.Kind == ColumnKind::Code) {
            EXPECT_NE(DictionaryOf(c.Field), nullptr) << c.Title;
        }
    }
    EXPECT_EQ(described, 23);
}

TEST(AgencyCode, TheUnitsFirstThreeCharacters) {
    EXPECT_EQ(NewAgencyCode("100200300"), "857100");
    EXPECT_EQ(NewAgencyCode("7"), "8577");
    EXPECT_EQ(NewAgencyCode(""), "857");
    // A character is never cut.
    EXPECT_EQ(NewAgencyCode("单位甲乙"), "857单位甲");
    EXPECT_EQ(NewAgencyCode("1单2位"), "8571单2");
}

}  // namespace
