/*
 * Reads one report definition with a streaming XML reader into a ReportTemplate, and absent
 * attributes take defaults. The flags inPage and inTable follow the open Page and Table elements.
 * Text, Box and Line count only inside Page, Column only inside Table, and other elements are
 * skipped. Small attribute helpers parse numbers, flags, alignments and strings. A bad number, an
 * out-of-range rows-per-page, a parse error or a missing Report element throws ReportError.
 */
#include "platform/report/ReportTemplate.h"

#include <QFile>
#include <QXmlStreamReader>

#include "platform/report/MemTable.h"

namespace pwmt {

namespace {

// More rows than any page holds; the page count is computed in int.
constexpr int kMaxRowsPerPage = 1000;

// An absent attribute gives the fallback. A present one that does not parse, such as size="big",
// throws instead of being read as 0.
double Num(const QXmlStreamAttributes& a, const char* name, double fallback) {
    if (!a.hasAttribute(QLatin1String(name))) return fallback;
    bool ok = false;
    const double v = a.value(QLatin1String(name)).toDouble(&ok);
    if (!ok) throw ReportError(std::string("attribute ") + name + " is not a number");
    return v;
}

// Only "true" or "1" set the flag; "yes", "TRUE" or an absent attribute read as false.
bool Flag(const QXmlStreamAttributes& a, const char* name) {
    const auto v = a.value(QLatin1String(name));
    return v == QLatin1String("true") || v == QLatin1String("1");
}

// Left and top share -1 and right and bottom share 1, so one helper serves both axes. Any other
// value, including an absent attribute, gives the fallback.
int Align(const QXmlStreamAttributes& a, const char* name, int fallback) {
    const auto v = a.value(QLatin1String(name));
    if (v == QLatin1String("left") || v == QLatin1String("top")) return -1;
    if (v == QLatin1String("center")) return 0;
    if (v == QLatin1String("right") || v == QLatin1String("bottom")) return 1;
    return fallback;
}

// A present attribute is returned as written even when blank; only an absent one takes the
// fallback.
std::string Str(const QXmlStreamAttributes& a, const char* name, const std::string& fallback = {}) {
    return a.hasAttribute(QLatin1String(name))
               ? a.value(QLatin1String(name)).toString().toStdString()
               : fallback;
}

}  // namespace

ReportTemplate LoadReportTemplate(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw ReportError("report file not found: " + path);
    QXmlStreamReader xml(&file);
    ReportTemplate t;
    bool inPage = false, inTable = false, seenReport = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // End tags only clear the flags. After </Table>, a later Column is ignored because inTable
        // is false.
        if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("Page")) inPage = false;
            if (xml.name() == QLatin1String("Table")) inTable = false;
            continue;
        }
        if (!xml.isStartElement()) continue;
        const auto a = xml.attributes();
        const auto name = xml.name();
        if (name == QLatin1String("Report")) {
            seenReport = true;
            t.name = Str(a, "name");
            t.title = Str(a, "title");
            t.dataset = Str(a, "dataset");
            // Any mode other than "form" means list mode, and any orientation other than
            // "landscape" means portrait.
            t.formMode = a.value(QLatin1String("mode")) == QLatin1String("form");
            t.landscape = a.value(QLatin1String("orientation")) == QLatin1String("landscape");
            t.paper = Str(a, "paper", "A4");
            t.margin = Num(a, "margin", 10);
            // The fallback is the font the struct already holds, so an absent font attribute keeps
            // the default.
            t.font = Str(a, "font", t.font);
            t.size = Num(a, "size", 10);
        } else if (name == QLatin1String("Page")) {
            inPage = true;
        } else if (name == QLatin1String("Table")) {
            inTable = true;
            // This is set even in form mode; the loader does not check the mode.
            t.hasTable = true;
            t.tableX = Num(a, "x", 0);
            t.tableY = Num(a, "y", 0);
            t.headerHeight = Num(a, "header-height", 8);
            t.rowHeight = Num(a, "row-height", 8);
            // Checked as a number first: converting one beyond int is undefined.
            const double rowsPerPage = Num(a, "rows-per-page", 20);
            // The negated test also rejects NaN, because every comparison with NaN is false. For
            // example, 0.5 and 1001 throw, while 20.7 passes and is cut to 20.
            if (!(rowsPerPage >= 1 && rowsPerPage <= kMaxRowsPerPage))
                throw ReportError("rows-per-page must be from 1 to " +
                                  std::to_string(kMaxRowsPerPage));
            t.rowsPerPage = static_cast<int>(rowsPerPage);
            t.tableSize = Num(a, "size", 0);
        } else if (inTable && name == QLatin1String("Column")) {
            ReportColumn c;
            c.w = Num(a, "w", 20);
            c.title = Str(a, "title");
            c.align = Align(a, "align", -1);
            // readElementText reads through the matching end tag, so the loop never sees
            // </Column>. A child element inside the Column makes the reader fail, which is caught
            // after the loop.
            c.text = xml.readElementText().toStdString();
            t.columns.push_back(std::move(c));
        } else if (inPage && (name == QLatin1String("Text") || name == QLatin1String("Box") ||
                              name == QLatin1String("Line"))) {
            ReportItem it;
            if (name == QLatin1String("Line")) {
                it.kind = ReportItem::Kind::Line;
                // A Line keeps its end point in w and h (x2 and y2), not a width and height. The
                // comma operator chains the four assignments.
                it.x = Num(a, "x1", 0), it.y = Num(a, "y1", 0), it.w = Num(a, "x2", 0),
                it.h = Num(a, "y2", 0);
            } else {
                it.kind =
                    name == QLatin1String("Box") ? ReportItem::Kind::Box : ReportItem::Kind::Text;
                it.x = Num(a, "x", 0), it.y = Num(a, "y", 0), it.w = Num(a, "w", 0),
                it.h = Num(a, "h", 0);
            }
            // The width attribute is read for every kind, not only Line.
            it.lineWidth = Num(a, "width", 0.2);
            it.size = Num(a, "size", 0);
            it.bold = Flag(a, "bold");
            it.wrap = Flag(a, "wrap");
            it.border = Flag(a, "border");
            it.align = Align(a, "align", -1);
            it.valign = Align(a, "valign", 0);
            // Only Text reads its body. The end tags of Box and Line reach the end-element branch
            // and change no state.
            if (it.kind == ReportItem::Kind::Text) it.text = xml.readElementText().toStdString();
            t.page.push_back(std::move(it));
        }
    }
    // A parse error ends the loop through atEnd, so it is checked only here, after the loop.
    if (xml.hasError())
        throw ReportError("report file " + path +
                          " is malformed: " + xml.errorString().toStdString());
    if (!seenReport) throw ReportError("report file " + path + " has no Report element");
    return t;
}

}  // namespace pwmt
