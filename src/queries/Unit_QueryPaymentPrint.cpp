/*
 * One paged contribution-detail window serves pension, work injury and maternity, with a
 * PaymentPrintTwin record supplying everything that differs. SpecOf turns a twin into the spec of
 * the inherited ID-list window. The constructor adds a fixed month box with one picker for the
 * normal query, a month range for the advanced one, and read-only unit and personal totals. The
 * stored normal or advanced extras put the months into begin_ and end_, which every page request
 * and seal reuse, so page turns and seals keep the last query's months. A seal proceeds only when
 * GuardQueried allows it.
 */
#include "queries/Unit_QueryPaymentPrint.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "business/IdList.h"
#include "foundation/TextUtil.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"

namespace pwmt {

QPointer<TForm_QueryYLPaymentPrint> Form_QueryYLPaymentPrint;
QPointer<TForm_QueryGSPaymentPrint> Form_QueryGSPaymentPrint;
QPointer<TForm_QuerySYPaymentPrint> Form_QuerySYPaymentPrint;

namespace {
constexpr char kList[] = "AC10A_LIST";
constexpr char kMonth[] = "yyyyMM";

// All three insurances sign with type 03, and the file prefix is the document kind plus an
// underscore, e.g. 工伤保险缴费明细表_.
CertificateSeal DetailSeal(const char* action, const char* dataType, const char* kind) {
    return {.Action = action,
            .DataType = dataType,
            .SignType = "03",
            .DocumentKind = kind,
            .CityStatement = true,
            .FilePrefix = std::string(kind) + "_"};
}

QDateEdit* MonthPicker(const char* name) {
    auto* picker = new QDateEdit;
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QString::fromLatin1(kMonth));
    picker->setCalendarPopup(true);
    return picker;
}

// The box is checked and disabled: it only shows that the month is part of the query. The
// Store*Extras methods read the pickers whatever the box says.
QCheckBox* FixedBox(const char* name) {
    auto* box = new QCheckBox(QStringLiteral("申报日期"));
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(true);
    box->setEnabled(false);
    return box;
}

// A read-only sum field, 90 to 110 pixels wide. ShowRows fills it and AfterNoRows empties it.
QLineEdit* Total(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setMinimumWidth(90);
    edit->setMaximumWidth(110);
    return edit;
}

std::string Month(const QDateEdit* picker) { return picker->date().toString(kMonth).toStdString(); }
}  // namespace

// Each twin is a function-local static built on the first call and kept for the whole program, so
// the reference in twin_ stays valid. Pension sends no AAE140, sends the YEAR pair and has the
// merged seal.
const PaymentPrintTwin& PensionPaymentTwin() {
    static const PaymentPrintTwin twin{
        "TForm_QueryYLPaymentPrint",
        QStringLiteral("养老保险缴费明细打印"),
        "QUERY_YLJF_INFO_PRINT",
        "",
        "BitBtn1",
        "Label3",
        true,
        DetailSeal("CREATE_YLJFMX_FILE", "00", "养老保险缴费明细表"),
        DetailSeal("CREATE_JFFJHB_FILE", "00", "养老保险缴费明细表")};
    return twin;
}

// Injury and maternity send AAE140 (004 and 005), have no YEAR pair and no merged seal, and use
// BitBtn2 and Label8 as their advanced controls.
const PaymentPrintTwin& InjuryPaymentTwin() {
    static const PaymentPrintTwin twin{"TForm_QueryGSPaymentPrint",
                                       QStringLiteral("工伤保险缴费明细打印"),
                                       "QUERY_GSJF_INFO_PRINT",
                                       "004",
                                       "BitBtn2",
                                       "Label8",
                                       false,
                                       DetailSeal("CREATE_GSJFMX_FILE", "01", "工伤保险缴费明细表"),
                                       std::nullopt};
    return twin;
}

const PaymentPrintTwin& MaternityPaymentTwin() {
    static const PaymentPrintTwin twin{"TForm_QuerySYPaymentPrint",
                                       QStringLiteral("生育保险缴费明细打印"),
                                       "QUERY_SYJF_INFO_PRINT",
                                       "005",
                                       "BitBtn2",
                                       "Label8",
                                       false,
                                       DetailSeal("CREATE_SYJFMX_FILE", "02", "生育保险缴费明细表"),
                                       std::nullopt};
    return twin;
}

namespace {
// The query captions, the seven column titles and the seal button texts are the same for every
// twin. Only the class, caption, action and advanced controls come from the twin.
IdListWindowSpec SpecOf(const PaymentPrintTwin& twin) {
    PagedListVariant v;
    v.Action = twin.QueryAction;
    v.PageField = kPageFieldPlain;
    v.EmptyPageText = kEmptyPageText;
    v.DisableButtonsAtStart = true;
    v.DataTable = kList;
    v.NothingFoundText = kCertificateNothingFound;
    return {
        twin.WindowClass,
        twin.Caption,
        QStringLiteral("普通查询---按月查询员工缴费信息"),
        QStringLiteral("高级查询---查询部分员工缴费信息"),
        "BitBtn_Query",
        twin.AdvancedButton,
        twin.LinkLabel,
        v,
        {"公民身份号码", "姓名", "参保年月", "联系电话", "实缴金额单位", "实缴金额个人", "备注"},
        QStringLiteral("盖章导出"),
        QStringLiteral("缴费数据明细数据导出"),
        "公民身份号码"};
}
}  // namespace

TPaymentPrintWindow::TPaymentPrintWindow(QWidget* parent, const PaymentPrintTwin& twin)
    : TIdListQueryWindow(parent, SpecOf(twin)), twin_(twin) {
    CheckBox1 = FixedBox("CheckBox1");
    DateTimePicker1 = MonthPicker("DateTimePicker1");
    DateTimePicker2 = MonthPicker("DateTimePicker2");
    // The normal query covers one month. DateTimePicker2 stays hidden and follows DateTimePicker1
    // through DateTimePicker1Change, so begin_ and end_ come out equal.
    DateTimePicker2->hide();
    NormalLayout()->addWidget(CheckBox1);
    NormalLayout()->addWidget(DateTimePicker1);
    NormalLayout()->addWidget(DateTimePicker2);

    CheckBox2 = FixedBox("CheckBox2");
    DateTimePicker3 = MonthPicker("DateTimePicker3");
    DateTimePicker4 = MonthPicker("DateTimePicker4");
    AdvancedLayout()->addWidget(CheckBox2);
    AdvancedLayout()->addWidget(DateTimePicker3);
    AdvancedLayout()->addWidget(new QLabel(QStringLiteral("到")));
    AdvancedLayout()->addWidget(DateTimePicker4);

    edtSjjfDw = Total("edtSjjfDw");
    edtSjjfYg = Total("edtSjjfYg");
    auto* totals = new QWidget(Panel_Bottom());
    auto* row = new QHBoxLayout(totals);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("实缴金额单位")));
    row->addWidget(edtSjjfDw);
    row->addWidget(new QLabel(QStringLiteral("实缴金额个人")));
    row->addWidget(edtSjjfYg);
    BottomLayout()->insertWidget(0, totals);

    // Only pension has a merged seal, so only pension gets BitBtn3. In the other windows BitBtn3
    // stays nullptr.
    if (twin_.Merged) {
        BitBtn3 = AddButton("BitBtn3", QStringLiteral("合并数据导出"),
                            QStringLiteral("缴费数据按人合并后导出"));
        connect(BitBtn3, &QPushButton::clicked, this, &TPaymentPrintWindow::BitBtn3Click);
    }
    connect(DateTimePicker1, &QDateEdit::dateChanged, this,
            &TPaymentPrintWindow::DateTimePicker1Change);
    connect(BitBtn_Detail(), &QPushButton::clicked, this, &TPaymentPrintWindow::BitBtn_DetailClick);
}

void TPaymentPrintWindow::FormShow() {
    // The local clock, not the server's date.
    const QDate today = QDate::currentDate();
    // Setting DateTimePicker1 fires DateTimePicker1Change when the date changes, which copies the
    // date into DateTimePicker2.
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4})
        picker->setDate(today);
}

void TPaymentPrintWindow::DateTimePicker1Change() {
    DateTimePicker2->setDate(DateTimePicker1->date());
}

void TPaymentPrintWindow::StoreNormalExtras() {
    begin_ = Month(DateTimePicker1);
    end_ = Month(DateTimePicker2);
}

void TPaymentPrintWindow::StoreAdvancedExtras() {
    begin_ = Month(DateTimePicker3);
    end_ = Month(DateTimePicker4);
}

std::vector<std::string> TPaymentPrintWindow::PagePairs(const std::string& page) const {
    // Page turns re-read the unit; the conditions are the last query's.
    std::vector<std::string> pairs{"UNIT_NO",     Trim(LoginState().UnitNo),
                                   "IDD",         Trim(StoredIds()),
                                   "NAME",        Trim(StoredName()),
                                   "CURRENTPAGE", page,
                                   "BEGINDATE",   begin_,
                                   "ENDDATE",     end_};
    // An empty type adds no pair, so a pension request carries no AAE140 at all.
    if (!twin_.InsuranceType.empty()) pairs.insert(pairs.end(), {"AAE140", twin_.InsuranceType});
    return pairs;
}

bool TPaymentPrintWindow::queryJFInfoPrint(const std::string& page) {
    return Paged()->PageQuery(page);
}

// The totals are reset to 0.00 first. A reply without YLJF_TOTAL, or with no record in it,
// therefore shows zeros rather than an earlier query's sums. Only the first total record is read,
// and row numbers continue from the current page number.
void TPaymentPrintWindow::ShowRows(TDataTable* rows, const TDataTableList& reply) {
    TUtilForm::FormatDateField(rows, "BAEAF2");
    TUtilForm::SetGridByTable(kList, AdvStringGrid_Main(), rows);
    AdvStringGrid_Main()->AutoSizeColumns();
    edtSjjfDw->setText(QStringLiteral("0.00"));
    edtSjjfYg->setText(QStringLiteral("0.00"));
    const TDataTable* totals = reply.FindTable("YLJF_TOTAL");
    if (totals && totals->Count() > 0) {
        edtSjjfDw->setText(QString::fromStdString(totals->GetRecord(0)->GetValue("T_BAEAH4")));
        edtSjjfYg->setText(QString::fromStdString(totals->GetRecord(0)->GetValue("T_BAEAH5")));
    }
    BitBtn_Detail()->setEnabled(true);
    TPagedList::NumberRowsAcrossPages(AdvStringGrid_Main(), Paged()->PageNo());
}

void TPaymentPrintWindow::AfterNoRows() {
    // Seals stay off until a later query brings rows, because only ShowRows enables the detail
    // button again.
    BitBtn_Detail()->setEnabled(false);
    // No sums of an earlier query stand beside an empty list.
    edtSjjfDw->clear();
    edtSjjfYg->clear();
}

void TPaymentPrintWindow::BitBtn_DetailClick() { SealWith(twin_.Detail); }

void TPaymentPrintWindow::BitBtn3Click() {
    if (twin_.Merged) SealWith(*twin_.Merged);
}

// The request uses the stored IDs, name and months of the last query, not the current boxes. For
// pension the pairs run UNIT_NO, UNIT_NAME, IDD, NAME, YEAR "", BEGINDATE, ENDDATE. For injury the
// YEAR pair is absent and AAE140 004 comes last.
void TPaymentPrintWindow::SealWith(const CertificateSeal& seal) {
    const std::string unit = LoginState().UnitNo;
    if (!GuardQueried()) return;
    std::vector<std::string> pairs{"UNIT_NO", unit,        "UNIT_NAME", LoginState().UnitName,
                                   "IDD",     StoredIds(), "NAME",      StoredName()};
    if (twin_.YearPair) pairs.insert(pairs.end(), {"YEAR", ""});
    pairs.insert(pairs.end(), {"BEGINDATE", begin_, "ENDDATE", end_});
    if (!twin_.InsuranceType.empty()) pairs.insert(pairs.end(), {"AAE140", twin_.InsuranceType});
    Seal(seal,
         {{"身份证号码：", OriginIdText(StoredIds())},
          {"姓名：", StoredName()},
          {"申报开始时间：", begin_},
          {"申报截止时间：", end_}},
         pairs);
}

void OpenQueryYLPaymentPrint() { OpenMdiChild(Form_QueryYLPaymentPrint); }
void OpenQueryGSPaymentPrint() { OpenMdiChild(Form_QueryGSPaymentPrint); }
void OpenQuerySYPaymentPrint() { OpenMdiChild(Form_QuerySYPaymentPrint); }

}  // namespace pwmt
