// The local agency's query actions: the unit's retirees, its pension
// contribution records, the yearly wage statistics with the posting
// breakdown and its confirmations.
// Test tooling, not part of PWMT.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Ac6aStore.h"
#include "AgencyRegistry.h"
#include "FakeAgency.h"
#include "ListForms.h"
#include "QueryData.h"
#include "SharedWindowActions.h"
#include "TextUtil.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;
using pwmt::test::XmlRecord;

Reply QueryRetirees(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    std::vector<XmlRecord> rows;
    for (const Retiree& r : UnitRetirees(f["UNIT_NO"])) {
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
    const std::string begin = f["BEGINDATE"], end = f["ENDDATE"];
    const std::vector<Contributor> people = UnitContributors(f["UNIT_NO"]);
    std::vector<XmlRecord> rows;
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
        bases += c.Person->Base;
    }
    std::vector<XmlElement> out =
        Page("AC10A_LIST", rows, PageOf(f["CURRENTPAGE"]), kContributionsPerPage);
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

int YearOf(const std::string& month) {
    return month.size() >= 4 ? std::atoi(month.substr(0, 4).c_str()) : 0;
}

// The wage statistics of a year, 25 a page, with the year's totals.
Reply QueryStatistics(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const std::vector<Contributor> people = UnitContributors(f["UNIT_NO"]);
    std::vector<XmlRecord> rows;
    double normal = 0, policy = 0, other = 0;
    for (const WageStatistic& s : YearStatistics(people, YearOf(f["BEGINDATE"]))) {
        rows.push_back(s.Row);
        normal += s.Normal;
        policy += s.Policy;
        other += s.Other;
    }
    std::vector<XmlElement> out =
        Page("AC10A_LIST", rows, PageOf(f["CURRENT_PAGE"]), kStatisticsPerPage);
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
    for (const WageStatistic& s : YearStatistics(people, std::atoi(f["YEAR"].c_str()))) {
        std::vector<std::string> row;
        for (const auto& [name, value] : s.Row) row.push_back(value);
        rows.push_back(std::move(row));
    }
    if (rows.empty()) return AgencyFailure("3001", "没有该年度的缴费数据！");
    static std::atomic<int> serial{0};
    const std::string name =
        "JFFJ_" + f["UNIT_NO"] + "_" + f["YEAR"] + "_" + std::to_string(++serial) + ".xls";
    PublishDownload(
        "", name,
        WorkbookFileBytes({"公民身份证号码", "姓名", "正常实缴工资基数", "正常实缴月数",
                           "政策性补缴基数", "政策性补缴月数", "其它补缴基数", "其它补缴月数"},
                          rows));
    return pwmt::test::XmlReply({{"FILENAME", {{"FILENAME", name}}}});
}

// The page of the statistics that holds a person: by ID first, else by name.
Reply StatisticsRowPage(const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const std::vector<Contributor> people = UnitContributors(f["UNIT_NO"]);
    const std::vector<WageStatistic> rows = YearStatistics(people, YearOf(f["BEGINDATE"]));
    int page = 0;
    for (size_t i = 0; i < rows.size() && page == 0; ++i) {
        const bool id = !f["AAC002"].empty() && UpperAscii(f["AAC002"]) == rows[i].Person->Idd;
        const bool name = !f["AAC003"].empty() && f["AAC003"] == rows[i].Person->Name;
        if (id || name) page = static_cast<int>(i) / kStatisticsPerPage + 1;
    }
    return pwmt::test::XmlReply({{"CURRENT_PAGE", {{"CURRENT_PAGE", std::to_string(page)}}}});
}

void InstallQueries(FakeAgency& agency, const RegionServerOptions&) {
    agency.OnAction("QUERY_LTX_INFO", [](const RecordedRequest& r) { return QueryRetirees(r); });
    agency.OnAction("QUERY_YLJF_INFO",
                    [](const RecordedRequest& r) { return QueryContributions(r); });
    agency.OnAction("QUERY_YLJF_INFO_FJ",
                    [](const RecordedRequest& r) { return QueryContributions(r); });
    agency.OnAction("QUERY_JFFJ_INFO", [](const RecordedRequest& r) { return QueryStatistics(r); });
    agency.OnAction("CREATE_JFFJ_FILE",
                    [](const RecordedRequest& r) { return CreateStatisticsFile(r); });
    agency.OnAction("QUERY_JFFJ_INFO_ROWNUM",
                    [](const RecordedRequest& r) { return StatisticsRowPage(r); });
}

}  // namespace

static bool registered = RegisterInstaller("queries", &InstallQueries);

}  // namespace pwmt::agency
