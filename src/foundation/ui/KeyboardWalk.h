#pragma once
// What the keyboard does the same way in every window of the program, so that
// each road can be walked without the mouse: Return and keypad Enter press the
// focused push or tool button (in a list window as in a dialog; a check box or
// radio button keeps Enter for its dialog's default button). Held keys do not
// press a button again and again.
//
// Dialogs keep Qt's own default button: Enter in a field presses it.
namespace pwmt {

// Installs the behaviour on the application once; later calls do nothing.
void InstallKeyboardWalk();

}  // namespace pwmt
