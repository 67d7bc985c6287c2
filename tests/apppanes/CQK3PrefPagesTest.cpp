/*
 * Opens the preferences pane and checks that its cursor, tablet and panel pages mirror the current
 * settings and hand on the right values when closed. A test sets the state, opens the pane, works
 * the controls by id, closes it and then looks at what the fake tool UI or the settings recorded.
 * Values that a command passes by address are read in a callback while the command runs. The pages
 * differ in when they send: the tablet toggle goes out on every OK, the panel values only after a
 * change, and the layout reset at once.
 */
#include <gtest/gtest.h>

#include "CQK2CursorManager.h"
#include "CQK3PanelStateManager.h"
#include "CQK3PrefCursorEntry.h"
#include "CQK3PrefPanelEntry.h"
#include "CQK3PrefTabletEntry.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4Slider.h"
#include "PreferencesTestSupport.h"

// The cursor, tablet and panel pages of the preferences pane: what they
// show of the current settings and what OK hands on.
namespace prefpagestest
{
using namespace preferencestest;

class PrefPagesTest : public CPreferencesFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPreferencesFixture::SetUp());
        // Only the address is handed over, and the fixture keeps the cursor manager. The panel
        // state manager below is given away for good.
        toolUI.m_pCursorManager = &m_Cursors;
        auto states = std::make_unique<CQK3PanelStateManager>();
        // Taken before the move, which leaves states empty. From then on toolUI owns the manager
        // and this pointer only borrows it.
        m_pPanelStates = states.get();
        toolUI.AdoptManager(CQK3PanelStateManager::kManagerKey, std::move(states));
    }
    // Returns null, with a failed check, if the pane is null or the entry has another type. The
    // check does not end the test, so callers assert on the result.
    template <class TPage> TPage* PageOf(CQK3PreferencesPane* pane)
    {
        auto* page = pane ? dynamic_cast<TPage*>(pane->EntryForID(TPage::kWidgetID)) : nullptr;
        EXPECT_NE(page, nullptr);
        return page;
    }
    // What the commands of the id carried: the value itself, or the 32-bit
    // word or real at its address.
    std::vector<int64_t> Sent(long id, bool byAddress)
    {
        std::vector<int64_t> values;
        // Addresses are followed here, after the commands have run, so byAddress suits only values
        // that outlive their command.
        for (const auto& c : CommandsOf(id))
            values.push_back(byAddress ? *reinterpret_cast<const int32_t*>(intptr_t(c.m_nValue)) : c.m_nValue);
        return values;
    }
    CQK2CursorManager m_Cursors;
    CQK3PanelStateManager* m_pPanelStates = nullptr;
    // Reals sent by address, read while the command runs.
    std::vector<float> m_aReals;
};

TEST_F(PrefPagesTest, TheCursorPageShowsTheStyleAndSendsWhatItShows)
{
    struct SCase
    {
        int32_t m_nStyle;
        long m_nPressed; // the button locked pressed; -1 none
        uint32_t m_nSliderOpacity;
        long m_fSliderActive;
    };
    // The pressed button is 124936 plus the style. Style 0 and the unknown style 7 show the
    // opacity slider solid and active, while 1 and 2 dim it to 128 and switch it off.
    const SCase cases[] = {
        {0, 124936, 255, 1},
        {1, 124937, 128, 0},
        {2, 124938, 128, 0},
        // A style outside 0 to 2 presses no button.
        {7, -1, 255, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nStyle);
        m_Cursors.m_nCursorStyle = c.m_nStyle;
        m_Cursors.m_fMagnifyPreciseCursor = 1;
        // 51 of 255 is 0.2, the slider position expected below, and OK has to turn it back into
        // exactly 51.
        m_Cursors.m_nPreciseCursorOpacity = 51;
        // The record of commands would otherwise still hold those of the case before, and the
        // counts below would be wrong.
        toolUI.m_aCommands.clear();
        CQK3PreferencesPane* pane = Open();
        auto* page = PageOf<CQK3PrefCursorEntry>(pane);
        ASSERT_NE(page, nullptr);
        // The range takes in the fourth button, 124939, which must stay unlocked for every style.
        for (long id = 124936; id <= 124939; ++id)
        {
            CQK2Control* button = page->GetControl(id);
            ASSERT_NE(button, nullptr) << id;
            // Both sides are compared for each button, so a second locked button fails as surely
            // as a missing one. A pressed id of -1 matches none of them.
            EXPECT_EQ(button->m_nLockState == 1, id == c.m_nPressed) << id;
        }
        CQK2Control* slider = page->GetControl(CQK3PrefCursorEntry::kOpacitySlider);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->Root()->Opacity(), c.m_nSliderOpacity);
        EXPECT_EQ(slider->Active(), c.m_fSliderActive);
        EXPECT_FLOAT_EQ(Value(page, CQK3PrefCursorEntry::kMagnifyToggle), 1.0f);
        EXPECT_FLOAT_EQ(Value(page, CQK3PrefCursorEntry::kOpacitySlider), 0.2f);

        std::vector<int32_t> magnify;
        // The magnify command carries the address of a 32-bit flag, so the flag is copied here
        // while the command is still running.
        toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
        {
            if (command.m_nId == CQK3PrefCursorEntry::kCmdSetMagnify)
                magnify.push_back(*reinterpret_cast<const int32_t*>(intptr_t(command.m_nValue)));
        };
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        // The callback refers to locals of this pass, so it is taken out before they go.
        toolUI.m_fnOnCommand = nullptr;
        const auto styles = Sent(CQK3PrefCursorEntry::kCmdSetCursorStyle, false);
        // With no button pressed, no style command goes out at all, though the magnify flag and
        // the opacity are sent all the same.
        EXPECT_EQ(styles, c.m_nPressed < 0 ? std::vector<int64_t>() : std::vector<int64_t>{c.m_nStyle});
        EXPECT_EQ(magnify, std::vector<int32_t>{1});
        EXPECT_EQ(Sent(CQK3PrefCursorEntry::kCmdSetOpacity, false), std::vector<int64_t>{51});
        const auto opacity = CommandsOf(CQK3PrefCursorEntry::kCmdSetOpacity);
        ASSERT_EQ(opacity.size(), 1u);
        EXPECT_EQ(opacity[0].m_pTarget, nullptr);
    }
}

TEST_F(PrefPagesTest, ChoosingAStyleAndTheOpacityIsSentOnOk)
{
    m_Cursors.m_nCursorStyle = 1;
    CQK3PreferencesPane* pane = Open();
    auto* page = PageOf<CQK3PrefCursorEntry>(pane);
    ASSERT_NE(page, nullptr);
    // The fourth button selects nothing.
    EXPECT_EQ(Click(page, 124939), 0);
    // 124937 belongs to style 1, which was loaded at the start, so the click on 124939 left the
    // choice as it was.
    EXPECT_EQ(page->m_nSelectedStyle, 124937);
    EXPECT_EQ(Click(page, 124936), 0);
    EXPECT_EQ(page->m_nSelectedStyle, 124936);
    EXPECT_EQ(page->GetControl(124936)->m_nLockState, 1);
    // Choosing a style releases the button locked before, so only one of them stays pressed.
    EXPECT_NE(page->GetControl(124937)->m_nLockState, 1);
    // The slider goes from dimmed to solid as soon as style 0 is chosen, without waiting for OK.
    EXPECT_EQ(page->GetControl(CQK3PrefCursorEntry::kOpacitySlider)->Root()->Opacity(), 255u);
    SetValue(page, CQK3PrefCursorEntry::kMagnifyToggle, 0.0f);
    // 127.5 rounds half away from zero.
    SetValue(page, CQK3PrefCursorEntry::kOpacitySlider, 0.5f);
    std::vector<int32_t> magnify;
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
    {
        if (command.m_nId == CQK3PrefCursorEntry::kCmdSetMagnify)
            magnify.push_back(*reinterpret_cast<const int32_t*>(intptr_t(command.m_nValue)));
    };
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    // The style number is sent, not the button's id: 124936 is style 0.
    EXPECT_EQ(Sent(CQK3PrefCursorEntry::kCmdSetCursorStyle, false), std::vector<int64_t>{0});
    EXPECT_EQ(magnify, std::vector<int32_t>{0});
    EXPECT_EQ(Sent(CQK3PrefCursorEntry::kCmdSetOpacity, false), std::vector<int64_t>{128});
}

TEST_F(PrefPagesTest, TheTabletToggleIsSentOnEveryOk)
{
    struct SCase
    {
        long m_fCanvas;    // what the canvas holds
        float m_rSet;      // the toggle as the user leaves it; -1 untouched
        long m_fSent;
    };
    // The first two cases leave the toggle alone and still expect a send, so the page does not
    // compare with the old value first.
    const SCase cases[] = {{1, -1.0f, 1}, {0, -1.0f, 0}, {1, 0.0f, 0}, {0, 1.0f, 1}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_fCanvas);
        m_Settings.m_fWheel = c.m_fCanvas;
        // Emptied for each case, because the check after OK expects exactly one entry.
        m_Settings.m_aWheelSets.clear();
        CQK3PreferencesPane* pane = Open();
        auto* page = PageOf<CQK3PrefTabletEntry>(pane);
        ASSERT_NE(page, nullptr);
        EXPECT_FLOAT_EQ(Value(page, CQK3PrefTabletEntry::kToggleID), c.m_fCanvas ? 1.0f : 0.0f);
        if (c.m_rSet >= 0.0f)
            SetValue(page, CQK3PrefTabletEntry::kToggleID, c.m_rSet);
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        EXPECT_EQ(m_Settings.m_aWheelSets, std::vector<long>{c.m_fSent});
    }
    // The unused groups are gone and the toggle sits under the note.
    CQK3PreferencesPane* pane = Open();
    auto* page = PageOf<CQK3PrefTabletEntry>(pane);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Contents()->FindByID(CQK3PrefTabletEntry::kUnusedGroupA), nullptr);
    EXPECT_EQ(page->Contents()->FindByID(CQK3PrefTabletEntry::kUnusedGroupB), nullptr);
    CWidget* note = page->Contents()->FindByID(CQK3PrefTabletEntry::kTextID);
    CWidget* toggle = page->Contents()->FindByID(CQK3PrefTabletEntry::kToggleID);
    ASSERT_TRUE(note && toggle);
    // The toggle starts 5 above the note's bottom edge, and the contents end 6 below the toggle.
    // If the note ended at 100, the toggle would start at 95.
    EXPECT_EQ(toggle->ClientRect().top, note->ClientRect().bottom - 5);
    EXPECT_EQ(page->Contents()->Height(), toggle->ClientRect().bottom + 6);
    // Cancel sends nothing.
    m_Settings.m_aWheelSets.clear();
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kCancelID), 0);
    EXPECT_TRUE(m_Settings.m_aWheelSets.empty());
}

TEST_F(PrefPagesTest, ThePanelPageSendsOnlyWhatChanged)
{
    // 1.3 lies inside the range and differs from the reset value of 1.0, so a reset or a drag to
    // the end is a real change.
    m_pPanelStates->m_rGlobalScale = 1.3f;
    m_pPanelStates->m_rGlobalRotation = 0.0f;
    std::vector<std::pair<long, float>> sent;
    // Stays in place for all three blocks below and copies each real while its address is good.
    // Other commands are passed over.
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
    {
        if (command.m_nId == CQK3PrefPanelEntry::kCmdSetScale || command.m_nId == CQK3PrefPanelEntry::kCmdSetRotation)
            sent.push_back({command.m_nId, *reinterpret_cast<const float*>(intptr_t(command.m_nValue))});
    };
    {
        SCOPED_TRACE("untouched");
        CQK3PreferencesPane* pane = Open();
        auto* page = PageOf<CQK3PrefPanelEntry>(pane);
        ASSERT_NE(page, nullptr);
        // The slider's 0 to 1 covers scales from 0.25 to 2.0, a span of 1.75. A scale of 1.3
        // therefore sits at 1.05 / 1.75 = 0.6.
        EXPECT_FLOAT_EQ(Value(page, CQK3PrefPanelEntry::kScaleSlider), (1.3f - 0.25f) / 1.75f);
        EXPECT_FLOAT_EQ(Value(page, CQK3PrefPanelEntry::kRotationSlider), 0.0f);
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        // Since nothing is sent, rounding on the way to the slider and back cannot shift a scale
        // that the user did not touch.
        EXPECT_TRUE(sent.empty());
    }
    {
        SCOPED_TRACE("reset rotation at 0, scale dragged");
        CQK3PreferencesPane* pane = Open();
        auto* page = PageOf<CQK3PrefPanelEntry>(pane);
        ASSERT_NE(page, nullptr);
        // The rotation is 0 already, yet the reset marks it as changed, so OK sends it.
        EXPECT_EQ(Click(page, CQK3PrefPanelEntry::kResetRotation), 0);
        // The top of the slider: 0.25 + 1.0 * 1.75 = 2.0, the scale expected below.
        float dragged = 1.0f;
        (void)page->ProcessData(msgControlValueChanged, page->GetControl(CQK3PrefPanelEntry::kScaleSlider),
                                Address(&dragged), 1);
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        // Scale goes out before rotation, although the rotation was touched first here.
        const std::vector<std::pair<long, float>> expected = {{CQK3PrefPanelEntry::kCmdSetScale, 2.0f},
                                                              {CQK3PrefPanelEntry::kCmdSetRotation, 0.0f}};
        EXPECT_EQ(sent, expected);
    }
    {
        SCOPED_TRACE("reset scale");
        // Still holds the two commands of the block before, which would make the empty check at
        // the end fail.
        sent.clear();
        CQK3PreferencesPane* pane = Open();
        auto* page = PageOf<CQK3PrefPanelEntry>(pane);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Click(page, CQK3PrefPanelEntry::kResetScale), 0);
        // A reset puts the scale at 1.0, which is (1.0 - 0.25) / 1.75 on the slider.
        EXPECT_FLOAT_EQ(Value(page, CQK3PrefPanelEntry::kScaleSlider), 0.75f / 1.75f);
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kCancelID), 0);
        EXPECT_TRUE(sent.empty()) << "Cancel drops the reset";
    }
}

TEST_F(PrefPagesTest, ResettingTheLayoutActsAtOnceAndTellsOfTheRestart)
{
    // Makes sure that there is a panel state to lose, or finding none after the reset would prove
    // nothing.
    ASSERT_NE(m_pPanelStates->GetStateForPanel(long(CQK3PanelStateManager::kStandardStates[0]), 1), nullptr);
    CQK3PreferencesPane* pane = Open();
    auto* page = PageOf<CQK3PrefPanelEntry>(pane);
    ASSERT_NE(page, nullptr);
    bool single = false;
    // The command's value is the address of the dialog's setup, so the button flag is read while
    // the command runs.
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
    {
        if (command.m_nId == CQK3PrefPanelEntry::kCmdShowYesNo)
            single = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(command.m_nValue))->m_fSingleButton != 0;
    };
    EXPECT_EQ(Click(page, CQK3PrefPanelEntry::kResetLayout), 0);
    // The pane is still open at this point, so unlike the scale and rotation resets this one
    // cannot be dropped with Cancel.
    EXPECT_EQ(m_pPanelStates->State(0), nullptr) << "every panel state went before OK";
    EXPECT_TRUE(single);
    EXPECT_EQ(CommandsOf(CQK3PrefPanelEntry::kCmdShowYesNo).size(), 1u);
}
} // namespace prefpagestest
