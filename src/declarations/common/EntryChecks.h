#pragma once
// The entry windows' checks of the work-injury and maternity part: each
// ticked insurance's contribution base, its partner the unit must declare
// with it, and the equal bases. The window says how it stops (message and
// focus).
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace pwmt {

// Shows the message, moves the focus where the window wants it, answers false.
using EntryStop = std::function<bool(const std::string& message, QWidget* focus)>;

// false when the save must stop (told through stop; a base that is no number
// raises the conversion error).
bool CheckInjuryAndMaternity(const QCheckBox* injuryBox, const QCheckBox* maternityBox,
                             QLineEdit* injuryBase, QLineEdit* maternityBase,
                             const EntryStop& stop);

}  // namespace pwmt
