// The local agency's changes of personal data of active staff and retirees
// (AC6A kinds "2" and "3"): the check of one ID before a new change, the
// retirees' signed saves, the paged lists of change declarations and of the
// unit's staff, and the records a change window is filled from. The
// active-staff saves, the submit query, deletion and submission are the
// first-enrolment part's actions, which serve both. The lists are paged by
// five, so paging shows with the roster's dozen people.
// Test tooling, not part of PWMT.
#include <string>
#include <vector>

#include "agency/Ac6aStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/ListForms.h"
#include "agency/StaffRoster.h"
#include "foundation/TextUtil.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;
using pwmt::test::XmlRecord;
using pwmt::test::XmlReply;

constexpr size_t kPageSize = 5;
constexpr char kRetireeFlag[] = "002";  // AAC008 of a retiree

struct Kind {
    std::string Code;  // BAEA86
    StaffGroup Group;
    std::string NotOurs;
};

Kind KindOf(bool retirees) {
    if (retirees) return {"3", StaffGroup::Retired, "该人员不是本单位退休人员！"};
    return {"2", StaffGroup::Active, "该人员不是本单位在职人员！"};
}

// One page of rows with the totals, as the paged lists answer; nothing
// when the page holds no row. The page is a plain positive number.
Reply Page(const std::vector<XmlRecord>& rows, const std::string& pageText) {
    const std::string page = Trim(pageText);
    if (page.empty() || page.size() > 6 || Digits(page) != page || std::stoi(page) < 1)
        return AgencyFailure("2012", "页码不正确！");
    const size_t first = (static_cast<size_t>(std::stoi(page)) - 1) * kPageSize;
    if (first >= rows.size()) return XmlReply({});
    std::vector<XmlElement> out;
    for (size_t i = first; i < rows.size() && i < first + kPageSize; ++i)
        out.emplace_back("AC1A_LIST", rows[i]);
    const size_t pages = (rows.size() + kPageSize - 1) / kPageSize;
    out.push_back({"TOTAL_PAGE", {{"TOTAL_PAGE", std::to_string(pages)}}});
    out.push_back({"TOTAL_NUM", {{"TOTAL_NUM", std::to_string(rows.size())}}});
    return XmlReply(out);
}

// Flag codes as numbers: the list asks for "001" what the roster holds as "1".
bool SameCode(const std::string& a, const std::string& b) {
    const auto strip = [](const std::string& s) {
        const size_t first = s.find_first_not_of('0');
        return first == std::string::npos ? std::string("0") : s.substr(first);
    };
    return strip(Trim(a)) == strip(Trim(b));
}

// MSG names why no new change of the person can be made; empty when one can.
Reply CheckOne(const std::shared_ptr<Ac6aStore>& store, const RecordedRequest& req, bool retirees) {
    const Form f = ReadForm(req.Body);
    const Kind kind = KindOf(retirees);
    const std::string unit = f["DWBH"];
    const std::string id = f["IDD"];
    std::string message;
    if (id.empty()) {
        message = "身份证号码不能为空！";
    } else {
        message = kind.NotOurs;
        for (const StaffMember& m : StaffRoster(store).Members(unit, kind.Group)) {
            if (!SamePerson(m.Idd, id)) continue;
            if (HasUnsubmitted(*store, kind.Code, unit, m.PersonalNo)) {
                message = kAlreadyChanging;
                break;
            }
            message.clear();
        }
    }
    return XmlReply({{"MSG", {{"MSG", message}}}});
}

Reply QueryChanges(Ac6aStore& store, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const Kind kind = KindOf(f["AAC008"] == kRetireeFlag);
    const std::string unit = f["UNIT_NO"];
    const std::string id = UpperAscii(f["IDD"]);
    const std::string name = f["NAME"];
    const std::string status = f["CHECK"];
    std::vector<XmlRecord> rows;
    for (const Ac6aDeclaration& d : store.Select(kind.Code, [&](const Ac6aDeclaration& d) {
             return d.Field("AAB001") == unit &&
                    (id.empty() || UpperAscii(d.Field("AAC002")) == id) &&
                    (name.empty() || d.Field("AAC003") == name) &&
                    (status.empty() || d.Status == status);
         }))
        rows.push_back(ListRow(d));
    if (unit.empty()) rows.clear();
    return Page(rows, f["CURRENT_PAGE"]);
}

Reply QueryStaff(const StaffRoster& roster, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const Kind kind = KindOf(f["AAC008"] == kRetireeFlag);
    const std::string name = f["AAC003"];
    const std::string insurance = f["BAEAF1"];
    const bool noForm = f["AAC013"] == "1";
    std::vector<XmlRecord> rows;
    for (const StaffMember& m : roster.Members(f["AAB001"], kind.Group, f["AAC002"])) {
        if (!name.empty() && m.Name != name) continue;
        if (!insurance.empty() && !SameCode(FieldOf(m.Fields, "BAEAF1"), insurance)) continue;
        if (noForm && !FieldOf(m.Fields, "AAC013").empty()) continue;
        rows.push_back(m.Fields);
    }
    return Page(rows, f["CURRENT_PAGE"]);
}

// The change declaration of the serial, when it is one of the unit's.
Reply ChangeDetail(Ac6aStore& store, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const auto d = store.Find(f["BAEBA6"]);
    if (!d || (d->Kind != "2" && d->Kind != "3") || d->Field("AAB001") != f["AAB001"])
        return XmlReply({});
    return Page({ListRow(*d)}, f["CURRENT_PAGE"]);
}

// The unit's active staff member or retiree of the ID.
Reply PersonDetail(const StaffRoster& roster, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    std::vector<XmlRecord> rows;
    for (StaffGroup group : {StaffGroup::Active, StaffGroup::Retired})
        for (const StaffMember& m : roster.Members(f["AAB001"], group, f["AAC002"]))
            rows.push_back(m.Fields);
    if (f["AAC002"].empty()) rows.clear();
    return Page(rows, f["CURRENT_PAGE"]);
}

void InstallChanges(FakeAgency& agency, const RegionServerOptions&) {
    std::shared_ptr<Ac6aStore> store = Ac6aStoreOf(agency);
    const StaffRoster roster(store);
    agency.OnAction("CHECK_MODIFY_EMPLYEE_BY_IDD",
                    [store](const RecordedRequest& r) { return CheckOne(store, r, false); });
    agency.OnAction("CHECK_MODIFY_TX_BY_IDD",
                    [store](const RecordedRequest& r) { return CheckOne(store, r, true); });
    agency.OnAction("RECEIVE_UPDATE_TX_INFO_NEW", [store](const RecordedRequest& r) {
        return ReceiveDeclarations(store, r, false, {"3"});
    });
    agency.OnAction("UPDATE_TX_EMPLOYEE_INFO", [store](const RecordedRequest& r) {
        return ReceiveDeclarations(store, r, true, {"3"});
    });
    agency.OnAction("QUERY_MODIFYED_INFO",
                    [store](const RecordedRequest& r) { return QueryChanges(*store, r); });
    agency.OnAction("QUERY_AC1A_INFO",
                    [roster](const RecordedRequest& r) { return QueryStaff(roster, r); });
    agency.OnAction("QUERY_AC1A_INFO_BY_DETIAL_NEW",
                    [store](const RecordedRequest& r) { return ChangeDetail(*store, r); });
    agency.OnAction("QUERY_AC1A_INFO_BY_DETIAL",
                    [roster](const RecordedRequest& r) { return PersonDetail(roster, r); });
}

}  // namespace

static bool registered = RegisterInstaller("changes", &InstallChanges);

}  // namespace pwmt::agency
