#pragma once
// What the tests of the render effects share: an owner widget of a given
// size, a canvas whose origin lets an effect draw at negative local
// coordinates, and reading its pixels back in local coordinates.
#include <gtest/gtest.h>

#include <cstdint>

#include "CImNav.h"
#include "CImage.h"
#include "CPixel.h"
#include "CWidget.h"

// A plain widget of w × h at (0, 0) that draws nothing itself.
class COwnerWidget : public CWidget
{
public:
    COwnerWidget(int32_t w, int32_t h)
    {
        (void)SetVisibility(1, 0);
        (void)SetSize(w, h, 0);
    }
    uint32_t TypeID() const override { return 0x74736F77; } // 'tsow'
    void SetID(int32_t id) { m_nResourceID = id; }
};

// A w × h image filled with one colour whose local (0, 0) lies at
// (margin, margin) of the image.
class CEffectCanvas
{
public:
    CEffectCanvas(int32_t w, int32_t h, int32_t margin, uint32_t fill = 0xFFFFFFFFu)
        : m_Image(w + 2 * margin, h + 2 * margin), m_nMargin(margin)
    {
        CImNav(&m_Image).Fill(CPixel(fill));
        m_Image.SetOrigin(margin, margin);
    }
    // The pixel at local (x, y).
    uint32_t At(int32_t x, int32_t y)
    {
        m_Image.SetOrigin(0, 0);
        const uint32_t v = CImNav(&m_Image).Row(y + m_nMargin)[x + m_nMargin].Value();
        m_Image.SetOrigin(m_nMargin, m_nMargin);
        return v;
    }
    // The local rectangle the image covers.
    gCRect Whole() const
    {
        return gCRect(-m_nMargin, -m_nMargin, m_Image.GetWidth() - m_nMargin, m_Image.GetHeight() - m_nMargin);
    }
    CImage* Image() { return &m_Image; }

private:
    CImage m_Image;
    int32_t m_nMargin;
};
