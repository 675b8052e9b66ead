/*
 * Builds the shared frame of the ID-list certificate windows and drives their paged queries. The
 * constructor lays out the two filter groups in the top panel and sets the grid columns from the
 * spec. It also wires a paged list whose page requests and row display go to the subclass's
 * PagePairs and ShowRows. Either 查询 first stores its conditions in ids_ and name_ (and the
 * subclass's extras) and then starts a new query. PagePairs therefore works from the last click's
 * conditions, not from the live edits. Seal creates one signing control on first use and passes
 * it, with signing_, to SealCertificate.
 */
#include "queries/IdListQueryWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "business/IdList.h"
#include "business/WindowSigning.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/GridHelpers.h"

namespace pwmt {

namespace {
// Puts a caption and an edit side by side in one grid row. The label's buddy is the edit, and the
// label text also becomes the edit's accessible name.
QLineEdit* LabelledEdit(QGridLayout* rows, int row, const char* name, const QString& label) {
    auto* l = new QLabel(label);
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(label);
    l->setBuddy(edit);
    rows->addWidget(l, row, 0);
    rows->addWidget(edit, row, 1);
    return edit;
}

QPushButton* Button(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
}  // namespace

TIdListQueryWindow::TIdListQueryWindow(QWidget* parent, IdListWindowSpec spec)
    : TQueryListWindow(parent, spec.Caption), spec_(std::move(spec)) {
    // Lifts any height cap on the top panel so that the two groups decide its height, with at
    // least 130 pixels.
    Panel_Top()->setMaximumHeight(QWIDGETSIZE_MAX);
    Panel_Top()->setMinimumHeight(130);

    // The two groups side by side: the fields of the first one above each
    // other, the second one's list taking all the room its buttons leave.
    auto* normal = new QGroupBox(spec_.NormalGroup);
    normal->setObjectName("GroupBox1");
    auto* normalColumn = new QVBoxLayout(normal);
    auto* fields = new QGridLayout;
    normalColumn->addLayout(fields);
    edtIdd = LabelledEdit(fields, 0, "edtIdd", QStringLiteral("身份证号码"));
    EdtName = LabelledEdit(fields, 1, "EdtName", QStringLiteral("姓名"));
    // An identity number shows whole.
    edtIdd->setMinimumWidth(edtIdd->fontMetrics().horizontalAdvance(QString(18, u'0')) + 16);
    normalLayout_ = new QHBoxLayout;
    normalColumn->addLayout(normalLayout_);
    normalColumn->addStretch();
    // The frame's 查询 serves the first group.
    normalQuery = BitBtn_Query();
    // Takes the spec's button name, so the frame's shared 查询 carries each window's own object
    // name.
    normalQuery->setObjectName(QString::fromLatin1(spec_.NormalButton));
    normalColumn->addWidget(normalQuery, 0, Qt::AlignRight);
    // AddFilterWidget places widgets in call order, so the normal group comes before the advanced
    // group.
    AddFilterWidget(normal);

    auto* advanced = new QGroupBox(spec_.AdvancedGroup);
    advanced->setObjectName("GroupBox2");
    auto* advancedRow = new QHBoxLayout(advanced);
    auto* memoColumn = new QVBoxLayout;
    memoColumn->addWidget(new QLabel(QStringLiteral("身份证列表")));
    StringMemo = new QPlainTextEdit;
    StringMemo->setObjectName("StringMemo");
    // Gets the same 18-digit width as edtIdd, with a margin of 32 instead of 16.
    StringMemo->setMinimumWidth(StringMemo->fontMetrics().horizontalAdvance(QString(18, u'0')) +
                                32);
    memoColumn->addWidget(StringMemo, 1);
    advancedRow->addLayout(memoColumn, 1);
    auto* side = new QVBoxLayout;
    btnOpen = Button("btnOpen", QStringLiteral("选择文件"));
    side->addWidget(btnOpen, 0, Qt::AlignLeft);
    linkLabel = new QLabel(QString::fromUtf8(id_list_text::kLinkText));
    linkLabel->setObjectName(QString::fromLatin1(spec_.LinkLabel));
    linkLabel->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    side->addWidget(linkLabel);
    advancedLayout_ = new QHBoxLayout;
    side->addLayout(advancedLayout_);
    side->addStretch();
    advancedQuery = Button(spec_.AdvancedButton, QStringLiteral("查询"));
    side->addWidget(advancedQuery, 0, Qt::AlignRight);
    advancedRow->addLayout(side);
    AddFilterWidget(advanced);
    // Only the advanced group is stretched, so the spare width goes to the ID memo.
    TopLayout()->setStretchFactor(advanced, 1);

    std::vector<std::string> titles = spec_.Titles;
    // SetColumns puts the corner column and 序号 in front, so the spec's titles start at grid column
    // 2.
    SetColumns(titles);
    TPagedList* paged = MakePaged(spec_.WindowClass, spec_.Variant);
    // The totals and the buttons keep the bottom panel to themselves.
    PageBarOnOwnRow();
    // Called for each page request with the page text; it reads the conditions stored by the last
    // 查询.
    paged->Fields = [this](const std::string& page) { return PagePairs(page); };
    paged->ShowRows = [this](const TDataTable& rows, const TDataTableList& reply) {
        // The reply's table named by the spec's DataTable is preferred; when the reply lacks it,
        // the rows the paged list passed are shown instead.
        TDataTable* list = reply.FindTable(spec_.Variant.DataTable);
        ShowRows(list ? list : const_cast<TDataTable*>(&rows), reply);
    };
    // When a query yields no rows, the subclass decides which of its buttons to disable.
    paged->DisableRowButtons = [this] { AfterNoRows(); };
    // The page bar's own handlers are the list's; nothing else to connect.

    BitBtn_Detail()->setText(spec_.DetailCaption);
    if (!spec_.DetailHint.isEmpty()) BitBtn_Detail()->setToolTip(spec_.DetailHint);

    connect(normalQuery, &QPushButton::clicked, this, &TIdListQueryWindow::NormalQueryClick);
    connect(advancedQuery, &QPushButton::clicked, this, &TIdListQueryWindow::AdvancedQueryClick);
    connect(btnOpen, &QPushButton::clicked, this, &TIdListQueryWindow::btnOpenClick);
    // The link is a label rather than a button, so LinkLabel::Attach supplies its click handler.
    LinkLabel::Attach(linkLabel, [this] { LinkClick(); });
}

TIdListQueryWindow::~TIdListQueryWindow() = default;

// Both edits are stored as typed, without trimming. The subclass's extras are stored before the
// query, so the first page request already sees them.
void TIdListQueryWindow::NormalQueryClick() {
    ids_ = edtIdd->text().toStdString();
    name_ = EdtName->text().toStdString();
    StoreNormalExtras();
    RunNewQuery();
}

void TIdListQueryWindow::AdvancedQueryClick() {
    // The memo's ID text replaces the stored IDs. The name is cleared so that a name from an
    // earlier normal query cannot narrow the list.
    ids_ = IdTextFromMemo(StringMemo);
    name_.clear();
    StoreAdvancedExtras();
    RunNewQuery();
}

// Both 查询 buttons go through here, so they start the paged list in the same way.
void TIdListQueryWindow::RunNewQuery() { Paged()->NewQuery(); }

void TIdListQueryWindow::btnOpenClick() { OpenIdListFile(StringMemo); }

void TIdListQueryWindow::LinkClick() { ShowIdListTemplateLink(this); }

// Despite its name, btnLast moves to the previous page, not to the last one.
void TIdListQueryWindow::btnLastClick() { Paged()->PreviousPage(); }

void TIdListQueryWindow::BtnNextClick() { Paged()->NextPage(); }

bool TIdListQueryWindow::GuardQueried() const {
    // Row 1 is the first data row. An empty guard cell there means no query has filled the grid,
    // as after SetColumns, which leaves one blank data row.
    if (!CellByTitle(AdvStringGrid_Main(), spec_.GuardTitle, 1).empty()) return true;
    TUtilSystem::ShowInfo(kQueryFirstText);
    return false;
}

void TIdListQueryWindow::Seal(const CertificateSeal& seal,
                              const std::vector<OriginCondition>& conditions,
                              const std::vector<std::string>& leadingPairs) {
    // The signing control is created on the first seal and reused afterwards; signing_ goes along
    // every time and is read back by LastExportSigning.
    if (!signer_) signer_ = NewSigningControl();
    SealCertificate(*signer_, signing_, seal, conditions, leadingPairs);
}

}  // namespace pwmt
