/*
 * Lists the unit's unsubmitted leavers and submits the ticked ones, on top of
 * TDeclarationSubmitWindow, which owns the grid, the filters and the detail button. The
 * constructor hands the designer form and its panels to the frame, wires the select-all box and
 * the three filter edits, and turns the frame's detail button into 提交. QuerySubmittable hands
 * kQuery and the filter values to Query. A 提交 click builds a Submission and passes it to
 * SubmitAndAnnounce as a leaver declaration.
 */
#include "declarations/leavers/Unit_SendReduceEmployeeInfo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/UnitUtilBasicData.h"
#include "shell/MdiChild.h"
#include "ui_Unit_SendReduceEmployeeInfo.h"

namespace pwmt {

QPointer<TForm_SendReduceEmployeeInfo> Form_SendReduceEmployeeInfo;

namespace {
const char kClass[] = "TForm_SendReduceEmployeeInfo";
const char kQuery[] = "QUERY_AC6D_LS";
}  // namespace

// Built once on the first call and shared by every window. The tick box is the third column, after
// an untitled one and 序号. The 减员原因, 流水号, 数据状态, 传送日期 and 修改标志 columns are hidden.
const ListDescription& TForm_SendReduceEmployeeInfo::Columns() {
    using K = ColumnKind;
    static const ListDescription d{.ListName = "AC6D_LIST",
                                   .Columns = {{""},
                                               {"序号"},
                                               {.Title = "选择", .Kind = K::Tick},
                                               {"单位编号"},
                                               {"个人编号"},
                                               {"身份证号码"},
                                               {"姓名"},
                                               DateColumn("减员时间", "BAEA26"),
                                               Hidden(CodeColumn("减员原因", "AAE161")),
                                               HiddenColumn("流水号"),
                                               HiddenColumn("数据状态"),
                                               HiddenColumn("传送日期"),
                                               HiddenColumn("修改标志"),
                                               {"社保机构代码"}},
                                   .ColourByStatus = false};
    return d;
}

TForm_SendReduceEmployeeInfo::TForm_SendReduceEmployeeInfo(QWidget* parent)
    : TDeclarationSubmitWindow(kClass, Columns(), parent),
      ui(std::make_unique<Ui::TForm_SendReduceEmployeeInfo>()) {
    // The designer form is built on a plain widget. Ownership of that widget then passes to
    // AdoptForm, along with the form's filter panel, grid and button panel.
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    AdoptForm(std::move(form), ui->Panel_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons);
    UseSelectAll(ui->ChSelectAll);
    UseSubmitFilters(ui->EdtUnitCode, ui->EdtEmIdd, ui->EdtEmName);
    // 提交 is the frame's own detail button, beside 全选.
    BitBtn_Detail()->setText(QStringLiteral("提交"));
    // Adding the frame's button to this layout puts it in the form's own button row. The
    // connection below is what makes its click submit.
    ui->ButtonsLayout->addWidget(BitBtn_Detail());
    BitBtn_Detail()->show();
    connect(BitBtn_Detail(), &QPushButton::clicked, this,
            &TForm_SendReduceEmployeeInfo::BitBtn_DetailClick);
}

TForm_SendReduceEmployeeInfo::~TForm_SendReduceEmployeeInfo() = default;

bool TForm_SendReduceEmployeeInfo::QuerySubmittable(const std::string& unitNo,
                                                    const std::string& idFilter,
                                                    const std::string& nameFilter) {
    // The filters go to the query as name/value pairs, and the bool from Query is passed through
    // unchanged.
    return Query(kQuery, {"UNIT_NO", unitNo, "IDD", idFilter, "NAME", nameFilter});
}

void TForm_SendReduceEmployeeInfo::BitBtn_DetailClick() {
    const Submission s{"SUBMIT_AC6D_LS",
                       "AC6D",
                       "YL_OTHER_SJTJ_001",
                       "请认真核对提交数据，数据提交后无法更改和撤销！",
                       "BAEBA8",
                       "流水号",
                       InsuranceChangeMark()};
    SubmitAndAnnounce(s, DeclarationKind::Leaver);
}

TForm_SendReduceEmployeeInfo* OpenSendReduceEmployeeInfo() {
    return OpenMdiChild(Form_SendReduceEmployeeInfo);
}

}  // namespace pwmt
