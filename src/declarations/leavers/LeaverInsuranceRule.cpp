/*
 * Implements the leaver box rules: the opening state, and a click handler that ticks the box again
 * when the unit must declare both with the pension.
 */
#include "declarations/leavers/LeaverInsuranceRule.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "foundation/UnitUtilSystem.h"
#include "shell/LoginState.h"

namespace pwmt {

bool LeaverBoxStart(bool startTicked, bool mustDeclare, bool preselect) {
    return startTicked && (mustDeclare || preselect);
}

bool LeaverBoxUndoUntick(bool ticked, bool mustDeclare) { return !ticked && mustDeclare; }

void InstallLeaverBoxRule(QCheckBox* box) {
    QObject::connect(box, &QCheckBox::clicked, box, [box] {
        if (!LeaverBoxUndoUntick(box->isChecked(), LoginState().HaveToSgssy)) return;
        {
            // The blocker keeps the re-tick from emitting the box's signals and is released before
            // the message shows.
            QSignalBlocker quiet(box);
            box->setChecked(true);
        }
        TUtilSystem::ShowInfo(kLeaverBoxKeptText);
    });
}

}  // namespace pwmt
