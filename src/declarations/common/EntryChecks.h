#pragma once
// The entry windows' checks of the work-injury and maternity part: each
// ticked insurance's contribution base, its partner the unit must declare
// with it, and the equal bases. The window says how it stops (message and
// focus).
#include <functional>
#include <string>

#include "declarations/common/InsuranceRules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QWidget;

namespace pwmt {

// The texts of an insurance's flag box.
inline constexpr char kInsuredText[] = "参保缴费";
inline constexpr char kNotInsuredText[] = "未参保";

// The item of that exact text, or none.
void SelectComboText(QComboBox* box, const std::string& text);
// The colour of a field that must be filled.
void MarkRequired(QWidget* w);

// One insurance of the entry: its tick box, whether the unit has it, its
// flag box and its base.
struct InsuranceBox {
    QCheckBox* Box;
    bool Has;
    QComboBox* Flag;
    QLineEdit* Base;
    InsuranceRule Rule;
};
// A tick of the box: the unit's rule, then the flag follows; unticked the
// base is cleared.
void InsuranceClick(const InsuranceBox& ins);
// Ties each box's ticks to InsuranceClick for the life of context.
void WireInsuranceBoxes(QObject* context, const InsuranceBox& injury,
                        const InsuranceBox& maternity);

// Shows the message, moves the focus where the window wants it, answers false.
using EntryStop = std::function<bool(const std::string& message, QWidget* focus)>;

// false when the save must stop (told through stop; a base that is no number
// raises the conversion error).
bool CheckInjuryAndMaternity(const QCheckBox* injuryBox, const QCheckBox* maternityBox,
                             QLineEdit* injuryBase, QLineEdit* maternityBase,
                             const EntryStop& stop);

}  // namespace pwmt
