#pragma once
// What the leaver list opened: the real entry window is caught when it comes
// up modal, its mode and shown values read, and it is closed again.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <map>
#include <string>

#include "ModalHelpers.h"
#include "Unit_BatchImportReduceEmData.h"
#include "Unit_ReduceEmployeeInfo.h"

namespace pwmt::test {

struct OpenedLeaverEntry {
    bool Opened = false;
    std::string Mode;                          // "减员" or "修改"
    std::map<std::string, std::string> Shown;  // objectName → text as shown
    std::string operator[](const std::string& name) const {
        auto it = Shown.find(name);
        return it == Shown.end() ? std::string() : it->second;
    }
};

// Runs click() and reads the entry window it opens.
inline OpenedLeaverEntry CatchLeaverEntry(const std::function<void()>& click) {
    OpenedLeaverEntry seen;
    onNextModal([&seen](QWidget* w) {
        if (auto* entry = qobject_cast<TForm_ReduceEmployeeInfo*>(w)) {
            seen.Opened = true;
            seen.Mode = entry->Mode();
            for (auto* e : entry->findChildren<QLineEdit*>())
                if (!e->objectName().isEmpty())
                    seen.Shown[e->objectName().toStdString()] = e->text().toStdString();
            for (auto* c : entry->findChildren<QComboBox*>())
                seen.Shown[c->objectName().toStdString()] = c->currentText().toStdString();
            for (auto* d : entry->findChildren<QDateEdit*>())
                seen.Shown[d->objectName().toStdString()] =
                    d->date().toString("yyyy-MM-dd").toStdString();
            for (auto* b : entry->findChildren<QCheckBox*>())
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

// Runs click() and tells whether the leaver batch import came up.
inline bool CatchLeaverBatchImport(const std::function<void()>& click) {
    bool opened = false;
    onNextModal([&opened](QWidget* w) {
        opened = qobject_cast<TForm_BatchImportReduceEmData*>(w) != nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    click();
    return opened;
}

}  // namespace pwmt::test
