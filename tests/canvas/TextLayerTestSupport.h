#pragma once
// What the text-layer tests share: a painting of 200 × 100 in the canvas
// window (view at (100, 50), unscaled), the headless fonts (every character
// 0.5 × its size wide; at 16 points a line is 16 high, its baseline 12 below
// its top), a clock that moves only when told and an in-memory clipboard,
// and a text layer of the painting's size, not in the stack.
#include <memory>
#include <string>

#include "CHeadlessClipboardService.h"
#include "CHeadlessClockService.h"
#include "CHeadlessFontService.h"
#include "CPaintCellNav.h"
#include "CScopedService.h"
#include "CTextLayer.h"
#include "CanvasTestSupport.h"

class CTextLayerFixture : public CCanvasTest
{
protected:
    void SetUp() override
    {
        PaintingInWindow();
        layer = std::make_unique<CTextLayer>();
        ASSERT_EQ(layer->SetSize(200, 100), 0);
        clock.AdvanceMilliSeconds(1000);
    }

    // Plain text in the default look (16 points, opaque black).
    void Text(const char* text)
    {
        ASSERT_EQ(layer->m_Editor.CRichTextWidget::SetText(gCString(text), 1), 0);
    }

    CPaintCell Cell(int32_t x, int32_t y)
    {
        CPaintCellNav nav(&layer->m_mapPaintCells, nullptr);
        const CPaintCell* c = nav.GetRandomCell(x, y);
        return c ? *c : CPaintCell();
    }

    // Cells with any alpha in the rectangle.
    long Painted(const gCRect& r)
    {
        long n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += Cell(x, y).m_pxColour.A() != 0;
        return n;
    }

    CHeadlessFontService fonts;
    CScopedService<CFontService> m_InstallFonts{&fonts};
    CHeadlessClockService clock{1000000};
    CScopedService<CClockService> m_InstallClock{&clock};
    CHeadlessClipboardService clipboard;
    CScopedService<CClipboardService> m_InstallClipboard{&clipboard};
    std::unique_ptr<CTextLayer> layer;
};
