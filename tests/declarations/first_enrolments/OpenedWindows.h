#pragma once
// What the list opened: the real entry or batch-import window is caught when
// it comes up modal, its mode and shown values read, and it is closed again.
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <map>
#include <string>

#include "ModalHelpers.h"
#include "Unit_AddEmployeePsnlInfo.h"
#include "Unit_BatchImportNewAddEmData.h"

namespace pwmt::test {

struct OpenedEntry {
    bool Opened = false;
    std::string Mode;                          // "新增" or "修改"
    std::map<std::string, std::string> Shown;  // objectName → text as shown
    std::string operator[](const std::string& name) const {
        auto it = Shown.find(name);
        return it == Shown.end() ? std::string() : it->second;
    }
};

// Runs click() and reads the entry window it opens.
inline OpenedEntry CatchEntry(const std::function<void()>& click) {
    OpenedEntry seen;
    onNextModal([&seen](QWidget* w) {
        auto* entry = qobject_cast<TForm_AddEmployeePsnlInfo*>(w);
        if (entry) {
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
        }
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    click();
    return seen;
}

// Runs click() and tells whether the first-enrolment batch import came up.
inline bool CatchBatchImport(const std::function<void()>& click) {
    bool opened = false;
    onNextModal([&opened](QWidget* w) {
        opened = qobject_cast<TForm_BatchImportNewAddEmData*>(w) != nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    click();
    return opened;
}

}  // namespace pwmt::test
