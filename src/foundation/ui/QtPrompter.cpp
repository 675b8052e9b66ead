/*
 * Implements QtPrompter's message boxes and file dialogs so that any thread may call them:
 * RunOnUiThread runs each body on the GUI thread and waits, which lets the lambdas capture locals
 * and results by reference. Texts pass through DisplayLineBreaks and show as plain text;
 * KeepWithinScreen swaps a message label too tall for the screen for a scrolling read-only view.
 * Dialogs take the active window as parent, and an empty chosen path yields an empty optional.
 */
#include "foundation/ui/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <cmath>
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
        // Any other value shows no icon.
        default: return QMessageBox::NoIcon;
    }
}

// Without an application object there is no GUI thread to post to, so the caller's thread runs the
// body.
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
        // A CR LF or LF CR pair makes one break, and two equal ends make two: "a\r\nb\n\nc"
        // becomes "a\nb\n\nc".
        if ((next == '\r' || next == '\n') && next != c) ++i;  // the pair's other half
    }
    return QString::fromStdString(out);
}

void RunOnUiThread(const std::function<void()>& fn) {
    if (OnUiThread()) {
        fn();
        return;
    }
    // Blocking until the body returns keeps the caller's references alive; the direct call above
    // is needed because a blocking queued call from the GUI thread to itself would deadlock.
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

void KeepWithinScreen(QMessageBox& box) {
    // The box's text label is found by its object name; when it or the grid layout is missing, the
    // box is left as it is.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!label || !grid) return;
    const QWidget* parent = box.parentWidget();
    const QScreen* screen = parent && parent->screen() ? parent->screen() : box.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The text's room: as wide as a box wraps its text, and tall enough to
    // leave the caption, the icon row's margins and the buttons on screen.
    const int width = std::max(200, std::min(area.width() / 2, 500));
    // For width: a 1920-pixel screen gives min(960, 500) = 500; a 300-pixel one gives 150, raised
    // to 200.
    const QFontMetrics metrics(label->font());
    const int lineHeight = std::max(1, metrics.lineSpacing());
    // Three fifths of the screen height in lines, at least three: 1000 pixels high with 20-pixel
    // lines gives 30.
    const int maxLines = std::max(3, (area.height() * 3 / 5) / lineHeight);
    const QString text = box.text();
    int lines = 0;
    // from may equal text.size(), so a trailing newline or an empty text counts one empty line;
    // counting stops once lines exceed maxLines.
    for (qsizetype from = 0; from <= text.size() && lines <= maxLines;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = text.size();
        const QStringView line = QStringView(text).mid(from, end - from);
        // A line longer than any screen wraps to many; no need to measure it whole.
        const double advance = line.size() > 4 * width
                                   ? static_cast<double>(line.size()) * metrics.averageCharWidth()
                                   : metrics.horizontalAdvance(line.toString());
        lines += std::max(1, static_cast<int>(std::ceil(advance / width)));
        from = end + 1;
    }
    if (lines <= maxLines) return;
    // Too long for the screen: the text scrolls in a box of fixed size, the
    // buttons stay below it.
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    const int at = grid->indexOf(label);
    if (at < 0) return;
    grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
    auto* view = new QPlainTextEdit(&box);
    view->setObjectName(QStringLiteral("MessageText"));
    view->setReadOnly(true);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setFrameShape(QFrame::NoFrame);
    view->setPlainText(text);
    view->setFont(label->font());
    // The view is as wide as the measured text plus its scroll bar and exactly maxLines lines
    // high, with a small allowance for frame and margins.
    view->setFixedSize(width + view->verticalScrollBar()->sizeHint().width(),
                       maxLines * lineHeight + 2 * view->frameWidth() + 8);
    // Tab reaches the text to scroll it from the keyboard; Enter and Escape
    // still answer as in any box.
    view->setTabChangesFocus(true);
    label->hide();
    // The view takes the label's grid cell and span, so the icon and buttons keep their places.
    grid->addWidget(view, row, column, rowSpan, columnSpan);
}

void QtPrompter::Message(PromptIcon icon, const std::string& caption, const std::string& text) {
    RunOnUiThread([&] {
        QMessageBox box(ToQt(icon), Q(caption), DisplayLineBreaks(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        // Plain text keeps mark-up in the message literal.
        box.setTextFormat(Qt::PlainText);
        KeepWithinScreen(box);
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
        KeepWithinScreen(box);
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
        // start is the caller's folder joined with the file name, or InDownloadFolder's full path
        // when no folder is given.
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
        // folder is passed as it is; an empty one leaves the start folder to Qt.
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
        // Override cursors stack: each true pushes one, each false pops one, and a false with none
        // set does nothing.
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    };
    // From another thread the change is queued without waiting, so it may take effect after this
    // call returns.
    if (OnUiThread())
        apply();
    else
        QMetaObject::invokeMethod(qApp, apply, Qt::QueuedConnection);
}

}  // namespace pwmt
