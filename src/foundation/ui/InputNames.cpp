/*
 * Pairs each QLabel with the input that follows it in a layout, setting the label's buddy and,
 * when the input has none, its accessible name. NameInputsByTheirLabels visits every layout under
 * the form; PairIn looks one grid cell to the right or one box item ahead, and FirstInput descends
 * into nested layouts.
 */
#include "foundation/ui/InputNames.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QWidget>

namespace pwmt {

namespace {

bool IsInput(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w);
}

// The first input of a layout item: the widget itself, or the first one of
// a nested layout (an edit with its "？" button).
QWidget* FirstInput(QLayoutItem* item) {
    if (!item) return nullptr;
    if (QWidget* w = item->widget()) return IsInput(w) ? w : nullptr;
    if (QLayout* inner = item->layout())
        for (int i = 0; i < inner->count(); ++i)
            if (QWidget* w = FirstInput(inner->itemAt(i))) return w;
    return nullptr;
}

QString Name(const QLabel* label) {
    // Trailing colon marks are stripped one at a time, then ampersands removed: "&Name::" becomes
    // "Name".
    QString text = label->text().trimmed();
    while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.remove(QLatin1Char('&')).trimmed();
}

void Pair(QLabel* label, QWidget* input) {
    // A label that already has a buddy keeps it, so the first pairing wins and visiting a layout
    // again changes nothing.
    if (!label || !input || label->buddy()) return;
    label->setBuddy(input);
    if (input->accessibleName().isEmpty()) input->setAccessibleName(Name(label));
}

void PairIn(QLayout* layout) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        for (int i = 0; i < grid->count(); ++i) {
            auto* label = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
            if (!label) continue;
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            // column + columns is the cell just past the label's span; a label spanning columns 0
            // and 1 pairs with column 2.
            Pair(label, FirstInput(grid->itemAtPosition(row, column + columns)));
        }
        return;
    }
    for (int i = 0; i + 1 < layout->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget()))
            Pair(label, FirstInput(layout->itemAt(i + 1)));
}

}  // namespace

void NameInputsByTheirLabels(QWidget* form) {
    if (!form) return;
    for (QLayout* layout : form->findChildren<QLayout*>()) PairIn(layout);
}

}  // namespace pwmt
