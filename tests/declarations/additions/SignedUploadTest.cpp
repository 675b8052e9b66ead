// Signing sequence and the cutting of batches into requests.
#include <gtest/gtest.h>

#include "business/SignedUpload.h"
#include "declarations/additions/AdditionsFixture.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// The signing date appears as "2026年03月05日" in both the SignDate field and the head of the signed
// text.
const QDate kDay(2026, 3, 5);

class SignedBatch : public AdditionsFixture {
protected:
    // This builds a record under the given unit, with person number "P"+i and ID "ID"+i.
    // FortyRecordsPerRequestSignatureFirst later finds these IDs in the signed text.
    TDataRecord Row(int i, const std::string& unit = kUnit) {
        TDataRecord r;
        r.SetValue("AAB001", unit);
        r.SetValue("AAC001", "P" + std::to_string(i));
        r.SetValue("AAC002", "ID" + std::to_string(i));
        return r;
    }
    ScriptedSigningControl key;
};

// A failed step tells the user and closes the key; the session closes it
// once more; nothing reaches the server.
TEST_F(SignedBatch, KeyFailuresSendNothingAndLeaveTheKeyClosed) {
    // Each case names the step that fails and the expected log. In the open case the message comes
    // before the first CloseKey, while in the read and sign cases the key closes first. The final
    // CloseKey comes when the session leaves its block.
    struct Case {
        const char* name;
        bool open, read, sign;
        std::vector<std::string> calls;
    } cases[] = {
        {"open", false, true, true, {"OpenCert", "message:打开证书失败！", "CloseKey", "CloseKey"}},
        {"read",
         true,
         false,
         true,
         {"OpenCert", "ReadCert", "CloseKey", "message:读取证书失败！", "CloseKey"}},
        {"sign",
         true,
         true,
         false,
         {"OpenCert", "ReadCert", "GetCert",
          "SignData:签名日期：2026年03月05日||单位编号：100200300||个人编号：P1||身份证号码：ID1||"
          "工伤生育增员状态：是||",
          "CloseKey", "message:对数字签名失败！", "CloseKey"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSigningControl control;
        control.OpenResult = c.open;
        control.ReadCertResult = c.read;
        control.SignResult = c.sign;
        // Messages shown to the user go into the same list as the key calls. That lets the order
        // between messages and CloseKey be checked.
        user.Notes = &control.Calls;
        user.ExpectMessage();
        agency.ClearRequests();
        {
            KeySession session(control);
            // When Open fails, no upload is built. In the sign case Take signs its single row at
            // once because it is flagged last, and returns false when signing fails.
            if (session.Open()) {
                SignedBatchUpload upload(session, "RECEIVE_ADD_EMPLOYEE_INFO_NEW", "01", kDay,
                                         "TTest");
                EXPECT_FALSE(
                    upload.Take(Row(1), SignedText::PersonPart("01", "P1", "ID1", true), true));
            }
        }
        EXPECT_EQ(control.Calls, c.calls);
        EXPECT_TRUE(agency.Requests().empty());
    }
}

// Rows go out 40 at a time, signature table first; the signed text names the
// request's own persons under the unit of its last record, and is sent as signed.
TEST_F(SignedBatch, FortyRecordsPerRequestSignatureFirst) {
    struct Case {
        int rows;
        bool lastRowTaken;
        std::vector<int> perRequest;
    } cases[] = {{40, true, {40}}, {41, true, {40, 1}}, {80, true, {40, 40}}, {39, false, {39}}};
    // The scripted key makes no real signature: take every request.
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", XmlReply({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        agency.ClearRequests();
        ScriptedSigningControl control;
        {
            KeySession session(control);
            ASSERT_TRUE(session.Open());
            SignedBatchUpload upload(session, "RECEIVE_ADD_EMPLOYEE_INFO_NEW", "01", kDay, "TTest");
            for (int i = 1; i <= c.rows; ++i) {
                // The last unit of a request heads its text.
                const std::string unit = (i % 40 == 0 || i == c.rows) ? "100200399" : kUnit;
                ASSERT_TRUE(upload.Take(Row(i, unit),
                                        SignedText::PersonPart("01", "P" + std::to_string(i),
                                                               "ID" + std::to_string(i), true),
                                        c.lastRowTaken && i == c.rows));
            }
            ASSERT_TRUE(upload.Finish());
        }
        const auto requests = agency.Requests();
        ASSERT_EQ(requests.size(), c.perRequest.size());
        std::vector<std::string> signedTexts;
        for (const auto& call : control.Calls)
            if (call.rfind("SignData:", 0) == 0) signedTexts.push_back(call.substr(9));
        ASSERT_EQ(signedTexts.size(), requests.size());
        // This holds the first row number of each request (1, 41, 81). Each signed text must name
        // that row's ID.
        int first = 1;
        for (size_t r = 0; r < requests.size(); ++r) {
            const std::string& body = requests[r].Body;
            EXPECT_EQ(Occurrences(body, "&AAC002="), c.perRequest[r]);
            EXPECT_EQ(requests[r].Action, "RECEIVE_ADD_EMPLOYEE_INFO_NEW");
            // The first '&' in the body starts XXLX and textCert, so the signature fields lead the
            // body. SignDate must also come before the record fields.
            EXPECT_EQ(body.find("&XXLX=01&textCert="), body.find('&'));
            EXPECT_LT(body.find("&SignDate="), body.find("&AAB001="));
            const auto fields = requests[r].Fields();
            EXPECT_EQ(fields.at("textOriginData"), signedTexts[r]);
            EXPECT_EQ(fields.at("SignDate"), "2026年03月05日");
            const std::string expectedHead = SignedText::Head(kDay, "100200399");
            EXPECT_EQ(signedTexts[r].rfind(expectedHead, 0), 0u) << signedTexts[r];
            EXPECT_NE(signedTexts[r].find("身份证号码：ID" + std::to_string(first) + "||"),
                      std::string::npos);
            first += c.perRequest[r];
        }
        EXPECT_EQ(control.Calls.back(), "CloseKey");
    }
}

TEST_F(SignedBatch, AFailedSecondRequestKeepsTheFirstAndSendsNoThird) {
    int calls = 0;
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", [&](const RecordedRequest&) {
        // Only the second request fails. Three requests of 40 would cover the 120 rows, so a third
        // would follow if the walk went on.
        return ++calls == 2 ? Reply{200, XmlFailure("2002", "第二批失败")} : XmlReply({});
    });
    ScriptedSigningControl control;
    KeySession session(control);
    ASSERT_TRUE(session.Open());
    SignedBatchUpload upload(session, "RECEIVE_ADD_EMPLOYEE_INFO_NEW", "01", kDay, "TTest");
    try {
        for (int i = 1; i <= 120; ++i)
            upload.Take(Row(i), SignedText::PersonPart("01", "P", "ID" + std::to_string(i), false),
                        i == 120);
        FAIL() << "the failure of the second request must stop the walk";
    } catch (const EASCException& e) {
        // The agency's failure code and text reach the caller through the exception thrown from
        // Take.
        EXPECT_EQ(e.Message(), "第二批失败");
        EXPECT_EQ(e.Code(), "2002");
    }
    // Two requests mean the walk stopped after the failed one, and no third was sent.
    EXPECT_EQ(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").size(), 2u);
}

}  // namespace
