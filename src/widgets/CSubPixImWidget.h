#pragma once
#include <cstdint>

#include "CImWidget.h"
#include "gCRPoint.h"

// An image widget placed at a fractional position, so that a picture can
// glide by less than a pixel per step. The widget itself sits at the
// truncated position; its picture, one pixel wider and taller than the
// source, is the source shifted right and down by the fractional parts.
// Every placement rebuilds the picture, even one that keeps the integer
// position.
//
// The real setters and the integer ones share names; call them with float
// or long arguments, not plain int literals.
class CSubPixImWidget : public CImWidget
{
public:
    // 'sbwg'.
    static constexpr uint32_t kTypeID = 0x73627767;

    CSubPixImWidget() = default;
    // Deletes the source unless a pool owns it.
    ~CSubPixImWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    virtual long SetPosition(float x, float y, long redraw);
    virtual long SetPosition(const gCRPoint& position, long redraw);
    virtual long SetXPos(float x, long redraw);
    virtual long SetYPos(float y, long redraw);
    virtual long MoveRelative(float dx, float dy, long redraw);
    virtual long MoveRelative(const gCRPoint& delta, long redraw);

    // The integer placements go through the real ones.
    long SetPosition(long x, long y, long redraw) override;
    long SetPosition(const gCPoint& point, long redraw) override;
    long SetXPos(long x, long redraw) override;
    long SetYPos(long y, long redraw) override;
    long MoveRelative(long dx, long dy, long redraw) override;
    long MoveRelative(const gCPoint& by, long redraw) override;

    // The picture is one pixel larger than the size asked for.
    long SetSize(long width, long height, long redraw) override;
    using CImWidget::SetSize;
    // The source's size plus one; 0 without a source.
    long ResizeAroundImage(long redraw) override;
    // Makes or sizes the picture, then always rebuilds it.
    long SizeChanged() override;
    // The image becomes the source, expanded when compressed (the
    // expansion's code answered, the source kept), and stretched to the
    // widget's size when stretching on set is on.
    long SetImage(CImage* image, long resize, long redraw) override;
    using CImWidget::SetImage;
    // The source shifted by the fractions of the position. 0 without a
    // source; 5 when a picture cannot be opened.
    long MakeContents() override;

    float XPos() const { return m_rXPos; }
    float YPos() const { return m_rYPos; }
    CImage* Source() const { return m_imSource; }

protected:
    float m_rXPos = 0.0f;
    float m_rYPos = 0.0f;
    CImage* m_imSource = nullptr;

private:
    // Places the widget at the truncated position through the base
    // operation, after making the size look changed so that SizeChanged
    // rebuilds the picture for the new fractions (the setters of one axis
    // do the same with that axis's base setter).
    long PlaceAt(long redraw);
    void DropSource();
};
