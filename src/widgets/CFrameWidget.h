#pragma once
#include <cstdint>

#include "CCoWidget.h"
#include "CRegion.h"

// A colour widget that paints a set of frame rectangles in a second colour
// and the rest of its area in its client colour (grid lines, outlines). The
// two regions never overlap: a rectangle added to one is taken out of the
// other. The blend mode is not used. A size change makes the whole area
// client again and, unless auto-clear is off, drops the frame.
class CFrameWidget : public CCoWidget
{
public:
    // 'fmwg'.
    static constexpr uint32_t kTypeID = 0x666D7767;

    CFrameWidget() = default;
    ~CFrameWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    [[nodiscard]] static CFrameWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CFrameWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // Stores the colour and invalidates the client area (also for the same
    // colour).
    virtual long SetRegionColour(CPixel colour, long redraw);
    virtual CPixel GetRegionColour() const { return m_pxRegionColour; }
    virtual long SetAutoClearOnSize(long flag);
    // The rectangle (local coordinates) becomes frame, or client again, and
    // is invalidated. A region failure is answered before anything is
    // invalidated; else 0.
    virtual long AddRect(const gCRect& rect, long redraw);
    virtual long RemoveRect(const gCRect& rect, long redraw);
    // The whole area becomes client again.
    virtual long ClearAll(long redraw);

    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long SizeChanged() override;

    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // 'frcl'; every other tag goes to the colour widget's parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder);

    const CRegion& Frame() const { return m_crFrame; }
    const CRegion& Client() const { return m_crClient; }

protected:
    CPixel m_pxRegionColour = CPixel(0xFF000000u);
    CRegion m_crFrame;
    CRegion m_crClient;
    int32_t m_fAutoClearOnSize = 1;

private:
    // The region's rectangles met by rect, each painted in the colour.
    static long PaintRegion(const CRegion& region, const gCRect& rect, CImage* image, CPixel colour);
    // The rectangle taken out of one region and put into the other, then
    // invalidated.
    long MoveRect(CRegion& from, CRegion& to, const gCRect& rect, long redraw);
    // m_crClient as the whole local rectangle.
    long WholeClient();
};
