/*
 * Sets a pattern picker on widgets made from a resource and drives it through its public calls.
 * Presses go in through ProcessData; what comes out is read from the recorded requests of the
 * target and from the recorded popups in menus. Without the menu flag a press goes straight to the
 * target. With it, a press opens a menu whose target is the picker, and the choice returns through
 * ProcessData before the target hears of it. The other tests cover the title's fitting and the
 * preview image.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK4PatternPicker.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "ToolSettingsTestSupport.h"

namespace patternpickertest
{
using namespace toolsettingstest;

// A picker over the tool settings pane's picker widgets (240 × 64: the
// preview 150822 and the title 150823), telling the fixture's target.
class PatternPickerTest : public CToolSettingsFixture
{
protected:
    // Builds the root and a picker on it, and returns null if either step fails, so callers check
    // the result before use. A null data pointer gives a picker without the menu flag.
    CQK4PatternPicker* Make(const CQK4PatternPickerData* data)
    {
        m_pRoot.reset(CCoWidget::CreateFromRes(150820, nullptr, nullptr));
        if (!m_pRoot)
            return nullptr;
        // As the tool settings pane sizes its row.
        (void)m_pRoot->SetSize(240, 64, 0);
        m_pPicker = std::make_unique<CQK4PatternPicker>();
        // The settings travel as an address inside an integer argument. The closing 7 is the
        // caller's own value, which comes back as m_nValue in the requests.
        const long r = m_pPicker->SetupRoot(m_pRoot.get(), &target, int64_t(reinterpret_cast<intptr_t>(data)), 7);
        EXPECT_EQ(r, 0);
        return r ? nullptr : m_pPicker.get();
    }
    CTxWidget* Title() const
    {
        return dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(CQK4PatternPicker::kTitleID)));
    }
    ~PatternPickerTest() override
    {
        // The picker goes first, while the root it was set up on still exists.
        m_pPicker.reset();
        m_pRoot.reset();
    }

    std::unique_ptr<CWidget> m_pRoot;
    std::unique_ptr<CQK4PatternPicker> m_pPicker;
};

// Left and right presses are told alike, and a repeated press is told again: three presses make
// three requests.
TEST_F(PatternPickerTest, WithoutTheMenuFlagEveryPressIsToldAndNoMenuShows)
{
    CQK4PatternPicker* picker = Make(nullptr);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->Kind(), CQK2Control::kKindPatternPicker);
    for (const uint32_t press : {msgControlClicked, msgControlRightPressed, msgControlClicked})
        EXPECT_EQ(picker->ProcessData(press, nullptr, 0, 1), 0);
    const auto told = target.RequestsOf(msgPatternPickerFirst);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].m_pData, picker);
    EXPECT_EQ(told[0].m_nValue, 7);
    EXPECT_EQ(told[0].m_nFlag, 1);
    EXPECT_TRUE(menus.m_aPopups.empty());
}

TEST_F(PatternPickerTest, WithTheMenuFlagAPressOpensTheMenuAndItsChoicesAreTold)
{
    const struct
    {
        int32_t alternate;
        long menu;
    } cases[] = {{0, 150825}, {1, 150826}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.menu);
        menus.m_aPopups.clear();
        target.m_aRequests.clear();
        // The leading 1 turns the menu on; the title test passes 0 there.
        CQK4PatternPickerData data(1, 0);
        data.m_fAlternateMenu = c.alternate;
        CQK4PatternPicker* picker = Make(&data);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->ProcessData(msgControlClicked, nullptr, 0, 1), 0);
        ASSERT_EQ(menus.m_aPopups.size(), 1u);
        EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, c.menu);
        EXPECT_EQ(menus.m_aPopups[0].m_pTarget, picker);
        // Opening the menu tells the target nothing; it hears of a choice and not of the press.
        EXPECT_EQ(target.CountOf(msgPatternPickerFirst), 0);

        // Items and messages run in step: C4, C5 and C6 at the end of the item give 44, 45 and 46
        // at the end of the message. C7 is one past them, and the last row has a valid item from a
        // different menu; both must be ignored.
        const struct
        {
            long menu;
            uint32_t item, message; // 0: nothing told
        } choices[] = {
            {c.menu, 0xB2D060C4u, 0xFF001044u}, {c.menu, 0xB2D060C5u, 0xFF001045u},
            {c.menu, 0xB2D060C6u, 0xFF001046u}, {c.menu, 0xB2D060C7u, 0},
            {100054, 0xB2D060C4u, 0},
        };
        for (const auto& choice : choices)
        {
            target.m_aRequests.clear();
            // The menu's ID travels in the pointer argument and the item in the value. An ignored
            // choice returns 0 too, so the recorded requests are what tells the two outcomes
            // apart.
            EXPECT_EQ(picker->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(choice.menu)),
                                          int64_t(choice.item), 1),
                      0);
            if (choice.message)
            {
                ASSERT_EQ(target.m_aRequests.size(), 1u);
                EXPECT_EQ(target.m_aRequests[0].m_nId, choice.message);
            }
            else
                EXPECT_TRUE(target.m_aRequests.empty());
        }
    }
}

TEST_F(PatternPickerTest, ALongTitleShrinksToNineAndAnEmptyOneShowsTheFallback)
{
    // Square: the title sits beside the preview, from 5 past it to 5 short
    // of the root's right edge.
    CQK4PatternPickerData data(0, 0);
    data.m_fSquare = 1;
    CQK4PatternPicker* picker = Make(&data);
    ASSERT_NE(picker, nullptr);
    CTxWidget* title = Title();
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(picker->SetTitle(gCString(u"Silk"), 0), 0);
    EXPECT_EQ(title->FontPixelHeight(), 16);
    // The title's bottom stays at 10 + 26 = 36 whatever its size, so a smaller font starts lower:
    // top 20 at 16 pixels and 27 at 9.
    EXPECT_EQ(title->ClientRect().top, 10 + 26 - 16);
    EXPECT_EQ(title->ClientRect().left, 8 + 48 + 5);
    ASSERT_EQ(picker->SetTitle(gCString(u"A Remarkably Long Pattern Name That Will Never Fit In A Small Picker"), 0), 0);
    EXPECT_EQ(title->FontPixelHeight(), 9);
    EXPECT_EQ(title->ClientRect().top, 10 + 26 - 9);
    ASSERT_EQ(picker->SetTitle(gCString(), 0), 0);
    EXPECT_EQ(title->String(), m_Strings.GetString(CQK4PatternPicker::kNoImageText, 0));
    // Without this, a fallback text that was itself empty would pass the comparison above.
    EXPECT_FALSE(title->String().IsEmpty());
}

TEST_F(PatternPickerTest, AnImageIsStretchedIntoThePreviewAndMissingPartsAreRefused)
{
    CQK4PatternPicker* picker = Make(nullptr);
    ASSERT_NE(picker, nullptr);
    CImage red(4, 4);
    CImNav(&red).Fill(CPixel(0xFFFF0000u));
    // A null image is refused with 6 and the picker stays usable, as the next call shows.
    EXPECT_EQ(picker->SetImage(nullptr, 0), 6);
    ASSERT_EQ(picker->SetImage(&red, 0), 0);
    auto* preview = dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(CQK4PatternPicker::kPreviewID)));
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->Image(), nullptr);
    CImNav shown(preview->Image());
    // The centre pixel is read, away from the edges of the preview. The mask drops the top byte,
    // so just the colour is compared.
    const CPixel middle = shown.Row(shown.m_nHeight / 2)[shown.m_nWidth / 2];
    EXPECT_EQ(middle.Value() & 0x00FFFFFFu, 0x00FF0000u);

    // Without its title widget.
    CWidget* gone = m_pRoot->FindByID(uint32_t(CQK4PatternPicker::kTitleID));
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(gone->Parent()->RemoveChild(gone, 0), 0);
    EXPECT_EQ(picker->SetTitle(gCString(u"Silk"), 0), 22);
}
} // namespace patternpickertest
