#pragma once
// Printers and the print preview (Qt print support) for the report engine,
// in the module pwmt_report_print: loaded on the first report sent to a
// printer or a preview, so that the program starts without print support.
#include <QPageLayout>
#include <functional>
#include <string>

class QPagedPaintDevice;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace pwmt {

// A report on its way to a printer or the preview.
struct ReportPrintJob {
    QWidget* Parent = nullptr;
    std::string Name;
    int Copies = 1;
    // Prepares the print dialog before it shows.
    std::function<void(QWidget* printDialog)> PrepareDialog;
    // Draws the report on the printer.
    std::function<void(QPrinter& printer)> Render;
    // Writes the report to a PDF file whole, when the print dialog chose a
    // file rather than a printer; throws as the file output does.
    std::function<void(const std::string& path)> RenderPdfFile;
};

struct ReportPrintCalls {
    // Sets the printer to the whole page in the report's layout; the device to paint on.
    QPagedPaintDevice& (*FitPrinter)(QPrinter& printer, const QPageLayout& layout);
    void (*ShowPreviewMaximised)(QPrintPreviewDialog& view);
    // Asks with the print dialog and prints; false when the user cancels.
    bool (*Print)(const ReportPrintJob& job);
    // Shows the preview until the user closes it.
    void (*Preview)(const ReportPrintJob& job);
};

// The module's calls, loading it on the first call; throws ReportError when
// it cannot be loaded.
const ReportPrintCalls& ReportPrinting();

}  // namespace pwmt

// The module's one entry.
extern "C" const pwmt::ReportPrintCalls* pwmt_report_print_calls();
