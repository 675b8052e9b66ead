#include "Unit_JFFJDetail.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "AdvStringGrid.h"
#include "GridHelpers.h"
#include "LoginState.h"
#include "TextUtil.h"
#include "UnitUtilBasicData.h"
#include "UnitUtilForm.h"
#include "UnitUtilHttp.h"

namespace pwmt {

QPointer<TForm_JFFJDetail> Form_JFFJDetail;

namespace {
constexpr char kWindowClass[] = "TForm_JFFJDetail";
constexpr char kAction[] = "QUERY_YLJF_INFO_FJ";
}  // namespace

TForm_JFFJDetail::TForm_JFFJDetail(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm_JFFJDetail"));
    setWindowTitle(QStringLiteral("个人缴费明细"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    // The filters the opener fills; the user never sees them.
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel_Top"));
    auto* filters = new QHBoxLayout(top);
    EdtIdd = new QLineEdit(top);
    EdtIdd->setObjectName(QStringLiteral("EdtIdd"));
    EdtName = new QLineEdit(top);
    EdtName->setObjectName(QStringLiteral("EdtName"));
    CheckBox1 = new QCheckBox(QStringLiteral("到账日期从"), top);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    DateTimePicker1 = new QDateEdit(top);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new QDateEdit(top);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit* p : {DateTimePicker1, DateTimePicker2})
        p->setDisplayFormat(QStringLiteral("yyyyMM"));
    for (QWidget* w : std::initializer_list<QWidget*>{EdtIdd, EdtName, CheckBox1, DateTimePicker1,
                                                      DateTimePicker2})
        filters->addWidget(w);
    top->hide();
    layout->addWidget(top);

    AdvStringGrid_Main = new AdvStringGrid(this);
    AdvStringGrid_Main->setObjectName(QStringLiteral("AdvStringGrid_Main"));
    AdvStringGrid_Main->SetFixedRows(1);
    SetGridTitles(AdvStringGrid_Main, {"",
                                       "序号",
                                       "个人编号",
                                       "公民身份号码",
                                       "姓名",
                                       "建帐年月",
                                       "申报日期",
                                       "费款所属起始日期",
                                       "费款所属截止日期",
                                       "缴费月数",
                                       "缴费性质",
                                       "单位缴费基数",
                                       "个人缴费基数",
                                       "单位缴费比例",
                                       "个人缴费比例",
                                       "实缴金额单位",
                                       "实缴金额个人",
                                       "单位划拨比例",
                                       "单位划拨部分金额",
                                       "实缴总金额"});
    AdvStringGrid_Main->SetFixedCols(2);
    AdvStringGrid_Main->SetRowCount(2);
    layout->addWidget(AdvStringGrid_Main);

    auto* totals = new QGridLayout;
    auto total = [&](const char* name, const char* label, int at) {
        auto* l = new QLabel(QString::fromUtf8(label), this);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        l->setBuddy(e);
        totals->addWidget(l, at / 4, (at % 4) * 2);
        totals->addWidget(e, at / 4, (at % 4) * 2 + 1);
        return e;
    };
    totals_ = {total("edtSjjfDw", "实缴金额单位", 0),  total("edtSjjfYg", "实缴金额个人", 1),
               total("edtSjjfTotal", "实缴总金额", 2), total("edtDwhbbfJe", "单位划拨部分金额", 3),
               total("edtLjyf", "缴费月数", 4),        total("edtLjjs", "个人缴费基数", 5),
               total("edtDwjs", "单位缴费基数", 6)};
    layout->addLayout(totals);
    BitBtn_Quit = new QPushButton(QStringLiteral("退出"), this);
    BitBtn_Quit->setObjectName(QStringLiteral("BitBtn_Quit"));
    BitBtn_Quit->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn_Quit);
    layout->addLayout(bottom);
    connect(BitBtn_Quit, &QPushButton::clicked, this, &QDialog::close);
    resize(900, 420);
    setFixedSize(size());
}

void TForm_JFFJDetail::SetUp(const std::string& idd, const std::string& name, int year) {
    EdtIdd->setText(QString::fromStdString(idd));
    EdtName->setText(QString::fromStdString(name));
    DateTimePicker1->setDate(QDate(year, 1, 1));
    DateTimePicker2->setDate(QDate(year, 12, 1));
}

bool TForm_JFFJDetail::queryYLJFFJInfo() {
    TUtilForm::ClearGrid(AdvStringGrid_Main);
    const auto month = [](const QDateEdit* p) {
        return p->date().toString(QStringLiteral("yyyyMM")).toStdString();
    };
    const std::unique_ptr<TDataTableList> reply =
        SendLogged(kWindowClass, kAction,
                   {"UNIT_NO", Trim(LoginState().UnitNo), "IDD", Trim(EdtIdd->text().toStdString()),
                    "NAME", Trim(EdtName->text().toStdString()), "CURRENTPAGE", "1", "BEGINDATE",
                    month(DateTimePicker1), "ENDDATE", month(DateTimePicker2)},
                   rtNested);
    TDataTable* list = reply->FindTable(kContributionList);
    if (!list) {
        totals_.Clear();
        return false;
    }
    TUtilForm::TranslateCodes(TUtilBasicData::SystemStatu_AAE143(), list, "STATUS_DESC",
                              "STATUS_CODE", "AAE143");
    TUtilForm::SetGridByTable(kContributionList, AdvStringGrid_Main, list);
    AdvStringGrid_Main->AutoSizeColumns();
    totals_.Show(reply->FindTable(kContributionTotals));
    return true;
}

}  // namespace pwmt
