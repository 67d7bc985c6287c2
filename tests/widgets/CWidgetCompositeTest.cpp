/*
 * Draws each randomly built widget tree twice, through CompositeArea and through
 * PassRenderAreaTransparent alone, onto images holding the same noise, and requires equal pixels.
 * The seed fixes the tree and, since the same generator goes on to supply the later dirty
 * rectangles, those as well; an added or moved random call therefore changes every case that
 * follows it. Seed and round in the failure message identify the failing case.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CImNav.h"
#include "CImage.h"
#include "CWidget.h"
#include "ImagePixels.h"
#include "WidgetTestSupport.h"

// The opaque search is only a shortcut: whatever it skips must not change a
// single pixel. Over random trees of containers, translucent and opaque
// fills, declared opaque areas, opacities and effects at every depth,
// compositing equals drawing everything back to front.
namespace
{
class CRandomTree
{
public:
    explicit CRandomTree(uint32_t seed) : m_Random(seed) {}

    // Fills the root: an opaque background, as a window's root paints one.
    void Build(CTestWidget& root)
    {
        for (int k = Below(6) + 1; k > 0; --k)
            Grow(&root, kSize, kSize, 0);
    }

    // A rectangle of at least one pixel that may hang over any edge of the given size, or miss it
    // entirely. For width 64, left runs from -8 to 62 and the rectangle is 1 to 42 wide; left -8
    // with width 1 ends at -7, outside the parent.
    gCRect Rect(int32_t width, int32_t height)
    {
        const int32_t left = Between(-8, width - 2);
        const int32_t top = Between(-8, height - 2);
        return gCRect(left, top, left + Between(1, width / 2 + 10), top + Between(1, height / 2 + 10));
    }

    static constexpr int32_t kSize = 64;

private:
    // Gives 0 to n - 1; n is the divisor, so it must be above zero.
    int32_t Below(int32_t n) { return int32_t(m_Random() % uint32_t(n)); }
    int32_t Between(int32_t lo, int32_t hi) { return lo + Below(hi - lo + 1); }
    bool OneIn(int32_t n) { return Below(n) == 0; }

    // Translucent colours keep alpha between 0x20 and 0xE0, so they are neither invisible nor
    // accidentally opaque.
    uint32_t Colour(bool opaque)
    {
        const uint32_t alpha = opaque ? 0xFF : uint32_t(Between(0x20, 0xE0));
        return alpha << 24 | (m_Random() & 0x00FFFFFFu);
    }

    // Adds one widget and then its descendants. Recursion stops at depth 3, so a branch holds at
    // most four levels below the root, with up to three children at depth 0 and up to two at
    // depths 1 and 2.
    void Grow(CWidget* parent, int32_t width, int32_t height, int depth)
    {
        const gCRect rect = Rect(width, height);
        CWidget* w;
        if (OneIn(4))
            w = NewContainer(rect);
        else
        {
            const bool opaque = OneIn(2);
            auto* drawn = new CTestWidget(Colour(opaque), rect);
            drawn->m_nOpaqueColour = Colour(true);
            // The whole widget is declared opaque only when its fill has alpha 255. An opaque fill
            // that misses this branch can still get partial areas below.
            if (opaque && OneIn(2))
                (void)drawn->SetOpaqueBlit(1);
            else if (OneIn(3))
            {
                for (int k = Between(1, 2); k > 0; --k)
                {
                    EXPECT_EQ(drawn->AddOpaqueArea(Rect(rect.Width(), rect.Height())), 0);
                }
            }
            w = drawn;
        }
        // Opacity 0 is drawn on purpose in a third of these cases, beside the partial values 1 to
        // 254.
        if (OneIn(4))
            (void)w->SetOpacity(uint32_t(OneIn(3) ? 0 : Between(1, 254)), 0);
        if (OneIn(5))
            (void)w->SetPropagateOpacity(0, 0);
        if (OneIn(10))
            (void)w->SetVisibility(0, 0);
        for (int k = Below(3); k > 0; --k)
        {
            auto* effect = new CTestEffect(Colour(OneIn(3)), Between(0, 6), OneIn(3) ? Between(0, 255) : 255);
            if (OneIn(3))
                effect->Exclude(Rect(rect.Width(), rect.Height()));
            // Two effects of one widget may ask for the same slot in the same role.
            const long slot = Below(4);
            switch (Below(3))
            {
            case 0: EXPECT_EQ(w->AddEffectU(effect, slot, 0), 0); break;
            case 1: EXPECT_EQ(w->AddEffectB(effect, slot, 0), 0); break;
            default: EXPECT_EQ(w->AddEffectO(effect, slot, 0), 0); break;
            }
        }
        EXPECT_EQ(parent->AddChild(w, 0), 0);
        if (depth < 3)
            for (int k = Below(depth == 0 ? 4 : 3); k > 0; --k)
                Grow(w, rect.Width(), rect.Height(), depth + 1);
    }

    std::mt19937 m_Random;
};

// Random alpha and colour in every pixel make a spot that only one of the two passes paints show
// up as a difference.
void Noise(CImage& image, uint32_t seed)
{
    CImNav nav(&image);
    std::mt19937 random(seed);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(uint32_t(random()));
}

TEST(CWidgetComposite, CompositingEqualsTheTransparentPassAlonePixelForPixel)
{
    constexpr int32_t n = CRandomTree::kSize;
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        CTestWidget root(0xFF203040, {0, 0, n, n});
        CRandomTree tree(seed);
        tree.Build(root);
        // The tree is kept for all four rounds, so later rounds also run on whatever state the
        // earlier drawing left in the widgets.
        for (int round = 0; round < 4; ++round)
        {
            const gCRect rect = round == 0 ? gCRect(0, 0, n, n) : tree.Rect(n, n);
            CImage composite(n, n), plain(n, n);
            Noise(composite, seed);
            Noise(plain, seed);
            ASSERT_EQ(root.CompositeArea(rect, &root, &composite), 0);
            ASSERT_EQ(root.PassRenderAreaTransparent(rect, &plain, 255), 0);
            ASSERT_EQ(Pixels(composite), Pixels(plain)) << "seed " << seed << " round " << round;
            // CompositeArea must leave the image's origin as it found it.
            EXPECT_EQ(composite.GetOriginX(), 0);
            EXPECT_EQ(composite.GetOriginY(), 0);
        }
    }
}
} // namespace
