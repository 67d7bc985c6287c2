/*
 * Drives a pod manager through set-up, clicks, messages and drags, then checks which pods show,
 * their rectangles and the lists the manager keeps. The layout tests call SetUpPods first, because
 * the pods exist from that call on; what set-up reads, such as panel states and makers, has to be
 * in place before it. The tests of the saved block use a bare manager with a memory stream
 * instead. Presses go in through the backdrop, with scripted cursor positions and a clock moved by
 * hand, so the timing does not depend on the machine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CProjectInfo.h"
#include "CQK3LayerPodFace.h"
#include "CQK3PanelState.h"
#include "CQK3PodHideData.h"
#include "PodTestSupport.h"
#include "gCMemFile.h"

// The pod manager: the pods made and laid out along the edges of a 1280 ×
// 800 container, the hidden pods and their saved block, the corner panels,
// and what presses, long presses, drags and the panels' coming and going do.
namespace
{
using podtest::CPodFixture;

// Adds nothing to the fixture and does not set the pods up: a test calls SetUpPods itself, so that
// it can change panel states or makers first.
class CPodManagerTest : public CPodFixture
{
};

TEST_F(CPodManagerTest, TheDefaultLayoutStandsAlongTheEdges)
{
    ASSERT_EQ(SetUpPods(), 0);
    // The columns rise from the bottom corners 10 pixels in, 10 apart; the
    // bottom rows start 20 pixels beside the corner pods; the menu pod
    // stands in the top-left corner; the glass pod waits hidden.
    const struct
    {
        int32_t id;
        // Left, top, right, bottom. Left column: the lowest pod ends at 800 - 10 = 790 and is 34
        // high, so it starts at 756; the next one ends at 756 - 10 = 746. The row begins at 150,
        // beyond the corner pod's right edge at 140.
        gCRect area;
    } expected[] = {
        {109025, gCRect(10, 756, 140, 790)},    {109022, gCRect(10, 712, 140, 746)},
        {109020, gCRect(10, 668, 140, 702)},    {109021, gCRect(10, 624, 140, 658)},
        {109023, gCRect(150, 760, 270, 790)},   {109037, gCRect(1140, 756, 1270, 790)},
        {109035, gCRect(1140, 712, 1270, 746)}, {109032, gCRect(1140, 668, 1270, 702)},
        {109030, gCRect(1140, 624, 1270, 658)}, {109036, gCRect(1010, 760, 1130, 790)},
        {109040, gCRect(10, 10, 100, 40)},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.id);
        EXPECT_TRUE(PodShows(e.id));
        EXPECT_EQ(PodRect(e.id), e.area);
    }
    EXPECT_FALSE(PodShows(109045));
    EXPECT_EQ(m_pPods->m_aLeftPods.GetSize(), 6) << "five pods and the separator";
    // The table above shows five pods on the right while this array holds seven entries, so the
    // size of an array is not a count of visible pods.
    EXPECT_EQ(m_pPods->m_aRightPods.GetSize(), 7);
    EXPECT_EQ(m_pPods->m_aTopPods.GetSize(), 1);
    EXPECT_EQ(m_pPods->GetEdgeForPod(m_pPods->GetPod(109036)), 4);
    EXPECT_EQ(m_pPods->GetEdgeForPod(nullptr), -1);
    // Both lookups answer -1 when they find nothing: a null pod above, a panel id that belongs to
    // no pod below.
    EXPECT_EQ(CQK3PodManager::GetPodIDFromPanelID(124200), 109035);
    EXPECT_EQ(CQK3PodManager::GetPodIDFromPanelID(12345), -1);
}

TEST_F(CPodManagerTest, AHiddenPodLeavesNoGapAndComesBackWhereItWas)
{
    ASSERT_EQ(SetUpPods(), 0);
    // The 1 asks for hiding, not for showing; a 0 in its place lifts the override again.
    ASSERT_EQ(m_pPods->SetPodVisibilityOverride(109020, 1, 0), 0);
    EXPECT_FALSE(PodShows(109020));
    EXPECT_EQ(m_pPods->IsPodHidden(109020), 1);
    // One step down the column is the pod's height plus the gap, 34 + 10 = 44, which takes its top
    // from 624 to 668.
    EXPECT_EQ(PodRect(109021), gCRect(10, 668, 140, 702)) << "the stickers pod takes the stencils pod's place";
    ASSERT_EQ(m_pPods->TogglePodVisibilityOverride(109020, 0), 0);
    EXPECT_TRUE(PodShows(109020));
    EXPECT_EQ(PodRect(109020), gCRect(10, 668, 140, 702));
    EXPECT_EQ(PodRect(109021), gCRect(10, 624, 140, 658));
}

TEST_F(CPodManagerTest, AnOpenToolPickerMovesTheColumnAboveItAndTheRowBesideIt)
{
    ASSERT_EQ(SetUpPods(), 0);
    CQK2Control* tool = m_pPods->GetPod(109025);
    ASSERT_EQ(m_pPods->HandleButtonClick(tool, 0), 0);
    CQK3Pane* picker = Panel(109200);
    ASSERT_NE(picker, nullptr) << "the click opened the tool picker";
    ASSERT_TRUE(picker->Visible());
    // What the picker's show notice does once the backbone passes it round.
    ASSERT_EQ(m_pPods->ProcessData(msgPaneShownOrHidden, picker, 0, 1), 2);
    EXPECT_FALSE(PodShows(109025));
    // The picker (200 × 150) stands 10 from the left and bottom edges: the
    // column starts 10 above it, the row 20 beside it.
    EXPECT_EQ(PodRect(109022), gCRect(10, 596, 140, 630));
    // The picker covers x 10 to 210 and y 640 to 790. The row therefore begins at 220, and the
    // column's lowest pod ends at 630 and starts at 630 - 34 = 596.
    EXPECT_EQ(PodRect(109023), gCRect(220, 760, 340, 790));
    (void)picker->Hide(0, 0, 0);
    // The third argument is 0 for a pane that was shown and 1 for one that was hidden. The pod
    // comes back on the notice, so the notice has to follow the Hide.
    ASSERT_EQ(m_pPods->ProcessData(msgPaneShownOrHidden, picker, 1, 1), 2);
    EXPECT_TRUE(PodShows(109025));
    EXPECT_EQ(PodRect(109022), gCRect(10, 712, 140, 746));
}

// A block of hidden pods: records {tag, size, payload} as the preferences
// keep them.
void Record(std::vector<unsigned char>& out, int32_t tag, int64_t size, std::vector<int32_t> payload)
{
    // Tag and size are copied into a packed 12-byte header, since a struct of the two would
    // normally be padded. The size is written as given and never compared with the payload, which
    // lets a case claim a length that is not there.
    unsigned char header[12];
    std::memcpy(header, &tag, 4);
    std::memcpy(header + 4, &size, 8);
    out.insert(out.end(), header, header + 12);
    for (int32_t v : payload)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        out.insert(out.end(), b, b + 4);
    }
}

TEST_F(CPodManagerTest, TheHiddenPodsAreReadPastForeignRecordsAndEndAtADamagedOne)
{
    struct
    {
        const char* what;
        std::vector<unsigned char> bytes;
        std::vector<int32_t> hidden;
    } cases[6];
    cases[0] = {"no block", {}, {}};
    cases[1].what = "records of another tag are stepped over";
    // This record carries two plausible pod ids, so a reader that ignored the tag would put them
    // on the list and fail the comparison.
    Record(cases[1].bytes, 7, 8, {109021, 109022});
    Record(cases[1].bytes, 0, 4, {109020});
    Record(cases[1].bytes, 0, 4, {109035});
    cases[1].hidden = {109020, 109035};
    cases[2].what = "a negative size ends the list (it once looped for ever)";
    Record(cases[2].bytes, 0, 4, {109020});
    // The second header ends at offset 28; stepping on by -16 would lead back to 12, inside the
    // first record. The good record after it must stay unread too.
    Record(cases[2].bytes, 0, -16, {109035});
    Record(cases[2].bytes, 0, 4, {109036});
    cases[2].hidden = {109020};
    cases[3].what = "a size past the block's end ends the list";
    Record(cases[3].bytes, 0, 4, {109020});
    // The id itself is present, but with 400 bytes claimed and 4 left the record is rejected
    // whole.
    Record(cases[3].bytes, 0, 400, {109035});
    cases[3].hidden = {109020};
    cases[4].what = "a header cut short ends the list";
    Record(cases[4].bytes, 0, 4, {109036});
    // Six of the twelve header bytes: a complete tag 0 and the first two bytes of the size.
    cases[4].bytes.insert(cases[4].bytes.end(), {0, 0, 0, 0, 4, 0});
    cases[4].hidden = {109036};
    cases[5].what = "a record too short for an id is stepped over";
    Record(cases[5].bytes, 0, 2, {});
    // The two payload bytes are added by hand, because Record writes whole 4-byte values.
    cases[5].bytes.insert(cases[5].bytes.end(), {1, 2});
    Record(cases[5].bytes, 0, 4, {109023});
    cases[5].hidden = {109023};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh manager for each case, so that ids read in one case cannot turn up in the next.
        CQK3PodManager pods;
        gCMemFile block;
        if (!c.bytes.empty())
        {
            ASSERT_EQ(block.WriteBlock(c.bytes.data(), int64_t(c.bytes.size())), 0);
        }
        // The stream is not rewound after the write, so the reader has to find the block's
        // beginning itself.
        EXPECT_EQ(pods.ReadPersistedHiddenPodIDs(&block), 0);
        std::vector<int32_t> read;
        for (long k = 0; k < pods.m_aHiddenPodIDs.GetSize(); ++k)
            read.push_back(pods.m_aHiddenPodIDs[k]);
        EXPECT_EQ(read, c.hidden);
    }
    // Damaged blocks are dropped quietly: the reading answers 0 and reports no error to the
    // application.
    EXPECT_TRUE(app.m_aErrors.empty());
}

TEST_F(CPodManagerTest, TheBlockIsWrittenOnlyWithHiddenPodsAndReadsBackTheSame)
{
    CQK3PodManager pods;
    gCMemFile none;
    ASSERT_EQ(pods.WritePersistencyData(&none), 0);
    EXPECT_EQ(none.Length(), 0) << "an empty list writes no block";

    (void)pods.m_aHiddenPodIDs.Add(109020);
    (void)pods.m_aHiddenPodIDs.Add(109035);
    gCMemFile prefs;
    // The stream travels as an integer in the message. It is converted to gCStream* first, because
    // an integer turned back into a pointer gets no base-class adjustment.
    ASSERT_EQ(pods.ProcessData(msgWritePersistentData, &pods, int64_t(intptr_t(static_cast<gCStream*>(&prefs))), 1), 0);
    std::vector<unsigned char> expected;
    // The outer size counts what follows its own header: two records of 12 + 4 bytes make 32. With
    // an empty payload, Record writes the header alone.
    Record(expected, int32_t(CQK3PodManager::kHiddenPodsBlock), 32, {});
    Record(expected, 0, 4, {109020});
    Record(expected, 0, 4, {109035});
    ASSERT_EQ(prefs.Length(), int64_t(expected.size()));
    std::vector<unsigned char> written(expected.size());
    ASSERT_EQ(prefs.Rewind(), 0);
    ASSERT_EQ(prefs.ReadBlock(written.data(), int64_t(written.size())), 0);
    EXPECT_EQ(written, expected);
}

TEST_F(CPodManagerTest, CornerPanelsOpenInTheirCornersAtTheStartAndFloatingOnesKeepTheirPodsAway)
{
    // The tool picker was open in the window, the colour picker floated in
    // its own; the menu bar has no panel class yet (its pod stays, quietly).
    CQK3UIManagerFace::RegisterPanelMaker(109100, nullptr);
    // Both states are set before SetUpPods, as it is the set-up that decides from them which
    // corner panels to open.
    m_pStates->GetStateForPanel(CQK3PanelStateManager::kToolPickerPodState, 1)->m_fInMainWindow = 1;
    m_pStates->GetStateForPanel(CQK3PanelStateManager::kColourPickerPodState, 1)->m_fInMainWindow = 0;
    ASSERT_EQ(SetUpPods(), 0);
    CQK3Pane* picker = Panel(109200);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->Visible());
    gCRect area = picker->ControlRoot()->ClientRect();
    // Converts the rectangle in place; before this call its edges are relative to the picker and
    // could not be compared with the container's margins of 10.
    picker->ControlRoot()->LocalToBackdrop(area);
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.bottom, 790);
    EXPECT_EQ(Panel(122300), nullptr) << "the floating one is the UI manager's to reopen";
    EXPECT_FALSE(PodShows(109037));
    EXPECT_EQ(PodRect(109035), gCRect(1140, 756, 1270, 790)) << "the references pod takes the corner";
    EXPECT_TRUE(PodShows(109040));
    EXPECT_TRUE(app.m_aErrors.empty());
}

// Withholds the resource of the third pod in the right column, so that set-up fails midway, with
// the left side finished and the top not begun.
class CPodManagerWithoutTracePod : public CPodFixture
{
protected:
    int32_t LeftOut() const override { return 109032; }
};

TEST_F(CPodManagerWithoutTracePod, AMissingPodResourceStopsTheSetUpWithThePodsMadeSoFar)
{
    EXPECT_EQ(SetUpPods(), 24);
    EXPECT_EQ(m_pPods->m_aLeftPods.GetSize(), 6);
    EXPECT_EQ(m_pPods->m_aRightPods.GetSize(), 2) << "the colour and references pods";
    EXPECT_EQ(m_pPods->m_aTopPods.GetSize(), 0);
    // Five pods on the left and two on the right. The left array's sixth entry, the separator,
    // adds no child to the container.
    EXPECT_EQ(m_pContainer->ChildCount(), 7) << "no widget of the failed pod is left behind";
}

TEST_F(CPodManagerTest, APressReleasedWithinAQuarterSecondClicksAndAHeldOneOpensTheMenuInstead)
{
    ASSERT_EQ(SetUpPods(), 0);
    CWidget* settings = PodRoot(109022);
    ASSERT_NE(settings, nullptr);
    struct
    {
        const char* what;
        // The longest hold is beats times msPerBeat: 4 × 50 = 200 ms stays under the quarter
        // second, while 6 × 60 = 360 ms passes it at the fifth beat, at 300 ms.
        int beats;
        uint64_t msPerBeat;
        size_t commands;
        size_t popups;
    } cases[] = {
        {"released after 200 ms", 4, 50, 1, 0},
        {"held 300 ms", 6, 60, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ui.m_aCommands.clear();
        menus.m_aPopups.clear();
        // Inside the settings pod, which stands at (10, 712)-(140, 746) in the default layout.
        const gCPoint at(40, 730);
        app.m_aScript.assign(size_t(c.beats), at);
        app.m_ptCursor = at;
        (void)backdrop->PassRolloverTest();
        app.m_fLButtonDown = 1;
        // The press is followed to its end inside PassButtonDownL, so the clock has to be moved
        // from within, once a beat.
        app.m_fnBeat = [&] { Advance(c.msPerBeat); };
        CWidget* handled = nullptr;
        gCPoint press = at;
        (void)backdrop->PassButtonDownL(handled, press);
        // The callback holds references to this turn's variables and must not outlive them.
        app.m_fnBeat = nullptr;
        EXPECT_EQ(ui.m_aCommands.size(), c.commands);
        if (!ui.m_aCommands.empty())
        {
            EXPECT_EQ(uint32_t(ui.m_aCommands[0].m_nId), 0xB2DFA0B2u) << "Toggle Settings Panel";
        }
        ASSERT_EQ(menus.m_aPopups.size(), c.popups);
        if (c.popups)
        {
            EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nMenuID, 100029);
            EXPECT_EQ(menus.m_aPopups[0].m_Info.m_pAnchor, settings);
            EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nPlacement, 6);
        }
    }
}

TEST_F(CPodManagerTest, DraggingOnTheToolPodSetsTheSizeAHundredPixelsToTheWhole)
{
    ASSERT_EQ(SetUpPods(), 0);
    struct
    {
        const char* what;
        // Cursor positions after a press at x 100. The one that arms the drag sets no size, so
        // three positions give two sizes.
        std::vector<int> xs;
        // Counted from the arming position, not from the press: 0.3 + (126 - 106) / 100 = 0.5 and
        // 0.3 + (156 - 106) / 100 = 0.8. From 94 to 294 would give 2.3, which is held at 1; from
        // 94 to 0 would give -0.64, held at 0.
        std::vector<float> sizes;
        bool menu;
    } cases[] = {
        {"5 pixels is no drag; a short hold is a click", {102, 105}, {}, false},
        {"6 pixels arm it, then each pixel is a hundredth", {106, 126, 156}, {0.5f, 0.8f}, false},
        {"the size stops at 1", {94, 294}, {1.0f}, false},
        {"and at 0", {94, 0, -100}, {0.0f, 0.0f}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        sizes.m_aSet.clear();
        sizes.m_rSize = 0.3f;
        ui.m_aCommands.clear();
        menus.m_aPopups.clear();
        app.m_ptCursor = gCPoint(100, 770);
        app.m_aScript.clear();
        for (int x : c.xs)
            app.m_aScript.push_back(gCPoint(x, 770));
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        gCPoint press(100, 770);
        (void)backdrop->PassButtonDownL(handled, press);
        ASSERT_EQ(sizes.m_aSet.size(), c.sizes.size());
        for (size_t k = 0; k < c.sizes.size(); ++k)
        {
            EXPECT_EQ(sizes.m_aSet[k].first, 0xB2D05E64u);
            EXPECT_NEAR(sizes.m_aSet[k].second, c.sizes[k], 1e-5f);
        }
        EXPECT_TRUE(menus.m_aPopups.empty()) << "a drag never opens the menu";
        if (!c.sizes.empty())
        {
            EXPECT_EQ(Panel(109200), nullptr) << "and never clicks";
        }
    }
}

TEST_F(CPodManagerTest, APodTheUserHidStaysHiddenWhenItsPanelCloses)
{
    ASSERT_EQ(SetUpPods(), 0);
    auto* stencils = dynamic_cast<CQK3Pane*>(ui.GetPanel(podtest::kStencilPanel, m_pPods, 1, m_pContainer));
    ASSERT_NE(stencils, nullptr);
    // Here 0 means the panel opened and 1 that it closed, as in the pane notice.
    ASSERT_EQ(m_pPods->HandlePanelStateChange(stencils, 0, 0), 0);
    EXPECT_FALSE(PodShows(109020)) << "hidden while its panel is open";
    ASSERT_EQ(m_pPods->SetPodVisibilityOverride(109020, 1, 0), 0);
    ASSERT_EQ(m_pPods->HandlePanelStateChange(stencils, 1, 0), 0);
    EXPECT_FALSE(PodShows(109020)) << "the user's choice holds when the panel closes";

    ASSERT_EQ(m_pPods->SetPodVisibilityOverride(109021, 1, 0), 0);
    (void)stencils->Show(0, 0, 0, nullptr);
    // Two things keep a pod hidden, the user's override and its open panel. Lifting the first is
    // not enough while the second holds.
    ASSERT_EQ(m_pPods->SetPodVisibilityOverride(109020, 0, 0), 0);
    EXPECT_FALSE(PodShows(109020)) << "shown again while its panel is open: it waits for the panel";
    (void)stencils->Hide(0, 0, 0);
    ASSERT_EQ(m_pPods->HandlePanelStateChange(stencils, 1, 0), 0);
    EXPECT_TRUE(PodShows(109020));
}

TEST_F(CPodManagerTest, RetractAllPanelsHidesAllWhenMostShowAndShowsAllWhenMostAreHidden)
{
    ASSERT_EQ(SetUpPods(), 0);
    for (int32_t id : {109200, 122300, 109100})
        ASSERT_NE(ui.GetPanel(id, m_pPods, 1, m_pContainer), nullptr);
    (void)Panel(109200)->Show(0, 0, 0, nullptr);
    (void)Panel(122300)->Show(0, 0, 0, nullptr);
    // Two of the three panels show, the menu bar having been made but not shown, so this call
    // hides them. Before the second call one of three shows, and the choice turns round.
    ASSERT_EQ(m_pPods->ToggleGlobalPanelRetract(), 0);
    for (int32_t id : {109200, 122300, 109100})
        EXPECT_FALSE(Panel(id)->Visible()) << id;
    (void)Panel(109100)->Show(0, 0, 0, nullptr);
    ASSERT_EQ(m_pPods->ToggleGlobalPanelRetract(), 0);
    for (int32_t id : {109200, 122300, 109100})
        EXPECT_TRUE(Panel(id)->Visible()) << id;
}

TEST_F(CPodManagerTest, PaintingAcrossAPodHidesItUntilTheStrokeEnds)
{
    ASSERT_EQ(SetUpPods(), 0);
    ASSERT_EQ(m_pPods->ProcessData(msgStrokeStarting, nullptr, 0, 1), 0);
    // The same eleven that the default layout shows; the hidden glass pod and the separator are
    // not recorded.
    EXPECT_EQ(m_pPods->m_aPodHideData.GetSize(), 11) << "every pod that shows";
    ASSERT_EQ(m_pPods->CheckPodsOnDrag(gCPoint(600, 400)), 0);
    EXPECT_TRUE(PodShows(109035));
    ASSERT_EQ(m_pPods->CheckPodsOnDrag(gCPoint(1140, 746)), 0) << "the corner counts";
    EXPECT_FALSE(PodShows(109035));
    // Still within the pod's area, although the pod is already hidden: it must not be listed a
    // second time.
    ASSERT_EQ(m_pPods->CheckPodsOnDrag(gCPoint(1200, 730)), 0);
    EXPECT_EQ(m_pPods->m_aDragHiddenPods.GetSize(), 1) << "hidden once";
    ASSERT_EQ(m_pPods->UnhideDragHiddenPods(), 0);
    EXPECT_TRUE(PodShows(109035));
    EXPECT_EQ(m_pPods->m_aPodHideData.GetSize(), 0);
    EXPECT_EQ(m_pPods->m_aDragHiddenPods.GetSize(), 0);
}

// A pod that goes while a drag has it on its lists is forgotten there: the
// end of the drag touches nothing of it (AddressSanitizer watches).
TEST_F(CPodManagerTest, APodThatGoesDuringADragLeavesTheDragLists)
{
    ASSERT_EQ(SetUpPods(), 0);
    auto* extra = new CQK3Pod;
    CImWidget* root = CImWidget::CreateFromRes(109022, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(m_pContainer->AddChild(root, 0), 0);
    ASSERT_EQ(extra->SetupRoot(root, m_pPods, 0, 7777), 0);
    ASSERT_EQ(m_pPods->m_aTopPods.Add(extra), 0);
    (void)m_pPods->PositionPods(1);
    // The pod has to be placed before the stroke starts, because the pods to watch are gathered at
    // that moment.
    ASSERT_EQ(m_pPods->ProcessData(msgStrokeStarting, nullptr, 0, 1), 0);
    const gCRect area = root->ClientRect();
    ASSERT_EQ(m_pPods->CheckPodsOnDrag(gCPoint(area.left + 1, area.top + 1)), 0);
    ASSERT_EQ(m_pPods->m_aDragHiddenPods.GetSize(), 1);
    // Taken out of the edge array by hand, so that the manager keeps no pointer to it there. The
    // drag lists are left as they are: the deletion itself has to clear them.
    m_pPods->m_aTopPods.RemoveAt(m_pPods->m_aTopPods.GetSize() - 1, 1);
    delete extra;
    EXPECT_EQ(m_pPods->m_aDragHiddenPods.GetSize(), 0);
    EXPECT_EQ(m_pPods->UnhideDragHiddenPods(), 0);
}
} // namespace

namespace
{
// A layers pod that only counts what it is asked to do.
class CCountingLayerPod : public CQK3LayerPodFace
{
public:
    long CreateThumbnailWidget(const CProjectInfo* painting) override
    {
        s_aPaintings.push_back(painting);
        return 0;
    }
    long UpdateLayerImage(long layer, long) override
    {
        s_aLayers.push_back(layer);
        return 0;
    }
    // Static, because set-up creates the pod through the registered maker and the test never holds
    // a pointer to it.
    static inline std::vector<const CProjectInfo*> s_aPaintings;
    static inline std::vector<long> s_aLayers;
};

class CPodManagerWithLayerPod : public CPodFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPodFixture::SetUp());
        // The static lists outlive a test, so they are emptied before the next one counts. The
        // maker has to be registered before SetUpPods runs.
        CCountingLayerPod::s_aPaintings.clear();
        CCountingLayerPod::s_aLayers.clear();
        CQK3PodManager::RegisterPodMaker(CQK3PodManager::kLayersPod, []() -> CQK3Pod* { return new CCountingLayerPod; });
    }
    void TearDown() override
    {
        // The makers are registered on the class, not on one manager; left in place, later tests
        // would get the counting pod.
        CQK3PodManager::ForgetPodMakers();
        CPodFixture::TearDown();
    }
};

TEST_F(CPodManagerWithLayerPod, OnlyAChangedLayerStructureOrANewPaintingRefreshesTheLayersPod)
{
    ASSERT_EQ(SetUpPods(), 0);
    for (int64_t value : {0, 2, -1})
        ASSERT_EQ(m_pPods->ProcessData(msgCanvasRefresh, nullptr, value, 1), 0);
    EXPECT_TRUE(CCountingLayerPod::s_aLayers.empty()) << "a plain re-render leaves the pod alone";
    ASSERT_EQ(m_pPods->ProcessData(msgCanvasRefresh, nullptr, 1, 1), 0);
    // Of the values sent, 1 alone reaches the pod, and it arrives as layer -1 rather than as a
    // particular layer's index.
    EXPECT_EQ(CCountingLayerPod::s_aLayers, (std::vector<long>{-1}));

    CProjectInfo painting(400, 300, nullptr);
    ASSERT_EQ(m_pPods->ProcessData(msgCreateProject, nullptr, int64_t(intptr_t(&painting)), 1), 0);
    EXPECT_EQ(CCountingLayerPod::s_aPaintings, (std::vector<const CProjectInfo*>{&painting}));
}
} // namespace
