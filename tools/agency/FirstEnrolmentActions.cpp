// The local agency's person declarations as the entry windows send them:
// the check of one ID before a first enrolment, the signed saves (one
// record from an entry window, up to 40 from a batch import) and the
// re-edit of an unsubmitted declaration. Declarations go to the AC6A store.
// Test tooling, not part of PWMT.
#include <set>
#include <string>
#include <vector>

#include "Ac6aStore.h"
#include "AgencyRegistry.h"
#include "FakeAgency.h"
#include "TextUtil.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlReply;

// Persons the agency already insures: those the addition lookup knows and
// the units' staff roster.
const std::set<std::string> kInsured = {
    "110101199003074514", "110101198805126625", "310115196501011235", "440304199512300029",
    "110101199003076513", "110101198511204028", "11010119780615301X", "110101197202283017",
};

constexpr char kAlreadyInsured[] = "该人员已参保，不能做首次参保增员！";
constexpr char kAlreadyDeclared[] = "该人员已申报首次参保，请勿重复申报！";
constexpr char kFirstEnrolment[] = "1";

std::string InfoTypeOf(const std::string& kind) {
    if (kind == "1") return "03";
    if (kind == "2") return "04";
    if (kind == "3") return "05";
    return {};
}

// The reason a first enrolment of the ID cannot be made; empty when it can.
std::string Refusal(Ac6aStore& store, const std::string& id) {
    const std::string upper = UpperAscii(Trim(id));
    if (kInsured.count(upper)) return kAlreadyInsured;
    if (store.Declared(kFirstEnrolment, upper)) return kAlreadyDeclared;
    return {};
}

Reply CheckOne(Ac6aStore& store, const RecordedRequest& req) {
    const auto f = req.Fields();
    const std::string id = f.count("IDD") ? Trim(f.at("IDD")) : "";
    return XmlReply({{"MSG", {{"MSG", id.empty() ? "身份证号码不能为空！" : Refusal(store, id)}}}});
}

// The kind of every record of an upload, when they all have the same known one.
std::string UploadKind(const SignedUploadBody& upload) {
    std::string kind;
    for (const auto& r : upload.Data) {
        const std::string k = FieldOf(r, "BAEA86");
        if (InfoTypeOf(k).empty() || (!kind.empty() && k != kind)) return {};
        kind = k;
    }
    return kind;
}

Reply Receive(Ac6aStore& store, const RecordedRequest& req, bool update) {
    const SignedUploadBody upload = ParseSignedUpload(req.Body);
    const std::string kind = UploadKind(upload);
    if (!upload.Data.empty() && kind.empty()) return AgencyFailure("2008", "申报类型不正确！");
    if (auto bad = CheckSignedUpload(upload, InfoTypeOf(kind))) return *bad;
    if (update) {
        for (const auto& r : upload.Data) {
            const auto d = store.Find(FieldOf(r, "BAEBA6"));
            if (!d || d->Field("AAB001") != FieldOf(r, "AAB001"))
                return AgencyFailure("2003", "未找到要修改的申报记录！");
        }
        for (const auto& r : upload.Data)
            if (auto error = store.Update(FieldOf(r, "BAEBA6"), r))
                return AgencyFailure("2004", *error);
        return XmlReply({});
    }
    for (const auto& r : upload.Data)
        if (!FieldOf(r, "BAEBA6").empty()) return AgencyFailure("2009", "新增申报不能带流水号！");
    for (const auto& r : upload.Data) store.Add(r);
    return XmlReply({});
}

void InstallFirstEnrolments(FakeAgency& agency, const RegionServerOptions&) {
    std::shared_ptr<Ac6aStore> store = Ac6aStoreOf(agency);
    agency.OnAction("CHECK_NEWADD_EMPLYEE_BY_IDD_NEW",
                    [store](const RecordedRequest& r) { return CheckOne(*store, r); });
    agency.OnAction("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW",
                    [store](const RecordedRequest& r) { return Receive(*store, r, false); });
    agency.OnAction("UPDATE_NEW_ADD_EMPLOYEE_INFO",
                    [store](const RecordedRequest& r) { return Receive(*store, r, true); });
}

}  // namespace

static bool registered = RegisterInstaller("first-enrolment-entry", &InstallFirstEnrolments);

}  // namespace pwmt::agency
