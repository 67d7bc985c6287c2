// The workbench bar built from the resources built beside the program:
// its layout for each edge, pulling it back, what it shows, the tool tray's
// pages, the swatch tray, the gestures on its controls and the prompts'
// answers.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CColourHi.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPreviewUpdate.h"
#include "CProjectInfo.h"
#include "CQK2Button.h"
#include "CQK3PromptPane.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3SwatchInfo.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4Workbench.h"
#include "CRoRectWidget.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "PodPaneTestSupport.h"
#include "SLayerProp.h"

namespace wbbartest
{
// ProcessData carries addresses in its 64-bit value argument, so the tests pass floats and strings
// by address through this. The pointee has to live until the call returns.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Copies by explicit length into a standard string, so that comparisons go by content and a failed
// expectation has a type it can compare and report.
std::u16string Str(const gCString& s)
{
    return std::u16string(s.GetBuffer(), size_t(s.GetLength()));
}

// What the bar asks of the painting beyond the tool: the colour, tracing,
// the layers and their thumbnails.
class CBarBackbone : public podpanetest::CToolBackbone
{
public:
    // Answers by message id. The value argument is the address of the caller's variable and a zero
    // flag marks a query, so most cases write through it only when the flag is zero. An id without
    // a case here falls through to the base backbone, which keeps the tool's size and zoom answers
    // working.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        auto* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgMainColourPixel:
            if (at && !flag)
                *static_cast<uint32_t*>(at) = m_nColour;
            return 0;
        case msgTracingAutoTrace:
            if (at && !flag)
                *static_cast<int32_t*>(at) = m_fAutoTrace;
            return 0;
        case msgTracingImage:
            // The address of this object merely stands for "there is a tracing image". It points
            // to no image, so only the difference between null and not null means anything here.
            if (at && !flag)
                *static_cast<void**>(at) = m_fTracing ? this : nullptr;
            return 0;
        case msgSetActiveLayer:
            if (at && !flag)
                *static_cast<long*>(at) = m_nActive;
            return 0;
        case msgLayerUIDAtIndex:
            // The record is input and output at once: m_nLayer is read and m_nUID written, with no
            // look at the flag. With the default list, index 1 gives 78, while index 2 or a
            // negative index gives 0.
            if (auto* prop = static_cast<SLayerProp*>(at))
                prop->m_nUID = prop->m_nLayer >= 0 && size_t(prop->m_nLayer) < m_aLayerUIDs.size()
                                   ? m_aLayerUIDs[size_t(prop->m_nLayer)]
                                   : 0;
            return 0;
        case msgLayerIndexByUID:
            if (auto* prop = static_cast<SLayerProp*>(at))
            {
                // Stays -1 when no layer has the UID. The loop runs to the end, so with a UID
                // listed twice the later index would win. By default 78 gives 1.
                prop->m_nValue = -1;
                for (size_t k = 0; k < m_aLayerUIDs.size(); ++k)
                    if (m_aLayerUIDs[k] == prop->m_nUID)
                        prop->m_nValue = int64_t(k);
            }
            return 0;
        case msgGetProjectInfo:
            if (at && !flag)
                *static_cast<CProjectInfo**>(at) = &m_Project;
            return 0;
        case msgLayerPreview:
            if (at)
                m_aPreviews.push_back(static_cast<CPreviewUpdate*>(at)->m_nLayerIndex);
            return 0;
        case msgCurrentColour:
            if (at && !flag)
            {
                // Only red and alpha are written; the other members of the caller's colour point
                // keep what they held.
                auto* colour = static_cast<CColourHi::CColourPoint*>(at);
                colour->m_rRed = 0.25f;
                colour->m_rAlpha = 0.5f;
            }
            return 0;
        case msgSetCurrentColour:
            if (at && flag)
            {
                const auto* rgb = static_cast<const float*>(at);
                m_aColoursSet.push_back({rgb[0], rgb[1], rgb[2]});
            }
            return 0;
        default:
            return podpanetest::CToolBackbone::ProcessData(id, data, value, flag);
        }
    }
    // The components below the top byte are 0x10, 0x20 and 0x30, which the colour tip test expects
    // to read as 16, 32 and 48.
    uint32_t m_nColour = 0xFF102030;
    // Tracing takes two answers, this switch and m_fTracing below. The colour test sets both to
    // start tracing and clears only this one to end it.
    int32_t m_fAutoTrace = 0;
    bool m_fTracing = false;
    // An index into m_aLayerUIDs, not a UID: 0 stands for layer 77 and 1 for layer 78.
    int32_t m_nActive = 0;
    std::vector<uint32_t> m_aLayerUIDs{77, 78};
    // Queries get the address of this member, not a copy, so whoever asked must not keep it beyond
    // this object's life.
    CProjectInfo m_Project{800, 400, nullptr};
    std::vector<int32_t> m_aPreviews;
    std::vector<std::vector<float>> m_aColoursSet;
};

// A toolbox object of no particular kind.
class CPlainObject : public CQK4ToolboxObject
{
public:
    // A type has to be set for the object to count as something; the tests depend on none of its
    // particulars. Pin creates these with new and never deletes them, leaving them to the toolbox.
    CPlainObject() { m_nType = kPreset; }
    long ManagedByToolbox() override { return 1; }
    // Every one is its own: the toolbox would drop a second that matched.
    long LocalMatches(CQK4ToolboxObject*) override { return 0; }
};

// Each test gets a bar already built on the backdrop but not yet shown, with its own toolbox and
// panel state manager. Most tests therefore start with Show, which chooses the edge.
class CWorkbenchTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone. The macro makes
        // this one stop as well, before it uses fixtures that may not be there.
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        // Joined before the bar is built, so that whatever the bar asks during its set-up already
        // reaches the answers of bar.
        backbone.m_pForward = &bar;
        toolUI.AdoptManager(CQK3PanelStateManager::kManagerKey, std::make_unique<CQK3PanelStateManager>());
        auto made = std::make_unique<CQK4Toolbox>();
        // The plain pointer has to be taken before the move two lines down empties made. From then
        // on the UI manager owns the toolbox and box only borrows it.
        box = made.get();
        toolUI.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(made));
        // Built last, when both managers are registered and the backbone answers.
        bench = std::make_unique<CQK4Workbench>();
        ASSERT_EQ(bench->SetupRoot(backdrop), 0);
    }
    void TearDown() override
    {
        // Beat callbacks capture locals of the test by reference. A test that stopped at a failed
        // assertion leaves its callback behind, and a beat during the teardown would then run it
        // on dead variables.
        app.m_fnBeat = nullptr;
        // The bar goes while the backdrop, the managers and the backbone of the base fixture still
        // exist; the base teardown comes after it.
        bench.reset();
        podpanetest::CBuiltPaneFixture::TearDown();
    }

    // Starts from the widget's own rectangle at the origin and maps it outward, so parts with
    // different parents can be compared in one coordinate system.
    static gCRect OnBackdrop(CWidget* widget)
    {
        gCRect r(0, 0, widget->Width(), widget->Height());
        widget->LocalToBackdrop(r);
        return r;
    }
    // Searches below the bar's root, so the root must exist. A part that is not there gives null,
    // which the swatch tests use to see that the container has gone.
    CWidget* Part(int32_t id) const { return bench->ControlRoot()->FindByID(uint32_t(id)); }
    // With the default -1 the text is taken from the root's first child, otherwise from the child
    // with the given id. If that is no text widget the answer is "(none)", so the comparison fails
    // with a readable text instead of a null access.
    std::u16string Label(int32_t control, int32_t label = -1)
    {
        CWidget* root = bench->GetFixedControl(control)->Root();
        auto* text = dynamic_cast<CTxWidget*>(label == -1 ? root->Child(0) : root->FindByID(uint32_t(label)));
        return text ? Str(text->String()) : u"(none)";
    }
    std::u16string Text(uint32_t id, long field = 0) { return Str(m_Strings.GetString(id, field)); }
    // Objects pinned in order, the tray then brought in line.
    std::vector<CQK4ToolboxObject*> Pin(int count)
    {
        // The pointers come back in pinning order, so objects[k] can be matched with tray entry k
        // when the tray was empty before.
        std::vector<CQK4ToolboxObject*> made;
        for (int k = 0; k < count; ++k)
        {
            auto* object = new CPlainObject;
            EXPECT_EQ(box->AddUserObject(object, 0, 1), 0);
            EXPECT_EQ(box->PinToBoard(object, -1), 0);
            made.push_back(object);
        }
        // Brings the tray in line explicitly, so callers don't depend on the toolbox telling the
        // bar about each pin. That path has its own check in the test of the messages.
        EXPECT_EQ(bench->UpdatePinboardContents(0), 0);
        return made;
    }
    // A left press on the control's middle, passed down the tree, the
    // pointer then moved through the offsets while the button stays down.
    void Press(int32_t control, const std::vector<gCPoint>& path)
    {
        // The middle is converted twice, first to desktop coordinates for the cursor and then to
        // the backdrop's for the press. Both have to name the same spot, since a drag measures its
        // way from the cursor.
        CWidget* widget = bench->GetFixedControl(control)->Root();
        gCPoint at(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(at);
        app.m_ptCursor = at;
        backdrop->DesktopToLocal(at);
        CWidget* found = nullptr;
        // A copy, so that the press point in at stays as it is whatever the rollover test does
        // with its argument.
        gCPoint probe = at;
        (void)backdrop->PassRolloverTest(found, probe);
        (void)backdrop->PassRolloverTest();
        // Each offset counts from the press point and not from the step before: the path (2, 0),
        // (3, 0) ends three pixels away, not five. Clearing first drops steps that an earlier
        // press may have left unused.
        app.m_aScript.clear();
        for (const gCPoint& p : path)
            app.m_aScript.push_back(gCPoint(app.m_ptCursor.x + p.x, app.m_ptCursor.y + p.y));
        // Has to be set, and the script filled, before the press is passed down, because the drag
        // or hold loop runs inside that call and reads both.
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassButtonDownL(handled, at), 0);
        app.m_fLButtonDown = 0;
    }
    // Counts how often the command was sent since m_aCommands was last cleared. Tests that press
    // in a loop clear the list for each case.
    long Commands(long id) const
    {
        long n = 0;
        for (const auto& command : toolUI.m_aCommands)
            n += command.m_nId == id ? 1 : 0;
        return n;
    }
    // The prompt's answer as the prompt sends it, with the purpose it was
    // asked with.
    void Answer(uint32_t purpose, const char16_t* text)
    {
        // The prompt and the typed string live on this stack frame, so the bar has to take over
        // what it needs during the call.
        CQK3PromptPane prompt;
        // The purpose travels with the prompt under the bar's own key. The bar reads it back from
        // there to tell a zoom answer from a size answer.
        ASSERT_EQ(prompt.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(CQK4Workbench::kPromptKey),
                                                                      int64_t(purpose))),
                  0);
        const gCString typed(text);
        (void)bench->ProcessData(msgPromptAccepted, static_cast<const CQK3PromptPane*>(&prompt), At(&typed), 1);
    }

    // Declared before bench, so it is destroyed after it and can still answer while the bar goes.
    CBarBackbone bar;
    // The UI manager's.
    CQK4Toolbox* box = nullptr;
    std::unique_ptr<CQK4Workbench> bench;
};

// The backdrop is 1000 by 700. The band is 60 thick and the root 80, the extra 20 lying toward the
// middle: docked at the bottom, the band starts at 640 and the root at 620. The tray runs from 356
// to 20 short of the far end, which is 980 across and 680 down.
TEST_F(CWorkbenchTest, EachEdgePlacesTheRootTheBandTheTrayAndTheEdgeArrow)
{
    const struct
    {
        long edge;
        gCRect root;
        gCRect band;
        gCRect tray;
        long arrow;
    } cases[] = {
        {1, {0, 0, 1000, 80}, {0, 0, 1000, 60}, {356, 0, 980, 60}, 2},
        {2, {0, 620, 1000, 700}, {0, 640, 1000, 700}, {356, 640, 980, 700}, 3},
        {3, {0, 0, 80, 700}, {0, 0, 60, 700}, {0, 356, 60, 680}, 0},
        {4, {920, 0, 1000, 700}, {940, 0, 1000, 700}, {940, 356, 1000, 680}, 1},
    };
    // The same bar goes through the four edges without being hidden in between, so each case also
    // checks that nothing is left over from the edge before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.edge);
        ASSERT_EQ(bench->Show(c.edge, 0), 0);
        EXPECT_EQ(bench->DockedEdge(), c.edge);
        EXPECT_TRUE(bench->Visible());
        EXPECT_EQ(OnBackdrop(bench->ControlRoot()), c.root);
        EXPECT_EQ(OnBackdrop(Part(CQK4Workbench::kBandID)), c.band);
        EXPECT_EQ(OnBackdrop(Part(CQK4Workbench::kTrayID)), c.tray);
        EXPECT_EQ(dynamic_cast<CImWidget*>(Part(CQK4Workbench::kEdgeArrowID))->ImageIndex(), c.arrow);
        // Showing the bar also records the edge with the panel state manager, a second place that
        // has to agree with DockedEdge.
        auto* states = dynamic_cast<CQK3PanelStateManager*>(toolUI.Manager(CQK3PanelStateManager::kManagerKey));
        EXPECT_EQ(states->m_nWorkbenchLayout, c.edge);
    }
}

// Guards against a layout that builds on its own result, for instance by shrinking a group again
// or adding its rules a second time.
TEST_F(CWorkbenchTest, LayingOutTwiceForTheSameEdgeChangesNoSizeNorDecoration)
{
    for (long edge : {1L, 3L})
    {
        SCOPED_TRACE(edge);
        ASSERT_EQ(bench->Show(edge, 0), 0);
        auto snapshot = [&]() {
            std::vector<gCRect> rects;
            // Takes each id from kLeaveID to kLastButtonID without a null check, so the run must
            // have no gap. An id inside it without a fixed control would crash here.
            for (long id = CQK4Workbench::kLeaveID; id <= CQK4Workbench::kLastButtonID; ++id)
                rects.push_back(OnBackdrop(bench->GetFixedControl(id)->Root()));
            for (int32_t id : {CQK4Workbench::kGroupOneID, CQK4Workbench::kGroupTwoID, CQK4Workbench::kTrayID,
                               CQK4Workbench::kEdgeStripID})
                rects.push_back(OnBackdrop(Part(id)));
            return rects;
        };
        const std::vector<gCRect> before = snapshot();
        // Rectangles of known parts would not reveal a decoration added twice, so the children are
        // counted as well.
        const long decorations = Part(CQK4Workbench::kGroupTwoID)->ChildCount();
        ASSERT_EQ(bench->DoBarLayout(edge, 0), 0);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(Part(CQK4Workbench::kGroupTwoID)->ChildCount(), decorations);
        // The rules run across a horizontal bar and along a vertical one.
        const bool vertical = edge == 3;
        // Exactly one of the two decorations is present for each edge: 150452 on the vertical bar
        // and 150450 on the horizontal one.
        EXPECT_EQ(Part(CQK4Workbench::kGroupOneID)->FindByID(150452) != nullptr, vertical);
        EXPECT_EQ(Part(CQK4Workbench::kGroupOneID)->FindByID(150450) != nullptr, !vertical);
    }
}

// Pins the horizontal arrangement by control id. The first control stands alone at 5, the next two
// share a column, and from 150426 on an even id has its odd neighbour directly below it.
TEST_F(CWorkbenchTest, TheSecondGroupStandsInPairsThirtyPixelsApart)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    auto at = [&](long id) { return bench->GetFixedControl(id)->Root()->ClientRect(); };
    EXPECT_EQ(at(150422).left, 5);
    EXPECT_EQ(at(150423).left, at(150422).right + 5);
    EXPECT_EQ(at(150424).left, at(150423).left);
    EXPECT_EQ(at(150424).top, at(150424).Height() + 8);
    // Five pairs, 150426 to 150435. The 30 pixel step is measured against the pair before, so it
    // is left out for the first pair, where id - 2 would be 150424 from the differently spaced
    // column.
    for (long id = 150426; id <= 150434; id += 2)
    {
        EXPECT_EQ(at(id + 1).left, at(id).left);
        EXPECT_EQ(at(id + 1).top, at(id).bottom);
        if (id > 150426)
        {
            EXPECT_EQ(at(id).left, at(id - 2).left + 30);
        }
    }
}

TEST_F(CWorkbenchTest, RetractingLeavesTwentyPixelsAndExtendingComesBack)
{
    ASSERT_EQ(bench->Show(3, 0), 0);
    ASSERT_EQ(bench->SetRetracted(1, 0), 0);
    EXPECT_EQ(bench->Retracted(), 1);
    // The whole 60 pixel band lies beyond the left edge, its right side exactly at 0.
    EXPECT_EQ(OnBackdrop(Part(CQK4Workbench::kBandID)), gCRect(-60, 0, 0, 700));
    // What stays of the 80 px root beyond the pulled-back band.
    EXPECT_EQ(OnBackdrop(bench->ControlRoot()).right - OnBackdrop(Part(CQK4Workbench::kBandID)).right, 80);
    EXPECT_EQ(OnBackdrop(bench->ControlRoot()).Width() - Part(CQK4Workbench::kBandID)->Width(), 20);
    // Retracting a retracted bar must not move the band another 60 pixels to -120.
    ASSERT_EQ(bench->SetRetracted(1, 0), 0);
    EXPECT_EQ(OnBackdrop(Part(CQK4Workbench::kBandID)).left, -60);
    // A new layout keeps the bar pulled back.
    ASSERT_EQ(bench->DoBarLayout(1, 0), 0);
    // On the top edge the pull is upward, so the same offset now shows in top instead of left.
    EXPECT_EQ(OnBackdrop(Part(CQK4Workbench::kBandID)).top, -60);
    ASSERT_EQ(bench->DoBarLayout(3, 0), 0);
    ASSERT_EQ(bench->SetRetracted(0, 0), 0);
    EXPECT_EQ(OnBackdrop(Part(CQK4Workbench::kBandID)), gCRect(0, 0, 60, 700));

    // Animated, through the idle step, one beat per 5 ms.
    int beats = 0;
    // The animation loops inside SetRetracted and ends by the clock, so the beat has to move the
    // fake time on; otherwise the call would not return.
    app.m_fnBeat = [&]() {
        ++beats;
        Advance(5);
    };
    ASSERT_EQ(bench->SetRetracted(1, 1), 0);
    // With 5 ms a beat these bounds allow 6 to 199 beats, about 30 ms to just under a second: it
    // really moved in steps, and it did not drag on.
    EXPECT_GT(beats, 5);
    EXPECT_LT(beats, 200);
    EXPECT_EQ(OnBackdrop(Part(CQK4Workbench::kBandID)).left, -60);
}

TEST_F(CWorkbenchTest, TheLabelsShowSizeAndZoomInPercent)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    const std::u16string percent = Text(CQK4Workbench::kPercentText);
    // 0.125 is 12.5 percent and shows as 13, so the label rounds and does not cut off.
    ASSERT_EQ(bench->UpdateToolSize(0.125f, nullptr, 0), 0);
    EXPECT_EQ(Label(CQK4Workbench::kSizeID), u"13" + percent);
    ASSERT_EQ(bench->UpdateZoomLevel(0.5f, nullptr, 0), 0);
    EXPECT_EQ(Label(CQK4Workbench::kZoomID, CQK4Workbench::kZoomTextID), u"50" + percent);
    // A negative size means "ask the tool". A tool without a size gives dashes and an inactive
    // control, and the next lines show that both are undone once a tool with a size answers 0.5.
    bar.m_fHasSize = 0;
    ASSERT_EQ(bench->UpdateToolSize(-1.0f, nullptr, 0), 0);
    EXPECT_EQ(Label(CQK4Workbench::kSizeID), u"---");
    EXPECT_EQ(bench->GetFixedControl(CQK4Workbench::kSizeID)->Active(), 0);
    bar.m_fHasSize = 1;
    bar.m_rSize = 0.5f;
    ASSERT_EQ(bench->UpdateToolSize(-1.0f, nullptr, 0), 0);
    EXPECT_EQ(Label(CQK4Workbench::kSizeID), u"50" + percent);
    EXPECT_EQ(bench->GetFixedControl(CQK4Workbench::kSizeID)->Active(), 1);
}

TEST_F(CWorkbenchTest, TheColourWaitsWhileTheTracingImageGivesIt)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    CQK2Control* colour = bench->GetFixedControl(CQK4Workbench::kColourID);
    auto* swatch = dynamic_cast<CRoRectWidget*>(colour->Root());
    ASSERT_NE(swatch, nullptr);
    // The colour comes from the backbone during Show; no test code has called UpdateColour yet.
    EXPECT_EQ(swatch->GetClientColour().Value(), 0xFF102030u);
    // Built from the same string resources the bar uses, so the test holds in whatever language
    // they are. The numbers are red, green and blue in decimal; alpha is not part of the tip.
    const std::u16string tip = Text(CQK4Workbench::kColourLabelsText, 0) + u": 16, " +
                               Text(CQK4Workbench::kColourLabelsText, 1) + u": 32, " +
                               Text(CQK4Workbench::kColourLabelsText, 2) + u": 48";
    EXPECT_EQ(Str(colour->m_csTip), tip);

    bar.m_fAutoTrace = 1;
    bar.m_fTracing = true;
    ASSERT_EQ(bench->UpdateTraceIndicator(nullptr, nullptr, 0), 0);
    EXPECT_EQ(swatch->GetClientColour().Value(), 0xFF4B4B4Bu);
    EXPECT_TRUE(Part(CQK4Workbench::kTraceIndicatorID)->Visible());
    // A colour handed over directly must not show through while tracing gives the colour: the
    // swatch keeps its waiting grey and the tip the tracing text.
    const CPixel red(0xFFFF0000);
    ASSERT_EQ(bench->UpdateColour(&red, nullptr, 0), 0);
    EXPECT_EQ(swatch->GetClientColour().Value(), 0xFF4B4B4Bu);
    EXPECT_EQ(Str(colour->m_csTip), Text(CQK4Workbench::kTraceTipText, 1));

    // Clearing the switch is enough, although a tracing image is still reported. What comes back
    // is the painting's colour asked anew, not the red that was turned away meanwhile.
    bar.m_fAutoTrace = 0;
    ASSERT_EQ(bench->UpdateTraceIndicator(nullptr, nullptr, 0), 0);
    EXPECT_FALSE(Part(CQK4Workbench::kTraceIndicatorID)->Visible());
    EXPECT_EQ(swatch->GetClientColour().Value(), 0xFF102030u);
    EXPECT_EQ(Str(colour->m_csTip), tip);
}

TEST_F(CWorkbenchTest, TheToolPictureFollowsTheToolExceptRotateAndScale)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    auto* icon = dynamic_cast<CImWidget*>(
        bench->GetFixedControl(CQK4Workbench::kToolID)->Root()->FindByID(CQK4Workbench::kIconID));
    ASSERT_NE(icon, nullptr);
    // The order of the cases matters. An answer of 6 leaves the picture alone, so those rows
    // expect the one set before them: 0xB2DFA080 and 0xB2DFA081 still show 150515 from 0xB2DFA082,
    // and the last two show 150520 from 0xB2DFA084.
    const struct
    {
        long command;
        long answer;
        int32_t picture;
    } cases[] = {
        {0xB2DFA06E, 0, 150500}, {0xB2DFA07D, 0, 150501}, {0xB2DFA079, 0, 150519}, {0xB2DFA082, 0, 150515},
        {0xB2DFA080, 6, 150515}, {0xB2DFA081, 6, 150515}, {0xB2DFA07F, 0, 150516}, {0xB2DFA084, 0, 150520},
        {0xB2DFA085, 6, 150520}, {0xB2DFA06D, 6, 150520},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(bench->UpdateSelectedTool(c.command, nullptr, 0), c.answer);
        EXPECT_EQ(icon->Image(), CImage::CreateSharedFromRes(c.picture, nullptr, nullptr));
    }
}

TEST_F(CWorkbenchTest, ShowAndHideBeforeSetUpAnswerSixAndAFailedBuildLeavesNothing)
{
    // A bar that never had SetupRoot called. Show and Hide answer 6 instead of touching a missing
    // root, while SetupRoot without a parent answers 24 and leaves the bar unbuilt.
    CQK4Workbench unbuilt;
    EXPECT_EQ(unbuilt.Show(1, 0), 6);
    EXPECT_EQ(unbuilt.Hide(0), 6);
    EXPECT_EQ(unbuilt.DockedEdge(), 0);
    EXPECT_EQ(unbuilt.SetupRoot(nullptr), 24);
    EXPECT_EQ(unbuilt.ControlRoot(), nullptr);
    // Built once: a second set-up is no second bar.
    const long children = backdrop->ChildCount();
    EXPECT_EQ(bench->SetupRoot(backdrop), 0);
    EXPECT_EQ(backdrop->ChildCount(), children);
}

TEST_F(CWorkbenchTest, TheRootGoingWithItsWindowFirstLeavesTheBarSafeToDelete)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    (void)Pin(3);
    // A parent window that goes first deletes its children without asking the bar. The bar has to
    // notice, forget its root and tray entries, and refuse to be shown.
    delete bench->ControlRoot();
    EXPECT_EQ(bench->ControlRoot(), nullptr);
    EXPECT_EQ(bench->ToolTrayCount(), 0);
    EXPECT_EQ(bench->Show(1, 0), 6);
    // A message arriving after the root has gone must still be answered normally, with nothing to
    // update.
    EXPECT_EQ(bench->ProcessData(msgToolboxContentChanged, nullptr, 0, 1), 0);
    // Runs the destructor here, within the test and with the root already gone, which is the case
    // in question. The reset in TearDown then has nothing left to do.
    bench.reset();
}

// A bar resource without its groups, and none at all.
class CBrokenBarTest : public panetest::CPaneFixture
{
protected:
    // The description either has a bare root widget without groups or, with m_fWithRoot false, no
    // bar at all. The two lead to different answers from SetupRoot, 22 and 24.
    std::string Resources() const override
    {
        return panetest::Description() + (m_fWithRoot ? "widget wdgt 150350 \"Workbench\"\nint vsbl 0\n" : "");
    }
    bool m_fWithRoot = true;
};

// Here the root itself can be created and the failure comes later. The unchanged child count shows
// that the half-built root was taken off the backdrop again.
TEST_F(CBrokenBarTest, AMissingGroupAnswersTwentyTwoAndNoHalfBuiltBarStays)
{
    const long children = backdrop->ChildCount();
    CQK4Workbench bench;
    EXPECT_EQ(bench.SetupRoot(backdrop), 22);
    EXPECT_EQ(bench.ControlRoot(), nullptr);
    EXPECT_EQ(backdrop->ChildCount(), children);
    EXPECT_EQ(bench.Show(1, 0), 6);
}

class CNoBarTest : public CBrokenBarTest
{
protected:
    // Set in the constructor because the test framework constructs the fixture before it calls
    // SetUp, so the flag is in place before any set-up asks for the resources.
    CNoBarTest() { m_fWithRoot = false; }
};

// The same answer as for a missing parent: with no root to build from, nothing was ever added to
// the backdrop.
TEST_F(CNoBarTest, AMissingResourceAnswersTwentyFour)
{
    const long children = backdrop->ChildCount();
    CQK4Workbench bench;
    EXPECT_EQ(bench.SetupRoot(backdrop), 24);
    EXPECT_EQ(bench.ControlRoot(), nullptr);
    EXPECT_EQ(backdrop->ChildCount(), children);
}

// --- The tool tray ---

TEST_F(CWorkbenchTest, EntriesFillPageZeroThenLaterPagesKeepRoomForThePageButtons)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    // The tray is 624 px long and 60 thick; an entry is 56 long.
    const long length = Part(CQK4Workbench::kTrayID)->Width();
    ASSERT_EQ(length, 624);
    // Eleven entries take 11 * 56 = 616 of the 624 pixels and fit on one page. Twelve would take
    // 672, so there are two pages, and the first then holds ten. With 25 the first page still
    // holds ten and the rest spread over two more.
    const struct
    {
        int count;
        long pages;
        long onFirst;
    } cases[] = {{11, 1, 11}, {12, 2, 10}, {25, 3, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        // Without this the pins of the previous case would add up with the new ones and the counts
        // would be off.
        ASSERT_EQ(box->ClearToolbox(0), 0);
        (void)Pin(c.count);
        ASSERT_EQ(bench->ToolTrayCount(), c.count);
        EXPECT_EQ(bench->ToolTrayPageCount(), c.pages);
        long first = 0;
        for (long k = 0; k < bench->ToolTrayCount(); ++k)
        {
            CWidget* entry = bench->ToolTrayEntry(k)->Root();
            // An entry keeps its page number in user data 1. The pages lie below one another on a
            // single strip, so page 2 starts at 120.
            const long page = long(entry->GetUserData(1));
            first += page == 0 ? 1 : 0;
            EXPECT_EQ(entry->ClientRect().top, page * 60);
            if (page > 0)
            {
                EXPECT_LE(entry->ClientRect().right, length - CQK4Workbench::kPageReserve);
            }
            else
            {
                EXPECT_LE(entry->ClientRect().right, length);
            }
        }
        EXPECT_EQ(first, c.onFirst);
        // The page buttons' holder shows only when there is somewhere to page to.
        EXPECT_EQ(Part(CQK4Workbench::kPageHolderID)->Visible(), c.pages > 1);
    }
}

TEST_F(CWorkbenchTest, PagingStopsAtBothEndsAndThePageButtonsShowIt)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    // The opacity tells whether a page button is usable: 120 when there is a page in that
    // direction and 50 when not. A part that is no image widget gives -1, which matches neither.
    auto state = [&](int32_t id) {
        CWidget* button = Part(id);
        return std::pair<long, long>(dynamic_cast<CImWidget*>(button) ? long(button->Opacity()) : -1,
                                     long(button->Opacity() == 120));
    };
    (void)Pin(2);
    EXPECT_EQ(bench->ToolTrayPageCount(), 1);
    EXPECT_FALSE(Part(CQK4Workbench::kPageHolderID)->Visible());
    EXPECT_EQ(state(CQK4Workbench::kPageBackID).first, 50);
    EXPECT_EQ(state(CQK4Workbench::kPageForwardID).first, 50);
    // Paging with a single page is no error; it answers 0 and stays where it is.
    EXPECT_EQ(bench->PageToolTray(1, 1), 0);
    EXPECT_EQ(bench->ToolTrayPage(), 0);

    (void)Pin(20);
    // The 20 come on top of the 2 pinned before. Ten go on the first page and the remaining twelve
    // don't fit on one more.
    ASSERT_EQ(bench->ToolTrayPageCount(), 3);
    EXPECT_EQ(state(CQK4Workbench::kPageBackID).first, 50);
    EXPECT_EQ(state(CQK4Workbench::kPageForwardID).first, 120);
    // Direction 1 goes forward and 0 back. The repeated step forward at page 2 must change
    // nothing, so one step back from there lands on page 1.
    const struct
    {
        long direction;
        long page;
        long back;
        long forward;
    } steps[] = {{0, 0, 50, 120}, {1, 1, 120, 120}, {1, 2, 120, 50}, {1, 2, 120, 50}, {0, 1, 120, 120}};
    for (const auto& s : steps)
    {
        ASSERT_EQ(bench->PageToolTray(s.direction, 1), 0);
        EXPECT_EQ(bench->ToolTrayPage(), s.page);
        // Paging moves the strip and not the entries: page 2 is shown by putting the strip at
        // -120.
        EXPECT_EQ(Part(CQK4Workbench::kTrayStripID)->ClientRect().top, -60 * s.page);
        EXPECT_EQ(state(CQK4Workbench::kPageBackID).first, s.back);
        EXPECT_EQ(state(CQK4Workbench::kPageForwardID).first, s.forward);
    }
}

TEST_F(CWorkbenchTest, AnimatedPagingEndsOnThePageAndAnEntryUnpinnedMeanwhileIsNotTouched)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    std::vector<CQK4ToolboxObject*> objects = Pin(22);
    ASSERT_EQ(bench->ToolTrayPageCount(), 3);
    int beats = 0;
    app.m_fnBeat = [&]() {
        Advance(20);
        // The last entry goes while the strip moves: the toolbox tells the
        // bar at once, and the entry's control and widget must survive the
        // loop untouched.
        if (++beats == 3)
        {
            // Takes the count from 22 to 21 in the middle of the move, while the loop may still
            // hold pointers to the entries.
            EXPECT_EQ(box->UnpinObject(objects.back()), 0);
        }
    };
    ASSERT_EQ(bench->PageToolTray(1, 0), 0);
    // The callback refers to beats and objects, and the calls below must not run it again.
    app.m_fnBeat = nullptr;
    // Makes sure the third beat was reached. Otherwise the entry would never have been unpinned
    // and the checks below would prove nothing about the loop.
    EXPECT_GE(beats, 3);
    EXPECT_EQ(bench->ToolTrayPage(), 1);
    EXPECT_EQ(bench->ToolTrayCount(), 21);
    // Unpinning only takes the object off the board; its UID is still read here, so the object
    // must outlive its tray entry.
    EXPECT_EQ(bench->GetObjectByUID(objects.back()->m_nUID), nullptr);
    EXPECT_EQ(Part(CQK4Workbench::kTrayStripID)->ClientRect().top, -60);
    // Once nothing runs, the parked entry goes for good.
    EXPECT_EQ(bench->ProcessData(msgToolboxContentChanged, nullptr, 0, 1), 0);
}

TEST_F(CWorkbenchTest, PinningTwiceAnswersTheEntryThereAndUnknownObjectsChangeNothing)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    std::vector<CQK4ToolboxObject*> objects = Pin(3);
    // The answer is the index of the entry already there, 1 for the second object, and the count
    // stays at three.
    EXPECT_EQ(bench->AddToWorkbench(objects[1], 1, 0), 1);
    EXPECT_EQ(bench->ToolTrayCount(), 3);
    EXPECT_EQ(bench->AddToWorkbench(nullptr, 1, 0), 6);
    // Removing an id that is not in the tray counts as done and answers 0, unlike adding null,
    // which is refused with 6.
    EXPECT_EQ(bench->RemoveFromWorkbenchByID(0xFFFF0000u, 0, 1), 0);
    EXPECT_EQ(bench->ToolTrayCount(), 3);
    EXPECT_EQ(Str(bench->ToolTrayEntry(2)->m_csTip), Str(objects[2]->ObjectName()));
    // Alt-click unpins; a plain click would activate.
    app.m_aKeysDown.insert(131);
    // The control passed as the click's sender is the one that disappears while the message is
    // handled, so the bar must not use it after unpinning.
    ASSERT_EQ(bench->ProcessData(msgControlClicked, bench->ToolTrayEntry(0), 0, 1), 0);
    app.m_aKeysDown.clear();
    EXPECT_FALSE(box->IsOnPinboard(objects[0]));
    EXPECT_EQ(bench->ToolTrayCount(), 2);
}

TEST_F(CWorkbenchTest, RemovingTheActiveLayerEntryFallsBackToAnotherOfThatLayer)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    // Two objects of one layer cannot both be the toolbox's; the tray
    // takes them all the same.
    std::vector<std::unique_ptr<CQK4ToolboxLayer>> layers;
    for (uint32_t uid : {77u, 77u, 78u})
    {
        layers.push_back(std::make_unique<CQK4ToolboxLayer>());
        layers.back()->m_nLayerUID = uid;
        ASSERT_GE(bench->AddToWorkbench(layers.back().get(), 1, 0), 0);
    }
    ASSERT_NE(bench->ActiveLayerEntry(), nullptr);
    // User data 0 of an entry holds the UID of its object. Two entries fit the active layer 77,
    // and the first one added is taken.
    EXPECT_EQ(bench->ActiveLayerEntry()->Root()->GetUserData(0), layers[0]->m_nUID);
    ASSERT_EQ(bench->RemoveFromWorkbenchByID(layers[0]->m_nUID, 0, 1), 0);
    ASSERT_NE(bench->ActiveLayerEntry(), nullptr);
    EXPECT_EQ(bench->ActiveLayerEntry()->Root()->GetUserData(0), layers[1]->m_nUID);
    ASSERT_EQ(bench->RemoveFromWorkbenchByID(layers[1]->m_nUID, 0, 1), 0);
    // An entry is still in the tray, but it stands for layer 78, which is not active, so there is
    // no fallback to it.
    EXPECT_EQ(bench->ActiveLayerEntry(), nullptr);
    bar.m_nActive = 1;
    // With -1 the bar asks the painting which layer is active. Index 1 leads to UID 78 and so to
    // the third entry.
    ASSERT_EQ(bench->UpdateActiveLayerObject(-1), 0);
    ASSERT_NE(bench->ActiveLayerEntry(), nullptr);
    EXPECT_EQ(bench->ActiveLayerEntry()->Root()->GetUserData(0), layers[2]->m_nUID);
}

// --- The swatch tray ---

class CWorkbenchSwatchTest : public CWorkbenchTest
{
protected:
    // Each swatch is held by its own unique_ptr, so the pointers returned stay valid when the
    // vector grows. The fixture keeps the records until the test ends.
    CQK3SwatchInfo* Swatch(const char16_t* name, uint32_t colour = 0xFF808080)
    {
        m_aSwatches.push_back(std::make_unique<CQK3SwatchInfo>());
        m_aSwatches.back()->m_csName = gCString(name);
        m_aSwatches.back()->m_pxColour = CPixel(colour);
        return m_aSwatches.back().get();
    }
    std::vector<std::unique_ptr<CQK3SwatchInfo>> m_aSwatches;
};

TEST_F(CWorkbenchSwatchTest, TheContainerComesWithTheFirstSwatchAndGoesWithTheLast)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    (void)Pin(2);
    EXPECT_EQ(bench->ToolTraySwatchSlot(), -1);
    CQK3SwatchInfo* named = Swatch(u"Sky", 0xFF3060C0);
    // A name of "%%" counts as no name: the tip stays empty instead of showing the characters.
    CQK3SwatchInfo* unnamed = Swatch(u"%%");
    ASSERT_EQ(bench->AddSwatchToTray(named->m_nUID, 0, 1, named), 0);
    EXPECT_EQ(bench->ToolTraySwatchSlot(), 0);
    // However many swatches there are, their container takes one place in the tray: two pinned
    // objects and the container make three. It stands at slot 0, before the objects.
    EXPECT_EQ(bench->ToolTrayCount(), 3);
    // The second add of the same swatch is accepted but makes no second entry, so three adds end
    // with two swatches.
    ASSERT_EQ(bench->AddSwatchToTray(named->m_nUID, 0, 1, named), 0);
    ASSERT_EQ(bench->AddSwatchToTray(unnamed->m_nUID, 0, 1, unnamed), 0);
    EXPECT_EQ(bench->SwatchTrayCount(), 2);
    EXPECT_EQ(Str(bench->SwatchByUID(named->m_nUID)->m_csTip), u"Sky");
    EXPECT_EQ(Str(bench->SwatchByUID(unnamed->m_nUID)->m_csTip), u"");
    EXPECT_EQ(dynamic_cast<CRoRectWidget*>(bench->SwatchByUID(named->m_nUID)->Root())->GetClientColour().Value(),
              0xFF3060C0u);
    EXPECT_EQ(bench->IndexForSwatchWithID(unnamed->m_nUID), 1);
    // An unknown swatch without its record.
    EXPECT_EQ(bench->AddSwatchToTray(987654, 0, 1, nullptr), 6);

    ASSERT_EQ(bench->RemoveSwatchFromTray(named->m_nUID, 0, 1), 0);
    // One swatch is left, so the container has to stay; only the removal below may take it away.
    EXPECT_EQ(bench->ToolTraySwatchSlot(), 0);
    ASSERT_EQ(bench->RemoveSwatchFromTray(unnamed->m_nUID, 0, 1), 0);
    EXPECT_EQ(bench->ToolTraySwatchSlot(), -1);
    EXPECT_EQ(bench->ToolTrayCount(), 2);
    EXPECT_EQ(bench->SwatchTrayCount(), 0);
    EXPECT_EQ(Part(CQK4Workbench::kSwatchContainerID), nullptr);
}

TEST_F(CWorkbenchSwatchTest, ManySwatchesPageAndTheLastUnpinnedDuringPagingEndsItSafely)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    for (int k = 0; k < 50; ++k)
    {
        CQK3SwatchInfo* swatch = Swatch(u"s");
        // The third argument is 0 here, where the other test passes 1, and the single DoTrayLayout
        // after the loop arranges the fifty swatches together.
        ASSERT_EQ(bench->AddSwatchToTray(swatch->m_nUID, 0, 0, swatch), 0);
    }
    ASSERT_EQ(bench->DoTrayLayout(0, 0), 0);
    CWidget* container = Part(CQK4Workbench::kSwatchContainerID);
    ASSERT_NE(container, nullptr);
    // The container keeps its page count in user data 3 and the page shown in user data 4.
    EXPECT_EQ(container->GetUserData(3), 2u);
    EXPECT_TRUE(Part(CQK4Workbench::kSwatchForwardID)->Visible());
    ASSERT_EQ(bench->PageSwatchTray(1, 1), 0);
    EXPECT_EQ(container->GetUserData(4), 1u);
    EXPECT_EQ(container->FindByID(CQK4Workbench::kSwatchStripID)->ClientRect().top, -60);
    // Already on the last of two pages, so a further step forward leaves page 1 in place.
    ASSERT_EQ(bench->PageSwatchTray(1, 1), 0);
    EXPECT_EQ(container->GetUserData(4), 1u);

    int beats = 0;
    app.m_fnBeat = [&]() {
        Advance(20);
        if (++beats == 2)
        {
            // With -1 and the second argument 1 the tray loses its swatches at once, and the
            // container with them, while the paging loop is still moving its strip. From here on
            // the local container pointer must not be used.
            EXPECT_EQ(bench->RemoveSwatchFromTray(-1, 1, 1), 0);
        }
    };
    EXPECT_EQ(bench->PageSwatchTray(0, 0), 0);
    app.m_fnBeat = nullptr;
    EXPECT_EQ(bench->ToolTraySwatchSlot(), -1);
    EXPECT_EQ(Part(CQK4Workbench::kSwatchContainerID), nullptr);
    EXPECT_EQ(bench->ProcessData(msgToolboxContentChanged, nullptr, 0, 1), 0);
}

// --- Gestures ---

TEST_F(CWorkbenchTest, APressWithinThreePixelsIsAClickAndFourStartTheSizeDrag)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    // The sizes fit half a percent per pixel beyond the first three, kept to whole percents: 9
    // pixels give 0.3 + 6 * 0.005 = 0.33. At 200 pixels the sum passes 1 and stops at 1.0; at -400
    // it stops at 0. A path of two steps sends two sizes.
    const struct
    {
        std::vector<gCPoint> path;
        long prompts;
        std::vector<float> sizes;
    } cases[] = {
        {{gCPoint(2, 0), gCPoint(3, 0)}, 1, {}},
        {{gCPoint(4, 0)}, 0, {0.3f}},
        {{gCPoint(200, 0)}, 0, {1.0f}},
        {{gCPoint(-40, 0)}, 0, {0.12f}},
        {{gCPoint(9, 0), gCPoint(-400, 0)}, 0, {0.33f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.back().x);
        // Drags start from the tool's present size, so it is put back for each case; otherwise the
        // result of one would be the start of the next.
        bar.m_rSize = 0.3f;
        bar.m_aSet.clear();
        toolUI.m_aCommands.clear();
        Press(CQK4Workbench::kSizeID, c.path);
        EXPECT_EQ(Commands(0xB2DFA190), c.prompts);
        // Has to stop the test when the number differs, since the loop below indexes the list by
        // the expected count.
        ASSERT_EQ(bar.m_aSet.size(), c.sizes.size());
        for (size_t k = 0; k < c.sizes.size(); ++k)
        {
            EXPECT_EQ(bar.m_aSet[k].first, CQK4Workbench::kSizeSetting);
            EXPECT_NEAR(bar.m_aSet[k].second, c.sizes[k], 1e-6);
        }
        // Neither a click nor a drag may leave a widget on the modal stack, or the next press
        // would be refused.
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
}

TEST_F(CWorkbenchTest, TheSizeDragFollowsTheBarAndIsRefusedUnderAnotherModalWidget)
{
    // Down a side bar is smaller.
    ASSERT_EQ(bench->Show(3, 0), 0);
    bar.m_rSize = 0.5f;
    // 23 pixels are 20 beyond the threshold, so the size falls by 20 * 0.005 = 0.1, from 0.5 to
    // 0.4.
    Press(CQK4Workbench::kSizeID, {gCPoint(0, 23)});
    ASSERT_EQ(bar.m_aSet.size(), 1u);
    EXPECT_NEAR(bar.m_aSet[0].second, 0.4f, 1e-6);
    EXPECT_EQ(Label(CQK4Workbench::kSizeID), u"40" + Text(CQK4Workbench::kPercentText));
    // Another widget holds the modal stack: nothing changes.
    bar.m_aSet.clear();
    ASSERT_EQ(backdrop->DoModal(parent), 0);
    // An answer of 2 means the gesture was taken but nothing done, while 0, as for the tool
    // without a size below, leaves the press to count as a click.
    EXPECT_EQ(bench->DoSizeDrag(bench->GetFixedControl(CQK4Workbench::kSizeID)), 2);
    (void)backdrop->EndModal();
    EXPECT_TRUE(bar.m_aSet.empty());
    // A tool without a size: no drag, and a click.
    bar.m_fHasSize = 0;
    EXPECT_EQ(bench->DoSizeDrag(bench->GetFixedControl(CQK4Workbench::kSizeID)), 0);
}

TEST_F(CWorkbenchTest, TheZoomDragStopsAtItsLimits)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    // From 1.0, 53 pixels are 50 beyond the threshold and bring the zoom to 1.5. The two long
    // drags would pass the limits and end exactly at 8.0 and 0.05.
    const struct
    {
        long dx;
        float zoom;
    } cases[] = {{1000, 8.0f}, {-1000, 0.05f}, {53, 1.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dx);
        bar.m_rZoom = 1.0f;
        bar.m_aZooms.clear();
        Press(CQK4Workbench::kZoomID, {gCPoint(c.dx, 0)});
        ASSERT_FALSE(bar.m_aZooms.empty());
        // A drag may send several zooms on its way, so the last one is what counts.
        EXPECT_NEAR(bar.m_aZooms.back(), c.zoom, 1e-5);
    }
}

TEST_F(CWorkbenchTest, ThePromptsAnswersAreKeptWithinTheDragsRanges)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    // Whole percents are divided by 100 and then limited: 1000 would be 10.0 and becomes 8.0, 2
    // would be 0.02 and becomes 0.05. Text that is not entirely a whole number is dropped rather
    // than read as far as it goes, though blanks around it and the typographic minus are accepted.
    // The last row has a valid number but a purpose the bar does not know.
    const struct
    {
        uint32_t purpose;
        const char16_t* typed;
        bool applied;
        float value;
    } cases[] = {
        {CQK4Workbench::kZoomPromptText, u"1000", true, 8.0f},
        {CQK4Workbench::kZoomPromptText, u"2", true, 0.05f},
        {CQK4Workbench::kZoomPromptText, u"50", true, 0.5f},
        {CQK4Workbench::kZoomPromptText, u"5x", false, 0.0f},
        {CQK4Workbench::kSizePromptText, u"-5", true, 0.0f},
        {CQK4Workbench::kSizePromptText, u"\u22125", true, 0.0f},
        {CQK4Workbench::kSizePromptText, u"750", true, 1.0f},
        {CQK4Workbench::kSizePromptText, u" 42 ", true, 0.42f},
        {CQK4Workbench::kSizePromptText, u"4.5", false, 0.0f},
        {CQK4Workbench::kSizePromptText, u"", false, 0.0f},
        {0xB2D060B2, u"30", false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(gCString(c.typed).Ascii()));
        bar.m_aZooms.clear();
        bar.m_aSet.clear();
        Answer(c.purpose, c.typed);
        const bool zoom = c.purpose == CQK4Workbench::kZoomPromptText;
        EXPECT_EQ(zoom ? bar.m_aZooms.size() : bar.m_aSet.size(), c.applied ? 1u : 0u);
        if (c.applied && zoom)
        {
            EXPECT_NEAR(bar.m_aZooms[0], c.value, 1e-6);
        }
        if (c.applied && !zoom)
        {
            EXPECT_NEAR(bar.m_aSet[0].second, c.value, 1e-6);
        }
        // An answer meant for the size, or for no known purpose, must not reach the zoom either.
        if (!zoom)
        {
            EXPECT_TRUE(bar.m_aZooms.empty());
        }
    }
}

TEST_F(CWorkbenchTest, TheZoomLabelAsksForTheZoomOrStepsItWithShiftAndAlt)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    bar.m_rZoom = 1.25f;
    std::u16string asked;
    long purpose = 0;
    // The command carries just the address of the setup, so the text and purpose are copied out
    // while the command is being handled instead of being read later from the list.
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command) {
        if (command.m_nId != 0xB2DFA190)
            return;
        const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(intptr_t(command.m_nValue));
        asked = Str(setup->m_sText);
        purpose = long(setup->m_aCustomData[0].m_nValue);
    };
    CQK2Control* zoom = bench->GetFixedControl(CQK4Workbench::kZoomID);
    (void)bench->ProcessData(msgControlClicked, zoom, 0, 1);
    // The prompt starts with the present zoom, 1.25, as a bare number, the form in which its
    // answer is read back.
    EXPECT_EQ(asked, u"125");
    EXPECT_EQ(purpose, long(CQK4Workbench::kZoomPromptText));
    app.m_aKeysDown = {129};
    (void)bench->ProcessData(msgControlClicked, zoom, 0, 1);
    app.m_aKeysDown = {131};
    (void)bench->ProcessData(msgControlClicked, zoom, 0, 1);
    app.m_aKeysDown.clear();
    EXPECT_EQ(Commands(0xB2DFA08E), 1);
    EXPECT_EQ(Commands(0xB2DFA08F), 1);
    // Still one from the plain click: with a key held, the label steps the zoom and opens no
    // prompt.
    EXPECT_EQ(Commands(0xB2DFA190), 1);
    // The hook refers to asked and purpose, which end with this test, and TearDown clears the beat
    // callback but not this one.
    toolUI.m_fnOnCommand = nullptr;
}

TEST_F(CWorkbenchTest, HoldingTheColourOpensTheFloatingPickerAndAShortPressIsAClick)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    // At ten milliseconds a beat the holds last 150, 210 and 400 ms, so the picker opens somewhere
    // between the first two. The longest hold still opens just one.
    const struct
    {
        int beats;
        long pickers;
    } cases[] = {{15, 0}, {21, 1}, {40, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.beats);
        toolUI.m_aCommands.clear();
        // Ten milliseconds a beat, the button held as long as the path
        // lasts.
        app.m_fnBeat = [&]() { Advance(10); };
        // The offsets are all zero: the pointer never moves, and the length of the path alone sets
        // how long the button is held.
        Press(CQK4Workbench::kColourID, std::vector<gCPoint>(size_t(c.beats), gCPoint(0, 0)));
        app.m_fnBeat = nullptr;
        EXPECT_EQ(Commands(0xB2DFA1A4), c.pickers);
    }
}

TEST_F(CWorkbenchTest, TheBarMenuDocksTheBarAndChoosingTheEdgeItIsOnChangesNothing)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    (void)bench->ProcessData(msgControlPressed, bench->GetFixedControl(CQK4Workbench::kMenuButtonID), 0, 1);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    // A reference into the recorded popups, good only as long as no further menu is added to that
    // list.
    const CQK3MenuInfo& shown = menus.m_aPopups[0].m_Info;
    EXPECT_EQ(shown.m_nMenuID, CQK4Workbench::kBarMenu);
    ASSERT_NE(shown.m_pTextList, nullptr);
    EXPECT_EQ(shown.m_aTicked, std::vector<uint32_t>{CQK4Workbench::kDockTop});
    EXPECT_GE(shown.m_pTextList->Index(int32_t(CQK4Workbench::kDockLeft)), 0);
    EXPECT_EQ(Str(shown.m_pTextList->GetTextByID(int32_t(CQK4Workbench::kDockLeft))),
              Text(CQK4Workbench::kDockLeft));

    const gCRect band = OnBackdrop(Part(CQK4Workbench::kBandID));
    // The menu's id travels in the data pointer as a number, not as an address, and the chosen
    // item in value. An answer of 2 means the bar has dealt with the choice, even when, as here,
    // the bar is on that edge already.
    EXPECT_EQ(bench->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(CQK4Workbench::kBarMenu)),
                                 int64_t(CQK4Workbench::kDockTop), 1),
              2);
    EXPECT_EQ(OnBackdrop(Part(CQK4Workbench::kBandID)), band);
    EXPECT_EQ(bench->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(CQK4Workbench::kBarMenu)),
                                 int64_t(CQK4Workbench::kDockLeft), 1),
              2);
    EXPECT_EQ(bench->DockedEdge(), 3);
    EXPECT_EQ(OnBackdrop(Part(CQK4Workbench::kBandID)), gCRect(0, 0, 60, 700));
    // Another item is the ordinary command handling's.
    EXPECT_EQ(bench->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(CQK4Workbench::kBarMenu)),
                                 int64_t(0xB2DFA0BE), 1),
              0);
}

TEST_F(CWorkbenchTest, MessagesKeepTheBarInStepWithTheToolZoomAndToolbox)
{
    ASSERT_EQ(bench->Show(1, 0), 0);
    const std::u16string percent = Text(CQK4Workbench::kPercentText);
    float size = 0.77f;
    (void)bench->ProcessData(msgToolSize, nullptr, At(&size), 1);
    EXPECT_EQ(Label(CQK4Workbench::kSizeID), u"77" + percent);
    float zoom = 2.0f;
    (void)bench->ProcessData(msgSetViewScale, nullptr, At(&zoom), 1);
    EXPECT_EQ(Label(CQK4Workbench::kZoomID, CQK4Workbench::kZoomTextID), u"200" + percent);
    // Pinning through the toolbox reaches the bar through the interface.
    std::vector<CQK4ToolboxObject*> objects = Pin(2);
    auto* extra = new CPlainObject;
    ASSERT_EQ(box->AddUserObject(extra, 0, 1), 0);
    // No UpdatePinboardContents follows here, so the count can only change if the toolbox itself
    // tells the bar.
    ASSERT_EQ(box->PinToBoard(extra, -1), 0);
    EXPECT_EQ(bench->ToolTrayCount(), 3);
    ASSERT_EQ(box->UnpinObject(objects[0]), 0);
    // Sent to the bar alone: its tray empties, but the toolbox still has two objects pinned,
    // objects[1] and extra.
    EXPECT_EQ(bench->ToolTrayCount(), 2);
    (void)bench->ProcessData(msgToolboxCleared, nullptr, 0, 1);
    EXPECT_EQ(bench->ToolTrayCount(), 0);
    // Hidden, the bar waits for the next show to catch up.
    ASSERT_EQ(bench->Hide(0), 0);
    (void)bench->ProcessData(msgToolSize, nullptr, At(&size), 1);
    ASSERT_EQ(bench->Show(1, 0), 0);
    // The two objects still pinned in the toolbox are back, so Show fills the tray from the
    // toolbox and not from what the bar held when it was hidden.
    EXPECT_EQ(bench->ToolTrayCount(), 2);
}
} // namespace wbbartest
