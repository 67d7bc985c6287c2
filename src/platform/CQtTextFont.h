#pragma once
#include <memory>

#include "CTextFont.h"

class QFont;

// A font of Qt's text engine at one size (one point a pixel): a QFont laid
// out by QTextLayout against a 72 dpi device and drawn by a QPainter on a
// QImage over the caller's pixels. Made by CQtFontService. Lines keep a copy
// of the QFont, so they may outlive the font that made them.
//
// This header names no Qt type beyond the forward declaration.
class CQtTextFont : public CTextFont
{
public:
    // Takes the font as it is; its point size is set to `size`.
    CQtTextFont(const QFont& font, double size);
    ~CQtTextFont() override;

    std::unique_ptr<CTextFont> Copy(double size) const override;
    double Size() const override { return m_rSize; }
    gCString FullName() const override;
    double Ascent() const override;
    double Descent() const override;
    double Leading() const override;
    std::unique_ptr<CTextLine> LayoutLine(const char16_t* text, long count,
                                          long underline) const override;
    void Glyphs(const char16_t* text, long count, uint16_t* glyphs) const override;
    double FrameWidth(const char16_t* text, long count, double constraint) const override;
    long FrameLineCount(const char16_t* text, long count, double width) const override;
    void DrawFrame(const char16_t* text, long count, const STarget& target, double x, double y,
                   double width, double height, uint32_t colour) const override;

    const QFont& Font() const { return *m_pFont; }

private:
    std::unique_ptr<QFont> m_pFont;
    double m_rSize = 0;
};
