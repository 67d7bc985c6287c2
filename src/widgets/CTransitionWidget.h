#pragma once
#include <cstdint>

#include "CImWidget.h"
#include "CRandom.h"
#include "gCPoint.h"
#include "gCRect.h"

class CImage;
class CImage16;

// An image widget that plays an animated transition made from snapshots of
// other widgets: up to two, the first and the second image, each taken from
// a widget by Attach and placed at an offset inside this widget. A
// transition procedure, called with a fraction from 0 to 1, redraws the
// widget's own picture (always the widget's size) from the snapshots; with
// both snapshots it turns the first into the second as the fraction rises,
// with one the first goes out or the second comes in. The widget has no
// clock: its owner sets the fraction (Transition).
//
// The procedures tint towards the client colour (its red, green and blue;
// its alpha is the strength of the glowing band of NoiseBlendOut and
// WipeOut). WibbleOut and NoiseBlendOut share one 16-bit noise field, made
// again only when the widget's size changes.
//
// Interface thread only; Attach swaps the process-wide blend procedures of
// CPixel for the time of one composite.
class CTransitionWidget : public CImWidget
{
public:
    // 'xnwg'.
    static constexpr uint32_t kTypeID = 0x786E7767;

    // result = procedure(context, widget, fraction): 0, or a code that ends
    // the frame.
    using TransitionProc = long (*)(void* context, CTransitionWidget* widget, float fraction);

    CTransitionWidget() = default;
    // Deletes both snapshots and the noise field.
    ~CTransitionWidget() override;

    uint32_t TypeID() const override { return kTypeID; }
    // The picture is drawn by the procedures, never from a list.
    long MakeContents() override { return 0; }

    // A snapshot of the widget into the first (second 0) or the second
    // image, replacing the old one; a null widget empties that slot. 0, or
    // 5 when the snapshot image cannot be made.
    [[nodiscard]] long Attach(CWidget* widget, long second);
    // Draws the frame for the fraction and, with redraw, shows it.
    [[nodiscard]] long Transition(float fraction, long redraw);
    // Invalidates the previous area of effect with the new one and keeps
    // the new one.
    void SetAreaOfEffect(const gCRect& rect);

    // The six procedures; the context is not read.
    static long FadeOut(void* context, CTransitionWidget* widget, float fraction);
    static long ShrinkOut(void* context, CTransitionWidget* widget, float fraction);
    static long SpinOut(void* context, CTransitionWidget* widget, float fraction);
    static long WibbleOut(void* context, CTransitionWidget* widget, float fraction);
    static long NoiseBlendOut(void* context, CTransitionWidget* widget, float fraction);
    static long WipeOut(void* context, CTransitionWidget* widget, float fraction);

    CImage* FirstImage() const { return m_imFirst; }
    CImage* SecondImage() const { return m_imSecond; }
    const gCPoint& FirstOffset() const { return m_ptFirstOffset; }
    const gCPoint& SecondOffset() const { return m_ptSecondOffset; }
    const gCRect& AreaOfEffect() const { return m_rcAreaOfEffect; }
    CImage16* NoiseField() const { return m_imNoise; }
    // The random state every noise field is drawn from; tests set it.
    static void ResetRandomState(uint32_t first = 0, uint32_t second = 0) { m_rndRand.SetWords(first, second); }

    // Written directly by the owner.
    TransitionProc m_pTransitionProc = nullptr;
    void* m_pTransitionContext = nullptr;
    float m_rFraction = -1.0f;
    // The direction of the wipe in turns, and its band factor.
    float m_rWipeAngle = 0.25f;
    float m_rWipeBand = 0.04f;

private:
    enum class ENoise
    {
        eWibble,
        ePerlin
    };
    // Makes the noise field when it is missing or of another size: 0, 5, or
    // the resize's code.
    long PrepareNoise(ENoise kind);
    void GenerateWibble(uint32_t xo, uint32_t yo, uint32_t seed);
    void GeneratePerlin(uint32_t xo, uint32_t yo);
    void FillBetweenSamples();
    long WibbleOne(CImage* snapshot, const gCPoint& offset, float t);
    long WibbleBoth(float x);
    long NoiseBlendOne(CImage* snapshot, const gCPoint& offset, float u);
    long NoiseBlendBoth(float x);
    // The placed rectangle of a snapshot, not clipped.
    static gCRect Placed(const CImage* image, const gCPoint& offset);
    gCRect ImageBounds() const;
    void ClearPreviousArea();

    CImage* m_imFirst = nullptr;
    CImage* m_imSecond = nullptr;
    gCRect m_rcAreaOfEffect;
    gCPoint m_ptFirstOffset;
    gCPoint m_ptSecondOffset;
    CImage16* m_imNoise = nullptr;

    static inline CRandom m_rndRand;
};
