#include "foundation/ui/DownloadFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <exception>

#include "foundation/Registry.h"

namespace pwmt {

namespace {
// An absolute folder that is there, or has just been made.
bool UsableFolder(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) return false;
    if (QFileInfo(path).isDir()) return true;
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}
}  // namespace

std::string DesktopDownloadFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return (folder.isEmpty() ? QDir::homePath() : folder).toStdString();
}

void SeedInstalledDownloadFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) return;
    Registry::SeedInstalledValues({{RegistryRoot::CurrentUser, kDownloadFolderKey,
                                    kDownloadFolderValue, folder.toStdString()}});
}

std::string DownloadFolder() {
    QString stored;
    try {
        Registry reg;
        if (reg.OpenKeyReadOnly(kDownloadFolderKey))
            stored = QString::fromStdString(reg.ReadString(kDownloadFolderValue)).trimmed();
    } catch (const std::exception&) {
        // An unreadable store falls back like a missing value.
    }
    // The clerk's folder, else (nothing usable stored) the desktop's; made
    // when it is missing, so a dialog never starts in the working folder.
    const QString folder =
        QFileInfo(stored).isAbsolute() ? stored : QString::fromStdString(DesktopDownloadFolder());
    if (UsableFolder(folder)) return QDir::cleanPath(folder).toStdString();
    return QDir::homePath().toStdString();
}

std::string InDownloadFolder(const std::string& fileName) {
    const QString name = QString::fromStdString(fileName);
    if (QFileInfo(name).isAbsolute()) return fileName;
    return QDir(QString::fromStdString(DownloadFolder())).filePath(name).toStdString();
}

void ProposePrintFileInDownloadFolder(QWidget* printDialog, const std::string& documentName) {
    if (!printDialog) return;
    // The file name edit of Qt's print dialog on this platform.
    if (auto* edit = printDialog->findChild<QLineEdit*>(QStringLiteral("filename")))
        edit->setText(QString::fromStdString(InDownloadFolder(documentName + ".pdf")));
}

}  // namespace pwmt
