#include "Unit_QueryYLPaymentDetial.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "AdvStringGrid.h"
#include "ContributionList.h"
#include "GridHelpers.h"
#include "LoginState.h"
#include "TextUtil.h"
#include "UnitUtilForm.h"
#include "UnitUtilHttp.h"
#include "UnitUtilSystem.h"

namespace pwmt {

QPointer<TForm_QueryYLPaymentDetial> Form_QueryYLPaymentDetial;

namespace {
constexpr char kWindowClass[] = "TForm_QueryYLPaymentDetial";
constexpr char kNothingFound[] = "未检索到满足条件的数据！";

struct DetailEdit {
    const char* Name;
    const char* Title;
    int MaxLength;
};
constexpr DetailEdit kEdits[] = {
    {"edtAAB001", "单位编号", 0},
    {"edtAAC002", "公民身份号码", 18},
    {"edtAAC003", "姓名", 20},
    {"edtAAC001", "个人编号", 0},
    {"edtAAB034", "社保机构代码", 6},
    {"edtBAEAH2", "收费ID", 0},
    {"edtBAEA85", "业务流水号", 0},
    {"edtBIEA60", "建帐年月", 0},
    {"edtAAB080", "申报日期", 0},
    {"edtAAE140", "险种类型", 0},
    {"edtBAEAG8", "缴费月数", 0},
    {"edtAAB122", "单位缴费基数", 0},
    {"edtAAA042", "单位缴费比例", 0},
    {"edtBAEAH4", "实缴金额单位", 0},
    {"edtBAEAH3", "实缴总金额", 0},
    {"edtBAC014", "费款所属起始日期", 0},
    {"edtBAEB01", "帐目冲销标记", 0},
    {"edtAAB121", "个人缴费基数", 0},
    {"edtAAA041", "个人缴费比例", 0},
    {"edtBAEAH5", "实缴金额个人", 0},
    {"edtBAEBA2", "资料类别", 0},
    {"edtAAE143", "缴费性质", 0},
    {"edtBAC015", "费款所属截止日期", 0},
    {"edtBAEB02", "账目更正标记", 0},
    {"edtBAEB03", "被冲销或被更正的收费ID", 0},
    {"edtBAEB04", "单位划拨比例", 0},
    {"edtAKC082", "单位划拨部分金额", 0},
};
}  // namespace

TForm_QueryYLPaymentDetial::TForm_QueryYLPaymentDetial(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm_QueryYLPaymentDetial"));
    setWindowTitle(QStringLiteral("养老缴费查询明细"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("养老缴费个人信息"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    int i = 0;
    for (const DetailEdit& d : kEdits) {
        auto* label = new QLabel(QString::fromUtf8(d.Title), group);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(d.Name));
        edit->setReadOnly(true);
        if (d.MaxLength > 0) edit->setMaxLength(d.MaxLength);
        label->setBuddy(edit);
        grid->addWidget(label, i / 3, (i % 3) * 2);
        grid->addWidget(edit, i / 3, (i % 3) * 2 + 1);
        edits_[d.Title] = edit;
        ++i;
    }
    layout->addWidget(group);

    AdvStringGrid_Main1 = new AdvStringGrid(this);
    AdvStringGrid_Main1->setObjectName(QStringLiteral("AdvStringGrid_Main1"));
    std::vector<std::string> titles{"", "序号"};
    const auto& columns = ContributionColumnTitles();
    titles.insert(titles.end(), columns.begin(), columns.end());
    AdvStringGrid_Main1->SetFixedRows(1);
    SetGridTitles(AdvStringGrid_Main1, titles);
    AdvStringGrid_Main1->SetFixedCols(2);
    AdvStringGrid_Main1->SetRowCount(2);
    AdvStringGrid_Main1->hide();
    layout->addWidget(AdvStringGrid_Main1);

    auto* bottom = new QHBoxLayout;
    auto* go = new QLabel(QStringLiteral("转至"), this);
    dtpsbrq = new QDateEdit(this);
    dtpsbrq->setObjectName(QStringLiteral("dtpsbrq"));
    dtpsbrq->setDisplayFormat(QStringLiteral("yyyyMM"));
    dtpsbrq->setCalendarPopup(true);
    go->setBuddy(dtpsbrq);
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    Button4 = button("Button4", "跳转");
    Button2 = button("Button2", "上个月");
    Button3 = button("Button3", "下个月");
    Button1 = button("Button1", "退出");
    bottom->addWidget(go);
    bottom->addWidget(dtpsbrq);
    for (QPushButton* b : {Button4, Button2, Button3}) bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(Button1);
    layout->addLayout(bottom);

    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
}

void TForm_QueryYLPaymentDetial::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    unitNo_ = LoginState().UnitNo;
}

QLineEdit* TForm_QueryYLPaymentDetial::EditOf(const std::string& title) const {
    auto it = edits_.find(title);
    return it == edits_.end() ? nullptr : it->second;
}

bool TForm_QueryYLPaymentDetial::MovePickerTo(const std::string& month) {
    if (month.size() != 6) return false;
    const QDate date = QDate::fromString(QString::fromStdString(month) + "01", "yyyyMMdd");
    if (!date.isValid()) return false;
    dtpsbrq->setDate(date);
    return true;
}

bool TForm_QueryYLPaymentDetial::queryYLJFInfo(const std::string& unitNo, const std::string& idd,
                                               const std::string& name, const std::string& page,
                                               const std::string& firstMonth,
                                               const std::string& lastMonth) {
    TUtilForm::ClearGrid(AdvStringGrid_Main1);
    const std::unique_ptr<TDataTableList> reply =
        SendLogged(kWindowClass, kContributionAction,
                   {"UNIT_NO", unitNo, "IDD", idd, "NAME", name, "CURRENTPAGE", page, "BEGINDATE",
                    firstMonth, "ENDDATE", lastMonth},
                   rtNested);
    TDataTable* list = reply->FindTable(kContributionList);
    if (!list) return false;
    PrepareContributionList(list);
    TUtilForm::SetGridByTable(kContributionList, AdvStringGrid_Main1, list);
    if (AdvStringGrid_Main1->Cells(1, 1).empty()) return false;
    for (const auto& [title, edit] : edits_)
        edit->setText(QString::fromStdString(CellByTitle(AdvStringGrid_Main1, title, 1)));
    MovePickerTo(Trim(CellByTitle(AdvStringGrid_Main1, "申报日期", 1)));
    return true;
}

void TForm_QueryYLPaymentDetial::QueryMonth(int offset) {
    const std::string month =
        dtpsbrq->date().addMonths(offset).toString(QStringLiteral("yyyyMM")).toStdString();
    const std::string idd = Trim(edits_.at("公民身份号码")->text().toStdString());
    if (!queryYLJFInfo(Trim(unitNo_), idd, "", "1", month, month))
        TUtilSystem::ShowInfo(kNothingFound);
}

void TForm_QueryYLPaymentDetial::Button2Click() { QueryMonth(-1); }
void TForm_QueryYLPaymentDetial::Button3Click() { QueryMonth(1); }
void TForm_QueryYLPaymentDetial::Button4Click() { QueryMonth(0); }

}  // namespace pwmt
