// The module pwmt_report_print: reports to a printer and to the preview.
#include <QAction>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

#include "platform/report/ReportPrinting.h"

namespace pwmt {

namespace {

QPagedPaintDevice& FitPrinter(QPrinter& printer, const QPageLayout& layout) {
    printer.setFullPage(true);
    printer.setPageLayout(layout);
    return printer;
}

void ShowPreviewMaximised(QPrintPreviewDialog& view) {
    // Maximised, with the screen's available area for where no window
    // manager maximises it; pages as wide as the window, so a list is read
    // without zooming.
    const QWidget* anchor = view.parentWidget() ? view.parentWidget()->window() : nullptr;
    QScreen* screen =
        anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen) view.setGeometry(screen->availableGeometry());
    view.setWindowState(view.windowState() | Qt::WindowMaximized);
    // Through the toolbar's own action where there is one, so its buttons
    // show the mode in force.
    if (auto* fitWidth = view.findChild<QAction*>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();
    else if (auto* pages = view.findChild<QPrintPreviewWidget*>())
        pages->setZoomMode(QPrintPreviewWidget::FitToWidth);
}

void Prepare(QPrinter& output, const ReportPrintJob& job) {
    output.setCopyCount(job.Copies);
    output.setDocName(QString::fromStdString(job.Name));
}

bool Print(const ReportPrintJob& job) {
    QPrinter output(QPrinter::HighResolution);
    Prepare(output, job);
    QPrintDialog ask(&output, job.Parent);
    if (job.PrepareDialog) job.PrepareDialog(&ask);
    if (ask.exec() != QDialog::Accepted) return false;
    // A file chosen in the dialog is written whole by the engine, so that a
    // full disk is told and leaves the earlier file.
    if (job.RenderPdfFile && output.outputFormat() == QPrinter::PdfFormat &&
        !output.outputFileName().isEmpty()) {
        job.RenderPdfFile(output.outputFileName().toStdString());
        return true;
    }
    job.Render(output);
    return true;
}

void Preview(const ReportPrintJob& job) {
    QPrinter output(QPrinter::HighResolution);
    Prepare(output, job);
    QPrintPreviewDialog view(&output, job.Parent);
    view.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&view, &QPrintPreviewDialog::paintRequested, &view,
                     [&job](QPrinter* p) { job.Render(*p); });
    ShowPreviewMaximised(view);
    view.exec();
}

}  // namespace

}  // namespace pwmt

extern "C" __attribute__((visibility("default"))) const pwmt::ReportPrintCalls*
pwmt_report_print_calls() {
    static const pwmt::ReportPrintCalls calls = {pwmt::FitPrinter, pwmt::ShowPreviewMaximised,
                                                 pwmt::Print, pwmt::Preview};
    return &calls;
}
