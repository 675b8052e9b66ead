#pragma once
// How the program's windows present themselves: the program's own icon
// (drawn for it; in the shell's resources) and maximised windows.
#include <QIcon>

class QWidget;

namespace pwmt {

QIcon ProgramIcon();

// Marks a top-level window maximised and gives it the available area of its
// screen, which is what it gets where no window manager maximises it.
void MaximiseOnScreen(QWidget* window);

}  // namespace pwmt
