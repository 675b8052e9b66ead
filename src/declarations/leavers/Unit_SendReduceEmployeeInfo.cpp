#include "Unit_SendReduceEmployeeInfo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "LoginState.h"
#include "MdiChild.h"
#include "UnitUtilBasicData.h"
#include "UnitUtilSystem.h"
#include "ui_Unit_SendReduceEmployeeInfo.h"

namespace pwmt {

QPointer<TForm_SendReduceEmployeeInfo> Form_SendReduceEmployeeInfo;

namespace {
const char kClass[] = "TForm_SendReduceEmployeeInfo";
const char kQuery[] = "QUERY_AC6D_LS";

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
}  // namespace

const ListDescription& TForm_SendReduceEmployeeInfo::Columns() {
    using K = ColumnKind;
    auto hidden = [](const char* title) { return ListColumn{title, K::Text, "", nullptr, true}; };
    static const ListDescription d{
        "AC6D_LIST",
        {{""},
         {"序号"},
         {"选择", K::Tick},
         {"单位编号"},
         {"个人编号"},
         {"身份证号码"},
         {"姓名"},
         {"减员时间", K::Date, "BAEA26"},
         {"减员原因", K::Code, "AAE161", &TUtilBasicData::SystemStatu_AAE161, true},
         hidden("流水号"),
         hidden("数据状态"),
         hidden("传送日期"),
         hidden("修改标志"),
         {"社保机构代码"}},
        false};
    return d;
}

TForm_SendReduceEmployeeInfo::TForm_SendReduceEmployeeInfo(QWidget* parent)
    : TDeclarationSubmitWindow(kClass, Columns(), parent),
      ui(std::make_unique<Ui::TForm_SendReduceEmployeeInfo>()) {
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    AdoptForm(std::move(form), ui->Panel_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons);
    UseSelectAll(ui->ChSelectAll);
    // 提交 is the frame's own detail button, beside 全选.
    BitBtn_Detail()->setText(QStringLiteral("提交"));
    ui->ButtonsLayout->addWidget(BitBtn_Detail());
    BitBtn_Detail()->show();
    connect(BitBtn_Detail(), &QPushButton::clicked, this,
            &TForm_SendReduceEmployeeInfo::BitBtn_DetailClick);
}

TForm_SendReduceEmployeeInfo::~TForm_SendReduceEmployeeInfo() = default;

void TForm_SendReduceEmployeeInfo::FirstShow() {
    const std::string unit = LoginState().UnitNo;
    ui->EdtUnitCode->setText(QString::fromStdString(unit));
    HideDescribedColumns();
    QuerySubmittable(unit, "", "");
}

bool TForm_SendReduceEmployeeInfo::QuerySubmittable(const std::string& unitNo,
                                                    const std::string& idFilter,
                                                    const std::string& nameFilter) {
    return Query(kQuery, {"UNIT_NO", unitNo, "IDD", idFilter, "NAME", nameFilter});
}

void TForm_SendReduceEmployeeInfo::BitBtn_QueryClick() {
    if (!QuerySubmittable(Text(ui->EdtUnitCode), Text(ui->EdtEmIdd), Text(ui->EdtEmName)))
        TUtilSystem::ShowInfo("没有任何需要提交的数据！");
}

void TForm_SendReduceEmployeeInfo::BitBtn_DetailClick() {
    const TLoginState& login = LoginState();
    const Submission s{"SUBMIT_AC6D_LS",
                       "AC6D",
                       "YL_OTHER_SJTJ_001",
                       "请认真核对提交数据，数据提交后无法更改和撤销！",
                       "BAEBA8",
                       "流水号",
                       (login.HasInjuryInsurance || login.HasMaternityInsurance) ? "1" : "0"};
    if (!SubmitTicked(s)) return;
    TUtilSystem::ShowInfo("提交数据成功！");
    QuerySubmittable(Text(ui->EdtUnitCode), Text(ui->EdtEmIdd), Text(ui->EdtEmName));
    DeclarationChanges::Announce(
        {DeclarationKind::Leaver, DeclarationEvent::Submitted, Text(ui->EdtUnitCode)});
}

TForm_SendReduceEmployeeInfo* OpenSendReduceEmployeeInfo() {
    return OpenMdiChild(Form_SendReduceEmployeeInfo);
}

}  // namespace pwmt
