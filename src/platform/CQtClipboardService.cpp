#include "CQtClipboardService.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include "gCTrySizing.h"

namespace
{
QClipboard* Clipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}
} // namespace

long CQtClipboardService::Put(const std::vector<SFlavour>& flavours)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return 2;
    auto* data = new QMimeData;
    for (const SFlavour& f : flavours)
        data->setData(
            QString::fromUtf8(f.sType.data(), qsizetype(f.sType.size())),
            QByteArray(reinterpret_cast<const char*>(f.aBytes.data()), qsizetype(f.aBytes.size())));
    clipboard->setMimeData(data, QClipboard::Clipboard); // the clipboard owns it now
    // Under X11 the server refuses the clipboard to a request older than the
    // current owner's; the clipboard then still shows the other program's.
    return clipboard->mimeData(QClipboard::Clipboard) == data ? 0 : 2;
}

long CQtClipboardService::Types(std::vector<std::string>& types)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return 2;
    types.clear();
    if (const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard))
        for (const QString& format : data->formats())
            types.push_back(format.toStdString());
    return 0;
}

long CQtClipboardService::Data(const std::string& type, std::vector<uint8_t>& bytes)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return 2;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    const QString format = QString::fromUtf8(type.data(), qsizetype(type.size()));
    if (!data || !data->hasFormat(format))
        return 2;
    const QByteArray content = data->data(format);
    return gCTrySizing([&] {
        bytes.assign(reinterpret_cast<const uint8_t*>(content.constData()),
                     reinterpret_cast<const uint8_t*>(content.constData()) + content.size());
    });
}

long CQtClipboardService::RenderPDFPage(const void*, uint64_t, CImageCodecService::CDecodeTarget&)
{
    return 10;
}

long CQtClipboardService::WritePDFPage(const CImageCodecService::SPixels& pixels, std::vector<uint8_t>& pdf)
{
    if (!pixels.pPixels || pixels.nBitsPerPixel != 32 || pixels.nWidth <= 0 || pixels.nHeight <= 0 ||
        pixels.nRowBytes < pixels.nWidth * 4)
        return 16;
    // The colours are already multiplied by alpha and the page keeps them so:
    // Qt is told they are straight, so that it stores them as they are.
    const QImage image(static_cast<const uchar*>(pixels.pPixels), pixels.nWidth, pixels.nHeight, pixels.nRowBytes,
                       QImage::Format_ARGB32);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return 16;
        QPdfWriter writer(&buffer);
        // One point a pixel, the page exactly the picture.
        writer.setResolution(72);
        const QPageSize size(QSizeF(pixels.nWidth, pixels.nHeight), QPageSize::Point, QString(),
                             QPageSize::ExactMatch);
        writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            return 16;
        // JPEG would change the colours the page is meant to carry.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.drawImage(QRectF(0, 0, pixels.nWidth, pixels.nHeight), image);
        if (!painter.end())
            return 16;
    }
    if (bytes.isEmpty())
        return 16;
    pdf.assign(reinterpret_cast<const uint8_t*>(bytes.constData()),
               reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
    return 0;
}
