// The local agency's changes of active staff and retirees, over real HTTP
// through the request layer, signed with a SoftHSM2 key: the check before a
// new change, the signed saves in both table orders and their refusals, the
// paged lists, the detail records, deletion and submission by status, and
// an approved change reaching the staff roster.
#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agency/Ac6aStore.h"
#include "agency/AgencyRegistry.h"
#include "agency/StaffRoster.h"
#include "business/SignedUpload.h"
#include "foundation/IniFile.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitUtilHttp.h"
#include "platform/signing/SigningControl.h"
#include "shell/SoftHsmToken.h"
#include "support/AgencyTest.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// A unit number followed by a four-digit suffix forms a person number. For example, kUnit + "0007"
// gives 1002003000007, the number quoted in a refusal below.
constexpr char kUnit[] = "100200300";           // active staff only
constexpr char kYuqing[] = "600000001";         // active staff and retirees
// kShortId and kLongId are the 15- and 18-character forms that the check and the store treat as
// the same person.
constexpr char kShortId[] = "350102720315121";  // 刘洋, unit + "0007"
constexpr char kLongId[] = "350102197203151213";
constexpr char kRetireeId[] = "350203491001011";  // 冯国庆, unit + "0101"
constexpr char kRetireeLongId[] = "350203194910010119";
// The signing date as ChangeText writes it into the signed text. It must stay in step with the
// QDate that Send passes to Sign, or every signed save stops matching its text.
constexpr char kServerDate[] = "2024年03月01日";

using Fields = std::vector<std::pair<std::string, std::string>>;

// A change as the entry windows send it (the fields the agency reads).
Fields Change(const std::string& kind, const std::string& unit, const std::string& suffix,
              const std::string& id, const std::string& name) {
    // An empty BAEBA6 marks a new change: a new change that carries a serial is refused below, and
    // re-edits put the serial there.
    return {{"BAEA86", kind},
            {"BAEA88", "2"},
            {"AAB001", unit},
            {"AAC001", unit + suffix},
            {"AAC002", id},
            {"AAC003", name},
            {"AAC013", "1"},
            {"AAC017", "10"},
            {"AAC010", "棠陵市"},
            {"AAE007", "350001"},
            {"AAE005", "13912345678"},
            {"AAE006", "新地址1号"},
            {"BAEAQ6", "0"},
            {"BAEBA6", ""}};
}

// Returns the first field of that name, or an empty string when there is none.
std::string Field(const Fields& f, const std::string& name) {
    for (const auto& [n, v] : f)
        if (n == name) return v;
    return {};
}

// Overwrites every field of that name; a name not present leaves the copy unchanged and adds
// nothing.
Fields With(Fields f, const std::string& name, const std::string& value) {
    for (auto& [n, v] : f)
        if (n == name) v = value;
    return f;
}

// Removes every field of that name, for example an upload without an employment form.
Fields Without(Fields f, const std::string& name) {
    f.erase(std::remove_if(f.begin(), f.end(), [&](const auto& p) { return p.first == name; }),
            f.end());
    return f;
}

// The text a change window signs: its head, then the person part.
std::string ChangeText(const Fields& r) {
    // The head depends only on BAEA86: "3" gives the retirees' head and any other kind gives the
    // active staff's head. A record signed with the other head is refused as text that does not
    // match the data.
    const std::string head =
        Field(r, "BAEA86") == "3" ? "退休人员信息修改，" : "在职人员信息修改，";
    return head + "签名日期：" + kServerDate + "||单位编号：" + Field(r, "AAB001") +
           "||个人编号：" + Field(r, "AAC001") + "||身份证号码：" + Field(r, "AAC002") +
           "||婚姻状态：" + Field(r, "AAC017") + "||户口所在地：" + Field(r, "AAC010") +
           "||邮政编码:" + Field(r, "AAE007") + "||联系电话:" + Field(r, "AAE005") +
           "||通讯地址:" + Field(r, "AAE006") + "||";
}

class ChangeActions : public AgencyTest {
protected:
    // The one-hour decision delay keeps submitted changes waiting at status "3" until a test
    // shortens it, as the roster test does.
    void SetUp() override {
        AgencyTest::SetUp();
        agency::InstallAll(agency, options);
        store = agency::Ac6aStoreOf(agency);
        store->SetDecisionDelay(std::chrono::hours(1));
    }
    void TearDown() override {
        // The key session was built on *control, so it is released before the control and the
        // token, and all three before the base teardown.
        key.reset();
        control.reset();
        token.reset();
        AgencyTest::TearDown();
    }

    // Opens the SoftHSM2 key once; false when SoftHSM2 is not installed.
    bool OpenKey() {
        if (!SoftHsmToken::Available()) return false;
        token = std::make_unique<SoftHsmToken>();
        // The settings name the SoftHSM2 module before the control is created. The PIN callback
        // always answers with the token's user PIN.
        IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", kSoftHsmModule);
        const std::string pin = token->Settings().UserPin;
        control = CreatePkcs11SigningControl(
            [pin](const std::string&) { return std::optional<std::string>(pin); });
        key = std::make_unique<KeySession>(*control);
        return key->Open();
    }

    // Sends the records signed over `text` (the windows' text when empty),
    // data first or signature first; the failure text, or empty.
    std::string Send(const std::string& action, const std::vector<Fields>& records,
                     bool signatureFirst = false, std::string text = {},
                     const std::string& infoType = {}) {
        // With no text given, the signed text is each record's ChangeText joined in record order,
        // which is what the agency expects for a multi-record upload.
        if (text.empty())
            for (const Fields& r : records) text += ChangeText(r);
        // An explicit info type wins. Otherwise the first record decides: "05" for BAEA86 "3",
        // else "04". A first-enrolment type "03" is refused as a failed verification.
        const std::string type = !infoType.empty()                         ? infoType
                                 : Field(records.front(), "BAEA86") == "3" ? "05"
                                                                           : "04";
        const auto signature = key->Sign(type, text, QDate(2024, 3, 1));
        EXPECT_TRUE(signature.has_value());
        if (!signature) return "not signed";
        auto data = std::make_unique<TDataTable>("AC1A");
        for (const Fields& r : records) {
            auto record = std::make_unique<TDataRecord>();
            for (const auto& [n, v] : r) record->SetValue(n, v);
            data->AddRecord(std::move(record));
        }
        TDataTableList payload;
        // The signature table goes either before or after the AC1A data table; both orders must be
        // accepted.
        if (signatureFirst) payload.AddTable(signature->AsTable());
        payload.AddTable(std::move(data));
        if (!signatureFirst) payload.AddTable(signature->AsTable());
        // A refusal arrives as EASCException. Its message is returned, or "failed" when the
        // message is empty, so an empty result means accepted.
        try {
            SendListLogged("test", action, payload, rtPlain);
            return {};
        } catch (const EASCException& e) {
            return e.Message().empty() ? "failed" : e.Message();
        }
    }

    std::unique_ptr<TDataTableList> Ask(const std::string& action,
                                        const std::vector<std::string>& pairs) {
        return SendLogged("test", action, pairs, rtNested);
    }
    // The values of one field in the rows of a reply table.
    static std::vector<std::string> Column(const TDataTableList& reply, const std::string& field,
                                           const std::string& table = "AC1A_LIST") {
        // A reply without the named table gives an empty list, not a failure.
        std::vector<std::string> out;
        if (const TDataTable* t = reply.FindTable(table))
            for (int i = 0; i < t->Count(); ++i) out.push_back(t->GetRecord(i)->GetValue(field));
        return out;
    }
    // The check's MSG; a reply without one (or with it empty) lets the change go on.
    std::string Message(const std::string& action, const std::string& unit, const std::string& id) {
        // The check replies with its message in a table that is itself named MSG.
        const auto msg = Column(*Ask(action, {"DWBH", unit, "IDD", id}), "MSG", "MSG");
        return msg.empty() ? "" : msg[0];
    }
    // Submits the serials as the submit windows do: one table of records.
    void Submit(const std::vector<std::string>& serials) {
        // Each record holds one serial with XGBZ "1". An upload with any serial that is not
        // submittable throws, as the last deletion test shows.
        auto table = std::make_unique<TDataTable>("AC6A");
        for (const std::string& serial : serials) {
            auto record = std::make_unique<TDataRecord>();
            record->SetValue("BAEBA6", serial);
            record->SetValue("XGBZ", "1");
            table->AddRecord(std::move(record));
        }
        TDataTableList payload;
        payload.AddTable(std::move(table));
        SendListLogged("test", "SUBMIT_AC6A_LS", payload, rtPlain);
    }
    std::vector<agency::Ac6aDeclaration> Kept(const std::string& kind) {
        // Reads the store directly, bypassing HTTP, to see what the actions kept.
        return store->Select(kind);
    }

    agency::RegionServerOptions options;
    std::shared_ptr<agency::Ac6aStore> store;
    std::unique_ptr<SoftHsmToken> token;
    std::unique_ptr<TSBQoRNEnAndSign> control;
    std::unique_ptr<KeySession> key;
};

TEST_F(ChangeActions, TheCheckNamesStrangersAndASecondUnsubmittedChange) {
    // Each case names the check, unit and id, and gives the expected MSG; an empty MSG lets the
    // change go on.
    const char* active = "CHECK_MODIFY_EMPLYEE_BY_IDD";
    const char* retired = "CHECK_MODIFY_TX_BY_IDD";
    const struct {
        const char* action;
        const char* unit;
        const char* id;
        const char* msg;
    } cases[] = {
        {active, kUnit, kShortId, ""},
        {active, kUnit, kLongId, ""},  // the upgraded number is the same person
        {active, kUnit, "11010119780615309x", ""},
        {active, kUnit, "110101200001010011", "该人员不是本单位在职人员！"},
        {active, kUnit, "350102197203151221", "该人员不是本单位在职人员！"},
        {active, kYuqing, kRetireeId, "该人员不是本单位在职人员！"},
        {active, "", kShortId, "该人员不是本单位在职人员！"},
        {active, kUnit, "", "身份证号码不能为空！"},
        {retired, kYuqing, kRetireeId, ""},
        {retired, kYuqing, kRetireeLongId, ""},
        {retired, "000100200", kRetireeId, ""},
        {retired, kUnit, kRetireeId, "该人员不是本单位退休人员！"},
        {retired, kYuqing, kShortId, "该人员不是本单位退休人员！"},
    };
    // The failure output names the action, unit and id, so a failing row of the table can be
    // found.
    for (const auto& c : cases)
        EXPECT_EQ(Message(c.action, c.unit, c.id), c.msg)
            << c.action << " " << c.unit << " " << c.id;

    // An unsubmitted change stops a second one, of that unit only; once
    // submitted, the person may be changed again.
    const std::string serial = store->Add(Change("2", kUnit, "0007", kLongId, "刘洋"));
    // Both forms of the person's number are stopped by the unsubmitted change.
    EXPECT_EQ(Message(active, kUnit, kShortId), agency::kAlreadyChanging);
    EXPECT_EQ(Message(active, kUnit, kLongId), agency::kAlreadyChanging);
    // The same person under another unit is not stopped.
    EXPECT_EQ(Message(active, kYuqing, kShortId), "");
    // Submit returns nullopt on success; after it the person may be changed again.
    ASSERT_FALSE(store->Submit(serial).has_value());
    EXPECT_EQ(Message(active, kUnit, kShortId), "");
}

TEST_F(ChangeActions, SignedChangesAreKeptInEitherTableOrder) {
    // Every signing test skips on a machine without SoftHSM2 instead of failing.
    if (!OpenKey()) GTEST_SKIP() << "SoftHSM2 is not installed";
    const Fields active = Change("2", kUnit, "0007", kLongId, "刘洋");
    // An empty result means the signed upload was accepted and kept.
    EXPECT_EQ(Send("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", {active}), "");
    const Fields retiree = Change("3", kYuqing, "0101", kRetireeId, "冯国庆");
    const Fields retiree2 = Change("3", kYuqing, "0102", "350203195603120224", "何秀英");
    // Two retirees go in one signature-first upload, signed over both records' texts joined.
    EXPECT_EQ(Send("RECEIVE_UPDATE_TX_INFO_NEW", {retiree, retiree2}, true), "");

    const auto kept = Kept("2");
    ASSERT_EQ(kept.size(), 1u);
    // Status "2" is a kept, unsubmitted change; after Submit it becomes "3", as the deletion test
    // shows.
    EXPECT_EQ(kept[0].Status, "2");
    EXPECT_EQ(kept[0].Field("AAC002"), kLongId);
    EXPECT_EQ(kept[0].Field("AAE005"), "13912345678");
    EXPECT_FALSE(kept[0].Serial.empty());
    const auto retirees = Kept("3");
    ASSERT_EQ(retirees.size(), 2u);
    // Records are kept in upload order, so the second uploaded retiree is at index 1.
    EXPECT_EQ(retirees[1].Field("AAC003"), "何秀英");
    EXPECT_TRUE(Kept("1").empty());
}

TEST_F(ChangeActions, UnsoundChangesAreRefusedAndNothingIsKept) {
    if (!OpenKey()) GTEST_SKIP() << "SoftHSM2 is not installed";
    const Fields good = Change("2", kUnit, "0007", kLongId, "刘洋");
    const Fields retiree = Change("3", kYuqing, "0101", kRetireeId, "冯国庆");
    // A non-empty text is signed instead of the windows' text, and a non-empty infoType replaces
    // the type chosen from the kind.
    const struct {
        const char* what;
        const char* action;
        Fields record;
        std::string text;  // signed instead of the windows' text
        std::string infoType;
        std::string refusal;
    } cases[] = {
        {"another text signed", "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", good,
         ChangeText(With(good, "AAC001", kUnit + std::string("0006"))), "",
         "签名原文与上传数据不符！"},
        {"another ID signed", "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", good,
         ChangeText(With(good, "AAC002", kShortId)), "", "签名原文与上传数据不符！"},
        {"the retirees' head", "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", good,
         ChangeText(With(good, "BAEA86", "3")), "", "签名原文与上传数据不符！"},
        {"a first-enrolment type", "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", good, "", "03",
         "数字签名验证失败！"},
        {"not the unit's", "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW",
         With(good, "AAC001", "1002003009999"), "", "",
         "个人编号[1002003009999]不是本单位在职人员！"},
        {"another person's ID", "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW",
         With(good, "AAC002", "350102198802140019"), "", "",
         "身份证号码[350102198802140019]与个人编号[1002003000007]不符！"},
        {"a retiree on the active road", "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", retiree, "", "",
         "申报类型不正确！"},
        {"an active one on the retirees' road", "RECEIVE_UPDATE_TX_INFO_NEW", good, "", "",
         "申报类型不正确！"},
        {"a retiree of a unit without any", "RECEIVE_UPDATE_TX_INFO_NEW",
         Change("3", kUnit, "0101", kRetireeId, "冯国庆"), "", "",
         "个人编号[1002003000101]不是本单位退休人员！"},
        {"a serial on a new change", "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", With(good, "BAEBA6", "1"),
         "", "", "新增申报不能带流水号！"},
    };
    for (const auto& c : cases) {
        // Each case is sent data first and alone.
        const std::string refusal = Send(c.action, {c.record}, false, c.text, c.infoType);
        // The refusal only has to contain the expected text, since the message may carry more
        // around it.
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
    }
    // No refused upload left anything behind in either kind.
    EXPECT_TRUE(Kept("2").empty());
    EXPECT_TRUE(Kept("3").empty());

    // One unsubmitted change per person, also within one upload.
    EXPECT_EQ(Send("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", {good}), "");
    // The same person under the short form of the number still counts as the one unsubmitted
    // change already kept.
    EXPECT_NE(Send("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", {With(good, "AAC002", kShortId)})
                  .find(agency::kAlreadyChanging),
              std::string::npos);
    // The same retiree twice in one upload is refused, and the whole upload is dropped, so no
    // retiree is kept.
    EXPECT_NE(Send("RECEIVE_UPDATE_TX_INFO_NEW", {retiree, retiree}).find(agency::kAlreadyChanging),
              std::string::npos);
    EXPECT_EQ(Kept("2").size(), 1u);
    EXPECT_TRUE(Kept("3").empty());
}

TEST_F(ChangeActions, ReEditsReachOnlyUnsubmittedChangesOfTheSamePerson) {
    if (!OpenKey()) GTEST_SKIP() << "SoftHSM2 is not installed";
    // Changes are added straight to the store. A re-edit names its target by putting the serial
    // into BAEBA6.
    const std::string active = store->Add(Change("2", kUnit, "0007", kLongId, "刘洋"));
    const std::string retiree = store->Add(Change("3", kYuqing, "0101", kRetireeId, "冯国庆"));
    const Fields edit = With(Change("2", kUnit, "0007", kLongId, "刘洋"), "BAEBA6", active);
    // The re-edit replaces the stored phone field of the unsubmitted change.
    EXPECT_EQ(Send("UPDATE_NEW_ADD_EMPLOYEE_INFO", {With(edit, "AAE005", "0591-1234")}), "");
    EXPECT_EQ(store->Find(active)->Field("AAE005"), "0591-1234");
    const Fields retireeEdit =
        With(Change("3", kYuqing, "0101", kRetireeLongId, "冯国庆"), "BAEBA6", retiree);
    // The retiree's re-edit is sent signature first and replaces the short id with the long one;
    // it is accepted because both forms are the same person.
    EXPECT_EQ(Send("UPDATE_TX_EMPLOYEE_INFO", {retireeEdit}, true), "");
    EXPECT_EQ(store->Find(retiree)->Field("AAC002"), kRetireeLongId);

    // Another person under the serial, another unit, an unknown serial.
    const Fields other =
        With(Change("2", kUnit, "0006", "350102198802140019", "陈刚"), "BAEBA6", active);
    // Another person's fields under an existing serial and an unknown serial both get the same
    // not-found refusal.
    EXPECT_NE(Send("UPDATE_NEW_ADD_EMPLOYEE_INFO", {other}).find("未找到要修改的申报记录！"),
              std::string::npos);
    EXPECT_NE(Send("UPDATE_NEW_ADD_EMPLOYEE_INFO", {With(edit, "BAEBA6", "42")})
                  .find("未找到要修改的申报记录！"),
              std::string::npos);
    // Submitted: no more re-edits.
    ASSERT_FALSE(store->Submit(active).has_value());
    // Once submitted, the re-edit is refused, and the value from the accepted re-edit stays.
    EXPECT_NE(Send("UPDATE_NEW_ADD_EMPLOYEE_INFO", {edit}).find("已提交或已审核的记录不能修改！"),
              std::string::npos);
    EXPECT_EQ(store->Find(active)->Field("AAE005"), "0591-1234");
}

TEST_F(ChangeActions, ListsComeInPagesOfFiveWithTheirTotals) {
    // pageRows lists the row count of each page. The loop also asks for the page after the last
    // and expects it empty, with no TOTAL_PAGE table.
    struct Expect {
        std::vector<std::string> pairs;
        std::vector<size_t> pageRows;  // pages 1, 2, ... then one empty page
        std::string totalRows;
    };
    // BAEAF1 carries the flag. The CURRENT_PAGE value is filled in for each page. AAC013 "1" asks
    // only for rows with an empty employment form, and AAC008 "002" asks for retirees.
    auto staff = [](const std::string& unit, const std::string& flag, bool noForm, bool retirees) {
        std::vector<std::string> p = {"AAB001", unit, "AAC002", "", "AAC003", "", "BAEAF1", flag};
        p.insert(p.end(), {"CURRENT_PAGE", ""});
        if (noForm) p.insert(p.end(), {"AAC013", "1"});
        if (retirees) p.insert(p.end(), {"AAC008", "002"});
        return p;
    };
    // For example, 11 rows at five per page give pages of 5, 5 and 1, TOTAL_PAGE "3" and TOTAL_NUM
    // "11". The last two cases find no rows, so only the empty first page is asked.
    const Expect cases[] = {
        {staff(kUnit, "001", false, false), {5, 5, 1}, "11"},
        {staff(kUnit, "", false, false), {5, 5, 2}, "12"},
        {staff(kUnit, "002", false, false), {1}, "1"},
        {staff(kUnit, "1", false, false), {5, 5, 1}, "11"},
        {staff(kUnit, "001", true, false), {3}, "3"},
        {staff(kYuqing, "003", false, true), {5, 5, 1}, "11"},
        {staff(kYuqing, "003", true, true), {4}, "4"},
        {staff(kUnit, "003", false, true), {}, ""},
        {staff(kYuqing, "001", false, true), {}, ""},
    };
    for (const Expect& c : cases) {
        std::vector<std::string> pairs = c.pairs;
        // Points at the value after CURRENT_PAGE. It stays valid because pairs is never resized
        // inside the loop.
        const auto page = std::find(pairs.begin(), pairs.end(), "CURRENT_PAGE") + 1;
        for (size_t p = 0; p <= c.pageRows.size(); ++p) {
            *page = std::to_string(p + 1);
            const auto reply = Ask("QUERY_AC1A_INFO", pairs);
            const auto names = Column(*reply, "AAC003");
            const size_t want = p < c.pageRows.size() ? c.pageRows[p] : 0;
            // pairs[1] is the unit and pairs[7] is the flag, which tells the failing case apart.
            EXPECT_EQ(names.size(), want) << c.pairs[1] << " " << c.pairs[7] << " page " << *page;
            if (!want) {
                EXPECT_EQ(reply->FindTable("TOTAL_PAGE"), nullptr);
                continue;
            }
            // TOTAL_PAGE must equal the number of non-empty pages on every page, not only on the
            // first.
            EXPECT_EQ(Column(*reply, "TOTAL_PAGE", "TOTAL_PAGE"),
                      std::vector<std::string>{std::to_string(c.pageRows.size())});
            EXPECT_EQ(Column(*reply, "TOTAL_NUM", "TOTAL_NUM"),
                      std::vector<std::string>{c.totalRows});
            // The empty-form filter and the group hold on every page.
            for (const std::string& form : Column(*reply, "AAC013")) {
                if (std::find(pairs.begin(), pairs.end(), "AAC013") != pairs.end()) {
                    EXPECT_EQ(form, "");
                }
            }
            // Without AAC008 in the query, every row must be active staff ("001").
            const bool retirees = std::find(pairs.begin(), pairs.end(), "AAC008") != pairs.end();
            for (const std::string& state : Column(*reply, "AAC008"))
                EXPECT_EQ(state, retirees ? "002" : "001");
        }
    }
    // A page that is not a number is refused with an exception.
    EXPECT_THROW(Ask("QUERY_AC1A_INFO", {"AAB001", kUnit, "CURRENT_PAGE", "x"}), EASCException);

    // The change declarations of the unit and kind, filtered by status.
    const char* const suffixes[] = {"0001", "0002", "0003", "0006", "0007", "0008", "0009"};
    std::vector<std::string> serials;
    // Seven active changes of kUnit. Their ids are not checked here, since Add bypasses the check.
    for (const char* s : suffixes) serials.push_back(store->Add(Change("2", kUnit, s, "X", "某")));
    store->Add(Change("3", kYuqing, "0101", kRetireeId, "冯国庆"));
    // One retiree change and one active change under kYuqing; neither may appear in kUnit's lists.
    store->Add(Change("2", kYuqing, "0001", "11010119900307651X", "张伟"));
    // Only the first is submitted, so it shows BAEA88 "3" while the other six stay "2".
    ASSERT_FALSE(store->Submit(serials[0]).has_value());
    // CHECK filters the list by status, and an empty CHECK lists every status.
    auto changes = [&](const std::string& unit, const std::string& page, const std::string& check,
                       bool retirees) {
        std::vector<std::string> p = {"UNIT_NO", unit, "IDD", "", "NAME", "", "CURRENT_PAGE", page};
        if (retirees) p.insert(p.end(), {"AAC008", "002"});
        p.insert(p.end(), {"CHECK", check});
        return Ask("QUERY_MODIFYED_INFO", p);
    };
    auto first = changes(kUnit, "1", "", false);
    // Page 1 holds the first five serials in the order they were added; the seven rows make two
    // pages.
    EXPECT_EQ(Column(*first, "BAEBA6"),
              std::vector<std::string>(serials.begin(), serials.begin() + 5));
    EXPECT_EQ(Column(*first, "BAEA88")[0], "3");
    EXPECT_EQ(Column(*first, "TOTAL_PAGE", "TOTAL_PAGE"), std::vector<std::string>{"2"});
    EXPECT_EQ(Column(*first, "TOTAL_NUM", "TOTAL_NUM"), std::vector<std::string>{"7"});
    EXPECT_EQ(Column(*changes(kUnit, "2", "", false), "BAEBA6"),
              std::vector<std::string>(serials.begin() + 5, serials.end()));
    // CHECK "2" leaves the six unsubmitted serials. Page 2 at five per page then holds only the
    // sixth of them, the last serial added.
    EXPECT_EQ(Column(*changes(kUnit, "2", "2", false), "BAEBA6"),
              std::vector<std::string>{serials.back()});
    EXPECT_EQ(Column(*changes(kUnit, "1", "3", false), "BAEBA6"),
              std::vector<std::string>{serials[0]});
    // AAC008 "002" picks the unit's retiree change; without it only the unit's active change is
    // listed.
    EXPECT_EQ(Column(*changes(kYuqing, "1", "", true), "AAC003"),
              std::vector<std::string>{"冯国庆"});
    EXPECT_EQ(Column(*changes(kYuqing, "1", "", false), "AAC003"),
              std::vector<std::string>{"张伟"});
}

TEST_F(ChangeActions, DetailsCarryEveryFieldOfTheListAndTheChangeWindow) {
    // Every field the change list and the change window show, filled (the
    // roster leaves only titles, trades and special work empty).
    const char* const fields[] = {
        "AAB001", "AAC001", "AAC002", "AAC003", "AAC004", "AAC005", "AAC006", "AAC007", "AAC011",
        "BAEA78", "BAEA97", "AAC012", "BAEAF7", "AAC020", "AAC009", "AAC010", "AAE006", "AAE007",
        "AAE005", "AAC017", "BAEA74", "AAB034", "BIAA05", "BAEAF1", "BAEAF2", "BICA01", "BAEAP1",
        "BAEAP3", "BAEAP5", "BAEAP7", "AAC008", "AAB033", "BAEAE2", "BAEAI4", "BAEAI6", "BAEAJ0",
        "BAEAJ1", "BAEAJ2", "BAEAQ1", "BAEAJ3", "BAEAJ4", "BAEAJ5", "BAEAJ6", "BAEAJ7", "BAEAJ8",
        "BAEAJ9", "BAEAK0", "BAEAK1", "BAEAK2", "BAEAX1", "BAEAX2", "BAEAX3", "BAEAX4", "BAEAX5",
        "BAEAX6", "BAEAX7", "BAEAX8", "BAEAX9", "BAEA85", "BAEA92", "BAEA94", "BAEAP9", "BAEAQ6"};
    // The detail query for the retiree of kYuqing returns exactly one row, with every listed field
    // filled.
    const auto reply = Ask("QUERY_AC1A_INFO_BY_DETIAL",
                           {"AAB001", kYuqing, "AAC002", kRetireeId, "CURRENT_PAGE", "1"});
    const TDataTable* rows = reply->FindTable("AC1A_LIST");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->Count(), 1);
    for (const char* f : fields) EXPECT_NE(rows->GetRecord(0)->GetValue(f), "") << f;
    // The person number is the unit number followed by the suffix "0101".
    EXPECT_EQ(rows->GetRecord(0)->GetValue("AAC001"), std::string(kYuqing) + "0101");
    EXPECT_EQ(rows->GetRecord(0)->GetValue("AAC006"), "1949-10-01");
    EXPECT_EQ(rows->GetRecord(0)->GetValue("AAC004"), "1");
    EXPECT_EQ(rows->GetRecord(0)->GetValue("AAC008"), "002");
    // This retiree's employment form is empty, even though every field in the list above is
    // filled.
    EXPECT_EQ(rows->GetRecord(0)->GetValue("AAC013"), "");
    EXPECT_FALSE(rows->GetRecord(0)->GetValue("BAEA85").empty());
    // The person employed twice has two records; strangers and other units none.
    EXPECT_EQ(Column(*Ask("QUERY_AC1A_INFO_BY_DETIAL",
                          {"AAB001", kUnit, "AAC002", "110101197202283010", "CURRENT_PAGE", "1"}),
                     "AAC001")
                  .size(),
              2u);
    // The retiree's id under kUnit gives no record, because the detail query is limited to the
    // named unit.
    EXPECT_TRUE(Column(*Ask("QUERY_AC1A_INFO_BY_DETIAL",
                            {"AAB001", kUnit, "AAC002", kRetireeId, "CURRENT_PAGE", "1"}),
                       "AAC001")
                    .empty());

    const std::string serial = store->Add(Change("2", kUnit, "0007", kLongId, "刘洋"));
    // The detail query with a serial returns the stored change itself: its AAC017 and BAEA88 "2"
    // come from Change, not from the roster.
    const auto change =
        Ask("QUERY_AC1A_INFO_BY_DETIAL_NEW",
            {"AAB001", kUnit, "AAC002", kLongId, "BAEBA6", serial, "CURRENT_PAGE", "1"});
    EXPECT_EQ(Column(*change, "BAEBA6"), std::vector<std::string>{serial});
    EXPECT_EQ(Column(*change, "AAC017"), std::vector<std::string>{"10"});
    EXPECT_EQ(Column(*change, "BAEA88"), std::vector<std::string>{"2"});
    // The same serial under another unit gives nothing.
    EXPECT_TRUE(
        Column(*Ask("QUERY_AC1A_INFO_BY_DETIAL_NEW",
                    {"AAB001", kYuqing, "AAC002", kLongId, "BAEBA6", serial, "CURRENT_PAGE", "1"}),
               "BAEBA6")
            .empty());
}

TEST_F(ChangeActions, DeletionAndSubmissionGoByStatus) {
    const std::string a = store->Add(Change("2", kUnit, "0007", kLongId, "刘洋"));
    const std::string b = store->Add(Change("2", kUnit, "0006", "350102198802140019", "陈刚"));
    const std::string c = store->Add(Change("3", kYuqing, "0101", kRetireeId, "冯国庆"));
    // Lists the serials that QUERY_AC6A_LS offers for submission, by unit and kind, in the order
    // they were added.
    auto submittable = [&](const std::string& unit, const std::string& kind) {
        return Column(
            *Ask("QUERY_AC6A_LS", {"UNIT_NO", unit, "IDD", "", "BAEA86", kind, "NAME", ""}),
            "BAEBA6");
    };
    EXPECT_EQ(submittable(kUnit, "2"), (std::vector<std::string>{a, b}));
    EXPECT_EQ(submittable(kYuqing, "3"), std::vector<std::string>{c});
    EXPECT_TRUE(submittable(kUnit, "3").empty());

    // Deletes over HTTP. A serial that cannot be deleted makes the request throw.
    auto remove = [&](const std::string& serial, const std::string& unit) {
        Ask("DELETE_NEW_ADD_EMPLOYEE_INFO", {"BAEBA6", serial, "AAB001", unit, "AAC001", "",
                                             "AAC002", "", "AAC003", "", "XGBZ", "1"});
    };
    // Deleting under a unit that does not own the change throws, and the record stays.
    EXPECT_THROW(remove(b, kYuqing), EASCException);  // not that unit's
    remove(b, kUnit);
    EXPECT_FALSE(store->Find(b).has_value());

    // One upload submits changes of two units and both kinds. Both become "3" and leave the
    // submittable list.
    Submit({a, c});
    EXPECT_EQ(store->Find(a)->Status, "3");
    EXPECT_EQ(store->Find(c)->Status, "3");
    EXPECT_TRUE(submittable(kUnit, "2").empty());
    // A submitted change can be neither deleted nor submitted again, and it is still in the store
    // afterwards.
    EXPECT_THROW(remove(a, kUnit), EASCException);
    EXPECT_THROW(Submit({a}), EASCException);
    EXPECT_TRUE(store->Find(a).has_value());
}

TEST_F(ChangeActions, AnApprovedChangeReachesTheRosterARefusedOneDoesNot) {
    if (!OpenKey()) GTEST_SKIP() << "SoftHSM2 is not installed";
    // Three active changes in one upload. The one whose name contains 退回 is refused when decided,
    // as the store rule in the store test shows, and one has no employment form.
    EXPECT_EQ(Send("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW",
                   {Change("2", kUnit, "0007", kLongId, "刘洋"),
                    Change("2", kUnit, "0011", "350102198905060513", "孙退回"),
                    // As a batch import sends it: no employment form.
                    Without(Change("2", kUnit, "0012", "350102750611143", "徐刚"), "AAC013")}),
              "");
    // The retiree's change carries AAC013 "1" and the long id, so both show in the roster after
    // approval.
    EXPECT_EQ(
        Send("RECEIVE_UPDATE_TX_INFO_NEW",
             {With(Change("3", kYuqing, "0101", kRetireeLongId, "冯国庆"), "AAC013", "1")}, true),
        "");
    // Kept("2") keeps upload order, so the serials follow the upload, with the retiree last; all
    // four are submitted together.
    std::vector<std::string> serials;
    for (const auto& d : Kept("2")) serials.push_back(d.Serial);
    serials.push_back(Kept("3")[0].Serial);
    ASSERT_EQ(serials.size(), 4u);
    Submit(serials);

    // Reads the person's roster row. The map stays empty unless exactly one row matches. flag
    // "002" adds the retiree filter, and BAEAF1 itself stays empty.
    auto person = [&](const std::string& unit, const std::string& id, const char* flag) {
        std::vector<std::string> p = {"AAB001", unit, "AAC002",       id, "AAC003", "",
                                      "BAEAF1", "",   "CURRENT_PAGE", "1"};
        if (std::string(flag) == "002") p.insert(p.end(), {"AAC008", "002"});
        const auto reply = Ask("QUERY_AC1A_INFO", p);
        std::map<std::string, std::string> out;
        if (const TDataTable* t = reply->FindTable("AC1A_LIST"); t && t->Count() == 1)
            for (const char* f : {"AAC001", "AAC002", "AAC017", "AAE005", "AAE006", "AAC013"})
                out[f] = t->GetRecord(0)->GetValue(f);
        return out;
    };
    // Waiting for the decision: the roster is as it was.
    EXPECT_EQ(person(kUnit, kShortId, "001")["AAC017"], "20");
    EXPECT_TRUE(person(kUnit, kLongId, "001").empty());

    // With a zero delay, the waiting changes are decided by the time the roster is next read.
    store->SetDecisionDelay(std::chrono::milliseconds(0));
    const auto changed = person(kUnit, kLongId, "001");
    // The approved change moved the person to the long id and took AAC017, phone and address from
    // the change; the short id no longer finds a row.
    EXPECT_EQ(changed.at("AAC001"), std::string(kUnit) + "0007");
    EXPECT_EQ(changed.at("AAC017"), "10");
    EXPECT_EQ(changed.at("AAE005"), "13912345678");
    EXPECT_EQ(changed.at("AAE006"), "新地址1号");
    EXPECT_TRUE(person(kUnit, kShortId, "001").empty());
    // Only that unit's roster changed.
    EXPECT_EQ(person(kYuqing, kShortId, "001")["AAC017"], "20");
    // What a change does not carry stays as it was.
    const auto batch = person(kUnit, "350102750611143", "001");
    EXPECT_EQ(batch.at("AAC017"), "10");
    EXPECT_EQ(batch.at("AAC013"), "13");
    // The refused one stays as it was.
    EXPECT_EQ(person(kUnit, "350102198905060513", "001")["AAC017"], "10");
    EXPECT_EQ(person(kUnit, "350102198905060513", "001")["AAE005"], "13800000011");
    const auto retiree = person(kYuqing, kRetireeLongId, "002");
    // The approved retiree change set AAC013 from the change.
    EXPECT_EQ(retiree.at("AAC013"), "1");
    // The person lookup of the pickers sees the new number.
    EXPECT_EQ(Column(*Ask("QUERY_AC1A_BY_AAB001_AND_AAC002", {"AAB001", kUnit, "AAC002", kLongId}),
                     "AAC003", "AC5A_LIST"),
              std::vector<std::string>{"刘洋"});

    // Read from the list in the order added: approved, refused, approved, giving statuses "0",
    // "1", "0".
    const auto statuses =
        Column(*Ask("QUERY_MODIFYED_INFO",
                    {"UNIT_NO", kUnit, "IDD", "", "NAME", "", "CURRENT_PAGE", "1", "CHECK", ""}),
               "BAEA88");
    EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "0"}));
}

}  // namespace
