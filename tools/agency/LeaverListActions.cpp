// The local agency's leaver list: the list and submit queries, the deletion
// and submission of leavers, and the plain and sealed exports with their
// files. Leavers are those of the AC6D store.
// Test tooling, not part of PWMT.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Ac6aStore.h"
#include "Ac6dStore.h"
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
using pwmt::test::XmlRecord;

struct Filter {
    std::string Unit, Ids, Name, Begin, End, Status;

    bool operator()(const Ac6dDeclaration& d) const {
        if (d.Field("AAB001") != Unit) return false;
        if (!Ids.empty()) {
            bool found = false;
            std::stringstream list(Ids);
            for (std::string id; std::getline(list, id, ',');)
                found = found || UpperAscii(Trim(id)) == UpperAscii(d.Field("AAC002"));
            if (!found) return false;
        }
        if (!Name.empty() && d.Field("AAC003") != Name) return false;
        // The dates filter the leave date.
        const std::string day = Digits(d.Field("BAEA26"));
        if (!Begin.empty() && day < Begin) return false;
        if (!End.empty() && day > End) return false;
        return Status.empty() || d.Status == Status;
    }
};

XmlRecord Row(const Ac6dDeclaration& d) {
    XmlRecord row;
    static const std::set<std::string> own = {"BAEBA8", "BAEA88", "AAE037", "BAEA89"};
    for (const auto& [name, value] : d.Fields)
        if (!own.count(name)) row.emplace_back(name, value);
    row.emplace_back("BAEBA8", d.Serial);
    row.emplace_back("BAEA88", d.Status);
    row.emplace_back("AAE037", d.TransferDate);
    row.emplace_back("BAEA89", d.Reason);
    return row;
}

Reply Query(Ac6dStore& store, const RecordedRequest& req, bool submittableOnly) {
    const Form f = ReadForm(req.Body);
    // "9": the list's own status of the units that see every row.
    const std::string status = submittableOnly ? "2" : f["CHECK"] == "9" ? "" : f["CHECK"];
    const Filter filter{f["UNIT_NO"],
                        f["IDD"],
                        f["NAME"],
                        submittableOnly ? "" : f["BEGINDATE"],
                        submittableOnly ? "" : f["ENDDATE"],
                        status};
    std::vector<XmlElement> rows;
    for (const Ac6dDeclaration& d : store.Select(filter)) rows.emplace_back("AC6D_LIST", Row(d));
    return pwmt::test::XmlReply(rows);
}

Reply Delete(Ac6dStore& store, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const auto d = store.Find(f["BAEBA8"]);
    if (!d || d->Field("AAB001") != f["AAB001"] || d->Field("AAC002") != f["AAC002"])
        return AgencyFailure("2003", "未找到要删除的申报记录！");
    if (auto error = store.Remove(d->Serial)) return AgencyFailure("2004", *error);
    return pwmt::test::XmlReply({});
}

// One table of records, each with BAEBA8 and XGBZ; all or none are
// submitted, and only unsubmitted leavers.
Reply Submit(Ac6dStore& store, const RecordedRequest& req) {
    const SignedUploadBody records = ParseSignedUpload(req.Body);
    if (records.Data.empty()) return AgencyFailure("2001", "没有提交任何数据！");
    if (records.Data.size() > 40) return AgencyFailure("2002", "单次提交记录数不能超过40条！");
    for (const auto& r : records.Data) {
        const std::string serial = FieldOf(r, "BAEBA8");
        const auto d = store.Find(serial);
        if (!d || d->Status != "2")
            return AgencyFailure("2005", "流水号[" + serial + "]不能提交！");
    }
    for (const auto& r : records.Data)
        if (auto error = store.Submit(FieldOf(r, "BAEBA8"))) return AgencyFailure("2005", *error);
    return pwmt::test::XmlReply({});
}

Reply Export(Ac6dStore& store, const RecordedRequest& req, bool sealed) {
    const Form f = ReadForm(req.Body);
    const std::string unit = f["UNIT_NO"];
    const std::string status = f["CSTATUS"] == "9" ? "" : f["CSTATUS"];
    const Filter filter{unit, f["EM_IDD"], f["EM_NAME"], f["BEGINDATE"], f["ENDDATE"], status};
    std::ostringstream out;
    out << "单位编号\t单位名称\t身份证号码\t姓名\t减员时间\t减员原因\r\n";
    for (const Ac6dDeclaration& d : store.Select(filter))
        out << d.Field("AAB001") << '\t' << f["UNIT_NAME"] << '\t' << d.Field("AAC002") << '\t'
            << d.Field("AAC003") << '\t' << d.Field("BAEA26") << '\t' << d.Field("AAE161")
            << "\r\n";
    return ExportFileReply(f, "JY", "减员信息表", out.str(), sealed);
}

void InstallLeaverList(FakeAgency& agency, const RegionServerOptions&) {
    std::shared_ptr<Ac6dStore> store = Ac6dStoreOf(agency);
    agency.OnAction("QUERY_AC6D",
                    [store](const RecordedRequest& r) { return Query(*store, r, false); });
    agency.OnAction("QUERY_AC6D_LS",
                    [store](const RecordedRequest& r) { return Query(*store, r, true); });
    agency.OnAction("DELETE_REDUCE_EMPLOYEE_INFO",
                    [store](const RecordedRequest& r) { return Delete(*store, r); });
    agency.OnAction("SUBMIT_AC6D_LS",
                    [store](const RecordedRequest& r) { return Submit(*store, r); });
    agency.OnAction("CREATE_JY_FILE",
                    [store](const RecordedRequest& r) { return Export(*store, r, true); });
    agency.OnAction("EXP_JY_DATA",
                    [store](const RecordedRequest& r) { return Export(*store, r, false); });
}

}  // namespace

static bool registered = RegisterInstaller("leaver-list", &InstallLeaverList);

}  // namespace pwmt::agency
