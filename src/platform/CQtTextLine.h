#pragma once
#include <memory>

#include "CTextLine.h"

class QTextLayout;
class QFont;

// One line laid out by QTextLayout, never wrapped. Line ends lay out as
// characters without width, so that every index keeps its place.
class CQtTextLine : public CTextLine
{
public:
    CQtTextLine(const QFont& font, const char16_t* text, long count, long underline);
    ~CQtTextLine() override;

    double Offset(long index) const override;
    double Ascent() const override;
    double Descent() const override;
    double Width() const override;
    void Draw(const CTextFont::STarget& target, double x, double y, uint32_t colour) const override;

private:
    std::unique_ptr<QTextLayout> m_pLayout;
    long m_nCount = 0;
};
