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

const ListDescription& TForm_SendAddEmployeeInfo::Columns() {
    using K = ColumnKind;
    auto flag = [](const char* title, const char* field) {
        return ListColumn{title, K::Code, field, &TUtilBasicData::SystemStatu_BAEAF1, true};
    };
    static const ListDescription d{"AC6C_LIST",
                                   {{""},
                                    {"序号"},
                                    {"选择", K::Tick},
                                    {"单位编号"},
                                    {"个人编号"},
                                    {"身份证号码"},
                                    {"姓名"},
                                    DateColumn("增员时间", "BAEAD0", false),
                                    DateColumn("养老参保日期", "BAEAF2", false),
                                    flag("养老参保标志", "BAEAF1"),
                                    DateColumn("失业参保日期", "BAEAP2", true),
                                    flag("失业参保标志", "BAEAP1"),
                                    DateColumn("工伤参保日期", "BAEAP4", true),
                                    flag("工伤参保标志", "BAEAP3"),
                                    DateColumn("生育参保日期", "BAEAP6", true),
                                    flag("生育参保标志", "BAEAP5"),
                                    DateColumn("医疗参保日期", "BAEAP8", true),
                                    flag("医疗参保标志", "BAEAP7"),
                                    HiddenColumn("数据状态"),
                                    HiddenColumn("传送日期"),
                                    HiddenColumn("流水号"),
                                    HiddenColumn("XGBZ"),
                                    {"社保机构代码"}},
                                   false};
    return d;
}

TForm_SendAddEmployeeInfo::TForm_SendAddEmployeeInfo(QWidget* parent)
    : TDeclarationSubmitWindow(kClass, Columns(), parent),
      ui(std::make_unique<Ui::TForm_SendAddEmployeeInfo>()) {
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    AdoptForm(std::move(form), ui->Panel_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons);
    UseSelectAll(ui->ChSelectAll);
    UseSubmitFilters(ui->EdtUnitCode, ui->EdtEmIdd, ui->EdtEmName);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &TForm_SendAddEmployeeInfo::btnSubmitClick);
}

TForm_SendAddEmployeeInfo::~TForm_SendAddEmployeeInfo() = default;

bool TForm_SendAddEmployeeInfo::QuerySubmittable(const std::string& unitNo,
                                                 const std::string& idFilter,
                                                 const std::string& nameFilter) {
    return Query(kQuery, {"UNIT_NO", unitNo, "IDD", idFilter, "NAME", nameFilter});
}

void TForm_SendAddEmployeeInfo::btnSubmitClick() {
    const Submission s{"SUBMIT_AC6C_LS",
                       "AC6C",
                       "YL_OTHER_SJTJ_001",
                       "请认真核对提交数据，数据提交后无法更改和撤销！",
                       "BAEBA7",
                       "流水号",
                       InsuranceChangeMark()};
    SubmitAndAnnounce(s, DeclarationKind::Addition);
}

TForm_SendAddEmployeeInfo* OpenSendAddEmployeeInfo() {
    return OpenMdiChild(Form_SendAddEmployeeInfo);
}

}  // namespace pwmt
