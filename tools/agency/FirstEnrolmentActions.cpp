// The local agency's person declarations as the entry windows send them:
// the check of one ID before a first enrolment, the signed saves (one
// record from an entry window, up to 40 from a batch import) and the
// re-edit of an unsubmitted declaration, for first enrolments and changes
// of active staff alike. Declarations go to the AC6A store.
// Test tooling, not part of PWMT.
#include <string>
#include <vector>

#include "agency/Ac6aStore.h"
#include "agency/AgencyRegistry.h"
#include "foundation/TextUtil.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlReply;

constexpr char kAlreadyDeclared[] = "该人员已申报首次参保，请勿重复申报！";
constexpr char kFirstEnrolment[] = "1";

// The reason a first enrolment of the ID cannot be made; empty when it can.
std::string Refusal(Ac6aStore& store, const std::string& id) {
    const std::string upper = UpperAscii(Trim(id));
    if (AlreadyInsured(upper)) return kAlreadyInsured;
    if (store.Declared(kFirstEnrolment, upper)) return kAlreadyDeclared;
    return {};
}

Reply CheckOne(Ac6aStore& store, const RecordedRequest& req) {
    const auto f = req.Fields();
    const std::string id = f.count("IDD") ? Trim(f.at("IDD")) : "";
    return XmlReply({{"MSG", {{"MSG", id.empty() ? "身份证号码不能为空！" : Refusal(store, id)}}}});
}

void InstallFirstEnrolments(FakeAgency& agency, const RegionServerOptions&) {
    std::shared_ptr<Ac6aStore> store = Ac6aStoreOf(agency);
    agency.OnAction("CHECK_NEWADD_EMPLYEE_BY_IDD_NEW",
                    [store](const RecordedRequest& r) { return CheckOne(*store, r); });
    // First enrolments and changes of active staff share these two.
    agency.OnAction("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", [store](const RecordedRequest& r) {
        return ReceiveDeclarations(store, r, false, {"1", "2"});
    });
    agency.OnAction("UPDATE_NEW_ADD_EMPLOYEE_INFO", [store](const RecordedRequest& r) {
        return ReceiveDeclarations(store, r, true, {"1", "2"});
    });
}

}  // namespace

static bool registered = RegisterInstaller("first-enrolment-entry", &InstallFirstEnrolments);

}  // namespace pwmt::agency
