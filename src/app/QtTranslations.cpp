#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pwmt {

QLocale QtTranslationLocale(const QLocale& desktop) {
    if (desktop.language() == QLocale::Chinese) return desktop;
    return QLocale(QLocale::Chinese, QLocale::China);
}

bool InstallQtTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // A Chinese variant Qt has no texts for (zh_SG, say) falls back to simplified Chinese.
    if (!translator->load(QtTranslationLocale(QLocale::system()), "qtbase", "_", folder) &&
        !translator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_", folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace pwmt
