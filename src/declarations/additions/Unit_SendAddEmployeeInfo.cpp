/*
 * Submission window for saved staff additions: it lists them from QUERY_AC6C_LS, lets the clerk
 * tick rows and submits them. The base class TDeclarationSubmitWindow receives the column
 * description at construction and the designed filter, grid and button panels through AdoptForm.
 * The methods here supply the query and the submission values.
 */
#include "declarations/additions/Unit_SendAddEmployeeInfo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/UnitUtilBasicData.h"
#include "ui_Unit_SendAddEmployeeInfo.h"

namespace pwmt {

QPointer<TForm_SendAddEmployeeInfo> Form_SendAddEmployeeInfo;

namespace {
const char kClass[] = "TForm_SendAddEmployeeInfo";
const char kQuery[] = "QUERY_AC6C_LS";
}  // namespace

// Built once on first call and shared by every instance. The order of entries is the grid's column
// order, and DateColumn and CodeColumn pair a title with its field key.
const ListDescription& TForm_SendAddEmployeeInfo::Columns() {
    using K = ColumnKind;
    // Visible columns are the identifying ones, the two dates and the agency code; the
    // per-insurance dates and flags, the status, transfer date, serial and XGBZ stay hidden in the
    // grid.
    static const ListDescription d{.ListName = "AC6C_LIST",
                                   .Columns = {{""},
                                               {"序号"},
                                               {.Title = "选择", .Kind = K::Tick},
                                               {"单位编号"},
                                               {"个人编号"},
                                               {"身份证号码"},
                                               {"姓名"},
                                               DateColumn("增员时间", "BAEAD0"),
                                               DateColumn("养老参保日期", "BAEAF2"),
                                               Hidden(CodeColumn("养老参保标志", "BAEAF1")),
                                               Hidden(DateColumn("失业参保日期", "BAEAP2")),
                                               Hidden(CodeColumn("失业参保标志", "BAEAP1")),
                                               Hidden(DateColumn("工伤参保日期", "BAEAP4")),
                                               Hidden(CodeColumn("工伤参保标志", "BAEAP3")),
                                               Hidden(DateColumn("生育参保日期", "BAEAP6")),
                                               Hidden(CodeColumn("生育参保标志", "BAEAP5")),
                                               Hidden(DateColumn("医疗参保日期", "BAEAP8")),
                                               Hidden(CodeColumn("医疗参保标志", "BAEAP7")),
                                               HiddenColumn("数据状态"),
                                               HiddenColumn("传送日期"),
                                               HiddenColumn("流水号"),
                                               HiddenColumn("XGBZ"),
                                               {"社保机构代码"}},
                                   .ColourByStatus = false};
    return d;
}

TForm_SendAddEmployeeInfo::TForm_SendAddEmployeeInfo(QWidget* parent)
    : TDeclarationSubmitWindow(kClass, Columns(), parent),
      ui(std::make_unique<Ui::TForm_SendAddEmployeeInfo>()) {
    // The designed form is set up on a widget of its own, then handed to the base together with
    // its filter panel, grid and button panel.
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    AdoptForm(std::move(form), ui->Panel_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons);
    // The select-all box and the three filter edits are given to the base class.
    UseSelectAll(ui->ChSelectAll);
    UseSubmitFilters(ui->EdtUnitCode, ui->EdtEmIdd, ui->EdtEmName);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &TForm_SendAddEmployeeInfo::btnSubmitClick);
}

TForm_SendAddEmployeeInfo::~TForm_SendAddEmployeeInfo() = default;

bool TForm_SendAddEmployeeInfo::QuerySubmittable(const std::string& unitNo,
                                                 const std::string& idFilter,
                                                 const std::string& nameFilter) {
    // The three filters go to the query under UNIT_NO, IDD and NAME.
    return Query(kQuery, {"UNIT_NO", unitNo, "IDD", idFilter, "NAME", nameFilter});
}

void TForm_SendAddEmployeeInfo::btnSubmitClick() {
    // Names the submit service, table AC6C, a code, the warning shown before submitting (submitted
    // data can be neither changed nor withdrawn), the field BAEBA7 with the column title 流水号, and
    // the change mark.
    const Submission s{"SUBMIT_AC6C_LS",
                       "AC6C",
                       "YL_OTHER_SJTJ_001",
                       "请认真核对提交数据，数据提交后无法更改和撤销！",
                       "BAEBA7",
                       "流水号",
                       InsuranceChangeMark()};
    // The submission is announced as an addition.
    SubmitAndAnnounce(s, DeclarationKind::Addition);
}

// Opens or returns the window through OpenMdiChild, which receives the shared pointer.
TForm_SendAddEmployeeInfo* OpenSendAddEmployeeInfo() {
    return OpenMdiChild(Form_SendAddEmployeeInfo);
}

}  // namespace pwmt
