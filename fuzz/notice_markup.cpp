// The notice text's rendering on any bytes: the bracket mark-up rewritten and
// turned into HTML. Only line breaks and http/https links may come out as
// mark-up: every '<' of the result opens "<br>", "<a href=\"...\">" or "</a>",
// links do not nest and are closed, a link's address is an http or https URL
// with nothing in it that could end the attribute, and every '&' starts an
// entity. The HTML is in proportion to the notice: each byte becomes at most
// nine characters (a byte that is no UTF-8 character, in a link's address, is
// "%EF%BF%BD"), and the last link is closed.
#include <QGuiApplication>
#include <QUrl>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/NoticeMarkup.h"

namespace {

bool StartsWith(const QString& s, qsizetype at, const char* word) {
    return s.mid(at, static_cast<qsizetype>(std::char_traits<char>::length(word))) ==
           QLatin1String(word);
}

QString Unescape(QString s) {
    return s.replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&quot;", "\"")
        .replace("&amp;", "&");
}

void CheckHtml(const QString& html, size_t bytes) {
    if (static_cast<size_t>(html.size()) > 9 * bytes + 4) __builtin_trap();
    bool inLink = false;
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (c == '&') {
            const qsizetype semi = html.indexOf(';', i);
            if (semi < 0 || semi - i > 10) std::abort();
            const QString entity = html.mid(i, semi - i + 1);
            if (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" && entity != "&quot;" &&
                !entity.startsWith("&#"))
                std::abort();
        } else if (c == '>' || c == '"') {
            std::abort();  // outside a tag these are always escaped
        } else if (c == '<') {
            if (StartsWith(html, i, "<br>")) {
                i += 3;
            } else if (StartsWith(html, i, "</a>")) {
                if (!inLink) std::abort();
                inLink = false;
                i += 3;
            } else if (StartsWith(html, i, "<a href=\"")) {
                if (inLink) std::abort();
                const qsizetype start = i + 9;
                const qsizetype end = html.indexOf('"', start);
                if (end < 0 || html.mid(end, 2) != "\">") std::abort();
                const QString address = html.mid(start, end - start);
                if (address.contains('<') || address.contains('>')) std::abort();
                const QUrl url(Unescape(address));
                if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https"))
                    std::abort();
                inLink = true;
                i = end + 1;
            } else {
                std::abort();
            }
        }
    }
    if (inLink) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;  // a notice is a few lines
    const std::string notice(reinterpret_cast<const char*>(data), size);
    const std::string rewritten = pwmt::RewriteNoticeMarkup(notice);
    if (rewritten.size() != notice.size() || rewritten.find_first_of("[]#") != std::string::npos)
        std::abort();
    CheckHtml(pwmt::NoticeToHtml(rewritten), size);
    // The text as the server wrote it may also reach the window unrewritten.
    CheckHtml(pwmt::NoticeToHtml(notice), size);
    return 0;
}
