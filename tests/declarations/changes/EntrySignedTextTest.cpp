// A batch of changes signed under the head with its prefix (the texts
// themselves are tested in tests/business).
#include <gtest/gtest.h>

#include "business/SignedUpload.h"
#include "support/ChangeRecords.h"
#include "support/qt/LoggedInWindowTest.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

const QDate kDay(2026, 3, 5);

class ChangeBatch : public LoggedInWindowTest {};

// A batch of changes signs the prefixed head of the request's last unit and
// the collected change parts, 40 to a request.
TEST_F(ChangeBatch, BatchSignsThePrefixedHead) {
    agency.OnAction("RECEIVE_UPDATE_TX_INFO_NEW", XmlReply({}));
    ScriptedSigningControl control;
    {
        KeySession session(control);
        ASSERT_TRUE(session.Open());
        SignedBatchUpload upload(session, "RECEIVE_UPDATE_TX_INFO_NEW", xxlx::kChangeRetiree, kDay,
                                 "TTest");
        for (int i = 1; i <= 41; ++i) {
            const TDataRecord r = ChangeRecord(i, i == 40 ? "600100299" : "600100200");
            ASSERT_TRUE(upload.Take(r, SignedText::ChangePart(r), i == 41));
        }
        EXPECT_EQ(upload.Requests(), 2);
    }
    const auto requests = RequestsOf("RECEIVE_UPDATE_TX_INFO_NEW");
    ASSERT_EQ(requests.size(), 2u);
    const std::string first = requests[0].Fields().at("textOriginData");
    EXPECT_EQ(first.rfind("退休人员信息修改，签名日期：2026年03月05日||单位编号：600100299||"
                          "个人编号：P1||身份证号码：ID1||婚姻状态：20||",
                          0),
              0u)
        << first;
    EXPECT_NE(first.find("个人编号：P40||"), std::string::npos);
    EXPECT_EQ(requests[0].Fields().at("XXLX"), "05");
    EXPECT_EQ(requests[1].Fields().at("textOriginData"),
              "退休人员信息修改，签名日期：2026年03月05日||单位编号：600100200||" +
                  SignedText::ChangePart(ChangeRecord(41, "600100200")));
}

}  // namespace
