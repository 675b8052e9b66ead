/*
 * A modal dialog that shows one person's pension contribution record for one declaration month and
 * steps from month to month. The constructor files each of the kEdits line edits under its grid
 * title and builds a grid with a blank column, a 序号 column and the contribution columns.
 * queryYLJFInfo loads a reply into that grid and copies row 1 into the edits by title, then moves
 * the date picker to the record's month. The three month buttons reuse queryYLJFInfo for the ID
 * shown in its edit and the unit number read at the last show, so the dialog must have been shown
 * before a step has a unit to send.
 */
#include "queries/Unit_QueryYLPaymentDetial.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "queries/ContributionList.h"
#include "shell/LoginState.h"
#include "ui_Unit_QueryYLPaymentDetial.h"

namespace pwmt {

QPointer<TForm_QueryYLPaymentDetial> Form_QueryYLPaymentDetial;

namespace {
constexpr char kWindowClass[] = "TForm_QueryYLPaymentDetial";
constexpr char kNothingFound[] = "未检索到满足条件的数据！";

// The edits by the grid title whose value they show.
constexpr std::pair<const char*, const char*> kEdits[] = {
    {"edtAAB001", "单位编号"},
    {"edtAAC002", "公民身份号码"},
    {"edtAAC003", "姓名"},
    {"edtAAC001", "个人编号"},
    {"edtAAB034", "社保机构代码"},
    {"edtBAEAH2", "收费ID"},
    {"edtBAEA85", "业务流水号"},
    {"edtBIEA60", "建帐年月"},
    {"edtAAB080", "申报日期"},
    {"edtAAE140", "险种类型"},
    {"edtBAEAG8", "缴费月数"},
    {"edtAAB122", "单位缴费基数"},
    {"edtAAA042", "单位缴费比例"},
    {"edtBAEAH4", "实缴金额单位"},
    {"edtBAEAH3", "实缴总金额"},
    {"edtBAC014", "费款所属起始日期"},
    {"edtBAEB01", "帐目冲销标记"},
    {"edtAAB121", "个人缴费基数"},
    {"edtAAA041", "个人缴费比例"},
    {"edtBAEAH5", "实缴金额个人"},
    {"edtBAEBA2", "资料类别"},
    {"edtAAE143", "缴费性质"},
    {"edtBAC015", "费款所属截止日期"},
    {"edtBAEB02", "账目更正标记"},
    {"edtBAEB03", "被冲销或被更正的收费ID"},
    {"edtBAEB04", "单位划拨比例"},
    {"edtAKC082", "单位划拨部分金额"},
};
}  // namespace

TForm_QueryYLPaymentDetial::TForm_QueryYLPaymentDetial(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm_QueryYLPaymentDetial>()) {
    ui->setupUi(this);
    setModal(true);
    // Keyed by title so that queryYLJFInfo can fill every edit from the grid column with the same
    // title, and EditOf can look one up by that title.
    for (const auto& [name, title] : kEdits)
        edits_[title] = findChild<QLineEdit*>(QString::fromLatin1(name));
    AdvStringGrid* grid = ui->AdvStringGrid_Main1;
    // The blank column and 序号 come first; SetFixedCols(2) below keeps both of them fixed, and the
    // contribution titles follow.
    std::vector<std::string> titles{"", "序号"};
    const auto& columns = ContributionColumnTitles();
    titles.insert(titles.end(), columns.begin(), columns.end());
    // Row 0 is made fixed before the titles are written so that it holds them; two rows leave the
    // header and one empty data row.
    grid->SetFixedRows(1);
    SetGridTitles(grid, titles);
    grid->SetFixedCols(2);
    grid->SetRowCount(2);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::close);
}

TForm_QueryYLPaymentDetial::~TForm_QueryYLPaymentDetial() = default;

QDateEdit* TForm_QueryYLPaymentDetial::Picker() const { return ui->dtpsbrq; }

void TForm_QueryYLPaymentDetial::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Read again on every show, so month steps send the unit of the login that is current when the
    // dialog last appeared.
    unitNo_ = LoginState().UnitNo;
}

QLineEdit* TForm_QueryYLPaymentDetial::EditOf(const std::string& title) const {
    auto it = edits_.find(title);
    return it == edits_.end() ? nullptr : it->second;
}

bool TForm_QueryYLPaymentDetial::MovePickerTo(const std::string& month) {
    // Only a six-character text is tried: "202403" becomes 2024-03-01, while "2024" fails here and
    // "202413" fails the date check, leaving the picker where it was.
    if (month.size() != 6) return false;
    const QDate date = QDate::fromString(QString::fromStdString(month) + "01", "yyyyMMdd");
    if (!date.isValid()) return false;
    ui->dtpsbrq->setDate(date);
    return true;
}

bool TForm_QueryYLPaymentDetial::queryYLJFInfo(const std::string& unitNo, const std::string& idd,
                                               const std::string& name, const std::string& page,
                                               const std::string& firstMonth,
                                               const std::string& lastMonth) {
    // Cleared before sending, so an empty or missing reply leaves no earlier record in the grid;
    // the edits and picker keep their earlier values unless a record arrives.
    TUtilForm::ClearGrid(ui->AdvStringGrid_Main1);
    const std::unique_ptr<TDataTableList> reply =
        SendLogged(kWindowClass, kContributionAction,
                   {"UNIT_NO", unitNo, "IDD", idd, "NAME", name, "CURRENTPAGE", page, "BEGINDATE",
                    firstMonth, "ENDDATE", lastMonth},
                   rtNested);
    TDataTable* list = reply->FindTable(kContributionList);
    if (!list) return false;
    PrepareContributionList(list);
    TUtilForm::SetGridByTable(kContributionList, ui->AdvStringGrid_Main1, list);
    // Cell (1,1) is the 序号 of the first data row; an empty cell means the list came back with no
    // record.
    if (ui->AdvStringGrid_Main1->Cells(1, 1).empty()) return false;
    for (const auto& [title, edit] : edits_)
        edit->setText(QString::fromStdString(CellByTitle(ui->AdvStringGrid_Main1, title, 1)));
    // Trimmed because MovePickerTo needs exactly six characters; a month it cannot read leaves the
    // picker unchanged, yet the call still returns true.
    MovePickerTo(Trim(CellByTitle(ui->AdvStringGrid_Main1, "申报日期", 1)));
    return true;
}

void TForm_QueryYLPaymentDetial::QueryMonth(int offset) {
    // The month is the picker's date shifted by offset: with the picker at 2024-01-01, -1 gives
    // "202312", +1 gives "202402", and 0 re-queries the shown month.
    const std::string month =
        ui->dtpsbrq->date().addMonths(offset).toString(QStringLiteral("yyyyMM")).toStdString();
    const std::string idd = Trim(edits_.at("公民身份号码")->text().toStdString());
    // First and last month are the same, so the reply covers that one month; the name is empty and
    // the page is always "1". On failure the picker does not move, so the next step starts from
    // the same month.
    if (!queryYLJFInfo(Trim(unitNo_), idd, "", "1", month, month))
        TUtilSystem::ShowInfo(kNothingFound);
}

void TForm_QueryYLPaymentDetial::Button2Click() { QueryMonth(-1); }
void TForm_QueryYLPaymentDetial::Button3Click() { QueryMonth(1); }
void TForm_QueryYLPaymentDetial::Button4Click() { QueryMonth(0); }

}  // namespace pwmt
