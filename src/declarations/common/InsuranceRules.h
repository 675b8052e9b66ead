#pragma once
// The insurance rules of the declaration windows, as functions without
// widgets: the work-injury and maternity tick boxes, the contribution bases
// (blank, not a number, outside min..max with a tolerance) and the pairing
// of the two insurances. The windows only show what the rules answer.
#include <optional>
#include <string>

class QCheckBox;

namespace pwmt {

// The messages of one insurance's tick box.
struct InsuranceRule {
    const char* MustText;   // the unit has it and must declare it
    const char* LacksText;  // the unit does not have it
};
extern const InsuranceRule kInjuryRule;
extern const InsuranceRule kMaternityRule;
inline constexpr char kMaternityRequiredText[] = "单位参加生育保险，必需参加生育保险！";
inline constexpr char kInjuryRequiredText[] = "单位参加工伤保险，必需参加工伤保险！";
inline constexpr char kSameBasesText[] = "工伤生育缴费基数必须一致！";

// What a tick box must be set back to after a change, and why; nothing when
// it may stay. With mustDeclare (HaveToSgssy) an insured unit's box stays
// ticked; a box of an insurance the unit lacks never stays ticked.
struct BoxCorrection {
    bool Ticked;
    const char* Message;
};
std::optional<BoxCorrection> InsuranceBoxCorrection(bool ticked, bool unitHas, bool mustDeclare,
                                                    const InsuranceRule& rule);

// The boxes as a window opens: the unit's insurances, both unticked when
// neither mustDeclare (HaveToSgssy) nor preselect (HaveSelected) is set.
struct InsuranceBoxes {
    bool Injury;
    bool Maternity;
};
InsuranceBoxes PresetInsurance(bool hasInjury, bool hasMaternity, bool mustDeclare, bool preselect);

// One insurance ticked while the unit has the other one too and it is not
// ticked: the message that asks for the other; nullptr when fine.
const char* MissingPartnerText(bool injuryTicked, bool maternityTicked, bool hasInjury,
                               bool hasMaternity);

// A contribution base against its bounds, with a tolerance of 0.001.
enum class BaseVerdict { Ok, Blank, NotNumber, Outside };
BaseVerdict CheckContributionBase(const std::string& text, double min, double max);
// The texts of one base: blank, not a number (batch import), outside.
struct BaseTexts {
    const char* Blank;
    const char* NotNumber;
    const char* Outside;
};
extern const BaseTexts kInjuryBaseTexts;
extern const BaseTexts kMaternityBaseTexts;
// "(min--max)" in the shortest decimal forms.
std::string BaseRangeText(double min, double max);

// With equalBases (HaveToSgssyJs) and both insurances ticked the two bases,
// trimmed, must be the same text (not the same value).
bool BasesMustMatchButDiffer(bool equalBases, bool injuryTicked, bool maternityTicked,
                             const std::string& injuryBase, const std::string& maternityBase);

// The tick boxes of the windows: the rule applied after each change (the box
// set back quietly and the user told why), and the boxes as a window opens,
// both from the login state.
void EnforceInsuranceRule(QCheckBox* box, bool unitHas, const InsuranceRule& rule);
void PresetInsuranceBoxes(QCheckBox* injury, QCheckBox* maternity);

}  // namespace pwmt
