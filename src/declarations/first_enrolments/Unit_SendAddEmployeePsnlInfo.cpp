/*
 * Lists the unit's unsubmitted first enrolments and submits the ticked ones through
 * TDeclarationSubmitWindow. Columns builds one list description shared by every window. The
 * constructor hands the generated form, select-all box and filters to the base window.
 * QuerySubmittable fetches the rows, and btnSubmitClick submits them with BAEBA6 as the serial.
 */
#include "declarations/first_enrolments/Unit_SendAddEmployeePsnlInfo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/UnitUtilBasicData.h"
#include "ui_Unit_SendAddEmployeePsnlInfo.h"

namespace pwmt {

QPointer<TForm_SendAddEmployeePsnlInfo> Form_SendAddEmployeePsnlInfo;

namespace {
const char kClass[] = "TForm_SendAddEmployeePsnlInfo";
const char kQuery[] = "QUERY_AC6A_LS";
}  // namespace

// Prepared as the first-enrolment list prepares its reply: the same dates
// and translations, whether or not a column shows them.
const ListDescription& TForm_SendAddEmployeePsnlInfo::Columns() {
    using K = ColumnKind;
    // Built once on the first call, under C++ static initialisation, and returned by reference
    // afterwards.
    static const ListDescription d = [&] {
        ListDescription d{.ListName = "AC1A_LIST",
                          .Columns = {{""},
                                      {"序号"},
                                      {.Title = "选择", .Kind = K::Tick},
                                      {"单位编号"},
                                      {"身份证号码"},
                                      {"姓名"},
                                      CodeColumn("性别", "AAC004"),
                                      CodeColumn("民族", "AAC005"),
                                      DateColumn("出生日期", "AAC006"),
                                      DateColumn("参加工作时间", "AAC007"),
                                      {"通讯地址"},
                                      {"邮政编码"},
                                      {"联系电话"},
                                      // Hidden from here on.
                                      HiddenColumn("个人编号")},
                          .ColourByStatus = false};
        // The declaration field columns follow 个人编号, and the four hidden columns BAEBC3 to BAEA89
        // are appended after them, so those stay last.
        AppendDeclarationFieldColumns(d.Columns);
        d.Columns.insert(d.Columns.end(),
                         {HiddenColumn("BAEBC3"),
                          HiddenColumn("BAEA87"),
                          {.Title = "BAEA88", .Kind = K::Status, .Field = "BAEA88", .Hidden = true},
                          HiddenColumn("BAEA89")});
        return d;
    }();
    return d;
}

TForm_SendAddEmployeePsnlInfo::TForm_SendAddEmployeePsnlInfo(QWidget* parent)
    : TDeclarationSubmitWindow(kClass, Columns(), parent),
      ui(std::make_unique<Ui::TForm_SendAddEmployeePsnlInfo>()) {
    auto form = std::make_unique<QWidget>();
    // The generated form is built on a separate widget, whose ownership moves to AdoptForm
    // together with its filter panel, grid and button panel.
    ui->setupUi(form.get());
    AdoptForm(std::move(form), ui->Panel_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons);
    UseSelectAll(ui->ChSelectAll);
    UseSubmitFilters(ui->EdtUnitCode, ui->EdtEmIdd, ui->EdtEmName);
    connect(ui->btnSubmit, &QPushButton::clicked, this,
            &TForm_SendAddEmployeePsnlInfo::btnSubmitClick);
}

TForm_SendAddEmployeePsnlInfo::~TForm_SendAddEmployeePsnlInfo() = default;

bool TForm_SendAddEmployeePsnlInfo::QuerySubmittable(const std::string& unitNo,
                                                     const std::string& idFilter,
                                                     const std::string& nameFilter) {
    // Parameters go as name-value pairs; BAEA86 is fixed at "1", while the unit, ID and name
    // filters come from the caller.
    return Query(kQuery, {"UNIT_NO", unitNo, "IDD", idFilter, "BAEA86", "1", "NAME", nameFilter});
}

void TForm_SendAddEmployeePsnlInfo::btnSubmitClick() {
    const Submission s{"SUBMIT_AC6A_LS",
                       "AC6A",
                       "YL_OTHER_SJTJ_001",
                       "请认真核对提交数据，数据提交后无法更改和撤销！",
                       "BAEBA6",
                       "流水号",
                       InsuranceChangeMark()};
    SubmitAndAnnounce(s, DeclarationKind::FirstEnrolment);
}

TForm_SendAddEmployeePsnlInfo* OpenSendAddEmployeePsnlInfo() {
    return OpenMdiChild(Form_SendAddEmployeePsnlInfo);
}

}  // namespace pwmt
