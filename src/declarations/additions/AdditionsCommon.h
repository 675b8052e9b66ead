#pragma once
// Small helpers the addition windows share: the login state, dates as the
// date edits hold them (a blank edit is its minimum date), the column of a
// grid title and the list-window texts.
#include <QDate>
#include <QDateEdit>

#include <memory>
#include <string>
#include <vector>

#include "AdvStringGrid.h"
#include "UnitDataModel.h"

class QCheckBox;

namespace pwmt {

class TForm_MainPWMT;

// The main window's login state; raises when there is no main window.
TForm_MainPWMT& LoginState();
// The server date of the login state, "today" for every business window.
QDate ServerDate();

// Date edits that may stand blank.
void PrepareDateEdit(QDateEdit* edit);
void SetDateBlank(QDateEdit* edit);
bool IsDateBlank(const QDateEdit* edit);
// The date as "yyyy-MM-dd" (or another pattern); empty when blank.
std::string DateEditText(const QDateEdit* edit, const char* pattern = "yyyy-MM-dd");
// Sets the edit from a "yyyy-MM-dd" text; false (edit unchanged) when the
// text is no date.
bool SetDateFromText(QDateEdit* edit, const std::string& text);

// Column titles into row 0; the grid gets as many columns as titles.
void SetGridTitles(AdvStringGrid* grid, const std::vector<std::string>& titles);
// The column of a title in row 0 (the first one); -1 when none.
int TitleColumn(const AdvStringGrid* grid, const std::string& title);
// Whether the grid holds a filled data row (a grid keeps one empty row).
bool HasDataRow(const AdvStringGrid* grid);
// Characters (not bytes) of a UTF-8 text.
int CharCount(const std::string& text);

// The shortest decimal form of a number.
std::string ShortestDecimal(double value);
// A number typed by the user; raises EConvertError when it is none.
double StrToFloatStrict(const std::string& text);

// The work-injury and maternity tick boxes of the addition windows (entry
// and batch import): one set of rules for both.
struct InsuranceRule {
    const char* MustText;   // the unit has it and must declare it
    const char* LacksText;  // the unit does not have it
};
extern const InsuranceRule kInjuryRule;
extern const InsuranceRule kMaternityRule;
inline constexpr char kMaternityRequiredText[] = "单位参加生育保险，必需参加生育保险！";
inline constexpr char kInjuryRequiredText[] = "单位参加工伤保险，必需参加工伤保险！";

// After each change of a box: with HaveToSgssy an insured unit's box stays
// ticked; a box of an insurance the unit lacks never stays ticked. A box set
// back changes quietly and the user is told why.
void EnforceInsuranceRule(QCheckBox* box, bool unitHas, const InsuranceRule& rule);
// The boxes as a window opens: the unit's insurances, both unticked when
// neither HaveToSgssy nor HaveSelected is set.
void PresetInsuranceBoxes(QCheckBox* injury, QCheckBox* maternity);

}  // namespace pwmt
