// The diamond picker's widgets: how Setup builds them inside the parent.
// Their shapes: CDiamondPickerShapes.cpp; painting and placing them:
// CDiamondPickerRender.cpp; picking: CDiamondPickerPick.cpp.
#include "CDiamondPicker.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CMaskWidget.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "CXFormWidget.h"
#include "DiamondPickerMaths.h"
#include "DiamondPickerParts.h"

namespace diamondpicker
{
// Mouse moves, every button and the wheel: the root takes the pointer from
// the parent for its children.
constexpr uint32_t kRootEvents = CWidget::kEventMouseMove | CWidget::kEventButtonL |
                                 CWidget::kEventButtonM | CWidget::kEventButtonR |
                                 CWidget::kEventMouseWheel;
constexpr CPixel kDiscColour = CPixel(0xFFD7D7D7u);
// Where a press is taken: the shapes' half-covered edge does not count.
constexpr uint32_t kOpaqueThreshold = 128;
} // namespace diamondpicker

// Builds the parts under one root, which joins the parent last. Each Make method keeps a part that
// already exists, so a second call adds what is missing and renews only the trace label. A null
// target leaves the earlier one in place.
long CDiamondPicker::Setup(CWidget* parent, const gCRect& rect, gCCmdTarget* target)
{
    if (target)
        m_pTarget = target;
    if (!parent)
        return 6;
    m_pParent = parent;
    bool made = false;
    if (long r = MakeRoot(rect, made))
        return r;
    // A root made here goes with everything in it when a step fails before
    // it reaches the parent.
    auto fail = [&](long r)
    {
        if (made)
        {
            // The address is set aside because ForgetWidgets clears m_pRoot, together with the
            // pointers to the children that would dangle after the delete.
            CWidget* root = m_pRoot;
            ForgetWidgets();
            delete root;
        }
        return r;
    };
    if (long r = MakeDisc(rect))
        return fail(r);
    if (long r = MakeHueRing(rect))
        return fail(r);
    if (long r = MakeDiamond(rect))
        return fail(r);
    if (long r = MakeCircleIndicator())
        return fail(r);
    if (long r = MakeTriangle(rect))
        return fail(r);
    // Comes after MakeDiamond, since the label is the diamond's child. It reports no error: Setup
    // succeeds without the label.
    MakeTraceText();
    if (made)
        if (long r = parent->AddChild(m_pRoot, 0))
            return fail(r);
    return 0;
}

// With a root already there, made stays false, which keeps Setup from deleting that root and its
// widgets when a later step fails.
long CDiamondPicker::MakeRoot(const gCRect& rect, bool& made)
{
    if (m_pRoot)
        return 0;
    long r = 0;
    std::unique_ptr<CWidget> root =
        diamondpicker::Sized<CWidget>(rect.Width(), rect.Height(), rect.left, rect.top, r);
    if (!root)
        return r;
    (void)root->EnableEvent(diamondpicker::kRootEvents, 0);
    // The picker shows as soon as it is built; its owner hides it.
    (void)root->SetVisibility(1, 0);
    m_pRoot = root.release();
    made = true;
    return 0;
}

// Deletes nothing; the caller still has to delete the root.
void CDiamondPicker::ForgetWidgets()
{
    m_pRoot = nullptr;
    m_pDisc = nullptr;
    m_pHueRing = nullptr;
    m_pDiamond = nullptr;
    m_pCircleIndicator = nullptr;
    m_pTriangle = nullptr;
    m_pTraceText = nullptr;
}

long CDiamondPicker::MakeDisc(const gCRect& rect)
{
    if (m_pDisc)
        return 0;
    long r = 0;
    std::unique_ptr<CMaskWidget> disc =
        diamondpicker::Sized<CMaskWidget>(rect.Width(), rect.Height(), 0, 0, r);
    if (!disc)
        return r;
    (void)disc->SetVisibility(1, 0);
    (void)disc->SetClientColour(diamondpicker::kDiscColour, 0);
    // The disc shows as a rim round the hue ring, as wide as the ring
    // leaves on either side.
    if ((r = AlphaCircle(disc->Image(), 1.0f, 1.0f - 2.0f * (1.0f - m_rRingRatio))))
        return r;
    (void)AddGloss(disc.get(), disc->Image(), gCRPoint(0.0f, (1.0f - m_rRingRatio) / 4.0f), 2);
    (void)disc->SetButtonDownL(&CDiamondPicker::PickerButtonProc, this);
    (void)disc->SetOpaqueThreshold(diamondpicker::kOpaqueThreshold);
    diamondpicker::AddCutout(disc.get(), 1.0f, gCPoint(1, 1), 0);
    diamondpicker::AddWash(disc.get(), 25, 1);
    (void)disc->CompressImage();
    // The widget is released only after AddChild succeeds: on an error the unique_ptr still
    // deletes it, and the member stays null, so that a later Setup tries again. The other parts
    // follow the same order.
    if ((r = m_pRoot->AddChild(disc.get(), 0)))
        return r;
    m_pDisc = disc.release();
    return 0;
}

long CDiamondPicker::MakeHueRing(const gCRect& rect)
{
    if (m_pHueRing)
        return 0;
    // For a rectangle 200 wide and a ratio of 0.9 the ring is 180 wide and starts at 100 - 90 =
    // 10, which centres it in the root.
    const long w = diamondpicker::Round(double(rect.Width()) * m_rRingRatio),
               h = diamondpicker::Round(double(rect.Height()) * m_rRingRatio);
    long r = 0;
    std::unique_ptr<CImWidget> ring = diamondpicker::Sized<CImWidget>(
        w, h, rect.Width() / 2 - w / 2, rect.Height() / 2 - h / 2, r);
    if (!ring)
        return r;
    (void)ring->SetVisibility(1, 0);
    // The hole is given as a part of the ring's own size, not the rectangle's: an m_rInnerRatio of
    // 0.72 with an m_rRingRatio of 0.9 gives 0.8.
    if ((r = AlphaCircle(ring->Image(), 1.0f, m_rInnerRatio / m_rRingRatio)))
        return r;
    (void)AddGloss(ring.get(), ring->Image(),
                   gCRPoint(0.0f, -(m_rRingRatio - m_rInnerRatio) / m_rRingRatio / 4.0f), 2);
    // The member is lent to RenderCircleColourPicker for this one call. It is cleared again before
    // r is looked at, or an early return would leave it pointing at a widget the unique_ptr has
    // deleted.
    m_pHueRing = ring.get();
    r = RenderCircleColourPicker(0);
    m_pHueRing = nullptr;
    if (r)
        return r;
    diamondpicker::AddCutout(ring.get(), 5.0f, gCPoint(0, 0), 0);
    diamondpicker::AddWash(ring.get(), 25, 1);
    diamondpicker::AddShadow(ring.get(), 120);
    (void)ring->SetButtonDownL(&CDiamondPicker::PickerButtonProc, this);
    (void)ring->SetOpaqueThreshold(diamondpicker::kOpaqueThreshold);
    if ((r = m_pRoot->AddChild(ring.get(), 0)))
        return r;
    m_pHueRing = ring.release();
    return 0;
}

long CDiamondPicker::MakeDiamond(const gCRect& rect)
{
    if (m_pDiamond)
        return 0;
    // For a rectangle 200 by 200 and a ratio of 0.6 the widget is 120 by 120, and CutDiamond below
    // gets 200 * 0.6 / 2 - 2 = 58, two less than half the widget. The smaller side counts there,
    // so a rectangle that is not square still holds the shape.
    const long w = diamondpicker::Round(double(rect.Width()) * m_rDiamondRatio);
    const long h = diamondpicker::Round(double(rect.Height()) * m_rDiamondRatio);
    long r = 0;
    std::unique_ptr<CImWidget> diamond = diamondpicker::Sized<CImWidget>(
        w, h, rect.Width() / 2 - w / 2, rect.Height() / 2 - h / 2, r);
    if (!diamond)
        return r;
    {
        // The navigator lives in this block alone, so it is gone before AlphaChanged and AddShadow
        // turn to the same image.
        CImNav nav(diamond->Image());
        if (!nav.GetPixels())
            return 5;
        // The shape for the rectangle's size; the colours follow with the
        // first colour the owner shows.
        diamondpicker::CutDiamond(
            nav, std::min(rect.Width(), rect.Height()) * double(m_rDiamondRatio) / 2.0 - 2.0);
    }
    (void)diamond->SetVisibility(1, 0);
    (void)diamond->AlphaChanged(0);
    diamondpicker::AddShadow(diamond.get(), 120);
    (void)diamond->SetButtonDownL(&CDiamondPicker::PickerButtonProc, this);
    (void)diamond->SetOpaqueThreshold(diamondpicker::kOpaqueThreshold);
    if ((r = m_pRoot->AddChild(diamond.get(), 0)))
        return r;
    m_pDiamond = diamond.release();
    return 0;
}

// The dot and the triangle start hidden when m_fAutoTrace is set, while the trace label takes the
// opposite state. The dot's first place is the root's middle, so the root must be made before it.
long CDiamondPicker::MakeCircleIndicator()
{
    if (m_pCircleIndicator)
        return 0;
    long r = 0;
    std::unique_ptr<CImWidget> dot =
        diamondpicker::Sized<CImWidget>(8, 8, m_pRoot->Width() / 2, m_pRoot->Height() / 2, r);
    if (!dot)
        return r;
    (void)dot->SetVisibility(m_fAutoTrace ? 0 : 1, 0);
    (void)dot->SetActive(0);
    if ((r = AlphaCircle(dot->Image(), 1.0f, 0.98f)))
        return r;
    (void)dot->AlphaChanged(0);
    diamondpicker::AddShadow(dot.get(), 220);
    if ((r = m_pRoot->AddChild(dot.get(), 0)))
        return r;
    m_pCircleIndicator = dot.release();
    return 0;
}

long CDiamondPicker::MakeTriangle(const gCRect& rect)
{
    if (m_pTriangle)
        return 0;
    const double hr = rect.Height();
    // The height covers the gap between the rectangle's edge and the circle at kRingMiddle, plus
    // one pixel. The width is the side of an equilateral triangle of that height: 26 high gives 52
    // / 1.732, rounded to 30.
    const long th = diamondpicker::Round((hr - diamondpicker::kRingMiddle * hr) / 2.0 + 1.0);
    const long tw = diamondpicker::Round(2.0 * double(th) / std::sqrt(3.0));
    long r = 0;
    std::unique_ptr<CImWidget> pointer = diamondpicker::Sized<CImWidget>(tw, th, 0, 0, r);
    if (!pointer)
        return r;
    (void)pointer->SetVisibility(1, 0);
    (void)pointer->SetActive(0);
    // With a longer side of 201 the cut is 200 / 4 - 1 = 49.
    const float cut = float(std::max(rect.Width(), rect.Height()) - 1) / 4.0f - 1.0f;
    if ((r = diamondpicker::PaintTriangle(pointer->Image(), cut)))
        return r;
    (void)pointer->AlphaChanged(0);
    diamondpicker::AddCutout(pointer.get(), 5.0f, gCPoint(0, 0), 0);

    // The painted triangle sits inside a holder, which carries the opacity, scale and origin.
    // m_pTriangle points to this holder, not to the image in it.
    std::unique_ptr<CXFormWidget> holder(new CXFormWidget);
    if (!holder)
        return 5;
    (void)holder->SetVisibility(m_fAutoTrace ? 0 : 1, 0);
    (void)holder->SetActive(0);
    (void)holder->SetOpacity(204, 0);
    // From here on the holder owns the image, so a failure in a later step deletes both through
    // the holder's unique_ptr.
    if ((r = holder->AddChild(pointer.get(), 0)))
        return r;
    (void)pointer.release();
    // The first failing call ends the chain and leaves its code in r.
    if ((r = holder->SetContainerSize(tw, th, 0)) || (r = holder->SetScale(1.0f, 0, 0, 0)))
        return r;
    const gCRPoint first(float(tw) / 2.0f + float(rect.left), float(th) / 2.0f + float(rect.top));
    if ((r = holder->SetOrigin(first, 1, 0)))
        return r;
    diamondpicker::AddWash(holder.get(), 77, 0);
    diamondpicker::AddShadow(holder.get(), 120);
    if ((r = m_pRoot->AddChild(holder.get(), 0)))
        return r;
    m_pTriangle = holder.release();
    return 0;
}

// The label hangs on the diamond rather than on the root, so without a diamond there is nothing to
// do.
void CDiamondPicker::MakeTraceText()
{
    if (!m_pDiamond)
        return;
    // A second Setup brings a fresh label: the old one goes rather than
    // stand, forgotten, over the diamond.
    if (m_pTraceText)
    {
        (void)m_pDiamond->RemoveChild(m_pTraceText, 0);
        // Cleared at once, so that the early returns below leave a null and not the address of the
        // removed label.
        m_pTraceText = nullptr;
    }
    std::unique_ptr<CTxWidget> text(CTxWidget::CreateFromRes(kTraceTextResource, nullptr, nullptr));
    if (!text)
        return;
    (void)text->SetVisibility(m_fAutoTrace, 0);
    // When the diamond does not take the label, the unique_ptr deletes it and m_pTraceText stays
    // null.
    if (m_pDiamond->AddChild(text.get(), 0))
        return;
    m_pTraceText = text.release();
}
