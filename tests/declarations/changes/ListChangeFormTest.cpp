// 修改 and 明细 of the change lists: the detail query of the mode, the
// change entry of the kind opened with the record, its mode, serial, ID
// edit and buttons, and no query of the list after it closes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "declarations/changes/ChangeListFixture.h"
#include "declarations/changes/Unit_UpdateZzygXx.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

struct SeenEntry {
    bool Opened = false;
    std::string ClassName, Mode, Serial, Id, Marital;
    bool IdEnabled = false, SaveVisible = false;
};

class ChangeListForm : public ChangeListFixture {
protected:
    void SetUp() override {
        ChangeListFixture::SetUp();
        for (const char* action : {"QUERY_AC1A_INFO_BY_DETIAL", "QUERY_AC1A_INFO_BY_DETIAL_NEW"})
            agency.OnAction(action, [](const RecordedRequest& r) {
                XmlRecord detail{{"AAB001", kUnit},
                                 {"AAC001", "50001"},
                                 {"AAC002", r.Fields().at("AAC002")},
                                 {"AAC003", "人1"},
                                 {"AAC006", "1990-3-7"},
                                 {"AAC017", "1"},
                                 {"AAE005", "0731-1234"}};
                return XmlReply({{"AC1A_LIST", detail}});
            });
    }
    SeenEntry Catch(QPushButton* button) {
        SeenEntry seen;
        onNextModal([&seen](QWidget* w) {
            if (auto* e = qobject_cast<TChangeEntryWindow*>(w)) {
                seen.Opened = true;
                seen.ClassName = e->metaObject()->className();
                seen.Mode = e->State().ChangeMode;
                seen.Serial = e->State().ChangeSerialNo;
                auto* id = e->findChild<QLineEdit*>("edtAAC002");
                seen.Id = id->text().toStdString();
                seen.IdEnabled = id->isEnabled();
                seen.Marital = e->findChild<QComboBox*>("cbbAAC017")->currentText().toStdString();
                seen.SaveVisible = !e->findChild<QPushButton*>("btn_Update")->isHidden();
            }
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
        button->click();
        return seen;
    }
};

// Staff mode: 修改 of a person with a 15-character ID asks for the person's
// detail and opens a new change with the ID open; declaration mode: 修改 of
// an unsubmitted change asks for the declaration's detail by its serial and
// re-edits it with the ID closed; 明细 shows it read-only. Closing the entry
// never makes the list ask again.
TEST_F(ChangeListForm, ModifyAndDetailOpenTheEntryOfTheKind) {
    pager.FirstId = "110101900307123";
    for (bool retirees : {false, true}) {
        SCOPED_TRACE(retirees ? "retirees" : "active");
        TChangeListWindow* w = Open(retirees);
        QPushButton* modify = Child<QPushButton>(w, retirees ? "BitBtn2" : "BitBtn_Detail");
        QPushButton* detail = Child<QPushButton>(w, retirees ? "BitBtn3" : "BitBtn1");
        const char* entryClass = retirees ? "pwmt::TForm_UpdateTxygXx" : "pwmt::TForm_UpdateZzygXx";

        // A re-edit in declaration mode: the second row, 18 characters.
        Grid(w)->SetRow(2);
        agency.ClearRequests();
        SeenEntry seen = Catch(modify);
        ASSERT_TRUE(seen.Opened);
        EXPECT_EQ(seen.ClassName, entryClass);
        EXPECT_EQ(seen.Mode, "修改");
        EXPECT_EQ(seen.Serial, "702");
        EXPECT_EQ(seen.Id, "110101199003070002");
        EXPECT_FALSE(seen.IdEnabled);
        EXPECT_TRUE(seen.SaveVisible);
        EXPECT_EQ(seen.Marital, "代码一");
        ASSERT_EQ(agency.Requests().size(), 1u);
        EXPECT_EQ(agency.Requests()[0].Body,
                  FormBody({"action=QUERY_AC1A_INFO_BY_DETIAL_NEW", std::string("AAB001=") + kUnit,
                            "AAC002=110101199003070002", "BAEBA6=702", "CURRENT_PAGE=1"}));

        // 明细: read-only, whatever the status.
        agency.ClearRequests();
        seen = Catch(detail);
        ASSERT_TRUE(seen.Opened);
        EXPECT_FALSE(seen.SaveVisible);
        EXPECT_FALSE(seen.IdEnabled);
        EXPECT_EQ(agency.Requests().size(), 1u);

        // A new change in staff mode of the person with 15 characters.
        Child<QRadioButton>(w, "RadioButton2")->click();
        w->BitBtn_QueryClick();
        Grid(w)->SetRow(1);
        agency.ClearRequests();
        seen = Catch(modify);
        ASSERT_TRUE(seen.Opened);
        EXPECT_EQ(seen.Mode, "新增");
        EXPECT_EQ(seen.Id, "110101900307123");
        // The retiree window keeps the ID closed only for "6" units.
        EXPECT_TRUE(seen.IdEnabled);
        ASSERT_EQ(agency.Requests().size(), 1u);
        EXPECT_EQ(agency.Requests()[0].Body,
                  FormBody({"action=QUERY_AC1A_INFO_BY_DETIAL", std::string("AAB001=") + kUnit,
                            "AAC002=110101900307123", "CURRENT_PAGE=1"}));
        QApplication::processEvents();
        EXPECT_EQ(agency.Requests().size(), 1u);  // the list did not ask again
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
