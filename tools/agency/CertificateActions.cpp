// The local agency's certificate actions: the unit's monthly contribution
// records of pension, work injury and maternity, a person's yearly and
// monthly contributions and rights statement, the contribution voucher, and
// the sealed documents of all of them through the one export-file handler.
// The ID-list template "sfz" is a real workbook.
// Test tooling, not part of PWMT.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agency/Ac6aStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/Dictionary.h"
#include "agency/ListForms.h"
#include "agency/QueryData.h"
#include "agency/SealedFiles.h"
#include "agency/SharedWindowActions.h"
#include "foundation/TextUtil.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;
using pwmt::test::XmlRecord;

// Two digits with a leading zero, taken from the last two of n: 7 gives "07", 12 gives "12", 2025
// gives "25".
std::string Two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

// Takes UNIT_NO when the form has one and AAB001 otherwise, trimmed either way, so forms that name
// the unit only under AAB001 reach the same contributors.
std::string UnitOf(const Form& f) {
    return Trim(f["UNIT_NO"].empty() ? f["AAB001"] : f["UNIT_NO"]);
}

// The last two digits of a personal number, for made-up house and phone numbers.
std::string LastTwo(const std::string& personalNo) {
    // A number shorter than two characters comes back whole; "4401000123" gives "23".
    return personalNo.size() < 2 ? personalNo : personalNo.substr(personalNo.size() - 2);
}

// The query contributors' household address, in the unit's own city; the
// last one has none.
std::string HouseholdAddress(const std::string& unit, const Contributor& c) {
    // The unit's contributor list is fetched on every call; an empty list, or the contributor
    // whose personal number equals the last one's, gets two spaces instead of an address.
    const std::vector<Contributor> all = UnitContributors(unit);
    if (all.empty() || c.PersonalNo == all.back().PersonalNo) return "  ";
    // A contributor whose personal number ends in "07" gets the office's city and district
    // followed by "解放路07号".
    const RegionOffice office = RegionOfficeOf(unit);
    return office.City + office.District + "解放路" + LastTwo(c.PersonalNo) + "号";
}

// Keeps the unit's contributors in roster order whose ID passes IdInList against the form's IDD
// and, when NAME is given, whose name equals it exactly.
std::vector<Contributor> Matching(const Form& f) {
    std::vector<Contributor> out;
    for (const Contributor& c : UnitContributors(UnitOf(f))) {
        if (!IdInList(f["IDD"], c.Idd)) continue;
        if (!f["NAME"].empty() && f["NAME"] != c.Name) continue;
        out.push_back(c);
    }
    return out;
}

// The months from begin to end ("yyyyMM"), at most ten years of them.
std::vector<std::string> Months(const std::string& begin, const std::string& end) {
    // Both ends must be six characters; anything else, or a part stoi cannot read, gives no
    // months.
    std::vector<std::string> out;
    if (begin.size() != 6 || end.size() != 6) return out;
    int y = 0, m = 0, ey = 0, em = 0;
    try {
        y = std::stoi(begin.substr(0, 4));
        m = std::stoi(begin.substr(4));
        ey = std::stoi(end.substr(0, 4));
        em = std::stoi(end.substr(4));
    } catch (const std::exception&) {
        return out;
    }
    // Inclusive of the end month and capped at 120 entries; an end before the begin gives none.
    // "202311" to "202402" gives 202311, 202312, 202401, 202402.
    while ((y < ey || (y == ey && m <= em)) && out.size() < 120) {
        out.push_back(std::to_string(y) + Two(m));
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return out;
}

// Monthly contribution records: each contributor matched, each month asked.
Reply QueryPayments(const RecordedRequest& req, double unitRate, double personRate) {
    const Form f = ReadForm(req.Body);
    std::vector<XmlRecord> rows;
    const std::string dialing = RegionOfficeOf(UnitOf(f)).DialingCode;
    double unitTotal = 0, personTotal = 0;
    // Rows run month by month with every matching contributor inside each month: for two months
    // and contributors A and B the order is A-Jan, B-Jan, A-Feb, B-Feb.
    for (const std::string& month : Months(f["BEGINDATE"], f["ENDDATE"])) {
        for (const Contributor& c : Matching(f)) {
            // Each amount is the contributor's base times the rate; a base of 5000 at the pension
            // rates gives 800 for the unit and 400 for the person. The totals sum every row, not
            // only those on the page returned.
            const double unitAmount = c.Base * unitRate, personAmount = c.Base * personRate;
            unitTotal += unitAmount;
            personTotal += personAmount;
            // BAEAF2 drops the month's leading zero through stoi, so "202403" becomes "2024-3-1".
            // The phone is the office's dialing code, then "-8600", then the last two digits of
            // the personal number.
            rows.push_back({{"AAC002", c.Idd},
                            {"AAC003", c.Name},
                            {"BAEAF2", month.substr(0, 4) + "-" +
                                           std::to_string(std::stoi(month.substr(4))) + "-1"},
                            {"AAE005", dialing + "-8600" + LastTwo(c.PersonalNo)},
                            {"BAEAH4", Money(unitAmount)},
                            {"BAEAH5", Money(personAmount)}});
        }
    }
    std::vector<XmlElement> out =
        Page("AC10A_LIST", rows, PageOf(f["CURRENTPAGE"]), kContributionsPerPage);
    // The total element follows only a non-empty page, so an empty page carries no total.
    if (!out.empty())
        out.push_back(
            {"YLJF_TOTAL", {{"T_BAEAH4", Money(unitTotal)}, {"T_BAEAH5", Money(personTotal)}}});
    return pwmt::test::XmlReply(out);
}

// A person by ID or personal number (both given: both must match).
std::vector<Contributor> Person(const Form& f, const char* idField, const char* personalField) {
    std::vector<Contributor> out;
    const std::string id = UpperAscii(Trim(f[idField]));
    const std::string personal = Trim(f[personalField]);
    // With neither ID nor personal number the result is empty rather than every contributor. The
    // ID is trimmed and compared in upper case on both sides, so a lowercase x matches; the
    // personal number is only trimmed.
    if (id.empty() && personal.empty()) return out;
    for (const Contributor& c : UnitContributors(UnitOf(f)))
        if ((id.empty() || id == UpperAscii(c.Idd)) &&
            (personal.empty() || personal == c.PersonalNo))
            out.push_back(c);
    return out;
}

// Years 2012 to 2025; with months, the years they touch.
std::vector<int> Years(const Form& f) {
    int from = 2012, to = 2025;
    // Both dates need at least four characters to narrow the range; either alone leaves 2012 to
    // 2025. The years are clamped into that span: "201903" to "202106" gives 2019, 2020, 2021, and
    // a begin year after the end year gives none. A year stoi cannot read leaves any bound not yet
    // set at its default.
    if (f["BEGINDATE"].size() >= 4 && f["ENDDATE"].size() >= 4) {
        try {
            from = std::max(from, std::stoi(f["BEGINDATE"].substr(0, 4)));
            to = std::min(to, std::stoi(f["ENDDATE"].substr(0, 4)));
        } catch (const std::exception&) {
        }
    }
    std::vector<int> out;
    for (int y = from; y <= to; ++y) out.push_back(y);
    return out;
}

Reply QueryPersonYears(const RecordedRequest& req) {
    // One row per person per year, person by person; the base rises by 50 a year from 2012, so a
    // base of 3000 becomes 3150 for 2015 before Money formats it.
    const Form f = ReadForm(req.Body);
    std::vector<XmlElement> out;
    for (const Contributor& c : Person(f, "IDD", "AAC001"))
        for (int year : Years(f))
            out.push_back({"GRJF_LIST",
                           {{"AAC001", c.PersonalNo},
                            {"AAC002", c.Idd},
                            {"AAC003", c.Name},
                            {"AAB001", f["UNIT_NO"]},
                            {"UNIT_NAME", AgencyUnitName(UnitOf(f))},
                            {"BIEA60", std::to_string(year)},
                            {"BAEAG8", "12"},
                            {"AAB121", Money(c.Base + 50.0 * (year - 2012))},
                            {"AAE143", "1"}}});
    return pwmt::test::XmlReply(out);
}

Reply QueryRights(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    std::vector<XmlElement> out;
    // substr from position zero does not throw, so a BEGINDATE shorter than four characters is
    // used whole as the year.
    const std::string year = f["BEGINDATE"].substr(0, 4);
    // Each person gives one AC10A_LIST summary over the asked span, then twelve GRJF_LIST months
    // of the begin year, each dated the 15th: March 2024 is "20240315".
    for (const Contributor& c : Person(f, "IDD", "AAC001")) {
        out.push_back({"AC10A_LIST",
                       {{"AAC001", c.PersonalNo},
                        {"AAC002", c.Idd},
                        {"AAC003", c.Name},
                        {"AAB001", f["UNIT_NO"]},
                        {"UNIT_NAME", AgencyUnitName(UnitOf(f))},
                        {"BIEA60", "200801"},
                        {"BAC014", f["BEGINDATE"]},
                        {"BAC015", f["ENDDATE"]},
                        {"BAEAG8", "12"},
                        {"AAB121", Money(c.Base)},
                        {"AAE143", "1"}}});
        for (int m = 1; m <= 12; ++m)
            out.push_back({"GRJF_LIST",
                           {{"AAC001", c.PersonalNo},
                            {"AAC002", c.Idd},
                            {"AAC003", c.Name},
                            {"AAB001", f["UNIT_NO"]},
                            {"UNIT_NAME", AgencyUnitName(UnitOf(f))},
                            {"AAB080", year + Two(m) + "15"},
                            {"BAC014", year + Two(m)},
                            {"BAC015", year + Two(m)},
                            {"AAB122_GS", Money(c.Base)},
                            {"AAB122_SY", Money(c.Base)}}});
    }
    return pwmt::test::XmlReply(out);
}

Reply QueryVoucher(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    std::vector<XmlElement> out;
    // The voucher looks the person up by AAC002 and AAC001 rather than IDD; with no match the
    // reply is an empty list, and with several only the first is used.
    const std::vector<Contributor> found = Person(f, "AAC002", "AAC001");
    if (found.empty()) return pwmt::test::XmlReply(out);
    const Contributor& c = found.front();
    // The ADDRESS element comes from the region office of the form's unit.
    const RegionOffice office = RegionOfficeOf(UnitOf(f));
    out.push_back({"AC1A_LIST",
                   {{"AAC001", c.PersonalNo},
                    {"AAC002", c.Idd},
                    {"AAC003", c.Name},
                    {"AAC004", SexOf(c.Idd)},
                    {"AAC010", HouseholdAddress(UnitOf(f), c)},
                    {"BAEAI6", "199601"}}});
    out.push_back({"ADDRESS",
                   {{"BIAA05", office.AdminCode},
                    {"AAB004", office.Name},
                    {"AAE005", office.Phone},
                    {"AAE006", office.Address},
                    {"AAE007", office.Postcode}}});
    // Fixed totals and periods, the same whoever the person is.
    out.push_back({"YLJF_TOTAL", {{"T_BAEAG8", "214"}, {"T_BAEAH5", "45678.90"}}});
    // Three periods, the latest first.
    out.push_back({"YLJF_SJ", {{"BAC014", "201801"}, {"BAC015", "202512"}}});
    out.push_back({"YLJF_SJ", {{"BAC014", "200807"}, {"BAC015", "201712"}}});
    out.push_back({"YLJF_SJ", {{"BAC014", "200101"}, {"BAC015", "200806"}}});
    return pwmt::test::XmlReply(out);
}

// Ties each export action to the DATA_TYPE and SIGN_TYPE its request must carry and to the title
// of the document it produces.
struct SealedAction {
    const char* Action;
    const char* DataType;
    const char* SignType;
    const char* Title;
    // The fields of the request the document shows, each under its title.
    std::vector<std::pair<const char*, const char*>> Shown;
};

// Shared by the unit's monthly payment documents: pension, its merged form, work injury and
// maternity.
const std::vector<std::pair<const char*, const char*>> kUnitPayments = {
    {"UNIT_NO", "单位编号"},   {"UNIT_NAME", "单位名称"}, {"IDD", "身份证号码"}, {"NAME", "姓名"},
    {"BEGINDATE", "开始年月"}, {"ENDDATE", "截止年月"},   {"AAE140", "险种类型"}};
// Shared by the personal documents: contributions by year, by month, and the rights statement.
const std::vector<std::pair<const char*, const char*>> kPersonal = {{"UNIT_NO", "单位编号"},
                                                                    {"IDD", "身份证号码"},
                                                                    {"AAC001", "个人编号"},
                                                                    {"BEGINDATE", "开始年月"},
                                                                    {"ENDDATE", "截止年月"}};
// Shared by the two rosters, active staff and retirees.
const std::vector<std::pair<const char*, const char*>> kRoster = {
    {"AAB001", "单位编号"}, {"AAB004", "单位名称"}, {"AAC002", "身份证号码"}, {"AAC003", "姓名"}};

// Unit documents carry sign type "03" and personal ones "01"; the two pension documents share data
// type "00".
const SealedAction kSealed[] = {
    {"CREATE_YLJFMX_FILE", "00", "03", "养老保险缴费明细表", kUnitPayments},
    {"CREATE_JFFJHB_FILE", "00", "03", "养老保险缴费明细表(合并)", kUnitPayments},
    {"CREATE_GSJFMX_FILE", "01", "03", "工伤保险缴费明细表", kUnitPayments},
    {"CREATE_SYJFMX_FILE", "02", "03", "生育保险缴费明细表", kUnitPayments},
    {"CREATE_GRJFMX_FILE", "04", "01", "个人缴费明细(按年统计)", kPersonal},
    {"CREATE_GRJFMX_DETAIL_FILE", "04", "01", "个人缴费明细(按月统计)", kPersonal},
    {"CREATE_GRQYD_FILE", "04", "01", "个人权益单", kPersonal},
    {"CREATE_JFPZ_FILE",
     "03",
     "01",
     "基本养老保险参保缴费凭证",
     {{"AAB001", "单位编号"},
      {"AAC001", "个人编号"},
      {"AAC002", "身份证号码"},
      {"AAC003", "姓名"},
      {"AAC004", "性别"},
      {"AAE006", "户籍地址"},
      {"BAC014", "缴费起始年月"},
      {"BAC015", "缴费截止年月"},
      {"BAEAG8", "累计缴费月数"},
      {"BAEAH5", "个人缴费累计金额"},
      {"BAEAI6", "建立个人帐户年月"},
      {"AAB004", "社会保险经办机构"},
      {"BIAA05", "行政区划代码"},
      {"ADD", "经办机构地址"},
      {"TEL", "联系电话"},
      {"ZIP", "邮政编码"}}},
    {"CREATE_ZZRYHMC_FILE", "09", "03", "在职人员花名册", kRoster},
    {"CREATE_TXRYHMC_FILE", "09", "03", "退休人员花名册", kRoster},
};

// The sealed document: its conditions as the agency read them, one title and
// value a line as the other sealed files show theirs, a sex as its text.
Reply SealedDocument(const RecordedRequest& req, const SealedAction& a) {
    const Form f = ReadForm(req.Body);
    // A request whose DATA_TYPE or SIGN_TYPE differs from the entry's is refused with code 2007,
    // so a document cannot be produced under another action's types.
    if (f["DATA_TYPE"] != a.DataType || f["SIGN_TYPE"] != a.SignType)
        return AgencyFailure("2007", "文件类型不正确！");
    std::string text;
    // Lines follow the order of Shown; a field the form lacks is left out, but one sent empty
    // still shows its title with an empty value.
    for (const auto& [name, title] : a.Shown) {
        if (!f.Value.count(name)) continue;
        std::string value = f[name];
        // A sex code the dictionary knows is replaced by its text; an unknown code is shown as
        // sent.
        if (std::string(name) == "AAC004" && !DictionaryText("AAC004", value).empty())
            value = DictionaryText("AAC004", value);
        text += std::string(title) + "\t" + value + "\r\n";
    }
    return ExportFileReply(f, a.Action, a.Title, text, true);
}

// The ID-list template: A1 "身份证号码", two IDs from A2.
std::string IdTemplateWorkbook() {
    // The template lists the IDs of the first two contributors of unit 100200300, so that unit's
    // roster must hold at least two.
    const std::vector<Contributor> staff = UnitContributors("100200300");
    return WorkbookFileBytes({"身份证号码"}, {{staff[0].Idd}, {staff[1].Idd}});
}

void InstallCertificates(FakeAgency& agency, const RegionServerOptions&) {
    // Pension bills the unit 16% and the person 8% of the base; work injury and maternity bill the
    // unit 1% and the person nothing.
    agency.OnAction("QUERY_YLJF_INFO_PRINT",
                    [](const RecordedRequest& r) { return QueryPayments(r, 0.16, 0.08); });
    agency.OnAction("QUERY_GSJF_INFO_PRINT",
                    [](const RecordedRequest& r) { return QueryPayments(r, 0.01, 0); });
    agency.OnAction("QUERY_SYJF_INFO_PRINT",
                    [](const RecordedRequest& r) { return QueryPayments(r, 0.01, 0); });
    agency.OnAction("QUERY_GRJF_DETAIL",
                    [](const RecordedRequest& r) { return QueryPersonYears(r); });
    agency.OnAction("QUERY_GRQY_INFO_PRINT",
                    [](const RecordedRequest& r) { return QueryRights(r); });
    agency.OnAction("QUERY_YLJFPZ_INFO", [](const RecordedRequest& r) { return QueryVoucher(r); });
    // Each handler captures its own copy of the table entry, so all ten export actions share
    // SealedDocument and differ only by that entry.
    for (const SealedAction& a : kSealed)
        agency.OnAction(a.Action, [a](const RecordedRequest& r) { return SealedDocument(r, a); });
    // The workbook is built once, at install, and published under "pl" as "sfz".
    PublishDownload("pl", "sfz", IdTemplateWorkbook());
}

}  // namespace

// Registered under "certificates", which sets its place in the installers' name order.
static bool registered = RegisterInstaller("certificates", &InstallCertificates);

}  // namespace pwmt::agency
