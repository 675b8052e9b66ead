#pragma once
// Whether a window's buttons are on a small screen: the visible push
// buttons of `window` that do not lie wholly inside `screen`.
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

namespace pwmt::test {

inline bool WhollyInside(QWidget* screen, QWidget* w) {
    const QRect r(w->mapTo(screen, QPoint(0, 0)), w->size());
    return w->isVisible() && screen->rect().contains(r);
}

inline std::vector<std::string> ButtonsOffScreen(QWidget* screen, QWidget* window) {
    std::vector<std::string> off;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisible() && !WhollyInside(screen, button))
            off.push_back(button->objectName().toStdString() + " " + button->text().toStdString());
    return off;
}

}  // namespace pwmt::test
