/*
 * Opens the change entry window of a kind, active staff or retirees. Each call with no window of
 * the kind running replaces the kind's global window with a fresh one. It then fills the window
 * from the loaded record, records the mode and serial number in the kind's shared
 * ChangeEntryState, sets the window up as read-only detail or as an editable entry, and runs it
 * modally.
 */
#include "declarations/changes/ChangeEntryOpen.h"

#include "declarations/changes/Unit_UpdateZzygXx.h"
#include "foundation/ui/ModalWindows.h"

namespace pwmt {

namespace {
// One window of the kind per opening, freed when it closes.
TChangeEntryWindow* NewWindow(PersonDeclarationKind kind) {
    // The previous window, if any is still held, is deleted before the global pointer is replaced;
    // deleting a null pointer does nothing.
    if (kind == PersonDeclarationKind::ChangeRetiree) {
        delete Form_UpdateTxygXx.data();
        Form_UpdateTxygXx = new TForm_UpdateTxygXx();
        return Form_UpdateTxygXx;
    }
    delete Form_UpdateZzygXx.data();
    Form_UpdateZzygXx = new TForm_UpdateZzygXx();
    return Form_UpdateZzygXx;
}
}  // namespace

int OpenChangeEntry(PersonDeclarationKind kind, const ChangeEntryOpening& opening) {
    // Reached again while one of the kind runs: that one stays as it is.
    QWidget* running = kind == PersonDeclarationKind::ChangeRetiree
                           ? static_cast<QWidget*>(Form_UpdateTxygXx.data())
                           : static_cast<QWidget*>(Form_UpdateZzygXx.data());
    if (FrontIfRunning(running)) return QDialog::Rejected;
    TChangeEntryWindow* window = NewWindow(kind);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (opening.Loaded) window->FillByName(*opening.Loaded);
    ChangeEntryState& state = ChangeState(kind);
    // In "新增" mode the serial number is not written, so ChangeSerialNo keeps whatever an earlier
    // opening left there.
    if (opening.Mode == kChangeModeModify) state.ChangeSerialNo = opening.SerialNo;
    state.ChangeMode = opening.Mode;
    if (opening.Detail) {
        window->ShowAsDetail();
    } else {
        if (opening.OpenIdNumber) window->OpenIdNumber();
        window->SetCarried(opening.Carried);
        if (window->Description().LockFilledEmploymentForm) window->LockFilledEmploymentForm();
    }
    // exec blocks until the dialog ends. WA_DeleteOnClose then frees the window, and the QPointer
    // global becomes null.
    return window->exec();
}

}  // namespace pwmt
