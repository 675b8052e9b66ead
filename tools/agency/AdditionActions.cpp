// The local agency's staff additions: the person lookup, signed saves and
// re-edits, the declaration list, deletion, submission, and the sealed and
// plain exports with their files. Declarations live in memory for the run.
// A submitted declaration is approved ten seconds after its submission, so
// a sealed list can be tried. Test tooling, not part of PWMT.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "agency/Ac6aStore.h"
#include "agency/AdditionStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/ListForms.h"
#include "agency/Persons.h"
#include "agency/SealedFiles.h"
#include "agency/SharedWindowActions.h"
#include "foundation/TextUtil.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;
using pwmt::test::XmlRecord;
using Clock = std::chrono::steady_clock;

// A record made only of these names is taken as the batch signature record in Receive.
const std::set<std::string> kSignatureFields = {"XXLX", "textCert", "textOriginData",
                                                "textSignData", "SignDate"};

// One form field as sent: name, UTF-8 value, and the value's GBK bytes.
struct FormField {
    std::string Name;
    // The value converted from GBK to UTF-8, used for matching and storage.
    std::string Value;
    // The decoded bytes before conversion, kept because the signature is verified over them.
    std::string Raw;
};

// Splits a urlencoded body on '&' into fields in the order sent, skipping pairs without '=' and
// the "action" field; repeated names are kept so that FormRecords can split on them.
std::vector<FormField> FormFields(const std::string& body) {
    std::vector<FormField> fields;
    size_t start = 0;
    while (start <= body.size()) {
        const size_t amp = body.find('&', start);
        const std::string pair =
            body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            FormField f;
            f.Name = pwmt::test::FormDecode(pair.substr(0, eq));
            f.Raw = pwmt::test::FormDecode(pair.substr(eq + 1));
            f.Value = GbkToUtf8(f.Raw);
            if (f.Name != "action") fields.push_back(std::move(f));
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return fields;
}

using Record = std::map<std::string, FormField>;

// The records of a body: a field name seen again starts the next record.
std::vector<Record> FormRecords(const std::vector<FormField>& fields) {
    // A repeated name closes the record, so "AAC002=a&AAC003=x&AAC002=b" gives two records; the
    // map keeps one value per name and loses the order within a record.
    std::vector<Record> records;
    Record current;
    for (const auto& f : fields) {
        if (current.count(f.Name)) {
            records.push_back(std::move(current));
            current.clear();
        }
        current[f.Name] = f;
    }
    if (!current.empty()) records.push_back(std::move(current));
    return records;
}

// A missing field reads as "", and a present one is trimmed.
std::string Get(const Record& r, const std::string& name) {
    auto it = r.find(name);
    return it == r.end() ? std::string() : Trim(it->second.Value);
}

Reply Failure(const std::string& code, const std::string& message) {
    Reply r;
    r.Body = pwmt::test::XmlFailure(code, message);
    r.ContentType = "text/xml; charset=GBK";
    return r;
}

// Fields a saved addition keeps, in the order the list returns them.
const char* const kAdditionFields[] = {"AAB001", "AAC001", "AAC002", "AAC003", "BAEAF2",
                                       "BAEAF1", "BAEAP2", "BAEAP1", "BAEAP4", "BAEAP3",
                                       "BAEAP6", "BAEAP5", "BAEAP8", "BAEAP7", "BAEAD0",
                                       "AAB034", "BAEAQ6", "BAEA87", "BAEA89"};

// One saved addition: Fields holds the kAdditionFields values, and the other members hold what the
// agency tracks itself.
struct Declaration {
    std::map<std::string, std::string> Fields;
    std::string Serial;
    // New declarations start unsubmitted ("2"); Submit sets "3" and Approve later sets "0".
    std::string Status = "2";
    std::string XGBZ;
    std::string TransferDate;
    // Set by Submit; Approve measures its delay from this point.
    Clock::time_point SubmittedAt{};
};

// Keeps the additions of one agency in memory behind mutex_; all handlers installed for that
// agency share one instance.
class AdditionsAgency {
public:
    explicit AdditionsAgency(std::chrono::seconds approvalDelay) : approvalDelay_(approvalDelay) {}

    // Compares each InsuredElsewhere Idd with the trimmed, upper-cased ID and returns every match
    // as a record for the unit that asked; with no match, a single MSG element is returned
    // instead.
    Reply Lookup(const RecordedRequest& req) {
        const auto fields = req.Fields();
        const std::string id = Trim(fields.count("SFZ") ? fields.at("SFZ") : "");
        const std::string unit = Trim(fields.count("DWBH") ? fields.at("DWBH") : "");
        std::vector<XmlElement> rows;
        for (const InsuredPerson& p : InsuredElsewhere())
            if (p.Idd == UpperAscii(id)) rows.emplace_back("AC1A_LIST", Person(unit, p));
        if (rows.empty()) rows.push_back({"MSG", {{"MSG", "未找到该身份证号码的参保人员信息！"}}});
        return pwmt::test::XmlReply(rows);
    }

    Reply Receive(const RecordedRequest& req, bool update) {
        const auto records = FormRecords(FormFields(req.Body));
        // A single save carries its signature in the data record; a batch
        // sends a signature record first.
        std::vector<Record> data;
        const Record* signature = nullptr;
        for (const auto& r : records) {
            // A record is the signature record only if every one of its fields is a signature
            // field; if several records qualify, the last one wins.
            const bool onlySignature = std::all_of(r.begin(), r.end(), [](const auto& f) {
                return kSignatureFields.count(f.first) > 0;
            });
            if (onlySignature)
                signature = &r;
            else
                data.push_back(r);
        }
        if (data.empty()) return Failure("2001", "没有上传任何数据！");
        if (data.size() > 40) return Failure("2002", "单次上传记录数不能超过40条！");
        // Without a separate signature record, the signature fields are read from the first data
        // record, which carries them along with its data.
        const Record& sig = signature ? *signature : data.front();
        if (auto bad = CheckSignature(sig, data)) return *bad;

        // The lock is taken before the update checks, so no Delete or Submit can change a
        // declaration between its check and its write.
        std::lock_guard lock(mutex_);
        // All serials are validated before any declaration is touched, so one bad serial leaves
        // every declaration unchanged.
        if (update) {
            for (const auto& r : data) {
                Declaration* d = Find(Get(r, "BAEBA7"));
                if (!d) return Failure("2003", "未找到要修改的增员记录！");
                if (d->Status != "2") return Failure("2004", "已提交或已审核的记录不能修改！");
            }
        }
        for (const auto& r : data) {
            Declaration d;
            // A re-edit starts from the stored declaration and keeps its Serial, Status and
            // SubmittedAt; only the listed fields, XGBZ and the transfer date are replaced.
            if (update) d = *Find(Get(r, "BAEBA7"));
            // Every listed field is overwritten, so a field missing from the record becomes "".
            for (const char* f : kAdditionFields) d.Fields[f] = Get(r, f);
            d.XGBZ = Get(r, "XGBZ");
            d.TransferDate = Today();
            if (update) {
                *Find(d.Serial) = d;
            } else {
                // The first save gets "2026000001" and the next "2026000002"; the counter never
                // goes back, so a deleted serial is not handed out again.
                d.Serial = std::to_string(2026000000 + ++lastSerial_);
                declarations_.push_back(d);
            }
        }
        return pwmt::test::XmlReply({});
    }

    // Lists the unit's matching declarations. With submittableOnly the status filter is forced to
    // "2"; otherwise CHECK is used, and an empty CHECK lets every status through.
    Reply Query(const RecordedRequest& req, bool submittableOnly) {
        const auto f = req.Fields();
        auto value = [&](const char* name) { return Trim(f.count(name) ? f.at(name) : ""); };
        const std::string unit = value("UNIT_NO");
        const std::string ids = value("IDD");
        const std::string name = value("NAME");
        const std::string begin = value("BEGINDATE"), end = value("ENDDATE");
        const std::string check = submittableOnly ? "2" : value("CHECK");
        std::lock_guard lock(mutex_);
        std::vector<XmlElement> rows;
        for (Declaration& d : declarations_) {
            // Approval is lazy: a submitted declaration becomes "0" only when a listing, an export
            // or HasOpen walks past it after the delay.
            Approve(d);
            if (!Matches(d, unit, ids, name, begin, end, check)) continue;
            rows.emplace_back("AC6C_LIST", Row(d));
        }
        return pwmt::test::XmlReply(rows);
    }

    // True for an unsubmitted or submitted-but-undecided addition; the trimmed unit must match
    // exactly and the ID case-insensitively.
    bool HasOpen(const std::string& unit, const std::string& id) {
        std::lock_guard lock(mutex_);
        for (Declaration& d : declarations_) {
            Approve(d);
            if ((d.Status == "2" || d.Status == "3") && d.Fields["AAB001"] == Trim(unit) &&
                UpperAscii(d.Fields["AAC002"]) == UpperAscii(Trim(id)))
                return true;
        }
        return false;
    }

    // Removes the declaration only while it is unsubmitted; the loop returns at its first match,
    // right after erase, so the invalidated iterator is never used again.
    Reply Delete(const RecordedRequest& req) {
        const auto f = req.Fields();
        const std::string serial = Trim(f.count("BAEBA7") ? f.at("BAEBA7") : "");
        std::lock_guard lock(mutex_);
        for (auto it = declarations_.begin(); it != declarations_.end(); ++it) {
            if (it->Serial != serial) continue;
            if (it->Status != "2") return Failure("2004", "已提交或已审核的记录不能删除！");
            declarations_.erase(it);
            return pwmt::test::XmlReply({});
        }
        return Failure("2003", "未找到要删除的增员记录！");
    }

    // Every listed serial is checked before any is marked submitted and stamped with the time, so
    // one bad serial submits nothing.
    Reply Submit(const RecordedRequest& req) {
        const auto records = FormRecords(FormFields(req.Body));
        if (records.empty()) return Failure("2001", "没有提交任何数据！");
        if (records.size() > 40) return Failure("2002", "单次提交记录数不能超过40条！");
        std::lock_guard lock(mutex_);
        for (const auto& r : records) {
            const Declaration* d = Find(Get(r, "BAEBA7"));
            if (!d || d->Status != "2")
                return Failure("2005", "流水号[" + Get(r, "BAEBA7") + "]不能提交！");
        }
        for (const auto& r : records) {
            Declaration* d = Find(Get(r, "BAEBA7"));
            d->Status = "3";
            d->SubmittedAt = Clock::now();
        }
        return pwmt::test::XmlReply({});
    }

    // Writes the matching declarations as a tab-separated table with CRLF line ends and hands it
    // to ExportFileReply, sealed or plain.
    Reply Export(const RecordedRequest& req, bool sealed) {
        const Form f = ReadForm(req.Body);
        const std::string unit = f["UNIT_NO"];
        // CSTATUS "9" becomes an empty status filter, which Matches treats as any status.
        const std::string status = f["CSTATUS"] == "9" ? "" : f["CSTATUS"];
        std::ostringstream out;
        out << "单位编号\t单位名称\t个人编号\t身份证号码\t姓名\t增员时间\r\n";
        {
            std::lock_guard lock(mutex_);
            for (Declaration& d : declarations_) {
                Approve(d);
                if (!Matches(d, unit, f["EM_IDD"], f["EM_NAME"], f["BEGINDATE"], f["ENDDATE"],
                             status))
                    continue;
                out << d.Fields["AAB001"] << '\t' << f["UNIT_NAME"] << '\t' << d.Fields["AAC001"]
                    << '\t' << d.Fields["AAC002"] << '\t' << d.Fields["AAC003"] << '\t'
                    << d.Fields["BAEAD0"] << "\r\n";
            }
        }
        return ExportFileReply(f, "ZY", "增员信息表", out.str(), sealed);
    }

private:
    // A person as the lookup returns them, for the unit that asked.
    static XmlRecord Person(const std::string& unit, const InsuredPerson& p) {
        return {{"AAB001", unit},       {"AAC001", p.PersonalNo}, {"AAC002", p.Idd},
                {"AAC003", p.Name},     {"BAEAF2", p.Since},      {"BAEAF1", "参保缴费"},
                {"BAEAP1", "参保缴费"}, {"BAEAP3", "未参保"},     {"BAEAP5", "未参保"},
                {"BAEAP7", "参保缴费"}};
    }

    // Verifies the signature over the raw GBK bytes of textOriginData, then requires the decoded
    // text to hold the ID label, each record's AAC002 and "||".
    std::optional<Reply> CheckSignature(const Record& sig, const std::vector<Record>& data) const {
        auto origin = sig.find("textOriginData");
        if (origin == sig.end() ||
            !SignatureMatches(Get(sig, "textCert"), origin->second.Raw, Get(sig, "textSignData")))
            return Failure("2006", "数字签名验证失败！");
        // The text signed must name every person sent.
        for (const auto& r : data)
            if (origin->second.Value.find("身份证号码：" + Get(r, "AAC002") + "||") ==
                std::string::npos)
                return Failure("2007", "签名原文与上传数据不符！");
        return std::nullopt;
    }

    // Returns a pointer into declarations_, which stays valid only until the vector grows or
    // shrinks.
    Declaration* Find(const std::string& serial) {
        for (auto& d : declarations_)
            if (d.Serial == serial) return &d;
        return nullptr;
    }

    // A submitted declaration turns approved once approvalDelay_ has passed since SubmittedAt;
    // other statuses are left as they are.
    void Approve(Declaration& d) const {
        if (d.Status == "3" && Clock::now() - d.SubmittedAt >= approvalDelay_) d.Status = "0";
    }

    // Keeps only the digits, so "2024-03-05" becomes "20240305".
    static std::string Digits(const std::string& date) {
        std::string out;
        for (char c : date)
            if (std::isdigit(static_cast<unsigned char>(c))) out += c;
        return out;
    }

    // The unit must be equal; IDD is a comma-separated list where any trimmed exact match passes;
    // a given name must be equal. Each empty filter skips its test.
    static bool Matches(Declaration& d, const std::string& unit, const std::string& ids,
                        const std::string& name, const std::string& begin, const std::string& end,
                        const std::string& status) {
        if (d.Fields["AAB001"] != unit) return false;
        if (!ids.empty()) {
            bool found = false;
            std::stringstream list(ids);
            for (std::string id; std::getline(list, id, ',');)
                found = found || Trim(id) == d.Fields["AAC002"];
            if (!found) return false;
        }
        if (!name.empty() && d.Fields["AAC003"] != name) return false;
        // The addition date is compared as a digit string, so bounds written as digits compare in
        // date order: "20240305" lies between "20240301" and "20240331".
        const std::string added = Digits(d.Fields["BAEAD0"]);
        if (!begin.empty() && added < begin) return false;
        if (!end.empty() && added > end) return false;
        return status.empty() || d.Status == status;
    }

    static XmlRecord Row(Declaration& d) {
        XmlRecord row;
        for (const char* f : kAdditionFields) row.emplace_back(f, d.Fields[f]);
        row.emplace_back("BAEBA7", d.Serial);
        row.emplace_back("BAEA88", d.Status);
        row.emplace_back("AAE037", d.TransferDate);
        return row;
    }

    // The local date as YYYY-MM-DD; localtime_r fills its own tm, so concurrent handlers do not
    // share a static buffer.
    static std::string Today() {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
        return buf;
    }

    std::chrono::seconds approvalDelay_;
    std::mutex mutex_;
    // Declarations in the order they were first saved, which is the order Query and Export list
    // them in.
    std::vector<Declaration> declarations_;
    int lastSerial_ = 0;
};

// Guards g_states, which both InstallAdditions and HasOpenAddition touch.
std::mutex g_statesMutex;
// Points to each agency's additions state without owning it; the shared_ptrs captured by the
// handlers keep the state alive.
std::map<FakeAgency*, std::weak_ptr<AdditionsAgency>> g_states;

void InstallAdditions(FakeAgency& agency, const RegionServerOptions&) {
    auto state = std::make_shared<AdditionsAgency>(std::chrono::seconds(10));
    {
        std::lock_guard lock(g_statesMutex);
        // Entries whose state has expired are dropped on every install, so the map does not keep
        // finished agencies.
        for (auto it = g_states.begin(); it != g_states.end();)
            it = it->second.expired() ? g_states.erase(it) : std::next(it);
        // Installing again for the same agency replaces its entry with the new state.
        g_states[&agency] = state;
    }
    agency.OnAction("QUERY_ADD_EMPLOYEE_INFO_NEW",
                    [state](const RecordedRequest& r) { return state->Lookup(r); });
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW",
                    [state](const RecordedRequest& r) { return state->Receive(r, false); });
    agency.OnAction("UPDATE_NEW_EMPLOYEE_INFO",
                    [state](const RecordedRequest& r) { return state->Receive(r, true); });
    agency.OnAction("QUERY_AC6C",
                    [state](const RecordedRequest& r) { return state->Query(r, false); });
    agency.OnAction("QUERY_AC6C_LS",
                    [state](const RecordedRequest& r) { return state->Query(r, true); });
    agency.OnAction("DELETE_NEW_EMPLOYEE_INFO",
                    [state](const RecordedRequest& r) { return state->Delete(r); });
    agency.OnAction("SUBMIT_AC6C_LS",
                    [state](const RecordedRequest& r) { return state->Submit(r); });
    agency.OnAction("CREATE_ZY_FILE",
                    [state](const RecordedRequest& r) { return state->Export(r, true); });
    agency.OnAction("EXP_ZY_DATA",
                    [state](const RecordedRequest& r) { return state->Export(r, false); });
}

}  // namespace

// Runs the registration during static initialisation; the flag itself is not read here.
static bool registered = RegisterInstaller("additions", &InstallAdditions);

// False when the agency never had additions installed or its state has already expired.
bool HasOpenAddition(FakeAgency& agency, const std::string& unit, const std::string& id) {
    std::shared_ptr<AdditionsAgency> state;
    {
        std::lock_guard lock(g_statesMutex);
        // lock() gives a null pointer once the state has expired.
        if (auto it = g_states.find(&agency); it != g_states.end()) state = it->second.lock();
    }
    return state && state->HasOpen(unit, id);
}

}  // namespace pwmt::agency
