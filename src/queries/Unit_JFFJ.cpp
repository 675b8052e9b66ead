/*
 * Shows the unit's yearly contribution wage statistics page by page. It prints the current page
 * through the report engine, exports the year as a spreadsheet and opens one person's breakdown.
 * The constructor adopts the designer form, sets eight statistic columns and builds a paged
 * QUERY_JFFJ_INFO list. Each request of that list carries the unit and months 01 to 12 of the
 * picked year. Each reply fills the grid and the totals edits, and PrintPage feeds both into
 * PrepareWageStatistics. The export first queries the current page again and stops when that
 * fails.
 */
#include "queries/Unit_JFFJ.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "business/SealedExport.h"
#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/ModalWindows.h"
#include "foundation/ui/UnitUtilForm.h"
#include "platform/report/ReportEngine.h"
#include "queries/ContributionList.h"
#include "queries/Unit_JFFJDetail.h"
#include "shell/LoginState.h"
#include "shell/UnitTool.h"
#include "ui_Unit_JFFJ.h"

namespace pwmt {

// Tracks the single window; it turns null once the window is destroyed.
QPointer<TForm_JFFJ> Form_JFFJ;

namespace {
constexpr char kAction[] = "QUERY_JFFJ_INFO";
constexpr char kNothingFound[] = "未检索到满足条件的数据！";
constexpr char kPickRow[] = "请选择查看明细的记录！";
constexpr char kExported[] = "导出参保单位缴费工资成功！";
// Rows per printed page, used to number rows across pages.
constexpr int kPrintRowsPerPage = 25;

// Two decimals, so 1234.5 becomes "1234.50".
std::string DecimalText(double value) { return QString::number(value, 'f', 2).toStdString(); }
}  // namespace

// Fills ClientDataSet3 from grid columns 2 to 9 of every data row and numbers each row across
// pages. On page 3, grid row 1 gets no = (3-1)*25+1 = 51.
void PrepareWageStatistics(ReportEngine& engine, const AdvStringGrid& grid,
                           const WageStatisticsPrint& print) {
    engine.SetCopies(1);
    MemTable& t = engine.Table("ClientDataSet3");
    // The table is closed, redefined and emptied on each call, so no records from an earlier print
    // remain.
    t.Close();
    const std::pair<const char*, int> fields[] = {
        {"aac002", 18},   {"aac003", 20},   {"aab121", 10},   {"baeag8", 10}, {"aab121_z", 20},
        {"baeag8_z", 20}, {"aab121_q", 20}, {"baeag8_q", 20}, {"no", 10}};
    for (const auto& [name, size] : fields) t.AddField(name, size);
    t.CreateDataSet();
    t.EmptyDataSet();
    for (int r = 1; r < grid.RowCount(); ++r) {
        const int rec = t.Append();
        // Column c goes to fields[c-2], so grid columns 2 to 9 map to aac002 through baeag8_q;
        // "no" is set separately.
        for (int c = 2; c <= 9; ++c) t.SetValue(rec, fields[c - 2].first, grid.Cells(c, r));
        t.SetValue(rec, "no", std::to_string((print.Page - 1) * kPrintRowsPerPage + r));
    }
    const std::string page = std::to_string(print.Page);
    // The page whose number text equals PageCount gets JiaoFeiNewLastReport; every other page gets
    // JiaoFeiNewReport.
    engine.SelectReport(page == print.PageCount ? "JiaoFeiNewLastReport" : "JiaoFeiNewReport");
    const TLoginState& login = LoginState();
    engine.SetParam("unitname", login.UnitName);
    engine.SetParam("unitno", login.UnitNo);
    engine.SetParam("totalnum", Trim(print.Persons));
    engine.SetParam("totalamount", Trim(print.Salary));
    engine.SetParam("total1", Trim(print.SalaryZ));
    engine.SetParam("total2", Trim(print.SalaryQ));
    engine.SetParam("totalpage", Trim(print.PageCount));
    engine.SetParam("page", page);
    engine.SetParam("title", print.Year + "年度参保单位缴费工资1--12月份统计表");
    // Each page is printed on its own: its file is named by its page.
    engine.SetFileNameNote("第" + page + "页");
}

// Delegates with this window's class and caption, which the three-argument constructor takes as
// parameters.
TForm_JFFJ::TForm_JFFJ(QWidget* parent)
    : TForm_JFFJ(parent, "TForm_JFFJ", QStringLiteral("参保单位缴费工资统计")) {}

// Puts another year field in the place of DateTimePicker1 in the filter strip. All items after the
// picker are taken out, the field is appended, and the items are added back, so the field lands
// directly after the picker.
void TForm_JFFJ::UseYearField(QWidget* field) {
    // Right after the picker in the filter strip, so it keeps to its caption
    // when the strip wraps.
    QLayout* strip = ui->Panel_Filter->layout();
    const int at = strip->indexOf(ui->DateTimePicker1);
    std::vector<QLayoutItem*> after;
    while (strip->count() > at + 1) after.push_back(strip->takeAt(at + 1));
    strip->addWidget(field);
    for (QLayoutItem* item : after) strip->addItem(item);
    ui->DateTimePicker1->hide();
    ui->Label_Year->setBuddy(field);
    field->show();
}

TForm_JFFJ::TForm_JFFJ(QWidget* parent, const char* windowClass, const QString& caption)
    : TQueryListWindow(parent, caption),
      ui(std::make_unique<Ui::TForm_JFFJ>()),
      windowClass_(windowClass) {
    auto* form = new QWidget;
    ui->setupUi(form);
    // The designer's filter and button panels join this window, and GroupBox1 goes above the grid.
    AdoptForm(form, ui->Panel_Filter, ui->Panel_Buttons, ui->GroupBox1);
    // Set again because AdoptForm replaced the caption with the designer form's title.
    setWindowTitle(caption);
    // The month range of the form is not used here.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->CheckBox1, ui->DateTimePicker2, ui->Label_To})
        w->hide();
    // These aliases let the rest of the window use the designer widgets by these names.
    DateTimePicker1 = ui->DateTimePicker1;
    DateTimePicker2 = ui->DateTimePicker2;
    GroupBox1 = ui->GroupBox1;
    edtUnitName = ui->edtUnitName;
    edtUnitNo = ui->edtUnitNo;
    edtNum = ui->edtNum;
    edtSalary = ui->edtSalary;
    edtSalary_Z = ui->edtSalary_Z;
    edtSalary_Q = ui->edtSalary_Q;
    btnOut = ui->btnOut;
    btnDetail = ui->btnDetail;

    SetColumns({"公民身份证号码", "姓名", "正常实缴工资基数", "正常实缴月数", "政策性补缴基数",
                "政策性补缴月数", "其它补缴基数", "其它补缴月数"});

    PagedListVariant v;
    v.Action = kAction;
    v.PageField = kPageFieldUnderscore;
    v.EmptyPageText = kEmptyPageText;
    v.DisableButtonsAtStart = false;
    // Each reply's rows are read from the contribution list table, kContributionList.
    v.DataTable = kContributionList;
    v.NothingFoundText = kNothingFound;
    TPagedList* paged = MakePaged(windowClass_, v);
    // Year is read at every page request, so changing the picker between pages changes the months:
    // year Y asks for Y01 to Y12.
    paged->Fields = [this](const std::string& page) {
        const std::string year = Year();
        return std::vector<std::string>{"UNIT_NO",      Trim(LoginState().UnitNo),
                                        "CURRENT_PAGE", page,
                                        "BEGINDATE",    year + "01",
                                        "ENDDATE",      year + "12"};
    };
    // The rows passed in are ignored; the reply's own kContributionList table is shown, and
    // QueryDone runs afterwards.
    paged->ShowRows = [this](const TDataTable&, const TDataTableList& reply) {
        ShowRows(reply.FindTable(kContributionList), reply);
        QueryDone();
    };
    // With no rows, printing is disabled and the totals are emptied; QueryDone runs on this path
    // too.
    paged->DisableRowButtons = [this] {
        BitBtn_Detail()->setEnabled(false);
        ClearTotals();
        QueryDone();
    };

    BitBtn_Detail()->setText(QStringLiteral("打印"));
    // 打印 stands before the window's own buttons.
    BottomLayout()->removeWidget(BitBtn_Detail());
    BottomLayout()->insertWidget(BottomLayout()->indexOf(ui->Panel_Buttons), BitBtn_Detail());

    connect(BitBtn_Query(), &QPushButton::clicked, this, [this] { BitBtn_QueryClick(); });
    connect(BitBtn_Detail(), &QPushButton::clicked, this, [this] { BitBtn_DetailClick(); });
    connect(btnOut, &QPushButton::clicked, this, [this] { btnOutClick(); });
    connect(btnDetail, &QPushButton::clicked, this, [this] { btnDetailClick(); });
    // A double click opens the detail quietly: an empty ID shows no message and a failed query is
    // not rethrown.
    connect(AdvStringGrid_Main(), &AdvStringGrid::DblClickCell, this,
            [this](int row, int) { OpenDetail(row, true); });
}

void TForm_JFFJ::FirstShow() {
    // Both pickers start one month before the server date, so in January the year shown is the
    // previous one.
    const QDate previous = ServerDate().addMonths(-1);
    DateTimePicker1->setDate(previous);
    DateTimePicker2->setDate(previous);
}

std::string TForm_JFFJ::Year() const {
    return DateTimePicker1->date().toString(QStringLiteral("yyyy")).toStdString();
}

// Runs the paged list's query for the given page text; btnOutClick uses its result as a check
// before exporting.
bool TForm_JFFJ::queryJFFJInfo(const std::string& page) { return Paged()->PageQuery(page); }

void TForm_JFFJ::ShowRows(TDataTable* list, const TDataTableList& reply) {
    AdvStringGrid* grid = AdvStringGrid_Main();
    TUtilForm::SetGridByTable(kContributionList, grid, list);
    grid->AutoSizeColumns();
    edtUnitName->setText(QString::fromStdString(LoginState().UnitName));
    edtUnitNo->setText(QString::fromStdString(LoginState().UnitNo));
    // The salary total starts as the sum of grid column 4 (正常实缴工资基数) over data rows 1 to
    // RowCount-1. It is replaced by AAB121 when the reply carries the totals table.
    edtSalary->setText(
        QString::fromStdString(DecimalText(grid->ColumnSum(4, 1, grid->RowCount() - 1))));
    // The two other sums are cleared first, so a reply without totals shows none left from before.
    edtSalary_Z->clear();
    edtSalary_Q->clear();
    if (const TDataTable* totals = reply.FindTable(kContributionTotals)) {
        edtSalary->setText(QString::fromStdString(FirstValue(totals, "AAB121")));
        edtSalary_Z->setText(QString::fromStdString(FirstValue(totals, "AAB121_Z")));
        edtSalary_Q->setText(QString::fromStdString(FirstValue(totals, "AAB121_Q")));
    }
    // The row count of this reply, or the one kept from an earlier reply.
    const TDataTable* rows = reply.FindTable("TOTAL_NUM");
    edtNum->setText(
        QString::fromStdString(rows ? FirstValue(rows, "TOTAL_NUM") : Paged()->TotalRows()));
    // Printing is allowed once a page has been shown.
    BitBtn_Detail()->setEnabled(true);
}

void TForm_JFFJ::ClearTotals() {
    // The unit name and number are left as they are, since they come from the login.
    for (QLineEdit* e : {edtNum, edtSalary, edtSalary_Z, edtSalary_Q}) e->clear();
}

void TForm_JFFJ::BitBtn_QueryClick() { Paged()->NewQuery(); }

void TForm_JFFJ::BitBtn_DetailClick() { PrintPage(); }

void TForm_JFFJ::PrintPage() {
    ReportEngine engine;
    // Prints what the window shows: the current grid rows and the totals edits as they stand,
    // which PrepareWageStatistics trims.
    PrepareWageStatistics(engine, *AdvStringGrid_Main(),
                          {Paged()->PageNo(), Paged()->TotalPages(), Year(),
                           edtNum->text().toStdString(), edtSalary->text().toStdString(),
                           edtSalary_Z->text().toStdString(), edtSalary_Q->text().toStdString()});
    engine.Execute(this);
}

void TForm_JFFJ::btnOutClick() {
    // The current page is queried again first; a false result stops the export before any file is
    // requested.
    if (!queryJFFJInfo(std::to_string(Paged()->PageNo()))) {
        TUtilSystem::ShowInfo(export_text::kNoData);
        return;
    }
    // Defaults to empty when update.ini lacks the key.
    const std::string excelUrl = TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", "");
    const std::string year = Year();
    const TLoginState& login = LoginState();
    const std::unique_ptr<TDataTableList> reply =
        SendLogged(windowClass_, "CREATE_JFFJ_FILE",
                   {"UNIT_NO", login.UnitNo, "UNIT_NAME", login.UnitName, "YEAR", year, "BEGINDATE",
                    year + "01", "ENDDATE", year + "12"},
                   rtNested);
    // Empty when the reply has no FILENAME table.
    const std::string fileName = FirstValue(reply->FindTable("FILENAME"), "FILENAME");
    const std::optional<std::string> chosen = CurrentPrompter().SaveFileName(
        "", "", year + "年度社保保险缴费分解表(" + login.UnitNo + ").xls", "*.xls");
    // Cancelling the save dialog ends the export without a message.
    if (!chosen) return;
    try {
        // The busy cursor lasts only for the download and ends before the error or success message
        // appears.
        BusyCursor busy;
        // Through a temporary file: a failed download leaves the chosen file
        // as it was.
        DownloadToFile(DownloadServerAddress(excelUrl, "", fileName), *chosen);
    } catch (const std::exception& e) {
        // The error is shown and the success message is skipped.
        ShowDownloadError(e);
        return;
    }
    TUtilSystem::ShowInfo(kExported);
}

// Not quiet: the user is told when no row is picked, and query failures propagate.
void TForm_JFFJ::btnDetailClick() { OpenDetail(AdvStringGrid_Main()->Row(), false); }

void TForm_JFFJ::OpenDetail(int row, bool quiet) {
    AdvStringGrid* grid = AdvStringGrid_Main();
    // Grid column 2 holds the ID number and column 3 the name, after the corner column and 序号.
    const std::string idd = Trim(grid->Cells(2, row));
    // An empty ID cell, as in the blank row that SetColumns leaves, stops here.
    if (idd.empty()) {
        if (!quiet) TUtilSystem::ShowInfo(kPickRow);
        return;
    }
    // A detail still running is neither set up again nor freed.
    if (FrontIfRunning(Form_JFFJDetail)) return;
    // Created with this window as parent when none exists, otherwise reused.
    if (!Form_JFFJDetail) Form_JFFJDetail = new TForm_JFFJDetail(this);
    TForm_JFFJDetail* detail = Form_JFFJDetail;
    // The detail gets the picked year as a number.
    detail->SetUp(idd, Trim(grid->Cells(3, row)), DateTimePicker1->date().year());
    // The detail queries before it shows: a failure keeps it closed.
    try {
        detail->queryYLJFFJInfo();
    } catch (const std::exception&) {
        // A detail whose query failed is deleted, never shown.
        delete detail;
        if (quiet) return;  // logged by the request
        // On the interactive path the exception goes on to the caller.
        throw;
    }
    // Shown modally only after its query has succeeded.
    detail->exec();
}

TForm_JFFJ::~TForm_JFFJ() = default;

void OpenJFFJ() { OpenMdiChild(Form_JFFJ); }

}  // namespace pwmt
