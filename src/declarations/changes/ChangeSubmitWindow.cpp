/*
 * Implements the change submit window used by both kinds. The constructor builds the form and
 * hands its filter panel, grid and button panel to the submit frame. It then turns the frame's 明细
 * button into 提交. QuerySubmittable fills the grid from "QUERY_AC6A_LS" with the kind's BAEA86
 * code. BitBtn_DetailClick submits the ticked rows and announces the kind, so the open list of
 * that kind asks again.
 */
#include "declarations/changes/ChangeSubmitWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/UnitUtilBasicData.h"
#include "ui_ChangeSubmitWindow.h"

namespace pwmt {

// The reply is prepared as the change lists prepare theirs; most columns
// are hidden and only carry the row.
const ListDescription& TChangeSubmitWindow::Columns() {
    using K = ColumnKind;
    // A function-local static set by an immediately invoked lambda: the description is built on
    // the first call only, and every later call returns the same object.
    static const ListDescription d = [&] {
        ListDescription d{.ListName = "AC1A_LIST",
                          .Columns = {{""},
                                      {"序号"},
                                      {.Title = "选择", .Kind = K::Tick},
                                      {"单位编号"},
                                      {"个人编号"},
                                      {"身份证号码"},
                                      {"姓名"},
                                      CodeColumn("性别", "AAC004"),
                                      CodeColumn("民族", "AAC005"),
                                      DateColumn("出生日期", "AAC006"),
                                      DateColumn("参加工作时间", "AAC007"),
                                      {"通讯地址"},
                                      {"邮政编码"},
                                      {"联系电话"}},
                          .ColourByStatus = false};
        // Hidden from here on.
        AppendDeclarationFieldColumns(d.Columns);
        return d;
    }();
    return d;
}

TChangeSubmitWindow::TChangeSubmitWindow(const ChangeSubmitKind& kind, QWidget* parent)
    : TDeclarationSubmitWindow(kind.ClassName, Columns(), parent),
      kind_(kind),
      ui(std::make_unique<Ui::TForm_ChangeSubmit>()) {
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    form->setWindowTitle(QString::fromUtf8(kind_.Caption));
    // Needs setupUi first, because the panels and the grid it hands over are created there; the
    // form itself is moved into the frame.
    AdoptForm(std::move(form), ui->Panel_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons);
    UseSelectAll(ui->ChSelectAll, true);
    UseSubmitFilters(ui->EdtUnitNo, ui->EdtIdd, ui->EdtName);
    // The frame's 明细 button is this window's 提交.
    BitBtn_Detail()->setText(QStringLiteral("提交"));
    BitBtn_Detail()->show();
    connect(BitBtn_Detail(), &QPushButton::clicked, this, &TChangeSubmitWindow::BitBtn_DetailClick);
}

TChangeSubmitWindow::~TChangeSubmitWindow() = default;

bool TChangeSubmitWindow::QuerySubmittable(const std::string& unitNo, const std::string& idFilter,
                                           const std::string& nameFilter) {
    // The filters go as name/value pairs in this order; BAEA86 is the kind's code, "2" for active
    // staff and "3" for retirees in the two windows.
    return Query("QUERY_AC6A_LS", {"UNIT_NO", unitNo, "IDD", idFilter, "BAEA86",
                                   kind_.DeclarationKindCode, "NAME", nameFilter});
}

void TChangeSubmitWindow::BitBtn_DetailClick() {
    // The ticked rows go by "SUBMIT_AC6A_LS" as table AC6A, each keyed by BAEBA6 read from the 流水号
    // column; two members of the Submission are null.
    const Submission s{"SUBMIT_AC6A_LS",     "AC6A", nullptr, nullptr, "BAEBA6", "流水号",
                       InsuranceChangeMark()};
    SubmitAndAnnounce(s, kind_.Announces);
}

}  // namespace pwmt
