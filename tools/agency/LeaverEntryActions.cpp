// The local agency's leaver declarations as the entry and batch windows send
// them: the lookup of one person of the unit's staff, the signed saves (one
// record from the entry window, up to 40 from a batch import) and the
// re-edit of an unsubmitted leaver. Leavers go to the AC6D store.
// Test tooling, not part of PWMT.
#include <string>
#include <vector>

#include "agency/Ac6aStore.h"
#include "agency/Ac6dStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/SharedWindowActions.h"
#include "foundation/TextUtil.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;
using pwmt::test::XmlReply;

constexpr char kLeaverInfoType[] = "02";
constexpr char kPending[] = "该人员已申报减员，请勿重复申报！";

Reply Lookup(Ac6dStore& store, const StaffRoster& roster, const RecordedRequest& req) {
    const auto f = req.Fields();
    auto value = [&](const char* name) { return f.count(name) ? Trim(f.at(name)) : std::string(); };
    const std::string unit = value("AAB001");
    const std::string idd = value("AAC002");
    if (idd.empty()) return XmlReply({});
    const auto staff = roster.Members(unit, StaffGroup::Active, idd);
    // Not on the roster: no person table at all.
    if (staff.empty()) return XmlReply({});
    std::vector<XmlElement> out;
    for (const StaffMember& p : staff)
        out.push_back(
            {"AC5A_LIST", {{"AAC002", p.Idd}, {"AAC001", p.PersonalNo}, {"AAC003", p.Name}}});
    out.push_back({"MSG", {{"MSG", store.Pending(unit, idd) ? kPending : ""}}});
    return XmlReply(out);
}

// Why the record is not one of the unit's staff; empty when it is.
std::string NotStaff(const StaffRoster& roster, const OrderedFields& r) {
    for (const StaffMember& p :
         roster.Members(FieldOf(r, "AAB001"), StaffGroup::Active, FieldOf(r, "AAC002")))
        if (p.PersonalNo == FieldOf(r, "AAC001")) return {};
    return "身份证号码[" + FieldOf(r, "AAC002") + "]不是本单位在职人员！";
}

Reply Receive(Ac6dStore& store, const StaffRoster& roster, const RecordedRequest& req,
              bool update) {
    const SignedUploadBody upload = ParseSignedUpload(req.Body);
    if (auto bad = CheckSignedUpload(upload, kLeaverInfoType)) return *bad;
    for (const auto& r : upload.Data)
        if (const std::string why = NotStaff(roster, r); !why.empty())
            return AgencyFailure("2010", why);
    if (update) {
        for (const auto& r : upload.Data) {
            const auto d = store.Find(FieldOf(r, "BAEBA8"));
            if (!d || d->Field("AAB001") != FieldOf(r, "AAB001") ||
                UpperAscii(d->Field("AAC002")) != UpperAscii(FieldOf(r, "AAC002")))
                return AgencyFailure("2003", "未找到要修改的减员记录！");
        }
        for (const auto& r : upload.Data)
            if (auto error = store.Update(FieldOf(r, "BAEBA8"), r))
                return AgencyFailure("2004", *error);
        return XmlReply({});
    }
    for (const auto& r : upload.Data) {
        if (!FieldOf(r, "BAEBA8").empty()) return AgencyFailure("2009", "新增减员不能带流水号！");
        if (store.Pending(FieldOf(r, "AAB001"), FieldOf(r, "AAC002")))
            return AgencyFailure("2011", kPending);
    }
    for (const auto& r : upload.Data) store.Add(r);
    return XmlReply({});
}

void InstallLeaverEntry(FakeAgency& agency, const RegionServerOptions&) {
    std::shared_ptr<Ac6dStore> store = Ac6dStoreOf(agency);
    const StaffRoster roster = StaffRosterOf(agency);
    agency.OnAction(
        "QUERY_AC1A_BY_AAB001_AND_AAC002_NEW",
        [store, roster](const RecordedRequest& r) { return Lookup(*store, roster, r); });
    agency.OnAction("RECEIVE_REDUCE_EMPLOYEE_INFO_NEW", [store, roster](const RecordedRequest& r) {
        return Receive(*store, roster, r, false);
    });
    agency.OnAction("UPDATE_DELETE_EMPLOYEE_INFO", [store, roster](const RecordedRequest& r) {
        return Receive(*store, roster, r, true);
    });
}

}  // namespace

static bool registered = RegisterInstaller("leaver-entry", &InstallLeaverEntry);

}  // namespace pwmt::agency
