// The entry dialogs' edits are announced by their own labels.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "declarations/additions/Unit_EditAddEmpleyeeInfo.h"
#include "foundation/ui/InputNames.h"
#include "support/qt/LoggedInWindowTest.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

std::string AccessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name).toStdString() : std::string("<none>");
}

class InputNames : public LoggedInWindowTest {};

TEST_F(InputNames, AdditionEntryEditsCarryTheirLabels) {
    TForm_EditAddEmpleyeeInfo entry(main);
    const std::pair<const char*, const char*> cases[] = {
        {"edtUnitNo", "单位编号"},       {"edtIDD", "身份证号码"},
        {"edtPsnlNo", "个人编号"},       {"edtName", "姓名"},
        {"DbCbxYlBs", "养老保险标志"},   {"DbDateAdd", "增员时间"},
        {"edtSbjgCode", "社保机构代码"}, {"edtGsjs", "工伤缴费基数"},
        {"edtSyjs", "生育缴费基数"}};
    for (const auto& [name, label] : cases) {
        auto* w = entry.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        // A combo box's accessible name on Linux is its value; its label
        // reaches the reader through the buddy relation.
        EXPECT_EQ(w->accessibleName().toStdString(), label) << name;
        if (!qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(AccessibleName(w), label) << name;
        }
    }
}

// Labels pair with the next cell of a grid row or the next item of a row,
// trailing colons dropped; a name already given stays.
TEST(InputNamesHelper, PairsLabelsWithTheInputAfterThem) {
    QWidget form;
    auto* grid = new QGridLayout(&form);
    auto* a = new QLabel("地址：");
    auto* aEdit = new QLineEdit;
    auto* b = new QLabel("端口:");
    auto* row = new QHBoxLayout;
    auto* bEdit = new QLineEdit;
    row->addWidget(bEdit);
    auto* named = new QLineEdit;
    named->setAccessibleName("已有名称");
    auto* c = new QLabel("用户");
    grid->addWidget(a, 0, 0);
    grid->addWidget(aEdit, 0, 1);
    grid->addWidget(b, 1, 0);
    grid->addLayout(row, 1, 1);
    grid->addWidget(c, 2, 0);
    grid->addWidget(named, 2, 1);
    NameInputsByTheirLabels(&form);
    EXPECT_EQ(a->buddy(), aEdit);
    EXPECT_EQ(AccessibleName(aEdit), "地址");
    EXPECT_EQ(b->buddy(), bEdit);
    EXPECT_EQ(AccessibleName(bEdit), "端口");
    EXPECT_EQ(c->buddy(), named);
    EXPECT_EQ(AccessibleName(named), "已有名称");
}

}  // namespace
