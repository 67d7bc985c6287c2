#pragma once
#include <cstdint>

#include "CGaussianPyramid.h"
#include "CImWidget.h"
#include "gCPoint.h"
#include "gCRPoint.h"

// An image widget showing a source picture turned by an angle and scaled
// about the widget's centre. A source shrunk to half size or less is sampled
// from the half-size levels of a Gaussian pyramid, so that it does not
// alias. A changed rectangle of the source redraws only the part of the
// widget it reaches. The angle and the scale have no setters here: by
// default the source is upright with its width fitted to the widget's; a
// subclass that changes them calls SourceContentChanged.
class CRotaterWidget : public CImWidget
{
public:
    // 'rtwg'.
    static constexpr uint32_t kTypeID = 0x72747767;

    CRotaterWidget() = default;
    // Deletes the source unless a pool owns it, and the pyramid's levels.
    ~CRotaterWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    // The source becomes the widget's unless a pool owns it; a compressed
    // one is expanded (its failure answered).
    long SetSourceImage(CImage* source, long redraw);
    // The whole source changed: the pyramid is rebuilt and the picture is
    // resampled at its next drawing.
    long SourceContentChanged(long redraw);
    // Only the rectangle (source coordinates) changed: the part of the
    // widget it reaches is resampled at once unless the whole picture is
    // due anyway.
    long SourceContentChanged(const gCRect& changed, long redraw);
    // The whole picture cleared and resampled; its effects follow.
    long MakeSourceImage();
    // The part of the picture inside rect resampled. 5 when a picture
    // cannot be opened.
    long MakeSourceImage(const gCRect& rect);

    // Source point to widget point, and back (each with a half-pixel
    // offset, so the round trip answers p − (1, 1) at no turn and scale 1).
    gCRPoint UnTranslateR(const gCRPoint& p) const;
    gCRPoint TranslateR(const gCRPoint& w) const;
    gCPoint UnTranslate(const gCPoint& p) const;
    gCPoint Translate(const gCPoint& w) const;

    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long MakeContents() override;

    CImage* Source() const { return m_imSource; }
    long Stale() const { return m_fStale; }
    const CGaussianPyramid& Pyramid() const { return m_Pyramid; }

protected:
    // The source's magnification in the picture: the width fitted, times
    // the scale.
    float Magnification() const;

    CImage* m_imSource = nullptr;
    int32_t m_fStale = 1;
    float m_rAngle = 0.0f;
    float m_rScale = 1.0f;
    CGaussianPyramid m_Pyramid;
};
