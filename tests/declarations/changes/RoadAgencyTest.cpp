// The change windows against the local agency's own change actions, with a
// SoftHSM2 key: a person's marital status changed from the staff list, the
// change listed as 未提交, another change deleted, the first submitted from
// the submit window and listed as 已提交未审核.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "declarations/changes/ChangeListFixture.h"
#include "declarations/changes/Unit_UpdateZzygXx.h"
#include "foundation/UnitUtilFormCore.h"
#include "foundation/UnitUtilHttp.h"
#include "shell/SoftHsmToken.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class RoadAgency : public ChangeListFixture {
protected:
    void SetUp() override {
        ChangeListFixture::SetUp();
        // The local agency's own actions and dictionary throughout.
        agency::InstallAll(agency, options);
        const auto reply = SendLogged("RoadAgency", "GET_SYSTEM_STATUS", {}, rtNested);
        TUtilBasicData::FreeDataDictionary();
        TUtilBasicData::LoadDataDictionary(*reply);
    }
    // 修改 of the current row: a marital status other than the one shown, 确定.
    void ChangeMaritalStatus(TChangeListWindow* list) {
        user.ExpectMessage("保存数据成功！");
        bool opened = false;
        onNextModal([&](QWidget* w) {
            auto* entry = qobject_cast<TChangeEntryWindow*>(w);
            ASSERT_NE(entry, nullptr);
            opened = true;
            auto* marital = Child<QComboBox>(entry, "cbbAAC017");
            int other = 1;
            while (other == marital->currentIndex()) ++other;
            ASSERT_LT(other, marital->count());
            marital->setCurrentIndex(other);
            Child<QPushButton>(entry, "btn_Update")->click();
            if (entry->isVisible()) entry->reject();
        });
        Child<QPushButton>(list, "BitBtn_Detail")->click();
        EXPECT_TRUE(opened);
    }
};

TEST_F(RoadAgency, ChangeListDeleteAndSubmit) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    TChangeListWindow* list = Open(false);

    Child<QRadioButton>(list, "RadioButton2")->click();
    Child<QComboBox>(list, "DbJoinStatus")->setCurrentIndex(0);
    list->BitBtn_QueryClick();
    AdvStringGrid* grid = Grid(list);
    ASSERT_TRUE(HasDataRow(grid));
    // Two persons whose numbers pass the entry's checks, from the first
    // page that has them.
    std::vector<int> rows;
    for (int page = 1; page <= 5 && rows.size() < 2; ++page) {
        if (page > 1) Child<QPushButton>(list, "BtnNext")->click();
        rows.clear();
        for (int row = 1; row <= DataRowCount(grid) && rows.size() < 2; ++row) {
            const std::string id = CellByTitle(grid, "公民身份号码", row);
            if (id.size() == 18 && TUtilFormCore::CheckIdCardCheckDigit(id)) rows.push_back(row);
        }
    }
    ASSERT_EQ(rows.size(), 2u);
    const std::string first = CellByTitle(grid, "公民身份号码", rows[0]);
    const std::string second = CellByTitle(grid, "公民身份号码", rows[1]);
    grid->SetRow(rows[0]);
    ChangeMaritalStatus(list);
    grid->SetRow(rows[1]);
    ChangeMaritalStatus(list);

    // Both are listed as unsubmitted changes.
    Child<QRadioButton>(list, "RadioButton1")->click();
    list->BitBtn_QueryClick();
    ASSERT_EQ(DataRowCount(grid), 2);
    int firstRow = 0, secondRow = 0;
    for (int row : {1, 2}) {
        EXPECT_EQ(CellByTitle(grid, "社保处理状态", row), "未提交");
        (CellByTitle(grid, "公民身份号码", row) == first ? firstRow : secondRow) = row;
    }
    ASSERT_GT(firstRow, 0);
    ASSERT_GT(secondRow, 0);

    // The second is deleted.
    grid->SetRow(secondRow);
    user.ExpectQuestion(true, "是否要删除选择的记录！");
    user.ExpectMessage("删除数据成功！");
    Child<QPushButton>(list, "BitBtn_del")->click();
    ASSERT_EQ(DataRowCount(grid), 1);
    EXPECT_EQ(CellByTitle(grid, "公民身份号码", 1), first);

    // The first is submitted; the open list asks again and shows it submitted.
    Child<QPushButton>(list, "BitBtn3")->click();
    QApplication::processEvents();
    ASSERT_TRUE(Form_SendUpdateEmployeeInfo);
    AdvStringGrid* send = Child<AdvStringGrid>(Form_SendUpdateEmployeeInfo, "AdvStringGrid_Main");
    ASSERT_EQ(DataRowCount(send), 1);
    EXPECT_EQ(CellByTitle(send, "身份证号码", 1), first);
    user.ExpectMessage("提交数据成功！");
    Form_SendUpdateEmployeeInfo->BitBtn_DetailClick();
    EXPECT_FALSE(HasDataRow(send));
    ASSERT_EQ(DataRowCount(grid), 1);
    EXPECT_EQ(CellByTitle(grid, "社保处理状态", 1), "已提交未审核");
}

}  // namespace
