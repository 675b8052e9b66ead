/*
 * Lists the unit's yearly confirmations with their audit state. For an approved row it opens the
 * sealed file in the print window, or exports the file signed and sealed. ShowJSXPrint reuses a
 * running window or makes one, runs FormShow's two requests, and only then shows the window
 * modally. FormShow fills the grid from QUERY_JSX_INFO, sets both action buttons from the current
 * row, and keeps the GET_EDC_DQ text in a file-wide string that ResultsEdcDq exposes. Row clicks
 * and both actions read the status in column 5 and the year in column 4.
 */
#include "queries/Unit_JSXPrint.h"

#include <QPushButton>

#include "business/WindowSigning.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/ModalWindows.h"
#include "foundation/ui/UnitUtilForm.h"
#include "queries/ContributionList.h"
#include "queries/QueryPrint.h"
#include "shell/LoginState.h"
#include "shell/Unit_Print.h"
#include "ui_Unit_JSXPrint.h"

namespace pwmt {

QPointer<TForm_JSXPrint> Form_JSXPrint;

namespace {
constexpr char kWindowClass[] = "TForm_JSXPrint";
constexpr char kApprovedText[] = "审核通过";
constexpr char kNotApproved[] = "非审核通过的不能查看！";
// Columns counted from 0 in the titles below: 4 is 确认年份 and 5 is 审核状态.
constexpr int kYearColumn = 4;
constexpr int kStatusColumn = 5;

// A function-local static made on first use. It keeps the last EDC_DQ text for the rest of the
// run, even after the window is freed.
std::string& EdcDq() {
    static std::string text;
    return text;
}
}  // namespace

const std::string& ResultsEdcDq() { return EdcDq(); }

TForm_JSXPrint::TForm_JSXPrint(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TForm_JSXPrint>()),
      SBQoRNEnAndSign1(NewSigningControl()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    AdvStringGrid* grid = ui->AdvStringGrid_Main;
    grid->SetFixedRows(1);
    SetGridTitles(grid,
                  {"", "序号", "单位编号", "单位名称", "确认年份", "审核状态", "备注", "操作时间"});
    grid->SetFixedCols(2);
    grid->SetRowCount(2);
    // The clicked column is ignored; only the row decides the buttons.
    connect(grid, &AdvStringGrid::ClickCell, this, [this](int row, int) { ClickCell(row); });
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(ui->BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::close);
}

TForm_JSXPrint::~TForm_JSXPrint() = default;

AdvStringGrid* TForm_JSXPrint::Grid() const { return ui->AdvStringGrid_Main; }

void TForm_JSXPrint::FormShow() {
    // Cleared first, so a reply without BDQR leaves an empty grid rather than stale rows.
    TUtilForm::ClearGrid(ui->AdvStringGrid_Main);
    const TLoginState& login = LoginState();
    const std::unique_ptr<TDataTableList> reply =
        SendLogged(kWindowClass, "QUERY_JSX_INFO", {"UNIT_NO", login.UnitNo}, rtNested);
    if (TDataTable* list = reply->FindTable("BDQR")) {
        TUtilForm::FormatDateField(list, "OPERATE_DATE");
        // Codes 1, 2 and 3 become text. Approved compares against kApprovedText, so only rows that
        // came back with code 2 enable the actions.
        TUtilSystem::ReplaceFieldValues(list, "CHECK_STATUS", {"1", "2", "3"},
                                        {"未审核", kApprovedText, "审核不通过"});
        TUtilForm::SetGridByTable("BDQR", ui->AdvStringGrid_Main, list);
        ui->AdvStringGrid_Main->AutoSizeColumns();
    }
    // This runs even when no table came back; then the empty status cell disables both buttons.
    FollowRow(ui->AdvStringGrid_Main->Row());
    const std::unique_ptr<TDataTableList> dq =
        SendLogged(kWindowClass, "GET_EDC_DQ", {"UNIT_NO", login.UnitNo, "YEAR", ""}, rtNested);
    // Without an EDC_DQ table the text kept from an earlier call stays in place.
    if (const TDataTable* table = dq->FindTable("EDC_DQ")) EdcDq() = FirstValue(table, "EDC_DQ");
    // A substring test of the unit's prefix, unlike the area list's.
    const std::string prefix = QString::fromStdString(login.UnitNo).left(3).toStdString();
    // Shown when the first three characters of the unit number occur anywhere in the text. For
    // example, unit ABC123 with the text XYZ,ABC shows the button. Visibility is separate from the
    // enabled state that FollowRow sets.
    ui->BitBtn3->setVisible(EdcDq().find(prefix) != std::string::npos);
}

bool TForm_JSXPrint::Approved(int row) const {
    // Trimmed, so status text with padding still matches.
    return Trim(ui->AdvStringGrid_Main->Cells(kStatusColumn, row)) == kApprovedText;
}

void TForm_JSXPrint::FollowRow(int row) {
    const bool approved = Approved(row);
    ui->BitBtn3->setEnabled(approved);
    ui->BitBtn4->setEnabled(approved);
}

void TForm_JSXPrint::ClickCell(int row) {
    // Clicks on the header row are ignored, leaving the buttons as they were.
    if (row < ui->AdvStringGrid_Main->FixedRows()) return;
    FollowRow(row);
}

void TForm_JSXPrint::BitBtn3Click() {
    const int row = ui->AdvStringGrid_Main->Row();
    // Checked again at click time, against the grid's current row.
    if (!Approved(row)) {
        TUtilSystem::ShowInfo(kNotApproved);
        return;
    }
    const std::string year = Trim(ui->AdvStringGrid_Main->Cells(kYearColumn, row));
    ShowPrintWindow(this, [&](TForm_Print& print) {
        // The print window receives kind jffj and the row's trimmed year.
        print.PrintKind = "jffj";
        print.PrintYear = year;
    });
}

void TForm_JSXPrint::BitBtn4Click() {
    const int row = ui->AdvStringGrid_Main->Row();
    if (!Approved(row)) {
        TUtilSystem::ShowInfo(kNotApproved);
        return;
    }
    const std::string year = Trim(ui->AdvStringGrid_Main->Cells(kYearColumn, row));
    // Year Y gives Y01 to Y12, shown in the confirmation and sent as BEGINDATE and ENDDATE.
    const std::string first = year + "01", last = year + "12";
    // The user confirms and the origin is signed into signing_, which WithSealPairs then reads and
    // LastExportSigning exposes. A refusal or failure returns here.
    if (!ConfirmAndSignOrigin(*SBQoRNEnAndSign1, true, "个人账户记账分解",
                              {{"申报开始时间：", first}, {"申报截止时间：", last}}, signing_))
        return;
    const TLoginState& login = LoginState();
    ExportJob job;
    job.Action = "CREATE_GZFJ_FILE";
    job.Pairs = WithSealPairs({"UNIT_NO", login.UnitNo, "UNIT_NAME", login.UnitName, "YEAR", year,
                               "BEGINDATE", first, "ENDDATE", last},
                              signing_, "05", "01");
    job.Sealed = true;
    // Read from update.ini's Download section, empty when the key is unset.
    job.ExcelUrl = TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", "");
    job.FilePrefix = "缴费分解表_";
    job.OfferOpen = true;
    job.ReaderMissingText = "您没有安装 SecSeal安全阅览器 ，请在首页软件下载频道下载安装软件包！";
    RunExport(std::move(job), export_text::kSealLabel);
}

void ShowJSXPrint(QWidget* parent) {
    // A window still running is neither set up again nor freed.
    if (FrontIfRunning(Form_JSXPrint)) return;
    // Made only when the pointer is null, that is on first use or after the previous window was
    // deleted.
    if (!Form_JSXPrint) Form_JSXPrint = new TForm_JSXPrint(parent);
    TForm_JSXPrint* window = Form_JSXPrint;
    try {
        window->FormShow();
    } catch (const std::exception&) {
        // A failed query frees the window, so QPointer reads null and the next call builds a fresh
        // one. The exception then goes on to the caller.
        delete window;
        throw;
    }
    // Runs modally; because of WA_DeleteOnClose the window is freed once it closes.
    window->exec();
}

}  // namespace pwmt
