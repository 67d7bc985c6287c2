/*
 * The tests open the layer pane over a stack built by the fixture and check what its rows display.
 * Build comes before Open, so the rows exist when they are looked up by layer index and widget id.
 * A change then goes in as an argument to an update method, as a message, or as an answer that
 * m_Stack gives, and the result is read back from the widgets. The hover tests also depend on
 * time: they place the cursor in app, run a heartbeat, advance the clock and run another.
 */
#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CTxWidget.h"
#include "LayerPaneTestSupport.h"

// What a layer row shows: the opacity pie and its tip, the eye, the blend
// icon, a group name that does not fit, the hover fade, and the kind icon
// of text and sticker layers.
namespace
{
using namespace layerpanetest;

class LayerIndicatorsTest : public CLayerPaneFixture
{
protected:
    // A null row gives null, so lookups can be chained and one ASSERT_TRUE at the end catches a
    // miss at any step.
    static CWidget* Holder(CWidget* row, int32_t id) { return row ? row->FindByID(uint32_t(id)) : nullptr; }
    // Reads slot 0 of the toggle's user data, where the tests expect 1 for pinned and 0 for not. A
    // missing holder or toggle gives 99, which equals neither, so the comparison fails instead of
    // passing by accident.
    static uint32_t Pinned(CWidget* holder, int32_t toggle = CQK3LayerPane::kToggleID)
    {
        CWidget* widget = holder ? holder->FindByID(uint32_t(toggle)) : nullptr;
        return widget ? widget->GetUserData(0) : 99;
    }
    // The cast gives null for a null holder as well as for a widget of another kind; both come
    // back as -1, which is no picture the tests expect.
    static long Picture(CWidget* holder)
    {
        auto* image = dynamic_cast<CImWidget*>(holder);
        return image ? image->ImageIndex() : -1;
    }
};

TEST_F(LayerIndicatorsTest, TheOpacityPieShowsTheShareFromTwelveOClock)
{
    Build(800, 600, {P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* row = pane->GetBaseWidgetForLayerIndex(0);
    CWidget* holder = Holder(row, CQK3LayerPane::kOpacityHolderID);
    auto* pie = dynamic_cast<CImWidget*>(Holder(holder, CQK3LayerPane::kOpacityIndicatorID));
    CQK2Button* control = pane->GetControlForLayer(CQK3LayerPane::kOpacityHolderID, 0);
    ASSERT_TRUE(holder && pie && control);

    struct SCase
    {
        float m_rOpacity;
        const char16_t* m_pTipEnd;
        uint32_t m_nPinned;
        // The alpha right of twelve o'clock, right of six and left of
        // twelve, inside the disc.
        uint32_t m_nUpperRight, m_nLowerRight, m_nUpperLeft;
    };
    // A quarter fills the disc clockwise from twelve to three, so at 0.25 only the upper right
    // sample stays opaque. The last two rows go past both ends of the range: 1.5 must look like
    // 100 % and -0.2 like 0 %.
    const SCase cases[] = {
        {1.0f, u" 100%", 0, 255, 255, 255},
        {0.0f, u" 0%", 1, 0, 0, 0},
        {0.25f, u" 25%", 1, 255, 0, 0},
        {1.5f, u" 100%", 0, 255, 255, 255},
        {-0.2f, u" 0%", 1, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_rOpacity);
        ASSERT_EQ(pane->UpdateLayerOpacityIndicator(0, c.m_rOpacity, 0, nullptr), 0);
        const gCString end(c.m_pTipEnd);
        // Only the end of the tip is compared, so the text before the number is free. The leading
        // space matters: without it "0%" would also match the end of "100%".
        EXPECT_EQ(control->m_csTip.GetRight(end.GetLength()), end);
        EXPECT_EQ(Pinned(holder), c.m_nPinned);
        // Below full opacity the control is pinned and has to be opaque although the pointer is
        // not over the row. For the unpinned cases the holder's opacity is left unchecked.
        if (c.m_nPinned)
        {
            EXPECT_EQ(holder->Opacity(), 255u);
        }
        // The image is fetched again for each case, since an update may have given the widget a
        // different one.
        CImage* image = pie->Image();
        ASSERT_NE(image, nullptr);
        ASSERT_FALSE(image->IsPoolOwned()) << "the shared picture itself was cut";
        CImNav nav(image);
        // Rows count from the top, so Row(5)[14] is 14 across and 5 down: above the middle and to
        // the right of it.
        EXPECT_EQ(nav.Row(5)[14].A(), c.m_nUpperRight);
        EXPECT_EQ(nav.Row(14)[14].A(), c.m_nLowerRight);
        EXPECT_EQ(nav.Row(5)[5].A(), c.m_nUpperLeft);
    }
}

TEST_F(LayerIndicatorsTest, OnlyFullVisibilityShowsTheOpenEye)
{
    Build(800, 600, {P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* holder = Holder(pane->GetBaseWidgetForLayerIndex(0), CQK3LayerPane::kVisibilityHolderID);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(Picture(holder), 0);
    EXPECT_EQ(Pinned(holder), 0u);
    // Half visible counts as hidden here: 0.5 and 0.0 must give the same picture and the same
    // pinned toggle.
    for (float hidden : {0.5f, 0.0f})
    {
        SCOPED_TRACE(hidden);
        // The update call carries no visibility value, so the new one has to be in the stack's
        // answer before the call.
        m_Stack.Answer(msgLayerVisibility, hidden);
        ASSERT_EQ(pane->UpdateLayerVisibilityIcon(0, 0, nullptr), 0);
        EXPECT_EQ(Picture(holder), 1);
        EXPECT_EQ(Pinned(holder), 1u);
        EXPECT_EQ(holder->Opacity(), 255u);
    }
    m_Stack.Answer(msgLayerVisibility, 1.0f);
    // Index -1 instead of a layer number must still reach the row of layer 0.
    ASSERT_EQ(pane->UpdateLayerVisibilityIcon(-1, 0, nullptr), 0);
    EXPECT_EQ(Picture(holder), 0);
    EXPECT_EQ(Pinned(holder), 0u);
}

TEST_F(LayerIndicatorsTest, TheBlendIconShowsOnlyForAModeOtherThanNormal)
{
    Build(800, 600, {P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* blend = Holder(pane->GetBaseWidgetForLayerIndex(0), CQK3LayerPane::kBlendHolderID);
    CWidget* icon = Holder(blend, CQK3LayerPane::kBlendIconID);
    ASSERT_TRUE(blend && icon);
    struct SCase
    {
        long m_nMode;
        bool m_fShown;
        long m_nPicture;
    };
    // Modes 23, 24 and 25 have pictures of their own, 0 to 2, and the other modes tried share
    // picture 3. The -1 for mode 0 is not compared, because the icon's picture is checked only
    // when it is shown.
    const SCase cases[] = {{0, false, -1}, {23, true, 0}, {24, true, 1}, {25, true, 2},
                           {1, true, 3},   {22, true, 3}, {26, true, 3}, {27, true, 3}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nMode);
        // The stack answers with a name code, not the mode number. It is the base plus the mode,
        // so 23 gives 0xB2D05EC0, except that 26 and 27 are swapped: by the sum 26 would be
        // 0xB2D05EC3, but that code belongs to 27.
        const uint32_t name = c.m_nMode == 26 ? 0xB2D05EC4u : c.m_nMode == 27 ? 0xB2D05EC3u : 0xB2D05EA9u + uint32_t(c.m_nMode);
        m_Stack.Answer(msgLayerBlendMode, int64_t(name));
        ASSERT_EQ(pane->UpdateBlendModeIndicator(0, 0, nullptr), 0);
        EXPECT_EQ(blend->Visible() != 0, c.m_fShown);
        // The toggle of this holder has its own id, so the default of Pinned would not find it.
        EXPECT_EQ(Pinned(blend, CQK3LayerPane::kBlendButtonID), c.m_fShown ? 1u : 0u);
        if (c.m_fShown)
        {
            EXPECT_EQ(Picture(icon), c.m_nPicture);
        }
    }
}

TEST_F(LayerIndicatorsTest, ATooWideGroupNameShrinksALittleAndNoFurther)
{
    Build(800, 600, {M, H});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* header = pane->GetBaseWidgetForLayerIndex(1);
    auto* text = dynamic_cast<CTxWidget*>(Holder(header, CQK3LayerPane::kGroupNameID));
    ASSERT_TRUE(header && text);
    const float start = text->FontPointHeight();
    // One shrink takes 0.4 off and the floor is 9, so a start above 9.4 is needed for the first
    // step to show in full.
    ASSERT_GT(start, 9.4f);

    ASSERT_EQ(pane->UpdateLayerWithName(1, gCString(u"Ab"), 1, nullptr), 0);
    EXPECT_FLOAT_EQ(text->FontPointHeight(), start);

    const gCString wide(u"A group whose name runs far beyond the width of any row of the list");
    ASSERT_EQ(pane->UpdateLayerWithName(1, wide, 1, nullptr), 0);
    EXPECT_NEAR(text->FontPointHeight(), start - 0.4f, 0.001f);
    // The name is still too wide after the step: the size goes down by a fixed amount and is not
    // fitted to the row.
    EXPECT_GT(long(text->Width()), long(header->Width()) - 36);
    // Naming it again starts from the smaller size, never below 9.
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(pane->UpdateLayerWithName(1, wide, 0, nullptr), 0);
    // Twenty more steps of 0.4 could take off 8 points; the floor holds the size at 9, give or
    // take 0.05 for rounding.
    EXPECT_GE(text->FontPointHeight(), 8.95f);
    EXPECT_LE(text->FontPointHeight(), 9.05f);
    EXPECT_EQ(Top(text), 6);
}

TEST_F(LayerIndicatorsTest, PinnedControlsStayOpaqueThroughTheHoverFade)
{
    Build(800, 600, {P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* row = pane->GetBaseWidgetForLayerIndex(0);
    CWidget* controls = Holder(row, CQK3LayerPane::kControlHolderID);
    CWidget* eye = Holder(row, CQK3LayerPane::kVisibilityHolderID);
    CWidget* opacity = Holder(row, CQK3LayerPane::kOpacityHolderID);
    ASSERT_TRUE(controls && eye && opacity);
    ASSERT_EQ(pane->UpdateLayerOpacityIndicator(0, 0.5f, 0, nullptr), 0);
    ASSERT_EQ(Pinned(opacity), 1u);
    // The eye is unpinned and starts invisible, which makes it the counterpart to the pinned
    // opacity control in the checks below.
    EXPECT_EQ(eye->Opacity(), 0u);

    // The client rectangle is in the parent's coordinates, so it is the parent that converts the
    // point to the desktop.
    gCPoint inside(controls->ClientRect().left + 2, controls->ClientRect().top + 2);
    controls->Parent()->LocalToDesktop(inside);
    app.m_ptCursor = inside;
    // The first heartbeat under the pointer starts the fade; later ones set the opacity from the
    // time gone by. At 100 the eye must be partly visible, and at 300 in all it must be fully
    // shown.
    ASSERT_EQ(CQK3LayerPane::LayerThumbControlHolderHeart(pane, controls), 0);
    Advance(100);
    ASSERT_EQ(CQK3LayerPane::LayerThumbControlHolderHeart(pane, controls), 0);
    const uint32_t halfway = eye->Opacity();
    EXPECT_GT(halfway, 0u);
    EXPECT_LT(halfway, 255u);
    EXPECT_EQ(opacity->Opacity(), 255u);
    Advance(200);
    ASSERT_EQ(CQK3LayerPane::LayerThumbControlHolderHeart(pane, controls), 0);
    EXPECT_EQ(eye->Opacity(), 255u);

    app.m_ptCursor = gCPoint(-500, -500);
    // Leaving works the same way: this beat notices that the pointer is gone, and the one after
    // the wait finishes the fade out.
    ASSERT_EQ(CQK3LayerPane::LayerThumbControlHolderHeart(pane, controls), 0);
    Advance(300);
    ASSERT_EQ(CQK3LayerPane::LayerThumbControlHolderHeart(pane, controls), 0);
    EXPECT_EQ(eye->Opacity(), 0u);
    EXPECT_EQ(opacity->Opacity(), 255u);
}

// The fade runs from the heartbeat the pane's window passes down its
// widgets: it has to reach the holders of rows put into the list.
TEST_F(LayerIndicatorsTest, TheWindowsHeartbeatFadesARowsControlsInUnderThePointer)
{
    Build(800, 600, {P, P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->Root(), nullptr);
    CWidget* row = pane->GetBaseWidgetForLayerIndex(1);
    CWidget* controls = Holder(row, CQK3LayerPane::kControlHolderID);
    CWidget* eye = Holder(row, CQK3LayerPane::kVisibilityHolderID);
    CWidget* other = Holder(pane->GetBaseWidgetForLayerIndex(0), CQK3LayerPane::kVisibilityHolderID);
    ASSERT_TRUE(controls && eye && other);
    ASSERT_EQ(eye->Opacity(), 0u);

    gCPoint inside(controls->ClientRect().left + 2, controls->ClientRect().top + 2);
    controls->Parent()->LocalToDesktop(inside);
    app.m_ptCursor = inside;
    // Four beats with 100 after each let 400 pass, more than the fade takes. The fifth beat, after
    // the loop, applies the last stretch of time.
    for (int k = 0; k < 4; ++k)
    {
        ASSERT_EQ(pane->Root()->PassHeartbeat(), 0);
        Advance(100);
    }
    ASSERT_EQ(pane->Root()->PassHeartbeat(), 0);
    EXPECT_EQ(eye->Opacity(), 255u) << "the row under the pointer shows its controls";
    EXPECT_EQ(other->Opacity(), 0u) << "the other row keeps them hidden";
}

TEST_F(LayerIndicatorsTest, ALockMessageLeavesTheKindIconOfTextAndStickerLayers)
{
    Build(800, 600, {P, T, S});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* paint = Holder(pane->GetBaseWidgetForLayerIndex(0), CQK3LayerPane::kLockHolderID);
    auto* text = dynamic_cast<CImWidget*>(Holder(pane->GetBaseWidgetForLayerIndex(1), CQK3LayerPane::kLockHolderID));
    auto* sticker = dynamic_cast<CImWidget*>(Holder(pane->GetBaseWidgetForLayerIndex(2), CQK3LayerPane::kLockHolderID));
    ASSERT_TRUE(paint && text && sticker);
    CImage* textKind = CImage::CreateSharedFromRes(CQK3LayerPane::kTextLayerImage, nullptr, nullptr);
    CImage* stickerKind = CImage::CreateSharedFromRes(CQK3LayerPane::kStickerLayerImage, nullptr, nullptr);
    ASSERT_TRUE(textKind && stickerKind);
    // Comparing pointers is enough, as the widget is expected to hold the very image that the
    // shared lookup returns.
    EXPECT_EQ(text->Image(), textKind);
    EXPECT_EQ(sticker->Image(), stickerKind);

    m_Stack.Answer(msgLayerAnyLock, 1.0f);
    for (int32_t index : {-1, 1, 2})
    {
        SCOPED_TRACE(index);
        SLayerProp record;
        record.m_nLayer = index == -1 ? 0 : index;
        // The -1 pass sends layer 0 with the value -1; the other two send their own index with the
        // value 1.
        record.SetRealValue(index == -1 ? -1.0f : 1.0f);
        EXPECT_EQ(pane->ProcessData(msgLayerLockAll, nullptr, At(&record), 1), 0);
        EXPECT_EQ(text->Image(), textKind);
        EXPECT_EQ(sticker->Image(), stickerKind);
        EXPECT_EQ(text->Opacity(), 255u);
        EXPECT_EQ(sticker->Opacity(), 255u);
    }
    // The paint layer's padlock did shut.
    EXPECT_EQ(Picture(paint), 1);
    // This also shows that the messages took effect, so the unchanged icons above are not the
    // result of a pane that ignored them.
    EXPECT_EQ(Pinned(paint), 1u);
}
} // namespace
