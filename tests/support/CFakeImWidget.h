#pragma once
#include <vector>

#include "CImWidgetFace.h"
#include "CImage.h"
#include "gCRect.h"

// An image widget as tests set it up: it shows the image the test sized (or
// none when the test drops it) and records every area it was asked to
// repaint, with the redraw flag, in order.
class CFakeImWidget : public CImWidgetFace
{
public:
    struct CInvalidation
    {
        gCRect m_rcArea;
        long m_fRedraw;
    };

    CFakeImWidget() = default;
    CFakeImWidget(int32_t width, int32_t height)
    {
        (void)m_Image.Create(width, height);
    } // tests check the size

    CImage* Image() override { return m_fNoImage ? nullptr : &m_Image; }
    long InvalidateArea(const gCRect& area, long redraw) override
    {
        m_aInvalidated.push_back({area, redraw});
        return 0;
    }

    CImage m_Image;
    bool m_fNoImage = false;
    std::vector<CInvalidation> m_aInvalidated;
};
