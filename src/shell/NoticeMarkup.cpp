/*
 * Turns a server notice into HTML for display: RewriteNoticeMarkup maps the bracket mark-up to
 * angle brackets and entities, then NoticeToHtml walks the tags, keeps only line breaks and
 * http/https links, and escapes all the text between them. Decode and TextPart handle the text
 * runs and the link targets.
 */
#include "shell/NoticeMarkup.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>

namespace pwmt {

namespace {

// Entities decoded ("&nbsp;", "&#20013;"...), blanks at either end kept.
QString Decode(const QString& raw) {
    // Text without '&' holds no entity, so it comes back untouched, blanks included.
    if (!raw.contains('&')) return raw;
    // Leading and trailing blanks are set aside around the HTML parse and put back unchanged
    // afterwards.
    qsizetype b = 0, e = raw.size();
    while (b < e && raw.at(b).isSpace()) ++b;
    while (e > b && raw.at(e - 1).isSpace()) --e;
    // toHtmlEscaped turns "&lt;" into "&amp;lt;", and this pattern restores only such
    // entity-shaped runs, so fromHtml decodes them while any other "<" or "&" stays literal.
    // Example: "a&lt;b" escapes to "a&amp;lt;b", goes back to "a&lt;b", and reads as "a<b".
    static const QRegularExpression entity("&amp;(#?[A-Za-z0-9]+;)");
    QString html = raw.mid(b, e - b).toHtmlEscaped().replace(entity, "&\\1");
    return raw.left(b) + QTextDocumentFragment::fromHtml(html).toPlainText() + raw.mid(e);
}

// Text between tags, safe for the document.
QString TextPart(const QString& raw) { return Decode(raw).toHtmlEscaped(); }

}  // namespace

std::string RewriteNoticeMarkup(const std::string& notice) {
    std::string s = notice;
    for (auto& c : s) {
        if (c == '[') c = '<';
    }
    for (auto& c : s) {
        if (c == ']') c = '>';
    }
    for (auto& c : s) {
        if (c == '#') c = '&';
    }
    return s;
}

QString NoticeToHtml(const std::string& rewrittenNotice) {
    const QString text = QString::fromStdString(rewrittenNotice);
    // Group 1 is the slash of a closing tag, group 2 the name and group 3 the rest, so "<br/>"
    // counts as an opening br whose rest is "/".
    static const QRegularExpression tag("<\\s*(/?)\\s*([A-Za-z]+)([^<>]*)>");
    static const QRegularExpression href("href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))",
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    bool inLink = false;
    qsizetype pos = 0;
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += TextPart(text.mid(pos, m.capturedStart() - pos));
        pos = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == "br" && !closing) {
            out += "<br>";
        } else if (name == "a" && closing) {
            if (inLink) out += "</a>";
            inLink = false;
        } else if (name == "a" && !inLink) {
            const auto h = href.match(m.captured(3));
            QString target;
            if (h.hasMatch())
                target = Decode(h.captured(1) + h.captured(2) + h.captured(3)).trimmed();
            const QUrl url(target);
            if (url.isValid() && (url.scheme() == "http" || url.scheme() == "https")) {
                out += "<a href=\"" + QString::fromUtf8(url.toEncoded()).toHtmlEscaped() + "\">";
                inLink = true;
            }
        }
        // Any other tag is dropped; its text stays.
    }
    out += TextPart(text.mid(pos));
    // A link still open at the end is closed so the output stays balanced.
    if (inLink) out += "</a>";
    return out;
}

}  // namespace pwmt
