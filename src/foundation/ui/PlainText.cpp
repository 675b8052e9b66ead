/*
 * Keeps text literal on screen: labels switch to plain text format, and an event filter answers
 * tool tip events itself, passing the hovered tab's or the widget's tip through PlainToolTip,
 * which escapes it into rich text that shows the characters as written.
 */
#include "foundation/ui/PlainText.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolTip>

namespace pwmt {

namespace {
// Shows a widget's tip itself, escaped, instead of letting Qt guess.
class PlainToolTips : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        QRect area;
        if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            const int tab = bar->tabAt(help->pos());
            if (tab >= 0) {
                tip = bar->tabToolTip(tab);
                // Passing the tab's rect makes Qt hide the tip once the pointer leaves that tab.
                area = bar->tabRect(tab);
            }
        }
        if (tip.isEmpty()) tip = widget->toolTip();
        if (tip.isEmpty()) return false;  // the parent's tip, as Qt would
        QToolTip::showText(help->globalPos(), PlainToolTip(tip), widget, area);
        return true;
    }
};
}  // namespace

void ShowPlainText(QLabel* label) { label->setTextFormat(Qt::PlainText); }

void ShowToolTipsAsPlainText(QWidget* widget) {
    const auto install = [](QWidget* w) {
        const QString name = QStringLiteral("PlainToolTips");
        // A direct child named PlainToolTips marks the filter as installed, so repeated calls add
        // no second filter.
        if (w->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
        auto* filter = new PlainToolTips(w);
        filter->setObjectName(name);
        w->installEventFilter(filter);
    };
    install(widget);
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) install(tabs->tabBar());
}

QString PlainToolTip(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Line ends are unified to '\n' first, so convertFromPlainText turns each into a line break
    // and escapes mark-up such as "<b>".
    return Qt::convertFromPlainText(lines, Qt::WhiteSpaceNormal);
}

}  // namespace pwmt
