#include "CQtPrintService.h"

#include <QApplication>
#include <QImage>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "CQtWindowStacking.h"

CQtPrintService::CQtPrintService() = default;
CQtPrintService::~CQtPrintService() = default;

long CQtPrintService::Initialise()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 24;
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_pPrinter->isValid() ? 0 : 24;
}

long CQtPrintService::PageSetup()
{
    if (!m_pPrinter)
        return 24;
    // As the file dialogs: no parent that may go while it runs, over every
    // palette with the keyboard.
    QPageSetupDialog dialog(m_pPrinter.get(), nullptr);
    CQtWindowStacking::PrepareDialog(dialog);
    (void)dialog.exec(); // accepted or not, the printer keeps what it holds
    return 0;
}

long CQtPrintService::PrintDialog()
{
    if (!m_pPrinter)
        return 24;
    if (!m_csOutputFile.isEmpty())
    {
        m_pPrinter->setOutputFormat(QPrinter::PdfFormat);
        m_pPrinter->setOutputFileName(m_csOutputFile);
        return 1;
    }
    QPrintDialog dialog(m_pPrinter.get(), nullptr);
    CQtWindowStacking::PrepareDialog(dialog);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

gCRRect CQtPrintService::PageRect()
{
    if (!m_pPrinter)
        return gCRRect();
    const QRectF area = m_pPrinter->pageLayout().paintRect(QPageLayout::Point);
    return gCRRect(0.0f, 0.0f, float(area.width()), float(area.height()));
}

long CQtPrintService::PrintPage(const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPixels,
                                const gCRRect& onPage)
{
    if (!m_pPrinter || !pixels || width <= 0 || height <= 0 || rowPixels < width)
        return 24;
    // The pixels are wrapped, not copied: the picture outlives the page.
    const QImage picture(reinterpret_cast<const uchar*>(pixels), width, height,
                         qsizetype(rowPixels) * qsizetype(sizeof(uint32_t)), QImage::Format_ARGB32);
    QPainter painter;
    if (!painter.begin(m_pPrinter.get()))
        return 24;
    // The painter counts in the printer's dots from the printable area's
    // corner; the rectangle is in points.
    const double dotsAPoint = double(m_pPrinter->resolution()) / 72.0;
    painter.scale(dotsAPoint, dotsAPoint);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(onPage.left, onPage.top, onPage.Width(), onPage.Height()), picture);
    return painter.end() ? 0 : 24;
}
