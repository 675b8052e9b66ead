/*
 * Holds named MemTables, string parameters and one selected report template loaded from an XML
 * file, and turns them into pages: PageCount decides how many, and Paint draws page items and an
 * optional paged table, expanding {…} placeholders from the data. Output goes either to a PDF
 * built in memory and written whole (RenderPdf), to a fitted QPrinter (Render), or through the
 * Execute dialog that picks printer, preview or file. SelectReport must come before any output,
 * and the table named by the template's dataset must already exist through Table(name), or Data
 * throws.
 */
#include "platform/report/ReportEngine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>

#include "foundation/FileNames.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "foundation/WholeFile.h"
#include "foundation/ui/DownloadFolder.h"
#include "platform/report/ReportPrinting.h"

namespace pwmt {

std::filesystem::path ReportFolder() {
    std::error_code ec;
    const auto own = ProgramPath("Reports");
    // An error while checking counts as no folder, and the executable's own directory is used.
    if (std::filesystem::is_directory(own, ec)) return own;
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Reports";
}

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

MemTable& ReportEngine::Table(const std::string& name) {
    // The first lookup inserts an empty pointer that is filled here; the returned reference stays
    // valid as other tables are added, because each table lives in its own unique_ptr.
    auto& t = tables_[name];
    if (!t) t = std::make_unique<MemTable>(name);
    return *t;
}

void ReportEngine::SelectReport(const std::string& name) {
    // A folder set through SetProjectFolder takes the place of ReportFolder().
    const auto folder = folder_.empty() ? ReportFolder() : folder_;
    // Report names are plain words; nothing else may reach the file system.
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos)
        throw ReportError("bad report name: " + name);
    // If loading throws, both selected_ and hasReport_ keep their earlier values.
    selected_ = LoadReportTemplate((folder / (name + ".xml")).string());
    hasReport_ = true;
}

std::string ReportEngine::Param(const std::string& name) const {
    auto it = params_.find(name);
    return it == params_.end() ? std::string() : it->second;
}

const MemTable* ReportEngine::Data() const {
    // A report without a dataset draws no fields; a named dataset is looked up by exact map key,
    // unlike field names, and a missing one throws.
    if (selected_.dataset.empty()) return nullptr;
    auto it = tables_.find(selected_.dataset);
    if (it == tables_.end())
        throw ReportError("report " + selected_.name + " needs table " + selected_.dataset);
    return it->second.get();
}

int ReportEngine::PageCount() const {
    if (!hasReport_) throw ReportError("no report selected");
    const MemTable* data = Data();
    const int records = data ? data->RecordCount() : 0;
    // Form mode prints one page per record, and a single page even when there is no record.
    if (selected_.formMode) return std::max(records, 1);
    if (!selected_.hasTable) return 1;
    // Rounds up: 45 records at 20 rows per page give (45+19)/20 = 3 pages, and 0 records still
    // give 1 page.
    return std::max(1, (records + selected_.rowsPerPage - 1) / selected_.rowsPerPage);
}

namespace {

// Replaces {field}, {param:name}, {page}, {pages}; "{{" is a brace.
std::string Expand(const std::string& text, const MemTable* data, int record,
                   const std::map<std::string, std::string>& params, int page, int pages) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        // "{{" gives a literal '{'; a lone '}' needs no escape because only '{' starts a key.
        if (i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        const size_t end = text.find('}', i);
        if (end == std::string::npos) throw ReportError("unclosed { in report text: " + text);
        // Example: "第{page}/{pages}页" on page 2 of 3 becomes "第2/3页".
        const std::string key = text.substr(i + 1, end - i - 1);
        i = end;
        if (key == "page") {
            out += std::to_string(page);
        } else if (key == "pages") {
            out += std::to_string(pages);
        } else if (key.rfind("param:", 0) == 0) {
            auto it = params.find(key.substr(6));
            // An unset parameter expands to nothing rather than failing.
            if (it != params.end()) out += it->second;
        } else {
            // An unknown field throws even when the record is out of range, so a wrong template
            // shows on every page; a known field with record -1 or past the end expands empty.
            if (!data || !data->HasField(key))
                throw ReportError("report reads a field it has not: " + key);
            if (record >= 0 && record < data->RecordCount()) out += data->Value(record, key);
        }
    }
    return out;
}

int QtAlign(int h, int v) {
    // A negative value means left (or top), a positive one right (or bottom), and zero centres.
    int f = h < 0 ? Qt::AlignLeft : h > 0 ? Qt::AlignRight : Qt::AlignHCenter;
    f |= v < 0 ? Qt::AlignTop : v > 0 ? Qt::AlignBottom : Qt::AlignVCenter;
    return f;
}

QPageSize PaperSize(const std::string& paper) {
    if (paper == "A3") return QPageSize(QPageSize::A3);
    if (paper == "B5") return QPageSize(QPageSize::B5);
    if (paper == "Letter") return QPageSize(QPageSize::Letter);
    // Any other paper name, including an empty one, falls back to A4.
    return QPageSize(QPageSize::A4);
}

}  // namespace

PrintableArea PrintableAreaOf(const ReportTemplate& report) {
    // Example: A4 is 210×297 mm, landscape makes it 297×210, and a 10 mm margin leaves 277×190.
    QSizeF paper = PaperSize(report.paper).size(QPageSize::Millimeter);
    if (report.landscape) paper.transpose();
    return {paper.width() - 2 * report.margin, paper.height() - 2 * report.margin};
}

void ReportEngine::Paint(QPagedPaintDevice& device) const {
    const MemTable* data = Data();
    const int pages = PageCount();
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError("cannot open the output of report " + selected_.name);
    // Every template coordinate is in millimetres from the margin: rect adds m and then scales by
    // k, which is about 47.24 at 1200 dpi.
    const double k = device.logicalDpiX() / 25.4;  // device units per millimetre
    const double m = selected_.margin;
    auto rect = [&](double x, double y, double w, double h) {
        return QRectF((x + m) * k, (y + m) * k, w * k, h * k);
    };
    auto font = [&](double size, bool bold) {
        QFont f(QString::fromStdString(selected_.font));
        f.setPointSizeF(size > 0 ? size : selected_.size);
        f.setBold(bold);
        return f;
    };
    auto pen = [&](double width) {
        QPen p(Qt::black);
        p.setWidthF(width * k);
        return p;
    };
    for (int page = 1; page <= pages; ++page) {
        // newPage only goes between pages, so no blank page is added at the start.
        if (page > 1) device.newPage();
        // In form mode page n shows record n-1; otherwise record -1 makes field references in page
        // items expand empty.
        const int formRecord = selected_.formMode ? page - 1 : -1;
        for (const auto& it : selected_.page) {
            painter.setPen(pen(it.lineWidth));
            switch (it.kind) {
                case ReportItem::Kind::Line:
                    // A line takes w and h as the end point, not as a width and height.
                    painter.drawLine(QPointF((it.x + m) * k, (it.y + m) * k),
                                     QPointF((it.w + m) * k, (it.h + m) * k));
                    break;
                case ReportItem::Kind::Box: painter.drawRect(rect(it.x, it.y, it.w, it.h)); break;
                case ReportItem::Kind::Text: {
                    const QRectF r = rect(it.x, it.y, it.w, it.h);
                    if (it.border) painter.drawRect(r);
                    painter.setFont(font(it.size, it.bold));
                    const auto text = Expand(it.text, data, formRecord, params_, page, pages);
                    painter.drawText(
                        r.adjusted(0.5 * k, 0, -0.5 * k, 0),
                        QtAlign(it.align, it.valign) | (it.wrap ? Qt::TextWordWrap : 0),
                        QString::fromStdString(text));
                    break;
                }
            }
        }
        // The table is drawn only in list mode: a bold header row at tableX/tableY with 0.2 mm
        // lines, then the rows below it.
        if (selected_.hasTable && !selected_.formMode) {
            painter.setPen(pen(0.2));
            double x = selected_.tableX;
            const double y = selected_.tableY;
            painter.setFont(font(selected_.tableSize, true));
            for (const auto& c : selected_.columns) {
                const QRectF r = rect(x, y, c.w, selected_.headerHeight);
                painter.drawRect(r);
                painter.drawText(r.adjusted(0.3 * k, 0, -0.3 * k, 0),
                                 Qt::AlignCenter | Qt::TextWordWrap,
                                 QString::fromStdString(c.title));
                x += c.w;
            }
            painter.setFont(font(selected_.tableSize, false));
            // Example: page 2 at 20 rows per page starts at record 20.
            const int first = (page - 1) * selected_.rowsPerPage;
            for (int row = 0; row < selected_.rowsPerPage; ++row) {
                const int record = first + row;
                // Rows stop when the data runs out, so the last page is partly filled and no empty
                // rows are drawn.
                if (!data || record >= data->RecordCount()) break;
                x = selected_.tableX;
                const double ry = y + selected_.headerHeight + row * selected_.rowHeight;
                for (const auto& c : selected_.columns) {
                    const QRectF r = rect(x, ry, c.w, selected_.rowHeight);
                    painter.drawRect(r);
                    const auto text = Expand(c.text, data, record, params_, page, pages);
                    painter.drawText(r.adjusted(0.5 * k, 0, -0.5 * k, 0),
                                     QtAlign(c.align, 0) | Qt::TextWordWrap,
                                     QString::fromStdString(text));
                    x += c.w;
                }
            }
        }
    }
    painter.end();
}

namespace {
// A file name: no folder separators, no control characters, nothing a
// Windows share refuses.
std::string FitForFileName(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("/\\:*?\"<>|", c)) c = '_';
    return text;
}
}  // namespace

std::string ReportEngine::DocumentTitle() const {
    // The title is expanded with no data, so a field reference in it throws, and {page}/{pages}
    // become 0.
    const std::string title = FitForFileName(Trim(Expand(
        selected_.title.empty() ? selected_.name : selected_.title, nullptr, -1, params_, 0, 0)));
    // A title that ends up empty, "." or ".." falls back to the report's name.
    return title.empty() || title == "." || title == ".." ? selected_.name : title;
}

std::string SourceWindowCaption(const QWidget* widget) {
    // Walks up through the parents: it stops at a QMainWindow without reading its caption, and at
    // the first other top-level window after reading its own.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // The main window's caption names the program, not the print.
        if (qobject_cast<const QMainWindow*>(w)) break;
        const std::string caption = Trim(w->windowTitle().toStdString());
        if (!caption.empty()) return caption;
        if (w->isWindow()) break;
    }
    return {};
}

std::string ReportEngine::ProposedFileName(const QWidget* from) const {
    const std::string title = DocumentTitle();
    std::string note;
    const std::string caption = SourceWindowCaption(from);
    // The caption is skipped when the title already holds it; example: title "A", caption "B" and
    // note "第2页" give "A（B 第2页）".
    if (!caption.empty() && title.find(caption) == std::string::npos) note = caption;
    const std::string own = Trim(fileNameNote_);
    if (!own.empty()) note += (note.empty() ? "" : " ") + own;
    if (note.empty()) return title;
    return title + FitForFileName("（" + note + "）");
}

std::string ReplaceFileQuestion(const std::string& path) {
    return ShownFileName(path) + " 已存在。\n您想要覆盖它吗？";
}

void ReportEngine::RenderPdf(const std::string& path) const {
    if (!hasReport_) throw ReportError("no report selected");
    // Its result is not needed; it throws for a missing table before any bytes are made.
    PageCount();  // checks the table before a file is made
    // Made in memory and written whole beside the target, then renamed over
    // it: a failure at any write (a full disk, also for a PDF small enough
    // to sit in a write buffer) is told and leaves the file that was there.
    QByteArray bytes;
    {
        // The buffer and the writer are destroyed at the closing brace, before bytes is handed on.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromStdString(DocumentTitle()));
        writer.setCreator(QStringLiteral("PWMT"));
        writer.setPageLayout(Layout());
        Paint(writer);
    }
    try {
        WriteWholeFile(path,
                       std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const EFileWriteError& e) {
        // The failure is logged with its path, and the caller gets the clerk's wording as a
        // ReportError.
        TUtilLog::LogErrorQuietly("ReportEngine", "RenderPdf", e.what(), path);
        throw ReportError(e.ClerkText());
    }
}

QPageLayout ReportEngine::Layout() const {
    // Margins are zero because Paint adds the template's margin itself.
    return QPageLayout(PaperSize(selected_.paper),
                       selected_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

void ReportEngine::Render(QPrinter& printer) const {
    if (!hasReport_) throw ReportError("no report selected");
    // The printer is fitted to the report's paper and orientation before drawing.
    Paint(ReportPrinting().FitPrinter(printer, Layout()));
}

void ShowPreviewMaximised(QPrintPreviewDialog& view) {
    ReportPrinting().ShowPreviewMaximised(view);
}

bool ReportEngine::Execute(const QWidget* from) {
    if (!hasReport_) throw ReportError("no report selected");
    // Checks the data before the dialog opens, so a missing table never reaches the user as a
    // choice.
    PageCount();
    QWidget* parent = from ? from->window() : nullptr;
    const std::string proposed = ProposedFileName(from);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ReportOutputOptions"));
    dialog.setWindowTitle(QStringLiteral("输出选项"));
    auto* printer = new QRadioButton(QStringLiteral("打印机"), &dialog);
    printer->setObjectName(QStringLiteral("rbPrinter"));
    auto* preview = new QRadioButton(QStringLiteral("预览"), &dialog);
    preview->setObjectName(QStringLiteral("rbPreview"));
    auto* file = new QRadioButton(QStringLiteral("文件"), &dialog);
    file->setObjectName(QStringLiteral("rbFile"));
    // Preview is the choice preselected each time.
    preview->setChecked(true);
    auto* fileName = new QLineEdit(&dialog);
    fileName->setObjectName(QStringLiteral("edtFileName"));
    // A file goes to the download folder unless the user names another.
    fileName->setText(QString::fromStdString(InDownloadFolder(proposed + ".pdf")));
    // Room for the whole proposed name.
    fileName->setMinimumWidth(
        fileName->fontMetrics().horizontalAdvance(fileName->text() + QStringLiteral("MMMM")));
    // The save dialog asks itself before it names an existing file; that
    // answer stands while the name is unchanged.
    std::string confirmed;
    auto* browse = new QPushButton(QStringLiteral("..."), &dialog);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const std::optional<std::string> chosen = CurrentPrompter().SaveFileName(
            "", "", InDownloadFolder(Trim(fileName->text().toStdString())), "PDF (*.pdf)");
        if (chosen) {
            fileName->setText(QString::fromStdString(*chosen));
            file->setChecked(true);
            // A name picked here was already confirmed in the save dialog, so OK will not ask
            // about it again.
            confirmed = *chosen;
        }
    });
    auto* copies = new QSpinBox(&dialog);
    copies->setObjectName(QStringLiteral("spnCopies"));
    copies->setRange(1, 99);
    // QSpinBox clamps a copies_ value outside 1–99.
    copies->setValue(copies_);
    auto target = [&] { return InDownloadFolder(Trim(fileName->text().toStdString())); };
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // An existing file is replaced only when the user says so; "no"
        // leaves it and the dialog stays for another name.
        if (file->isChecked() && !Trim(fileName->text().toStdString()).empty()) {
            const std::string path = target();
            std::error_code ec;
            // Example: a file picked with "..." and then renamed by typing no longer equals
            // confirmed, so OK asks again if the new file exists.
            if (path != confirmed && std::filesystem::exists(std::filesystem::u8path(path), ec) &&
                !CurrentPrompter().QuestionDefaultNo("系统提示", ReplaceFileQuestion(path)))
                return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(printer);
    layout->addWidget(preview);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file);
    fileRow->addWidget(fileName, 1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(new QLabel(QStringLiteral("份数"), &dialog));
    copiesRow->addWidget(copies);
    layout->addLayout(copiesRow);
    layout->addWidget(buttons);
    // A cancel leaves copies_ as it was; only OK stores the spin box's value.
    if (dialog.exec() != QDialog::Accepted) return false;
    copies_ = copies->value();

    if (file->isChecked()) {
        const std::string typed = Trim(fileName->text().toStdString());
        // OK is allowed with an empty name, because the check above skips it, so an empty name
        // fails here, after the dialog has closed.
        if (typed.empty()) throw ReportError("no file name for the report");
        RenderPdf(target());
        return true;
    }
    // Printers and the preview come with print support, loaded here.
    ReportPrintJob job;
    job.Parent = parent;
    job.Name = DocumentTitle();
    job.Copies = copies_;
    // Both callbacks capture this; the job is used only inside this call, while the engine is
    // alive.
    job.Render = [this](QPrinter& p) { Render(p); };
    job.RenderPdfFile = [this](const std::string& path) { RenderPdf(path); };
    if (printer->isChecked()) {
        // Qt's print dialog asks itself before it prints over a file.
        job.PrepareDialog = [proposed](QWidget* ask) {
            ProposePrintFileInDownloadFolder(ask, proposed);
        };
        // Gives false when the user cancels Qt's print dialog.
        return ReportPrinting().Print(job);
    }
    // A preview counts as sent, whatever the user then does in it.
    ReportPrinting().Preview(job);
    return true;
}

}  // namespace pwmt
