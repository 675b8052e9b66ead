/*
 * Widget side of the work-injury and maternity part of the entry windows: exact-text combo
 * selection, the required-field colour, the reaction to a tick, and the save check.
 * WireInsuranceBoxes ties each tick box to InsuranceClick, which applies the unit's rule first and
 * then makes the flag combo and base follow the box. CheckInjuryAndMaternity runs at save time,
 * reads the bounds and flags from the login state, and reports every stop through the window's
 * EntryStop.
 */
#include "declarations/common/EntryChecks.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

#include "declarations/common/InsuranceRules.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilSystem.h"
#include "shell/LoginState.h"

namespace pwmt {

namespace {
// Required fields: $00B4F1ED.
const QColor kRequired(237, 241, 180);
}  // namespace

void SelectComboText(QComboBox* box, const std::string& text) {
    // findText gives -1 when no item matches exactly, and index -1 leaves the box with no item
    // selected.
    box->setCurrentIndex(box->findText(QString::fromStdString(text), Qt::MatchExactly));
}

void MarkRequired(QWidget* w) {
    QPalette p = w->palette();
    // Base colours edit fields and Button colours combos and buttons; auto-fill makes the widget
    // paint that background.
    p.setColor(QPalette::Base, kRequired);
    p.setColor(QPalette::Button, kRequired);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void InsuranceClick(const InsuranceBox& ins) {
    // The rule may first set the box back with its signals blocked, so the flag follows the
    // corrected state: a box ticked for an insurance the unit lacks is unticked, the flag becomes
    // 未参保 and the base is cleared.
    EnforceInsuranceRule(ins.Box, ins.Has, ins.Rule);
    if (ins.Box->isChecked()) {
        SelectComboText(ins.Flag, kInsuredText);
    } else {
        SelectComboText(ins.Flag, kNotInsuredText);
        ins.Base->clear();
    }
}

void WireInsuranceBoxes(QObject* context, const InsuranceBox& injury,
                        const InsuranceBox& maternity) {
    // Each lambda holds a copy of its InsuranceBox, so the widget pointers in it must live as long
    // as the connection, which ends with context.
    QObject::connect(injury.Box, &QCheckBox::toggled, context,
                     [injury] { InsuranceClick(injury); });
    QObject::connect(maternity.Box, &QCheckBox::toggled, context,
                     [maternity] { InsuranceClick(maternity); });
}

bool CheckInjuryAndMaternity(const QCheckBox* injuryBox, const QCheckBox* maternityBox,
                             QLineEdit* injuryBase, QLineEdit* maternityBase,
                             const EntryStop& stop) {
    const TLoginState& login = LoginState();
    const bool injury = injuryBox->isChecked();
    const bool maternity = maternityBox->isChecked();
    // A base that is no number stops the save with the conversion error.
    auto checkBase = [&](QLineEdit* base, double min, double max, const BaseTexts& texts) {
        // The lambda answers true only for Ok; every other verdict ends the save check.
        switch (CheckContributionBase(base->text().toStdString(), min, max)) {
            case BaseVerdict::Ok: return true;
            case BaseVerdict::Blank: return stop(texts.Blank, base);
            // The conversion runs again on the text so its error escapes to the caller instead of
            // a message; false is answered only if no error is raised.
            case BaseVerdict::NotNumber: StrToFloatStrict(base->text().toStdString()); return false;
            case BaseVerdict::Outside: return stop(texts.Outside, base);
        }
        // Reached only for a verdict outside the four cases.
        return false;
    };
    if (injury) {
        if (!checkBase(injuryBase, login.InjuryBaseMin, login.InjuryBaseMax, kInjuryBaseTexts))
            return false;
        // With injury ticked, a unit that also has maternity insurance must tick maternity too; no
        // field takes the focus.
        if (login.HasMaternityInsurance && !maternity) return stop(kMaternityRequiredText, nullptr);
    }
    if (maternity) {
        if (!checkBase(maternityBase, login.MaternityBaseMin, login.MaternityBaseMax,
                       kMaternityBaseTexts))
            return false;
        if (login.HasInjuryInsurance && !injury) return stop(kInjuryRequiredText, nullptr);
    }
    // The bases are compared as trimmed text, so 3000 and 3000.00 stop the save, with the focus on
    // the injury base.
    if (BasesMustMatchButDiffer(login.HaveToSgssyJs, injury, maternity,
                                Trim(injuryBase->text().toStdString()),
                                Trim(maternityBase->text().toStdString())))
        return stop(kSameBasesText, injuryBase);
    return true;
}

}  // namespace pwmt
