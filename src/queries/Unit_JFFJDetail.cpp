/*
 * Builds the one-person contribution-detail dialog and fills it from a single request. The
 * constructor makes a modal dialog that is freed on close, titles a grid with one fixed header row
 * and two fixed columns, and gathers the seven total fields into totals_. SetUp must come before
 * queryYLJFFJInfo. It writes the person's id and name into the form and spans the pickers from
 * January to December of the given year. The query then reads those fields back as IDD, NAME,
 * BEGINDATE and ENDDATE.
 */
#include "queries/Unit_JFFJDetail.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "business/ListDescription.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "ui_Unit_JFFJDetail.h"

namespace pwmt {

// QPointer reads null again once the dialog, deleted on close, is destroyed.
QPointer<TForm_JFFJDetail> Form_JFFJDetail;

namespace {
constexpr char kWindowClass[] = "TForm_JFFJDetail";
constexpr char kAction[] = "QUERY_YLJF_INFO_FJ";
}  // namespace

TForm_JFFJDetail::TForm_JFFJDetail(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm_JFFJDetail>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    AdvStringGrid* grid = ui->AdvStringGrid_Main;
    grid->SetFixedRows(1);
    // Twenty titles, the first for the unnamed leading column; with two fixed columns that column
    // and 序号 stay in place while scrolling.
    SetGridTitles(grid, {"",
                         "序号",
                         "个人编号",
                         "公民身份号码",
                         "姓名",
                         "建帐年月",
                         "申报日期",
                         "费款所属起始日期",
                         "费款所属截止日期",
                         "缴费月数",
                         "缴费性质",
                         "单位缴费基数",
                         "个人缴费基数",
                         "单位缴费比例",
                         "个人缴费比例",
                         "实缴金额单位",
                         "实缴金额个人",
                         "单位划拨比例",
                         "单位划拨部分金额",
                         "实缴总金额"});
    grid->SetFixedCols(2);
    // The header plus one empty data row, so the grid shows a row before any query.
    grid->SetRowCount(2);
    // Seven fields in this order, which totals_ fills from the totals table or clears together.
    totals_ = {ui->edtSjjfDw, ui->edtSjjfYg, ui->edtSjjfTotal, ui->edtDwhbbfJe,
               ui->edtLjyf,   ui->edtLjjs,   ui->edtDwjs};
    connect(ui->BitBtn_Quit, &QPushButton::clicked, this, &QDialog::close);
    // Pins the dialog to the size the form gave it, so it can't be resized.
    setFixedSize(size());
}

TForm_JFFJDetail::~TForm_JFFJDetail() = default;

AdvStringGrid* TForm_JFFJDetail::Grid() const { return ui->AdvStringGrid_Main; }

void TForm_JFFJDetail::SetUp(const std::string& idd, const std::string& name, int year) {
    ui->EdtIdd->setText(QString::fromStdString(idd));
    ui->EdtName->setText(QString::fromStdString(name));
    // For year Y the pickers hold January and December of Y, which month() below turns into Y01
    // and Y12.
    ui->DateTimePicker1->setDate(QDate(year, 1, 1));
    ui->DateTimePicker2->setDate(QDate(year, 12, 1));
}

bool TForm_JFFJDetail::queryYLJFFJInfo() {
    // Cleared first, so a failed request or a reply with no list never leaves the previous
    // person's rows on screen.
    TUtilForm::ClearGrid(ui->AdvStringGrid_Main);
    const auto month = [](const QDateEdit* p) {
        return p->date().toString(QStringLiteral("yyyyMM")).toStdString();
    };
    // Always page 1; the unit number and both typed fields are trimmed before sending.
    const std::unique_ptr<TDataTableList> reply = SendLogged(
        kWindowClass, kAction,
        {"UNIT_NO", Trim(LoginState().UnitNo), "IDD", Trim(ui->EdtIdd->text().toStdString()),
         "NAME", Trim(ui->EdtName->text().toStdString()), "CURRENTPAGE", "1", "BEGINDATE",
         month(ui->DateTimePicker1), "ENDDATE", month(ui->DateTimePicker2)},
        rtNested);
    TDataTable* list = reply->FindTable(kContributionList);
    // With no list table the totals are cleared as well, and the grid stays as cleared above.
    if (!list) {
        totals_.Clear();
        return false;
    }
    // AAE143 goes through TranslateCodeField before the table is copied, so the grid shows the
    // translated values.
    TranslateCodeField(list, "AAE143");
    TUtilForm::SetGridByTable(kContributionList, ui->AdvStringGrid_Main, list);
    ui->AdvStringGrid_Main->AutoSizeColumns();
    // The totals come from a second table of the same reply.
    totals_.Show(reply->FindTable(kContributionTotals));
    return true;
}

}  // namespace pwmt
