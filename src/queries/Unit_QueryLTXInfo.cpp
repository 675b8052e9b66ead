/*
 * Lists the logged-in unit's retirees one server page at a time, filtered by identity number and
 * name, and hands the same filters to a server-side export. The constructor loads the designer
 * form and the retiree columns, then sets up a paged list. Its Fields callback builds each page
 * request and its ShowRows callback fills the grid. The query button starts a new paged query. The
 * export re-runs the current page through queryLTXInfo.
 */
#include "queries/Unit_QueryLTXInfo.h"

#include <QLineEdit>
#include <QPushButton>

#include "foundation/TextUtil.h"
#include "foundation/ui/UnitUtilForm.h"
#include "queries/RetireeList.h"
#include "shell/LoginState.h"
#include "shell/UnitTool.h"
#include "ui_Unit_QueryLTXInfo.h"

namespace pwmt {

QPointer<TForm_QueryLTXInfo> Form_QueryLTXInfo;

namespace {
constexpr char kWindowClass[] = "TForm_QueryLTXInfo";
constexpr char kNothingFound[] = "未检索到满足条件的数据！";
}  // namespace

TForm_QueryLTXInfo::TForm_QueryLTXInfo(QWidget* parent)
    : TQueryListWindow(parent, QStringLiteral("离退休人员信息查询")),
      ui(std::make_unique<Ui::TForm_QueryLTXInfo>()) {
    auto* form = new QWidget;
    ui->setupUi(form);
    AdoptForm(form, ui->Panel_Filter, ui->Panel_Buttons);
    SetColumns(RetireeColumnTitles());

    PagedListVariant v;
    v.Action = kRetireeAction;
    v.PageField = kPageFieldPlain;
    v.EmptyPageText = kEmptyPageText;
    v.DisableButtonsAtStart = true;
    v.DataTable = kRetireeList;
    v.NothingFoundText = kNothingFound;
    TPagedList* paged = MakePaged(kWindowClass, v);
    // The boxes are read at every page request rather than stored at query time. Editing a box and
    // then turning a page therefore changes the filter.
    paged->Fields = [this](const std::string& page) {
        return std::vector<std::string>{
            "UNIT_NO", Trim(LoginState().UnitNo), "IDD",         EditText(ui->EdtIdd),
            "NAME",    EditText(ui->EdtName),     "CURRENTPAGE", page};
    };
    paged->ShowRows = [this](const TDataTable& rows, const TDataTableList& reply) {
        TDataTable* list = reply.FindTable(kRetireeList);
        PrepareRetireeList(list);
        // If the reply lacks the retiree table, the grid falls back to the rows table the paged
        // list passed in.
        TUtilForm::SetGridByTable(kRetireeList, AdvStringGrid_Main(), list ? list : &rows);
        AdvStringGrid_Main()->AutoSizeColumns();
    };

    // This window has no detail view, so the inherited detail button is hidden.
    BitBtn_Detail()->hide();
    connect(BitBtn_Query(), &QPushButton::clicked, this, [this] { BitBtn_QueryClick(); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

bool TForm_QueryLTXInfo::queryLTXInfo(const std::string& page) { return Paged()->PageQuery(page); }

void TForm_QueryLTXInfo::BitBtn_QueryClick() { Paged()->NewQuery(); }

void TForm_QueryLTXInfo::BitBtn2Click() {
    RunServerExport(*FindServerExportMember("ltx"),
                    [this] { return queryLTXInfo(std::to_string(Paged()->PageNo())); },
                    {EditText(ui->EdtIdd), EditText(ui->EdtName), "", ""});
}

TForm_QueryLTXInfo::~TForm_QueryLTXInfo() = default;

void OpenQueryLTXInfo() { OpenMdiChild(Form_QueryLTXInfo); }

}  // namespace pwmt
