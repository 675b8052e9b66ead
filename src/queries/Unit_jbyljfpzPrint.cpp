/*
 * One person's basic pension contribution voucher, built on the MDI child base. Its grid is hidden
 * and replaced by a scrolling framed sheet of labels placed two to a row. 查询 empties the shared
 * VoucherValues and every "lbl" label, asks the server, and copies the person, agency, total and
 * period tables into both the values and the labels. The seal button asks the notice question,
 * checks for an address and a personal number, and sends the values through SealCertificate. The
 * values live in one static that CurrentVoucherValues exposes, so a seal always uses what the last
 * query left.
 */
#include "queries/Unit_jbyljfpzPrint.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "business/AgencyCode.h"
#include "business/IdList.h"
#include "business/ListDescription.h"
#include "business/WindowSigning.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/FlowLayout.h"
#include "foundation/ui/PlainText.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"

namespace pwmt {

QPointer<TForm_jbyljfpzPrint> Form_jbyljfpzPrint;

namespace voucher_text {
const char kNotice[] =
    "注 意 事 项\n\r"
    "以下参保人员不能在CA网上打印基本养老保险参保缴费凭证：\n\r"
    "    A、1996年以前已参加养老保险的职工，如需查询1996年前的缴费记录，须先到市社保中心“双确认办”"
    "办理确认手续后，再到转移窗口办理打印“缴费凭证”；\n\r"
    "    B、参保人员曾办理过政策性补缴、欠费补缴、预收（指2008年以前在流动窗口预缴人员）或曾办理过"
    "养老保险异地转入的，当时没按年度逐年拆分的，应携带相关表格到个帐科转移窗口进行拆分后打印“缴费"
    "凭证”；\n\r"
    "    C、参保人员仍在延用15位身份证号码的，先到社保中心复核科窗口办理身份证升级手续后才能打印“缴"
    "费凭证”。\n\r";
}  // namespace voucher_text

namespace {
constexpr char kWindowClass[] = "TForm_jbyljfpzPrint";
// The fixed seal settings for this voucher, passed unchanged to every export.
const CertificateSeal kVoucherSeal{.Action = "CREATE_JFPZ_FILE",
                                   .DataType = "03",
                                   .SignType = "01",
                                   .DocumentKind = "养老缴费凭证",
                                   .CityStatement = true,
                                   .FilePrefix = "基本养老保险参保缴费凭证_"};

// A function-local static, made on first use, so one set of values lasts for the whole run and
// outlives the window.
VoucherValues& Values() {
    static VoucherValues values;
    return values;
}

// Gives nullptr for a missing or empty table, so the blocks that read the first record are simply
// skipped.
const TDataRecord* First(const TDataTable* table) {
    return table && table->Count() > 0 ? table->GetRecord(0) : nullptr;
}

// One notice paragraph split across separate labels; they are added in this order, one per line.
const char* const kNoticeLines[] = {
    "     1.本凭证是您参保基本养老保险的权益记录，是申请办理基本养老保险关系转移手续的重要凭证，",
    "请妥善保管。",
    "     2.当您跨省（自治区、直辖市）流动就业时，基本养老保险关系在原参保地社会保险经办机构保留，",
    "个人账户储存额按规定继续计算利息。到新就业地参保时，请向当地社会保险经办机构出示本凭证，办理",
    "基本养老保险关系转移接续手续。",
    "     3.本凭证如不慎遗失，请与填发此凭证的社会保险经办机构联系，申请补办。联系方式可到任何一",
    "个社会保险经办机构查询。",
};
}  // namespace

const VoucherValues& CurrentVoucherValues() { return Values(); }

TForm_jbyljfpzPrint::TForm_jbyljfpzPrint(QWidget* parent) : TForm_BasicMDIChild(parent) {
    setWindowTitle(QStringLiteral("基本养老保险参保缴费凭证打印"));
    auto* filters = new QWidget(Panel_Top());
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    // Each edit gets its label as buddy and accessible name; the object name lets it be found by
    // name.
    auto edit = [row](const char* name, const QString& label) {
        auto* l = new QLabel(label);
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(label);
        l->setBuddy(e);
        row->addWidget(l);
        row->addWidget(e);
        return e;
    };
    EdtIdd = edit("EdtIdd", QStringLiteral("身份证号码"));
    // An identity number shows whole.
    EdtIdd->setMinimumWidth(EdtIdd->fontMetrics().horizontalAdvance(QString(18, u'0')) + 16);
    edtAac001 = edit("edtAac001", QStringLiteral("个人编号"));
    PutWrappingStrip(TopLayout(), 0, filters);
    BitBtn_Query()->setObjectName("BitBtn1");
    BitBtn_Detail()->setText(QStringLiteral("缴费凭证盖章导出"));

    // The voucher in place of the grid.
    AdvStringGrid* grid = AdvStringGrid_Main();
    // The grid is hidden rather than deleted, and the scroll area is added to the grid's parent
    // layout in its place.
    grid->hide();
    auto* sheet = new QFrame;
    sheet->setObjectName("VoucherPanel");
    sheet->setStyleSheet(QStringLiteral("#VoucherPanel { background: white; }"));
    sheet->setFrameShape(QFrame::Box);
    // The voucher is taller than a small screen: it scrolls, the buttons
    // below it stay in sight.
    auto* scroll = new QScrollArea;
    scroll->setObjectName("VoucherScroll");
    scroll->setWidgetResizable(true);
    scroll->setWidget(sheet);
    grid->parentWidget()->layout()->addWidget(scroll);
    auto* column = new QVBoxLayout(sheet);
    auto* title = new QLabel(QStringLiteral("基本养老保险参保缴费凭证"));
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);

    // The heading spans column 0 over eight rows, so caption and value pairs start at column 1.
    auto section = [column](const QString& heading) {
        auto* box = new QFrame;
        box->setFrameShape(QFrame::Box);
        auto* g = new QGridLayout(box);
        auto* h = new QLabel(heading);
        h->setWordWrap(true);
        g->addWidget(h, 0, 0, 8, 1);
        column->addWidget(box);
        return g;
    };
    QGridLayout* person = section(QStringLiteral("参保人员基本信息"));
    int at = 0;
    // at counts slots, two per row: an even slot uses columns 1 and 2, an odd one columns 3 and 4.
    // A span of 2 stretches the value over columns 2 to 4. In the person section, 姓名 goes to row 0
    // column 1, 性别 to row 0 column 3, and the address (slot 4) to row 2 across the row, which
    // moves at to 6.
    auto place = [this, &at](QGridLayout* g, const QString& caption, QWidget* value, int span = 1) {
        const int r = at / 2, c = 1 + (at % 2) * 2;
        g->addWidget(new QLabel(caption), r, c);
        g->addWidget(value, r, c + 1, 1, span == 2 ? 3 : 1);
        at += span;
    };
    place(person, QStringLiteral("姓 名"), Field("lblName"));
    place(person, QStringLiteral("性 别"), Field("lblSex"));
    place(person, QStringLiteral("个人编号"), Field("lblAac001"));
    place(person, QStringLiteral("公民身份\n号    码"), Field("lblIDDAll"));
    memoAddress = new QPlainTextEdit;
    memoAddress->setObjectName("memoAddress");
    memoAddress->setFrameShape(QFrame::NoFrame);
    // The address stays editable; the seal takes the memo's text, not the server's value.
    memoAddress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoAddress->setMaximumHeight(48);
    place(person, QStringLiteral("户籍地\n地  址"), memoAddress, 2);
    place(person, QStringLiteral("在本地\n参保起\n止时间"), Field("lblSj"));
    place(person, QStringLiteral("本地实际\n缴费月数"), Field("lblYs"));
    place(person, QStringLiteral("本地参保\n期间个人账\n户储存额"), Field("lblJe"), 2);
    QGridLayout* agency = section(QStringLiteral("社会保险经办机构信息"));
    // Reset so the agency section starts again at row 0 of its own grid.
    at = 0;
    place(agency, QStringLiteral("行政区划\n代    码"), Field("lblBiaa05"));
    place(agency, QStringLiteral("单位名称"), Field("lblAab004"));
    place(agency, QStringLiteral("电    话"), Field("lblAae005"));
    place(agency, QStringLiteral("地    址"), Field("lblAae006"));
    place(agency, QStringLiteral("邮政\n编码"), Field("lblZipAll"));

    auto* signs = new QHBoxLayout;
    signs->addWidget(new QLabel(QStringLiteral("经办人（签章）：")));
    signs->addWidget(new QLabel(QStringLiteral("社会保险经办机构（章）：")));
    column->addLayout(signs);
    column->addWidget(
        new QLabel(QStringLiteral("（本凭证一式两联，填写此凭证的社保机构和参保人员本人各一份）")));
    column->addWidget(new QLabel(QStringLiteral("重要提示")));
    for (const char* line : kNoticeLines) column->addWidget(new QLabel(QString::fromUtf8(line)));
    column->addStretch();

    connect(BitBtn_Query(), &QPushButton::clicked, this, &TForm_jbyljfpzPrint::BitBtn1Click);
    connect(BitBtn_Detail(), &QPushButton::clicked, this, &TForm_jbyljfpzPrint::BitBtn_DetailClick);
}

TForm_jbyljfpzPrint::~TForm_jbyljfpzPrint() = default;

// Reuses a label that already has this name, otherwise makes a new unparented one that place then
// puts into a layout. Only a new label gets mouse selection.
QLabel* TForm_jbyljfpzPrint::Field(const char* name) {
    // The values are the server's.
    if (auto* existing = findChild<QLabel*>(QString::fromLatin1(name))) {
        ShowPlainText(existing);
        return existing;
    }
    auto* label = new QLabel;
    ShowPlainText(label);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void TForm_jbyljfpzPrint::BitBtn1Click() {
    const std::string idd = Trim(EdtIdd->text().toStdString());
    const std::string aac001 = Trim(edtAac001->text().toStdString());
    if (idd.empty() && aac001.empty()) {
        TUtilSystem::ShowInfo("身份证号和个人编号必须填一个!");
        return;
    }
    // No value of an earlier person may reach a later seal.
    VoucherValues& v = Values();
    // Emptied before the request, so a table that does not come back leaves blanks, not the
    // earlier person's values.
    v = VoucherValues{};
    v.QueriedIdd = idd;
    v.QueriedAac001 = aac001;
    // Only the value labels have "lbl" names; the captions have no object name and keep their
    // text.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("lbl"))) l->clear();
    memoAddress->clear();

    const std::string unit = Trim(LoginState().UnitNo);
    std::unique_ptr<TDataTableList> reply = SendLogged(
        kWindowClass, "QUERY_YLJFPZ_INFO",
        {"AAB001", unit, "AAC002", idd, "AAC001", aac001, "AAB034", NewAgencyCode(unit)}, rtNested);
    // Looks the label up by name; every name passed to it is created in the constructor.
    auto show = [this](const char* name, const std::string& text) {
        findChild<QLabel*>(QString::fromLatin1(name))->setText(QString::fromStdString(text));
    };

    if (TDataTable* people = reply->FindTable("AC1A_LIST")) {
        // Runs on the whole table before the first record is read, so Aac004 takes the value left
        // by it.
        TranslateCodeField(people, "AAC004");
        if (const TDataRecord* p = First(people)) {
            v.Aac003 = p->GetValue("AAC003");
            v.Aac001 = p->GetValue("AAC001");
            v.Aac002 = p->GetValue("AAC002");
            v.Aac004 = p->GetValue("AAC004");
            // The address comes from AAC010. The memo is filled only when that value is not blank
            // once trimmed.
            v.Aae006 = p->GetValue("AAC010");
            // Holds the person's value until a period list below replaces it.
            v.Baeai6 = p->GetValue("BAEAI6");
            show("lblName", v.Aac003);
            show("lblSex", v.Aac004);
            show("lblAac001", v.Aac001);
            show("lblIDDAll", v.Aac002);
            const std::string address = Trim(v.Aae006);
            if (!address.empty()) memoAddress->setPlainText(QString::fromStdString(address));
        }
    }
    if (const TDataRecord* a = First(reply->FindTable("ADDRESS"))) {
        v.Biaa05 = a->GetValue("BIAA05");
        v.Aab004 = a->GetValue("AAB004");
        v.Add = a->GetValue("AAE006");
        v.Tel = a->GetValue("AAE005");
        v.Zip = a->GetValue("AAE007");
        show("lblBiaa05", v.Biaa05);
        show("lblAab004", v.Aab004);
        show("lblAae006", v.Add);
        show("lblAae005", v.Tel);
        show("lblZipAll", v.Zip);
    }
    if (const TDataRecord* t = First(reply->FindTable("YLJF_TOTAL"))) {
        // A blank total becomes "0" months and "0.00" amount; a non-blank one is stored as
        // received, without trimming.
        v.Baeag8 = Trim(t->GetValue("T_BAEAG8")).empty() ? "0" : t->GetValue("T_BAEAG8");
        v.Baeah5 = Trim(t->GetValue("T_BAEAH5")).empty() ? "0.00" : t->GetValue("T_BAEAH5");
        show("lblYs", v.Baeag8);
        show("lblJe", v.Baeah5);
    }
    const TDataTable* periods = reply->FindTable("YLJF_SJ");
    if (periods && periods->Count() > 0) {
        // The start comes from the last period record and the end from the first. With three
        // records, BAC014 is read from record 2 and BAC015 from record 0. Baeai6 takes the same
        // start.
        v.Bac014 = periods->GetRecord(periods->Count() - 1)->GetValue("BAC014");
        v.Baeai6 = v.Bac014;
        v.Bac015 = periods->GetRecord(0)->GetValue("BAC015");
    }
    // Shown even when nothing came back, as "-" alone, or with the person's BAEAI6 when there was
    // no period list.
    show("lblSj", v.Baeai6 + "-" + v.Bac015);
}

void TForm_jbyljfpzPrint::BitBtn_DetailClick() {
    // Any answer other than yes cancels the export.
    if (TUtilSystem::ShowServerQuestion(voucher_text::kNoticeCode, voucher_text::kNotice) != mrYes)
        return;
    const std::string address = Trim(memoAddress->toPlainText().toStdString());
    if (address.empty()) {
        TUtilSystem::ShowInfo(voucher_text::kAddressEmpty);
        return;
    }
    // An empty personal number label means no person was found since the last query.
    if (Trim(findChild<QLabel*>("lblAac001")->text().toStdString()).empty()) {
        TUtilSystem::ShowInfo(voucher_text::kNoData);
        return;
    }
    VoucherValues& v = Values();
    // The trimmed memo text goes back into the shared values, so CurrentVoucherValues also sees
    // the edited address.
    v.Aae006 = address;
    // Alternating key and value items, with the unit number read from the login at the moment of
    // export.
    const std::vector<std::string> pairs{
        "AAC001", v.Aac001, "AAC002", v.Aac002, "AAC003", v.Aac003,           "AAC004", v.Aac004,
        "AAE006", v.Aae006, "BAC014", v.Bac014, "BAC015", v.Bac015,           "BAEAG8", v.Baeag8,
        "BAEAH3", v.Baeah3, "BIAA05", v.Biaa05, "AAB004", v.Aab004,           "TEL",    v.Tel,
        "ADD",    v.Add,    "ZIP",    v.Zip,    "BAEAH5", v.Baeah5,           "BAEAJ1", v.Baeaj1,
        "BAEAJ3", v.Baeaj3, "BAEAI6", v.Baeai6, "AAB001", LoginState().UnitNo};
    // Made on the first seal and reused for every later one while the window lives.
    if (!signer_) signer_ = NewSigningControl();
    // The header pairs show the ID and number as they were queried, not as the server returned
    // them.
    SealCertificate(*signer_, signing_, kVoucherSeal,
                    {{"身份证号码：", OriginIdText(v.QueriedIdd)}, {"个人编号：", v.QueriedAac001}},
                    pairs);
}

void OpenJbyljfpzPrint() { OpenMdiChild(Form_jbyljfpzPrint); }

}  // namespace pwmt
