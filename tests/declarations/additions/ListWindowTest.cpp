// The additions list as a user meets it: one query when it opens, a layout
// that fits 1024×768, re-edits that keep what the entry window does not
// show, lists that follow the changes other windows announce, and the
// sealed file's reader found through the desktop.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "agency/HostileReplies.h"
#include "business/SealedExport.h"
#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/NewEntryFixture.h"
#include "declarations/additions/Unit_AddEmployeeDetial.h"
#include "declarations/additions/Unit_EditAddEmpleyeeInfo.h"
#include "declarations/additions/Unit_SendAddEmployeeInfo.h"
#include "declarations/common/DeclarationChanges.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "shell/DesktopOpen.h"
#include "shell/MainUnitPWMT.h"
#include "shell/Unit_Progress.h"
#include "support/RequestBodies.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class AdditionListWindow : public AdditionsFixture {
protected:
    void SetUp() override {
        AdditionsFixture::SetUp();
        ShowMainWindow();
    }
    // One unsubmitted declaration whose person is insured against
    // unemployment and through the medical scheme, without injury and
    // maternity, as the agency lists it.
    void OneDeclaration() {
        agency.OnAction("QUERY_AC6C", [](const RecordedRequest&) {
            return XmlReply({{"AC6C_LIST",
                              {{"AAB001", kUnit},
                               {"AAC001", "1000000101"},
                               {"AAC002", "110101199003074514"},
                               {"AAC003", "张三"},
                               {"BAEAD0", "2026-03-01"},
                               {"BAEAF2", "2012-07-01"},
                               {"BAEAF1", "1"},
                               {"BAEA88", "2"},
                               {"AAB034", "857100"},
                               {"BAEBA7", "S77"},
                               {"BAEAP1", "1"},
                               {"BAEAP2", "2013-01-01"},
                               {"BAEAP3", "0"},
                               {"BAEAP5", "0"},
                               {"BAEAP7", "1"},
                               {"BAEAP8", "2014-02-02"},
                               {"BAEA87", ""},
                               {"BAEA89", ""}}}});
        });
    }
};

// Opening 增员 asks the agency once, however the window is activated.
TEST_F(AdditionListWindow, OpeningAsksForTheListOnce) {
    agency.ClearRequests();
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return !RequestsOf("QUERY_AC6C").empty(); }));
    QApplication::processEvents();
    EXPECT_EQ(RequestsOf("QUERY_AC6C").size(), 1u);
    // Opening it again while it is open brings it to the front without a second query.
    EXPECT_EQ(OpenAddEmployeeDetial(), list);
    QApplication::processEvents();
    EXPECT_EQ(RequestsOf("QUERY_AC6C").size(), 1u);
    list->close();
}

// At 1024×768 the query button and the date filters are on screen, the edits
// keep their natural height and the labels name the edits.
TEST_F(AdditionListWindow, FitsA1024By768Screen) {
    main->setWindowState(Qt::WindowNoState);
    main->resize(1024, 768);
    // As after the certificate login: the navigation panel open beside the area.
    main->SetNavigationWidth(183);
    QApplication::processEvents();
    for (bool submit : {false, true}) {
        SCOPED_TRACE(submit);
        QMdiSubWindow* w = submit ? static_cast<QMdiSubWindow*>(OpenSendAddEmployeeInfo())
                                  : static_cast<QMdiSubWindow*>(OpenAddEmployeeDetial());
        QApplication::processEvents();
        EXPECT_TRUE(w->isMaximized());
        const QRect screen = main->rect();
        auto onScreen = [&](QWidget* x) {
            const QRect r(x->mapTo(main, QPoint(0, 0)), x->size());
            return x->isVisible() && screen.contains(r);
        };
        auto* query = w->findChild<QPushButton*>("BitBtn_Query");
        ASSERT_NE(query, nullptr);
        EXPECT_TRUE(onScreen(query));
        EXPECT_EQ(query->text(), "查询");
        // Every button of the window, 退出 at the far right included.
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            if (!button->isVisible()) continue;
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_TRUE(onScreen(button));
        }
        for (QLineEdit* edit : w->findChildren<QLineEdit*>()) {
            if (!edit->isVisible() || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                continue;
            SCOPED_TRACE(edit->objectName().toStdString());
            EXPECT_GE(edit->height(), edit->sizeHint().height());
        }
        if (!submit) {
            for (const char* name : {"dtpBDate", "dtpEDate"}) {
                SCOPED_TRACE(name);
                auto* date = Child<QDateEdit>(w, name);
                ASSERT_NE(date, nullptr);
                EXPECT_GE(date->height(), date->sizeHint().height());
                // Narrower than its filters, the strip wraps: no scrolling.
                EXPECT_TRUE(onScreen(date));
            }
            EXPECT_EQ(Child<QLabel>(w, "Label_Idd")->buddy(), Child<QLineEdit>(w, "edt_Idd"));
            EXPECT_EQ(Child<QLineEdit>(w, "edt_Idd")->accessibleName(), "身份证号码");
        }
        w->close();
        QApplication::processEvents();
    }
}

// 修改 sends back what the window shows but does not let the user change:
// the unemployment and medical flags and dates stay as the agency has them.
TEST_F(AdditionListWindow, AReEditKeepsWhatItDoesNotShow) {
    OneDeclaration();
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    ASSERT_TRUE(HasDataRow(list->Grid()));
    list->Grid()->SetRow(1);
    agency.OnAction("UPDATE_NEW_EMPLOYEE_INFO", XmlReply({}));
    user.ExpectMessage("修改数据成功！");
    onNextModal([&](QWidget* w) {
        auto* entry = qobject_cast<TForm_EditAddEmpleyeeInfo*>(w);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Mode(), entry_mode::kModify);
        EXPECT_FALSE(Child<QLineEdit>(entry, "edtIDD")->isEnabled());
        EXPECT_EQ(Child<QComboBox>(entry, "DbCbxSyBs")->currentText(), "参保缴费");
        // Neither injury nor maternity on the row: both boxes unticked.
        EXPECT_FALSE(Child<QCheckBox>(entry, "cbGs")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(entry, "cbSy")->isChecked());
        entry->btnOKClick();
    });
    list->btnModifyClick();

    const auto saves = RequestsOf("UPDATE_NEW_EMPLOYEE_INFO");
    ASSERT_EQ(saves.size(), 1u);
    const auto f = saves[0].Fields();
    const std::string signedText =
        "签名日期：2026年03月05日||单位编号：100200300||个人编号：1000000101||"
        "身份证号码：110101199003074514||工伤生育增员状态：否||工伤生育增员状态：是||";
    const std::vector<std::string> lines = {"action=UPDATE_NEW_EMPLOYEE_INFO",
                                            "AAB001=100200300",
                                            "AAC001=1000000101",
                                            "AAC002=110101199003074514",
                                            "AAC003=张三",
                                            "BAEAF2=2012-07-01",
                                            "BAEAF1=1",
                                            "BAEAP2=2013-01-01",
                                            "BAEAP1=1",
                                            "BAEAP4=",
                                            "BAEAP3=000",
                                            "BAEAP6=",
                                            "BAEAP5=000",
                                            "BAEAP8=2014-02-02",
                                            "BAEAP7=1",
                                            "BAEAD0=2026-03-01",
                                            "AAB034=857100",
                                            "BAEA88=2",
                                            "BAEAQ6=0",
                                            "BAEBA7=S77",
                                            "BAEA87=",
                                            "BAEA89=",
                                            "XGBZ=1",
                                            "XXLX=01",
                                            "textCert=" + f.at("textCert"),
                                            "textOriginData=" + signedText,
                                            "textSignData=" + f.at("textSignData"),
                                            "SignDate=2026年03月05日"};
    EXPECT_EQ(saves[0].Body, FormBody(lines));
    // The list asked again for the unit's unsubmitted declarations.
    EXPECT_EQ(RequestsOf("QUERY_AC6C").back().Fields().at("CHECK"), "2");
    list->close();
}

// Lists listen: each announcement runs the refresh of its kind, a list of
// another kind is not asked, and a closed list is never called.
TEST_F(AdditionListWindow, ListsFollowTheChangesOthersAnnounce) {
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    Child<QLineEdit>(list, "edt_Idd")->setText("ID9");
    struct Case {
        DeclarationKind kind;
        DeclarationEvent event;
        int queries;        // how many list queries follow
        const char* idd;    // the ID filter of the last one
        const char* check;  // and its status
    } cases[] = {
        {DeclarationKind::Addition, DeclarationEvent::EntrySaved, 1, "", "2"},
        {DeclarationKind::Addition, DeclarationEvent::Imported, 1, "", "2"},
        {DeclarationKind::Addition, DeclarationEvent::Submitted, 1, "ID9", ""},
        {DeclarationKind::Leaver, DeclarationEvent::Submitted, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        agency.ClearRequests();
        if (c.event == DeclarationEvent::Submitted && c.queries)
            user.ExpectMessage("没有检索到满足条件的数据！");
        DeclarationChanges::Announce({c.kind, c.event, kUnit});
        const auto queries = RequestsOf("QUERY_AC6C");
        ASSERT_EQ(static_cast<int>(queries.size()), c.queries);
        if (!c.queries) continue;
        EXPECT_EQ(queries.back().Fields().at("IDD"), c.idd);
        EXPECT_EQ(queries.back().Fields().at("CHECK"), c.check);
        EXPECT_EQ(queries.back().Fields().at("UNIT_NO"), kUnit);
    }
    list->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(Form_AddEmployeeDetial.isNull());
    agency.ClearRequests();
    DeclarationChanges::Announce({DeclarationKind::Addition, DeclarationEvent::EntrySaved, kUnit});
    EXPECT_TRUE(RequestsOf("QUERY_AC6C").empty());
}

// A reply that declares an entity of 100,000 characters and names it 3,000
// times in a name is refused as unreadable: the query ends with the "0021"
// message, no cell holds the expansion, and what the clerk typed in another
// window stays.
TEST_F(AdditionListWindow, AReplyDeclaringADocumentTypeIsRefusedAndNothingIsLost) {
    OneDeclaration();
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    TForm_EditAddEmpleyeeInfo* entry = ShowNewEntry();
    Child<QLineEdit>(entry, "edtIDD")->setText("110101199003074514");

    agency.OnAction("QUERY_AC6C", [](const RecordedRequest&) {
        Reply hostile;
        hostile.Body = agency::EntityExpansionReply();
        return hostile;
    });
    try {
        list->BitBtn_QueryClick();
        ADD_FAILURE() << "the hostile reply was read";
    } catch (const EASCException& e) {
        EXPECT_EQ(e.Code(), "0021");
        EXPECT_EQ(e.Message(), "服务器返回的数据无法识别（0021），请稍后再试。");
    }
    QApplication::processEvents();
    const AdvStringGrid* grid = Child<AdvStringGrid>(list, "AdvStringGrid_Main");
    const auto holds = [&](const std::string& text) {
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->AllColCount(); ++c)
                if (grid->Cells(c, r).find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(holds("AAAA"));
    EXPECT_EQ(Child<QLineEdit>(entry, "edtIDD")->text(), "110101199003074514");

    // The agency answering properly again, the list reads.
    OneDeclaration();
    list->BitBtn_QueryClick();
    EXPECT_TRUE(holds("张三"));
    delete entry;
    list->close();
}

// The reader is what the desktop has for the file's type: present, the file
// opens; absent (no application registered for the type), the user is told,
// with where the file was saved, and the index page opens.
TEST_F(AdditionListWindow, TheSealedFileOpensOnlyWithAReader) {
    agency.OnAction("GET_MESSAGE", XmlReply({}));
    agency.OnAction("CREATE_ZY_FILE", XmlReply({{"FILENAME", {{"FILENAME", "zy.edc"}}}}));
    agency.OnPath("/sbsb/yl_downfile.jsp", [](const RecordedRequest&) {
        Reply reply;
        reply.Body = "%PDF-1.4 SEALED";
        return reply;
    });
    agency.OnAction("QUERY_AC6C", XmlReply({{"AC6C_LIST", {{"AAB001", kUnit}, {"BAEA88", "0"}}}}));
    FakeBrowsers browsers;
    TForm_AddEmployeeDetial* list = OpenAddEmployeeDetial();
    QApplication::processEvents();
    for (bool present : {true, false}) {
        SCOPED_TRACE(present);
        std::vector<std::string> asked, opened;
        // Absent: the desktop's own answer for a type nobody registered.
        if (present)
            SetSealedReaderProbe([&](const std::string& path) {
                asked.push_back(path);
                return true;
            });
        else
            SetSealedReaderProbe(nullptr);
        SetDesktopLauncher([&](bool, const std::string& path, std::string&) {
            opened.push_back(path);
            return true;
        });
        const std::string target = (home.Path() / (present ? "a.edc" : "b.edc")).string();
        // What is on screen when each message comes.
        std::vector<std::string> progressUpAt;
        user.WhenPrompted([&](const PromptRecord& p) {
            if (Form_Progress && Form_Progress->isVisible()) progressUpAt.push_back(p.Text);
        });
        user.ExpectQuestion(true, "申明");
        user.ExpectSave(target);
        user.ExpectMessage("下载成功！");
        user.ExpectQuestion(true, "是否打开该文件？");
        if (!present) user.ExpectMessage("您没有安装 SecSeal公文阅览器");
        list->btnSealClick();
        SetSealedReaderProbe(nullptr);
        SetDesktopLauncher(nullptr);
        EXPECT_EQ(asked, present ? std::vector<std::string>{target} : std::vector<std::string>{});
        if (!present) {
            const std::string told =
                "您没有安装 SecSeal公文阅览器 ，请在首页软件下载频道下载安装软件包！\n文件位置：" +
                target;
            EXPECT_EQ(user.Prompts().back().Text, told);
            EXPECT_EQ(
                ReaderMissingMessage(
                    "您没有安装 SecSeal公文阅览器 ，请在首页软件下载频道下载安装软件包！", target),
                told);
        }
        EXPECT_EQ(opened, present ? std::vector<std::string>{target} : std::vector<std::string>{});
        // Without a reader the index page comes up instead, behind the list.
        EXPECT_EQ(browsers.made.empty(), present);
        QMdiSubWindow* front = Form_MainPWMT->MdiArea()->activeSubWindow();
        ASSERT_NE(front, nullptr);
        EXPECT_TRUE(front->isAncestorOf(list));
        // The progress box is down before the download's outcome is told.
        for (const std::string& text : progressUpAt) {
            EXPECT_EQ(text.find("下载成功！"), std::string::npos);
            EXPECT_EQ(text.find("是否打开该文件？"), std::string::npos);
        }
        user.WhenPrompted(nullptr);
    }
    list->close();
}

// Without a registered application for a type, the desktop has no reader.
TEST(SealedReader, AskTheDesktopForATypeNobodyOpens) {
    EXPECT_EQ(DesktopDefaultApplication("application/x-pwmt-no-such-type"), "");
}

}  // namespace
