/*
 * Holds the person declarations of kinds "1" to "3" in a DeclarationStore and turns signed form
 * uploads into saves there. ParseSignedUpload splits a body into data records and one signature
 * record. CheckSignedUpload then verifies the signature over the raw GBK text with OpenSSL and
 * checks that the text names each record. For kinds "2" and "3", RefuseChanges also checks the
 * records against a StaffRoster built from the same store. Only after all of this does
 * ReceiveDeclarations add new records or update existing ones by serial, and every refusal is an
 * XML reply with a numeric code built by AgencyFailure.
 */
#include "agency/Ac6aStore.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>

#include "agency/Persons.h"
#include "agency/StaffRoster.h"
#include "foundation/TextUtil.h"

namespace pwmt::agency {

namespace {

// Names that belong to the signature record rather than to a data record; in ParseSignedUpload any
// of them closes the data record being collected.
const std::set<std::string> kSignatureFields = {"XXLX", "textCert", "textOriginData",
                                                "textSignData", "SignDate"};

// Decodes Base64 text, giving an empty string for empty or malformed input, which SignatureMatches
// treats as a failed check. Whitespace is dropped first, so line-wrapped certificates decode, and
// the length left must be a multiple of four.
std::string Unbase64(const std::string& text) {
    std::string clean;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
    if (clean.empty() || clean.size() % 4 != 0) return {};
    // EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero
    // bytes, so the buffer is sized for that and the padding is cut off below.
    std::string out(clean.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) return {};
    // Each trailing '=' stands for one byte that is not data: "QUI=" decodes with n = 3 and pad =
    // 1, leaving the two bytes "AB".
    size_t pad = 0;
    if (clean.back() == '=') ++pad;
    if (clean.size() > 1 && clean[clean.size() - 2] == '=') ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

}  // namespace

// True when the ID equals, exactly as given, the Idd of someone in InsuredElsewhere(), or when
// OnAnyRoster finds it.
bool AlreadyInsured(const std::string& id) {
    const auto& insured = InsuredElsewhere();
    return std::any_of(insured.begin(), insured.end(),
                       [&](const InsuredPerson& p) { return p.Idd == id; }) ||
           OnAnyRoster(id);
}

// The failure reply every check here returns: an XmlFailure body sent with a GBK content type.
pwmt::test::Reply AgencyFailure(const std::string& code, const std::string& message) {
    pwmt::test::Reply r;
    r.Body = pwmt::test::XmlFailure(code, message);
    r.ContentType = "text/xml; charset=GBK";
    return r;
}

namespace {
// The settings this store hands to DeclarationStore, with BAEBA6 as its serial field; Ac6dStore
// passes its own with BAEBA8.
const StoreSpec kAc6a{"BAEBA6",
                      6026000000LL,
                      true,
                      "未找到要修改的申报记录！",
                      "已提交或已审核的记录不能修改！",
                      "未找到要删除的申报记录！"};
}  // namespace

Ac6aStore::Ac6aStore(std::chrono::milliseconds decisionDelay)
    : DeclarationStore(kAc6a, decisionDelay) {}

// Narrows the base Select to one kind; an empty filter function is skipped, so every declaration
// of the kind passes.
std::vector<Ac6aDeclaration> Ac6aStore::Select(
    const std::string& kind, const std::function<bool(const Ac6aDeclaration&)>& filter) {
    return DeclarationStore::Select(
        [&](const Ac6aDeclaration& d) { return d.Kind == kind && (!filter || filter(d)); });
}

// Matches the ID case-insensitively in any unit and counts every status except "1", so
// unsubmitted, submitted and approved declarations all make this true.
bool Ac6aStore::Declared(const std::string& kind, const std::string& id) {
    return !DeclarationStore::Select([&](const Ac6aDeclaration& d) {
                return d.Kind == kind && d.Status != "1" &&
                       UpperAscii(d.Field("AAC002")) == UpperAscii(id);
            }).empty();
}

// StoreOf hands every action handler of the agency the same store, so they all see the same
// declarations.
std::shared_ptr<Ac6aStore> Ac6aStoreOf(pwmt::test::FakeAgency& agency) {
    return StoreOf<Ac6aStore>(agency);
}

// Splits the urlencoded body on '&' and decodes each name and value, skipping pairs without '='
// and the "action" field. A data record ends when a name repeats in it or a signature field
// arrives, so "A=1&B=2&A=3" gives two records. Values are converted from GBK and trimmed, but
// textOriginData is also kept undecoded in OriginRaw, because the signature covers those bytes.
SignedUploadBody ParseSignedUpload(const std::string& body) {
    SignedUploadBody upload;
    OrderedFields current;
    auto has = [](const OrderedFields& f, const std::string& name) {
        return std::any_of(f.begin(), f.end(), [&](const auto& p) { return p.first == name; });
    };
    size_t start = 0;
    // The condition also lets the empty piece after a trailing '&' be visited; the break when no
    // '&' is left is what ends the loop.
    while (start <= body.size()) {
        const size_t amp = body.find('&', start);
        const std::string pair =
            body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            const std::string name = pwmt::test::FormDecode(pair.substr(0, eq));
            const std::string raw = pwmt::test::FormDecode(pair.substr(eq + 1));
            // "action" names the request and belongs to no record.
            if (name == "action") {
            } else if (kSignatureFields.count(name)) {
                // Closing the current record here keeps data fields sent before the signature
                // apart from those sent after it.
                if (!current.empty()) upload.Data.push_back(std::move(current));
                current.clear();
                upload.HasSignature = true;
                SetField(upload.Signature, name, Trim(GbkToUtf8(raw)));
                if (name == "textOriginData") upload.OriginRaw = raw;
            } else {
                if (has(current, name)) {
                    upload.Data.push_back(std::move(current));
                    current.clear();
                }
                current.emplace_back(name, Trim(GbkToUtf8(raw)));
            }
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    // The last record is pushed only when it has fields, so a body that holds only a signature
    // yields no data.
    if (!current.empty()) upload.Data.push_back(std::move(current));
    return upload;
}

// Verifies with the certificate's own public key; any decoding, parsing or verification failure
// gives false rather than an error.
bool SignatureMatches(const std::string& certBase64, const std::string& gbkText,
                      const std::string& signatureBase64) {
    const std::string der = Unbase64(certBase64);
    const std::string signature = Unbase64(signatureBase64);
    if (der.empty() || signature.empty()) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    // d2i_X509 advances p past what it reads; afterwards only the returned certificate is used.
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return false;
    // X509_get_pubkey returns a new reference, which is released below with EVP_PKEY_free
    // separately from the certificate.
    EVP_PKEY* key = X509_get_pubkey(cert);
    bool ok = false;
    if (key) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Both calls must return exactly 1; OpenSSL reports a bad signature as 0 and other errors
        // as negative values, and either makes ok false.
        ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
             EVP_DigestVerify(
                 ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                 reinterpret_cast<const unsigned char*>(gbkText.data()), gbkText.size()) == 1;
        EVP_MD_CTX_free(ctx);
        EVP_PKEY_free(key);
    }
    X509_free(cert);
    return ok;
}

// The checks run in this order: some data, at most 40 records, a signature record whose XXLX is
// infoType, a valid signature over the raw text, and then the text's content. The first failure is
// returned, and the content is checked on the UTF-8 form of the text.
std::optional<pwmt::test::Reply> CheckSignedUpload(const SignedUploadBody& upload,
                                                   const std::string& infoType) {
    if (upload.Data.empty()) return AgencyFailure("2001", "没有上传任何数据！");
    if (upload.Data.size() > 40) return AgencyFailure("2002", "单次上传记录数不能超过40条！");
    if (!upload.HasSignature || FieldOf(upload.Signature, "XXLX") != infoType)
        return AgencyFailure("2006", "数字签名验证失败！");
    if (!SignatureMatches(FieldOf(upload.Signature, "textCert"), upload.OriginRaw,
                          FieldOf(upload.Signature, "textSignData")))
        return AgencyFailure("2006", "数字签名验证失败！");
    const std::string origin = GbkToUtf8(upload.OriginRaw);
    const auto mismatch = [] { return AgencyFailure("2007", "签名原文与上传数据不符！"); };
    // A change names its kind, then each person by personal and ID number.
    if (infoType == "04" || infoType == "05") {
        // rfind(head, 0) can only match at position 0, so the trimmed text must begin with the
        // heading for its information type.
        const std::string head =
            infoType == "04" ? "在职人员信息修改，签名日期：" : "退休人员信息修改，签名日期：";
        if (Trim(origin).rfind(head, 0) != 0) return mismatch();
        // Each record's unit number, and its personal number followed directly by its ID number,
        // must appear in the text with the "||" separators searched for here.
        for (const auto& r : upload.Data)
            if (origin.find("||单位编号：" + FieldOf(r, "AAB001") + "||") == std::string::npos ||
                origin.find("个人编号：" + FieldOf(r, "AAC001") + "||身份证号码：" +
                            FieldOf(r, "AAC002") + "||") == std::string::npos)
                return mismatch();
        return std::nullopt;
    }
    // The texts of the person types name every person; the others have texts of their own.
    if (infoType != "01" && infoType != "02" && infoType != "03") return std::nullopt;
    // For the person types only the ID is checked: the ID label, the record's AAC002 and "||" must
    // appear somewhere in the text.
    for (const auto& r : upload.Data)
        if (origin.find("身份证号码：" + FieldOf(r, "AAC002") + "||") == std::string::npos)
            return mismatch();
    return std::nullopt;
}

namespace {

// Maps a declaration kind to the information type its signature record must name; any other kind
// gives "".
std::string InfoTypeOf(const std::string& kind) {
    if (kind == "1") return "03";
    if (kind == "2") return "04";
    if (kind == "3") return "05";
    return {};
}

// The kind of every record of an upload, when they all have the same one
// the action takes.
std::string UploadKind(const SignedUploadBody& upload, const std::set<std::string>& kinds) {
    // An empty upload gives ""; ReceiveDeclarations tells that case apart from a mixed or unknown
    // kind by also looking at Data.
    std::string kind;
    for (const auto& r : upload.Data) {
        const std::string k = FieldOf(r, "BAEA86");
        // A record whose kind is outside kinds, or differs from the records before it, leaves the
        // whole upload without a kind.
        if (!kinds.count(k) || (!kind.empty() && k != kind)) return {};
        kind = k;
    }
    return kind;
}

// Why the change records cannot be kept; nothing when they can.
std::optional<pwmt::test::Reply> RefuseChanges(const std::shared_ptr<Ac6aStore>& store,
                                               const SignedUploadBody& upload,
                                               const std::string& kind, bool update) {
    // Changes of kind "3" are looked up among the unit's retired members, and every other kind
    // among the active ones.
    const StaffRoster roster(store);
    const StaffGroup group = kind == "3" ? StaffGroup::Retired : StaffGroup::Active;
    const std::string who = kind == "3" ? "退休人员" : "在职人员";
    std::set<std::string> seen;
    for (const auto& r : upload.Data) {
        const std::string unit = FieldOf(r, "AAB001");
        const std::string personalNo = FieldOf(r, "AAC001");
        // The roster is searched within the record's own unit, so a personal number from another
        // unit is refused.
        const auto member = roster.ByPersonalNo(unit, group, personalNo);
        if (!member)
            return AgencyFailure("2010", "个人编号[" + personalNo + "]不是本单位" + who + "！");
        if (!SamePerson(member->Idd, FieldOf(r, "AAC002")))
            return AgencyFailure("2010", "身份证号码[" + FieldOf(r, "AAC002") + "]与个人编号[" +
                                             personalNo + "]不符！");
        // A re-edit whose serial exists but belongs to another personal number is reported as not
        // found; a serial that does not exist passes here and is caught in ReceiveDeclarations.
        if (update) {
            const auto d = store->Find(FieldOf(r, "BAEBA6"));
            if (d && d->Field("AAC001") != personalNo)
                return AgencyFailure("2003", "未找到要修改的申报记录！");
        } else if (!seen.insert(personalNo).second ||
                   HasUnsubmitted(*store, kind, unit, personalNo)) {
            return AgencyFailure("2011", kAlreadyChanging);
        }
    }
    return std::nullopt;
}

}  // namespace

// Only status "2" counts, and the unit and personal number are trimmed before they are compared
// with the stored fields.
bool HasUnsubmitted(Ac6aStore& store, const std::string& kind, const std::string& unit,
                    const std::string& personalNo) {
    return !store
                .Select(kind,
                        [&](const Ac6aDeclaration& d) {
                            return d.Status == "2" && d.Field("AAB001") == Trim(unit) &&
                                   d.Field("AAC001") == Trim(personalNo);
                        })
                .empty();
}

// Parses the upload and finds its kind, checks the signature, then checks the roster for change
// kinds, and writes the store only after every check passes. An empty upload gets past the kind
// test with kind "" and is refused by CheckSignedUpload with 2001.
pwmt::test::Reply ReceiveDeclarations(const std::shared_ptr<Ac6aStore>& store,
                                      const pwmt::test::RecordedRequest& req, bool update,
                                      const std::set<std::string>& kinds) {
    using pwmt::test::XmlReply;
    const SignedUploadBody upload = ParseSignedUpload(req.Body);
    const std::string kind = UploadKind(upload, kinds);
    if (!upload.Data.empty() && kind.empty()) return AgencyFailure("2008", "申报类型不正确！");
    if (auto bad = CheckSignedUpload(upload, InfoTypeOf(kind))) return *bad;
    if (kind == "2" || kind == "3")
        if (auto refused = RefuseChanges(store, upload, kind, update)) return *refused;
    // Every serial must exist and belong to the record's unit before any record is updated; an
    // error from the store's Update comes back as 2004 with the store's message.
    if (update) {
        for (const auto& r : upload.Data) {
            const auto d = store->Find(FieldOf(r, "BAEBA6"));
            if (!d || d->Field("AAB001") != FieldOf(r, "AAB001"))
                return AgencyFailure("2003", "未找到要修改的申报记录！");
        }
        for (const auto& r : upload.Data)
            if (auto error = store->Update(FieldOf(r, "BAEBA6"), r))
                return AgencyFailure("2004", *error);
        return XmlReply({});
    }
    // New records must not carry a serial, and all of them are checked before the first Add.
    for (const auto& r : upload.Data)
        if (!FieldOf(r, "BAEBA6").empty()) return AgencyFailure("2009", "新增申报不能带流水号！");
    for (const auto& r : upload.Data) store->Add(r);
    return XmlReply({});
}

// Copies the stored fields except the four the declaration keeps as members, then appends those
// members, so a copy in Fields never shows in place of Serial, Status, TransferDate or Reason.
pwmt::test::XmlRecord ListRow(const Ac6aDeclaration& d) {
    pwmt::test::XmlRecord row;
    static const std::set<std::string> own = {"BAEBA6", "BAEA88", "AAE037", "BAEA89"};
    for (const auto& [name, value] : d.Fields)
        if (!own.count(name)) row.emplace_back(name, value);
    row.emplace_back("BAEBA6", d.Serial);
    row.emplace_back("BAEA88", d.Status);
    row.emplace_back("AAE037", d.TransferDate);
    row.emplace_back("BAEA89", d.Reason);
    return row;
}

}  // namespace pwmt::agency
