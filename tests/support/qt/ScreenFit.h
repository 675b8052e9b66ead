#pragma once
// Whether a window's buttons are on a small screen: the visible push
// buttons of `window` that do not lie wholly inside `screen`; and its edits:
// the visible fields that are off the screen or too narrow to be read.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <algorithm>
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

// A field too narrow to be read: a combo box or date edit below its minimum
// size hint (its text is cut), a plain text edit below its own, a line edit
// narrower than its text or than eight characters (its maximum width aside).
inline bool TooNarrow(QWidget* w) {
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        qobject_cast<QPlainTextEdit*>(w))
        return w->width() < w->minimumSizeHint().width();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        const QFontMetrics fm = edit->fontMetrics();
        const int frame = 8;
        const int readable = std::min(edit->maximumWidth(), fm.averageCharWidth() * 8 + frame);
        return edit->width() < std::max(readable, fm.horizontalAdvance(edit->text()) + frame);
    }
    return false;
}

inline std::vector<std::string> EditsOffScreen(QWidget* screen, QWidget* window) {
    std::vector<std::string> off;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w);
        // A combo box's or spin box's own line edit is judged with its owner.
        const bool inner = qobject_cast<QLineEdit*>(w) && w->parentWidget() &&
                           (qobject_cast<QComboBox*>(w->parentWidget()) ||
                            qobject_cast<QAbstractSpinBox*>(w->parentWidget()));
        if (!field || inner || !w->isVisible()) continue;
        if (!WhollyInside(screen, w) || TooNarrow(w))
            off.push_back(w->metaObject()->className() + std::string(" ") +
                          w->objectName().toStdString() + " " + std::to_string(w->width()));
    }
    return off;
}

}  // namespace pwmt::test
