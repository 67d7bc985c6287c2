#include "CQtImageCodecService.h"

#include <algorithm>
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
#include "CQtTextSupport.h"

using QtText::ToString;

namespace
{
constexpr double kInchesPerMetre = 39.37007874015748;

// The largest painting the program makes: sides below 32768, so that a side
// shifted into 16.16 fixed point still fits 32 bits.
constexpr int64_t kMaxSide = 32767;
// What one layer of 32-bit pixels may take: 2^28 pixels, 1 GB.
constexpr int64_t kMaxPixels = int64_t(1) << 28;
// A picture's pixels may cost this much whatever the file's size; beyond it
// the file must hold at least one byte per kBytesPerFileByte bytes of
// pixels. Real pictures stay far below that ratio (a deflate stream cannot
// pass about 1:1032 per channel byte), while a header a few bytes long that
// declares a huge picture is refused before anything is allocated: a file
// under 64 KB never costs more than 256 MB.
constexpr int64_t kFreePixelBytes = int64_t(256) << 20;
constexpr int64_t kBytesPerFileByte = 4096;
// Qt's own limit for what a decoder allocates, in MB, for formats whose
// size is known only once decoding starts: one layer at 8 bytes a pixel (a
// 16-bit picture decodes into 64-bit pixels).
constexpr int kAllocationLimitMB = int((kMaxPixels * 8) >> 20);
// No text, colour profile or private chunk of a real PNG comes near this.
constexpr uint32_t kMaxAncillaryChunk = uint32_t(16) << 20;

// Whether a picture of that declared size may be decoded from a file of
// that many bytes.
bool Affordable(const QSize& size, uint64_t fileBytes)
{
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide ||
        size.height() > kMaxSide)
        return false;
    const int64_t pixels = int64_t(size.width()) * int64_t(size.height());
    if (pixels > kMaxPixels)
        return false;
    const int64_t bytes = pixels * 4;
    return bytes <= kFreePixelBytes || uint64_t(bytes) / uint64_t(kBytesPerFileByte) <= fileBytes;
}

uint32_t BigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The frame size an MNG file's header declares, which Qt's reader does not
// tell before decoding; invalid when the data is not MNG, empty when its
// header is missing or declares none.
QSize MngFrameSize(const unsigned char* data, uint64_t size)
{
    static const unsigned char kSignature[8] = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        return QSize();
    if (size < 24 || std::memcmp(data + 12, "MHDR", 4) != 0)
        return QSize(0, 0);
    const uint32_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
    if (width > uint32_t(kMaxSide) || height > uint32_t(kMaxSide))
        return QSize(0, 0);
    return QSize(int(width), int(height));
}

// What a GIF file's decoding may allocate: its logical screen, widened to
// every frame's far edge. The decoder allocates and clears the screen
// whatever its frames are, and where the screen declares a side of 0 it
// takes the frames' extent instead, so a file of a few dozen bytes could
// make a picture of a gigabyte before the decoded size was ever seen. The
// frames are found by walking the blocks (each a count of bytes, so the
// walk never passes the data); a real file's frames lie within its screen.
// Invalid when the data is not GIF.
QSize GifExtent(const unsigned char* data, uint64_t size)
{
    if (size < 10 || std::memcmp(data, "GIF8", 4) != 0)
        return QSize();
    int64_t width = data[6] | data[7] << 8, height = data[8] | data[9] << 8;
    const auto word = [data](uint64_t at) { return int64_t(data[at] | data[at + 1] << 8); };
    // A colour table after a packed byte whose top bit says there is one.
    const auto table = [](unsigned char packed) { return packed & 0x80 ? uint64_t(3) << ((packed & 7) + 1) : 0; };
    // Past a chain of sub-blocks: a length byte and that many bytes, until
    // a length of 0.
    const auto skipBlocks = [data, size](uint64_t at)
    {
        while (at < size && data[at] != 0)
            at += uint64_t(data[at]) + 1;
        return at + 1;
    };
    uint64_t at = 13;
    if (size >= 13)
        at += table(data[10]);
    while (at < size)
    {
        const unsigned char introducer = data[at++];
        if (introducer == 0x21)
            at = skipBlocks(at + 1);
        else if (introducer == 0x2C && size - at >= 9)
        {
            width = std::max(width, word(at) + word(at + 4));
            height = std::max(height, word(at + 2) + word(at + 6));
            at += 9 + table(data[at + 8]);
            at = skipBlocks(at + 1);
        }
        else
            break;
    }
    return QSize(int(width), int(height));
}

// PNG data only: false when an ancillary chunk (lower-case first letter:
// texts, profiles, private data) claims more bytes than the file holds or
// than any real picture needs, which the decoder would otherwise allocate
// before finding the data missing. Critical chunks are the decoder's to
// judge.
bool AncillaryChunksFit(const unsigned char* data, uint64_t size)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        return true;
    uint64_t at = 8;
    while (size - at >= 8)
    {
        const uint32_t length = BigEndian32(data + at);
        const unsigned char* type = data + at + 4;
        // Length, type, data and check value.
        const uint64_t whole = 12 + uint64_t(length);
        const bool ancillary = (type[0] & 0x20) != 0;
        if (ancillary && (length > kMaxAncillaryChunk || whole > size - at))
            return false;
        if (std::memcmp(type, "IEND", 4) == 0 || whole > size - at)
            break;
        at += whole;
    }
    return true;
}

// Colours weighted by alpha back to straight ones, truncating: c × 255 / a
// for alpha 1 to 254. Stored pictures were always read this way, so a
// picture read again gives the colours it gave before.
void Unpremultiply(QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            const uint32_t p = row[x], a = p >> 24;
            if (a == 0 || a == 255)
                continue;
            const uint32_t r = ((p >> 16) & 0xFF) * 255 / a, g = ((p >> 8) & 0xFF) * 255 / a,
                           b = (p & 0xFF) * 255 / a;
            row[x] = a << 24 | (r > 255 ? 255 : r) << 16 | (g > 255 ? 255 : g) << 8 |
                     (b > 255 ? 255 : b);
        }
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32);
}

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
    QImageReader::setAllocationLimit(kAllocationLimitMB);
}

long CQtImageCodecService::Decode(const void* data, uint64_t size, CDecodeTarget& target,
                                  SResolution* resolution, int32_t* hasResolution)
{
    if (hasResolution)
        *hasResolution = 0;
    if (!data || size == 0 || size > uint64_t(INT32_MAX))
        return 16;
    if (!AncillaryChunksFit(static_cast<const unsigned char*>(data), size))
        return 16;
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return 16;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    // PNG is Qt's own: named, it is read without asking every image-format
    // plug-in whether it knows the data, which loads each of them (a good
    // part of the program's start, whose pictures are all PNG). The same
    // reader decodes it either way.
    static constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof(kPngSignature) && std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0)
    {
        reader.setFormat(QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
    }
    // The size the header declares, before anything is allocated for it.
    // Any other format that cannot tell it ahead is held by Qt's allocation
    // limit.
    QSize declared = MngFrameSize(static_cast<const unsigned char*>(data), size);
    if (!declared.isValid())
        declared = reader.size();
    if (declared.isValid() && !Affordable(declared, size))
        return 16;
    if (const QSize extent = GifExtent(static_cast<const unsigned char*>(data), size);
        !extent.isEmpty() && !Affordable(extent, size))
        return 16;
    QImage picture = reader.read();
    if (picture.isNull() || !Affordable(picture.size(), size))
        return 16;

    SPixels pixels;
    if (!target.Prepare(picture.width(), picture.height(), pixels) || !pixels.pPixels)
        return 16;
    const QImage::Format format = FormatOf(pixels.nBitsPerPixel, false);
    if (format == QImage::Format_Invalid || pixels.nWidth != picture.width() ||
        pixels.nHeight != picture.height())
        return 16;
    // 32 bits: straight colour; a picture stored weighted by alpha is
    // divided back as the dispatcher always has (see Unpremultiply). Grey has
    // no alpha: a picture with alpha is laid over black first, as drawing it
    // into a grey page would.
    QImage converted;
    const bool premultiplied =
        picture.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
    if (format == QImage::Format_ARGB32 && premultiplied)
    {
        converted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!converted.isNull())
            Unpremultiply(converted);
    }
    else if (format != QImage::Format_ARGB32 && picture.hasAlphaChannel())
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

bool CQtImageCodecService::DeclaredSize(const void* data, uint64_t size, int32_t* width, int32_t* height)
{
    if (!data || size == 0 || size > uint64_t(INT32_MAX) || !width || !height)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t w = 0, h = 0;
    static constexpr unsigned char kMngSignature[8] = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof(kMngSignature) && std::memcmp(bytes, kMngSignature, sizeof(kMngSignature)) == 0)
    {
        if (size < 24 || std::memcmp(bytes + 12, "MHDR", 4) != 0)
            return false;
        w = BigEndian32(bytes + 16);
        h = BigEndian32(bytes + 20);
    }
    else
    {
        QByteArray held = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
        QBuffer buffer(&held);
        if (!buffer.open(QIODevice::ReadOnly))
            return false;
        QImageReader reader(&buffer);
        reader.setAutoTransform(false);
        static constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (size >= sizeof(kPngSignature) && std::memcmp(bytes, kPngSignature, sizeof(kPngSignature)) == 0)
        {
            reader.setFormat(QByteArrayLiteral("png"));
            reader.setAutoDetectImageFormat(false);
        }
        const QSize frame = reader.size();
        if (frame.isValid())
        {
            w = uint64_t(frame.width());
            h = uint64_t(frame.height());
        }
        if (const QSize extent = GifExtent(bytes, size); extent.isValid())
        {
            w = std::max(w, uint64_t(extent.width()));
            h = std::max(h, uint64_t(extent.height()));
        }
    }
    if (w == 0 || h == 0)
        return false;
    *width = int32_t(std::min<uint64_t>(w, INT32_MAX));
    *height = int32_t(std::min<uint64_t>(h, INT32_MAX));
    return true;
}

gCString CQtImageCodecService::MimeTypeOf(const void* data, uint64_t size)
{
    if (!data || size == 0 || size > uint64_t(INT32_MAX))
        return gCString();
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return gCString();
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty())
        return gCString();
    // The first MIME type whose reader is that format, so the answer is a
    // type ReadableTypes lists.
    for (const QByteArray& mime : QImageReader::supportedMimeTypes())
        if (QImageReader::imageFormatsForMimeType(mime).contains(format))
            return ToString(QString::fromLatin1(mime));
    return gCString();
}
