// The local agency agrees with the program and with itself: its dictionary
// knows every code the windows and batch imports write and every text they
// pick by name; every coded field it serves is in its dictionary; each
// person is once in a unit under one number; the rosters of the windows
// agree; and a batch check flags a person who already has an open
// declaration of its kind.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "agency/Ac6aStore.h"
#include "agency/Dictionary.h"
#include "agency/QueryData.h"
#include "agency/StaffRoster.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilFormCore.h"
#include "foundation/UnitUtilHttp.h"
#include "support/qt/LoggedInWindowTest.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

const TDataTable* Table(const std::string& type) {
    static const std::map<std::string, std::function<TDataTable*()>> getters = {
        {"AAC004", &TUtilBasicData::SystemStatu_AAC004},
        {"AAC005", &TUtilBasicData::SystemStatu_AAC005},
        {"AAC011", &TUtilBasicData::SystemStatu_AAC011},
        {"AAC012", &TUtilBasicData::SystemStatu_AAC012},
        {"BAEAF7", &TUtilBasicData::SystemStatu_BAEAF7},
        {"AAC013", &TUtilBasicData::SystemStatu_AAC013},
        {"AAC014", &TUtilBasicData::SystemStatu_AAC014},
        {"AAC015", &TUtilBasicData::SystemStatu_AAC015},
        {"AAC020", &TUtilBasicData::SystemStatu_AAC020},
        {"AAC009", &TUtilBasicData::SystemStatu_AAC009},
        {"AAC017", &TUtilBasicData::SystemStatu_AAC017},
        {"BAEAF1", &TUtilBasicData::SystemStatu_BAEAF1},
        {"AAC008", &TUtilBasicData::SystemStatu_AAC008},
        {"AAB033", &TUtilBasicData::SystemStatu_AAB033},
        {"BIAA05", &TUtilBasicData::SystemStatu_BIAA05},
        {"BAEAI3", &TUtilBasicData::SystemStatu_BAEAI3},
        {"AAE161", &TUtilBasicData::SystemStatu_AAE161},
        {"AIC161", &TUtilBasicData::SystemStatu_AIC161},
        {"BAEAN0", &TUtilBasicData::SystemStatu_BAEAN0},
        {"AAE116", &TUtilBasicData::SystemStatu_AAE116},
        {"AAE143", &TUtilBasicData::SystemStatu_AAE143},
    };
    return getters.at(type)();
}

std::string TextOf(const std::string& type, const std::string& code) {
    return TUtilFormCore::LookupValue(Table(type), code, "STATUS_CODE", "STATUS_DESC");
}

// The dictionary type of each coded field the agency serves.
const std::map<std::string, std::string> kCodedFields = {
    {"AAC004", "AAC004"}, {"AAC005", "AAC005"}, {"AAC011", "AAC011"}, {"AAC012", "AAC012"},
    {"BAEAF7", "BAEAF7"}, {"AAC013", "AAC013"}, {"AAC014", "AAC014"}, {"AAC015", "AAC015"},
    {"AAC020", "AAC020"}, {"AAC009", "AAC009"}, {"AAC017", "AAC017"}, {"BAEAF1", "BAEAF1"},
    {"BAEAP1", "BAEAF1"}, {"BAEAP3", "BAEAF1"}, {"BAEAP5", "BAEAF1"}, {"BAEAP7", "BAEAF1"},
    {"AAC008", "AAC008"}, {"AAB033", "AAB033"}, {"BIAA05", "BIAA05"}, {"BAEAI3", "BAEAI3"},
    {"AIC161", "AIC161"}, {"BAEAN0", "BAEAN0"}, {"AAE116", "AAE116"}};

template <typename Fields>
void ExpectCodesKnown(const Fields& fields, const std::string& where) {
    for (const auto& [name, value] : fields) {
        auto type = kCodedFields.find(name);
        if (type == kCodedFields.end() || value.empty()) continue;
        EXPECT_FALSE(TextOf(type->second, value).empty())
            << where << ": " << name << "=" << value << " is not in the dictionary";
    }
}

class LocalAgency : public LoggedInWindowTest {
protected:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        // The dictionary as the program loads it from the agency.
        const auto reply = SendLogged("LocalAgency", "GET_SYSTEM_STATUS", {}, rtNested);
        TUtilBasicData::FreeDataDictionary();
        TUtilBasicData::LoadDataDictionary(*reply);
    }
};

TEST_F(LocalAgency, KnowsEveryCodeTheWindowsAndImportsWrite) {
    struct Written {
        const char* Where;
        const char* Type;
        const char* Code;
    };
    const Written written[] = {
        {"entry windows: 工伤/生育保险 ticked (BAEAP3, BAEAP5)", "BAEAF1", "001"},
        {"entry windows: 工伤/生育保险 unticked (BAEAP3, BAEAP5)", "BAEAF1", "000"},
        {"first-enrolment import: 养老参保标志", "BAEAF1", "001"},
        {"first-enrolment import: 工作状态", "AAC008", "001"},
        {"first-enrolment record: 专业技术职称 not chosen", "AAC014", "999"},
        {"first-enrolment record: 工人技术等级 not chosen", "AAC015", "999"},
        {"first-enrolment record: 行政职务级别 not chosen", "AAC020", "999"},
        {"first-enrolment import: farmer-worker post", "BAEAF7", "004"},
        {"first-enrolment import: farmer identity", "AAC012", "002"},
        {"first-enrolment import: rural household", "AAC009", "002"},
        {"addition import: insured", "BAEAF1", "001"},
        {"change lists: 未参保 filter", "BAEAF1", "000"},
        {"change lists: 参保缴费 filter", "BAEAF1", "001"},
        {"change lists: 暂停缴费 filter", "BAEAF1", "002"},
        {"change lists: 终止参保 filter", "BAEAF1", "003"},
        {"retiree lists: retirees only", "AAC008", "002"},
        {"first enrolment of unit 100200300: 社保机构代码", "BIAA05", "857100"},
        {"first enrolment of unit 600000001: 社保机构代码", "BIAA05", "857600"},
    };
    for (const Written& w : written)
        EXPECT_FALSE(TextOf(w.Type, w.Code).empty()) << w.Where << ": " << w.Type << " " << w.Code;
    // The flags read as the windows tick them; the regions as the region
    // login names them.
    EXPECT_EQ(TextOf("BAEAF1", "001"), "参保缴费");
    EXPECT_EQ(TextOf("BAEAF1", "000"), "未参保");
    EXPECT_EQ(TextOf("BIAA05", "857100"), "棠陵地区");
    EXPECT_EQ(TextOf("BIAA05", "857600"), "屿青地区");

    // The texts the windows choose items by.
    const std::pair<const char*, const char*> picked[] = {{"AAC005", "汉族"},
                                                          {"AAC013", "城镇合同制职工"},
                                                          {"AAC020", "无"},
                                                          {"AAC009", "城镇（非农业户口）"},
                                                          {"AAC009", "农村（农业户口）"},
                                                          {"BAEAF1", "参保缴费"},
                                                          {"BAEAF1", "未参保"},
                                                          {"AAC008", "在职"},
                                                          {"AAB033", "税务征收"},
                                                          {"BAEAF7", "农民工"},
                                                          {"AAC012", "农民"},
                                                          {"AAE161", "解除劳动关系(含调动)"},
                                                          {"AAC004", "男"},
                                                          {"AAC004", "女"}};
    for (const auto& [type, text] : picked)
        EXPECT_FALSE(
            TUtilFormCore::LookupValue(Table(type), text, "STATUS_DESC", "STATUS_CODE").empty())
            << type << " " << text;
}

TEST_F(LocalAgency, ServesOnlyCodesItsDictionaryKnows) {
    for (const char* unit : {"100200300", "600000001"}) {
        SCOPED_TRACE(unit);
        for (auto group : {agency::StaffGroup::Active, agency::StaffGroup::Retired})
            for (const auto& m : agency::StaffRoster().Members(unit, group))
                ExpectCodesKnown(m.Fields, m.Name);
        for (const auto& r : agency::UnitRetirees(unit)) ExpectCodesKnown(r.Row, r.Name);
        // What the lists show of them, through the agency's actions.
        const auto staff =
            SendLogged("LocalAgency", "QUERY_ZZEMP_INFO",
                       {"UNIT_NO", unit, "IDD", "", "NAME", "", "CURRENTPAGE", "1"}, rtNested);
        const TDataTable* rows = staff->FindTable("AC1A_LIST");
        ASSERT_NE(rows, nullptr);
        for (int i = 0; i < rows->Count(); ++i) {
            std::vector<std::pair<std::string, std::string>> fields;
            for (const auto& [name, type] : kCodedFields)
                fields.emplace_back(name, rows->GetRecord(i)->GetValue(name));
            ExpectCodesKnown(fields, "QUERY_ZZEMP_INFO");
        }
    }
    EXPECT_EQ(agency::AgencyUnitName("600000001"), "屿青测试单位");
    EXPECT_EQ(agency::AgencyUnitName("100200300"), "棠陵测试单位");
}

// Each person once per unit under one number (赵军, 110101197202283010,
// employed twice, is the one deliberate exception of the staff roster), and
// the lists of the windows agree with each other.
TEST_F(LocalAgency, RostersAgreeAcrossTheWindows) {
    const std::string unit = "600000001";
    const auto contributors = agency::UnitContributors(unit);
    std::map<std::string, std::string> numberOf;
    std::set<std::string> names;
    for (const auto& c : contributors) {
        EXPECT_TRUE(numberOf.emplace(c.Idd, c.PersonalNo).second) << c.Idd << " twice";
        EXPECT_TRUE(names.insert(c.Name).second) << c.Name << " twice";
        // Personal numbers in the unit's own numbering, not stand-ins.
        EXPECT_EQ(c.PersonalNo.rfind(unit, 0), 0u) << c.Name;
        EXPECT_EQ(c.PersonalNo.find_first_not_of("0123456789"), std::string::npos) << c.Name;
        EXPECT_EQ(c.Name.find("职工"), std::string::npos) << c.Name;
    }
    // The unit's staff are among the people of its wage statistics, under
    // their roster number.
    for (const auto& m : agency::UnitStaff(unit)) {
        if (m.Idd != "110101197202283010") {
            EXPECT_EQ(numberOf[m.Idd], m.PersonalNo) << m.Name;
        }
    }

    // A retiree of 退休人员修改 is found by 退休人员花名册 (and 退休人员查询)
    // under the same number.
    for (const auto& m : agency::StaffRoster().Members(unit, agency::StaffGroup::Retired)) {
        const auto reply =
            SendLogged("LocalAgency", "QUERY_LTX_INFO",
                       {"UNIT_NO", unit, "IDD", m.Idd, "NAME", "", "CURRENTPAGE", "1"}, rtNested);
        const TDataTable* rows = reply->FindTable("IC10A_LIST");
        ASSERT_NE(rows, nullptr) << m.Name;
        ASSERT_EQ(rows->Count(), 1) << m.Name;
        EXPECT_EQ(rows->GetRecord(0)->GetValue("AAC001"), m.PersonalNo);
        EXPECT_EQ(rows->GetRecord(0)->GetValue("AAC003"), m.Name);
        EXPECT_EQ(rows->GetRecord(0)->GetValue("AAB004"), "屿青测试单位");
    }
    std::set<std::string> retirees;
    for (const auto& r : agency::UnitRetirees(unit)) {
        EXPECT_TRUE(retirees.insert(r.Idd).second) << r.Idd << " twice";
        for (const auto& [field, value] : r.Row) {
            if (field == "AAC001") {
                EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << r.Name;
            }
        }
    }
    EXPECT_EQ(static_cast<int>(retirees.size()), agency::kRetireeCount);
}

// A re-import after an interrupted upload: the persons with an open change
// come back refused instead of being stored twice.
TEST_F(LocalAgency, ChangeBatchCheckFlagsAnOpenChange) {
    const auto member = agency::UnitStaff(kUnit, "11010119900307651X").front();
    // One person a request: the request's pairs carry each name once.
    auto check = [&](const std::string& id) {
        const auto reply = SendLogged("LocalAgency", "CHECK_UPDATE_EMPLYEE_PL",
                                      {"DWBH", kUnit, "IDD", id, "AAE007", "350001"}, rtNested);
        const TDataTable* rows = reply->FindTable("RESULT_LIST");
        EXPECT_TRUE(rows && rows->Count() == 1);
        return rows && rows->Count() > 0 ? rows->GetRecord(0)->GetValue("ERROR") : "<none>";
    };
    const std::string other = "110101198511204026";
    EXPECT_EQ(check(member.Idd), "");
    auto store = agency::Ac6aStoreOf(agency);
    const std::string serial = store->Add({{"BAEA86", "2"},
                                           {"AAB001", kUnit},
                                           {"AAC001", member.PersonalNo},
                                           {"AAC002", member.Idd},
                                           {"AAC003", member.Name}});
    EXPECT_EQ(check(member.Idd), agency::kAlreadyChanging);
    EXPECT_EQ(check(other), "");
    store->SetDecisionDelay(std::chrono::hours(1));
    EXPECT_FALSE(store->Submit(serial));
    EXPECT_EQ(check(member.Idd), "该人员已有待审核的修改信息，请勿重复申报！");
    store->SetDecisionDelay(std::chrono::milliseconds(0));
    EXPECT_EQ(check(member.Idd), "");  // approved: a new change may follow
}

}  // namespace
