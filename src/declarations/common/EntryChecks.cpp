#include "EntryChecks.h"

#include <QCheckBox>
#include <QLineEdit>

#include "InsuranceRules.h"
#include "LoginState.h"
#include "TextUtil.h"
#include "UnitUtilSystem.h"

namespace pwmt {

bool CheckInjuryAndMaternity(const QCheckBox* injuryBox, const QCheckBox* maternityBox,
                             QLineEdit* injuryBase, QLineEdit* maternityBase,
                             const EntryStop& stop) {
    const TLoginState& login = LoginState();
    const bool injury = injuryBox->isChecked();
    const bool maternity = maternityBox->isChecked();
    // A base that is no number stops the save with the conversion error.
    auto checkBase = [&](QLineEdit* base, double min, double max, const BaseTexts& texts) {
        switch (CheckContributionBase(base->text().toStdString(), min, max)) {
            case BaseVerdict::Ok: return true;
            case BaseVerdict::Blank: return stop(texts.Blank, base);
            case BaseVerdict::NotNumber: StrToFloatStrict(base->text().toStdString()); return false;
            case BaseVerdict::Outside: return stop(texts.Outside, base);
        }
        return false;
    };
    if (injury) {
        if (!checkBase(injuryBase, login.InjuryBaseMin, login.InjuryBaseMax, kInjuryBaseTexts))
            return false;
        if (login.HasMaternityInsurance && !maternity) return stop(kMaternityRequiredText, nullptr);
    }
    if (maternity) {
        if (!checkBase(maternityBase, login.MaternityBaseMin, login.MaternityBaseMax,
                       kMaternityBaseTexts))
            return false;
        if (login.HasInjuryInsurance && !injury) return stop(kInjuryRequiredText, nullptr);
    }
    if (BasesMustMatchButDiffer(login.HaveToSgssyJs, injury, maternity,
                                Trim(injuryBase->text().toStdString()),
                                Trim(maternityBase->text().toStdString())))
        return stop(kSameBasesText, injuryBase);
    return true;
}

}  // namespace pwmt
