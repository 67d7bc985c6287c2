#pragma once
#include <cstdint>

#include "CLifeToken.h"
#include "gCCmdTarget.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CImage;
class CImage8;
class CImageBase;
class CImWidget;
class CMaskWidget;
class CTxWidget;
class CWidget;
class CXFormWidget;

// A colour picker built from widgets inside another pane: a hue ring with a
// triangle pointer and, inside it, a diamond whose horizontal axis is
// lightness and whose vertical axis is saturation for the ring's hue (black
// at the left corner, white at the right, the pure hue at the top, grey at
// the bottom). With no command target its picks set the backbone's main
// colour; with one, they go to the target as 0xFF00114E carrying a colour
// point. While the colour comes from a tracing image (auto trace) it greys
// itself out, and a press on the diamond turns auto trace off.
//
// The widgets belong to the parent's widget tree: the picker deletes none.
// Interface thread only; picks run a nested modal loop.
class CDiamondPicker : public gCCmdTarget
{
public:
    // The trace text, shown on the diamond in auto trace.
    static constexpr int32_t kTraceTextResource = 122250;
    // What a pick sends a command target, and the command that turns auto
    // trace off.
    static constexpr uint32_t kPickToTarget = 0xFF00114E;
    static constexpr uint32_t kSetAutoTrace = 0xB2DFA1A7;
    // The hue ring's outer and inner diameter, and the diamond's size, as
    // fractions of the picker's size.
    static constexpr float kRingRatio = 0.9230770f;
    static constexpr float kInnerRatio = 0.6923077f;
    static constexpr float kDiamondRatio = 0.6538461f;
    // The auto-trace grey of the ring and diamond.
    static constexpr uint32_t kTraceGrey = 0xE6E6E6;
    // The key that ends a drag where it stands.
    static constexpr uint32_t kKeyEscape = 27;

    CDiamondPicker() = default;
    ~CDiamondPicker() override = default;
    CDiamondPicker(const CDiamondPicker&) = delete;
    CDiamondPicker& operator=(const CDiamondPicker&) = delete;

    // Builds the widgets still missing inside the parent over the rectangle
    // (the parent's coordinates). 0, 6 without a parent, 5 when a widget
    // cannot be made or sized.
    virtual long Setup(CWidget* parent, const gCRect& rect, gCCmdTarget* target);

    // Writes an anti-aliased ring into the image's alpha (or the bytes of an
    // 8-bit image): outer and inner are fractions of the image's size. 5
    // for an image without pixels.
    static long AlphaCircle(CImage* image, float outer, float inner);
    static long AlphaCircle(CImage8* image, float outer, float inner);
    // Adds a white highlight made from the widget's own shape, shifted by
    // the offset (fractions of the size) as over-effect `index`. 0, 6 when
    // the image is not the widget's size, 24 when the effect cannot be made.
    static long AddGloss(CWidget* widget, CImage* image, gCRPoint offset, long index);
    // The same from an 8-bit shape (a mask widget's mask).
    static long AddGloss(CWidget* widget, CImage8* image, gCRPoint offset, long index);
    // The press callback of the disc, the hue ring and the diamond (the
    // picker as context): a modal drag. 0.
    static long PickerButtonProc(void* picker, CWidget* widget, CWidget*& handled, gCPoint& point);

    long RenderCircleColourPicker(long redraw);
    long RenderDiamondColourPicker(float hue, long redraw);
    // Places the dot and the triangle and keeps the values; nothing while
    // hidden.
    long PositionIndicators(float hue, float lightness, float saturation, long redraw);
    long SetAutoTraceMode(long on, long redraw);
    long SetVisibility(long visible, long redraw);

    // What one step of a drag works out, without the loop: the values a
    // point (in the pressed widget's coordinates) picks on the ring or the
    // diamond, from the stored ones. False when it picks nothing (auto
    // trace).
    bool PickOnRing(gCPoint point, float& hue) const;
    bool PickOnDiamond(gCPoint point, float& lightness, float& saturation) const;

    float Hue() const { return m_rHue; }
    float Lightness() const { return m_rLightness; }
    float Saturation() const { return m_rSaturation; }
    long AutoTrace() const { return m_fAutoTrace; }
    CWidget* Root() const { return m_pRoot; }
    CMaskWidget* Disc() const { return m_pDisc; }
    CImWidget* HueRing() const { return m_pHueRing; }
    CImWidget* Diamond() const { return m_pDiamond; }
    CImWidget* CircleIndicator() const { return m_pCircleIndicator; }
    CXFormWidget* Triangle() const { return m_pTriangle; }
    CTxWidget* TraceText() const { return m_pTraceText; }

protected:
    // The diamond's half-diagonal for the root's current size.
    double HalfDiagonal() const;
    // The steps of Setup: each widget made once, 0 or the failure.
    long MakeRoot(const gCRect& rect, bool& made);
    long MakeDisc(const gCRect& rect);
    long MakeHueRing(const gCRect& rect);
    long MakeDiamond(const gCRect& rect);
    long MakeCircleIndicator();
    long MakeTriangle(const gCRect& rect);
    void MakeTraceText();
    // Forgets every widget of a root that is being thrown away.
    void ForgetWidgets();
    // One step of a drag on the pressed widget: works out the values and
    // sends them when they changed. Sets turnOff for a press on the diamond
    // in auto trace.
    long DragStep(CWidget* widget, gCPoint point, bool& turnOff);
    // What the drag loop asks after every heartbeat.
    CLifeToken::CCheck LiveCheck() const { return m_Life.Check(); }
    // Sends a pick: to the target, or to the backbone as the main colour.
    long SendPick(float hue, float lightness, float saturation);

    gCCmdTarget* m_pTarget = nullptr;
    CWidget* m_pParent = nullptr;
    CWidget* m_pRoot = nullptr;
    CMaskWidget* m_pDisc = nullptr;
    CImWidget* m_pHueRing = nullptr;
    CImWidget* m_pDiamond = nullptr;
    CImWidget* m_pCircleIndicator = nullptr;
    CXFormWidget* m_pTriangle = nullptr;
    float m_rRingRatio = kRingRatio;
    float m_rInnerRatio = kInnerRatio;
    float m_rDiamondRatio = kDiamondRatio;
    float m_rHue = 0.0f;
    float m_rLightness = 0.0f;
    float m_rSaturation = 0.0f;
    long m_fAutoTrace = 0;
    CTxWidget* m_pTraceText = nullptr;

private:
    static long AddGlossFrom(CWidget* widget, CImageBase* image, gCRPoint offset, long index);
    CLifeToken m_Life;
};
