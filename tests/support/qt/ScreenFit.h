#pragma once
// Whether a window's buttons are on a small screen: the visible buttons and
// tick boxes of `window` that do not lie wholly inside `screen` or are too
// narrow for their captions; its edits: the visible fields that are off the
// screen or too narrow to be read; its grids: the columns narrower than
// their titles, and whether a column is in view without scrolling.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace pwmt::test {

// Inside and clear of the screen's edge by a few pixels: a field whose frame
// touches the edge reads as cut off.
inline bool WhollyInside(QWidget* screen, QWidget* w) {
    const QRect r(w->mapTo(screen, QPoint(0, 0)), w->size());
    return w->isVisible() && screen->rect().adjusted(2, 2, -2, -2).contains(r);
}

inline std::string Named(QWidget* w, const QString& text = {}) {
    return w->metaObject()->className() + std::string(" ") + w->objectName().toStdString() +
           (text.isEmpty() ? "" : " " + text.toStdString()) + " " + std::to_string(w->width());
}

// A button of the window's own: not one of a grid's or a spin box's.
inline bool OwnButton(QAbstractButton* b, QWidget* window) {
    for (QWidget* p = b->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QAbstractSpinBox*>(p)) return false;
    return true;
}

// A caption cut: a push button narrower than its text, a tick box narrower
// than its box and text.
inline bool CaptionCut(QAbstractButton* b) {
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
        return b->width() < b->sizeHint().width();
    if (qobject_cast<QPushButton*>(b))
        return b->width() < b->fontMetrics().horizontalAdvance(b->text()) + 4;
    return false;
}

inline std::vector<std::string> ButtonsOffScreen(QWidget* screen, QWidget* window) {
    std::vector<std::string> off;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || !OwnButton(button, window)) continue;
        if (!WhollyInside(screen, button) || CaptionCut(button))
            off.push_back(Named(button, button->text()));
    }
    return off;
}

// The label that names a field (its buddy label), if any.
inline QString LabelOf(QWidget* field) {
    QWidget* window = field->window();
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == field) return label->text();
    return {};
}

// A field that holds an identity number: 18 characters, or named so.
inline bool HoldsIdNumber(QLineEdit* edit) {
    const QString name = edit->objectName();
    return edit->maxLength() == 18 || name.contains("Idd", Qt::CaseInsensitive) ||
           name.contains("AAC002") || edit->accessibleName().contains("身份") ||
           LabelOf(edit).contains("身份");
}

// A field too narrow to be read: a combo box or date edit below its minimum
// size hint (its text is cut), a plain text edit below its own, a line edit
// narrower than its text or than eight characters (its maximum width aside);
// one that holds an identity number narrower than an 18-character one.
inline bool TooNarrow(QWidget* w) {
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        qobject_cast<QPlainTextEdit*>(w))
        return w->width() < w->minimumSizeHint().width();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        const QFontMetrics fm = edit->fontMetrics();
        const int frame = 8;
        int readable = std::min(edit->maximumWidth(), fm.averageCharWidth() * 8 + frame);
        if (HoldsIdNumber(edit))
            readable = std::max(readable, fm.horizontalAdvance("11010119900307451X") + frame);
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
        if (!WhollyInside(screen, w) || TooNarrow(w)) off.push_back(Named(w));
    }
    return off;
}

// The shown columns of the window's grids narrower than their titles.
inline std::vector<std::string> TitlesCut(QWidget* window) {
    std::vector<std::string> cut;
    for (QTableView* grid : window->findChildren<QTableView*>()) {
        if (!grid->isVisible() || grid->horizontalHeader()->isHidden()) continue;
        QHeaderView* header = grid->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            if (grid->isColumnHidden(c)) continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            if (title.isEmpty()) continue;
            if (grid->columnWidth(c) < header->sectionSizeHint(c))
                cut.push_back(grid->objectName().toStdString() + " " + title.toStdString() + " " +
                              std::to_string(grid->columnWidth(c)));
        }
    }
    return cut;
}

// Whether the grid's column titled `title` lies wholly in the grid's view
// (no scrolling needed) and on the screen, at least as wide as its title,
// each of its cells showing its whole text (wrapped in a taller row where the
// grid wraps).
inline bool ColumnInView(QWidget* screen, QTableView* grid, const QString& title) {
    QHeaderView* header = grid->horizontalHeader();
    int col = -1;
    for (int c = 0; c < header->count(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == title) col = c;
    if (col < 0 || grid->isColumnHidden(col)) return false;
    QWidget* view = grid->viewport();
    const int x = header->sectionViewportPosition(col);
    const int width = grid->columnWidth(col);
    const QRect r(view->mapTo(screen, QPoint(x, 0)), QSize(width, 1));
    if (x < 0 || x + width > view->width() || !screen->rect().contains(r)) return false;
    if (width < header->sectionSizeHint(col)) return false;
    const QFontMetrics fm = grid->fontMetrics();
    const int padding = 8;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QString text = grid->model()->index(row, col).data().toString();
        if (text.isEmpty()) continue;
        const int flags = grid->wordWrap() ? Qt::TextWrapAnywhere : Qt::TextSingleLine;
        const QRect needed = fm.boundingRect(QRect(0, 0, width - padding, 100000), flags, text);
        if (needed.width() > width - padding / 2 || needed.height() > grid->rowHeight(row))
            return false;
    }
    return true;
}

// Panels (not grids) that scroll sideways: a filter strip should wrap instead.
inline std::vector<std::string> SidewaysScrolled(QWidget* window) {
    std::vector<std::string> scrolled;
    for (QScrollArea* area : window->findChildren<QScrollArea*>())
        if (area->isVisible() && area->horizontalScrollBar()->isVisible())
            scrolled.push_back(area->objectName().toStdString());
    return scrolled;
}

}  // namespace pwmt::test
