// The local agency's first-enrolment list: the list and submit queries, the
// deletion and submission of declarations, and the plain and sealed exports
// with their files. Declarations are those of the AC6A store (kind "1");
// the submit query, deletion and submission serve the changes of active
// staff and retirees ("2", "3") as well.
// Test tooling, not part of PWMT.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Ac6aStore.h"
#include "AgencyRegistry.h"
#include "FakeAgency.h"
#include "ListForms.h"
#include "SealedFiles.h"
#include "SharedWindowActions.h"
#include "TextUtil.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;

constexpr char kFirstEnrolment[] = "1";

struct Filter {
    std::string Unit, Ids, Name, Begin, End, Status;

    bool operator()(const Ac6aDeclaration& d) const {
        if (d.Field("AAB001") != Unit) return false;
        if (!Ids.empty()) {
            bool found = false;
            std::stringstream list(Ids);
            for (std::string id; std::getline(list, id, ',');)
                found = found || UpperAscii(Trim(id)) == UpperAscii(d.Field("AAC002"));
            if (!found) return false;
        }
        if (!Name.empty() && d.Field("AAC003") != Name) return false;
        // The dates filter the day of the last upload (增员时间).
        const std::string day = Digits(d.TransferDate);
        if (!Begin.empty() && day < Begin) return false;
        if (!End.empty() && day > End) return false;
        return Status.empty() || d.Status == Status;
    }
};

// The submit query, deletion and submission take first enrolments and
// changes ("2", "3"); the list query takes first enrolments only.
bool Listed(const std::string& kind, bool submittableOnly) {
    return kind == kFirstEnrolment || (submittableOnly && (kind == "2" || kind == "3"));
}

Reply Query(Ac6aStore& store, const RecordedRequest& req, bool submittableOnly) {
    const Form f = ReadForm(req.Body);
    const std::string kind = f["BAEA86"];
    if (!Listed(kind, submittableOnly)) return AgencyFailure("2008", "申报类型不正确！");
    const Filter filter{f["UNIT_NO"],
                        f["IDD"],
                        f["NAME"],
                        submittableOnly ? "" : f["BEGINDATE"],
                        submittableOnly ? "" : f["ENDDATE"],
                        submittableOnly ? "2" : f["CHECK"]};
    std::vector<XmlElement> rows;
    for (const Ac6aDeclaration& d : store.Select(kind, filter))
        rows.emplace_back("AC1A_LIST", ListRow(d));
    return pwmt::test::XmlReply(rows);
}

Reply Delete(Ac6aStore& store, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const auto d = store.Find(f["BAEBA6"]);
    if (!d || !Listed(d->Kind, true) || d->Field("AAB001") != f["AAB001"])
        return AgencyFailure("2003", "未找到要删除的申报记录！");
    if (auto error = store.Remove(d->Serial)) return AgencyFailure("2004", *error);
    return pwmt::test::XmlReply({});
}

// One table of records, each with BAEBA6 and XGBZ; all or none are submitted.
Reply Submit(Ac6aStore& store, const RecordedRequest& req) {
    const SignedUploadBody records = ParseSignedUpload(req.Body);
    if (records.Data.empty()) return AgencyFailure("2001", "没有提交任何数据！");
    if (records.Data.size() > 40) return AgencyFailure("2002", "单次提交记录数不能超过40条！");
    for (const auto& r : records.Data) {
        const std::string serial = FieldOf(r, "BAEBA6");
        const auto d = store.Find(serial);
        if (!d || !Listed(d->Kind, true) || d->Status != "2")
            return AgencyFailure("2005", "流水号[" + serial + "]不能提交！");
    }
    for (const auto& r : records.Data)
        if (auto error = store.Submit(FieldOf(r, "BAEBA6"))) return AgencyFailure("2005", *error);
    return pwmt::test::XmlReply({});
}

Reply Export(Ac6aStore& store, const RecordedRequest& req, bool sealed) {
    const Form f = ReadForm(req.Body);
    if (f["BAEA86"] != kFirstEnrolment) return AgencyFailure("2008", "申报类型不正确！");
    const std::string unit = f["UNIT_NO"];
    // "9": the list's own status of the units that export every row.
    const std::string status = f["CSTATUS"] == "9" ? "" : f["CSTATUS"];
    const Filter filter{unit, f["EM_IDD"], f["EM_NAME"], f["BEGINDATE"], f["ENDDATE"], status};
    std::ostringstream out;
    out << "单位编号\t单位名称\t身份证号码\t姓名\t养老参保日期\t增员时间\r\n";
    for (const Ac6aDeclaration& d : store.Select(kFirstEnrolment, filter))
        out << d.Field("AAB001") << '\t' << f["UNIT_NAME"] << '\t' << d.Field("AAC002") << '\t'
            << d.Field("AAC003") << '\t' << d.Field("BAEAF2") << '\t' << d.TransferDate << "\r\n";
    return ExportFileReply(f, "SCCBZY", "首次参保增员信息表", out.str(), sealed);
}

void InstallFirstEnrolmentList(FakeAgency& agency, const RegionServerOptions&) {
    std::shared_ptr<Ac6aStore> store = Ac6aStoreOf(agency);
    agency.OnAction("QUERY_AC6A",
                    [store](const RecordedRequest& r) { return Query(*store, r, false); });
    agency.OnAction("QUERY_AC6A_LS",
                    [store](const RecordedRequest& r) { return Query(*store, r, true); });
    agency.OnAction("DELETE_NEW_ADD_EMPLOYEE_INFO",
                    [store](const RecordedRequest& r) { return Delete(*store, r); });
    agency.OnAction("SUBMIT_AC6A_LS",
                    [store](const RecordedRequest& r) { return Submit(*store, r); });
    agency.OnAction("CREATE_SCCBZY_FILE",
                    [store](const RecordedRequest& r) { return Export(*store, r, true); });
    agency.OnAction("EXP_SCCBZY_DATA",
                    [store](const RecordedRequest& r) { return Export(*store, r, false); });
}

}  // namespace

static bool registered = RegisterInstaller("first-enrolment-list", &InstallFirstEnrolmentList);

}  // namespace pwmt::agency
