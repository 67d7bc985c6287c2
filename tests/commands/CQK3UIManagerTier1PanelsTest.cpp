// Tier 1's panel, colour, swatch, tracing, stencil, sticker and preset
// commands: which pane each shows or puts away and for whom, what each hands
// to tier 2, to a loading routine or to the swatch manager, and what each
// answers.
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "CFakePane.h"
#include "CFrisketConstructionInfo.h"
#include "CHeadlessMenuService.h"
#include "CNativePath.h"
#include "CTextList.h"
#include "CMenuService.h"
#include "CProjectInfo.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManager.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK4PointInputSetup.h"
#include "CQK4XYMeasureSetup.h"
#include "CTestTool.h"
#include "CommandIds.h"
#include "MenuTestSupport.h"
#include "TierCommandTestSupport.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

using namespace tiertest;

namespace
{
// The manager with tier 2 recorded (and run for real when the test asks),
// and the stencil loader keeping the kind of the record it was given.
class CPanelsUI : public CTierUI
{
public:
    // A value may be the address of something that lives only during the call. What it points at
    // is therefore copied at once, and the address must not be followed later.
    struct STier2
    {
        uint32_t m_nID;
        int64_t m_nValue;
        gCCmdTarget* m_pTarget;
        int32_t m_nPointed; // the 32-bit number the value points at, if any
        float m_rPointed;   // the same bytes as a real
    };

    // What a value means depends on the id: a setup structure, the address of a 32-bit number, or
    // a plain number. The call is recorded before the real command may run, so the list follows
    // the order of the calls.
    long ExecuteTier2Command(uint32_t id, int64_t value, gCCmdTarget* target) override
    {
        STier2 call{id, value, target, 0, 0.0f};
        if (id == kShowPointInput)
            SeePointInput(At<const CQK4PointInputSetup>(value));
        else if (value && PointsAtNumber(id))
        {
            // Only the row of a test knows whether the four bytes are a flag or a real, so both
            // readings are kept. A real 1.0 reads as 1065353216 in the other field.
            std::memcpy(&call.m_nPointed, At<const void>(value), 4);
            std::memcpy(&call.m_rPointed, At<const void>(value), 4);
        }
        m_aTier2.push_back(call);
        return m_fRunTier2 ? CTierUI::ExecuteTier2Command(id, value, target) : m_nTier2Answer;
    }
    long LoadStencil(CFrisketConstructionInfo* construction) override
    {
        // The kind is copied before the base runs, since the record belongs to the command. The
        // base then notes the routine and gives the answer.
        m_aStencilKinds.push_back(construction->m_nKind);
        return CTierUI::LoadStencil(construction);
    }

    static constexpr uint32_t kShowPointInput = 0xB2DFA19E;
    std::vector<STier2> m_aTier2;
    std::vector<int32_t> m_aStencilKinds;
    // When false, m_nTier2Answer is the answer; when true, the real tier-2 command gives it.
    bool m_fRunTier2 = false;
    long m_nTier2Answer = 0;
    // What the point input was given, while it was alive.
    std::string m_sPointTitle;
    int32_t m_nPointTitleID = -1;
    CQK4XYMeasureSetup m_Measure;
    std::vector<std::pair<int32_t, int64_t>> m_aPointCustom;

private:
    // The ids whose value is an address. A value of another id must not be followed: 0xB2DFA1A9
    // with 3 would read memory at address 3. A row that checks a flag or a real needs its id in
    // this list.
    static bool PointsAtNumber(uint32_t id)
    {
        for (uint32_t pointing : {0xB2DFA192u, 0xB2DFA198u, 0xB2DFA199u, 0xB2DFA1A3u, 0xB2DFA1A6u,
                                  0xB2DFA1A7u, 0xB2DFA1A8u, 0xB2DFA1ABu})
            if (id == pointing)
                return true;
        return false;
    }
    // An ASSERT here leaves only this function, so the call is still recorded. The custom data is
    // appended to what is there, and a test that asks twice must clear the list in between.
    void SeePointInput(const CQK4PointInputSetup* setup)
    {
        ASSERT_NE(setup, nullptr);
        m_sPointTitle = Utf8(setup->m_csTitle);
        m_nPointTitleID = setup->m_nTitleID;
        ASSERT_NE(setup->m_pMeasureSetup, nullptr);
        m_Measure = *setup->m_pMeasureSetup;
        for (long k = 0; k < setup->m_aCustomData.GetSize(); ++k)
            m_aPointCustom.emplace_back(setup->m_aCustomData[k].m_nKey, setup->m_aCustomData[k].m_nValue);
    }
};

// A swatch manager that keeps each call as a line and answers m_nAnswer.
class CSwatchCalls : public gCCmdTarget, public CQK3SwatchManagerFace
{
public:
    // Set 0 is the global one, and any other number means the local one.
    long SwatchCount(long set) const override { return set ? m_nLocal : m_nGlobal; }
    long AddSwatch(long set, CPixel colour, const gCString& name, long notify, int32_t* uid) override
    {
        // The line holds set, colour, name and notify in that order, with the colour as a decimal
        // number.
        Note("AddSwatch " + std::to_string(set) + " " + std::to_string(colour.Value()) + " " +
             Utf8(name) + " " + std::to_string(notify));
        // The id is given even when the answer is a failure, so a command has to judge by the
        // answer and not by the id.
        if (uid)
            *uid = 77;
        return m_nAnswer;
    }
    long RemoveSwatch(long uid, long set, long notify) override
    {
        return Note("RemoveSwatch " + std::to_string(uid) + " " + std::to_string(set) + " " +
                    std::to_string(notify));
    }
    long LoadSwatchBlock(long, gCStream*, gCArray<CQK3SwatchInfo*>*) override { return 0; }
    long LoadSwatches(long set, gCFRef* file, long replace) override
    {
        // Only whether a file was given is kept. "none" stands for a null pointer, which leaves
        // the choice to the user.
        return Note("LoadSwatches " + std::to_string(set) + (file ? " file " : " none ") +
                    std::to_string(replace));
    }
    long SaveSwatches(long set, gCFRef* file) override
    {
        return Note("SaveSwatches " + std::to_string(set) + (file ? " file" : " none"));
    }
    long SaveSwatchesToCollection(long set) override
    {
        return Note("SaveSwatchesToCollection " + std::to_string(set));
    }
    long GetFromCollectionForCommand(long command, gCFRef* file) override
    {
        // The command must arrive unsigned: 0xB2DFA0DB is written as 3001000155, while a
        // sign-extended one would be written as -1293967141.
        return Note("GetFromCollectionForCommand " + std::to_string(command) + (file ? " file" : " none"));
    }
    long SortBy(long key, long ascending, long set, long notify) override
    {
        return Note("SortBy " + std::to_string(key) + " " + std::to_string(ascending) + " " +
                    std::to_string(set) + " " + std::to_string(notify));
    }

    std::vector<std::string> m_aCalls;
    long m_nGlobal = 0, m_nLocal = 0;
    long m_nAnswer = 0;

private:
    // Recording and answering in one step lets each recorded call fail on demand through
    // m_nAnswer.
    long Note(const std::string& call)
    {
        m_aCalls.push_back(call);
        return m_nAnswer;
    }
};

class CPanelsTest : public CTierTest
{
protected:
    CPanelsTest()
    {
        m_Stack.m_nCurrentLayer = 5;
        // A static of the fake pane, shared by all tests in the program, so a value left by
        // another test is cleared here.
        CFakePane::s_nSetupAnswer = 0;
        m_App.Add(CQK3UIManagerFace::kPanelNotMadeText, "no such pane");
    }
    // Runs before the members are destroyed. m_Asker is declared after m_UI and goes first, so
    // without this a pane could still be there after its owner had gone.
    ~CPanelsTest() override { m_UI.DeleteAllPanels(); }

    long Tier1(uint32_t id, gCCmdTarget* target) { return m_UI.ExecuteTier1Command(id, target); }
    // The cast holds only for panels whose registered maker creates a CFakePane.
    CFakePane* Pane(long panel) { return static_cast<CFakePane*>(m_UI.GetPanel(panel, nullptr, 0, nullptr)); }
    CSwatchCalls& InstallSwatches()
    {
        auto owned = std::make_unique<CSwatchCalls>();
        // The reference is taken before the pointer is moved away. From then on the manager owns
        // the object, and the reference is good for as long as it keeps it.
        CSwatchCalls& swatches = *owned;
        m_UI.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::move(owned));
        return swatches;
    }

    CPanelsUI m_UI;
    gCCmdTarget m_Asker;
};
} // namespace

TEST_F(CPanelsTest, ShowAndToggleCommandsShowTheirPanesForTheRightOwnerAndAnswerNothing)
{
    // `value` is what the pane is shown with. It is 5, the current layer, for the three adjustment
    // panels.
    struct SRow
    {
        uint32_t command;
        int32_t panel;
        bool toggles;
        bool targeted; // the asker owns the pane; else the interface does
        int64_t value;
    } const rows[] = {
        {0xB2DFA0A6, 102000, false, true, 1},  {0xB2DFA0A7, 127500, false, true, 0},
        {0xB2DFA0A8, 122120, false, true, 5},  {0xB2DFA0A9, 122121, false, true, 5},
        {0xB2DFA0AA, 122122, false, true, 5},  {0xB2DFA0AB, 122000, true, true, 0},
        {0xB2DFA0AC, 150850, true, true, 0},   {0xB2DFA0AD, 124300, true, true, 0},
        {0xB2DFA0AF, 113001, true, true, 0},   {0xB2DFA0B0, 119001, true, true, 0},
        {0xB2DFA0B1, 118601, true, true, 0},   {0xB2DFA0B2, 150200, true, true, 0},
        {0xB2DFA0B3, 112160, true, true, 0},   {0xB2DFA0B4, 124200, true, true, 0},
        {0xB2DFA0B5, 124100, true, true, 0},   {0xB2DFA0B6, 124000, true, true, 0},
        {0xB2DFA0B8, 124700, false, true, 0},  {0xB2DFA0B9, 140250, true, false, 0},
        {0xB2DFA0BA, 124900, false, false, 0}, {0xB2DFA0BB, 128000, true, false, 0},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.command);
        // Each row runs first with no maker registered and then with one. Forgetting the makers
        // keeps those of earlier rows from answering here.
        CQK3UIManagerFace::ForgetMakers();
        m_Alerts.Clear();
        // Without its pane the user hears of it from the factory; the
        // command itself still answers 0.
        EXPECT_EQ(Tier1(row.command, &m_Asker), 0);
        EXPECT_EQ(Shown().size(), 1u);

        m_UI.DeleteAllPanels();
        // A maker takes no arguments, so the fake learns its panel id from this static, which must
        // be set before the command creates the pane.
        CFakePane::s_nNextID = row.panel;
        CQK3UIManagerFace::RegisterPanelMaker(row.panel, [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
        m_Alerts.Clear();
        EXPECT_EQ(Tier1(row.command, &m_Asker), 0);
        CFakePane* pane = Pane(row.panel);
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->m_aShows.size(), 1u);
        EXPECT_EQ(pane->m_aShows[0].second, row.value);
        // The cast gives both branches the same pointer type. For the rows that are not targeted,
        // the asker must be ignored and the manager own the pane.
        EXPECT_EQ(pane->m_pOwner, row.targeted ? &m_Asker : static_cast<gCCmdTarget*>(&m_UI));
        // Again: a toggle puts it away, a show leaves it showing.
        EXPECT_EQ(Tier1(row.command, &m_Asker), 0);
        // After the second run a toggling pane has been hidden once, and any other has not been
        // hidden at all.
        EXPECT_EQ(pane->m_aHides.size(), row.toggles ? 1u : 0u);
        EXPECT_EQ(pane->Visible(), row.toggles ? 0 : 1);
        EXPECT_TRUE(Shown().empty());
        EXPECT_TRUE(Recorded().empty());
        // The next row expects its first run to find no pane, and this one must not be left over.
        m_UI.DeleteAllPanels();
    }
}

TEST_F(CPanelsTest, TheAdjustmentPanelsNeedACurrentLayer)
{
    CFakePane::s_nNextID = 122120;
    // Only the first of the three panels has a maker. If one of the others were asked for, the
    // factory would show an alert, which the last check would catch.
    CQK3UIManagerFace::RegisterPanelMaker(122120, [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    m_Stack.m_nCurrentLayer = -1;
    for (const uint32_t command : {0xB2DFA0A8u, 0xB2DFA0A9u, 0xB2DFA0AAu})
        EXPECT_EQ(Tier1(command, &m_Asker), 0);
    EXPECT_EQ(m_UI.PanelCount(), 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CPanelsTest, EachCommandHandsItsValueToItsTier2CommandAndAnswersWhatThatAnswered)
{
    // The real 1.0 and 0.0 and the flags travel by address; the rest as
    // numbers. The backbone answers the switches' queries with 1.
    m_Backbone.StoreSetting(msgRealBlending, int32_t(1));
    // The switches send the opposite of what is stored: 1 here makes 0xB2DFA0F3 send 0, and the 0
    // below makes 0xB2DFA0F4 send 1.
    m_Backbone.StoreSetting(msgTracingAutoTrace, int32_t(1));
    m_Backbone.StoreSetting(msgTracingVisibility, int32_t(0));
    struct SRow
    {
        uint32_t command;
        uint32_t tier2;
        int64_t value;  // when passed as a number
        int32_t flag;   // the flag pointed at, -1 for a number or a real
        float real;     // the real pointed at, `none` for a number
        bool toUI;      // the manager as target rather than the asker
        bool answers;   // the tier-2 result is the command's
    };
    // A mark that none of the rows uses as a real. It is only copied, not calculated, so comparing
    // it exactly is sound.
    const float none = -99.0f;
    const SRow rows[] = {
        {0xB2DFA0BC, 0xB2DFA198, 0, -1, 1.0f, false, true},
        {0xB2DFA0BD, 0xB2DFA199, 0, -1, 0.0f, false, true},
        {0xB2DFA0C3, 0xB2DFA1A0, 0, -1, none, false, true},
        {0xB2DFA0C6, 0xB2DFA1A0, 3, -1, none, false, true},
        {0xB2DFA0C9, 0xB2DFA1A0, 6, -1, none, false, true},
        {0xB2DFA0CB, 0xB2DFA1A5, 0, -1, none, false, true},
        {0xB2DFA0CC, 0xB2DFA1A3, 0, 0, none, true, true},
        {0xB2DFA0F3, 0xB2DFA1A7, 0, 0, none, false, true},
        {0xB2DFA0F4, 0xB2DFA1A8, 0, 1, none, false, true},
        {0xB2DFA0F9, 0xB2DFA1A9, 3, -1, none, false, true},
        {0xB2DFA0FA, 0xB2DFA1A9, 0, -1, none, false, true},
        {0xB2DFA0FB, 0xB2DFA1A9, 4, -1, none, false, true},
        {0xB2DFA0FC, 0xB2DFA1A9, 1, -1, none, false, true},
        {0xB2DFA0FD, 0xB2DFA1A9, 2, -1, none, false, true},
        {0xB2DFA102, 0xB2DFA1AB, 0, 0, none, false, true},
        {0xB2DFA103, 0xB2DFA1AB, 0, 1, none, false, true},
        {0xB2DFA104, 0xB2DFA1AC, 0, -1, none, false, true},
        {0xB2DFA105, 0xB2DFA1AD, 0, -1, none, false, true},
        {0xB2DFA109, 0xB2DFA1B6, 0, -1, none, false, true},
    };
    for (const SRow& row : rows)
        for (const long answer : {0L, 9L})
        {
            SCOPED_TRACE(testing::Message() << std::hex << row.command << " " << answer);
            m_UI.m_aTier2.clear();
            // The answer 9 must come back from the command unchanged, just as 0 does.
            m_UI.m_nTier2Answer = answer;
            EXPECT_EQ(Tier1(row.command, &m_Asker), row.answers ? answer : 0);
            ASSERT_EQ(m_UI.m_aTier2.size(), 1u);
            const CPanelsUI::STier2& call = m_UI.m_aTier2[0];
            EXPECT_EQ(call.m_nID, row.tier2);
            EXPECT_EQ(call.m_pTarget, row.toUI ? static_cast<gCCmdTarget*>(&m_UI) : &m_Asker);
            // The first match decides: a flag of 0 or more, then a real other than `none`, then
            // the plain number. For 0xB2DFA0BC the flag is -1 and the real 1.0, so the real is
            // compared.
            if (row.flag >= 0)
                EXPECT_EQ(call.m_nPointed, row.flag);
            else if (row.real != none)
                EXPECT_EQ(call.m_rPointed, row.real);
            else
                EXPECT_EQ(call.m_nValue, row.value);
        }

    // A switch whose state cannot be asked is left alone.
    m_UI.m_aTier2.clear();
    // The query itself now fails. Its 16 becomes the command's answer, because there is no state
    // to send the opposite of.
    m_Backbone.m_aAnswers[msgTracingAutoTrace] = 16;
    EXPECT_EQ(Tier1(0xB2DFA0F3, &m_Asker), 16);
    EXPECT_TRUE(m_UI.m_aTier2.empty());
}

TEST_F(CPanelsTest, AStickerSheetIsMadeForTheGroupOfTheStickerPopup)
{
    menutest::CInstalledMenus installed;
    // A menu manager without the popup's data. The command must then pass group 0 and not fail.
    CQK3MenuManager menus(&m_UI);
    m_UI.m_pMenuManager = &menus;
    EXPECT_EQ(Tier1(0xB2DFA109, &m_Asker), 0);
    ASSERT_EQ(m_UI.m_aTier2.size(), 1u);
    EXPECT_EQ(m_UI.m_aTier2[0].m_nValue, 0) << "no popup: no group";

    struct CPopupMenus : CQK3MenuManager
    {
        using CQK3MenuManager::CQK3MenuManager;
        // Only this one key has data, so asking for another would give group 0 and fail the check
        // for 4.
        CQK3MenuCustomData* GetCustomData(uint32_t key) override
        {
            return key == 0xB2DFA1E3 ? &m_Group : nullptr;
        }
        CQK3MenuCustomData m_Group{0xB2DFA1E3, 4};
    } popup(&m_UI);
    m_UI.m_pMenuManager = &popup;
    m_UI.m_aTier2.clear();
    EXPECT_EQ(Tier1(0xB2DFA109, &m_Asker), 0);
    ASSERT_EQ(m_UI.m_aTier2.size(), 1u);
    EXPECT_EQ(m_UI.m_aTier2[0].m_nValue, 4);
    // Both menu managers are local to this test, so the pointer must not stay in m_UI, which lives
    // longer.
    m_UI.m_pMenuManager = nullptr;
}

TEST_F(CPanelsTest, TheLoadingCommandsLetTheUserChooseAFile)
{
    struct SRow
    {
        uint32_t command;
        const char* routine;
        int32_t kind; // the stencil record's, -1 for none
    } const rows[] = {
        {0xB2DFA0CA, "LoadCustomColourPicker", -1},
        {0xB2DFA0F5, "LoadTracingImage", -1},
        {0xB2DFA0FF, "LoadStencil", 0},
        {0xB2DFA100, "LoadStencil", 1},
        {0xB2DFA101, "LoadStencil", 2},
    };
    for (const SRow& row : rows)
        for (const long answer : {0L, 24L})
        {
            SCOPED_TRACE(testing::Message() << std::hex << row.command << " " << answer);
            m_UI.m_aRoutines.clear();
            m_UI.m_aStencilKinds.clear();
            // Both answers must come back unchanged, so a loader's 24 is also the command's
            // answer.
            m_UI.m_nAnswer = answer;
            EXPECT_EQ(Tier1(row.command, &m_Asker), answer);
            ASSERT_EQ(m_UI.m_aRoutines.size(), 1u);
            EXPECT_EQ(m_UI.m_aRoutines[0].m_sName, row.routine);
            if (row.kind < 0)
            {
                EXPECT_EQ(m_UI.m_aRoutines[0].m_pArgument, nullptr) << "no stream: the user chooses";
            }
            else
            {
                // A stencil loader gets a record and not null, so its kind is checked instead of
                // the pointer: 0, 1 or 2 by command.
                EXPECT_EQ(m_UI.m_aStencilKinds, std::vector<int32_t>{row.kind});
            }
        }
}

TEST_F(CPanelsTest, TheSwatchCommandsReachTheSwatchManager)
{
    // Without a manager nothing happens.
    for (uint32_t command = 0xB2DFA0CF; command <= 0xB2DFA0F1; ++command)
    {
        // These two don't depend on a swatch manager: one switches the display mode and the other
        // asks for a name. That leaves 33 of the 35 ids in the range.
        if (command != 0xB2DFA0D9 && command != 0xB2DFA0DF)
        {
            EXPECT_EQ(Tier1(command, &m_Asker), 0) << std::hex << command;
        }
    }
    EXPECT_TRUE(m_Interface.m_aRequests.empty());

    // Installed only now, because the loop above needs the manager to be absent.
    CSwatchCalls& swatches = InstallSwatches();
    struct SRow
    {
        uint32_t command;
        long global, local; // the swatches each set holds
        const char* call;   // "" for none
    } const rows[] = {
        {0xB2DFA0D1, 0, 0, "LoadSwatches 0 none 1"},
        {0xB2DFA0D2, 0, 0, "LoadSwatches 1 none 1"},
        {0xB2DFA0D5, 0, 0, "LoadSwatches 0 none 0"},
        {0xB2DFA0D6, 0, 0, "LoadSwatches 1 none 0"},
        // Nothing to write without swatches.
        {0xB2DFA0D3, 0, 3, ""},
        {0xB2DFA0D3, 1, 0, "SaveSwatches 0 none"},
        {0xB2DFA0D4, 3, 0, ""},
        {0xB2DFA0D4, 0, 2, "SaveSwatches 1 none"},
        {0xB2DFA0E0, 0, 3, ""},
        {0xB2DFA0E0, 2, 0, "SaveSwatchesToCollection 0"},
        {0xB2DFA0E1, 2, 0, ""},
        {0xB2DFA0E1, 0, 1, "SaveSwatchesToCollection 1"},
        {0xB2DFA0D7, 0, 0, "RemoveSwatch 0 0 1"},
        {0xB2DFA0D8, 0, 0, "RemoveSwatch 0 1 1"},
        {0xB2DFA0DB, 0, 0, "GetFromCollectionForCommand 3001000155 none"},
        {0xB2DFA0DE, 0, 0, "GetFromCollectionForCommand 3001000158 none"},
        // The sorts by the component each names: 3 is green, 4 blue.
        {0xB2DFA0E3, 0, 0, "SortBy 1 1 0 1"},
        {0xB2DFA0E4, 0, 0, "SortBy 2 1 0 1"},
        {0xB2DFA0E5, 0, 0, "SortBy 4 1 0 1"},
        {0xB2DFA0E6, 0, 0, "SortBy 3 1 0 1"},
        {0xB2DFA0E9, 0, 0, "SortBy 7 1 0 1"},
        {0xB2DFA0EB, 0, 0, "SortBy 1 1 1 1"},
        {0xB2DFA0ED, 0, 0, "SortBy 4 1 1 1"},
        {0xB2DFA0EE, 0, 0, "SortBy 3 1 1 1"},
        {0xB2DFA0F0, 0, 0, "SortBy 6 1 1 1"},
    };
    // The counts matter only to the saving commands, and each looks at its own set: 0xB2DFA0D3
    // with 0 global and 3 local swatches saves nothing.
    for (const SRow& row : rows)
        for (const long answer : {0L, 16L})
        {
            SCOPED_TRACE(testing::Message() << std::hex << row.command << " " << answer);
            swatches.m_aCalls.clear();
            swatches.m_nGlobal = row.global;
            swatches.m_nLocal = row.local;
            swatches.m_nAnswer = answer;
            // When a call is made, its answer is the command's. When none is made the command
            // answers 0, even though the fake would have answered 16.
            EXPECT_EQ(Tier1(row.command, &m_Asker), *row.call ? answer : 0);
            EXPECT_EQ(swatches.m_aCalls,
                      *row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{});
        }
}

TEST_F(CPanelsTest, TheCurrentColourBecomesAnUnnamedSwatchWhoseIdTheAskerHears)
{
    // The colour is fully opaque. As one number 0xFF102030 is 4279246896, which is how it appears
    // in the expected calls.
    m_Backbone.StoreSetting(msgMainColourPixel, CPixel(0xFF102030u));
    // Without a manager the colour is asked for and nothing more.
    EXPECT_EQ(Tier1(0xB2DFA0D0, &m_Asker), 0);
    EXPECT_TRUE(m_Interface.m_aRequests.empty());

    CSwatchCalls& swatches = InstallSwatches();
    // The name "%%" is the mark for no text, so the swatch is added without a name.
    struct SRow
    {
        uint32_t command;
        gCCmdTarget* target;
        const char* call;
    } const rows[] = {
        {0xB2DFA0D0, &m_Asker, "AddSwatch 1 4279246896 %% 1"},
        {0xB2DFA0CF, &m_Asker, "AddSwatch 0 4279246896 %% 1"},
        {0xB2DFA0D0, nullptr, "AddSwatch 1 4279246896 %% 1"},
    };
    for (const SRow& row : rows)
    {
        swatches.m_aCalls.clear();
        // Each row expects exactly one message, so the one from the row before has to go first.
        m_Interface.m_aRequests.clear();
        EXPECT_EQ(Tier1(row.command, row.target), 0);
        EXPECT_EQ(swatches.m_aCalls, std::vector<std::string>{row.call});
        // The same message is expected for both sets, although its name speaks of the local one.
        const auto told = m_Interface.RequestsOf(msgLocalSwatchAdded);
        ASSERT_EQ(told.size(), 1u);
        // Without an asker the manager names itself, so the message has a sender in either case.
        EXPECT_EQ(told[0].m_pData, row.target ? static_cast<const void*>(row.target) : &m_UI);
        EXPECT_EQ(told[0].m_nValue, 77);
    }

    // A swatch that could not be added is no news; a colour that cannot be
    // asked is the command's failure, and nothing is added.
    m_Interface.m_aRequests.clear();
    // The fake still hands out 77 with this failure. The command must not announce it, yet it
    // answers 0.
    swatches.m_nAnswer = 24;
    EXPECT_EQ(Tier1(0xB2DFA0D0, &m_Asker), 0);
    EXPECT_TRUE(m_Interface.RequestsOf(msgLocalSwatchAdded).empty());
    swatches.m_aCalls.clear();
    // The colour is needed before a swatch can be made, so here the failure is passed on, unlike
    // the one above.
    m_Backbone.m_aAnswers[msgMainColourPixel] = 5;
    EXPECT_EQ(Tier1(0xB2DFA0D0, &m_Asker), 5);
    EXPECT_TRUE(swatches.m_aCalls.empty());
}

TEST_F(CPanelsTest, ShowingSwatchesWithNamesTwiceReturnsToTheFirstMode)
{
    // The interface's messages reach the manager, as in the program.
    m_Interface.m_pForward = &m_UI;
    // The mode changes only if the tier-2 command really runs, so recording it is not enough here.
    m_UI.m_fRunTier2 = true;
    ASSERT_EQ(m_UI.SwatchDisplayMode(), 0);
    EXPECT_EQ(Tier1(0xB2DFA0D9, &m_Asker), 0);
    EXPECT_EQ(m_UI.SwatchDisplayMode(), 1);
    ASSERT_EQ(m_UI.m_aTier2.size(), 1u);
    EXPECT_EQ(m_UI.m_aTier2[0].m_pTarget, nullptr);
    EXPECT_EQ(Tier1(0xB2DFA0D9, &m_Asker), 0);
    EXPECT_EQ(m_UI.SwatchDisplayMode(), 0);
    // "Without names" does nothing of its own.
    EXPECT_EQ(Tier1(0xB2DFA0DA, &m_Asker), 0);
    EXPECT_EQ(m_UI.SwatchDisplayMode(), 0);
    // Two calls for three commands: the last one handed nothing to tier 2.
    EXPECT_EQ(m_UI.m_aTier2.size(), 2u);
    // The interface belongs to the base fixture and outlives m_UI, so it must not keep a pointer
    // to it.
    m_Interface.m_pForward = nullptr;
}

TEST_F(CPanelsTest, TheTracingRequestsGoToTheBackboneAndAreRecorded)
{
    // Clearing and converting name the asker; the reset the manager.
    EXPECT_EQ(Tier1(0xB2DFA0F6, &m_Asker), 0);
    EXPECT_EQ(Tier1(0xB2DFA0F7, &m_Asker), 0);
    EXPECT_EQ(Tier1(0xB2DFA0F8, &m_Asker), 0);
    std::vector<CFakeBackbone::CRequest> sets;
    // A flag other than 0 marks a request that sets something. Queries are left out, so the
    // command may ask what it needs without changing the count.
    for (const CFakeBackbone::CRequest& r : BackboneSent())
        if (r.m_nFlag)
            sets.push_back(r);
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[0].m_nId, msgClearTracingImage);
    EXPECT_EQ(sets[0].m_pData, &m_Asker);
    EXPECT_EQ(sets[0].m_nValue, 0);
    EXPECT_EQ(sets[1].m_nId, 0xFF000038u);
    EXPECT_EQ(sets[1].m_pData, &m_Asker);
    // The layer that the fixture made current.
    EXPECT_EQ(sets[1].m_nValue, 5);
    EXPECT_EQ(sets[2].m_nId, msgTracingScale);
    EXPECT_EQ(sets[2].m_pData, &m_UI);
    EXPECT_EQ(sets[3].m_nId, msgTracingOffset);
    // Three entries for four requests: the reset sends a scale and an offset but is recorded once.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"Clear Tracing Image", "Convert Tracing Image To Paint",
                                                    "Reset Tracing Scale"}));
}

TEST_F(CPanelsTest, ResettingTheTracingScaleSendsAHalfAndTheOrigin)
{
    // Scale and offset travel by address, so they are read while the call is running. The other
    // tracing test sees only the recorded requests and can't check the values.
    struct CTracing : CLayerStack
    {
        long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
        {
            // Without the flag the message is a query, and its value is not a number to be taken
            // over.
            if (flag && id == msgTracingScale)
                m_rScale = *At<const float>(value);
            if (flag && id == msgTracingOffset)
                m_ptOffset = *At<const gCPoint>(value);
            return CLayerStack::ProcessData(id, data, value, flag);
        }
        // Start values that differ from the expected half and origin, so a message that did not
        // arrive would show.
        float m_rScale = -1.0f;
        gCPoint m_ptOffset{-7, -7};
    } tracing;
    m_Backbone.m_pForward = &tracing;
    EXPECT_EQ(Tier1(0xB2DFA0F8, &m_Asker), 0);
    EXPECT_EQ(tracing.m_rScale, 0.5f);
    EXPECT_EQ(tracing.m_ptOffset, gCPoint(0, 0));
    // The stack above is local to the test, so the backbone must be given the fixture's own one
    // again before it goes.
    m_Backbone.m_pForward = &m_Stack;
}

TEST_F(CPanelsTest, ClearCanvasModeIsTurnedOnWhenNoneIsKept)
{
    EXPECT_EQ(Tier1(0xB2DFA0AE, &m_Asker), 0);
    ASSERT_EQ(m_UI.m_aTier2.size(), 1u);
    EXPECT_EQ(m_UI.m_aTier2[0].m_nID, 0xB2DFA192u);
    // The mode travels by address, so the number pointed at is compared and not the value itself.
    EXPECT_EQ(m_UI.m_aTier2[0].m_nPointed, 1);
    EXPECT_EQ(m_UI.m_aTier2[0].m_pTarget, nullptr);
}

TEST_F(CPanelsTest, TheResizePanelAsksForTheSizeOfThePaintingWithThisCommandAsThePurpose)
{
    // Without a painting there is nothing to resize.
    EXPECT_EQ(Tier1(0xB2DFA0A5, &m_Asker), 0);
    EXPECT_TRUE(m_UI.m_aTier2.empty());

    CProjectInfo painting;
    painting.m_nWidth = 1200;
    painting.m_nHeight = 900;
    painting.m_rResolution = 150.0f;
    // Units of 0 are pixels and must leave the measure at its own -1, while 2 is handed on as it
    // is.
    for (const int32_t units : {0, 2})
    {
        SCOPED_TRACE(units);
        painting.m_nUnits = units;
        m_Backbone.m_pProjectInfo = &painting;
        m_UI.m_aTier2.clear();
        // The custom data is appended on each call, so without this the second pass would find two
        // entries where one is expected.
        m_UI.m_aPointCustom.clear();
        // A fresh measure, so that nothing from the pass before can be taken for this one's.
        m_UI.m_Measure = CQK4XYMeasureSetup();
        EXPECT_EQ(Tier1(0xB2DFA0A5, &m_Asker), 0);
        ASSERT_EQ(m_UI.m_aTier2.size(), 1u);
        EXPECT_EQ(m_UI.m_aTier2[0].m_nID, CPanelsUI::kShowPointInput);
        EXPECT_EQ(m_UI.m_aTier2[0].m_pTarget, &m_UI);
        // Titled with the command's localised name.
        EXPECT_EQ(m_UI.m_sPointTitle, Utf8(m_UI.GetLocalisedStringForCommandID(long(0xB2DFA0A5))));
        EXPECT_EQ(m_UI.m_Measure.m_nWidth, 1200);
        EXPECT_EQ(m_UI.m_Measure.m_nHeight, 900);
        EXPECT_EQ(m_UI.m_Measure.m_rResolution, 150.0f);
        EXPECT_EQ(m_UI.m_Measure.m_nUnits, units ? units : -1) << "pixels keep the measure's own";
        EXPECT_EQ(m_UI.m_Measure.m_fResolutionEditable, 1);
        EXPECT_EQ(m_UI.m_aPointCustom, (std::vector<std::pair<int32_t, int64_t>>{
                                           {int32_t(cidPurposeKey), int64_t(0xB2DFA0A5)}}));
    }
    // The painting is local to the test and the backbone holds its address.
    m_Backbone.m_pProjectInfo = nullptr;
}

// The centre is asked for in pixels (rounded half away from zero) within
// the painting, at its resolution but not to change it.
TEST_F(CPanelsTest, TheSymmetryCentreIsAskedForInPixelsOfThePaintingBetweenItsCorners)
{
    CProjectInfo painting;
    painting.m_nWidth = 1001;
    painting.m_nHeight = 900;
    painting.m_rResolution = 72.0f;
    painting.m_nUnits = 3;
    // The centre is given as parts of the width and height: 0.5 of 1001 is 500.5, rounded to 501,
    // and 0.25 of 900 is 225.
    m_Backbone.StoreSetting(msgSymmetryCentre, gCRPoint(0.5f, 0.25f));
    EXPECT_EQ(Tier1(0xB2DFA153, &m_Asker), 0);
    EXPECT_TRUE(m_UI.m_aTier2.empty()) << "no painting: nothing to centre in";

    m_Backbone.m_pProjectInfo = &painting;
    EXPECT_EQ(Tier1(0xB2DFA153, &m_Asker), 0);
    ASSERT_EQ(m_UI.m_aTier2.size(), 1u);
    EXPECT_EQ(m_UI.m_aTier2[0].m_nID, CPanelsUI::kShowPointInput);
    EXPECT_EQ(m_UI.m_aTier2[0].m_pTarget, &m_UI);
    EXPECT_EQ(m_UI.m_nPointTitleID, int32_t(0xB2D0608E));
    const CQK4XYMeasureSetup& m = m_UI.m_Measure;
    // The start point comes first, then the largest values, which are the painting's size, then
    // the smallest, which are 0.
    EXPECT_EQ(std::vector<int32_t>({m.m_nWidth, m.m_nHeight, m.m_nMaxWidth, m.m_nMaxHeight, m.m_nMinWidth,
                                    m.m_nMinHeight}),
              std::vector<int32_t>({501, 225, 1001, 900, 0, 0}));
    EXPECT_EQ(m.m_rResolution, 72.0f);
    EXPECT_EQ(m.m_nUnits, 3);
    // The resize command allows the resolution to be edited, and this one must not, although both
    // use the same input.
    EXPECT_EQ(m.m_fResolutionEditable, 0);
    EXPECT_EQ(m_UI.m_aPointCustom,
              (std::vector<std::pair<int32_t, int64_t>>{{int32_t(cidPurposeKey), int64_t(0xB2DFA153)}}));

    // A centre that cannot be read asks nothing.
    m_UI.m_aTier2.clear();
    // Unlike the main colour, a centre that can't be read is not reported: the command answers 0
    // and shows no input.
    m_Backbone.m_aAnswers[msgSymmetryCentre] = 6;
    EXPECT_EQ(Tier1(0xB2DFA153, &m_Asker), 0);
    EXPECT_TRUE(m_UI.m_aTier2.empty());
    m_Backbone.m_pProjectInfo = nullptr;
}

TEST_F(CPanelsTest, ANewPresetIsOfferedOnlyForAToolThatMakesThem)
{
    CFakePane::s_nNextID = 128200;
    CQK3UIManagerFace::RegisterPanelMaker(128200, [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    EXPECT_EQ(Tier1(0xB2DFA10B, &m_Asker), 0);
    EXPECT_EQ(m_UI.PanelCount(), 0) << "no tool";
    CTestTool tool;
    // The backbone keeps only the address of the local tool, so changing the tool's flag below
    // takes effect without storing it again.
    m_Backbone.StoreSetting(msgCurrentTool, static_cast<CToolBase*>(&tool));
    tool.m_fCanCreatePresets = 0;
    EXPECT_EQ(Tier1(0xB2DFA10B, &m_Asker), 0);
    // A tool that makes no presets is treated like no tool at all: the command succeeds and no
    // pane is created.
    EXPECT_EQ(m_UI.PanelCount(), 0);
    tool.m_fCanCreatePresets = 1;
    EXPECT_EQ(Tier1(0xB2DFA10B, &m_Asker), 0);
    ASSERT_NE(Pane(128200), nullptr);
    // The pane belongs to the asker, whereas the name prompts of the category commands belong to
    // the manager.
    EXPECT_EQ(Pane(128200)->m_pOwner, &m_Asker);
}

TEST_F(CPanelsTest, TheCategoryCommandsAskForANameWithTheCommandAsThePurpose)
{
    CQK3UIManagerFace::RegisterPanelMaker(101000, &MakePromptPane);
    // All five use the same prompt, so the command kept under cidPurposeKey is what tells their
    // answers apart.
    for (const uint32_t command : {0xB2DFA0CDu, 0xB2DFA0DFu, 0xB2DFA106u, 0xB2DFA108u, 0xB2DFA10Cu})
    {
        SCOPED_TRACE(testing::Message() << std::hex << command);
        g_Prompt = {};
        EXPECT_EQ(Tier1(command, &m_Asker), 0);
        ASSERT_EQ(g_Prompt.m_nShows, 1);
        EXPECT_EQ(g_Prompt.m_aCustom, (std::vector<std::pair<int32_t, int64_t>>{
                                          {int32_t(cidPurposeKey), int64_t(command)}}));
        // The answer must come back to the manager, even though another object asked.
        EXPECT_EQ(g_Prompt.m_pOwner, &m_UI);
    }
}

TEST_F(CPanelsTest, TheNewsAndTheHeadingsDoNothing)
{
    // Nothing is cleared between the commands, so the lists must stay empty over the whole run.
    for (const uint32_t command : {0xB2DFA0C1u, 0xB2DFA0C2u, 0xB2DFA0CEu, 0xB2DFA0DAu, 0xB2DFA0E2u,
                                   0xB2DFA0F2u, 0xB2DFA0FEu, 0xB2DFA107u, 0xB2DFA10Au})
    {
        EXPECT_EQ(Tier1(command, &m_Asker), 0) << std::hex << command;
        EXPECT_TRUE(m_UI.m_aTier2.empty());
        EXPECT_TRUE(BackboneSent().empty());
        EXPECT_TRUE(m_Interface.m_aRequests.empty());
        EXPECT_EQ(m_UI.PanelCount(), 0);
    }
}

TEST_F(CPanelsTest, TheShippedMenusOfferWhatWorksAndLeaveOutWhatDoesNot)
{
    const std::string path = std::string(PIGMORA_BUILT_RESOURCES) + "/Menus.grf";
    gCString text;
    ASSERT_TRUE(CNativePath::ToString(path.data(), path.size(), text));
    gCFRef ref(text);
    gCFile file;
    // Fatal, like the check of the index below, because the lists can't be read without both.
    ASSERT_EQ(file.Open(&ref, 1), 0);
    gCResourceIndex index;
    ASSERT_EQ(index.SetupIndex(&file), 0);
    // Collects the item ids of one menu, so that presence is a simple count of 0 or 1. It refers
    // to the local file and index and is good only while they live.
    const auto items = [&](int32_t menu)
    {
        std::set<uint32_t> ids;
        CTextList* list = CTextList::CreateSharedFromRes(menu, &file, &index, nullptr);
        // An ASSERT can't be used in a function that returns a value. The failure is noted here,
        // and the loop's own test of the pointer then leaves the set empty.
        EXPECT_NE(list, nullptr) << menu;
        for (long e = 0; list && e < list->GetCount(); ++e)
            ids.insert(uint32_t(list->ID(e)));
        return ids;
    };
    constexpr int32_t kWindow = 100003, kColour = 100009, kTracing = 100008, kSwatchPod = 100022;
    // The news and the swatches without names do nothing; the references
    // pane is not made yet.
    const uint32_t absent[] = {0xB2DFA0C1, 0xB2DFA0DA, 0xB2DFA0B4};
    // Each menu is checked for all three items, even one that would be unlikely to offer them, so
    // moving an item to another of these menus is noticed too.
    for (const int32_t menu : {kWindow, kColour, kTracing, kSwatchPod})
    {
        const std::set<uint32_t> offered = items(menu);
        for (const uint32_t item : absent)
            EXPECT_EQ(offered.count(item), 0u) << menu << " " << std::hex << item;
    }
    // These rows also show that the window and colour menus were really read, since an empty list
    // would pass the check for absent items.
    const struct
    {
        int32_t menu;
        uint32_t item;
    } present[] = {
        {kWindow, 0xB2DFA0BE}, {kWindow, 0xB2DFA0BF}, {kWindow, 0xB2DFA0AF}, {kWindow, 0xB2DFA0A4},
        {kWindow, 0xB2DFA0B0}, {kWindow, 0xB2DFA0AD}, {kWindow, 0xB2DFA0AC},
        {kWindow, 0xB2DFA0B1}, {kWindow, 0xB2DFA0B6}, {kWindow, 0xB2DFA0B3}, {kWindow, 0xB2DFA0B5},
        {kWindow, 0xB2DFA0B7},
        {kColour, 0xB2DFA0C3}, {kColour, 0xB2DFA0C6}, {kColour, 0xB2DFA0C9}, {kColour, 0xB2DFA0D0},
        {kColour, 0xB2DFA0D1}, {kColour, 0xB2DFA0D3}, {kColour, 0xB2DFA0D5}, {kColour, 0xB2DFA0D8},
        {kColour, 0xB2DFA0D9}, {kColour, 0xB2DFA0B9},
    };
    // The menu is read again for every row, which keeps each row independent of the others.
    for (const auto& row : present)
        EXPECT_EQ(items(row.menu).count(row.item), 1u) << row.menu << " " << std::hex << row.item;
}
