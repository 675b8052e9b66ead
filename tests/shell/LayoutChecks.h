#pragma once
// Geometry facts of a shown window: every visible label, button, edit and
// list gets the room its text needs and lies inside the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QWidget>

namespace pwmt::test {

inline void ExpectNothingClipped(QWidget* window) {
    if (window->layout()) window->layout()->activate();
    const QRect inside = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) &&
            !qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w))
            continue;
        if (w->objectName().startsWith("qt_")) continue;  // Qt's own parts (scroll bar buttons...)
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(at))
            << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        const QSize need = qobject_cast<QLabel*>(w) ? w->sizeHint() : w->minimumSizeHint();
        EXPECT_GE(w->width(), need.width());
        EXPECT_GE(w->height(), need.height());
    }
}

}  // namespace pwmt::test
