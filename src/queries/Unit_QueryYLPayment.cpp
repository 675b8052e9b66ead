#include "Unit_QueryYLPayment.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "ContributionList.h"
#include "GridHelpers.h"
#include "LoginState.h"
#include "QueryPrint.h"
#include "TextUtil.h"
#include "UnitTool.h"
#include "UnitUtilForm.h"
#include "Unit_Print.h"
#include "Unit_QueryYLPaymentDetial.h"

namespace pwmt {

QPointer<TForm_QueryYLPayment> Form_QueryYLPayment;

namespace {
constexpr char kWindowClass[] = "TForm_QueryYLPayment";
constexpr char kNothingFound[] = "未检索到满足条件的数据！";
}  // namespace

TForm_QueryYLPayment::TForm_QueryYLPayment(QWidget* parent)
    : TQueryListWindow(parent, QStringLiteral("养老缴费查询")) {
    EdtIdd = AddFilterEdit("EdtIdd", QStringLiteral("身份证号码"));
    EdtName = AddFilterEdit("EdtName", QStringLiteral("姓名"));
    CheckBox1 = AddFilterBox("CheckBox1", QStringLiteral("申报日期从"), true);
    DateTimePicker1 = AddMonthPicker("DateTimePicker1", "yyyyMM");
    AddFilterLabel(QStringLiteral("到"))->setBuddy(DateTimePicker1);
    DateTimePicker2 = AddMonthPicker("DateTimePicker2", "yyyyMM");
    btnClear = AddFilterButton("btnClear", QStringLiteral("清空"));
    SetColumns(ContributionColumnTitles());
    AdvStringGrid_Main()->HideColumn(2);
    AdvStringGrid_Main()->HideColumn(18);

    totals_ = {AddTotal("edtSjjfDw", QStringLiteral("实缴金额单位")),
               AddTotal("edtSjjfYg", QStringLiteral("实缴金额个人")),
               AddTotal("edtSjjfTotal", QStringLiteral("实缴总金额")),
               AddTotal("edtDwhbbfJe", QStringLiteral("单位划拨部分金额")),
               AddTotal("edtLjyf", QStringLiteral("缴费月数")),
               AddTotal("edtLjjs", QStringLiteral("个人缴费基数")),
               AddTotal("edtDwjs", QStringLiteral("单位缴费基数"))};

    PagedListVariant v;
    v.Action = kContributionAction;
    v.PageField = kPageFieldPlain;
    v.EmptyPageText = kEmptyPageText;
    v.DisableButtonsAtStart = true;
    v.DataTable = kContributionList;
    v.NothingFoundText = kNothingFound;
    TPagedList* paged = MakePaged(kWindowClass, v);
    paged->Fields = [this](const std::string& page) {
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
    paged->DisableRowButtons = [this] {
        BitBtn_Detail()->setEnabled(false);
        btn_lnjf->setEnabled(false);
        // Totals never outlive the reply they came with.
        totals_.Clear();
    };

    btn_lnjf = AddButton("btn_lnjf", QStringLiteral("个人历年缴费明细"));
    BitBtn2 =
        AddButton("BitBtn2", QStringLiteral("导出"), QStringLiteral("当无查询条件时为导出全部"));
    connect(BitBtn_Query(), &QPushButton::clicked, this, [this] { BitBtn_QueryClick(); });
    connect(BitBtn_Detail(), &QPushButton::clicked, this, [this] { BitBtn_DetailClick(); });
    connect(AdvStringGrid_Main(), &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { BitBtn_DetailClick(); });
    connect(AdvStringGrid_Main(), &AdvStringGrid::ClickCell, this,
            [this](int row, int) { CopyRowToFilters(row); });
    connect(btn_lnjf, &QPushButton::clicked, this, [this] { btn_lnjfClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

void TForm_QueryYLPayment::FirstShow() {
    const QDate previous = ServerDate().addMonths(-1);
    DateTimePicker1->setDate(previous);
    DateTimePicker2->setDate(previous);
}

std::string TForm_QueryYLPayment::FirstMonth() const {
    return CheckBox1->isChecked() ? DateTimePicker1->date().toString("yyyyMM").toStdString()
                                  : std::string();
}

std::string TForm_QueryYLPayment::LastMonth() const {
    return CheckBox1->isChecked() ? DateTimePicker2->date().toString("yyyyMM").toStdString()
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
    btn_lnjf->setEnabled(true);
    TPagedList::NumberRowsAcrossPages(grid, std::atoi(page_.c_str()));
}

void TForm_QueryYLPayment::BitBtn_QueryClick() {
    queryIdd_ = EdtIdd->text().toStdString();
    queryName_ = EdtName->text().toStdString();
    Paged()->NewQuery();
}

void TForm_QueryYLPayment::CopyRowToFilters(int row) {
    AdvStringGrid* grid = AdvStringGrid_Main();
    if (row < grid->FixedRows()) return;
    EdtIdd->setText(QString::fromStdString(CellByTitle(grid, "公民身份号码", row)));
    EdtName->setText(QString::fromStdString(CellByTitle(grid, "姓名", row)));
}

void TForm_QueryYLPayment::btnClearClick() {
    EdtIdd->clear();
    EdtName->clear();
}

void TForm_QueryYLPayment::BitBtn_DetailClick() {
    AdvStringGrid* grid = AdvStringGrid_Main();
    if (grid->Cells(1, 1).empty()) return;
    if (!Form_QueryYLPaymentDetial)
        Form_QueryYLPaymentDetial = new TForm_QueryYLPaymentDetial(nullptr);
    TForm_QueryYLPaymentDetial* detail = Form_QueryYLPaymentDetial;
    const int row = grid->Row();
    for (const std::string& title : ContributionColumnTitles())
        if (QLineEdit* edit = detail->EditOf(title))
            edit->setText(QString::fromStdString(CellByTitle(grid, title, row)));
    detail->Picker()->setDate(ServerDate());
    detail->MovePickerTo(Trim(CellByTitle(grid, "申报日期", row)));
    detail->exec();
}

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

void TForm_QueryYLPayment::BitBtn2Click() {
    RunServerExport(*FindServerExportMember("yljf"),
                    [this] { return queryYLJFPage(std::to_string(Paged()->PageNo())); },
                    {Trim(queryIdd_), Trim(queryName_), FirstMonth(), LastMonth()});
}

void OpenQueryYLPayment() { OpenMdiChild(Form_QueryYLPayment); }

}  // namespace pwmt
