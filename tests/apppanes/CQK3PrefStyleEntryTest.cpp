/*
 * Drives the style page inside a preferences pane: each test opens a pane, changes the page
 * through control values, clicks and messages, closes the pane and checks what came out. Results
 * arrive in three places: the backdrop sets in m_Settings, the state, requests and commands
 * recorded by toolUI, and the tint file on disk. The tests read the page before its pane closes
 * and the outputs afterwards. The records in toolUI and menus build up over the panes opened in
 * one test, so a test clears them, compares counts or looks at the newest entry.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "CBackdrop.h"
#include "CColourHi.h"
#include "CQK3PrefStyleEntry.h"
#include "CQK3SwatchInfo.h"
#include "CQK4Slider.h"
#include "CText.h"
#include "CTxWidget.h"
#include "PreferencesTestSupport.h"
#include "gCFRef.h"

// The interface style page: the options and colours it hands on, the
// shipped and custom tints, and the custom tint file.
namespace prefstyletest
{
using namespace preferencestest;

// The helpers reach the tint file in two ways. TintFile, Bytes, WriteBytes and Inode go straight
// to the disk, while WriteTints and ReadTints use the page's own static functions, so checks on
// names and colours do not depend on the byte layout.
class PrefStyleTest : public CPreferencesFixture
{
protected:
    // A null pane or an entry of another type gives nullptr and a failed expectation, but the test
    // runs on. Callers therefore need their own ASSERT_NE before they use the page.
    CQK3PrefStyleEntry* PageOf(CQK3PreferencesPane* pane)
    {
        auto* page = pane ? dynamic_cast<CQK3PrefStyleEntry*>(pane->EntryForID(CQK3PrefStyleEntry::kWidgetID)) : nullptr;
        EXPECT_NE(page, nullptr);
        return page;
    }
    fs::path TintFile() const { return m_Home / "data" / "Pigmora" / "Tints" / "Tints.swatches"; }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string Bytes(const fs::path& file) const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteBytes(const std::string& bytes)
    {
        // An ofstream does not create missing folders, so they must exist first.
        fs::create_directories(TintFile().parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a pane opens.
        std::ofstream(TintFile(), std::ios::binary) << bytes;
    }
    // The custom tint file with the named colours, written as the page
    // writes it.
    void WriteTints(std::initializer_list<std::pair<uint32_t, const char16_t*>> tints)
    {
        gCArray<CQK3SwatchInfo*> swatches;
        for (const auto& t : tints)
        {
            // The array holds plain pointers: the swatches belong to this helper, which deletes
            // them after the write.
            auto* swatch = new CQK3SwatchInfo(0);
            swatch->m_pxColour = CPixel(t.first);
            swatch->m_csName = gCString(t.second);
            ASSERT_EQ(swatches.Add(swatch), 0);
        }
        gCFRef file;
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(CQK3PrefStyleEntry::CustomTintFile(file));
        EXPECT_EQ(CQK3PrefStyleEntry::WriteTintFile(file, swatches), 0);
        for (long k = 0; k < swatches.GetSize(); ++k)
            delete swatches[k];
    }
    // The custom tints the file holds now: names and colours.
    std::vector<std::pair<std::u16string, uint32_t>> ReadTints()
    {
        std::vector<std::pair<std::u16string, uint32_t>> read;
        gCFRef file;
        EXPECT_TRUE(CQK3PrefStyleEntry::CustomTintFile(file));
        gCArray<CQK3SwatchInfo*> swatches;
        EXPECT_EQ(CQK3PrefStyleEntry::ReadTintFile(file, swatches), 0);
        // ReadTintFile leaves the swatches to its caller, so name and colour are copied out before
        // each one is deleted.
        for (long k = 0; k < swatches.GetSize(); ++k)
        {
            read.push_back({std::u16string(swatches[k]->m_csName.c_str()), swatches[k]->m_pxColour.Value()});
            delete swatches[k];
        }
        return read;
    }
    static std::u16string Shown(const CQK3PrefStyleEntry* page, long k)
    {
        return std::u16string(page->TileName(page->m_aCustomTiles[k]).c_str());
    }
    // Tells a replaced file from one written in place, which would keep its inode number. A
    // missing file gives 0.
    ino_t Inode() const
    {
        struct stat st{};
        return ::stat(TintFile().c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(PrefStyleTest, OkWithoutChangesSendsNoColoursAndAsksNoRestartButRewritesTheTints)
{
    // The second name is the mark the file holds for a tint without a name; the page shows it as
    // an empty string.
    WriteTints({{0xFF112233u, u"Dusk"}, {0xFF445566u, u"%%"}});
    const std::string before = Bytes(TintFile());
    const ino_t inode = Inode();
    CQK3PreferencesPane* pane = Open();
    CQK3PrefStyleEntry* page = PageOf(pane);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ButtonColour(CQK3PrefStyleEntry::kBackdropButton).Value(), 0xFF535353u);
    // The button's colour is opaque, so the alpha bits are set in the expected value as well.
    EXPECT_EQ(page->ButtonColour(CQK3PrefStyleEntry::kTintButton).Value(), toolUI.PanelColour() | 0xFF000000u);
    // The shipped tints, then the user's.
    EXPECT_EQ(page->BuiltInTintCount(), 8);
    ASSERT_EQ(page->CustomTintCount(), 2);
    EXPECT_EQ(Shown(page, 0), u"Dusk");
    EXPECT_EQ(Shown(page, 1), u"") << "a tint without a name shows none";
    const long sets = toolUI.CountOf(msgPanelColour);
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    EXPECT_TRUE(m_Settings.m_aBackdropSets.empty());
    long tintSets = 0;
    // Only requests with a nonzero flag count as setting the panel colour; others with the same id
    // are passed over.
    for (const auto& r : toolUI.m_aRequests)
        tintSets += r.m_nId == msgPanelColour && r.m_nFlag ? 1 : 0;
    EXPECT_EQ(tintSets, 0);
    (void)sets;
    EXPECT_TRUE(CommandsOf(CQK3PreferencesPane::kCmdShowYesNo).empty());
    EXPECT_EQ(Bytes(TintFile()), before);
    // Equal bytes alone would also fit a file left untouched; the new inode number shows the
    // replacement. A missing file would differ here too, but the byte comparison before has ruled
    // that out.
    EXPECT_NE(Inode(), inode) << "the custom tints were written again";
}

TEST_F(PrefStyleTest, ChangedColoursAndOptionsAreHandedOn)
{
    // Both options start at 1, so the zeros set on the page below are real changes.
    toolUI.SetPanelAnimation(1);
    toolUI.SetInterfaceSounds(1);
    CQK3PreferencesPane* pane = Open();
    CQK3PrefStyleEntry* page = PageOf(pane);
    ASSERT_NE(page, nullptr);
    // The alpha of 0x40 must not get through: 0x40202020 is handed on as 0xFF202020.
    page->SetButtonColour(CQK3PrefStyleEntry::kBackdropButton, CPixel(0x40202020u), 0);
    page->SetButtonColour(CQK3PrefStyleEntry::kTintButton, CPixel(0xFF3366CCu), 0);
    SetValue(page, CQK3PrefStyleEntry::kAnimationToggle, 0.0f);
    SetValue(page, CQK3PrefStyleEntry::kSoundsToggle, 0.0f);
    SetValue(page, CQK3PrefStyleEntry::kTooltipSlider, 1.0f);
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    EXPECT_EQ(m_Settings.m_aBackdropSets, std::vector<uint32_t>{0xFF202020u}) << "kept opaque";
    EXPECT_EQ(toolUI.PanelColour(), 0xFF3366CCu);
    EXPECT_EQ(toolUI.PanelAnimation(), 0);
    EXPECT_EQ(toolUI.InterfaceSounds(), 0);
    EXPECT_EQ(toolUI.TooltipDelay(), 4000);

    // The tooltip slider's ends; the reset button gives the grey back.
    CQK3PreferencesPane* again = Open();
    CQK3PrefStyleEntry* second = PageOf(again);
    ASSERT_NE(second, nullptr);
    // The slider's place is worked back from the stored delay: 4000 gives 1.0 again. The other
    // end, 0.0, is stored as 250.
    EXPECT_FLOAT_EQ(Value(second, CQK3PrefStyleEntry::kTooltipSlider), 1.0f);
    SetValue(second, CQK3PrefStyleEntry::kTooltipSlider, 0.0f);
    second->SetButtonColour(CQK3PrefStyleEntry::kBackdropButton, CPixel(0xFF000000u), 0);
    EXPECT_EQ(Click(second, CQK3PrefStyleEntry::kResetBackdrop), 0);
    EXPECT_EQ(second->ButtonColour(CQK3PrefStyleEntry::kBackdropButton).Value(), 0xFF535353u);
    // Drops the 0xFF202020 recorded by the first OK, so the check at the end sees only what the
    // second one sends.
    m_Settings.m_aBackdropSets.clear();
    EXPECT_EQ(again->CloseModalPane(CQK3ControlPane::kOKID), 0);
    EXPECT_EQ(toolUI.TooltipDelay(), 250);
    EXPECT_TRUE(m_Settings.m_aBackdropSets.empty());
}

TEST_F(PrefStyleTest, TheDeferredOptionsAskForTheRestartNoticeOnlyWhenChanged)
{
    // The unchanged value goes first, so the second round still opens with the option reading as
    // on. Setting 1.0 over 1.0 is no change and asks nothing; 0.0 asks once.
    for (float value : {1.0f, 0.0f})
    {
        SCOPED_TRACE(value);
        // Without this, a notice from an earlier round would be counted again.
        toolUI.m_aCommands.clear();
        CQK3PreferencesPane* pane = Open();
        CQK3PrefStyleEntry* page = PageOf(pane);
        ASSERT_NE(page, nullptr);
        // Unanswered, the option reads as on.
        EXPECT_FLOAT_EQ(Value(page, CQK3PrefStyleEntry::kOptionBToggle), 1.0f);
        SetValue(page, CQK3PrefStyleEntry::kOptionBToggle, value);
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        EXPECT_EQ(CommandsOf(CQK3PreferencesPane::kCmdShowYesNo).size(), value == 0.0f ? 1u : 0u);
    }
}

TEST_F(PrefStyleTest, CustomTintsAreAddedRemovedAndStoredOnOk)
{
    CQK3PreferencesPane* pane = Open();
    CQK3PrefStyleEntry* page = PageOf(pane);
    ASSERT_NE(page, nullptr);
    CWidget* separator = page->m_pSwatchList->FindByID(CQK3PrefStyleEntry::kSeparator);
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->Visible(), 0);
    // The tint menu's clear item is disabled while there is no custom tint.
    EXPECT_EQ(Click(page, CQK3PrefStyleEntry::kTintMenuButton), 0);
    ASSERT_FALSE(menus.m_aPopups.empty());
    EXPECT_EQ(menus.m_aPopups.back().m_Info.m_nMenuID, CQK3PrefStyleEntry::kTintMenu);
    const auto& disabled = menus.m_aPopups.back().m_Info.m_aDisabled;
    EXPECT_NE(std::find(disabled.begin(), disabled.end(), CQK3PrefStyleEntry::kClearTintsItem), disabled.end());

    // "Add Custom Tint" asks for the name; the answer adds the tile.
    (void)page->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(CQK3PrefStyleEntry::kTintMenu)),
                            CQK3PrefStyleEntry::kAddTintItem, 1);
    // Choosing the item only sends the prompt; a tint is added when msgPromptAccepted arrives.
    ASSERT_EQ(CommandsOf(CQK3PrefStyleEntry::kCmdStringPrompt).size(), 1u);
    // Set after the prompt but before its answer: both tints end up with 0xFF0A0B0C, so the colour
    // is read when the answer comes.
    page->SetButtonColour(CQK3PrefStyleEntry::kTintButton, CPixel(0xFF0A0B0Cu), 0);
    // An empty answer is accepted too. The tile shows no name, and the file stores the mark
    // instead.
    gCString empty;
    EXPECT_EQ(page->ProcessData(msgPromptAccepted, nullptr, Address(&empty), 1), 0);
    gCString named(u"Night");
    EXPECT_EQ(page->ProcessData(msgPromptAccepted, nullptr, Address(&named), 1), 0);
    ASSERT_EQ(page->CustomTintCount(), 2);
    EXPECT_EQ(Shown(page, 0), u"");
    EXPECT_EQ(separator->Visible(), 1) << "shipped and custom tints are parted at once";
    EXPECT_EQ(Click(page, CQK3PrefStyleEntry::kTintMenuButton), 0);
    // Looked up again, because the reference above still names the list of the earlier popup.
    const auto& now = menus.m_aPopups.back().m_Info.m_aDisabled;
    EXPECT_EQ(std::find(now.begin(), now.end(), CQK3PrefStyleEntry::kClearTintsItem), now.end());
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    const std::vector<std::pair<std::u16string, uint32_t>> stored = {{u"%%", 0xFF0A0B0Cu}, {u"Night", 0xFF0A0B0Cu}};
    EXPECT_EQ(ReadTints(), stored);

    // Removing through the tile's menu; the last one takes the separator
    // at once and the file on OK.
    CQK3PreferencesPane* again = Open();
    CQK3PrefStyleEntry* second = PageOf(again);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->CustomTintCount(), 2);
    CWidget* line = second->m_pSwatchList->FindByID(CQK3PrefStyleEntry::kSeparator);
    for (int k = 0; k < 2; ++k)
    {
        // Index 0 serves both rounds, since the remaining tile moves down after a removal. The
        // count goes from 2 to 1 with k = 0, then to 0 with k = 1.
        CQK2Control* tile = second->m_aCustomTiles[0];
        // The right click must come first: it settles which tile the menu choice below removes.
        EXPECT_EQ(second->ProcessData(msgControlRightClicked, tile, 0, 1), 0);
        ASSERT_EQ(menus.m_aPopups.back().m_Info.m_nMenuID, CQK3PrefStyleEntry::kTileMenu);
        (void)second->ProcessData(msgPopupMenuChoice,
                                  reinterpret_cast<const void*>(intptr_t(CQK3PrefStyleEntry::kTileMenu)),
                                  CQK3PrefStyleEntry::kClearTintsItem, 1);
        EXPECT_EQ(second->CustomTintCount(), 1 - k);
    }
    EXPECT_EQ(line->Visible(), 0);
    EXPECT_TRUE(fs::exists(TintFile())) << "nothing changes before OK";
    EXPECT_EQ(again->CloseModalPane(CQK3ControlPane::kOKID), 0);
    // With no custom tint left, OK deletes the file instead of writing an empty list.
    EXPECT_FALSE(fs::exists(TintFile()));
}

TEST_F(PrefStyleTest, ShippedTintsArePickedButNeverRemoved)
{
    CQK3PreferencesPane* pane = Open();
    CQK3PrefStyleEntry* page = PageOf(pane);
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->BuiltInTintCount(), 0);
    CQK2Control* shipped = page->m_aBuiltInTiles[1];
    const size_t popups = menus.m_aPopups.size();
    EXPECT_EQ(page->ProcessData(msgControlRightClicked, shipped, 0, 1), 0);
    EXPECT_EQ(menus.m_aPopups.size(), popups) << "no menu for a shipped tint";
    // The tile's root widget carries the swatch's uid in user data slot 0. Going through int32_t
    // keeps the sign of a negative uid when it is widened to long.
    const long uid = long(int32_t(shipped->Root()->GetUserData(0)));
    // A shipped uid is no error: the call returns 0 and removes nothing, as the count and the
    // lookup below confirm.
    EXPECT_EQ(page->RemoveCustomSwatch(uid, 0), 0);
    EXPECT_EQ(page->BuiltInTintCount(), 8);
    // Starts at 0, so the 1 expected below can only come from the call.
    long builtIn = 0;
    EXPECT_EQ(page->WidgetForSwatchByUID(uid, &builtIn), shipped);
    EXPECT_EQ(builtIn, 1);
    // A click on the tile takes its colour into the tint button.
    (void)page->ProcessData(msgControlClicked, shipped, 0, 1);
    EXPECT_EQ(page->ButtonColour(CQK3PrefStyleEntry::kTintButton).Value(), 0xFFFFB347u);
}

TEST_F(PrefStyleTest, ADamagedTintFileListsNothingAndStaysUntilTheTintsChange)
{
    const std::string header = "Pigmora Swatches\r\n";
    std::string header16;
    // Widens the header to two bytes a character, low byte first.
    for (char c : header)
        header16 += std::string(1, c) + '\0';
    struct SCase
    {
        const char* m_pWhat;
        std::string m_sBytes;
    };
    // A block whose count runs past the end of the file.
    std::string past = header16;
    // The lengths are given because the literals contain zero bytes; without them each string
    // would end at its first zero.
    past += std::string("\x8F\x30\x00\xFF", 4) + std::string("\x08\x00\x00\x00\x00\x00\x00\x00", 8) +
            std::string("\xFF\xFF\x00\x00\x00\x00\x00\x00", 8);
    const SCase cases[] = {{"bad header", "not a swatch file at all"}, {"count past the end", past}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        WriteBytes(c.m_sBytes);
        CQK3PreferencesPane* pane = Open();
        CQK3PrefStyleEntry* page = PageOf(pane);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->CustomTintCount(), 0);
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        // The list is empty here as well, yet OK neither deletes the file, as it does after the
        // last tint is removed, nor rewrites it, as it does with a readable one.
        EXPECT_EQ(Bytes(TintFile()), c.m_sBytes);
    }
    // A tint added replaces it.
    CQK3PreferencesPane* pane = Open();
    CQK3PrefStyleEntry* page = PageOf(pane);
    ASSERT_NE(page, nullptr);
    gCString name(u"Fresh");
    // The damaged file of the last round is still on disk. Adding a tint counts as a change, so OK
    // now overwrites it, and only the new tint is in the result.
    EXPECT_EQ(page->AddCustomTint(&name), 0);
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    ASSERT_EQ(ReadTints().size(), 1u);
    EXPECT_EQ(ReadTints()[0].first, u"Fresh");
}

TEST_F(PrefStyleTest, AFailedWriteKeepsTheOldTintFile)
{
    WriteTints({{0xFF102030u, u"Old one"}, {0xFF405060u, u"Old two"}});
    const std::string before = Bytes(TintFile());
    CQK3PreferencesPane* pane = Open();
    CQK3PrefStyleEntry* page = PageOf(pane);
    ASSERT_NE(page, nullptr);
    gCString name(u"A tint with a long name that does not fit");
    EXPECT_EQ(page->AddCustomTint(&name), 0);
    // Writes past a few bytes fail, as on a full disk.
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write return an error that the page can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
    // restored without privileges.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so the result is kept and checked only after limit
    // and signal handler are back.
    const long r = pane->CloseModalPane(CQK3ControlPane::kOKID);
    (void)setrlimit(RLIMIT_FSIZE, &old);
    (void)std::signal(SIGXFSZ, previous);
    // The pane closes normally even though the tints could not be stored.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Bytes(TintFile()), before);
    size_t left = 0;
    for (const auto& entry : fs::directory_iterator(TintFile().parent_path()))
        left += entry.path() != TintFile() ? 1 : 0;
    EXPECT_EQ(left, 0u) << "no half-written file stays behind";
}

TEST_F(PrefStyleTest, AShortPressOnAColourButtonIsAClickAndAHeldOneOpensTheFloatingColour)
{
    struct SCase
    {
        uint64_t m_nStep;
        size_t m_nTurns;
        long m_nCommand; // run by the press itself; 0 none
    };
    // The hold is measured while the button is still down: 2 × 250 ms is
    // 500 ms, 3 × 167 ms is 501 ms.
    const SCase cases[] = {{250, 2, 0}, {167, 3, CQK3PrefStyleEntry::kCmdFloatingColour}};
    // The limit itself still counts as a click: 500 ms runs nothing, 501 ms opens the floating
    // picker.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nStep * c.m_nTurns);
        CQK3PreferencesPane* pane = Open();
        CQK3PrefStyleEntry* page = PageOf(pane);
        ASSERT_NE(page, nullptr);
        toolUI.m_aCommands.clear();
        CQK2Control* button = page->GetControl(CQK3PrefStyleEntry::kTintButton);
        ASSERT_NE(button, nullptr);
        // Each beat moves the clock on by one step, which makes time pass while the press is being
        // tracked.
        app.m_fnBeat = [&] { Advance(c.m_nStep); };
        gCPoint at(4, 4);
        // Converts the point in place from the button's coordinates to the desktop's, which the
        // cursor uses.
        button->Root()->LocalToDesktop(at);
        // The same point for every turn: the cursor rests on the button, so only the time decides.
        std::vector<gCPoint> path(c.m_nTurns, at);
        app.m_ptCursor = at;
        app.m_fLButtonDown = 1;
        app.m_aScript.assign(path.begin(), path.end());
        // Compared after the press, to show that tracking leaves the modal order as it found it.
        CWidget* modal = CBackdrop::TopModal();
        const long r = page->ProcessData(msgControlPressed, button, 0, 1);
        // The function refers to this round's c and must not outlive it.
        app.m_fnBeat = nullptr;
        app.m_fLButtonDown = 0;
        // 2 means that the press did the work itself; 0 leaves it to the click that follows.
        EXPECT_EQ(r, c.m_nCommand ? 2 : 0);
        EXPECT_EQ(CBackdrop::TopModal(), modal);
        const auto held = CommandsOf(CQK3PrefStyleEntry::kCmdFloatingColour);
        EXPECT_EQ(held.size(), c.m_nCommand ? 1u : 0u);
        if (!c.m_nCommand)
        {
            // The click follows: the precise picker.
            EXPECT_EQ(page->ProcessData(msgControlClicked, button, 0, 1), 0);
            EXPECT_EQ(CommandsOf(CQK3PrefStyleEntry::kCmdPreciseColour).size(), 1u);
        }
        // The picker's answer sets the button it was opened for; the
        // floating picker's only when it comes back to this page.
        CColourHi::CColourPoint point;
        // The low alpha is deliberate: 0x10FF0000 must arrive on the button as 0xFFFF0000.
        point.SetPixel(CPixel(0x10FF0000u));
        (void)page->ProcessData(msgColourPickedForSender, nullptr, Address(&point), 1);
        // This answer named no sender, so the page must ignore it. The next one names the page and
        // is taken.
        EXPECT_NE(page->ButtonColour(CQK3PrefStyleEntry::kTintButton).Value(), 0xFFFF0000u);
        (void)page->ProcessData(c.m_nCommand ? msgColourPickedForSender : msgColourPicked, page, Address(&point), 1);
        EXPECT_EQ(page->ButtonColour(CQK3PrefStyleEntry::kTintButton).Value(), 0xFFFF0000u);
        (void)pane->CloseModalPane(CQK3ControlPane::kCancelID);
    }
}
} // namespace prefstyletest
