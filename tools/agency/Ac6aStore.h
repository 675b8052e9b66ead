#pragma once
// The local agency's person declarations (AC6A): first enrolments (BAEA86
// "1") and the changes of active staff and retirees ("2", "3") in one store,
// each with its BAEBA6 serial and its status (BAEA88: "2" unsubmitted, "3"
// submitted, "0" approved, "1" refused). Every action on these declarations
// reaches the same store through Ac6aStoreOf(agency).
//
// A submitted declaration is decided ten seconds after its submission: it
// is approved, unless its name (AAC003) contains "退回", which gets it
// refused (审核不通过) with a reason, so the refused road can be tried. An
// approved change shows in the staff roster from then on (StaffRoster.h).
//
// Also here: the signed person uploads as they arrive (data records and the
// signature record in either order) and the check of a signature over
// textOriginData. Test tooling, not part of PWMT.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agency/DeclarationStore.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

using Ac6aDeclaration = PersonDeclaration;

class Ac6aStore : public DeclarationStore {
public:
    explicit Ac6aStore(std::chrono::milliseconds decisionDelay = std::chrono::seconds(10));

    // Copies of the declarations of a kind that pass the filter (every one
    // when there is none), in the order they were first saved; submitted
    // ones whose time has come are decided first.
    std::vector<Ac6aDeclaration> Select(
        const std::string& kind, const std::function<bool(const Ac6aDeclaration&)>& filter = {});
    // A declaration of the kind for the ID (any unit) that is not refused.
    bool Declared(const std::string& kind, const std::string& id);
};

// The store of an agency: one per agency, made on first use, alive as long
// as a handler of that agency holds it.
std::shared_ptr<Ac6aStore> Ac6aStoreOf(pwmt::test::FakeAgency& agency);

// A signed upload as sent: the data records, and the signature record
// (XXLX, textCert, textOriginData, textSignData, SignDate) before or after
// them. OriginRaw is textOriginData in the bytes sent (GBK).
struct SignedUploadBody {
    std::vector<OrderedFields> Data;
    OrderedFields Signature;
    std::string OriginRaw;
    bool HasSignature = false;
};
SignedUploadBody ParseSignedUpload(const std::string& body);

// RSA PKCS#1 v1.5 with SHA-256 over the GBK bytes, against the certificate
// (Base64 DER) sent with them.
bool SignatureMatches(const std::string& certBase64, const std::string& gbkText,
                      const std::string& signatureBase64);

// The check every signed person upload passes: a signature record of the
// information type, a valid signature over textOriginData, and a text that
// names every ID sent. The failure reply, or nothing.
std::optional<pwmt::test::Reply> CheckSignedUpload(const SignedUploadBody& upload,
                                                   const std::string& infoType);

// The signed saves of person declarations: new ones, or (update) the
// re-edit of unsubmitted ones by serial, of the kinds the action takes.
// Changes of active staff and retirees ("2", "3") must name a member of the
// unit's roster by personal number and ID (or its 18-character form), with
// one unsubmitted change per person.
pwmt::test::Reply ReceiveDeclarations(const std::shared_ptr<Ac6aStore>& store,
                                      const pwmt::test::RecordedRequest& req, bool update,
                                      const std::set<std::string>& kinds);
inline constexpr char kAlreadyChanging[] = "该人员已有未提交的修改信息，请勿重复申报！";

// Whether the unit has an unsubmitted declaration of the kind for the
// personal number.
bool HasUnsubmitted(Ac6aStore& store, const std::string& kind, const std::string& unit,
                    const std::string& personalNo);

// A declaration as the lists answer it: its fields, then its serial,
// status, transfer date and reason.
pwmt::test::XmlRecord ListRow(const Ac6aDeclaration& d);

// Whether the agency already insures the person of the ID (trimmed, upper
// case): those the addition lookup knows and the units' staff roster. None
// of them can be enrolled for the first time.
bool AlreadyInsured(const std::string& id);
inline constexpr char kAlreadyInsured[] = "该人员已参保，不能做首次参保增员！";

pwmt::test::Reply AgencyFailure(const std::string& code, const std::string& message);

}  // namespace pwmt::agency
