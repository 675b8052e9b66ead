#pragma once
// A modal window a click opens, caught from the event loop: whether it was
// the expected class, its mode and what its edits, lists, date edits and
// boxes showed; it is then closed again.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <map>
#include <string>

#include "support/qt/ModalHelpers.h"

namespace pwmt::test {

struct CaughtDialog {
    bool Opened = false;
    std::string Mode;
    std::map<std::string, std::string> Shown;  // objectName → text as shown ("1"/"0" for boxes)
    std::string operator[](const std::string& name) const {
        auto it = Shown.find(name);
        return it == Shown.end() ? std::string() : it->second;
    }
};

// Runs click() and reads the Window it brings up; mode reads the window's mode.
template <class Window>
CaughtDialog CatchDialog(const std::function<void()>& click,
                         std::function<std::string(Window*)> mode = {}) {
    CaughtDialog seen;
    onNextModal([&seen, &mode](QWidget* w) {
        if (auto* window = qobject_cast<Window*>(w)) {
            seen.Opened = true;
            if (mode) seen.Mode = mode(window);
            for (auto* e : window->template findChildren<QLineEdit*>())
                if (!e->objectName().isEmpty())
                    seen.Shown[e->objectName().toStdString()] = e->text().toStdString();
            for (auto* c : window->template findChildren<QComboBox*>())
                seen.Shown[c->objectName().toStdString()] = c->currentText().toStdString();
            for (auto* d : window->template findChildren<QDateEdit*>())
                seen.Shown[d->objectName().toStdString()] =
                    d->date().toString("yyyy-MM-dd").toStdString();
            for (auto* b : window->template findChildren<QCheckBox*>())
                seen.Shown[b->objectName().toStdString()] = b->isChecked() ? "1" : "0";
        }
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    click();
    return seen;
}

}  // namespace pwmt::test
