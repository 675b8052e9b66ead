/*
 * Shared helpers of the addition windows: the main window's login state, date edits that treat
 * their minimum date as blank, lookups by grid column title, strict number parsing and shortest
 * formatting, and the insurance tick-box rules. The date helpers depend on PrepareDateEdit having
 * set the minimum first. The insurance helpers read the login flags afresh on each call, so they
 * follow any change to the login state.
 */
#include "AdditionsCommon.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include <charconv>

#include "DateText.h"
#include "MainUnitPWMT.h"
#include "TextUtil.h"
#include "UnitCommonExp.h"
#include "UnitUtilSystem.h"

namespace pwmt {

namespace {
// The minimum a prepared edit gets; this date is what "blank" means.
const QDate kBlankDate(1900, 1, 1);
}

TForm_MainPWMT& LoginState() {
    if (!Form_MainPWMT) throw EASCException("主窗口不存在！");
    return *Form_MainPWMT;
}

QDate ServerDate() { return LoginState().ServerDateTime.date(); }

void PrepareDateEdit(QDateEdit* edit) {
    edit->setMinimumDate(kBlankDate);
    // Qt shows the special value text whenever the value equals the minimum, so a single space
    // makes the minimum date look empty.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

// Blank means the edit's own minimum, so on an edit not prepared by PrepareDateEdit this sets
// whatever minimum that edit has.
void SetDateBlank(QDateEdit* edit) { edit->setDate(edit->minimumDate()); }

bool IsDateBlank(const QDateEdit* edit) { return edit->date() == edit->minimumDate(); }

std::string DateEditText(const QDateEdit* edit, const char* pattern) {
    if (IsDateBlank(edit)) return {};
    return edit->date().toString(QString::fromLatin1(pattern)).toStdString();
}

bool SetDateFromText(QDateEdit* edit, const std::string& text) {
    const std::optional<TDate> d = TryStrToDate(text);
    if (!d) return false;
    edit->setDate(QDate(d->Year, d->Month, d->Day));
    return true;
}

void SetGridTitles(AdvStringGrid* grid, const std::vector<std::string>& titles) {
    // Columns are unhidden first so that the count set next covers every title; ColCount leaves
    // hidden columns out, as TitleColumn's sum shows.
    grid->UnHideColumnsAll();
    grid->SetColCount(static_cast<int>(titles.size()));
    for (size_t c = 0; c < titles.size(); ++c) grid->SetCells(static_cast<int>(c), 0, titles[c]);
}

int TitleColumn(const AdvStringGrid* grid, const std::string& title) {
    // Hidden columns are added back so every title is searched: 10 shown plus 4 hidden searches
    // columns 0 to 13.
    const int cols = grid->ColCount() + grid->NumHiddenColumns();
    for (int c = 0; c < cols; ++c)
        if (grid->Cells(c, 0) == title) return c;
    return -1;
}

bool HasDataRow(const AdvStringGrid* grid) {
    // No row past the fixed rows means no data. Two or more such rows count as data without
    // reading any cell. Only the single-row case is checked cell by cell.
    if (grid->RowCount() <= grid->FixedRows()) return false;
    if (grid->RowCount() > grid->FixedRows() + 1) return true;
    // The one row a cleared grid keeps is empty.
    const int cols = grid->ColCount() + grid->NumHiddenColumns();
    for (int c = grid->FixedCols(); c < cols; ++c)
        if (!Trim(grid->Cells(c, grid->FixedRows())).empty()) return true;
    return false;
}

// Counts UTF-16 units through QString: "姓名" is 6 bytes and counts 2, but a character outside the
// Basic Multilingual Plane counts 2.
int CharCount(const std::string& text) { return static_cast<int>(QString::fromStdString(text).size()); }

std::string ShortestDecimal(double value) {
    char buf[64];
    // to_chars with no format gives the shortest text that reads back to the same double: 0.1
    // gives "0.1", 1e21 gives "1e+21"; 64 bytes hold any result.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

double StrToFloatStrict(const std::string& text) {
    const std::string t = Trim(text);
    double value = 0;
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    // from_chars rejects a leading '+', so it is skipped by hand: " +2.5 " trims and parses to
    // 2.5, while a lone "+" leaves nothing to parse and raises.
    if (!t.empty() && *begin == '+') ++begin;
    const auto res = std::from_chars(begin, end, value);
    // Trailing text also raises: for "2.5x" the parse stops short of end.
    if (t.empty() || res.ec != std::errc() || res.ptr != end)
        throw EConvertError("'" + t + "' is not a valid floating point value");
    return value;
}

const InsuranceRule kInjuryRule{"养老增员，工伤也要增员。如有其它需要请到社保窗口申报！",
                                 "本单位未参加工伤保险。如有其它需要请到社保窗口申报！"};
const InsuranceRule kMaternityRule{"养老增员，生育也要增员。如有其它需要请到社保窗口申报！",
                                    "本单位未参加生育保险或生育保险已转到医保！"};

void EnforceInsuranceRule(QCheckBox* box, bool unitHas, const InsuranceRule& rule) {
    // The blocker lives only around setChecked, so setting the box back emits no signals; it has
    // ended before the message box opens.
    auto correct = [box](bool ticked, const char* message) {
        {
            QSignalBlocker quiet(box);
            box->setChecked(ticked);
        }
        TUtilSystem::ShowInfo(message);
    };
    // An insured unit's unticked box is ticked back only under HaveToSgssy; without it the user
    // may untick freely. Otherwise, a ticked box for insurance the unit lacks is unticked,
    // whatever the flags.
    if (LoginState().HaveToSgssy && unitHas && !box->isChecked()) correct(true, rule.MustText);
    else if (!unitHas && box->isChecked()) correct(false, rule.LacksText);
}

void PresetInsuranceBoxes(QCheckBox* injury, QCheckBox* maternity) {
    const TForm_MainPWMT& login = LoginState();
    injury->setChecked(login.HasInjuryInsurance);
    maternity->setChecked(login.HasMaternityInsurance);
    // Without either flag, both boxes end unticked even for an insured unit.
    if (!login.HaveToSgssy && !login.HaveSelected) {
        injury->setChecked(false);
        maternity->setChecked(false);
    }
}

}  // namespace pwmt
