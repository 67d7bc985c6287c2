// A stencil's menus, messages and pictures: the rotation prompt's answer,
// the unit and mode choices, the cursor it asks for, the thumbnail and the
// mask saved as a PNG.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "FrisketManagerFixture.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"

// Each test drives a stencil through ProcessData or HandlePopupSelection and reads the outcome
// twice: from the stencil's getters and from the requests the backbone counts. The forwarding set
// in the constructor is what turns a request into a change of the stencil. Without it the counts
// could still be right while the getters kept their old values.
class CFrisketWidgetMenusTest : public CFrisketManagerTest
{
protected:
    CFrisketWidgetMenusTest()
    {
        // The stencil requests reach the manager as the backbone passes them
        // on in the program.
        backbone.m_pForward = manager.get();
    }
    // The call is static, so what it releases belongs to the class and not to one stencil. Doing
    // it here keeps one test's images from reaching the next.
    ~CFrisketWidgetMenusTest() override { (void)CFrisketWidget::DestroyCharImageArray(); }

    long Answer(CFrisketWidget* stencil, const char16_t* text)
    {
        // The text travels as the address of this local string, so the string has to live until
        // ProcessData returns.
        gCString answer(text);
        return stencil->ProcessData(msgPromptAccepted, nullptr, frisket_test::Addr(&answer), 1);
    }
    int32_t Cursor(CFrisketWidget* stencil)
    {
        // The stencil writes its answer through this address. The query names the stencil itself
        // as its subject, because a query about another widget leaves the slot alone.
        int32_t slot = 0;
        (void)stencil->ProcessData(msgCursorIDQuery, static_cast<CWidget*>(stencil), frisket_test::Addr(&slot), 0);
        return slot;
    }
};

TEST_F(CFrisketWidgetMenusTest, TheRotationPromptTakesWholeDegreesHeldToATurn)
{
    CFrisketWidget* stencil = Stencil(frisket_test::Filled(40, 20, 255), 0, gCRPoint(0, 0));
    ASSERT_TRUE(stencil);
    // The rows run in order on one stencil. Degrees are clamped and then divided by 360: 400 is
    // held to 360, a full turn, which is stored as 0, and -30 is held to 0. Wrapping would give 40
    // and 330 degrees instead. The refused rows all expect 0.125, the value "45" left behind.
    const struct
    {
        const char16_t* text;
        float turns;
    } cases[] = {{u"90", 0.25f}, {u"400", 0.0f}, {u" 180 ", 0.5f}, {u"-30", 0.0f}, {u"45", 0.125f},
                 // Not whole numbers: refused, the rotation stays.
                 {u"12.5", 0.125f}, {u"abc", 0.125f}, {u"", 0.125f}, {u"9x", 0.125f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Answer(stencil, c.text), 0);
        EXPECT_NEAR(stencil->Rotation(), c.turns, 1e-5f) << gCString(c.text).Ascii();
    }
    // One request for each of the five accepted answers; the four refused ones send none.
    EXPECT_EQ(backbone.CountOf(CQK3FrisketManager::kMsgRotation), 5);
}

TEST_F(CFrisketWidgetMenusTest, UnitMenusChangeOnlyRulersAndOnlyForTheirItems)
{
    CFrisketWidget* stencil = Stencil(frisket_test::Filled(40, 20, 255), 0, gCRPoint(-100, 0));
    CFrisketWidget* ruler = Ruler(1, gCRPoint(0, 60));
    ASSERT_TRUE(stencil && ruler);
    // Known starting units, so that each row below shows which of the two units an item changed.
    ASSERT_EQ(ruler->SetUnit01(CFrisketWidget::kUnitPixels, 0), 0);
    ASSERT_EQ(ruler->SetUnit23(CFrisketWidget::kUnitInches, 0), 0);
    // Taken after the setup, so that only requests caused by the menu choice can raise it.
    const size_t before = backbone.m_aRequests.size();
    // The same menu and item turn a ruler's first unit to centimetres in the table below. Here the
    // call also returns 0, so only the getter and the request count show that an image stencil
    // ignored it.
    EXPECT_EQ(stencil->HandlePopupSelection(CFrisketWidget::kFirstUnitMenu, 3000000720), 0);
    EXPECT_EQ(stencil->Unit01(), CFrisketWidget::kUnitPixels);
    EXPECT_EQ(backbone.m_aRequests.size(), before) << "nothing is asked for";

    // The rows build on each other, since the ruler keeps its units from one to the next. Item
    // 3000000721 means millimetres in the first menu but changes nothing when it arrives with the
    // second, so an item counts only together with its own menu.
    const struct
    {
        long menu, item, unit01, unit23;
    } cases[] = {{CFrisketWidget::kFirstUnitMenu, 3000000720, CFrisketWidget::kUnitCentimetres, CFrisketWidget::kUnitInches},
                 {CFrisketWidget::kSecondUnitMenu, 3000000726, CFrisketWidget::kUnitCentimetres, CFrisketWidget::kUnitPixels},
                 {CFrisketWidget::kSecondUnitMenu, 3000000721, CFrisketWidget::kUnitCentimetres, CFrisketWidget::kUnitPixels},
                 {CFrisketWidget::kFirstUnitMenu, 3000000721, CFrisketWidget::kUnitMillimetres, CFrisketWidget::kUnitPixels},
                 {CFrisketWidget::kSecondUnitMenu, 3000000723, CFrisketWidget::kUnitMillimetres, CFrisketWidget::kUnitInches}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ruler->HandlePopupSelection(c.menu, c.item), 0);
        EXPECT_EQ(ruler->Unit01(), c.unit01) << c.item;
        EXPECT_EQ(ruler->Unit23(), c.unit23) << c.item;
    }
}

TEST_F(CFrisketWidgetMenusTest, ModeItemsAskTheManagerOnlyForANewMode)
{
    CFrisketWidget* ruler = Ruler(1, gCRPoint(0, 0));
    ASSERT_TRUE(ruler);
    // The ruler already has the mode this item stands for, so the choice succeeds without a
    // request and would leave no needless undo or redraw work to the manager.
    EXPECT_EQ(ruler->HandlePopupSelection(ruler->MenuID(), 3000000349), 0);
    EXPECT_EQ(backbone.CountOf(CQK3FrisketManager::kMsgMode), 0) << "the mode it has";
    EXPECT_EQ(ruler->HandlePopupSelection(ruler->MenuID(), 3000000351), 0);
    EXPECT_EQ(backbone.CountOf(CQK3FrisketManager::kMsgMode), 1);
    EXPECT_EQ(ruler->Mode(), CFrisketWidget::kModeGuide);
    EXPECT_EQ(ruler->GetClientColour(), CPixel(CFrisketWidget::kGuideColour));
    // The menu goes by the stencil's type and not by its mode: a ruler in guide mode still opens
    // the ruler menu.
    EXPECT_EQ(ruler->MenuID(), CFrisketWidget::kRulerMenu);
}

TEST_F(CFrisketWidgetMenusTest, MenuItemsSendTheirRequests)
{
    CFrisketWidget* stencil = Stencil(frisket_test::Filled(40, 20, 255), 0, gCRPoint(0, 0));
    ASSERT_TRUE(stencil);
    EXPECT_EQ(stencil->MenuID(), CFrisketWidget::kStencilMenu);
    // Both values are moved off 1 first, as otherwise the reset below would have nothing to show.
    ASSERT_EQ(stencil->SetScale(2.0f, 0, 1), 0);
    ASSERT_EQ(stencil->SetAspect(2.0f, 1), 0);
    // Reset size: scale and aspect back to 1.
    EXPECT_EQ(stencil->HandlePopupSelection(CFrisketWidget::kStencilMenu, 3000000360), 0);
    EXPECT_EQ(backbone.CountOf(CQK3FrisketManager::kMsgResetScale), 1);
    EXPECT_FLOAT_EQ(stencil->Scale(), 1.0f);
    EXPECT_FLOAT_EQ(stencil->Aspect(), 1.0f);
    // The flips and inversion toggle.
    const struct
    {
        long item;
        uint32_t request;
        long (CFrisketWidget::*flag)() const;
    } toggles[] = {{3000000352, CQK3FrisketManager::kMsgFlipX, &CFrisketWidget::FlipX},
                   {3000000353, CQK3FrisketManager::kMsgFlipY, &CFrisketWidget::FlipY},
                   {3000000354, CQK3FrisketManager::kMsgInvert, &CFrisketWidget::Invert}};
    // Each item is chosen twice, once to set the flag and once to clear it, which makes two
    // requests and leaves the stencil as it was for the next row.
    for (const auto& t : toggles)
    {
        EXPECT_EQ(stencil->HandlePopupSelection(CFrisketWidget::kStencilMenu, t.item), 0);
        EXPECT_EQ((stencil->*t.flag)(), 1) << t.item;
        EXPECT_EQ(stencil->HandlePopupSelection(CFrisketWidget::kStencilMenu, t.item), 0);
        EXPECT_EQ((stencil->*t.flag)(), 0) << t.item;
        EXPECT_EQ(backbone.CountOf(t.request), 2) << t.item;
    }
    // Hiding is recorded for undo first.
    const int protectedBefore = backbone.CountOf(CQK3FrisketManager::kMsgProtectStencils);
    EXPECT_EQ(stencil->HandlePopupSelection(CFrisketWidget::kStencilMenu, 3000000358), 0);
    EXPECT_EQ(stencil->IsVisible(), 0);
    EXPECT_EQ(backbone.CountOf(CQK3FrisketManager::kMsgProtectStencils), protectedBefore + 1);
    // A choice the menu system hands over is taken as handled.
    EXPECT_EQ(stencil->ProcessData(CQK3FrisketManager::kMsgPopupChoice,
                                   reinterpret_cast<const void*>(intptr_t(CFrisketWidget::kStencilMenu)),
                                   3000000358, 1),
              2);
    EXPECT_EQ(stencil->IsVisible(), 1);
}

TEST_F(CFrisketWidgetMenusTest, TheCursorOverAStencilFollowsToolAndKeys)
{
    CFrisketWidget* ruler = Ruler(1, gCRPoint(0, 0));
    CFrisketWidget* stencil = Stencil(frisket_test::Filled(40, 20, 255), 0, gCRPoint(0, 100));
    ASSERT_TRUE(ruler && stencil);
    // The ruler spans x 25 to 375 of the view at y 150: a grip at its left
    // end.
    const struct
    {
        int32_t tool;
        // Over a grip the answer is -1 whatever the tool, so the grip wins. Over the image the
        // tool decides, and tools 0 and 4903 give no cursor.
        int32_t overGrip, overImage;
    } cases[] = {{0, -1, CFrisketWidget::kNoCursor},
                 {4910, -1, 35},
                 {4911, -1, 40},
                 {4912, -1, 42},
                 {4903, -1, CFrisketWidget::kNoCursor}};
    for (const auto& c : cases)
    {
        backbone.StoreSetting(msgCurrentToolType, c.tool);
        // Five pixels inside the ruler's left end at x 25, and on its middle line.
        app.m_ptCursor = gCPoint(30, 150);
        EXPECT_EQ(Cursor(ruler), c.overGrip) << c.tool;
        // Puts the pin's fade back before each query, so that a start time above 0 can only come
        // from the query that follows and not from the row before.
        stencil->PinFade().SetDuration(0.0f, 0.0f, 0.0f, 40.0f);
        app.m_ptCursor = gCPoint(200, 250);
        EXPECT_EQ(Cursor(stencil), c.overImage) << c.tool;
        // The pin shows only while the stencil has a cursor of its own.
        EXPECT_EQ(stencil->PinFade().m_rStart > 0.0f, c.overImage != CFrisketWidget::kNoCursor) << c.tool;
    }
    // Keys stand in for the tools, Space first.
    backbone.StoreSetting(msgCurrentToolType, int32_t(0));
    // The tool is 0 by now, so the keys alone decide. Key 143 beats 131, and 131 beats 133: all
    // three together give 35, the last two give 40. These are the cursors of tools 4910 to 4912.
    const struct
    {
        std::set<uint32_t> keys;
        int32_t cursor;
    } keys[] = {{{143}, 35}, {{131}, 40}, {{133}, 42}, {{143, 131, 133}, 35}, {{131, 133}, 40}, {{129}, CFrisketWidget::kNoCursor}};
    for (const auto& k : keys)
    {
        app.m_aKeysDown = k.keys;
        EXPECT_EQ(Cursor(stencil), k.cursor);
    }
    app.m_aKeysDown.clear();
    // A query about another widget leaves the answer alone.
    int32_t slot = 7;
    (void)stencil->ProcessData(msgCursorIDQuery, static_cast<CWidget*>(ruler), frisket_test::Addr(&slot), 0);
    EXPECT_EQ(slot, 7);
}

TEST_F(CFrisketWidgetMenusTest, ALongThinRulersThumbnailFillsNinetyFivePercentOfItsWidth)
{
    CFrisketWidget* ruler = Ruler(1, gCRPoint(0, 0));
    ASSERT_TRUE(ruler);
    ASSERT_EQ(ruler->SetRulerLength(1000.0f, 1), 0);
    const float scale = ruler->Scale();
    const gCRPoint origin = ruler->Origin();
    CImage thumbnail(100, 100);
    {
        // The navigator has its own block, so it is gone before GetThumbnail draws into the image.
        CImNav nav(&thumbnail);
        nav.Fill(CPixel(0));
    }
    ASSERT_EQ(ruler->GetThumbnail(&thumbnail), 0);
    CImNav nav(&thumbnail);
    int left = 100, right = -1, top = 100, bottom = -1;
    // Finds the box around the pixels with alpha above 64, so that faint edge pixels do not widen
    // it.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (nav.Row(y)[x].A() > 64)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_NEAR(right - left + 1, 95, 2);
    // Pixel indices run from 0 to 99, so their middle is 49.5 and not 50.
    EXPECT_NEAR((left + right) / 2.0, 49.5, 1.5) << "centred";
    EXPECT_NEAR((top + bottom) / 2.0, 49.5, 1.5);
    EXPECT_LT(bottom - top, 12) << "thin";
    // The ruler itself is as it was.
    EXPECT_EQ(ruler->Scale(), scale);
    EXPECT_EQ(ruler->Origin().x, origin.x);
    EXPECT_EQ(ruler->Origin().y, origin.y);
}

TEST_F(CFrisketWidgetMenusTest, ASavedMaskReadsBackAsTheSameImageAndAFailedSaveKeepsTheOldFile)
{
    // The values run from 0 to 4 * 60 + 2 * 7 = 254, so they fit a byte, and no two pixels are
    // alike. A swapped row or column would therefore show in the comparison.
    auto* mask = new CImage8(5, 3);
    {
        CImNav8 nav(mask);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                nav.Row(y)[x] = uint8_t(x * 60 + y * 7);
    }
    CFrisketWidget* stencil = Stencil(mask, 0, gCRPoint(0, 0));
    ASSERT_TRUE(stencil);
    // The platform's PNG codec, as the program installs it.
    CQtImageCodecService codecs;
    // Installed only for this scope. The codec is declared before it and so outlives the
    // installation.
    CScopedService<CImageCodecService> installed{&codecs};
    CTempFolder folder;
    const std::string path = folder.Native("mask.png");
    gCFRef file(folder.Path("mask.png"));
    ASSERT_EQ(stencil->SaveFrisketMaskToFile(&file), 0);
    {
        gCFile in;
        ASSERT_EQ(in.Open(&file, 1), 0);
        CImage8 read;
        ASSERT_EQ(gCImageIO::ReadImage(in, read), 0);
        ASSERT_EQ(read.GetWidth(), 5);
        ASSERT_EQ(read.GetHeight(), 3);
        // Level 0 is the source at full size, so the file is compared with the mask itself and not
        // with a reduced copy.
        CImNav8 a(&read), b(stencil->Level(0));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(a.Row(y)[x], b.Row(y)[x]) << x << ", " << y;
    }
    // Without a file or a source nothing is written.
    EXPECT_EQ(stencil->SaveFrisketMaskToFile(nullptr), 2);
    CFrisketWidget* ruler = Ruler(1, gCRPoint(0, 80));
    ASSERT_TRUE(ruler);
    EXPECT_EQ(ruler->SaveFrisketMaskToFile(&file), 2);
    // A save that cannot finish leaves the old file whole.
    const auto old = std::filesystem::file_size(path);
    // The path treats mask.png, a plain file by now, as a folder, so the file cannot be created
    // and the save has to fail.
    gCFRef blocked(folder.Path("mask.png/inside.png"));
    EXPECT_NE(stencil->SaveFrisketMaskToFile(&blocked), 0);
    EXPECT_EQ(std::filesystem::file_size(path), old);
}
