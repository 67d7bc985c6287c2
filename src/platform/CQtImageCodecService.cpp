#include "CQtImageCodecService.h"

#include <cmath>
#include <cstring>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>

namespace
{
constexpr double kInchesPerMetre = 39.37007874015748;

QImage::Format FormatOf(int32_t bitsPerPixel, bool forDrawing)
{
    switch (bitsPerPixel)
    {
    case 32:
        return forDrawing ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    case 16:
        return forDrawing ? QImage::Format_Invalid : QImage::Format_Grayscale16;
    case 8:
        return QImage::Format_Grayscale8;
    default:
        return QImage::Format_Invalid;
    }
}

// A QImage over the caller's pixels, without copying them.
QImage Wrap(const CImageCodecService::SPixels& pixels, QImage::Format format)
{
    return QImage(static_cast<const uchar*>(pixels.pPixels), pixels.nWidth, pixels.nHeight,
                  pixels.nRowBytes, format);
}
gCString ToString(const QString& text)
{
    gCString string;
    string.CopySystemString(reinterpret_cast<const char16_t*>(text.utf16()), long(text.size()));
    return string;
}

std::vector<CImageCodecService::SImageType> Describe(const QList<QByteArray>& mimeTypes)
{
    const QMimeDatabase database;
    std::vector<CImageCodecService::SImageType> types;
    for (const QByteArray& name : mimeTypes)
    {
        CImageCodecService::SImageType type;
        type.csMime = ToString(QString::fromLatin1(name));
        const QMimeType mime = database.mimeTypeForName(QString::fromLatin1(name));
        if (mime.isValid())
        {
            type.csDescription = ToString(mime.comment());
            type.csExtension = ToString(mime.preferredSuffix());
            for (const QString& suffix : mime.suffixes())
                if (suffix != mime.preferredSuffix())
                    type.aOtherExtensions.push_back(ToString(suffix));
        }
        types.push_back(std::move(type));
    }
    return types;
}
} // namespace

CQtImageCodecService::CQtImageCodecService()
{
    QImageReader::setAllocationLimit(4096);
}

long CQtImageCodecService::Decode(const void* data, uint64_t size, CDecodeTarget& target,
                                  SResolution* resolution, int32_t* hasResolution)
{
    if (hasResolution)
        *hasResolution = 0;
    if (!data || size == 0 || size > uint64_t(INT32_MAX))
        return 16;
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return 16;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return 16;

    SPixels pixels;
    if (!target.Prepare(picture.width(), picture.height(), pixels) || !pixels.pPixels)
        return 16;
    const QImage::Format format = FormatOf(pixels.nBitsPerPixel, false);
    if (format == QImage::Format_Invalid || pixels.nWidth != picture.width() ||
        pixels.nHeight != picture.height())
        return 16;
    // 32 bits: straight colour (a premultiplied picture is divided back by
    // Qt). Grey has no alpha: a picture with alpha is laid over black first,
    // as drawing it into a grey page would.
    QImage converted;
    if (format != QImage::Format_ARGB32 && picture.hasAlphaChannel())
    {
        QImage page(picture.size(), format == QImage::Format_Grayscale16 ? QImage::Format_RGBX64
                                                                         : QImage::Format_RGB32);
        page.fill(Qt::black);
        {
            QPainter painter(&page);
            painter.drawImage(0, 0, picture);
        }
        converted = page.convertToFormat(format);
    }
    else
        converted = picture.convertToFormat(format);
    if (converted.isNull())
        return 16;
    const size_t rowBytes = size_t(pixels.nWidth) * size_t(pixels.nBitsPerPixel / 8);
    for (int32_t y = 0; y < pixels.nHeight; ++y)
        std::memcpy(static_cast<unsigned char*>(pixels.pPixels) +
                        size_t(y) * size_t(pixels.nRowBytes),
                    converted.constScanLine(y), rowBytes);

    if (resolution && hasResolution)
    {
        const QImage plain(1, 1, QImage::Format_ARGB32);
        if (picture.dotsPerMeterX() > 0 && picture.dotsPerMeterY() > 0 &&
            (picture.dotsPerMeterX() != plain.dotsPerMeterX() ||
             picture.dotsPerMeterY() != plain.dotsPerMeterY()))
        {
            resolution->rHorizontal = picture.dotsPerMeterX() / kInchesPerMetre;
            resolution->rVertical = picture.dotsPerMeterY() / kInchesPerMetre;
            *hasResolution = 1;
        }
    }
    return 0;
}

long CQtImageCodecService::Encode(const SPixels& pixels, const char* mimeType, int32_t quality,
                                  const SResolution& resolution, CByteSink& sink)
{
    const QImage::Format format = FormatOf(pixels.nBitsPerPixel, false);
    if (!pixels.pPixels || pixels.nWidth <= 0 || pixels.nHeight <= 0 || !mimeType ||
        (format != QImage::Format_ARGB32 && format != QImage::Format_Grayscale8))
        return 16;
    const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(QByteArray(mimeType));
    if (formats.isEmpty())
        return 16;
    QImage image = Wrap(pixels, format);
    if (resolution.rHorizontal > 0 && resolution.rVertical > 0)
    {
        image.setDotsPerMeterX(int(std::lround(resolution.rHorizontal * kInchesPerMetre)));
        image.setDotsPerMeterY(int(std::lround(resolution.rVertical * kInchesPerMetre)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return 16;
    QImageWriter writer(&buffer, formats.first());
    if (quality >= 0)
        writer.setQuality(quality > 100 ? 100 : quality);
    if (!writer.write(image))
        return 16;
    buffer.close();
    return sink.Put(bytes.constData(), uint64_t(bytes.size())) ? 0 : 16;
}

long CQtImageCodecService::DrawImage(void* context, const SPixels& pixels, int32_t x, int32_t y)
{
    auto* painter = static_cast<QPainter*>(context);
    const QImage::Format format = FormatOf(pixels.nBitsPerPixel, true);
    if (!painter || format == QImage::Format_Invalid || !pixels.pPixels)
        return 6;
    painter->drawImage(QPoint(x, y), Wrap(pixels, format));
    return 0;
}

std::vector<CImageCodecService::SImageType> CQtImageCodecService::ReadableTypes()
{
    return Describe(QImageReader::supportedMimeTypes());
}

std::vector<CImageCodecService::SImageType> CQtImageCodecService::WritableTypes()
{
    return Describe(QImageWriter::supportedMimeTypes());
}
