#pragma once
#include "CBackdropStub.h"
#include "CImNav.h"
#include "CImage.h"

// A root widget that owns its off-screen image and fills it with one colour
// whenever it is resized.
class CImageBackdrop : public CBackdropStub
{
public:
    explicit CImageBackdrop(uint32_t colour = 0xFFFF0000) : m_nColour(colour) {}

    long SetSize(long width, long height, long flag) override
    {
        if (long r = m_Image.SetSize(int32_t(width), int32_t(height)))
            return r;
        m_imBackdrop = &m_Image;
        Fill(m_nColour);
        ++m_nResizes;
        return CBackdropStub::SetSize(width, height, flag);
    }
    void Fill(uint32_t colour)
    {
        m_nColour = colour;
        CImNav nav(&m_Image);
        nav.Fill(CPixel(colour));
    }

    CImage m_Image;
    uint32_t m_nColour;
    int m_nResizes = 0;
};
