/*
 * Draws rounded rectangles at small sizes and compares single pixels with colours worked out in
 * the tests. Made gives the widget its settings first and its size last, so that the picture is
 * drawn with all of them known; At then reads a pixel, unpacking a compressed picture before it
 * does. Expected edge colours come from Mix or from the distance to a corner's circle. The
 * resource test at the end loads the same settings from chunks instead of setters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CImNav.h"
#include "CImage.h"
#include "CRoRectWidget.h"
#include "CWidgetConstructor.h"
#include "WidgetResourceSupport.h"

namespace
{
constexpr uint32_t kClient = 0xFF336699u;
constexpr uint32_t kBorder = 0xFFE0C020u;

// p moved towards q by w (0 to 255), as the picture mixes edges.
uint32_t Mix(uint32_t p, uint32_t w, uint32_t q)
{
    CPixel m(p);
    m.AlphaMasked(w, CPixel(q));
    return m.Value();
}

// A rounded rectangle of w × h in the test colours, its picture made.
std::unique_ptr<CRoRectWidget> Made(int32_t w, int32_t h, uint32_t flags = 15, float border = 0.0f,
                                    float title = 0.0f)
{
    auto widget = std::make_unique<CRoRectWidget>();
    EXPECT_EQ(widget->SetClientColour(CPixel(kClient), 0, 0), 0);
    EXPECT_EQ(widget->SetBorderColour(CPixel(kBorder), 0, 0), 0);
    EXPECT_EQ(widget->SetCornerFlags(flags, 0, 0), 0);
    EXPECT_EQ(widget->SetBorderWidth(border, 0, 0), 0);
    EXPECT_EQ(widget->SetTitleBarHeight(title, 0, 0), 0);
    EXPECT_EQ(widget->SetSize(w, h, 0), 0);
    return widget;
}

// The picture's pixel, the picture read in its plain form.
uint32_t At(CRoRectWidget& widget, int32_t x, int32_t y)
{
    if (widget.Compressed())
    {
        EXPECT_EQ(widget.DecompressImage(), 0);
    }
    return CImNav(widget.Image()).Row(y)[x].Value();
}
} // namespace

TEST(CRoRectWidget, DefaultsRoundFourSymmetricCorners)
{
    auto widget = Made(100, 60);
    EXPECT_EQ(widget->TypeID(), 0x72727767u);
    EXPECT_EQ(widget->Radius(), 20.0f);
    EXPECT_TRUE(widget->Compressed()) << "a plain panel is kept compressed";
    EXPECT_EQ(At(*widget, 0, 0), 0u);
    EXPECT_EQ(At(*widget, 20, 20), kClient);
    // (19, 0) lies √401 from the circle's centre (20, 20): between 20 and
    // 21, the client colour with its alpha reduced.
    const uint32_t a = uint32_t(std::lround((21.0 - std::sqrt(401.0)) * 255.0));
    // √401 is about 20.025, so a is 249 and the resulting alpha is 249 too. Only the alpha shrinks
    // and the colour bits stay, which gives 0xF9336699. The product fits in 32 bits because a + 1
    // is at most 256.
    const uint32_t edge = (((kClient >> 8) * (a + 1)) >> 24) << 24 | (kClient & 0x00FFFFFFu);
    EXPECT_LT(edge >> 24, 255u);
    // On a 100 × 60 panel x mirrors to 99 − x and y to 59 − y, so 19 pairs with 80 across and with
    // 40 down.
    for (const auto& [x, y] : {std::pair{19, 0}, {80, 0}, {19, 59}, {80, 59}, {0, 19}, {99, 40}})
        EXPECT_EQ(At(*widget, x, y), edge) << x << ", " << y;
    EXPECT_EQ(At(*widget, 20, 0), kClient) << "exactly at distance 20";
}

TEST(CRoRectWidget, AFractionalBorderMixesItsInnerBandsAndTheirCrossingsTwice)
{
    auto widget = Made(50, 50, 0, 1.5f);
    // A border of 1.5 covers row 0 fully and row 1 by half, weight 128. At (1, 1) the horizontal
    // and the vertical band overlap, so the second mix starts from an already mixed pixel.
    const uint32_t half = Mix(kClient, 128, kBorder);
    const uint32_t twice = Mix(half, 128, kBorder);
    const struct
    {
        int32_t x, y;
        uint32_t expected;
    } cases[] = {
        {25, 0, kBorder}, {25, 49, kBorder}, {0, 25, kBorder}, {49, 25, kBorder}, {25, 1, half},
        {25, 48, half},   {1, 25, half},     {48, 25, half},   {1, 1, twice},    {48, 1, twice},
        {1, 48, twice},   {48, 48, twice},   {25, 25, kClient}, {0, 0, kBorder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(At(*widget, c.x, c.y), c.expected) << c.x << ", " << c.y;
    EXPECT_FALSE(widget->Compressed()) << "no corners: left as drawn";
}

TEST(CRoRectWidget, AFractionalTitleBarGivesItsLastRowAPartialMix)
{
    // A height of 10.25 fills rows 0 to 9 and leaves a quarter for row 10, weight 64.
    auto widget = Made(50, 40, 0, 1.0f, 10.25f);
    EXPECT_EQ(At(*widget, 25, 9), kBorder);
    EXPECT_EQ(At(*widget, 25, 10), Mix(kClient, 64, kBorder));
    EXPECT_EQ(At(*widget, 25, 11), kClient);
}

TEST(CRoRectWidget, ClearingACornerFlagSquaresThatCorner)
{
    auto widget = Made(100, 60);
    ASSERT_EQ(widget->RemoveCornerFlags(CRoRectWidget::kTopRight, 1, 0), 0);
    // 15 without the top-right bit, 2, leaves 13.
    EXPECT_EQ(widget->CornerFlags(), 13u);
    EXPECT_EQ(At(*widget, 99, 0), kClient);
    EXPECT_EQ(At(*widget, 0, 0), 0u);
    EXPECT_EQ(At(*widget, 0, 59), 0u);
    EXPECT_EQ(At(*widget, 99, 59), 0u);
}

TEST(CRoRectWidget, OnlyDrawnCornersAreCompressed)
{
    auto flat = Made(200, 200);
    // Rounding needs both a radius and a flag. Zero radius with all flags, and no flags with the
    // default radius, each leave nothing to round, so the picture stays uncompressed.
    ASSERT_EQ(flat->SetRadius(0.0f, 1, 0), 0);
    EXPECT_FALSE(flat->Compressed());
    EXPECT_FALSE(Made(200, 200, 0)->Compressed());
    EXPECT_TRUE(Made(200, 200)->Compressed());
}

TEST(CRoRectWidget, RebuildZeroDefersTheChange)
{
    auto widget = Made(50, 50, 0);
    ASSERT_EQ(widget->SetBorderWidth(2.0f, 0, 0), 0);
    EXPECT_EQ(widget->BorderWidth(), 2.0f);
    EXPECT_EQ(At(*widget, 25, 0), kClient) << "not drawn yet";
    // The title height is already 0, but the rebuild argument 1 redraws anyway and so brings in
    // the border width stored earlier.
    ASSERT_EQ(widget->SetTitleBarHeight(0.0f, 1, 0), 0);
    EXPECT_EQ(At(*widget, 25, 0), kBorder);
}

TEST(CRoRectWidget, PictureSettersDoNothing)
{
    auto widget = Made(20, 20, 0);
    CImage* before = widget->Image();
    CImage other(20, 20);
    EXPECT_EQ(widget->SetImage(&other, 1, 1), 0);
    // long(0) selects the overload that takes a number; a bare 0 would also convert to a null
    // image pointer.
    EXPECT_EQ(widget->SetImage(long(0), 1, 1), 0);
    EXPECT_EQ(widget->SetImageList(nullptr), 0);
    EXPECT_EQ(widget->AdvanceFrame(1, 1), 0);
    EXPECT_EQ(widget->Image(), before);
    EXPECT_EQ(At(*widget, 10, 10), kClient);
}

class CRoRectResources : public CWidgetResFixture
{
};

TEST_F(CRoRectResources, ChunksSetEveryValueAndAnUnreadablePayloadIsNamed)
{
    Compiled("widget rrwg 1 \"Panel\"\nreal rrad 6.5\nreal rbwd 2.0\nreal rtbh 12.0\ncolour rbcl 0xFF102030\n"
             "int rctl 1\nint rctr 0\nint rcbl 7\nint rcbr 1\ncolour colr 0xFF445566\n"
             "values shad 0 0xFF000000 3.0 2 2 150 0 0\n");
    std::unique_ptr<CWidget> loaded(CWidgetConstructor::Construct(gCString(u"Panel"), CRoRectWidget::kTypeID, nullptr, nullptr));
    // The cast gives null for a failed load and for a widget of the wrong type alike, so one check
    // covers both.
    auto* panel = dynamic_cast<CRoRectWidget*>(loaded.get());
    ASSERT_NE(panel, nullptr) << ::testing::PrintToString(Alerts());
    EXPECT_EQ(panel->Radius(), 6.5f);
    EXPECT_EQ(panel->BorderWidth(), 2.0f);
    EXPECT_EQ(panel->TitleBarHeight(), 12.0f);
    EXPECT_EQ(panel->BorderColour().Value(), 0xFF102030u);
    // A corner chunk keeps its corner here with the value 1; rctr 0 and rcbl 7 both clear theirs,
    // so 15 loses 2 and 4 and 9 is left.
    EXPECT_EQ(panel->CornerFlags(), 9u) << "top-left and bottom-right stay, the others go";
    EXPECT_EQ(panel->GetClientColour().Value(), 0xFF445566u);
    EXPECT_NE(panel->EffectUnder(0), nullptr) << "effect chunks reach the effect constructor";

    // A real cut to two bytes.
    Bytes cut;
    rescomp::AppendInt32(cut, int32_t(Tag("rbwd")));
    cut.push_back(0);
    cut.push_back(0);
    Write({CWidgetResWriter(CRoRectWidget::kTypeID, 2, u"Cut").Int(Tag("opct"), 2).Raw(cut).Block()});
    alerts.Clear();
    EXPECT_EQ(CRoRectWidget::CreateFromRes(gCString(u"Cut"), nullptr, nullptr), nullptr);
    ASSERT_FALSE(Alerts().empty());
    EXPECT_NE(Alerts()[0].find(u"\nRoRectWidget rbwd."), std::u16string::npos);
}
