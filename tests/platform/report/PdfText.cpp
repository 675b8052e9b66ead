/*
 * Reads text and metadata out of a PDF by running the pdftotext and pdfinfo command-line tools and
 * capturing what they write to standard output.
 */
#include "platform/report/PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace pwmt::test {

namespace {
// Returns an empty string when the tool cannot start, runs past 30 seconds or exits non-zero, so
// callers see "" or a page count of 0 rather than an error.
QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
QString Info(const std::string& pdf, const QString& key) {
    const QString info = Run(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    // Matches a "Key: value" line anywhere in pdfinfo's output; "Pages:  3" gives "3", and a
    // missing key gives an empty string.
    QRegularExpression re(QStringLiteral("^") + key + QStringLiteral(":\\s*(.*)$"),
                          QRegularExpression::MultilineOption);
    auto m = re.match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}
}  // namespace

// -layout keeps the page's columns and spacing, while PdfReadingText gives reading order; "-"
// sends the text to standard output.
std::string PdfText(const std::string& pdf) {
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")})
        .toStdString();
}

std::string PdfReadingText(const std::string& pdf) {
    return Run(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")})
        .toStdString();
}

int PdfPageCount(const std::string& pdf) { return Info(pdf, QStringLiteral("Pages")).toInt(); }

std::string PdfTitle(const std::string& pdf) {
    return Info(pdf, QStringLiteral("Title")).toStdString();
}

}  // namespace pwmt::test
