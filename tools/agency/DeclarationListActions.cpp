/*
 * Serves the six shared actions of one person-declaration list, described by a DeclarationList.
 * Each handler reads the request form (or the signed upload, for submission) and works on the
 * list's store. Query, submit query and both exports build a Filter and pass it through Selected;
 * deletion and submission find each declaration by the list's serial field and check it with
 * Takes. Every store call first decides any submitted declarations whose delay has passed, so what
 * these actions see is current. Status "2" means unsubmitted throughout, and only such
 * declarations can be deleted or submitted.
 */
#include "agency/DeclarationListActions.h"

#include <sstream>
#include <vector>

#include "agency/Ac6aStore.h"
#include "agency/SealedFiles.h"
#include "agency/SharedWindowActions.h"
#include "foundation/TextUtil.h"

namespace pwmt::agency {

namespace {

using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;

// An empty Ids, Name, Begin, End or Status sets no condition, but Unit is always compared, so an
// empty Unit matches only declarations whose AAB001 is empty.
struct Filter {
    const DeclarationList& List;
    std::string Unit, Ids, Name, Begin, End, Status;

    bool operator()(const PersonDeclaration& d) const {
        if (d.Field("AAB001") != Unit) return false;
        if (!Ids.empty()) {
            bool found = false;
            std::stringstream list(Ids);
            // Each comma-separated ID is trimmed and upper-cased before comparing. For example,
            // Ids "a1, B2" matches a declaration whose AAC002 is "b2".
            for (std::string id; std::getline(list, id, ',');)
                found = found || UpperAscii(Trim(id)) == UpperAscii(d.Field("AAC002"));
            if (!found) return false;
        }
        if (!Name.empty() && d.Field("AAC003") != Name) return false;
        // Digits drops the separators, so a "yyyy-MM-dd" day compares as "yyyyMMdd". Begin and End
        // are compared as given, character by character, which orders days correctly only when
        // they are digit strings of the same length.
        const std::string day = Digits(List.Day(d));
        if (!Begin.empty() && day < Begin) return false;
        if (!End.empty() && day > End) return false;
        return Status.empty() || d.Status == Status;
    }
};

// The declarations of the filter, of the kind where the list keeps kinds.
std::vector<PersonDeclaration> Selected(const DeclarationList& list, const std::string& kind,
                                        const Filter& filter) {
    // With Listed null the list keeps no kinds, so the requested kind is ignored and only the
    // filter decides.
    return list.Store->Select(
        [&](const PersonDeclaration& d) { return (!list.Listed || d.Kind == kind) && filter(d); });
}

// Asks Listed with submittable true, so deletion and submission reach only the kinds the submit
// query serves.
bool Takes(const DeclarationList& list, const PersonDeclaration& d) {
    return !list.Listed || list.Listed(d.Kind, true);
}

// With submittableOnly, the date bounds are dropped and the status is forced to "2", so the submit
// query lists the declarations of the unit that Submit would accept.
Reply Query(const DeclarationList& list, const RecordedRequest& req, bool submittableOnly) {
    const Form f = ReadForm(req.Body);
    const std::string kind = f["BAEA86"];
    if (list.Listed && !list.Listed(kind, submittableOnly))
        return AgencyFailure("2008", "申报类型不正确！");
    // Without NineIsEveryStatus, a "9" stays a status condition. The store only ever sets "0" to
    // "3", so such a query returns no rows.
    const std::string check = list.NineIsEveryStatus && f["CHECK"] == "9" ? "" : f["CHECK"];
    const Filter filter{list,
                        f["UNIT_NO"],
                        f["IDD"],
                        f["NAME"],
                        submittableOnly ? "" : f["BEGINDATE"],
                        submittableOnly ? "" : f["ENDDATE"],
                        submittableOnly ? "2" : check};
    std::vector<XmlElement> rows;
    for (const PersonDeclaration& d : Selected(list, kind, filter))
        rows.emplace_back(list.ListTable, list.Row(d));
    return pwmt::test::XmlReply(rows);
}

// A declaration of a kind not served, of another unit, or (with DeleteNamesId) of another AAC002
// gets the same 2003 answer as a missing serial.
Reply Delete(const DeclarationList& list, const RecordedRequest& req) {
    const Form f = ReadForm(req.Body);
    const auto d = list.Store->Find(f[list.SerialField]);
    if (!d || !Takes(list, *d) || d->Field("AAB001") != f["AAB001"] ||
        (list.DeleteNamesId && d->Field("AAC002") != f["AAC002"]))
        return AgencyFailure("2003", "未找到要删除的申报记录！");
    // The store checks the status again under its lock, so a record decided in the meantime comes
    // back as a 2004 with the store's text.
    if (auto error = list.Store->Remove(d->Serial)) return AgencyFailure("2004", *error);
    return pwmt::test::XmlReply({});
}

// One table of records, each with its serial and XGBZ; all or none are
// submitted, and only unsubmitted ones.
Reply Submit(const DeclarationList& list, const RecordedRequest& req) {
    // An empty table fails with 2001 and more than 40 records with 2002; in both cases the store
    // is left untouched.
    const SignedUploadBody records = ParseSignedUpload(req.Body);
    if (records.Data.empty()) return AgencyFailure("2001", "没有提交任何数据！");
    if (records.Data.size() > 40) return AgencyFailure("2002", "单次提交记录数不能超过40条！");
    for (const auto& r : records.Data) {
        const std::string serial = FieldOf(r, list.SerialField);
        const auto d = list.Store->Find(serial);
        if (!d || !Takes(list, *d) || d->Status != "2")
            return AgencyFailure("2005", "流水号[" + serial + "]不能提交！");
    }
    // The first loop checked every serial, so this loop submits in table order and only passes on
    // an error the store itself reports.
    for (const auto& r : records.Data)
        if (auto error = list.Store->Submit(FieldOf(r, list.SerialField)))
            return AgencyFailure("2005", *error);
    return pwmt::test::XmlReply({});
}

// The kind is checked against the list-query side (submittable false). CSTATUS "9" means every
// status here whatever NineIsEveryStatus says, and the ID and name come from EM_IDD and EM_NAME
// rather than IDD and NAME.
Reply Export(const DeclarationList& list, const RecordedRequest& req, bool sealed) {
    const Form f = ReadForm(req.Body);
    const std::string kind = f["BAEA86"];
    if (list.Listed && !list.Listed(kind, false)) return AgencyFailure("2008", "申报类型不正确！");
    // "9": the list's own status of the units that export every row.
    const std::string status = f["CSTATUS"] == "9" ? "" : f["CSTATUS"];
    const Filter filter{list,           f["UNIT_NO"], f["EM_IDD"], f["EM_NAME"],
                        f["BEGINDATE"], f["ENDDATE"], status};
    std::ostringstream out;
    out << list.ExportHeader;
    for (const PersonDeclaration& d : Selected(list, kind, filter)) list.ExportLine(out, d, f);
    return ExportFileReply(f, list.ExportKind, list.ExportTitle, out.str(), sealed);
}

}  // namespace

// The six action names each get one handler, and all six share one heap copy of the list.
void InstallDeclarationList(pwmt::test::FakeAgency& agency, const DeclarationList& list,
                            const DeclarationListActions& actions) {
    // Copied into every handler: the list outlives the installer's call.
    auto shared = std::make_shared<const DeclarationList>(list);
    agency.OnAction(actions.Query,
                    [shared](const RecordedRequest& r) { return Query(*shared, r, false); });
    agency.OnAction(actions.SubmitQuery,
                    [shared](const RecordedRequest& r) { return Query(*shared, r, true); });
    agency.OnAction(actions.Delete,
                    [shared](const RecordedRequest& r) { return Delete(*shared, r); });
    agency.OnAction(actions.Submit,
                    [shared](const RecordedRequest& r) { return Submit(*shared, r); });
    agency.OnAction(actions.SealedExport,
                    [shared](const RecordedRequest& r) { return Export(*shared, r, true); });
    agency.OnAction(actions.PlainExport,
                    [shared](const RecordedRequest& r) { return Export(*shared, r, false); });
}

}  // namespace pwmt::agency
