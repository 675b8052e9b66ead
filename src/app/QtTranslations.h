#pragma once
// Qt's own texts (standard buttons, file, print and preview dialogs) in
// Chinese: the user's Chinese variant when the desktop runs in Chinese,
// otherwise simplified Chinese, which the program's own texts are written in.
#include <QLocale>

class QCoreApplication;

namespace pwmt {

// The locale whose Qt translations the program loads for a desktop locale.
QLocale QtTranslationLocale(const QLocale& desktop);

// Loads Qt's translations for the system locale and installs them on the
// application (the translator is owned by it). Returns false when none was
// found; the dialogs then stay in English.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace pwmt
