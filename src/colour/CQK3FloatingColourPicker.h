#pragma once
#include <cstdint>

#include "CColourHi.h"
#include "CQK3Pane.h"
#include "gCPoint.h"

class CCoWidget;
class CImWidget;
class CXFormWidget;

// The small picker that pops up under the pointer while the button is
// held: a hue ring over four fifths of the turn (the fifth round the bottom
// open), a lightness and saturation diamond for the ring's hue, and two
// swatches in the ring's gap, the colour it started with (under the pointer
// when it opens) and the colour picked so far. Moving the pointer over it
// picks; releasing the button reports the colour to whoever opened it.
// Shift freezes the colour while it is held and picks at once when let go;
// Escape puts the picker away without reporting anything.
//
// Opened by "CID_TriggerFloatingColour" with the address of the start
// colour; the colour is reported as msgFloatingColourChosen with the
// receiver itself as the data (the UI manager, asked by no one else, makes
// it the main colour). Interface thread only; the pick is a nested modal
// loop that waits on events.
class CQK3FloatingColourPicker : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 122200;
    // Widgets of the pane's resource.
    static constexpr int32_t kRingID = 122210;
    static constexpr int32_t kDiamondID = 122212;
    static constexpr int32_t kStartSwatchID = 122230;
    static constexpr int32_t kNewSwatchID = 122231;
    // The panel picture.
    static constexpr int32_t kPanelImage = 122201;
    // The ring picture's centre, and where the triangle pointer turns: the
    // ring's centre in the control root, the ring placed 10 pixels in.
    static constexpr double kRingCentre = 120.0;
    static constexpr double kPointerCentre = 130.0;
    static constexpr double kPointerRadius = 117.0;
    // Points up to this far beyond the diamond's edge still pick on it.
    static constexpr double kEdgeReach = 3.0;
    // The key that puts the picker away.
    static constexpr uint32_t kEscapeKey = 27;

    CQK3FloatingColourPicker();
    ~CQK3FloatingColourPicker() override = default;

    long LocalSetup(int64_t) override;
    long UpdatePlatterContents() override { return 0; }
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    // The value is the address of the start colour; 6 for none.
    long PrepareForShow(long, long, int64_t value) override;
    // Reports the colour unless the value is non-zero.
    long PrepareForHide(long, long, int64_t value) override;
    long DoPostShowOperations() override;
    long TargetOpacityReached() override;

    // The modal pick: follows the pointer until the button is released
    // (the colour is reported), Escape is pressed (nothing is), or the
    // platform lets the button go because the pointer's grab was lost. 0.
    long DoSampleLoop();
    // One moved point of the pick, in desktop coordinates: the ring, the
    // start swatch and the diamond tried in that order.
    void SamplePoint(gCPoint desktop);
    long RenderDiamondColourPicker(long redraw);
    long PositionIndicators(long redraw);

    // The hue of a point of the ring at the offset from its centre: the
    // turn from straight down (0.25 to the right) with the open fifth
    // round the bottom taken out, so that hue 0 lies just right of the
    // gap and 1 just left of it.
    static float RingHue(double dx, double dy);

    const CColourHi::CColourPoint& StartColour() const { return m_colStart; }
    const CColourHi::CColourPoint& CurrentColour() const { return m_colCurrent; }
    CImWidget* Diamond() const { return m_pDiamond; }
    CImWidget* HueRing() const { return m_pHueRing; }
    CCoWidget* StartSwatch() const { return m_pStartSwatch; }
    CCoWidget* NewSwatch() const { return m_pNewSwatch; }
    CImWidget* CircleIndicator() const { return m_pCircleIndicator; }
    CXFormWidget* Triangle() const { return m_pTriangle; }

protected:
    // The steps of LocalSetup.
    long CopyPanelPicture();
    void DressRing();
    long MakeCircleIndicator();
    long MakeTriangle();
    // The diamond's half-diagonal.
    double HalfDiagonal() const;
    // Puts the start swatch's centre (the control root's without one)
    // under the pointer.
    void PlaceUnderPointer();
    // Shows the colour picked so far in the new swatch.
    void ShowCurrent();
    // Lets go of the cursor and the modal count the show took.
    void ReleaseModalCursor();
    void ForgetWidgets();

    CImWidget* m_pDiamond = nullptr;
    CImWidget* m_pHueRing = nullptr;
    CCoWidget* m_pStartSwatch = nullptr;
    CCoWidget* m_pNewSwatch = nullptr;
    CImWidget* m_pCircleIndicator = nullptr;
    CXFormWidget* m_pTriangle = nullptr;
    CColourHi::CColourPoint m_colStart;
    CColourHi::CColourPoint m_colCurrent;
    // Whether the show came with someone to report to: when that one goes
    // meanwhile, the colour goes to no one rather than to the main colour.
    bool m_fHadTarget = false;
};
