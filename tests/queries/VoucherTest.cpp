// The contribution voucher: its values from a reply (periods, blanks, a
// reply without tables), the guard order of its seal, the exact sealed body
// with an edited address, and the agency code of a short unit number.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "agency/QueryData.h"
#include "queries/CertificateFixture.h"
#include "queries/Unit_jbyljfpzPrint.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class Voucher : public CertificateTest {
protected:
    void Open() {
        ASSERT_TRUE(Navigate("养老保险缴费凭证打印"));
        w = Form_jbyljfpzPrint;
        ASSERT_NE(w, nullptr);
    }
    std::string Label(const char* name) { return Child<QLabel>(w, name)->text().toStdString(); }
    void Query(const char* idd, const char* aac001) {
        Child<QLineEdit>(w, "EdtIdd")->setText(QString::fromUtf8(idd));
        Child<QLineEdit>(w, "edtAac001")->setText(QString::fromUtf8(aac001));
        w->BitBtn1Click();
    }
    QPlainTextEdit* Memo() { return Child<QPlainTextEdit>(w, "memoAddress"); }
    // The local agency's contributors; the last one has no household address.
    static std::string PersonalNo(int index) {
        const auto people = agency::UnitContributors(kUnit);
        return index < 0 ? people.back().PersonalNo
                         : people.at(static_cast<size_t>(index)).PersonalNo;
    }
    TForm_jbyljfpzPrint* w = nullptr;
};

// A person of the local agency, the sealed voucher with the address the user
// edited, and the conditions of the query whatever the boxes say since.
TEST_F(Voucher, SealsTheQueriedVoucherWithTheEditedAddress) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    UseSoftHsm();
    Open();
    EXPECT_EQ(w->windowTitle(), "基本养老保险参保缴费凭证打印");
    EXPECT_EQ(Child<QPushButton>(w, "BitBtn_Detail")->text(), "缴费凭证盖章导出");
    const std::string person = PersonalNo(10);
    Query("", PersonalNo(9).c_str());
    Query("", person.c_str());
    const auto sent = RequestsOf("QUERY_YLJFPZ_INFO");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Body, FormBody({"action=QUERY_YLJFPZ_INFO", "AAB001=100200300",
                                      "AAC002=", "AAC001=" + person, "AAB034=857100"}));
    const VoucherValues v = CurrentVoucherValues();
    EXPECT_EQ(Label("lblAac001"), person);
    EXPECT_EQ(Label("lblIDDAll"), v.Aac002);
    EXPECT_EQ(Label("lblName"), v.Aac003);
    // Three periods: the begin of the last, the end of the first.
    EXPECT_EQ(Label("lblSj"), "200101-202512");
    EXPECT_EQ(v.Bac014, "200101");
    EXPECT_EQ(v.Baeai6, "200101");
    EXPECT_EQ(Label("lblYs"), "214");
    EXPECT_EQ(Label("lblJe"), "45678.90");
    EXPECT_EQ(Label("lblAab004"), "棠陵市社会保险管理服务局");
    EXPECT_EQ(Label("lblAae005"), "0731-88001234");
    EXPECT_EQ(Label("lblZipAll"), "410005");
    // Only the second person's address.
    EXPECT_EQ(Memo()->toPlainText().toStdString(),
              "棠陵市芙蓉区解放路" + person.substr(person.size() - 2) + "号");

    Memo()->setPlainText(QStringLiteral("  棠陵市新路8号\n  "));
    Child<QLineEdit>(w, "EdtIdd")->setText("110101190001010000");
    user.ExpectQuestion(true, "注 意 事 项");
    ExpectSealedSave("voucher.edc");
    w->BitBtn_DetailClick();
    const auto sealed = RequestsOf("CREATE_JFPZ_FILE");
    ASSERT_EQ(sealed.size(), 1u);
    EXPECT_EQ(
        sealed[0].Body,
        SealedBody(sealed[0], "CREATE_JFPZ_FILE",
                   {"AAC001=" + person, "AAC002=" + v.Aac002, "AAC003=" + v.Aac003,
                    "AAC004=" + v.Aac004, "AAE006=棠陵市新路8号", "BAC014=200101", "BAC015=202512",
                    "BAEAG8=214", "BAEAH3=", "BIAA05=430100", "AAB004=棠陵市社会保险管理服务局",
                    "TEL=0731-88001234", "ADD=棠陵市人民中路1号", "ZIP=410005", "BAEAH5=45678.90",
                    "BAEAJ1=", "BAEAJ3=", "BAEAI6=200101", "AAB001=100200300"},
                   SentOrigin("养老缴费凭证", "身份证号码：\r个人编号：" + person), "03", "01"));
    EXPECT_EQ(ProposedName().rfind("基本养老保险参保缴费凭证_", 0), 0u) << ProposedName();
}

// The notice first, then the address, then a queried person; nothing is
// signed or sent until all three hold. A reply without tables leaves no
// value of the person before.
TEST_F(Voucher, GuardOrderAndNoValueOfAnEarlierPerson) {
    Open();
    const std::string homeless = PersonalNo(-1);
    Query("", homeless.c_str());
    EXPECT_EQ(Label("lblAac001"), homeless);
    EXPECT_EQ(Memo()->toPlainText(), "");

    user.ExpectQuestion(false, "注 意 事 项");
    w->BitBtn_DetailClick();
    user.ExpectQuestion(true, "注 意 事 项");
    user.ExpectMessage("户籍地地址不能为空！");
    w->BitBtn_DetailClick();

    agency.OnAction("QUERY_YLJFPZ_INFO", XmlReply({}));
    Query("", PersonalNo(9).c_str());
    const VoucherValues v = CurrentVoucherValues();
    for (const std::string* value : {&v.Aac001, &v.Aac002, &v.Bac014, &v.Bac015, &v.Baeag8,
                                     &v.Biaa05, &v.Tel, &v.Baeah5, &v.Baeai6})
        EXPECT_EQ(*value, "");
    for (const char* label : {"lblName", "lblAac001", "lblSj", "lblYs", "lblJe", "lblAab004"})
        EXPECT_EQ(Label(label), label == std::string("lblSj") ? "-" : "") << label;
    Memo()->setPlainText(QStringLiteral("棠陵市某路1号"));
    user.ExpectQuestion(true, "注 意 事 项");
    user.ExpectMessage("无数据，请重新查询！");
    w->BitBtn_DetailClick();

    user.ExpectMessage("身份证号和个人编号必须填一个!");
    Query(" ", "");
    EXPECT_EQ(RequestsOf("QUERY_YLJFPZ_INFO").size(), 2u);
    for (const auto& asked : RequestsOf("GET_MESSAGE"))
        EXPECT_EQ(asked.Fields().at("MSGCODE"), "YL_OTHER_JFPZ_001");
    EXPECT_TRUE(RequestsOf("CREATE_JFPZ_FILE").empty());
}

// Blank totals show "0" and "0.00"; a period table without records keeps
// the account start; a unit number shorter than three characters is sent
// whole after "857".
// The server's values hold mark-up: every field shows it as written, at the
// height of a plain line.
TEST_F(Voucher, TheServersValuesShowAsTheyAre) {
    Open();
    const std::string markup = "<img src=\"file:///tmp/x.png\"><h1>x</h1><a href=x>a</a>";
    agency.OnAction("QUERY_YLJFPZ_INFO",
                    XmlReply({{"AC1A_LIST", {{"AAC001", "P1"}, {"AAC003", markup}}},
                              {"YLJF_TOTAL", {{"T_BAEAH4", "1"}}}}));
    Query("A", "");
    EXPECT_EQ(Label("lblName"), markup);
    QLabel* name = Child<QLabel>(w, "lblName");
    QLabel oneLine(QStringLiteral("x"));
    oneLine.setFont(name->font());
    for (QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->objectName().startsWith(QLatin1String("lbl"))) continue;
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(name->sizeHint().height(), oneLine.sizeHint().height());
}

TEST_F(Voucher, BlankTotalsAndAShortUnit) {
    Login().UnitNo = "12";
    Open();
    agency.OnAction(
        "QUERY_YLJFPZ_INFO",
        XmlReply({{"AC1A_LIST", {{"AAC001", "P1"}, {"AAC004", "1"}, {"BAEAI6", "199601"}}},
                  {"YLJF_TOTAL", {{"T_BAEAG8", " "}, {"T_BAEAH5", ""}, {"T_BAEAH4", "1"}}}}));
    Query("A", "");
    EXPECT_EQ(
        RequestsOf("QUERY_YLJFPZ_INFO").back().Body,
        FormBody({"action=QUERY_YLJFPZ_INFO", "AAB001=12", "AAC002=A", "AAC001=", "AAB034=85712"}));
    EXPECT_EQ(Label("lblYs"), "0");
    EXPECT_EQ(Label("lblJe"), "0.00");
    EXPECT_EQ(Label("lblSex"), "代码一");
    EXPECT_EQ(Label("lblSj"), "199601-");
    EXPECT_EQ(CurrentVoucherValues().Baeah3, "");
}

}  // namespace
