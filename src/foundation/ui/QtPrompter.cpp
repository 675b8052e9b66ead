#include "foundation/ui/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <functional>

#include "foundation/ui/DownloadFolder.h"

namespace pwmt {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

QMessageBox::Icon ToQt(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information: return QMessageBox::Information;
        case PromptIcon::Question: return QMessageBox::Question;
        case PromptIcon::Warning: return QMessageBox::Warning;
        case PromptIcon::Error: return QMessageBox::Critical;
        default: return QMessageBox::NoIcon;
    }
}

bool OnUiThread() { return !qApp || QThread::currentThread() == qApp->thread(); }
}  // namespace

QString DisplayLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += '\n';
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if ((next == '\r' || next == '\n') && next != c) ++i;  // the pair's other half
    }
    return QString::fromStdString(out);
}

void RunOnUiThread(const std::function<void()>& fn) {
    if (OnUiThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

void QtPrompter::Message(PromptIcon icon, const std::string& caption, const std::string& text) {
    RunOnUiThread([&] {
        QMessageBox box(ToQt(icon), Q(caption), DisplayLineBreaks(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
}

namespace {
bool AskYesNo(const std::string& caption, const std::string& text,
              QMessageBox::StandardButton defaultButton) {
    bool yes = false;
    RunOnUiThread([&] {
        QMessageBox box(QMessageBox::Question, Q(caption), DisplayLineBreaks(text),
                        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(defaultButton);
        box.setEscapeButton(QMessageBox::No);  // Escape and closing the box answer No
        yes = box.exec() == QMessageBox::Yes;
    });
    return yes;
}
}  // namespace

bool QtPrompter::Question(const std::string& caption, const std::string& text) {
    return AskYesNo(caption, text, QMessageBox::Yes);
}

bool QtPrompter::QuestionDefaultNo(const std::string& caption, const std::string& text) {
    return AskYesNo(caption, text, QMessageBox::No);
}

std::optional<std::string> QtPrompter::SaveFileName(const std::string& caption,
                                                    const std::string& folder,
                                                    const std::string& fileName,
                                                    const std::string& filter) {
    std::optional<std::string> result;
    RunOnUiThread([&] {
        // Without a folder of the caller's the dialog starts in the download
        // folder, never in the process's working folder.
        const QString start =
            folder.empty() ? Q(InDownloadFolder(fileName)) : QDir(Q(folder)).filePath(Q(fileName));
        QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), Q(caption),
                                                      start, Q(filter));
        if (!chosen.isEmpty()) result = chosen.toStdString();
    });
    return result;
}

std::optional<std::string> QtPrompter::OpenFileName(const std::string& caption,
                                                    const std::string& folder,
                                                    const std::string& filter) {
    std::optional<std::string> result;
    RunOnUiThread([&] {
        QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(caption),
                                                      Q(folder), Q(filter));
        if (!chosen.isEmpty()) result = chosen.toStdString();
    });
    return result;
}

std::optional<std::string> QtPrompter::FolderName(const std::string& caption,
                                                  const std::string& folder) {
    std::optional<std::string> result;
    RunOnUiThread([&] {
        QString chosen =
            QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(caption), Q(folder));
        if (!chosen.isEmpty()) result = chosen.toStdString();
    });
    return result;
}

void QtPrompter::SetBusyCursor(bool busy) {
    auto apply = [busy] {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    };
    if (OnUiThread())
        apply();
    else
        QMetaObject::invokeMethod(qApp, apply, Qt::QueuedConnection);
}

}  // namespace pwmt
