#include "ChangeSubmitWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "UnitUtilBasicData.h"
#include "ui_ChangeSubmitWindow.h"

namespace pwmt {

// The reply is prepared as the change lists prepare theirs; most columns
// are hidden and only carry the row.
const ListDescription& TChangeSubmitWindow::Columns() {
    using K = ColumnKind;
    using B = TUtilBasicData;
    auto code = [](const char* title, const char* field, TDataTable* (*table)(),
                   bool hidden = true) {
        return ListColumn{title, K::Code, field, table, hidden};
    };
    auto flag = [](const char* title) {
        return ListColumn{title, K::Code, title, &B::SystemStatu_BAEAF1, true};
    };
    static const ListDescription d{"AC1A_LIST",
                                   {{""},
                                    {"序号"},
                                    {"选择", K::Tick},
                                    {"单位编号"},
                                    {"个人编号"},
                                    {"身份证号码"},
                                    {"姓名"},
                                    code("性别", "AAC004", &B::SystemStatu_AAC004, false),
                                    code("民族", "AAC005", &B::SystemStatu_AAC005, false),
                                    DateColumn("出生日期", "AAC006", false),
                                    DateColumn("参加工作时间", "AAC007", false),
                                    {"通讯地址"},
                                    {"邮政编码"},
                                    {"联系电话"},
                                    // Hidden from here on.
                                    code("AAC008", "AAC008", &B::SystemStatu_AAC008),
                                    code("AAC009", "AAC009", &B::SystemStatu_AAC009),
                                    HiddenColumn("AAC010"),
                                    code("AAC011", "AAC011", &B::SystemStatu_AAC011),
                                    code("AAC012", "AAC012", &B::SystemStatu_AAC012),
                                    code("AAC013", "AAC013", &B::SystemStatu_AAC013),
                                    code("AAC014", "AAC014", &B::SystemStatu_AAC014),
                                    code("AAC015", "AAC015", &B::SystemStatu_AAC015),
                                    code("AAC017", "AAC017", &B::SystemStatu_AAC017),
                                    code("AAC020", "AAC020", &B::SystemStatu_AAC020),
                                    HiddenColumn("BAEA74"),
                                    DateColumn("BAEA78", "BAEA78", true),
                                    HiddenColumn("BAEA85"),
                                    HiddenColumn("BAEA92"),
                                    HiddenColumn("BAEA94"),
                                    HiddenColumn("BAEA97"),
                                    HiddenColumn("BAEAE2"),
                                    flag("BAEAF1"),
                                    DateColumn("BAEAF2", "BAEAF2", true),
                                    code("BAEAF7", "BAEAF7", &B::SystemStatu_BAEAF7),
                                    code("BAEAI3", "BAEAI3", &B::SystemStatu_BAEAI3),
                                    HiddenColumn("BAEAI4"),
                                    HiddenColumn("BAEAI5"),
                                    HiddenColumn("BAEAI6"),
                                    HiddenColumn("BAEAJ0"),
                                    HiddenColumn("BAEAJ1"),
                                    HiddenColumn("BAEAJ2"),
                                    HiddenColumn("BAEAJ3"),
                                    HiddenColumn("BAEAJ4"),
                                    HiddenColumn("BAEAJ5"),
                                    HiddenColumn("BAEAJ6"),
                                    HiddenColumn("BAEAJ7"),
                                    HiddenColumn("BAEAJ8"),
                                    HiddenColumn("BAEAJ9"),
                                    HiddenColumn("BAEAK0"),
                                    HiddenColumn("BAEAK1"),
                                    HiddenColumn("BAEAK2"),
                                    flag("BAEAP1"),
                                    flag("BAEAP3"),
                                    flag("BAEAP5"),
                                    flag("BAEAP7"),
                                    HiddenColumn("BAEAP9"),
                                    HiddenColumn("BAEAQ1"),
                                    HiddenColumn("BAEAQ6"),
                                    HiddenColumn("BAEAX1"),
                                    HiddenColumn("BAEAX2"),
                                    HiddenColumn("BAEAX3"),
                                    HiddenColumn("BAEAX4"),
                                    HiddenColumn("BAEAX5"),
                                    HiddenColumn("BAEAX6"),
                                    HiddenColumn("BAEAX7"),
                                    HiddenColumn("BAEAX8"),
                                    HiddenColumn("BAEAX9"),
                                    code("BIAA05", "BIAA05", &B::SystemStatu_BIAA05),
                                    HiddenColumn("BICA01"),
                                    HiddenColumn("XGBZ"),
                                    HiddenColumn("流水号"),
                                    HiddenColumn("AAE037"),
                                    code("AAB033", "AAB033", &B::SystemStatu_AAB033),
                                    HiddenColumn("AAB034")},
                                   false};
    return d;
}

TChangeSubmitWindow::TChangeSubmitWindow(const ChangeSubmitKind& kind, QWidget* parent)
    : TDeclarationSubmitWindow(kind.ClassName, Columns(), parent),
      kind_(kind),
      ui(std::make_unique<Ui::TForm_ChangeSubmit>()) {
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    form->setWindowTitle(QString::fromUtf8(kind_.Caption));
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
    return Query("QUERY_AC6A_LS", {"UNIT_NO", unitNo, "IDD", idFilter, "BAEA86",
                                   kind_.DeclarationKindCode, "NAME", nameFilter});
}

void TChangeSubmitWindow::BitBtn_DetailClick() {
    const Submission s{"SUBMIT_AC6A_LS",     "AC6A", nullptr, nullptr, "BAEBA6", "流水号",
                       InsuranceChangeMark()};
    SubmitAndAnnounce(s, kind_.Announces);
}

}  // namespace pwmt
