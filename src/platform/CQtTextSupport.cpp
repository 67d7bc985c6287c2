/*
 * Gives text layout and text painting the same 72 dpi, so that what is measured on LayoutDevice
 * matches what is drawn through Over. The other helpers convert Qt's strings and judge font names
 * and faces.
 */
#include "CQtTextSupport.h"

namespace
{
// 72 dots per inch in the dots per metre that QImage keeps (it rounds the
// inverse back to exactly 72).
constexpr int kDotsPerMetre = 2835;
} // namespace

QImage& QtText::LayoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kDotsPerMetre);
        image.setDotsPerMeterY(kDotsPerMetre);
        return image;
    }();
    return device;
}

QImage QtText::Over(const CTextFont::STarget& target)
{
    if (!target.pPixels || target.nWidth <= 0 || target.nHeight <= 0)
        return QImage();
    const QImage::Format format = target.nBitsPerPixel == 32  ? QImage::Format_ARGB32_Premultiplied
                                  : target.nBitsPerPixel == 8 ? QImage::Format_Alpha8
                                                              : QImage::Format_Invalid;
    if (format == QImage::Format_Invalid)
        return QImage();
    // The image borrows the caller's pixels without copying, so painting writes straight into them
    // and they must outlive it. The row length is passed on because rows may be padded.
    QImage image(static_cast<uchar*>(target.pPixels), target.nWidth, target.nHeight,
                 qsizetype(target.nRowBytes), format);
    // At 72 dpi a 12-point font is 12 pixels high; at 96 dpi it would be 16.
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
    return image;
}

gCString QtText::ToString(const QString& text)
{
    gCString result;
    result.CopySystemString(reinterpret_cast<const char16_t*>(text.utf16()), long(text.size()));
    return result;
}

bool QtText::IsRegularStyle(const QString& style)
{
    static const char* const kRegular[] = {"Regular", "Normal", "Book", "Roman"};
    for (const char* name : kRegular)
        if (style.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return style.isEmpty();
}

QString QtText::PlainFamily(const QString& family)
{
    // Qt's own form, which it reads back the same way.
    const QString trimmed = family.trimmed();
    // In "Nimbus Sans [UKWN]" the last " [" is at 11, and the first 11 characters are the family.
    // Without a bracket the result is -1 and the trimmed name stands.
    const qsizetype open = trimmed.lastIndexOf(QLatin1String(" ["));
    if (open <= 0 || !trimmed.endsWith(u']'))
        return trimmed;
    return trimmed.left(open).trimmed();
}

bool QtText::IsDrawable(const QRawFont& raw)
{
    return raw.isValid() && !raw.fontTable("head").isEmpty();
}

bool QtText::IsDrawable(const QFont& font)
{
    return IsDrawable(QRawFont::fromFont(font));
}
