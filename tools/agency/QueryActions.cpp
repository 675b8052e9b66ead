// The local agency's query actions: the unit's retirees, its pension
// contribution records, the yearly wage statistics with the posting
// breakdown and its confirmations.
// Test tooling, not part of PWMT.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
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
#include "agency/StaffRoster.h"
#include "agency/XlsFile.h"
#include "foundation/TextUtil.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;
using pwmt::test::XmlRecord;

// Keeps the retirees of the trimmed unit whose ID passes IdInList and, when NAME is given, whose
// name matches exactly. The survivors are paged by CURRENTPAGE.
Reply QueryRetirees(const StaffRoster& roster, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    std::vector<XmlRecord> rows;
    for (const Retiree& r : UnitRetirees(Trim(f["UNIT_NO"]), roster)) {
        if (!IdInList(f["IDD"], r.Idd)) continue;
        if (!f["NAME"].empty() && r.Name != f["NAME"]) continue;
        rows.push_back(r.Row);
    }
    return pwmt::test::XmlReply(
        Page("IC10A_LIST", rows, PageOf(f["CURRENTPAGE"]), kRetireesPerPage));
}

// The contribution records of a filter (IDs, name, months yyyyMM), a page
// of 30 with the totals of the whole query.
Reply QueryContributions(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    // The bounds are yyyyMM strings compared as text, which orders months of equal length
    // correctly. An empty bound leaves that side open.
    const std::string begin = f["BEGINDATE"], end = f["ENDDATE"];
    const std::vector<Contributor> people = UnitContributors(f["UNIT_NO"]);
    std::vector<XmlRecord> rows;
    // The totals run over every matching record, not just the page returned.
    double unit = 0, person = 0, total = 0, transfer = 0, months = 0, bases = 0;
    for (const Contribution& c : UnitContributions(people, f["UNIT_NO"])) {
        if (!IdInList(f["IDD"], c.Person->Idd)) continue;
        if (!f["NAME"].empty() && c.Person->Name != f["NAME"]) continue;
        if ((!begin.empty() && c.Month < begin) || (!end.empty() && c.Month > end)) continue;
        rows.push_back(c.Row);
        unit += c.UnitAmount;
        person += c.PersonAmount;
        total += c.Total;
        transfer += c.Transfer;
        months += 1;
        // A person's base is added once per matching month, so the base total is a sum of monthly
        // bases: a base of 5000 over 3 months adds 15000.
        bases += c.Person->Base;
    }
    std::vector<XmlElement> out =
        Page("AC10A_LIST", rows, PageOf(f["CURRENTPAGE"]), kContributionsPerPage);
    // The totals element is appended only when the requested page holds rows; a page past the end
    // gets neither rows nor totals.
    if (!out.empty())
        out.push_back({"YLJF_TOTAL",
                       {{"T_BAEAH4", Money(unit)},
                        {"T_BAEAH5", Money(person)},
                        {"T_BAEAH3", Money(total)},
                        {"T_AKC082", Money(transfer)},
                        {"T_BAEAG8", std::to_string(static_cast<int>(months))},
                        {"T_AAB121", Money(bases)},
                        {"T_AAB122", Money(bases)}}});
    return pwmt::test::XmlReply(out);
}

// The year of a yyyyMM or yyyymmdd text. Shorter text, or a non-numeric start, gives 0.
int YearOf(const std::string& month) {
    return month.size() >= 4 ? std::atoi(month.substr(0, 4).c_str()) : 0;
}

// The wage statistics of a year, 25 a page, with the year's totals.
Reply QueryStatistics(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const std::vector<Contributor> people = UnitContributors(f["UNIT_NO"]);
    std::vector<XmlRecord> rows;
    double normal = 0, policy = 0, other = 0;
    // The year comes from BEGINDATE and the page from CURRENT_PAGE, unlike the CURRENTPAGE field
    // of the contribution query.
    for (const WageStatistic& s : YearStatistics(people, YearOf(f["BEGINDATE"]))) {
        rows.push_back(s.Row);
        normal += s.Normal;
        policy += s.Policy;
        other += s.Other;
    }
    std::vector<XmlElement> out =
        Page("AC10A_LIST", rows, PageOf(f["CURRENT_PAGE"]), kStatisticsPerPage);
    // The totals cover the whole year and again come only with a non-empty page.
    if (!out.empty())
        out.push_back(
            {"YLJF_TOTAL",
             {{"AAB121", Money(normal)}, {"AAB121_Z", Money(policy)}, {"AAB121_Q", Money(other)}}});
    return pwmt::test::XmlReply(out);
}

// The year's statistics as a workbook on the download server, by name.
Reply CreateStatisticsFile(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const std::vector<Contributor> people = UnitContributors(f["UNIT_NO"]);
    std::vector<std::vector<std::string>> rows;
    // Here the year comes from the YEAR field. Each row keeps only the values of s.Row, in the
    // order of its fields, under the eight fixed headings.
    for (const WageStatistic& s : YearStatistics(people, std::atoi(f["YEAR"].c_str()))) {
        std::vector<std::string> row;
        for (const auto& [name, value] : s.Row) row.push_back(value);
        rows.push_back(std::move(row));
    }
    // A year without statistics fails with 3001 and publishes nothing.
    if (rows.empty()) return AgencyFailure("3001", "没有该年度的缴费数据！");
    // A process-wide counter makes each file name unique, even for repeated requests for one unit
    // and year: JFFJ_<unit>_<year>_1.xls, then _2.
    static std::atomic<int> serial{0};
    const std::string name =
        "JFFJ_" + f["UNIT_NO"] + "_" + f["YEAR"] + "_" + std::to_string(++serial) + ".xls";
    PublishDownload(
        "", name,
        XlsFileBytes({"公民身份证号码", "姓名", "正常实缴工资基数", "正常实缴月数",
                      "政策性补缴基数", "政策性补缴月数", "其它补缴基数", "其它补缴月数"},
                     rows));
    // The reply carries only the name; the workbook itself is fetched from the download server.
    return pwmt::test::XmlReply({{"FILENAME", {{"FILENAME", name}}}});
}

// The page of the statistics that holds a person: by ID first, else by name.
Reply StatisticsRowPage(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const std::vector<Contributor> people = UnitContributors(f["UNIT_NO"]);
    const std::vector<WageStatistic> rows = YearStatistics(people, YearOf(f["BEGINDATE"]));
    int page = 0;
    // Stops at the first row that matches either the upper-cased AAC002 or the exact AAC003. With
    // 25 rows a page, row index 30 gives 30/25 + 1 = 2; no match leaves page 0.
    for (size_t i = 0; i < rows.size() && page == 0; ++i) {
        const bool id = !f["AAC002"].empty() && UpperAscii(f["AAC002"]) == rows[i].Person->Idd;
        const bool name = !f["AAC003"].empty() && f["AAC003"] == rows[i].Person->Name;
        if (id || name) page = static_cast<int>(i) / kStatisticsPerPage + 1;
    }
    return pwmt::test::XmlReply({{"CURRENT_PAGE", {{"CURRENT_PAGE", std::to_string(page)}}}});
}

// The yearly confirmations of the units: seeded with an approved and a
// refused year, then those the units send ("1" until audited).
struct Confirmation {
    std::string Status, Note, Date;
};
// Keeps each unit's year statuses behind one mutex. Of returns a copy, so callers read it without
// holding the lock.
class Confirmations {
public:
    std::map<std::string, Confirmation> Of(const std::string& unit) {
        std::lock_guard lock(mutex_);
        return Seeded(unit);
    }
    void Store(const std::string& unit, const std::string& year, Confirmation c) {
        std::lock_guard lock(mutex_);
        Seeded(unit)[year] = std::move(c);
    }

private:
    // Must be called with mutex_ held. The first mention of a unit seeds two years relative to
    // ContributionYears()[0]: two years before it as approved ("2") and one year before it as
    // refused ("3").
    std::map<std::string, Confirmation>& Seeded(const std::string& unit) {
        auto [it, fresh] = units_.try_emplace(unit);
        if (fresh) {
            const int year = ContributionYears()[0];
            it->second[std::to_string(year - 2)] = {"2", "记账完成", AgencyToday()};
            it->second[std::to_string(year - 1)] = {"3", "缴费基数与台账不符，请核对后重新确认",
                                                    AgencyToday()};
        }
        return it->second;
    }
    std::mutex mutex_;
    // Years are string keys, so ConfirmationList iterates them in ascending order for four-digit
    // years.
    std::map<std::string, std::map<std::string, Confirmation>> units_;
};

Reply ConfirmationStatus(Confirmations& store, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const auto all = store.Of(f["UNIT_NO"]);
    auto it = all.find(f["YEAR"]);
    // A year without a record gives an empty reply rather than a failure.
    if (it == all.end()) return pwmt::test::XmlReply({});
    return pwmt::test::XmlReply({{"STATUS", {{"STATUS", it->second.Status}}}});
}

// A signed yearly confirmation: the signature over the trimmed text holds,
// the year has data, and it was not sent or approved before.
Reply ReceiveConfirmation(Confirmations& store, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    // The signature is checked over the trimmed raw bytes as sent, not over their UTF-8
    // conversion. A wrong XXLX, a missing text or a failed check each fail with 2006.
    auto origin = f.Raw.find("textOriginData");
    if (f["XXLX"] != "12" || origin == f.Raw.end() ||
        !SignatureMatches(f["textCert"], Trim(origin->second), f["textSignData"]))
        return AgencyFailure("2006", "数字签名验证失败！");
    const std::string unit = f["SBCODE"], year = f["YEAR"];
    // The signed text must contain the unit number, so a signature over another unit's text is
    // refused.
    if (unit.empty() || origin->second.find(unit) == std::string::npos)
        return AgencyFailure("3002", "确认信息与单位不符！");
    const auto all = store.Of(unit);
    // Pending ("1") and approved ("2") years are refused. A refused year ("3") or a new year may
    // be sent, replacing any earlier record.
    if (auto it = all.find(year);
        it != all.end() && (it->second.Status == "1" || it->second.Status == "2"))
        return AgencyFailure("3003", "记录已提交,不能再提交!");
    // Stored as pending, with the agency's current date and no note.
    store.Store(unit, year, {"1", "", AgencyToday()});
    return pwmt::test::XmlReply({});
}

Reply ConfirmationList(Confirmations& store, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    std::vector<XmlElement> rows;
    // Of seeds the unit on first use, so even a fresh unit lists the two seeded years.
    for (const auto& [year, c] : store.Of(f["UNIT_NO"]))
        rows.push_back({"BDQR",
                        {{"UNIT_NO", f["UNIT_NO"]},
                         {"UNIT_NAME", AgencyUnitName(f["UNIT_NO"])},
                         {"ISSUE_DATE", year},
                         {"CHECK_STATUS", c.Status},
                         {"NOTE", c.Note},
                         {"OPERATE_DATE", c.Date}}});
    return pwmt::test::XmlReply(rows);
}

// The sealed breakdown file of an approved year.
Reply SealedBreakdown(Confirmations& store, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const auto all = store.Of(f["UNIT_NO"]);
    auto it = all.find(f["YEAR"]);
    // Only an approved year ("2") has a sealed file; pending, refused or unknown years fail with
    // 3004.
    if (it == all.end() || it->second.Status != "2")
        return AgencyFailure("3004", "该年度记账分解未审核通过！");
    std::ostringstream out;
    // The file body is lines of a tab-separated label and value, each ending in CRLF.
    out << "单位编号\t" << f["UNIT_NO"] << "\r\n年度\t" << f["YEAR"] << "\r\n";
    return ExportFileReply(f, "GZFJ", "个人账户记账分解", out.str(), true);
}

void InstallQueries(FakeAgency& agency, const RegionServerOptions&) {
    // The roster is built once at installation and held by value in the handler.
    agency.OnAction("QUERY_LTX_INFO", [roster = StaffRosterOf(agency)](const RecordedRequest& r) {
        return QueryRetirees(roster, r);
    });
    agency.OnAction("QUERY_YLJF_INFO",
                    [](const RecordedRequest& r) { return QueryContributions(r); });
    // The breakdown variant answers exactly like the plain contribution query.
    agency.OnAction("QUERY_YLJF_INFO_FJ",
                    [](const RecordedRequest& r) { return QueryContributions(r); });
    agency.OnAction("QUERY_JFFJ_INFO", [](const RecordedRequest& r) { return QueryStatistics(r); });
    agency.OnAction("CREATE_JFFJ_FILE",
                    [](const RecordedRequest& r) { return CreateStatisticsFile(r); });
    agency.OnAction("QUERY_JFFJ_INFO_ROWNUM",
                    [](const RecordedRequest& r) { return StatisticsRowPage(r); });
    // One store is shared by the four confirmation actions. A confirmation sent through
    // RECEIVE_JFFJ_INFO_NEW therefore shows in the status reply, the list and the sealed-file
    // check.
    auto store = std::make_shared<Confirmations>();
    agency.OnAction("QUERY_YLJF_STATUS",
                    [store](const RecordedRequest& r) { return ConfirmationStatus(*store, r); });
    agency.OnAction("RECEIVE_JFFJ_INFO_NEW",
                    [store](const RecordedRequest& r) { return ReceiveConfirmation(*store, r); });
    agency.OnAction("QUERY_JSX_INFO",
                    [store](const RecordedRequest& r) { return ConfirmationList(*store, r); });
    agency.OnAction("CREATE_GZFJ_FILE",
                    [store](const RecordedRequest& r) { return SealedBreakdown(*store, r); });
}

}  // namespace

// Registers the query installer under "queries" during static initialization.
static bool registered = RegisterInstaller("queries", &InstallQueries);

}  // namespace pwmt::agency
