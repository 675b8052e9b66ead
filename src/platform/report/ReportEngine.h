#pragma once
// The report engine: in-memory tables (ClientDataSet1, 2, 3, 5...), named
// reports from our own definition files (ReportTemplate.h) beside the
// program, string parameters, and output to a PDF file, or to a printer or a
// preview window through Qt print support (loaded with its module on the
// first report sent there).
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/report/MemTable.h"
#include "platform/report/ReportTemplate.h"

class QPageLayout;
class QPagedPaintDevice;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace pwmt {

// Shows a report preview maximised on its screen, pages as wide as the window.
void ShowPreviewMaximised(QPrintPreviewDialog& view);

// The area a report draws on, in millimetres: its paper in its orientation
// less the margin on every side.
struct PrintableArea {
    double Width = 0;
    double Height = 0;
};
PrintableArea PrintableAreaOf(const ReportTemplate& report);

// Reports/ under the program folder when it is there, else beside the executable.
std::filesystem::path ReportFolder();

// The question before a print replaces a file, worded as the print dialog
// words it.
std::string ReplaceFileQuestion(const std::string& path);

// The caption of the window a widget sits in (the business window inside
// the main window, not the main window itself); empty when there is none.
std::string SourceWindowCaption(const QWidget* widget);

class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();

    // The table of that name; made empty (no fields) on first use.
    MemTable& Table(const std::string& name);

    // Where the definition files are; ReportFolder() unless set.
    void SetProjectFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
    // Loads <folder>/<name>.xml; throws ReportError when it is not there.
    void SelectReport(const std::string& name);
    const std::string& SelectedReport() const { return selected_.name; }
    // The selected report's title as the user reads it (its parameters
    // filled in), made fit for a file name: what the print job, the PDF and
    // the proposed file are called.
    std::string DocumentTitle() const;
    // What sets this print apart from other prints of the same title, such
    // as the page of a paged list; goes into the proposed file name.
    void SetFileNameNote(std::string note) { fileNameNote_ = std::move(note); }
    // The file name proposed for the print from the window `from` sits in:
    // the document title, then the window's caption and the note in
    // brackets, so that two lists or two pages with one title do not
    // propose the same file. No extension.
    std::string ProposedFileName(const QWidget* from) const;
    void SetParam(const std::string& name, const std::string& value) { params_[name] = value; }
    std::string Param(const std::string& name) const;
    void SetCopies(int copies) { copies_ = copies; }

    // Pages the selected report makes from the current data.
    int PageCount() const;
    // Writes the selected report as PDF; throws ReportError on failure.
    void RenderPdf(const std::string& path) const;
    void Render(QPrinter& printer) const;

    // Asks where the report goes ("Output Options": printer, preview or
    // file) and sends it there; false when the user cancels. `from` is a
    // widget of the window that prints: the dialogs open over it, and the
    // proposed file name carries its caption. An existing file is replaced
    // only after the user said yes.
    bool Execute(const QWidget* from = nullptr);

private:
    void Paint(QPagedPaintDevice& device) const;
    QPageLayout Layout() const;
    const MemTable* Data() const;

    std::filesystem::path folder_;
    ReportTemplate selected_;
    bool hasReport_ = false;
    std::map<std::string, std::unique_ptr<MemTable>> tables_;
    std::map<std::string, std::string> params_;
    std::string fileNameNote_;
    int copies_ = 1;
};

}  // namespace pwmt
