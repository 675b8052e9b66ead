// Every report definition shipped beside the program fits the page it
// names, and what it lays out reaches the paper: a PDF of it holds every
// column title and every fixed text.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <filesystem>
#include <map>
#include <set>

#include "platform/report/PdfText.h"
#include "platform/report/ReportEngine.h"

namespace pwmt {
namespace {

namespace fs = std::filesystem;

// Tolerance added to every right and bottom bound, so an item that ends exactly on the printable
// edge still passes after floating-point rounding.
constexpr double kSlack = 0.01;  // millimetres of rounding

// Collects every .xml file in the reports source folder and sorts the paths, because
// directory_iterator gives no fixed order and failures should appear in the same order on each
// run.
std::vector<fs::path> Definitions() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(PWMT_REPORTS_SOURCE_DIR))
        if (e.path().extension() == ".xml") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The fields a report reads: {name} in its texts and columns, not parameters.
std::set<std::string> FieldsRead(const ReportTemplate& t) {
    // Compiled once and shared by every call; group 1 holds the name between braces, so "第{page}页
    // 共{pages}页" yields page and pages, which are then skipped so no table field is made for them.
    static const QRegularExpression field(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    std::set<std::string> out;
    auto scan = [&](const std::string& text) {
        auto it = field.globalMatch(QString::fromStdString(text));
        while (it.hasNext()) {
            const std::string name = it.next().captured(1).toStdString();
            if (name != "page" && name != "pages") out.insert(name);
        }
    };
    for (const auto& item : t.page) scan(item.text);
    for (const auto& c : t.columns) scan(c.text);
    return out;
}

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // Each search restarts one byte after the last hit, so overlapping hits count: "aa" occurs 3
    // times in "aaaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ReportDefinitions, EveryItemAndColumnFitsThePrintableAreaOfItsPage) {
    const auto files = Definitions();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const ReportTemplate t = LoadReportTemplate(file.string());
        const PrintableArea area = PrintableAreaOf(t);
        ASSERT_GT(area.Width, 0);
        for (const ReportItem& item : t.page) {
            SCOPED_TRACE(item.text);
            // For a line, x, w and y, h are each checked alone against the area as positions, not
            // added together as a start and a size, and no lower bound is checked.
            if (item.kind == ReportItem::Kind::Line) {
                for (double x : {item.x, item.w}) EXPECT_LE(x, area.Width + kSlack);
                for (double y : {item.y, item.h}) EXPECT_LE(y, area.Height + kSlack);
                continue;
            }
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            EXPECT_LE(item.x + item.w, area.Width + kSlack);
            EXPECT_LE(item.y + item.h, area.Height + kSlack);
        }
        // The column sums are checked only for a list table; form-mode reports and reports without
        // a table stop after their page items.
        if (!t.hasTable || t.formMode) continue;
        double width = 0;
        for (const ReportColumn& c : t.columns) width += c.w;
        EXPECT_LE(t.tableX + width, area.Width + kSlack) << "columns " << width << " mm";
        // Example: tableY 40 + header 10 + 8 rows × 8 = 114 mm must not pass area.Height + 0.01.
        EXPECT_LE(t.tableY + t.headerHeight + t.rowsPerPage * t.rowHeight, area.Height + kSlack);
    }
}

TEST(ReportDefinitions, ARenderedPdfHoldsEveryColumnTitleAndFixedText) {
    // The folder is cleared before use, so a PDF from an earlier run cannot be read in place of
    // this one.
    const fs::path dir = fs::temp_directory_path() / "pwmt-report-definitions";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::path& file : Definitions()) {
        const std::string name = file.stem().string();
        SCOPED_TRACE(name);
        const ReportTemplate t = LoadReportTemplate(file.string());
        // A new engine for each definition keeps one report's tables out of the next.
        ReportEngine engine;
        engine.SetProjectFolder(file.parent_path());
        MemTable& table = engine.Table(t.dataset);
        table.Close();
        const std::set<std::string> fields = FieldsRead(t);
        // The table gets exactly the fields the report reads, each 20 wide, and one row of "1",
        // because rendering fails when a field is missing and needs a record to show.
        for (const std::string& f : fields) table.AddField(f, 20);
        table.CreateDataSet();
        const int r = table.Append();
        for (const std::string& f : fields) table.SetValue(r, f, "1");
        engine.SelectReport(name);
        const std::string pdf = (dir / (name + ".pdf")).string();
        engine.RenderPdf(pdf);
        const std::string text = test::PdfReadingText(pdf);
        ASSERT_FALSE(text.empty());

        // Each line of a title as often as the titles hold it (two columns
        // may share a line such as "月数").
        std::map<std::string, int> expected;
        auto expect = [&](const std::string& shown) {
            for (const QString& part : QString::fromStdString(shown).split('\n')) {
                // Spaces are dropped here as they are in flat below, so "月 数" and "月数" compare
                // equal.
                const QString p = part.simplified().remove(' ');
                if (!p.isEmpty()) ++expected[p.toStdString()];
            }
        };
        if (!t.formMode)
            for (const ReportColumn& c : t.columns) expect(c.title);
        // Texts with a placeholder are skipped, because the rendered PDF shows their filled
        // values, not the braces.
        for (const ReportItem& item : t.page)
            if (item.kind == ReportItem::Kind::Text && item.text.find('{') == std::string::npos)
                expect(item.text);
        // A title or text the report wraps in its box still counts as shown.
        std::string flat = text;
        std::erase_if(flat, [](char c) { return c == ' ' || c == '\n'; });
        for (const auto& [part, count] : expected)
            EXPECT_GE(Occurrences(flat, part), count) << part << "\n" << text;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pwmt
