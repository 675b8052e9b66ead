#include "foundation/ui/DownloadFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <exception>

#include "foundation/Registry.h"

namespace pwmt {

namespace {
bool IsFolder(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.isAbsolute() && info.isDir();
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
    if (IsFolder(stored)) return QDir::cleanPath(stored).toStdString();
    const QString desktop = QString::fromStdString(DesktopDownloadFolder());
    if (IsFolder(desktop)) return desktop.toStdString();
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
