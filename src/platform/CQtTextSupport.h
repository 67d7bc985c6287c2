#pragma once
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QString>

#include "CTextFont.h"
#include "gCString.h"

// What the Qt text classes share: the 72 dpi device that makes one point one
// pixel, painters over the caller's pixels, and how families are named and
// told drawable.
namespace QtText
{
// A 1 × 1 image of 72 dpi, made on first use (after the Qt application).
QImage& LayoutDevice();

// A QImage over the target's pixels at 72 dpi, in the target's format:
// premultiplied ARGB for 32 bits, alpha for 8 (coverage); a null image for
// any other target.
QImage Over(const CTextFont::STarget& target);

// Characters as Qt lays them out: every unit kept.
inline QString ToQString(const char16_t* text, long count)
{
    return count > 0 ? QString(reinterpret_cast<const QChar*>(text), qsizetype(count)) : QString();
}

// Text from Qt, in composed form as all text from the system.
gCString ToString(const QString& text);
inline QString ToQString(const gCString& text)
{
    return ToQString(text.c_str(), text.GetLength());
}

// The style names of a family's plain face: "Regular", "Normal", "Book",
// "Roman" (any case) or none.
bool IsRegularStyle(const QString& style);

// A family as Qt names it when several foundries make it ("Nimbus Sans
// [UKWN]"), without the foundry; any other name as it is.
QString PlainFamily(const QString& family);

// Whether the face is one Qt lays out and draws soundly: a TrueType or
// OpenType face, which has font tables; Type 1 faces have none.
bool IsDrawable(const QRawFont& raw);
// The same for the face Qt resolves the font to.
bool IsDrawable(const QFont& font);

// Qt's fixed-point layout overflows far below the largest real.
inline double ClampWidth(double width)
{
    return width > 1.0e6 ? 1.0e6 : width < 0 ? 0 : width;
}
} // namespace QtText
