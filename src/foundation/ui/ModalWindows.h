#pragma once
// Windows shown with exec() and freed or set up anew by their openers. While
// a window runs modally its exec() is on the stack, and boxes opened over it
// are its children; a second opening (a screen reader's press reaches the
// opener behind the modal window) must neither free it nor set it up again.
#include <QWidget>

namespace pwmt {

// True while the window is shown modally (an exec() of it is under way).
bool RunsModally(const QWidget* window);

// When the window runs modally, brings it to the front and answers true: the
// caller leaves it alone. False for no window or one that does not run.
bool FrontIfRunning(QWidget* window);

}  // namespace pwmt
