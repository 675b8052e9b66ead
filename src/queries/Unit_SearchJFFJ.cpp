#include "Unit_SearchJFFJ.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "ContributionList.h"
#include "LoginState.h"
#include "TextUtil.h"
#include "UnitUtilHttp.h"
#include "UnitUtilSystem.h"
#include "Unit_JFFJ_JSX.h"

namespace pwmt {

namespace {
constexpr char kWindowClass[] = "TForm_SearchJFFJ";
constexpr char kAction[] = "QUERY_JFFJ_INFO_ROWNUM";
}  // namespace

TForm_SearchJFFJ::TForm_SearchJFFJ(QWidget* parent, TForm_JFFJ_JSX* breakdown, std::string year)
    : QDialog(parent), breakdown_(breakdown), year_(std::move(year)) {
    setObjectName(QStringLiteral("TForm_SearchJFFJ"));
    setWindowTitle(QStringLiteral("个人缴费信息查找"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    auto* idLabel = new QLabel(QStringLiteral("身份证号码："), this);
    edtAac002 = new QLineEdit(this);
    edtAac002->setObjectName(QStringLiteral("edtAac002"));
    edtAac002->setMaxLength(18);
    auto* nameLabel = new QLabel(QStringLiteral("姓      名："), this);
    edtAac003 = new QLineEdit(this);
    edtAac003->setObjectName(QStringLiteral("edtAac003"));
    idLabel->setBuddy(edtAac002);
    nameLabel->setBuddy(edtAac003);
    fields->addWidget(idLabel, 0, 0);
    fields->addWidget(edtAac002, 0, 1);
    fields->addWidget(nameLabel, 1, 0);
    fields->addWidget(edtAac003, 1, 1);
    layout->addLayout(fields);
    Button1 = new QPushButton(QStringLiteral("查找"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("退出"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    // Enter moves on: from the ID to the name, from the name to 查找.
    connect(edtAac002, &QLineEdit::returnPressed, edtAac003, [this] { edtAac003->setFocus(); });
    connect(edtAac003, &QLineEdit::returnPressed, Button1, [this] { Button1->setFocus(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::close);
    setFixedSize(sizeHint());
}

void TForm_SearchJFFJ::Button1Click() {
    const std::string id = Trim(edtAac002->text().toStdString());
    const std::string name = Trim(edtAac003->text().toStdString());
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
    if (page.empty() || page == "0") {
        TUtilSystem::ShowInfo("未查询到满足条件的数据！");
        return;
    }
    if (!breakdown_->queryJFFJInfo(page)) return;
    AdvStringGrid* grid = breakdown_->AdvStringGrid_Main();
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row) {
        int col = -1;
        if (!id.empty() && grid->Cells(2, row) == id)
            col = 2;
        else if (!name.empty() && grid->Cells(3, row) == name)
            col = 3;
        if (col < 0) continue;
        grid->setCurrentCell(row - grid->FixedRows(), col);
        grid->scrollTo(grid->model()->index(row - grid->FixedRows(), col));
        break;
    }
    TPagedList* paged = breakdown_->Paged();
    const int p = std::atoi(page.c_str());
    paged->SetPageNo(p);
    const auto& c = paged->GetControls();
    if (std::to_string(p) == paged->TotalPages()) c.BtnNext->setEnabled(false);
    if (p > 1) c.btnLast->setEnabled(true);
}

}  // namespace pwmt
