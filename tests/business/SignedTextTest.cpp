// The signed texts byte for byte: the head of each information type, the
// person part of the person declarations and the change part of the changes.
#include <gtest/gtest.h>

#include <QDate>

#include "business/SignedUpload.h"
#include "foundation/UnitDataModel.h"
#include "support/ChangeRecords.h"

using namespace pwmt;

namespace {

const QDate kDay(2026, 3, 5);

TEST(SignedText, HeadAndPersonPartsAreByteExact) {
    EXPECT_EQ(SignedText::Head(kDay, "100200300"),
              "签名日期：2026年03月05日||单位编号：100200300||");
    struct Case {
        const char* type;
        bool insured, modify;
        const char* expected;
    } cases[] = {
        {"01", true, false, "个人编号：P1||身份证号码：ID1||工伤生育增员状态：是||"},
        {"01", false, true,
         "个人编号：P1||身份证号码：ID1||工伤生育增员状态：否||工伤生育增员状态：是||"},
        {"02", false, false, "个人编号：P1||身份证号码：ID1||工伤生育减员状态：否||"},
        {"03", true, false, "个人编号：P1||身份证号码：ID1||工伤生育首次增员状态：是||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SignedText::PersonPart(c.type, "P1", "ID1", c.insured, c.modify), c.expected);
    }
    EXPECT_EQ(SignDateText(QDate(2026, 11, 9)), "2026年11月09日");
}

TEST(ChangeSignedText, HeadsByInformationTypeAndTheChangePart) {
    const std::string head = "签名日期：2026年03月05日||单位编号：100200300||";
    struct Case {
        const char* type;
        std::string expected;
    } cases[] = {
        {"04", "在职人员信息修改，" + head},
        {"05", "退休人员信息修改，" + head},
        {"01", head},
        {"03", head},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(SignedText::Head(c.type, kDay, "100200300"), c.expected);
    }
    // Codes as codes; an ASCII colon after the last three labels; empty
    // values keep their labels.
    TDataRecord r = test::ChangeRecord(1, "100200300");
    r.SetValue("AAE005", "");
    EXPECT_EQ(SignedText::ChangePart(r),
              "个人编号：P1||身份证号码：ID1||婚姻状态：20||户口所在地：北京||邮政编码:100010||"
              "联系电话:||通讯地址:一号||");
}

}  // namespace
