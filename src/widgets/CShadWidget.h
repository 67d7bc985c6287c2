#pragma once
#include <cstdint>

#include "CCoWidget.h"
#include "CMemBlockT.h"

// A widget whose whole content is a soft shadow band: the client colour
// (opaque black by default) painted with an alpha that falls off as a
// Gaussian towards the edges a location mask chooses. Dialogs mark
// rectangles with four such strips and draw grids with one-pixel ones. It
// is a widget of its own, not an effect.
//
// A negative radius fits the fall-off to the whole width or height (a bell
// over both ends, or a half bell over one); a radius of 0 or more fades
// over 3.5 radii at each chosen end. The tables follow the size and
// settings lazily: they are rebuilt at the next drawing.
class CShadWidget : public CCoWidget
{
public:
    // 'shwg'.
    static constexpr uint32_t kTypeID = 0x73687767;

    // Location bits: the band fades out towards that edge.
    enum : uint32_t
    {
        kTop = 1,
        kBottom = 2,
        kLeft = 4,
        kRight = 8,
    };

    CShadWidget();
    ~CShadWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    [[nodiscard]] static CShadWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CShadWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // The setters mark the tables stale and invalidate the client area.
    virtual uint32_t GetShadowLocation() const { return m_nShadowLocation; }
    virtual long SetShadowLocation(uint32_t mask, long redraw);
    virtual long AddShadowLocation(uint32_t bits, long redraw);
    virtual long ClearShadowLocation(uint32_t bits, long redraw);
    virtual float ShadowRadius() const { return m_rShadowRadius; }
    virtual long SetShadowRadius(float radius, long redraw);
    // Both tables at the widget's size: 0 (tables left stale without an
    // area); 5 without memory.
    virtual long RebuildLUT();

    long SizeChanged() override;
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // 'swrd', 'swst', 'swsb', 'swsl', 'swsr'; every other tag (the effect
    // chunks among them) goes to the colour widget's parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder);

    const CMemBlockT<float>& LUTX() const { return m_aLUTX; }
    const CMemBlockT<float>& LUTY() const { return m_aLUTY; }
    long LUTDirty() const { return m_fLUTDirty; }

private:
    long Changed(long redraw);

    uint32_t m_nShadowLocation = kBottom;
    CMemBlockT<float> m_aLUTX;
    CMemBlockT<float> m_aLUTY;
    int32_t m_fLUTDirty = 1;
    float m_rShadowRadius = -1.0f;
};
