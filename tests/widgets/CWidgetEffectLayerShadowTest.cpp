/*
 * Checks how a layer shadow gathers the coverage of drop shadows within its owner into an 8-bit
 * matte, and how it draws from it in the under, between and over roles. PreRenderNotification has
 * to run before the matte is read or RenderEffect is called, because it gathers the coverage and,
 * in the under role, refreshes the blurred shadow. The fixture supplies the widget tree, and each
 * of its tests attaches the layer shadow in the role it needs. Expected values come from worked
 * coordinates or from a separately blurred reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "BackdropTestSupport.h"
#include "CBlur.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CWidgetEffectLayerShadow.h"
#include "CWidgetEffectShadow.h"
#include "EffectTestSupport.h"

namespace
{
// Radius 7: the margin g is 15.
constexpr int32_t kG = 15;
// Full coverage gathered at opacity 255: (255 × 255) >> 8.
constexpr uint8_t kFull = 254;

// A drop shadow drawn by an enclosing layer shadow: its coverage is the
// owner's whole rectangle.
CWidgetEffectShadow* Gathered(CWidget* owner, uint32_t colour = 0xFF000000u)
{
    auto* shadow = new CWidgetEffectShadow;
    shadow->SetInLayerShadow(1);
    EXPECT_EQ(shadow->SetColour(CPixel(colour), 0), 0);
    EXPECT_EQ(owner->AddEffectU(shadow, 0, 0), 0);
    return shadow;
}

// Takes raw matte coordinates and adds no margin. In the between role these equal the container's
// own; in the under role the matte starts at local (-15, -15), so local (10, 10) would be (25,
// 25).
uint8_t MatteAt(CWidgetEffectLayerShadow& ls, int32_t x, int32_t y)
{
    return CImNav8(ls.ContainerAlpha()).Row(y)[x];
}

// A container of 100 × 80 at (20, 10) of the backdrop, holding one
// shadow-casting child of 20 × 20 at (10, 10).
class CLayerShadows : public CBackdropFixture
{
protected:
    // The base class runs first because it provides the backdrop. ID 77 is how a drop shadow
    // elsewhere in the tree names this container as its destination.
    void SetUp() override
    {
        CBackdropFixture::SetUp();
        ASSERT_EQ(backdrop->SetVisibility(1, 0), 0);
        container = new COwnerWidget(100, 80);
        container->SetID(77);
        ASSERT_EQ(container->SetPosition(20, 10, 0), 0);
        ASSERT_EQ(backdrop->AddChild(container, 0), 0);
        child = new COwnerWidget(20, 20);
        ASSERT_EQ(child->SetPosition(10, 10, 0), 0);
        ASSERT_EQ(container->AddChild(child, 0), 0);
        childShadow = Gathered(child);
    }
    COwnerWidget* container = nullptr;
    COwnerWidget* child = nullptr;
    CWidgetEffectShadow* childShadow = nullptr;
    // Made with the fixture but attached by each test, since the role decides what it builds and
    // draws. Nothing in the fixture deletes it, so a test that leaves it unattached would leak it.
    CWidgetEffectLayerShadow* ls = new CWidgetEffectLayerShadow;
};
} // namespace

// Speed is clamped when stored, even without an owner: 15 becomes 10 and -2 becomes 0.
TEST(CWidgetEffectLayerShadow, SpeedIsHeldToZeroToTen)
{
    const struct
    {
        long asked, stored;
    } cases[] = {{15, 10}, {-2, 0}, {3, 3}, {10, 10}};
    for (const auto& c : cases)
    {
        CWidgetEffectLayerShadow ls;
        EXPECT_EQ(ls.SetSpeed(c.asked), 0);
        EXPECT_EQ(ls.Speed(), c.stored) << c.asked;
    }
    // With an owner the images follow: speed 3 reduces four times.
    COwnerWidget owner(100, 80);
    auto* ls = new CWidgetEffectLayerShadow;
    ASSERT_EQ(owner.AddEffectU(ls, 0, 0), 0);
    ASSERT_EQ(ls->SetSpeed(3), 0);
    EXPECT_EQ(ls->TypeID(), 0x6C736678u);
    // The reduced image is (100 + 30) / 4 + 4 = 36 wide and 27 + 4 = 31 high, by integer division.
    // The matte itself stays at the full 130.
    EXPECT_EQ(ls->LowResolution()->GetWidth(), (100 + 2 * kG) / 4 + 4);
    EXPECT_EQ(ls->LowResolution()->GetHeight(), (80 + 2 * kG) / 4 + 4);
    EXPECT_EQ(ls->ContainerAlpha()->GetWidth(), 100 + 2 * kG);
}

// The child covers 10 to 29 in both directions, so (29, 29) is its last covered pixel and (30, 30)
// the first clear one. The canvas must stay white, because in this role only the matte is of use.
TEST_F(CLayerShadows, BetweenItDrawsNothingButRefreshesItsMatteInsideTheDirtyRectangle)
{
    ASSERT_EQ(container->AddEffectB(ls, 0, 0), 0);
    ASSERT_EQ(ls->PreRenderNotification(gCRect(0, 0, 100, 80), nullptr, 255), 0);
    EXPECT_EQ(ls->LowResolution(), nullptr) << "the reduced shadow belongs to the under role";
    EXPECT_EQ(MatteAt(*ls, 10, 10), kFull) << "matte (0, 0) is the container's (0, 0)";
    EXPECT_EQ(MatteAt(*ls, 29, 29), kFull);
    EXPECT_EQ(MatteAt(*ls, 30, 30), 0);
    EXPECT_EQ(childShadow->PendingCycle(), uint32_t(backdrop->RenderCycle())) << "the shadow is told its cycle";
    CEffectCanvas canvas(100, 80, 20);
    EXPECT_EQ(ls->RenderEffect(canvas.Whole(), canvas.Image(), 255), 0);
    EXPECT_EQ(canvas.At(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(40, 40), 0xFFFFFFFFu);
    // The child moves; only the dirty rectangle is gathered again.
    ASSERT_EQ(child->SetPosition(50, 10, 0), 0);
    // The rectangle ends at column 40, between the child's old place and its new one at 50. The
    // matte is therefore half updated until the second call covers the rest.
    ASSERT_EQ(ls->PreRenderNotification(gCRect(0, 0, 40, 80), nullptr, 255), 0);
    EXPECT_EQ(MatteAt(*ls, 15, 15), 0) << "inside: the old place is cleared";
    EXPECT_EQ(MatteAt(*ls, 55, 15), 0) << "outside: not yet gathered";
    ASSERT_EQ(ls->PreRenderNotification(gCRect(40, 0, 100, 80), nullptr, 255), 0);
    EXPECT_EQ(MatteAt(*ls, 55, 15), kFull);
}

// The container gets a gathered shadow of its own here, so that there is coverage to cut the child
// out of.
TEST_F(CLayerShadows, WithoutIncludeChildrenTheChildIsCutOutOfTheOwnersMatte)
{
    Gathered(container);
    ASSERT_EQ(container->AddEffectB(ls, 0, 0), 0);
    ASSERT_EQ(ls->SetIncludeChildren(0, 0), 0);
    ASSERT_EQ(ls->PreRenderNotification(gCRect(0, 0, 100, 80), nullptr, 255), 0);
    EXPECT_EQ(MatteAt(*ls, 5, 5), kFull) << "the owner's coverage";
    // Cutting out with a coverage of 254 leaves 255 - 254 = 1, not 0.
    EXPECT_EQ(MatteAt(*ls, 15, 15), 255 - kFull) << "the child cut out";
    EXPECT_EQ(MatteAt(*ls, 30, 30), kFull);
    ASSERT_EQ(ls->SetIncludeChildren(1, 0), 0);
    ASSERT_EQ(ls->PreRenderNotification(gCRect(0, 0, 100, 80), nullptr, 255), 0);
    EXPECT_EQ(MatteAt(*ls, 15, 15), kFull) << "the union";
}

// The matte is 130 × 110 and speed 0 makes no reduction, so the shadow can be compared value by
// value with a blur done here.
TEST_F(CLayerShadows, AtSpeedZeroTheShadowIsTheBlurredMatteAndDrawsItExactly)
{
    ASSERT_EQ(container->AddEffectU(ls, 1, 0), 0);
    const int32_t mw = 100 + 2 * kG, mh = 80 + 2 * kG;
    ASSERT_EQ(ls->LowResolution()->GetWidth(), mw + 1) << "the matte's size plus one column";
    ASSERT_EQ(ls->LowResolution()->GetHeight(), mh + 1);
    ASSERT_EQ(ls->PreRenderNotification(gCRect(0, 0, 100, 80), nullptr, 255), 0);
    // The notification has used up the pending changes.
    EXPECT_TRUE(ls->ChangedRegion().IsEmpty());
    // The reference: the child's square in matte coordinates (matte (0, 0)
    // is local (−g, −g)), blurred as 16-bit values.
    CImage work(mw, mh);
    {
        CImNav nav(&work);
        for (int32_t y = 0; y < mh; ++y)
            for (int32_t x = 0; x < mw; ++x)
            {
                const bool in = x >= 10 + kG && x < 30 + kG && y >= 10 + kG && y < 30 + kG;
                // Multiplying by 257 widens the 8-bit coverage to 16 bits: 254 becomes 65278, or
                // 0xFEFE, and shifting right by 8 gives 254 back. The comparison below does the
                // same to the blurred values.
                nav.Row(y)[x] = CPixel(in ? kFull * 257u : 0u);
            }
    }
    ASSERT_TRUE(CBlur::GaussianBlur(&work, 7.0f, 0));
    CImNav ref(&work);
    // The const is cast away only because the navigator is built from a non-const image; the test
    // just reads through it.
    CImNav8 low(const_cast<CImage8*>(ls->LowResolution()));
    for (int32_t y = 0; y < mh; y += 3)
        for (int32_t x = 0; x < mw; x += 3)
            ASSERT_EQ(low.Row(y)[x], (ref.Row(y)[x].Value() & 0xFFFFu) >> 8) << x << "," << y;
    // Drawn at opacity 255 in black: each pixel is white darkened by the
    // value under it, moved by the offset (8, 8).
    CEffectCanvas canvas(100, 80, 40);
    ASSERT_EQ(ls->RenderEffect(canvas.Whole(), canvas.Image(), 255), 0);
    for (const gCPoint p : {gCPoint(25, 25), gCPoint(40, 40), gCPoint(12, 30), gCPoint(-5, 20)})
    {
        CPixel expected(0xFFFFFFFFu);
        // A canvas point gains the margin of 15 and loses the offset of 8, so (25, 25) reads (32,
        // 32), inside the square at 25 to 44. The point (-5, 20) reads (2, 27), still within the
        // image.
        const uint32_t v = low.Row(p.y + kG - 8)[p.x + kG - 8];
        // At opacity 255 the factor is 256, so v passes through unchanged.
        CPixel::Blend255Proc(&expected, long((v * 256u) >> 8), CPixel(0xFF000000u));
        EXPECT_EQ(canvas.At(p.x, p.y), expected.Value()) << p.x << "," << p.y;
    }
    // Rules out a match in which both sides are simply white.
    EXPECT_NE(canvas.At(25, 25), 0xFFFFFFFFu);
}

TEST_F(CLayerShadows, AFrontmostOverOwnerDrawsOnlyTheShadowsOfItsAncestors)
{
    // Behind the container (index 1 of the backdrop) a sibling casts a blue
    // shadow onto it; the backdrop itself casts a red one.
    auto* sibling = new COwnerWidget(60, 60);
    ASSERT_EQ(sibling->SetPosition(30, 20, 0), 0);
    ASSERT_EQ(backdrop->InsertChildAt(sibling, 1, 0), 0);
    auto* behind = new CWidgetEffectShadow;
    ASSERT_EQ(behind->SetColour(CPixel(0xFF0000FFu), 0), 0);
    ASSERT_EQ(sibling->AddEffectU(behind, 0, 0), 0);
    ASSERT_EQ(behind->AddDestContainerID(77, 0), 0);
    auto* above = new CWidgetEffectShadow;
    ASSERT_EQ(above->SetColour(CPixel(0xFFFF0000u), 0), 0);
    ASSERT_EQ(backdrop->AddEffectU(above, 0, 0), 0);
    ASSERT_EQ(above->AddDestContainerID(77, 0), 0);
    ASSERT_EQ(backdrop->Child(0), container);
    // The container's own coverage forms the matte that limits where the ancestors' shadows may
    // appear.
    Gathered(container);
    ASSERT_EQ(container->AddEffectO(ls, 0, 0), 0);
    ASSERT_EQ(ls->PreRenderNotification(gCRect(0, 0, 100, 80), nullptr, 255), 0);
    CImage window(200, 100);
    CImNav(&window).Fill(CPixel(0xFFFFFFFFu));
    // Puts the container's (0, 0) at pixel (20, 10) of the image, as on the backdrop.
    window.SetOrigin(20, 10);
    ASSERT_EQ(ls->RenderEffect(gCRect(0, 0, 100, 80), &window, 255), 0);
    EXPECT_EQ(window.GetOriginX(), 20) << "the image's origin is restored";
    window.SetOrigin(0, 0);
    // With the origin back at zero this is a raw image position, the container's (40, 40), which
    // also lies on the sibling at 30 to 90 by 20 to 80. Red at 255 means no blue shadow was laid
    // there, and the lowered blue means the red one was.
    const CPixel p = CImNav(&window).Row(50)[60];
    EXPECT_EQ(p.R(), 255u) << "the backdrop's red shadow";
    EXPECT_LT(p.B(), 255u);
    EXPECT_EQ(CImNav(&window).Row(5)[5].Value(), 0xFFFFFFFFu) << "outside the container's matte";
}

TEST_F(CLayerShadows, WithNoLayerShadowAliveMovesAreNotReported)
{
    ASSERT_EQ(container->AddEffectB(ls, 0, 0), 0);
    gCRect moved = child->ClientRect();
    const CRegion before = ls->ChangedRegion();
    const int32_t alive = CWidgetEffectLayerShadow::m_nRefCount;
    // Setting the static count to zero imitates having no layer shadow while one is in fact
    // attached. It is put back straight after the call, since it is shared by all instances and
    // would otherwise mislead later tests.
    CWidgetEffectLayerShadow::m_nRefCount = 0;
    EXPECT_EQ(childShadow->EffectParentMoved(child, moved), 0);
    CWidgetEffectLayerShadow::m_nRefCount = alive;
    EXPECT_EQ(ls->ChangedRegion().GetCount(), before.GetCount());
    EXPECT_EQ(ls->ChangedRegion().GetBounds(), before.GetBounds());
}

// The mask lies over the backdrop from (5, -5) to (45, 35). Pixel (24, 24) is just outside the
// child's square and keeps max(7, 0) = 7, while (25, 25) takes max(7, 254) = 254. The fill of 7
// tells a maximum from a plain copy, which would leave 0 there.
TEST_F(CLayerShadows, MaskAlphaMergesTheMatteByMaximum)
{
    ASSERT_EQ(container->AddEffectU(ls, 1, 0), 0);
    ASSERT_EQ(ls->PreRenderNotification(gCRect(0, 0, 100, 80), nullptr, 255), 0);
    // The child's square lies at the container's (10, 10) to (30, 30); the
    // matte carries it at (10 + g, 10 + g), and a mask over backdrop
    // (20 − g, 10 − g) is read from matte (0, 0).
    CImage8 mask(40, 40);
    CImNav8(&mask).Fill(7);
    ASSERT_EQ(ls->MaskAlpha(&mask, gCRect(20 - kG, 10 - kG, 60 - kG, 50 - kG)), 0);
    CImNav8 nav(&mask);
    EXPECT_EQ(nav.Row(0)[0], 7);
    EXPECT_EQ(nav.Row(24)[24], 7);
    EXPECT_EQ(nav.Row(25)[25], kFull);
    EXPECT_EQ(nav.Row(39)[39], kFull);
}

TEST_F(CLayerShadows, AReducedShadowDrawsCloseToTheFullOne)
{
    // The same scene at speed 0 and speed 3: the four-times reduced,
    // interpolated shadow stays near the full one everywhere.
    ASSERT_EQ(container->AddEffectU(ls, 1, 0), 0);
    // A new speed changes the size of the shadow image, so each draw runs the notification again
    // before rendering, on a canvas of its own.
    auto draw = [&](long speed)
    {
        EXPECT_EQ(ls->SetSpeed(speed), 0);
        EXPECT_EQ(ls->PreRenderNotification(gCRect(0, 0, 100, 80), nullptr, 255), 0);
        auto canvas = std::make_unique<CEffectCanvas>(100, 80, 40);
        EXPECT_EQ(ls->RenderEffect(canvas->Whole(), canvas->Image(), 255), 0);
        return canvas;
    };
    auto full = draw(0);
    auto reduced = draw(3);
    int32_t worst = 0;
    for (int32_t y = -20; y < 80; y += 2)
        for (int32_t x = -20; x < 100; x += 2)
            worst = std::max(worst, std::abs(int32_t(full->At(x, y) & 0xFF) - int32_t(reduced->At(x, y) & 0xFF)));
    EXPECT_LE(worst, 24);
    // Closeness alone would also hold for two blank canvases, so the shadow must really be there.
    EXPECT_NE(reduced->At(25, 25), 0xFFFFFFFFu);
}
