// The local agency's batch-import part: the row check and the template.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "agency/AgencyRegistry.h"
#include "foundation/UnitUtilHttp.h"
#include "platform/workbook/Workbook.h"
#include "support/FakeAgency.h"
#include "support/TempProgramFolder.h"

namespace pwmt {
namespace {

// All agency parts are installed on the fake agency, and the settings point the program's request
// layer at its endpoint, so SendAndParseList reaches it over real HTTP.
TEST(BatchImportAgency, ChecksEveryRowInOrderAndServesTheTemplate) {
    test::TempProgramFolder home;
    test::FakeAgency agency;
    agency::RegionServerOptions options;
    options.AgencyBase = agency.BaseUrl();
    agency::InstallAll(agency, options);
    home.WriteSettings(agency.EndpointUrl());

    TDataTableList payload;
    auto table = std::make_unique<TDataTable>("DATA");
    // The first id is valid with a lower-case x. The second is too short. The third is the first
    // with an upper-case X. The reply upper-cases the first id, so the third counts as a duplicate
    // of it.
    for (const char* id : {"11010119900101002x", "12345", "11010119900101002X"}) {
        auto r = std::make_unique<TDataRecord>();
        r->SetValue("DWBH", "100200300");
        r->SetValue("IDD", id);
        table->AddRecord(std::move(r));
    }
    payload.AddTable(std::move(table));
    auto reply = TUtilHttp::SendAndParseList("CHECK_ADD_EMPLYEE_BY_IDD_NEW", payload, 0);
    const TDataTable* list = reply->FindTable("RESULT_LIST");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetRecord(0)->GetValue("AAC002"), "11010119900101002X");
    EXPECT_EQ(list->GetRecord(0)->GetValue("ERROR"), "");
    // A row that passes the check comes back with a person number.
    EXPECT_FALSE(list->GetRecord(0)->GetValue("AAC001").empty());
    EXPECT_EQ(list->GetRecord(1)->GetValue("ERROR"), "身份证号码格式不正确！");
    EXPECT_EQ(list->GetRecord(2)->GetValue("ERROR"), "导入文件中身份证号码重复！");

    // The template is fetched over plain HTTP from the fake agency's port and saved into the
    // temporary program folder. It is then read back as a workbook, where row 4, columns 10 and 11
    // hold two column titles.
    httplib::Client client("127.0.0.1", agency.Port());
    auto got = client.Get("/sbsb/yl_downfile.jsp?t=pl&&n=zyb");
    ASSERT_TRUE(got);
    ASSERT_EQ(got->status, 200);
    const auto file = home.File("zyb.xlsx");
    std::ofstream(file, std::ios::binary) << got->body;
    WorkbookReader book(file.string());
    EXPECT_EQ(book.Cell(4, 10), "工伤缴费基数");
    EXPECT_EQ(book.Cell(4, 11), "生育缴费基数");
}

}  // namespace
}  // namespace pwmt
