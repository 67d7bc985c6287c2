#include "CQtTextFont.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

#include "CFontService.h"
#include "CQtTextLine.h"
#include "CQtTextSupport.h"

namespace
{
// Sizes Qt can draw: none or nonsense gives the default size, and a size
// beyond any screen is held back.
double UsableSize(double size)
{
    if (!(size > 0))
        return CFontService::kDefaultSize;
    return size > 16384 ? 16384 : size;
}

// The characters of a frame: every line end (CR LF as one) a line
// separator, and none at the very end, which would add an empty line.
QString FrameText(const char16_t* text, long count)
{
    QString out;
    out.reserve(qsizetype(count > 0 ? count : 0));
    for (long k = 0; k < count; ++k)
    {
        const char16_t c = text[k];
        if (c == u'\r' || c == u'\n')
        {
            if (c == u'\r' && k + 1 < count && text[k + 1] == u'\n')
                ++k;
            if (k + 1 < count)
                out += QChar(QChar::LineSeparator);
            continue;
        }
        out += QChar(c);
    }
    return out;
}

// Lays the frame out at the width and hands each line to `use`.
template <class Use>
void ForFrameLines(const QFont& font, const char16_t* text, long count, double width, Use use)
{
    const QString characters = FrameText(text, count);
    if (characters.isEmpty())
        return;
    QTextLayout layout(characters, font, &QtText::LayoutDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;)
    {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(QtText::ClampWidth(width));
    }
    layout.endLayout();
    for (int k = 0; k < layout.lineCount(); ++k)
        if (!use(layout.lineAt(k), k))
            break;
}
} // namespace

CQtTextFont::CQtTextFont(const QFont& font, double size)
    : m_pFont(std::make_unique<QFont>(font)), m_rSize(size)
{
    m_pFont->setPointSizeF(UsableSize(size));
    m_pFont->setHintingPreference(QFont::PreferNoHinting);
}

CQtTextFont::~CQtTextFont() = default;

std::unique_ptr<CTextFont> CQtTextFont::Copy(double size) const
{
    return std::unique_ptr<CTextFont>(new CQtTextFont(*m_pFont, size));
}

gCString CQtTextFont::FullName() const
{
    // A face Qt could not find at all is drawn by its box engine, which has
    // no name of its own: the one asked for stands.
    const QRawFont raw = QRawFont::fromFont(*m_pFont);
    const bool found = QtText::IsDrawable(raw);
    QString name = QtText::PlainFamily(found ? raw.familyName() : m_pFont->family());
    if (found && !QtText::IsRegularStyle(raw.styleName()))
        name += u' ' + raw.styleName();
    return QtText::ToString(name);
}

double CQtTextFont::Ascent() const
{
    return QFontMetricsF(*m_pFont, &QtText::LayoutDevice()).ascent();
}

double CQtTextFont::Descent() const
{
    return QFontMetricsF(*m_pFont, &QtText::LayoutDevice()).descent();
}

double CQtTextFont::Leading() const
{
    const double leading = QFontMetricsF(*m_pFont, &QtText::LayoutDevice()).leading();
    return leading > 0 ? leading : 0;
}

std::unique_ptr<CTextLine> CQtTextFont::LayoutLine(const char16_t* text, long count,
                                                   long underline) const
{
    if (count < 0 || count > INT32_MAX || (count > 0 && !text))
        return nullptr;
    return std::unique_ptr<CTextLine>(new CQtTextLine(*m_pFont, text, count, underline));
}

void CQtTextFont::Glyphs(const char16_t* text, long count, uint16_t* glyphs) const
{
    const QRawFont raw = QRawFont::fromFont(*m_pFont);
    for (long k = 0; k < count; ++k)
    {
        glyphs[k] = 0;
        if (!raw.isValid())
            continue;
        const bool pair = QChar::isHighSurrogate(text[k]) && k + 1 < count &&
                          QChar::isLowSurrogate(text[k + 1]);
        quint32 glyph = 0;
        int found = 1;
        if (raw.glyphIndexesForChars(reinterpret_cast<const QChar*>(text + k), pair ? 2 : 1, &glyph,
                                     &found) &&
            found >= 1)
            glyphs[k] = uint16_t(glyph);
        if (pair)
            glyphs[++k] = 0;
    }
}

double CQtTextFont::FrameWidth(const char16_t* text, long count, double constraint) const
{
    double widest = 0;
    ForFrameLines(*m_pFont, text, count, constraint, [&](const QTextLine& line, int) {
        widest = std::max(widest, double(line.naturalTextWidth()));
        return true;
    });
    return widest;
}

long CQtTextFont::FrameLineCount(const char16_t* text, long count, double width) const
{
    long lines = 0;
    ForFrameLines(*m_pFont, text, count, width, [&](const QTextLine&, int) {
        ++lines;
        return true;
    });
    return lines;
}

void CQtTextFont::DrawFrame(const char16_t* text, long count, const STarget& target, double x,
                            double y, double width, double height, uint32_t colour) const
{
    // The pixels above the frame's bottom only: a line that does not end
    // within the frame is cut off there.
    QImage image = QtText::Over(Above(target, y + height));
    if (image.isNull())
        return;
    QPainter painter(&image);
    painter.setPen(QColor::fromRgba(colour));
    const double step = Ascent() + Descent() + Leading();
    ForFrameLines(*m_pFont, text, count, width, [&](const QTextLine& line, int k) {
        const double top = k * step;
        if (top >= height)
            return false;
        line.draw(&painter, QPointF(x, y + top));
        return true;
    });
}
