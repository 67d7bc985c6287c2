/*
 * Wraps Qt's printer, its dialogs and the drawing of a page in a table of plain functions, handed
 * out by the one exported function. The caller holds the printer from NewPrinter until
 * DeletePrinter and passes it to each call between.
 */
#include <QImage>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "SPrintModule.h"

namespace
{
QPrinter* NewPrinter()
{
    return new QPrinter(QPrinter::HighResolution);
}

void DeletePrinter(QPrinter* printer)
{
    delete printer;
}

bool IsValid(QPrinter* printer)
{
    return printer->isValid();
}

bool PageSetup(QPrinter* printer, void (*prepare)(QWidget&))
{
    // No parent that may go while it runs.
    QPageSetupDialog dialog(printer, nullptr);
    prepare(dialog);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintDialog(QPrinter* printer, void (*prepare)(QWidget&))
{
    QPrintDialog dialog(printer, nullptr);
    prepare(dialog);
    return dialog.exec() == QDialog::Accepted;
}

void PrintToFile(QPrinter* printer, const QString& path)
{
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
}

QRectF PaintRect(QPrinter* printer)
{
    // This corner lies in from the page's edge by the margins, while PrintPage counts from the
    // corner itself, so a picture filling the area starts at 0, 0.
    return printer->pageLayout().paintRect(QPageLayout::Point);
}

bool PrintPage(QPrinter* printer, const QImage& picture, const QRectF& onPage)
{
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // The painter counts in the printer's dots from the printable area's
    // corner; the rectangle is in points.
    const double dotsAPoint = double(printer->resolution()) / 72.0;
    // At 600 dots an inch the scale is 8.33, so 72 points cover 600 dots.
    painter.scale(dotsAPoint, dotsAPoint);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(onPage, picture);
    return painter.end();
}

constexpr SPrintModule kModule{kPrintModuleVersion, &NewPrinter, &DeletePrinter, &IsValid,  &PageSetup,
                               &PrintDialog,        &PrintToFile, &PaintRect,    &PrintPage};
} // namespace

extern "C" __attribute__((visibility("default"))) const SPrintModule* PigmoraPrintModule()
{
    return &kModule;
}
