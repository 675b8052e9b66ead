// The local agency's query actions: the unit's retirees, its pension
// contribution records, the yearly wage statistics with the posting
// breakdown and its confirmations.
// Test tooling, not part of PWMT.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "AgencyRegistry.h"
#include "FakeAgency.h"
#include "ListForms.h"
#include "QueryData.h"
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
    const std::vector<std::string> ids = IdList(f["IDD"]);
    std::vector<XmlRecord> rows;
    for (const Retiree& r : UnitRetirees(f["UNIT_NO"])) {
        if (!IdMatches(ids, r.Idd)) continue;
        if (!f["NAME"].empty() && r.Name != f["NAME"]) continue;
        rows.push_back(r.Row);
    }
    return pwmt::test::XmlReply(
        Page("IC10A_LIST", rows, PageOf(f["CURRENTPAGE"]), kRetireesPerPage));
}

void InstallQueries(FakeAgency& agency, const RegionServerOptions&) {
    agency.OnAction("QUERY_LTX_INFO", [](const RecordedRequest& r) { return QueryRetirees(r); });
}

}  // namespace

static bool registered = RegisterInstaller("queries", &InstallQueries);

}  // namespace pwmt::agency
