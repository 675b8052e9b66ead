/*
 * Builds the program icon from its resource images at six sizes, and maximises a window over its
 * screen's available area, using the primary screen when the window reports none.
 */
#include "shell/WindowLook.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace pwmt {

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/pwmt/icons/pwmt-%1.png").arg(size), QSize(size, size));
    return icon;
}

void MaximiseOnScreen(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) window->setGeometry(screen->availableGeometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

}  // namespace pwmt
