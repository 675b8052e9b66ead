/*
 * Insurance rules as plain functions of booleans and text, followed by two wrappers that read the
 * login state and apply the answers to tick boxes. EnforceInsuranceRule runs the correction after
 * a change and shows its message. PresetInsuranceBoxes sets both boxes as a window opens. The base
 * check converts the trimmed text and allows 0.001 beyond either bound.
 */
#include "declarations/common/InsuranceRules.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "foundation/DateText.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilSystem.h"
#include "shell/LoginState.h"

namespace pwmt {

const InsuranceRule kInjuryRule{"养老增员，工伤也要增员。如有其它需要请到社保窗口申报！",
                                "本单位未参加工伤保险。如有其它需要请到社保窗口申报！"};
const InsuranceRule kMaternityRule{"养老增员，生育也要增员。如有其它需要请到社保窗口申报！",
                                   "本单位未参加生育保险或生育保险已转到医保！"};
const BaseTexts kInjuryBaseTexts{"工伤缴费基数不能为空！", "工伤缴费基数必须是数字！",
                                 "工伤缴费基数不在规定范围！"};
const BaseTexts kMaternityBaseTexts{"生育缴费基数不能为空！", "生育缴费基数必须是数字！",
                                    "生育缴费基数不在规定范围！"};

std::optional<BoxCorrection> InsuranceBoxCorrection(bool ticked, bool unitHas, bool mustDeclare,
                                                    const InsuranceRule& rule) {
    // The two cases cannot both hold, since one needs unitHas and the other needs it false:
    // mustDeclare, unitHas and unticked give back a ticked box with MustText.
    if (mustDeclare && unitHas && !ticked) return BoxCorrection{true, rule.MustText};
    if (!unitHas && ticked) return BoxCorrection{false, rule.LacksText};
    return std::nullopt;
}

InsuranceBoxes PresetInsurance(bool hasInjury, bool hasMaternity, bool mustDeclare,
                               bool preselect) {
    // The unit's insurances are preselected only when either flag is set; with neither, both boxes
    // open unticked.
    if (!mustDeclare && !preselect) return {false, false};
    return {hasInjury, hasMaternity};
}

const char* MissingPartnerText(bool injuryTicked, bool maternityTicked, bool hasInjury,
                               bool hasMaternity) {
    // Each case needs one box ticked and the other not, so at most one message applies.
    if (injuryTicked && hasMaternity && !maternityTicked) return kMaternityRequiredText;
    if (maternityTicked && hasInjury && !injuryTicked) return kInjuryRequiredText;
    return nullptr;
}

BaseVerdict CheckContributionBase(const std::string& text, double min, double max) {
    const std::string base = Trim(text);
    if (base.empty()) return BaseVerdict::Blank;
    double value = 0;
    try {
        value = StrToFloatStrict(base);
    } catch (const EConvertError&) {
        return BaseVerdict::NotNumber;
    }
    // With min 1000 the tolerance lets 999.9995 pass, while 999.99 is below 999.999 and gives
    // Outside.
    return value < min - 0.001 || value > max + 0.001 ? BaseVerdict::Outside : BaseVerdict::Ok;
}

std::string BaseRangeText(double min, double max) {
    return "(" + ShortestDecimal(min) + "--" + ShortestDecimal(max) + ")";
}

bool BasesMustMatchButDiffer(bool equalBases, bool injuryTicked, bool maternityTicked,
                             const std::string& injuryBase, const std::string& maternityBase) {
    // All four conditions must hold, so one unticked insurance never asks for equal bases.
    return equalBases && injuryTicked && maternityTicked && Trim(injuryBase) != Trim(maternityBase);
}

void EnforceInsuranceRule(QCheckBox* box, bool unitHas, const InsuranceRule& rule) {
    const std::optional<BoxCorrection> c =
        InsuranceBoxCorrection(box->isChecked(), unitHas, LoginState().HaveToSgssy, rule);
    if (!c) return;
    {
        // The blocker keeps toggled from firing for the correction, so a wired InsuranceClick does
        // not run again; it is released before the message shows.
        QSignalBlocker quiet(box);
        box->setChecked(c->Ticked);
    }
    TUtilSystem::ShowInfo(c->Message);
}

void PresetInsuranceBoxes(QCheckBox* injury, QCheckBox* maternity) {
    const TLoginState& login = LoginState();
    // Each box is set as the original did (a window reacting to the change
    // sees the same sequence): first the unit's insurance, then cleared.
    injury->setChecked(login.HasInjuryInsurance);
    maternity->setChecked(login.HasMaternityInsurance);
    // A box that ends cleared was set to the unit's value a moment before, so listeners on toggled
    // can see it change twice.
    const InsuranceBoxes boxes =
        PresetInsurance(login.HasInjuryInsurance, login.HasMaternityInsurance, login.HaveToSgssy,
                        login.HaveSelected);
    if (!boxes.Injury) injury->setChecked(false);
    if (!boxes.Maternity) maternity->setChecked(false);
}

}  // namespace pwmt
