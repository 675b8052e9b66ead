// The local agency agrees with the program and with itself: its dictionary
// knows every code the windows and batch imports write and every text they
// pick by name; every coded field it serves is in its dictionary; each
// person is once in a unit under one number; the rosters of the windows
// agree; and a batch check flags a person who already has an open
// declaration of its kind. Each region's units see their own agency, each
// person has one personal number in every action, and every sealed
// certificate is titled.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "agency/Ac6aStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/Dictionary.h"
#include "agency/HostileReplies.h"
#include "agency/Persons.h"
#include "agency/QueryData.h"
#include "agency/StaffRoster.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilFormCore.h"
#include "foundation/UnitUtilHttp.h"
#include "platform/report/PdfText.h"
#include "support/qt/LoggedInWindowTest.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Maps a dictionary type to the TUtilBasicData getter for its table and calls the getter on every
// lookup, so the table returned is the one the getter gives at that moment, after SetUp has
// reloaded the dictionary. A type not in the map, such as "AAE140", makes at() throw
// std::out_of_range, and the test fails loudly instead of reading a missing table.
const TDataTable* Table(const std::string& type) {
    // Built once, on the first call. It holds functions, not tables, so a reload of the dictionary
    // is still seen.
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

// Finds the row whose STATUS_CODE equals the code and returns its STATUS_DESC. The tests treat an
// empty result as "not in the dictionary". The lookups by text further down swap the two columns.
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

// A template, so that both the roster's own field containers and a vector of name/value pairs can
// be passed. Any range of pairs that a structured binding can split will do.
template <typename Fields>
void ExpectCodesKnown(const Fields& fields, const std::string& where) {
    for (const auto& [name, value] : fields) {
        // The coded field's name picks the dictionary type it is checked against. BAEAP1 to BAEAP7
        // all map to BAEAF1, so BAEAP3="001" is looked up as TextOf("BAEAF1", "001").
        auto type = kCodedFields.find(name);
        // Fields that carry no code are skipped, and so are empty values. An empty value means no
        // code was chosen, not an unknown one.
        if (type == kCodedFields.end() || value.empty()) continue;
        EXPECT_FALSE(TextOf(type->second, value).empty())
            << where << ": " << name << "=" << value << " is not in the dictionary";
    }
}

// Logs in through the base fixture, then replaces the program's dictionary with the one the agency
// serves. Every TextOf in these tests therefore checks the agency's dictionary.
class LocalAgency : public LoggedInWindowTest {
protected:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        // The dictionary as the program loads it from the agency.
        const auto reply = SendLogged("LocalAgency", "GET_SYSTEM_STATUS", {}, rtNested);
        // The dictionary is freed and then loaded from the reply, in that order, so the lookups
        // below read what GET_SYSTEM_STATUS returned.
        TUtilBasicData::FreeDataDictionary();
        TUtilBasicData::LoadDataDictionary(*reply);
    }
};

TEST_F(LocalAgency, KnowsEveryCodeTheWindowsAndImportsWrite) {
    // One code the program writes: where it is written, its dictionary type and the code itself.
    // Each one must resolve to non-empty text.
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
    // Each code that is written must have a description, or the window that shows it would show
    // nothing.
    for (const Written& w : written)
        EXPECT_FALSE(TextOf(w.Type, w.Code).empty()) << w.Where << ": " << w.Type << " " << w.Code;
    // The flags read as the windows tick them; the regions as the region
    // login names them.
    EXPECT_EQ(TextOf("BAEAF1", "001"), "参保缴费");
    // Beyond being known, these codes must read exactly as the windows tick them and as the region
    // login names the two regions.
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
    // The reverse lookup, from the text to the code. An empty result means a window that picks an
    // item by this text would find nothing to select.
    for (const auto& [type, text] : picked)
        EXPECT_FALSE(
            TUtilFormCore::LookupValue(Table(type), text, "STATUS_DESC", "STATUS_CODE").empty())
            << type << " " << text;
}

// For each of the two units, checks three sources of coded values: the roster in both staff
// groups, the unit's retirees, and page one of the staff list that QUERY_ZZEMP_INFO serves.
TEST_F(LocalAgency, ServesOnlyCodesItsDictionaryKnows) {
    for (const char* unit : {"100200300", "600000001"}) {
        SCOPED_TRACE(unit);
        for (auto group : {agency::StaffGroup::Active, agency::StaffGroup::Retired})
            for (const auto& m : agency::StaffRoster().Members(unit, group))
                ExpectCodesKnown(m.Fields, m.Name);
        // Retiree rows are checked in their raw field order. ExpectCodesKnown only needs pairs.
        for (const auto& r : agency::UnitRetirees(unit)) ExpectCodesKnown(r.Row, r.Name);
        // What the lists show of them, through the agency's actions.
        const auto staff =
            SendLogged("LocalAgency", "QUERY_ZZEMP_INFO",
                       {"UNIT_NO", unit, "IDD", "", "NAME", "", "CURRENTPAGE", "1"}, rtNested);
        // ASSERT stops the test here, because the loop below would dereference a missing table.
        const TDataTable* rows = staff->FindTable("AC1A_LIST");
        ASSERT_NE(rows, nullptr);
        // Each row is recast as pairs over every coded field name, so the same rule applies to
        // what the list shows. Empty values are skipped by ExpectCodesKnown.
        for (int i = 0; i < rows->Count(); ++i) {
            std::vector<std::pair<std::string, std::string>> fields;
            for (const auto& [name, type] : kCodedFields)
                fields.emplace_back(name, rows->GetRecord(i)->GetValue(name));
            ExpectCodesKnown(fields, "QUERY_ZZEMP_INFO");
        }
    }
    // The agency's unit names. The checks on other windows compare against these.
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
        // emplace returns false when the ID is already in the map, so a person listed twice fails
        // here. The map also keeps the number for the staff check further down.
        EXPECT_TRUE(numberOf.emplace(c.Idd, c.PersonalNo).second) << c.Idd << " twice";
        EXPECT_TRUE(names.insert(c.Name).second) << c.Name << " twice";
        // Personal numbers in the unit's own numbering, not stand-ins.
        EXPECT_EQ(c.PersonalNo.rfind(unit, 0), 0u) << c.Name;
        EXPECT_EQ(c.PersonalNo.find_first_not_of("0123456789"), std::string::npos) << c.Name;
        // A name containing "职工" is rejected, as well as numbers that are not all digits.
        EXPECT_EQ(c.Name.find("职工"), std::string::npos) << c.Name;
    }
    // The unit's staff are among the people of its wage statistics, under
    // their roster number.
    for (const auto& m : agency::UnitStaff(unit)) {
        // The ID employed twice is left out, because numberOf keeps one number per ID and that
        // person has two. operator[] inserts an empty number for an ID missing from the
        // contributors, so a staff member absent from the wage statistics fails with an empty
        // expected value.
        if (m.Idd != "110101197202283010") {
            EXPECT_EQ(numberOf[m.Idd], m.PersonalNo) << m.Name;
        }
    }

    // A retiree of 退休人员修改 is found by 退休人员花名册 (and 退休人员查询)
    // under the same number.
    for (const auto& m : agency::StaffRoster().Members(unit, agency::StaffGroup::Retired)) {
        // Each roster retiree is looked up by ID alone. The test asks for exactly one row carrying
        // the roster's number, the roster's name and the unit's name.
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
        // Retirees must be unique by ID, and their AAC001 values must be digits only. The set's
        // size is then checked against the declared count.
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
    // front() needs the lookup to find this person in the unit. An empty result would be undefined
    // behaviour, not a failed check.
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
    // The steps go in this order: no open change gives an empty error; a stored but unsubmitted
    // change gives kAlreadyChanging; another person is not affected; a submission waiting for its
    // decision gives the pending-review message; a decided one clears the flag.
    EXPECT_EQ(check(member.Idd), "");
    auto store = agency::Ac6aStoreOf(agency);
    const std::string serial = store->Add({{"BAEA86", "2"},
                                           {"AAB001", kUnit},
                                           {"AAC001", member.PersonalNo},
                                           {"AAC002", member.Idd},
                                           {"AAC003", member.Name}});
    EXPECT_EQ(check(member.Idd), agency::kAlreadyChanging);
    EXPECT_EQ(check(other), "");
    // The one-hour delay has to be set before Submit, so that the submission stays pending instead
    // of being decided at once.
    store->SetDecisionDelay(std::chrono::hours(1));
    EXPECT_FALSE(store->Submit(serial));
    EXPECT_EQ(check(member.Idd), "该人员已有待审核的修改信息，请勿重复申报！");
    // A zero delay lets the pending submission be decided. The check that follows must then find
    // nothing open.
    store->SetDecisionDelay(std::chrono::milliseconds(0));
    EXPECT_EQ(check(member.Idd), "");  // approved: a new change may follow
}

// An action's reply as the agency sends it, in UTF-8, for a form of ASCII
// values: every text the program would show from it.
std::string RawReply(FakeAgency& agency, const std::string& action,
                     const std::vector<std::pair<std::string, std::string>>& fields) {
    // The form body is built from the values exactly as given, with no encoding. That is why the
    // callers pass ASCII values with no '&' or '='.
    std::string body = "action=" + action;
    for (const auto& [name, value] : fields) body += "&" + name + "=" + value;
    // Posts straight to the fake agency's endpoint, which bypasses the program's own reply
    // parsing, so the test sees every byte the agency sends.
    httplib::Client client("127.0.0.1", agency.Port());
    auto reply = client.Post(FakeAgency::EndpointPath(), body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(reply && reply->status == 200) << action;
    // The reply body is GBK, and it is converted to UTF-8 so the test can search it for Chinese
    // text. On failure the check above flags it and an empty string is returned.
    return reply ? GbkToUtf8(reply->body) : std::string();
}

// Every unit sees its own region's agency: the agency code of its staff and
// contributions is the one the dictionary names after its region, and no
// reply it gets names another region's places or office.
TEST_F(LocalAgency, EachRegionsUnitsSeeTheirOwnAgency) {
    // A unit with its own region's name and agency code, and the name of the other region, which
    // its replies must never contain.
    struct Unit {
        const char* Number;
        const char* Region;
        const char* Code;
        const char* Other;
    };
    const Unit units[] = {{"100200300", "棠陵", "857100", "屿青"},
                          {"600000001", "屿青", "857600", "棠陵"}};
    // A month in the last contribution year. For a last year of 2025 this gives "202501", used as
    // both the begin and the end of the range.
    const std::string month = std::to_string(agency::ContributionYears().back()) + "01";
    for (const Unit& u : units) {
        SCOPED_TRACE(u.Number);
        // The dictionary names each agency code after its region, for example the code of 棠陵 as
        // "棠陵地区".
        EXPECT_EQ(TextOf("BIAA05", u.Code), std::string(u.Region) + "地区");
        for (const auto& m : agency::UnitStaff(u.Number))
            EXPECT_EQ(agency::FieldOf(m.Fields, "AAB034"), u.Code) << m.Name;
        const auto people = agency::UnitContributors(u.Number);

        // 养老缴费查询: the unit's records under the unit's agency code.
        const auto contributions =
            SendLogged("LocalAgency", "QUERY_YLJF_INFO",
                       {"UNIT_NO", u.Number, "IDD", "", "NAME", "", "CURRENTPAGE", "1", "BEGINDATE",
                        month, "ENDDATE", month},
                       rtNested);
        const TDataTable* rows = contributions->FindTable("AC10A_LIST");
        ASSERT_NE(rows, nullptr);
        // At least one contribution row is required, because an empty list would pass the per-row
        // check without testing anything.
        ASSERT_GT(rows->Count(), 0);
        for (int i = 0; i < rows->Count(); ++i)
            EXPECT_EQ(rows->GetRecord(i)->GetValue("AAB034"), u.Code) << i;

        // The voucher: the region's office and a household in the region.
        const auto voucher = SendLogged(
            "LocalAgency", "QUERY_YLJFPZ_INFO",
            {"AAB001", u.Number, "AAC002", people[0].Idd, "AAC001", "", "AAB034", u.Code},
            rtNested);
        const TDataTable* office = voucher->FindTable("ADDRESS");
        const TDataTable* person = voucher->FindTable("AC1A_LIST");
        // The voucher has to carry exactly one office row and exactly one person row before their
        // fields are read.
        ASSERT_TRUE(office && office->Count() == 1 && person && person->Count() == 1);
        EXPECT_EQ(office->GetRecord(0)->GetValue("AAB004"),
                  std::string(u.Region) + "市社会保险管理服务局");
        // Both the office address and the person's AAC010 must begin with the region's name.
        EXPECT_EQ(office->GetRecord(0)->GetValue("AAE006").rfind(u.Region, 0), 0u);
        EXPECT_EQ(person->GetRecord(0)->GetValue("AAC010").rfind(u.Region, 0), 0u);

        // Nothing the unit is answered names the other region.
        const std::string replies[] = {
            RawReply(agency, "QUERY_YLJFPZ_INFO",
                     {{"AAB001", u.Number}, {"AAC002", people[0].Idd}, {"AAC001", ""}}),
            RawReply(agency, "QUERY_YLJF_INFO_PRINT",
                     {{"UNIT_NO", u.Number}, {"BEGINDATE", month}, {"ENDDATE", month}}),
            RawReply(agency, "QUERY_YLJF_INFO",
                     {{"UNIT_NO", u.Number},
                      {"CURRENTPAGE", "1"},
                      {"BEGINDATE", month},
                      {"ENDDATE", month}}),
            RawReply(agency, "QUERY_LTX_INFO", {{"UNIT_NO", u.Number}, {"CURRENTPAGE", "1"}}),
            RawReply(agency, "QUERY_ZZEMP_INFO", {{"UNIT_NO", u.Number}, {"CURRENTPAGE", "1"}}),
        };
        for (const std::string& reply : replies) {
            // A reply without '<' is taken as having no markup at all. An empty reply would
            // otherwise pass the next check for free.
            EXPECT_NE(reply.find("<"), std::string::npos);
            // Only the first 2000 characters of the reply go into the failure message, to keep it
            // readable.
            EXPECT_EQ(reply.find(u.Other), std::string::npos) << reply.substr(0, 2000);
        }
    }
}

// The voucher's sex is the one the ID gives, as the roster has it: the 15th
// character of an old ID, the 17th of a new one.
TEST_F(LocalAgency, TheVoucherGivesTheSexOfTheId) {
    const struct {
        const char* Idd;
        const char* Sex;
    } cases[] = {
        {"350102750611143", "1"},     // 徐刚, 15 characters
        {"350102720315121", "1"},     // 刘洋, 15 characters
        {"110101198511204026", "2"},  // 李娜
        {"11010119900307651X", "1"},  // 张伟
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Idd);
        // SexOf is checked three ways for each ID: directly, against the roster's AAC004, and
        // against the AAC004 the voucher serves.
        EXPECT_EQ(agency::SexOf(c.Idd), c.Sex);
        const auto member = agency::UnitStaff(kUnit, c.Idd);
        ASSERT_FALSE(member.empty());
        EXPECT_EQ(agency::FieldOf(member.front().Fields, "AAC004"), c.Sex);
        const auto voucher = SendLogged(
            "LocalAgency", "QUERY_YLJFPZ_INFO",
            {"AAB001", kUnit, "AAC002", c.Idd, "AAC001", "", "AAB034", "857100"}, rtNested);
        const TDataTable* person = voucher->FindTable("AC1A_LIST");
        ASSERT_TRUE(person && person->Count() == 1);
        EXPECT_EQ(person->GetRecord(0)->GetValue("AAC004"), c.Sex);
    }
    // IDs of neither accepted shape, whether empty, too short, or 15 characters ending in a
    // letter, all give "9".
    for (const char* odd : {"", "12345", "35010275061114", "35010275061114X"})
        EXPECT_EQ(agency::SexOf(odd), "9") << odd;
}

// One person, one personal number: the entry lookup, the batch check, the
// voucher and the retiree list answer each person with the same one, for
// people insured elsewhere, staff (an old ID also in its new form),
// people who left and retirees.
TEST_F(LocalAgency, OnePersonOneNumberInEveryAction) {
    const std::string unit = "600000001";
    // back() picks the last contributor, who stands for a person who left, and the last retiree.
    // The unit must have both.
    const auto left = agency::UnitContributors(unit).back();
    const auto retiree = agency::UnitRetirees(unit).back();
    std::string retireeNo;
    // The retiree's personal number is only found in the raw row, so it is looked up by field
    // name.
    for (const auto& [field, value] : retiree.Row)
        if (field == "AAC001") retireeNo = value;
    const struct {
        std::string Name, Idd, Number;
    } people[] = {
        {"李四", "110101198805126625", "1000000102"},
        {"徐刚", "350102750611143", unit + "0012"},
        {"徐刚 (18)", agency::WithCheckCharacter("35010219750611143"), unit + "0012"},
        {"张伟", "11010119900307651x", unit + "0001"},
        {left.Name, left.Idd, left.PersonalNo},
        {retiree.Name, retiree.Idd, retireeNo},
    };
    // Collects the AAC001 values of one table in a reply. A missing table adds nothing to the set.
    const auto numbers = [](const std::unique_ptr<TDataTableList>& reply, const char* table) {
        std::set<std::string> out;
        if (const TDataTable* rows = reply->FindTable(table))
            for (int i = 0; i < rows->Count(); ++i)
                out.insert(rows->GetRecord(i)->GetValue("AAC001"));
        return out;
    };
    for (const auto& p : people) {
        SCOPED_TRACE(p.Name);
        EXPECT_EQ(agency::PersonalNumber(unit, p.Idd), p.Number);
        std::set<std::string> seen =
            numbers(SendLogged("LocalAgency", "CHECK_ADD_EMPLYEE_BY_IDD_NEW",
                               {"DWBH", unit, "IDD", p.Idd}, rtNested),
                    "RESULT_LIST");
        // The batch check alone must give exactly one number.
        EXPECT_EQ(seen.size(), 1u);
        for (const auto& more :
             {numbers(SendLogged("LocalAgency", "QUERY_ADD_EMPLOYEE_INFO_NEW",
                                 {"SFZ", p.Idd, "DWBH", unit}, rtNested),
                      "AC1A_LIST"),
              numbers(
                  SendLogged("LocalAgency", "QUERY_YLJFPZ_INFO",
                             {"AAB001", unit, "AAC002", p.Idd, "AAC001", "", "AAB034", "857600"},
                             rtNested),
                  "AC1A_LIST"),
              numbers(SendLogged("LocalAgency", "QUERY_LTX_INFO",
                                 {"UNIT_NO", unit, "IDD", p.Idd, "NAME", "", "CURRENTPAGE", "1"},
                                 rtNested),
                      "IC10A_LIST")})
            seen.insert(more.begin(), more.end());
        // The union of all four answers must be exactly the expected number. A second number from
        // any action fails here, and so does a check that found none.
        EXPECT_EQ(seen, std::set<std::string>{p.Number});
    }
}

// A key and a self-signed certificate of the test's own, to seal with.
class SealKey {
public:
    // Generates a 2048-bit RSA key and a certificate for it with serial 1, valid for one hour from
    // now and named CN "seal". The certificate is signed with SHA-256 and kept only as base64 DER;
    // the X509 object is freed, and the object owns only the key.
    SealKey() : key_(EVP_RSA_gen(2048)) {
        X509* cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key_);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("seal"), -1, -1, 0);
        // The issuer is set to the subject's own name, which together with signing by the same key
        // makes the certificate self-signed.
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key_, EVP_sha256());
        unsigned char* der = nullptr;
        // When der is null, i2d_X509 allocates the buffer itself. It is released with OPENSSL_free
        // below.
        const int n = i2d_X509(cert, &der);
        cert_ = Base64(std::string(reinterpret_cast<char*>(der), static_cast<size_t>(n)));
        OPENSSL_free(der);
        X509_free(cert);
    }
    ~SealKey() { EVP_PKEY_free(key_); }
    // Copying is deleted because the destructor frees key_, and two copies would free it twice.
    SealKey(const SealKey&) = delete;
    SealKey& operator=(const SealKey&) = delete;
    const std::string& CertBase64() const { return cert_; }
    // Signs the text with SHA-256 in two passes. The first EVP_DigestSign, with a null buffer,
    // reports the maximum size; the second writes the signature and sets the real length, which
    // the second resize keeps. If init or sizing fails, the signature stays empty and the function
    // returns base64 of nothing.
    std::string Sign(const std::string& text) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t n = 0;
        std::string signature;
        if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_) == 1 &&
            EVP_DigestSign(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(text.data()),
                           text.size()) == 1) {
            signature.resize(n);
            EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &n,
                           reinterpret_cast<const unsigned char*>(text.data()), text.size());
            signature.resize(n);
        }
        EVP_MD_CTX_free(ctx);
        return Base64(signature);
    }

private:
    static std::string Base64(const std::string& bytes) {
        // EVP_EncodeBlock writes 4 characters for every 3 bytes or part of 3, plus a terminating
        // NUL. For 5 bytes that is 4 * ((5 + 2) / 3) + 1 = 9 chars of buffer.
        std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
        // n counts the written characters without the NUL, 8 in the 5-byte example, so the resize
        // drops the terminator.
        out.resize(static_cast<size_t>(n));
        return out;
    }
    EVP_PKEY* key_;
    std::string cert_;
};

// Every sealed certificate is a titled document like the agency's other
// sealed files: each value under its title, a sex as its text, no field
// names of the request.
TEST_F(LocalAgency, EverySealedCertificateIsTitled) {
    const SealKey key;
    const std::string origin = "sealed by the test";
    const std::string id = "350102750611143";
    const std::string personal = std::string(kUnit) + "0012";
    struct Sealed {
        const char* Action;
        const char* DataType;
        const char* SignType;
        const char* Title;
        std::vector<std::string> Pairs;
        std::vector<std::string> Shown;  // patterns of the text
    };
    // Each case gives the action, its DATA_TYPE and SIGN_TYPE, the title the PDF must show, the
    // request pairs, and regex patterns. In the patterns, \s+ allows any spacing between a title
    // and its value, and the dot in 45678\.90 is escaped.
    const Sealed cases[] = {
        {"CREATE_JFPZ_FILE",
         "03",
         "01",
         "基本养老保险参保缴费凭证",
         {"AAC001", personal,
          "AAC002", id,
          "AAC003", "徐刚",
          "AAC004", "1",
          "AAE006", "棠陵市新路8号",
          "BAC014", "200101",
          "BAC015", "202512",
          "BAEAG8", "214",
          "BAEAH3", "",
          "BIAA05", "430100",
          "AAB004", "棠陵市社会保险管理服务局",
          "TEL",    "0731-88001234",
          "ADD",    "棠陵市人民中路1号",
          "ZIP",    "410005",
          "BAEAH5", "45678.90",
          "BAEAJ1", "",
          "BAEAJ3", "",
          "BAEAI6", "200101",
          "AAB001", kUnit},
         {"个人编号\\s+" + personal, "身份证号码\\s+" + id, "姓名\\s+徐刚", "性别\\s+男",
          "户籍地址\\s+棠陵市新路8号", "累计缴费月数\\s+214", "个人缴费累计金额\\s+45678\\.90",
          "社会保险经办机构\\s+棠陵市社会保险管理服务局", "邮政编码\\s+410005"}},
        {"CREATE_YLJFMX_FILE",
         "00",
         "03",
         "养老保险缴费明细表",
         {"UNIT_NO", kUnit, "UNIT_NAME", "棠陵测试单位", "IDD", id, "NAME", "徐刚", "YEAR", "",
          "BEGINDATE", "202601", "ENDDATE", "202603"},
         {"单位编号\\s+100200300", "单位名称\\s+棠陵测试单位", "身份证号码\\s+" + id,
          "开始年月\\s+202601", "截止年月\\s+202603"}},
        {"CREATE_GSJFMX_FILE",
         "01",
         "03",
         "工伤保险缴费明细表",
         {"UNIT_NO", kUnit, "UNIT_NAME", "棠陵测试单位", "IDD", "", "NAME", "", "BEGINDATE",
          "202601", "ENDDATE", "202603", "AAE140", "004"},
         {"单位编号\\s+100200300", "险种类型\\s+004"}},
        {"CREATE_GRQYD_FILE",
         "04",
         "01",
         "个人权益单",
         {"UNIT_NO", kUnit, "IDD", id, "AAC001", personal, "BEGINDATE", "202501", "ENDDATE",
          "202512"},
         {"个人编号\\s+" + personal, "开始年月\\s+202501"}},
        {"CREATE_TXRYHMC_FILE",
         "09",
         "03",
         "退休人员花名册",
         {"AAB001", kUnit, "AAB004", "棠陵测试单位", "AAC002", "", "AAC003", ""},
         {"单位编号\\s+100200300", "单位名称\\s+棠陵测试单位"}},
    };
    httplib::Client client("127.0.0.1", agency.Port());
    for (const Sealed& c : cases) {
        SCOPED_TRACE(c.Action);
        std::vector<std::string> pairs = c.Pairs;
        // Every request gets the same signing fields: the origin text, its signature, the
        // certificate, and the case's data and sign types.
        pairs.insert(pairs.end(), {"SIGN_ORIGIN_CHAR", origin, "SIGN_DATA", key.Sign(origin),
                                   "CERT_CODE", key.CertBase64(), "DATA_TYPE", c.DataType,
                                   "SIGN_TYPE", c.SignType, "REMARK", "", "FILE_NAME", ""});
        const auto reply = SendLogged("LocalAgency", c.Action, pairs, rtNested);
        const TDataTable* file = reply->FindTable("FILENAME");
        ASSERT_TRUE(file && file->Count() == 1);
        // The sealed file is fetched by the FILENAME the action returned, then written under the
        // test's home directory, because PdfText reads a file path.
        const auto got = client.Get("/sbsb/yl_downfile.jsp?t=edc&&n=" +
                                    file->GetRecord(0)->GetValue("FILENAME"));
        ASSERT_TRUE(got && got->status == 200);
        const auto path = home.File(std::string(c.Action) + ".pdf");
        std::ofstream(path, std::ios::binary) << got->body;
        const std::string text = PdfText(path.string());
        // The title must appear followed by "（电子签章）".
        EXPECT_NE(text.find(std::string(c.Title) + "（电子签章）"), std::string::npos) << text;
        for (const std::string& shown : c.Shown)
            EXPECT_TRUE(std::regex_search(text, std::regex(shown))) << shown << " in\n" << text;
        // A capital letter followed by letters, digits or underscores and then '=' would be a
        // request field name printed raw, such as "AAC003=徐刚". None may appear in the text.
        EXPECT_FALSE(std::regex_search(text, std::regex("[A-Z][A-Z0-9_]+="))) << text;
    }
}

}  // namespace

namespace {

// The entry lookup and the batch check tell one story of a person's
// pension insurance date.
TEST_F(LocalAgency, TheBatchCheckGivesTheLookupsInsuranceDate) {
    const auto dateIn = [](const std::unique_ptr<TDataTableList>& reply, const char* table) {
        const TDataTable* rows = reply->FindTable(table);
        return rows && rows->Count() > 0 ? rows->GetRecord(0)->GetValue("BAEAF2")
                                         : std::string("<none>");
    };
    for (const agency::InsuredPerson& p : agency::InsuredElsewhere()) {
        SCOPED_TRACE(p.Name);
        const std::string looked = dateIn(SendLogged("LocalAgency", "QUERY_ADD_EMPLOYEE_INFO_NEW",
                                                     {"SFZ", p.Idd, "DWBH", kUnit}, rtNested),
                                          "AC1A_LIST");
        const std::string checked = dateIn(SendLogged("LocalAgency", "CHECK_ADD_EMPLYEE_BY_IDD_NEW",
                                                      {"DWBH", kUnit, "IDD", p.Idd}, rtNested),
                                           "RESULT_LIST");
        // The batch check and the entry lookup must give the same date for each person insured
        // elsewhere, and it must be the one PensionInsuredSince gives.
        EXPECT_EQ(checked, looked);
        EXPECT_EQ(checked, agency::PensionInsuredSince(kUnit, p.Idd));
    }
    // A roster member: the roster's date.
    EXPECT_EQ(agency::PensionInsuredSince(kUnit, "11010119900307651x"), "1996-01-01");
}

// The person picker's rows carry each member's sex, as the roster has it.
TEST_F(LocalAgency, ThePickerGivesEveryMembersSex) {
    const auto reply = SendLogged("LocalAgency", "QUERY_AC1A_BY_AAB001_AND_AAC002",
                                  {"AAB001", kUnit, "AAC002", ""}, rtPlain);
    const TDataTable* rows = reply->FindTable("AC5A_LIST");
    ASSERT_NE(rows, nullptr);
    const auto staff = agency::UnitStaff(kUnit);
    // The picker must list every staff member of the unit, no more and no fewer.
    ASSERT_EQ(rows->Count(), static_cast<int>(staff.size()));
    for (int i = 0; i < rows->Count(); ++i) {
        const TDataRecord& r = *rows->GetRecord(i);
        SCOPED_TRACE(r.GetValue("AAC003"));
        // Each row's sex must be the one its ID gives and must also be known to the AAC004
        // dictionary.
        EXPECT_EQ(r.GetValue("AAC004"), agency::SexOf(r.GetValue("AAC002")));
        EXPECT_FALSE(TextOf("AAC004", r.GetValue("AAC004")).empty());
    }
}

// Fetches a page, flags a failed or non-200 answer, and returns the body, or an empty string when
// nothing came back.
std::string Get(httplib::Client& client, const std::string& path) {
    const auto got = client.Get(path);
    EXPECT_TRUE(got && got->status == 200) << path;
    return got ? got->body : std::string();
}

// The pages the print window and the navigation bar open show what their
// windows are for, from the data the agency's actions give.
TEST_F(LocalAgency, ServerPagesShowWhatTheirWindowsAreFor) {
    httplib::Client client("127.0.0.1", agency.Port());
    const std::string personal = std::string(kUnit) + "0001";
    // 个人历年缴费明细表: 张伟's two years, twelve months each.
    const std::string statement =
        Get(client, "/sbsb/lnjfDetail.jsp?sbh=11010119900307651X&idd=" + personal +
                        "&name=%E5%BC%A0%E4%BC%9F");
    // The placeholder text "本地测试页面" must not appear, only the real statement.
    EXPECT_EQ(statement.find("本地测试页面"), std::string::npos);
    // "<td class=n>24</td>" is the month count: two years of twelve months each gives 24.
    for (const std::string& shown :
         {std::string("个人历年缴费明细表"), std::string("张伟"), personal,
          std::string("11010119900307651X"), agency::AgencyUnitName(kUnit),
          std::to_string(agency::ContributionYears()[0]),
          std::to_string(agency::ContributionYears()[1]), std::string("<td class=n>24</td>")})
        EXPECT_NE(statement.find(shown), std::string::npos) << shown << "\n" << statement;
    // Someone the unit never had: said so, and the address's text is only text.
    const std::string nobody =
        Get(client, "/sbsb/lnjfDetail.jsp?sbh=%3Cb%3E&idd=" + std::string(kUnit) + "9999");
    EXPECT_NE(nobody.find("没有找到该人员的缴费记录"), std::string::npos) << nobody;
    EXPECT_EQ(nobody.find("<B>"), std::string::npos) << nobody;

    // 盖章文件查询: nothing sealed yet, then the sealed file with its link.
    const std::string unit = "100200377";
    // Before anything is sealed, the list for this unit says it has no sealed files.
    EXPECT_NE(Get(client, "/sbsb/edcList.jsp?unit_no=" + unit).find("本单位还没有盖章文件"),
              std::string::npos);
    const SealKey key;
    const std::string origin = "sealed by the test";
    const auto reply = SendLogged("LocalAgency", "CREATE_YLJFMX_FILE",
                                  {"UNIT_NO",
                                   unit,
                                   "UNIT_NAME",
                                   "棠陵测试单位",
                                   "IDD",
                                   "",
                                   "NAME",
                                   "",
                                   "YEAR",
                                   "",
                                   "BEGINDATE",
                                   "202601",
                                   "ENDDATE",
                                   "202603",
                                   "SIGN_ORIGIN_CHAR",
                                   origin,
                                   "SIGN_DATA",
                                   key.Sign(origin),
                                   "CERT_CODE",
                                   key.CertBase64(),
                                   "DATA_TYPE",
                                   "00",
                                   "SIGN_TYPE",
                                   "03",
                                   "REMARK",
                                   "",
                                   "FILE_NAME",
                                   ""},
                                  rtNested);
    const std::string file = reply->FindTable("FILENAME")->GetRecord(0)->GetValue("FILENAME");
    const std::string list = Get(client, "/sbsb/edcList.jsp?unit_no=" + unit);
    EXPECT_NE(list.find("养老保险缴费明细表"), std::string::npos) << list;
    // In the HTML, the '&' of the link's query is written as "&amp;". The anchor must close with
    // the "查看" label right after the link.
    const std::string link = "yl_downfile.jsp?t=edc&amp;n=" + file;
    ASSERT_NE(list.find(link + "\">查看</a>"), std::string::npos) << list;
    // The linked file must be a PDF, which means its body starts with "%PDF".
    EXPECT_EQ(Get(client, "/sbsb/yl_downfile.jsp?t=edc&n=" + file).rfind("%PDF", 0), 0u);
    // A different unit number, kUnit followed by "1", must not list this unit's file.
    EXPECT_EQ(Get(client, "/sbsb/edcList.jsp?unit_no=" + std::string(kUnit) + "1").find(file),
              std::string::npos);  // another unit's list

    // 单位联系方式修改: the unit's details, changed and kept; a contact
    // person is required.
    const std::string form = Get(client, "/sbsb/LogonQyxxUpdate.jsp?unit_no=" + unit);
    // The form must offer the four contact fields and a save button, and show the unit number
    // read-only.
    for (const char* field : {"name=\"lxr\"", "name=\"lxdh\"", "name=\"txdz\"", "name=\"yzbm\"",
                              "value=\"保存\"", "value=\"100200377\" readonly"})
        EXPECT_NE(form.find(field), std::string::npos) << field << "\n" << form;
    // Posts to the same page the form came from, and returns the body or an empty string.
    const auto post = [&](const std::string& body) {
        const auto got = client.Post("/sbsb/LogonQyxxUpdate.jsp?unit_no=" + unit, body,
                                     "application/x-www-form-urlencoded");
        return got ? got->body : std::string();
    };
    // The address txdz is the percent-encoded "<b>". The page read back afterwards must show it
    // escaped, as "&lt;b&gt;".
    EXPECT_NE(post("save=1&lxr=%E6%9D%8E%E4%BC%9A%E8%AE%A1&lxdh=0591-87654321&sjhm=&dzyx=&"
                   "txdz=%3Cb%3E&yzbm=350001")
                  .find("单位联系方式已保存"),
              std::string::npos);
    const std::string kept = Get(client, "/sbsb/LogonQyxxUpdate.jsp?unit_no=" + unit);
    EXPECT_NE(kept.find("value=\"李会计\""), std::string::npos) << kept;
    EXPECT_NE(kept.find("value=\"&lt;b&gt;\""), std::string::npos) << kept;
    // A post with an empty contact person is refused. The read-back below shows the earlier saved
    // contact still in place.
    EXPECT_NE(post("save=1&lxr=&lxdh=1").find("联系人和联系电话不能为空"), std::string::npos);
    EXPECT_NE(Get(client, "/sbsb/LogonQyxxUpdate.jsp?unit_no=" + unit).find("value=\"李会计\""),
              std::string::npos);
}

}  // namespace

// The switch that shows a long list: 100,000 invented additions after the
// stored ones, each a person of its own with a valid ID.
TEST(LocalAgencySwitches, ManyServesAHundredThousandValidAdditions) {
    // Every generated row must be in AC6C_LIST, have an ID that passes both the format and
    // check-digit checks, and belong to kUnit. All 100,000 IDs must differ, which the set size
    // checks.
    const auto rows = agency::ManyAdditionRows(kUnit, 100000);
    ASSERT_EQ(rows.size(), 100000u);
    std::set<std::string> ids;
    for (const auto& [table, record] : rows) {
        ASSERT_EQ(table, "AC6C_LIST");
        std::map<std::string, std::string> fields(record.begin(), record.end());
        const std::string& id = fields["AAC002"];
        ASSERT_TRUE(TUtilFormCore::CheckIdCardFormat(id) &&
                    TUtilFormCore::CheckIdCardCheckDigit(id))
            << id;
        ids.insert(id);
        ASSERT_EQ(fields["AAB001"], kUnit);
    }
    EXPECT_EQ(ids.size(), rows.size());

    FakeAgency many;
    // The switch is set only around InstallAll and removed at once, so it does not leak into later
    // tests. The test expects the switch's effect to last after it is removed.
    setenv("AGENCY_HOSTILE_REPLY", "many", 1);
    agency::InstallAll(many, {});
    unsetenv("AGENCY_HOSTILE_REPLY");
    httplib::Client client("127.0.0.1", many.Port());
    // A two-minute read timeout, because the reply carries 100,000 records.
    client.set_read_timeout(std::chrono::minutes(2));
    const auto answer = client.Post(FakeAgency::EndpointPath(),
                                    std::string("action=QUERY_AC6C&CHECK=9&UNIT_NO=") + kUnit,
                                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer && answer->status == 200);
    const std::string& reply = answer->body;
    size_t records = 0;
    // Counts the opening tags. Searching again from at + 1 moves past each match, so no tag is
    // counted twice.
    for (size_t at = reply.find("<AC6C_LIST>"); at != std::string::npos;
         at = reply.find("<AC6C_LIST>", at + 1))
        ++records;
    EXPECT_EQ(records, 100000u);
}

// The hostile file names reach the sealed files only under their switch;
// "entry" also swaps the PDF for a desktop entry.
TEST(LocalAgencySwitches, HostileNamesRenameOnlyUnderTheirSwitch) {
    struct Case {
        const char* Switch;
        const char* Name;
        std::string WantName;
        bool WantPdf;
    };
    // The cases cover each combination. With no switch, or with "held", the name is unchanged even
    // when a name is given. "name" without a name gives "x.desktop", and with a name gives that
    // name. "entry" also replaces the PDF bytes.
    const Case cases[] = {
        {nullptr, nullptr, "GRXX_1.pdf", true},
        {"held", "x.sh", "GRXX_1.pdf", true},
        {"name", nullptr, "x.desktop", true},
        {"name", "GZFJ\u202Efdp.sh", "GZFJ\u202Efdp.sh", true},
        {"entry", nullptr, "x.desktop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Switch ? c.Switch : "(none)");
        // Both variables are set just before the call and removed right after it, so each case
        // sees only its own switch and nothing carries over.
        if (c.Switch) setenv("AGENCY_HOSTILE_REPLY", c.Switch, 1);
        if (c.Name) setenv("AGENCY_HOSTILE_NAME", c.Name, 1);
        std::string name = "GRXX_1.pdf";
        std::string bytes = "%PDF-1.4\n";
        // The call renames in place and can rewrite the bytes in place. Both are read back below.
        agency::HostileSealedFile(name, bytes);
        unsetenv("AGENCY_HOSTILE_REPLY");
        unsetenv("AGENCY_HOSTILE_NAME");
        EXPECT_EQ(name, c.WantName);
        EXPECT_EQ(bytes.rfind("%PDF-", 0) == 0, c.WantPdf);
        if (!c.WantPdf) {
            // When the PDF is replaced, the new bytes must begin with "[Desktop Entry]".
            EXPECT_EQ(bytes.rfind("[Desktop Entry]", 0), 0u);
        }
    }
}
