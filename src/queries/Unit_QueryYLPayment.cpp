/*
 * Lists the unit's pension contribution records page by page, filtered by identity number, name
 * and an optional month range, with seven totals beside the grid. The query button stores the
 * typed ID and name in queryIdd_ and queryName_, so page turns and exports keep them. The months,
 * by contrast, are read from the pickers at every request. The Fields callback records each
 * requested page in page_, which ShowRows uses to number rows across pages. Clicking a row copies
 * its ID and name into the boxes. The detail and print buttons act on the selected row, and the
 * export uses the stored filters.
 */
#include "queries/Unit_QueryYLPayment.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "foundation/TextUtil.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "queries/ContributionList.h"
#include "queries/QueryPrint.h"
#include "queries/Unit_QueryYLPaymentDetial.h"
#include "shell/LoginState.h"
#include "shell/UnitTool.h"
#include "shell/Unit_Print.h"
#include "ui_Unit_QueryYLPayment.h"

namespace pwmt {

QPointer<TForm_QueryYLPayment> Form_QueryYLPayment;

namespace {
constexpr char kWindowClass[] = "TForm_QueryYLPayment";
constexpr char kNothingFound[] = "未检索到满足条件的数据！";
}  // namespace

TForm_QueryYLPayment::TForm_QueryYLPayment(QWidget* parent)
    : TQueryListWindow(parent, QStringLiteral("养老缴费查询")),
      ui(std::make_unique<Ui::TForm_QueryYLPayment>()) {
    auto* form = new QWidget;
    ui->setupUi(form);
    AdoptForm(form, ui->Panel_Filter, ui->Panel_Buttons, nullptr, ui->Panel_Totals);
    SetColumns(ContributionColumnTitles());
    // Columns 2 and 18 stay in the grid and are filled from the list, but are not shown.
    AdvStringGrid_Main()->HideColumn(2);
    AdvStringGrid_Main()->HideColumn(18);

    // The seven read-only total boxes are grouped so that Show and Clear handle them together.
    totals_ = {ui->edtSjjfDw, ui->edtSjjfYg, ui->edtSjjfTotal, ui->edtDwhbbfJe,
               ui->edtLjyf,   ui->edtLjjs,   ui->edtDwjs};

    PagedListVariant v;
    v.Action = kContributionAction;
    v.PageField = kPageFieldPlain;
    v.EmptyPageText = kEmptyPageText;
    v.DisableButtonsAtStart = true;
    v.DataTable = kContributionList;
    v.NothingFoundText = kNothingFound;
    TPagedList* paged = MakePaged(kWindowClass, v);
    paged->Fields = [this](const std::string& page) {
        // page_ remembers the page for ShowRows, which numbers rows from it.
        page_ = page;
        return std::vector<std::string>{"UNIT_NO",     Trim(LoginState().UnitNo),
                                        "IDD",         Trim(queryIdd_),
                                        "NAME",        Trim(queryName_),
                                        "CURRENTPAGE", page,
                                        "BEGINDATE",   FirstMonth(),
                                        "ENDDATE",     LastMonth()};
    };
    paged->ShowRows = [this](const TDataTable&, const TDataTableList& reply) {
        ShowRows(reply.FindTable(kContributionList), reply);
    };
    // This disables the row buttons, and ShowRows turns them on again once a list arrives.
    paged->DisableRowButtons = [this] {
        BitBtn_Detail()->setEnabled(false);
        ui->btn_lnjf->setEnabled(false);
        // Totals never outlive the reply they came with.
        totals_.Clear();
    };

    connect(BitBtn_Query(), &QPushButton::clicked, this, [this] { BitBtn_QueryClick(); });
    connect(BitBtn_Detail(), &QPushButton::clicked, this, [this] { BitBtn_DetailClick(); });
    connect(AdvStringGrid_Main(), &AdvStringGrid::DblClickCell, this,
            [this](int, int) { BitBtn_DetailClick(); });
    connect(AdvStringGrid_Main(), &AdvStringGrid::ClickCell, this,
            [this](int row, int) { CopyRowToFilters(row); });
    connect(ui->btn_lnjf, &QPushButton::clicked, this, [this] { btn_lnjfClick(); });
    connect(ui->btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

// Both pickers start on the month before the server date.
void TForm_QueryYLPayment::FirstShow() {
    const QDate previous = ServerDate().addMonths(-1);
    ui->DateTimePicker1->setDate(previous);
    ui->DateTimePicker2->setDate(previous);
}

std::string TForm_QueryYLPayment::FirstMonth() const {
    return ui->CheckBox1->isChecked() ? ui->DateTimePicker1->date().toString("yyyyMM").toStdString()
                                      : std::string();
}

std::string TForm_QueryYLPayment::LastMonth() const {
    return ui->CheckBox1->isChecked() ? ui->DateTimePicker2->date().toString("yyyyMM").toStdString()
                                      : std::string();
}

bool TForm_QueryYLPayment::queryYLJFPage(const std::string& page) {
    return Paged()->PageQuery(page);
}

void TForm_QueryYLPayment::ShowRows(TDataTable* list, const TDataTableList& reply) {
    AdvStringGrid* grid = AdvStringGrid_Main();
    PrepareContributionList(list);
    TUtilForm::SetGridByTable(kContributionList, grid, list);
    grid->AutoSizeColumns();
    totals_.Show(reply.FindTable(kContributionTotals));
    BitBtn_Detail()->setEnabled(true);
    ui->btn_lnjf->setEnabled(true);
    // page_ holds the page string last sent: "3" gives 3 through atoi, and a non-numeric string
    // gives 0.
    TPagedList::NumberRowsAcrossPages(grid, std::atoi(page_.c_str()));
}

void TForm_QueryYLPayment::BitBtn_QueryClick() {
    queryIdd_ = ui->EdtIdd->text().toStdString();
    queryName_ = ui->EdtName->text().toStdString();
    Paged()->NewQuery();
}

void TForm_QueryYLPayment::CopyRowToFilters(int row) {
    AdvStringGrid* grid = AdvStringGrid_Main();
    if (row < grid->FixedRows()) return;
    ui->EdtIdd->setText(QString::fromStdString(CellByTitle(grid, "公民身份号码", row)));
    ui->EdtName->setText(QString::fromStdString(CellByTitle(grid, "姓名", row)));
}

void TForm_QueryYLPayment::btnClearClick() {
    ui->EdtIdd->clear();
    ui->EdtName->clear();
}

void TForm_QueryYLPayment::BitBtn_DetailClick() {
    AdvStringGrid* grid = AdvStringGrid_Main();
    // An empty cell (1,1) is taken to mean the grid holds no rows, and nothing opens.
    if (grid->Cells(1, 1).empty()) return;
    // The dialog is created once and reused. The QPointer turns null if the dialog is destroyed,
    // and the next click makes a new one.
    if (!Form_QueryYLPaymentDetial)
        Form_QueryYLPaymentDetial = new TForm_QueryYLPaymentDetial(nullptr);
    TForm_QueryYLPaymentDetial* detail = Form_QueryYLPaymentDetial;
    const int row = grid->Row();
    // Only titles with a matching edit in the dialog are copied from the selected row; the other
    // titles are skipped.
    for (const std::string& title : ContributionColumnTitles())
        if (QLineEdit* edit = detail->EditOf(title))
            edit->setText(QString::fromStdString(CellByTitle(grid, title, row)));
    detail->Picker()->setDate(ServerDate());
    detail->MovePickerTo(Trim(CellByTitle(grid, "申报日期", row)));
    detail->exec();
}

// An empty grid does nothing. Otherwise the selected row's 个人编号, 公民身份号码 and 姓名 go to the
// lnjfDetail print.
void TForm_QueryYLPayment::btn_lnjfClick() {
    AdvStringGrid* grid = AdvStringGrid_Main();
    if (grid->Cells(1, 1).empty()) return;
    const int row = grid->Row();
    const std::string personNo = CellByTitle(grid, "个人编号", row);
    const std::string idd = CellByTitle(grid, "公民身份号码", row);
    const std::string name = CellByTitle(grid, "姓名", row);
    ShowPrintWindow(this, [&](TForm_Print& print) {
        print.PrintKind = "lnjfDetail";
        print.DetailPersonNo = personNo;
        print.DetailIdentityNo = idd;
        print.DetailName = name;
    });
}

// The export gets the ID and name stored by the last query, but the months as CheckBox1 and the
// pickers stand now. Its re-query runs the current page again.
void TForm_QueryYLPayment::BitBtn2Click() {
    RunServerExport(*FindServerExportMember("yljf"),
                    [this] { return queryYLJFPage(std::to_string(Paged()->PageNo())); },
                    {Trim(queryIdd_), Trim(queryName_), FirstMonth(), LastMonth()});
}

TForm_QueryYLPayment::~TForm_QueryYLPayment() = default;

void OpenQueryYLPayment() { OpenMdiChild(Form_QueryYLPayment); }

}  // namespace pwmt
