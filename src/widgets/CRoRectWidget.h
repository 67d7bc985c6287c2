#pragma once
#include <cstdint>

#include "CImWidget.h"

// An image widget whose picture it draws itself: a rectangle in the client
// colour with a border of fractional width, an optional title bar (a
// thicker top border) and anti-aliased rounded corners, each corner rounded
// or square by a flag. Panes use it as their background; swatch tiles,
// slider tracks and status icons are drawn with it.
//
// The picture is remade whenever the size changes or a setting is applied
// with rebuild, then kept run-length compressed where that saves memory
// (mostly long runs of equal pixels). It never takes a picture from
// outside: the picture setters do nothing, so the picture is always its
// own.
//
// Corner geometry uses pixel indices: the corner circle's centre lies r
// pixels in from both edges, the fully covered disc has radius r, alpha
// fades to 0 between r and r + 1, and the border ring's inner edge fades
// over one pixel.
class CRoRectWidget : public CImWidget
{
public:
    // 'rrwg'.
    static constexpr uint32_t kTypeID = 0x72727767;

    // Corner flags.
    enum : uint32_t
    {
        kTopLeft = 1,
        kTopRight = 2,
        kBottomLeft = 4,
        kBottomRight = 8,
    };

    CRoRectWidget() = default;
    ~CRoRectWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    [[nodiscard]] static CRoRectWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CRoRectWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // Each setter stores its value; with rebuild the picture is made again
    // and the effects follow it (a failure of either is answered); a visible
    // widget invalidates its client area, and redraw runs the redraw pass.
    // Without rebuild the value shows at the next rebuild.
    virtual float Radius() const { return m_rRadius; }
    virtual long SetRadius(float radius, long rebuild, long redraw);
    virtual float BorderWidth() const { return m_rBorderWidth; }
    virtual long SetBorderWidth(float width, long rebuild, long redraw);
    virtual float TitleBarHeight() const { return m_rTitleBarHeight; }
    virtual long SetTitleBarHeight(float height, long rebuild, long redraw);
    virtual CPixel BorderColour() const { return m_pxBorder; }
    virtual long SetBorderColour(CPixel colour, long rebuild, long redraw);
    virtual uint32_t CornerFlags() const { return m_nCornerFlags; }
    virtual long SetCornerFlags(uint32_t flags, long rebuild, long redraw);
    virtual long AddCornerFlags(uint32_t flags, long rebuild, long redraw);
    virtual long RemoveCornerFlags(uint32_t flags, long rebuild, long redraw);
    virtual long SetClientColour(CPixel colour, long rebuild, long redraw);
    using CCoWidget::SetClientColour;

    // The picture is always the drawn one: these do nothing (0).
    long SetImage(CImage* image, long resize, long redraw) override;
    long SetImageList(gCImageList* list) override;
    long SetImage(long index, long resize, long redraw) override;
    long AdvanceFrame(long resize, long redraw) override;
    // Draws the picture (see the class comment), then compresses it when
    // corners were drawn. 5 when the picture cannot be opened.
    long MakeContents() override;

    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // 'rrad', 'rbwd', 'rtbh', 'rbcl', 'rctl', 'rctr', 'rcbl', 'rcbr'; every
    // other tag goes to the colour widget's parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder);

private:
    long Apply(long rebuild, long redraw);
    void DrawBands(CImNav& nav) const;
    void DrawCorners(CImNav& nav) const;

    float m_rRadius = 20.0f;
    float m_rBorderWidth = 0.0f;
    float m_rTitleBarHeight = 0.0f;
    CPixel m_pxBorder = CPixel(0xFF000000u);
    uint32_t m_nCornerFlags = 15;
};
