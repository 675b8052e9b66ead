/*
 * A dialog that finds which page of the posting breakdown holds a person, by ID or name or both,
 * within the months 01 to 12 of year_. The server answers with a page number; the breakdown window
 * passed in reloads that page, its grid selects the first row that matches, and its paging
 * controls are brought into line with the new page. The breakdown pointer is not owned here, and
 * every 查找 goes through it.
 */
#include "queries/Unit_SearchJFFJ.h"

#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "queries/ContributionList.h"
#include "queries/Unit_JFFJ_JSX.h"
#include "shell/LoginState.h"
#include "ui_Unit_SearchJFFJ.h"

namespace pwmt {

namespace {
constexpr char kWindowClass[] = "TForm_SearchJFFJ";
constexpr char kAction[] = "QUERY_JFFJ_INFO_ROWNUM";
}  // namespace

TForm_SearchJFFJ::TForm_SearchJFFJ(QWidget* parent, TForm_JFFJ_JSX* breakdown, std::string year)
    : QDialog(parent),
      breakdown_(breakdown),
      year_(std::move(year)),
      ui(std::make_unique<Ui::TForm_SearchJFFJ>()) {
    ui->setupUi(this);
    // Enter moves on: from the ID to the name, from the name to 查找.
    connect(ui->edtAac002, &QLineEdit::returnPressed, this, [this] { ui->edtAac003->setFocus(); });
    connect(ui->edtAac003, &QLineEdit::returnPressed, this, [this] { ui->Button1->setFocus(); });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::close);
    setFixedSize(sizeHint());
}

TForm_SearchJFFJ::~TForm_SearchJFFJ() = default;

void TForm_SearchJFFJ::Button1Click() {
    const std::string id = Trim(ui->edtAac002->text().toStdString());
    const std::string name = Trim(ui->edtAac003->text().toStdString());
    if (id.empty() && name.empty()) {
        TUtilSystem::ShowInfo("查询条件不能为空，至少输入一个条件！");
        return;
    }
    const std::unique_ptr<TDataTableList> reply =
        SendLogged(kWindowClass, kAction,
                   {"UNIT_NO", LoginState().UnitNo, "BEGINDATE", year_ + "01", "ENDDATE",
                    year_ + "12", "AAC002", id, "AAC003", name},
                   rtNested);
    const std::string page = FirstValue(reply->FindTable("CURRENT_PAGE"), "CURRENT_PAGE");
    // An empty page or "0" means the person is on no page, and the breakdown is left untouched.
    if (page.empty() || page == "0") {
        TUtilSystem::ShowInfo("未查询到满足条件的数据！");
        return;
    }
    if (!breakdown_->queryJFFJInfo(page)) return;
    AdvStringGrid* grid = breakdown_->AdvStringGrid_Main();
    // Rows are searched in grid order and the search stops at the first match; within a row a
    // match on the ID (column 2) is tested before the name (column 3). The model index subtracts
    // the fixed rows because the model does not count the header.
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row) {
        int col = -1;
        if (!id.empty() && grid->Cells(2, row) == id)
            col = 2;
        else if (!name.empty() && grid->Cells(3, row) == name)
            col = 3;
        if (col < 0) continue;
        const QModelIndex cell = grid->model()->index(row - grid->FixedRows(), col);
        grid->setCurrentIndex(cell);
        grid->scrollTo(cell);
        break;
    }
    TPagedList* paged = breakdown_->Paged();
    const int p = std::atoi(page.c_str());
    paged->SetPageNo(p);
    const auto& c = paged->GetControls();
    // The page numbers are compared as text, so Next is disabled only when TotalPages gives the
    // same plain decimal digits; btnLast is enabled for any page after the first.
    if (std::to_string(p) == paged->TotalPages()) c.BtnNext->setEnabled(false);
    if (p > 1) c.btnLast->setEnabled(true);
}

}  // namespace pwmt
