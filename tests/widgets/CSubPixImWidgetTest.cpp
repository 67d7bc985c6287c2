/*
 * Places a small picture at whole and fractional positions in a parent and compares the widget's
 * own picture, pixel by pixel, with values worked out from the source. The widget's picture is one
 * pixel larger each way than the source, which leaves room for the part shifted into the next
 * pixel. SPlaced builds parent, widget and source for the first three tests; moves and compressed
 * pictures have their own set-up. Since the fraction is mixed into the picture, a move has to
 * rebuild it even when the integer position stays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CImNav.h"
#include "CImage.h"
#include "CSubPixImWidget.h"
#include "PictureWidgetSupport.h"
#include "gCMaths.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace subpiximwidgettest
{
constexpr uint32_t kClear = 0x00FFFFFFu;

uint32_t At(CImage* image, int32_t x, int32_t y)
{
    return CImNav(image).Row(y)[x].Value();
}

// A 4 × 3 source of distinct opaque colours.
CImage* Ramp(int32_t w = 4, int32_t h = 3)
{
    auto* image = new CImage(w, h);
    CImNav nav(image);
    // Red is 60x and green 90y, so widths up to 5 and heights up to 3 keep the colours distinct;
    // at y = 3 the green of 270 would run into red.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 90) << 8 | 0x20u);
    return image;
}

// A sub-pixel widget in a parent, showing a ramp.
struct SPlaced
{
    SPlaced()
    {
        parent.SetSize(100, 100, 0);
        EXPECT_EQ(parent.AddChild(widget, 0), 0);
        source = Ramp();
        EXPECT_EQ(widget->SetImage(source, 1, 0), 0);
    }
    CWidget parent;
    CSubPixImWidget* widget = new CSubPixImWidget;
    // The expected colours are read from this after the widget has it, so it must stay alive and
    // unchanged.
    CImage* source = nullptr;
};

// Counts the pictures a widget makes.
class CCountingSubPix : public CSubPixImWidget
{
public:
    long MakeContents() override
    {
        ++m_nMade;
        return CSubPixImWidget::MakeContents();
    }
    int m_nMade = 0;
};

TEST(CSubPixImWidget, AtWholePositionsThePictureIsTheSourceWithAClearEdge)
{
    SPlaced p;
    EXPECT_EQ(p.widget->TypeID(), 0x73627767u);
    ASSERT_EQ(p.widget->SetPosition(7.0f, 3.0f, 0), 0);
    EXPECT_EQ(p.widget->ClientRect(), gCRect(7, 3, 12, 7)) << "one pixel larger than the source";
    CImage* pic = p.widget->Image();
    ASSERT_EQ(pic->GetWidth(), 5);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(At(pic, x, y), x < 4 && y < 3 ? At(p.source, x, y) : kClear) << x << "," << y;
}

TEST(CSubPixImWidget, HalfAPixelRightMixesNeighboursBy129)
{
    SPlaced p;
    ASSERT_EQ(p.widget->SetPosition(10.5f, 2.0f, 0), 0);
    EXPECT_EQ(p.widget->ClientRect().left, 10);
    CImage* pic = p.widget->Image();
    for (int32_t y = 0; y < 3; ++y)
    {
        // Outside the source no colour is mixed in: the edge keeps the source's colour and just
        // its alpha drops, 255 × 129 >> 8 = 128 here and 255 × 127 >> 8 = 126 on the right.
        const CPixel first(At(p.source, 0, y));
        EXPECT_EQ(At(pic, 0, y), (128u << 24) | first.Colour()) << "alpha 255 × 129 / 256";
        // 129 of 256 parts are the source pixel at x and 127 the one to its left, so red at x = 1
        // lies about halfway between 0 and 60.
        for (int32_t x = 1; x < 4; ++x)
            EXPECT_EQ(At(pic, x, y),
                      CPixel::LerpPixel256(CPixel(At(p.source, x - 1, y)), CPixel(At(p.source, x, y)), 129).Value())
                << x;
        const CPixel last(At(p.source, 3, y));
        EXPECT_EQ(At(pic, 4, y), (((255u * 127u) >> 8) << 24) | last.Colour()) << "the fading right edge";
    }
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(At(pic, x, 3), kClear) << "the row the horizontal pass does not write";
}

TEST(CSubPixImWidget, BothFractionsInterpolateFourNeighbours)
{
    SPlaced p;
    ASSERT_EQ(p.widget->SetPosition(0.25f, 0.75f, 0), 0);
    // Positions outside the source count as kClear, so one formula serves the interior and the
    // edges. The weights are 256 − 0.25 × 256 = 192 across and 256 − 0.75 × 256 = 64 down.
    auto src = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < 4 && y < 3 ? At(p.source, x, y) : kClear; };
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(At(p.widget->Image(), x, y),
                      SafeBlerp(src(x - 1, y - 1), src(x, y - 1), src(x - 1, y), src(x, y), 192, 64))
                << x << "," << y;
}

TEST(CSubPixImWidget, AMoveWithinOnePixelRebuildsThePicture)
{
    CWidget parent;
    parent.SetSize(100, 100, 0);
    auto* widget = new CCountingSubPix;
    ASSERT_EQ(parent.AddChild(widget, 0), 0);
    ASSERT_EQ(widget->SetImage(Ramp(), 1, 0), 0);
    ASSERT_EQ(widget->SetPosition(10.25f, 0.0f, 0), 0);
    // Counted from here, as setting the image and position may already have made pictures.
    const int before = widget->m_nMade;
    const uint32_t quarter = At(widget->Image(), 1, 0);
    ASSERT_EQ(widget->MoveRelative(0.5f, 0.0f, 0), 0);
    EXPECT_EQ(widget->ClientRect().left, 10) << "the integer position stays";
    EXPECT_FLOAT_EQ(widget->XPos(), 10.75f);
    EXPECT_EQ(widget->m_nMade, before + 1);
    EXPECT_NE(At(widget->Image(), 1, 0), quarter);
    EXPECT_EQ(widget->ClientRect().Width(), 5) << "the size is as it was";
    // The setters of one axis rebuild too.
    ASSERT_EQ(widget->SetYPos(0.5f, 0), 0);
    ASSERT_EQ(widget->SetXPos(long(3), 0), 0);
    EXPECT_EQ(widget->m_nMade, before + 3);
    EXPECT_EQ(widget->ClientRect(), gCRect(3, 0, 8, 4));
}

TEST(CSubPixImWidget, ACompressedPictureIsExpandedAndShownAsThePlainOne)
{
    // Runs, which the run-length form holds in less.
    constexpr int32_t w = 60, h = 30;
    CImage picture;
    ASSERT_EQ(picture.Create(w, h), 0);
    RandomRuns(picture, 1);
    for (const long stretch : {0L, 1L})
    {
        SCOPED_TRACE(stretch);
        CWidget parent;
        parent.SetSize(100, 100, 0);
        auto* widget = new CSubPixImWidget;
        ASSERT_EQ(parent.AddChild(widget, 0), 0);
        // The size the picture is stretched to is the picture's own.
        ASSERT_EQ(widget->SetSize(long(w - 1), long(h - 1), 0), 0);
        // Given before SetImage, since it bears on how that call takes the picture.
        ASSERT_EQ(widget->SetStretchImageOnSet(stretch), 0);
        ASSERT_EQ(widget->SetImage(CompressedCopy(picture), 1, 0), 0);
        ASSERT_NE(widget->Source(), nullptr);
        EXPECT_FALSE(widget->Source()->IsCompressed());
        // A whole position, so nothing is mixed and the pixels can be compared exactly; the extra
        // column and row are left out of the loop.
        ASSERT_EQ(widget->SetPosition(3.0f, 2.0f, 0), 0);
        CImage* shown = widget->Image();
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->GetWidth(), w + 1);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(At(shown, x, y), At(&picture, x, y)) << x << "," << y;
    }
}

} // namespace subpiximwidgettest
