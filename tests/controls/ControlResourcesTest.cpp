// What the controls decorate widgets with, as the build ships it in
// system.grf and the platform's codecs decode it: the soft highlights of the
// gloss (8-bit masks), the curved cutout overlay's source picture and its
// image widget, and the overlay built over a parent from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "AppDouble.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3Control.h"
#include "CQK3PushButton.h"
#include "CQK3ToggleControl.h"
#include "CQK4ToggleControl.h"
#include "CRecordingModule.h"
#include "CTxWidget.h"
#include "CWidgetEffectShadow.h"
#include "TextWidgetKinds.h"
#include "gCImageList8.h"
#include "CMaskWidget.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CWidget.h"
#include "CWidgetConstructor.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace builtresources
{
constexpr int32_t kGlossWide = 130040;
constexpr int32_t kGlossRound = 130043;

// The application with the built resource file as its own, indexed, and
// the platform's image codecs.
class CBuiltResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCFRef ref(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf"));
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
        app.SetResources(&m_File, &m_Index);
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
    }
    void TearDown() override
    {
        app.SetResources(nullptr, nullptr);
        (void)m_File.Close();
    }

    CAppDouble app;
    gCFile m_File;
    gCResourceIndex m_Index;
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
};

uint8_t Grey(CImage8& image, int32_t x, int32_t y)
{
    CImNav8 nav(&image);
    return nav.Row(y)[x];
}

uint32_t Pixel(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return nav.Row(y)[x].Value();
}

// Each gloss mask is grey levels: dark at the top, brightest one row above
// the middle, where the gloss starts taking it, and fading out towards the
// bottom; the round one also fades towards its sides.
TEST_F(CBuiltResourcesTest, TheGlossHighlightsAreSoftEightBitMasks)
{
    struct
    {
        int32_t id;
        int32_t width, height;
        bool fadesAtTheSides;
    } cases[] = {
        {kGlossWide, 256, 64, false},
        {kGlossRound, 128, 128, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        CImage8* mask = CImage8::CreateSharedFromRes(c.id, nullptr, nullptr);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->GetBitsPerPixel(), 8);
        ASSERT_EQ(mask->GetWidth(), c.width);
        ASSERT_EQ(mask->GetHeight(), c.height);
        const int32_t middleX = c.width / 2, middleY = c.height / 2 - 1;
        EXPECT_LT(Grey(*mask, middleX, 0), 16);
        EXPECT_GT(Grey(*mask, middleX, middleY), 200);
        const uint8_t halfWayDown = Grey(*mask, middleX, middleY + c.height / 4);
        EXPECT_GT(halfWayDown, 40) << "a soft fade, not an edge";
        EXPECT_LT(halfWayDown, 215) << "a soft fade, not an edge";
        EXPECT_LT(Grey(*mask, middleX, c.height - 1), 16);
        if (c.fadesAtTheSides)
        {
            EXPECT_LT(Grey(*mask, 0, middleY), 16);
            EXPECT_LT(Grey(*mask, c.width - 1, middleY), 16);
        }
        else
        {
            EXPECT_EQ(Grey(*mask, 0, middleY), Grey(*mask, middleX, middleY))
                << "even from side to side";
        }
    }
}

// The overlay's source is a colour picture with alpha: clear in the middle
// and at the very corner, a translucent rim between; the overlay widget is
// an image widget. Built over a parent, the overlay is the parent's topmost
// child, of its size, with the source's corners kept as they are.
TEST_F(CBuiltResourcesTest, TheCurvedCutoutOverlayCoversItsParentAndKeepsTheSourcesCorners)
{
    CImage* source =
        CImage::CreateSharedFromRes(CQK3Control::kCutoutOverlayImage, nullptr, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetBitsPerPixel(), 32);
    ASSERT_EQ(source->GetWidth(), 24);
    ASSERT_EQ(source->GetHeight(), 24);
    EXPECT_EQ(Pixel(*source, 12, 12) >> 24, 0u) << "clear in the middle";
    EXPECT_EQ(Pixel(*source, 0, 0) >> 24, 0u) << "the corner rounds off";
    EXPECT_GT(Pixel(*source, 1, 12) >> 24, 0x30u) << "a rim along the side";

    std::unique_ptr<CWidget> alone(CWidgetConstructor::Construct(
        CQK3Control::kCutoutOverlayWidget, CImWidget::kTypeID, nullptr, nullptr));
    EXPECT_NE(dynamic_cast<CImWidget*>(alone.get()), nullptr);

    CWidget parent;
    (void)parent.SetVisibility(1, 0);
    ASSERT_EQ(parent.SetSize(100, 60, 0), 0);
    auto* below = new CWidget;
    ASSERT_EQ(parent.AddChild(below, 0), 0);
    EXPECT_EQ(CQK3Control::CreateCurvedCutoutOverlay(&parent, 0), 0);
    ASSERT_EQ(parent.ChildCount(), 2);
    auto* overlay = dynamic_cast<CImWidget*>(parent.Child(0));
    ASSERT_NE(overlay, nullptr) << "the topmost child";
    EXPECT_EQ(overlay->GetResourceID(), CQK3Control::kCutoutOverlayWidget);
    EXPECT_EQ(overlay->Width(), 100);
    EXPECT_EQ(overlay->Height(), 60);
    CImage* picture = overlay->Image();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), 100);
    ASSERT_EQ(picture->GetHeight(), 60);
    // The source is cut in thirds of 8 pixels.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            EXPECT_EQ(Pixel(*picture, x, y), Pixel(*source, x, y)) << x << "," << y;
            EXPECT_EQ(Pixel(*picture, 92 + x, y), Pixel(*source, 16 + x, y)) << x << "," << y;
            EXPECT_EQ(Pixel(*picture, x, 52 + y), Pixel(*source, x, 16 + y)) << x << "," << y;
            EXPECT_EQ(Pixel(*picture, 92 + x, 52 + y), Pixel(*source, 16 + x, 16 + y))
                << x << "," << y;
        }
    EXPECT_EQ(Pixel(*picture, 50, 30) >> 24, 0u) << "the middle stays clear";
}

// The push buttons' skins: rounded bars twice as long as high (the standing
// one twice as high as wide), clear at the very corners, opaque along the
// middle, lighter where the light falls, and the same all along their
// middle third, so that tiling it over a long button shows no seam.
TEST_F(CBuiltResourcesTest, ThePushButtonSkinsAreRoundedBarsWhoseMiddleTiles)
{
    struct
    {
        int32_t id;
        int32_t width, height;
    } cases[] = {
        {CQK3PushButton::kSkin24, 48, 24},     {CQK3PushButton::kSkin30, 60, 30},
        {CQK3PushButton::kSkin40, 80, 40},     {CQK3PushButton::kSkin40 + 1, 80, 40},
        {CQK3PushButton::kSkin50, 100, 50},    {CQK3PushButton::kSkin60, 120, 60},
        {CQK3PushButton::kSkinVertical30, 30, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        CImage* skin = CImage::CreateSharedFromRes(c.id, nullptr, nullptr);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->GetBitsPerPixel(), 32);
        ASSERT_EQ(skin->GetWidth(), c.width);
        ASSERT_EQ(skin->GetHeight(), c.height);
        const int32_t w = c.width, h = c.height;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
            EXPECT_EQ(Pixel(*skin, x, y) >> 24, 0u) << x << "," << y;
        EXPECT_EQ(Pixel(*skin, w / 2, h / 2) >> 24, 255u);
        const bool lying = w > h;
        // Across the bar, a quarter in from each side.
        const uint32_t lit = lying ? Pixel(*skin, w / 2, h / 4) : Pixel(*skin, w / 4, h / 2);
        const uint32_t shaded = lying ? Pixel(*skin, w / 2, 3 * h / 4) : Pixel(*skin, 3 * w / 4, h / 2);
        EXPECT_GT(lit & 0xFF, shaded & 0xFF) << "lighter where the light falls";
        const int32_t length = lying ? w : h, across = lying ? h : w;
        for (int32_t along = length / 3; along < 2 * length / 3; ++along)
            for (int32_t a = 0; a < across; ++a)
            {
                const uint32_t here = lying ? Pixel(*skin, along, a) : Pixel(*skin, a, along);
                const uint32_t first = lying ? Pixel(*skin, length / 3, a) : Pixel(*skin, a, length / 3);
                ASSERT_EQ(here, first) << along << " along, " << a << " across";
            }
    }
}
// The toggles as shipped: the toggle's marks are two 16 × 16 masks, an
// empty ring and a full dot; bound to its tree, the toggle finds its label
// and its button, which stands on a deep shadow, off, with its highlight
// and the first mark. The older toggle's bar is skinned and its indicators
// show the marks.
TEST_F(CBuiltResourcesTest, TheTogglesTreesBindWithTheirMarksShadowAndHighlight)
{
    ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
    gCImageList8* marks = gCImageList8::CreateSharedFromRes(CQK4ToggleControl::kIconList, nullptr, nullptr);
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->GetCount(), 2);
    for (long k = 0; k < 2; ++k)
    {
        CImage8* mark = marks->Image(k);
        ASSERT_NE(mark, nullptr);
        ASSERT_EQ(mark->GetWidth(), 16);
        ASSERT_EQ(mark->GetHeight(), 16);
        EXPECT_LT(Grey(*mark, 0, 0), 16) << k;
        EXPECT_EQ(Grey(*mark, 8, 8) > 200, k == 1) << "the middle: empty off, full on";
        EXPECT_GT(Grey(*mark, 8, 3), 100) << "the ring or the dot's edge";
    }

    CRecordingModule target;
    // The trees are placed in a panel of their own; the panel deletes them.
    CWidget panel;
    (void)panel.SetVisibility(1, 0);
    ASSERT_EQ(panel.SetSize(300, 100, 0), 0);
    CWidget* tree = CWidgetConstructor::Construct(150300, CWidget::kTypeID, &panel, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Width(), 200);
    {
        CQK4ToggleControl toggle;
        ASSERT_EQ(toggle.SetupRoot(tree, &target, 0, -1), 0);
        ASSERT_NE(dynamic_cast<CTxWidget*>(tree->FindByID(CQK4ToggleControl::kLabelID)), nullptr);
        CQK3PushButton* button = toggle.Button();
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->m_pHighlightEffect, nullptr);
        auto* shadow = dynamic_cast<CWidgetEffectShadow*>(button->Root()->EffectUnder(0));
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->Offset().x, 2);
        EXPECT_EQ(shadow->Radius(), 3.0f);
        auto* icon = dynamic_cast<CMaskWidget*>(button->Root()->FindByID(CQK3PushButton::kIconID));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->ImageList(), marks);
        EXPECT_EQ(icon->Image(), marks->Image(0));
        // The button sits at the right, clear of a right-aligned label.
        EXPECT_EQ(button->Root()->ClientRect().right, tree->Width() - 6);
        EXPECT_GE(button->Root()->ClientRect().left, tree->Width() - CQK4ToggleControl::kLabelInset);
    }

    CWidget* old = CWidgetConstructor::Construct(130200, CImWidget::kTypeID, &panel, nullptr);
    ASSERT_NE(old, nullptr);
    CQK3ToggleControl toggle;
    ASSERT_EQ(toggle.SetupRoot(old, &target, 0, -1), 0);
    EXPECT_EQ(toggle.RebuildContents(0), 0);
    EXPECT_NE(old->EffectOver(0), nullptr);
    for (int32_t id : {CQK3ToggleControl::kOffIndicatorID, CQK3ToggleControl::kOnIndicatorID})
    {
        auto* indicator = dynamic_cast<CMaskWidget*>(old->FindByID(uint32_t(id)));
        ASSERT_NE(indicator, nullptr) << id;
        EXPECT_EQ(indicator->Width(), 16) << id;
        EXPECT_GE(indicator->ClientRect().left, old->Width() - 70) << "clear of the label's room";
    }
}
} // namespace builtresources
