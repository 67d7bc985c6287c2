/*
 * Lays the text out once, in the constructor, and answers every measurement and drawing from that
 * stored layout. Offset turns an index into a distance from the line's start, Width is the Offset
 * of the end, and Draw puts the baseline at y. Without a valid line, measurements are 0 and
 * nothing is drawn.
 */
#include "CQtTextLine.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include "CQtTextSupport.h"

CQtTextLine::CQtTextLine(const QFont& font, const char16_t* text, long count, long underline)
    : m_nCount(count)
{
    QString characters = QtText::ToQString(text, count);
    // A line end inside one line is a character without width, as the
    // platforms that lay a line out whole treat it.
    for (QChar& c : characters)
        if (c == u'\r' || c == u'\n')
            c = QChar(0x200B);
    QFont face(font);
    face.setUnderline(underline != 0);
    m_pLayout = std::make_unique<QTextLayout>(characters, face, &QtText::LayoutDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Unhinted advances: positions the same at every size, as measured.
    option.setUseDesignMetrics(true);
    m_pLayout->setTextOption(option);
    // Keeps the shaped glyphs after endLayout for the later calls to Offset and Draw.
    m_pLayout->setCacheEnabled(true);
    m_pLayout->beginLayout();
    QTextLine line = m_pLayout->createLine();
    if (line.isValid())
        line.setLineWidth(QtText::ClampWidth(CTextFont::kUnlimited));
    m_pLayout->endLayout();
}

CQtTextLine::~CQtTextLine() = default;

double CQtTextLine::Offset(long index) const
{
    const QTextLine line = m_pLayout->lineAt(0);
    if (!line.isValid())
        return 0;
    // Out-of-range indexes go to the nearest end: with 5 characters, -2 reads as 0 and 9 as 5.
    const int at = int(index < 0 ? 0 : index > m_nCount ? m_nCount : index);
    return line.cursorToX(at) - line.cursorToX(0);
}

double CQtTextLine::Ascent() const
{
    const QTextLine line = m_pLayout->lineAt(0);
    return line.isValid() ? line.ascent() : 0;
}

double CQtTextLine::Descent() const
{
    const QTextLine line = m_pLayout->lineAt(0);
    return line.isValid() ? line.descent() : 0;
}

double CQtTextLine::Width() const
{
    return Offset(m_nCount);
}

void CQtTextLine::Draw(const CTextFont::STarget& target, double x, double y, uint32_t colour) const
{
    const QTextLine line = m_pLayout->lineAt(0);
    QImage image = QtText::Over(target);
    if (!line.isValid() || image.isNull())
        return;
    QPainter painter(&image);
    painter.setPen(QColor::fromRgba(colour));
    // QTextLine draws from its top, so the ascent comes off the baseline: y 100 with ascent 12
    // starts at 88. Taking off cursorToX(0) puts index 0 at x, in step with Offset.
    line.draw(&painter, QPointF(x - line.cursorToX(0), y - line.ascent()));
}
