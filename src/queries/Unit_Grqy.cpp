/*
 * Turns the inherited personal contribution detail window into a rights statement query for one
 * calendar year. The constructor hides the inherited month range, clear and detail controls. It
 * adds a year picker and splits the grid area into an account grid above and the monthly grid
 * below. A query empties both grids and sends QUERY_GRQY_INFO_PRINT for months 01 to 12 of the
 * picked year. It then fills each grid from its table, and 导出 seals the kRights document.
 */
#include "queries/Unit_Grqy.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

#include "business/ListDescription.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"

namespace pwmt {

// Tracks the single window; as a QPointer it turns null once that window is destroyed.
QPointer<TForm_QueryGrqy> Form_QueryGrqy;

namespace {
constexpr char kWindowClass[] = "TForm_QueryGrqy";
// The settings of the sealed rights document, handed unchanged to SealStatement.
const CertificateSeal kRights{.Action = "CREATE_GRQYD_FILE",
                              .DataType = "04",
                              .SignType = "01",
                              .DocumentKind = "个人权益单导出",
                              .CityStatement = true,
                              .FilePrefix = "个人权益单_"};
}  // namespace

TForm_QueryGrqy::TForm_QueryGrqy(QWidget* parent)
    : TForm_QueryGrjfDetail(parent, QStringLiteral("个人权益查询"), kWindowClass) {
    // These are hidden rather than deleted, so the inherited members still point to live widgets.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, DateTimePicker1, toLabel,
                                                      DateTimePicker2, btnClear, BitBtn_Detail()})
        w->hide();
    btnSealExp->setText(QStringLiteral("导出"));

    auto* year = new QWidget(Panel_Top());
    auto* row = new QHBoxLayout(year);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("查询年份："));
    DateTimePicker3 = new QDateEdit;
    DateTimePicker3->setObjectName("DateTimePicker3");
    DateTimePicker3->setDisplayFormat(QStringLiteral("yyyy"));
    DateTimePicker3->setCalendarPopup(true);
    label->setBuddy(DateTimePicker3);
    row->addWidget(label);
    row->addWidget(DateTimePicker3);
    // Index 1 puts the year row right after the first widget of the top panel.
    TopLayout()->insertWidget(1, year);

    AdvStringGrid* lower = AdvStringGrid_Main();
    upper_ = new AdvStringGrid;
    upper_->setObjectName("AdvStringGrid1");
    upper_->setFont(lower->font());
    // The corner column and 序号 are fixed here, as in the lower grid.
    SetGridTitles(
        upper_, {"", "序号", "个人编号", "公民身份号码", "姓名", "单位编号", "单位名称", "建帐年月",
                 "费款所属起始日期", "费款所属截止日期", "缴费月数", "实缴工资基数", "缴费性质"});
    upper_->SetFixedRows(1);
    upper_->SetFixedCols(2);
    upper_->SetRowCount(2);
    SetGridTitles(lower,
                  {"", "序号", "个人编号", "身份证号码", "姓名", "单位编号", "单位名称", "申报日期",
                   "费款所属起始日期", "费款所属截止日期", "工伤单位缴费基数", "生育单位缴费基数"});
    lower->SetFixedCols(2);
    lower->SetRowCount(2);
    auto* split = new QSplitter(Qt::Vertical);
    // replaceWidget returns the layout item that held lower, and that item is deleted. The
    // splitter takes lower's place, and adding lower to the splitter makes the splitter its
    // parent.
    delete lower->parentWidget()->layout()->replaceWidget(lower, split);
    split->addWidget(upper_);
    split->addWidget(lower);

    // A click in the upper grid runs the same handler as a click in the main grid.
    connect(upper_, &AdvStringGrid::ClickCell, this,
            [this](int, int) { AdvStringGrid_MainClick(); });
}

// Each show resets the year to ServerDateOrToday.
void TForm_QueryGrqy::FormShow() { DateTimePicker3->setDate(ServerDateOrToday()); }

std::string TForm_QueryGrqy::BeginMonth() const {
    // The picked year followed by 01, so year Y gives "Y01"; EndMonth gives "Y12" the same way.
    return DateTimePicker3->date().toString(QStringLiteral("yyyy")).toStdString() + "01";
}

std::string TForm_QueryGrqy::EndMonth() const {
    return DateTimePicker3->date().toString(QStringLiteral("yyyy")).toStdString() + "12";
}

bool TForm_QueryGrqy::QueryCurrent() {
    TUtilForm::ClearGrid(AdvStringGrid_Main());
    // The conditions come from the login and the edits; they are stored untrimmed and trimmed only
    // for the request.
    unit_ = LoginState().UnitNo;
    ids_ = edtIdd->text().toStdString();
    personalNo_ = edtGrbh->text().toStdString();
    return queryGRQYInfo(Trim(unit_), Trim(ids_), Trim(personalNo_), BeginMonth(), EndMonth());
}

bool TForm_QueryGrqy::queryGRQYInfo(const std::string& unitNo, const std::string& ids,
                                    const std::string& personalNo, const std::string& begin,
                                    const std::string& end) {
    // Both grids are emptied before sending, so a reply that lacks a table leaves no earlier rows
    // in that grid.
    TUtilForm::ClearGrid(upper_);
    TUtilForm::ClearGrid(AdvStringGrid_Main());
    std::unique_ptr<TDataTableList> reply = SendLogged(
        kWindowClass, "QUERY_GRQY_INFO_PRINT",
        {"UNIT_NO", unitNo, "IDD", ids, "AAC001", personalNo, "BEGINDATE", begin, "ENDDATE", end},
        rtNested);
    TDataTable* accounts = reply->FindTable("AC10A_LIST");
    if (accounts) {
        // AAE143 is translated before the grid is filled, so the upper grid shows the translated
        // value.
        TranslateCodeField(accounts, "AAE143");
        TUtilForm::SetGridByTable("AC10A_LIST", upper_, accounts);
        upper_->AutoSizeColumns();
    }
    const TDataTable* months = reply->FindTable("GRJF_LIST");
    if (months) {
        TUtilForm::SetGridByTable("GRJF_LIST", AdvStringGrid_Main(), months);
        AdvStringGrid_Main()->AutoSizeColumns();
    }
    // True when either table is present, even if that table is empty.
    return accounts || months;
}

void TForm_QueryGrqy::BitBtn_QueryClick() {
    // Nothing is sent when CheckBoxesFilled fails.
    if (!CheckBoxesFilled()) return;
    // A reply with neither table shows the inherited no-data message.
    if (!QueryCurrent()) TUtilSystem::ShowInfo(grjf_text::kNothing);
}

void TForm_QueryGrqy::btnSealExpClick() { SealStatement(kRights); }

void OpenQueryGrqy() { OpenMdiChild(Form_QueryGrqy); }

}  // namespace pwmt
