/*
 * Checks the paper panel through fakes of the painting, the tool interface and the application. A
 * test prepares the paper values, opens either the painting's panel or a private local copy, and
 * then feeds it slider messages, button presses, menu choices or files. What the panel wrote is
 * read back from the records the fakes keep, such as paper.m_aSets, toolUI.m_aCommands and
 * app.m_aErrors. The painting's panel writes to the painting, while the local copy edits its own
 * preset and sends it to the target when confirmed. Expectations on these lists count entries, so
 * tests that loop clear them between cases.
 */
#include <gtest/gtest.h>

#include "CBackdrop.h"
#include "CFakePatternPicker.h"
#include "CColourHi.h"
#include "CImWidget.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK4CanvasControls.h"
#include "CQK4PaperScale.h"
#include "CQK4Slider.h"
#include "CQK4ToggleControl.h"
#include "PaperTestSupport.h"
#include "WorkbenchLibrary.h"

// The paper panel: what it shows of the painting's paper, what its sliders
// store, that a drag only previews, the colour button's press and hold, the
// preset menu without presets, the new-painting pane's private copy, and
// grain files that do not load.
namespace canvascontrolstest
{
using namespace papertest;

// A preset manager that knows a default preset and keeps what it is asked.
class CFakePresets : public gCCmdTarget, public CQK3CanvasPresetManagerFace
{
public:
    long AddPreset(long) override { return 0; }
    // Counts the call without reading the stream and reports success. A grain handed to this
    // manager therefore never reaches the painting's records, which is how a test tells the two
    // routes apart.
    long LoadCanvasGrain(gCStream*) override
    {
        ++m_nGrainsLoaded;
        return 0;
    }
    const CQK3CanvasPreset* CurrentPreset() const override { return nullptr; }
    // Notes which menu was asked for and opens nothing, so a test picks an entry by calling
    // HandlePopupSelection itself.
    long DoCanvasPresetPopupMenu(long menu, gCCmdTarget*) override
    {
        m_aMenus.push_back(menu);
        return 0;
    }
    long ReadPresetFile(const gCFRef*, CQK3CanvasPreset*) override { return 6; }
    // Null until a test sets m_fHasDefault, so one fake covers both a manager without a default
    // and one with it.
    const CQK3CanvasPreset* DefaultPreset() const override { return m_fHasDefault ? &m_Default : nullptr; }

    CQK3CanvasPreset m_Default;
    bool m_fHasDefault = false;
    long m_nGrainsLoaded = 0;
    std::vector<long> m_aMenus;
};

// Gives each test a painting with known paper values and keeps the panes it opens in m_aMade until
// TearDown. The helpers speak to a pane by control id, and report a control of the wrong type as a
// test failure before they could use it.
class CanvasControlsTest : public CPaperFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function returns from that function alone; the wrapper
        // makes this SetUp stop as well, instead of going on with a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(CPaperFixture::SetUp());
        RegisterWorkbenchLibrary();
        // Starts without coloured paper. Tests that expect empty pattern sliders and a white
        // pattern sample depend on this.
        paper.m_Document.m_pColouredPaper = nullptr;
        paper.m_Document.m_nPaperOpacity = 255;
        paper.m_Document.m_rPaperTextureScale = 0.5f;
        paper.m_Document.m_rPaperTextureDepth = 0.5f;
        paper.m_Document.m_rPaperReflect = 0.25f;
        // The name is a whole path on purpose: the preset picker is expected to show just "Rough",
        // without the folder and the extension.
        paper.m_Document.m_csPresetName = gCString(u"/presets/Rough.canvas");
    }
    void TearDown() override
    {
        // The panes were made with plain new and the tests don't delete them. They are taken out
        // of the interface first, then deleted together, and this happens before the base TearDown
        // takes down the fixture they were set up on.
        for (CQK3PaneFace* pane : m_aMade)
            (void)toolUI.RemovePanel(pane);
        toolUI.DeleteRemovedPanels();
        // The maker registrations are static and outlast a test, so they are dropped here; SetUp
        // registers the library afresh for the next one.
        CQK3UIManagerFace::ForgetMakers();
        CQK4CanvasControlsFace::RegisterLocalMaker(nullptr);
        CPaperFixture::TearDown();
    }
    // The panel on the painting, shown.
    CQK4CanvasControls* OpenDocument()
    {
        auto* pane = new CQK4CanvasControls;
        // Recorded before the first expectation, so the pane is cleaned up even when setting it up
        // or showing it fails.
        m_aMade.push_back(pane);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_EQ(pane->SetupRoot(&toolUI, parent, 0), 0);
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        return pane;
    }
    // The copy the new-painting pane makes, answering the target.
    CQK4CanvasControls* OpenLocal(const CQK3CanvasPreset& preset)
    {
        CQK4CanvasControlsFace* made = CQK4CanvasControlsFace::MakeLocal();
        auto* pane = dynamic_cast<CQK4CanvasControls*>(made);
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return nullptr;
        m_aMade.push_back(pane);
        // Modal and kept after hiding: tests still read the pane, and the preset it sent, after
        // CloseModalPane has hidden it.
        pane->m_fModal = 1;
        pane->m_fDestroyOnHide = 0;
        // The local copy is set up on target instead of toolUI, which is why its answer is later
        // looked for in target's requests.
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        // The preset goes in after the controls exist and before the pane is shown, so the shown
        // sliders can be compared with it straight away.
        EXPECT_EQ(pane->SetLocalCanvasInfo(&preset), 0);
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        return pane;
    }
    float SliderValue(CQK4CanvasControls* pane, long id)
    {
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(id));
        EXPECT_NE(slider, nullptr) << id;
        // -1 lies outside the 0 to 1 values the tests compare with, so a missing slider cannot
        // pass as a match.
        return slider ? slider->Value() : -1.0f;
    }
    // The slider reports the value, dragging or let go.
    void Slide(CQK4CanvasControls* pane, long id, float value, bool release)
    {
        // Sends the message straight to the pane, without moving the slider first. The value
        // travels as the address of this function's parameter, so it is valid only until
        // ProcessData returns. The same helper drives the tabs, where the value is the page's
        // index.
        EXPECT_EQ(pane->ProcessData(release ? msgControlValueChanged : msgControlDragValue, pane->GetControl(id),
                                    Address(&value), 1),
                  0);
    }
    // The value that makes the slider show the percentage or number.
    float Shown(CQK4CanvasControls* pane, long id, float shown)
    {
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(id));
        EXPECT_NE(slider, nullptr) << id;
        // Turns display units into the slider's internal value, the opposite direction of
        // DisplayValue. For the grain depth, 80 on display becomes the value that is stored as
        // 0.8.
        return slider ? slider->InternalValue(shown) : 0.0f;
    }
    std::vector<CPaperBackbone::CSet> DocumentSets() const
    {
        // Collects copies of the writes whose layer is -1, the one the panel uses for the painting
        // itself. The list is built anew on each call, so a result held from before an edit does
        // not grow.
        std::vector<CPaperBackbone::CSet> found;
        for (const auto& set : paper.m_aSets)
            if (set.m_nLayer == -1)
                found.push_back(set);
        return found;
    }

    std::vector<CQK3PaneFace*> m_aMade;
};

TEST_F(CanvasControlsTest, ThePaintingsPaperShowsInTheSliders)
{
    // 0.70710677 is the square root of 0.5. With the display running as 400 times the square of
    // the stored value here, 400 × 0.5 gives the 200 expected below.
    paper.m_Document.m_rPaperTextureScale = 0.70710677f;
    paper.m_Document.m_rPaperTextureDepth = 0.5f;
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->CurrentPage(), CQK4CanvasControls::kGrainPageID);
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK4CanvasControls::kOpacityID), 1.0f) << "255 shows as 1.0";
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK4CanvasControls::kReflectanceID), 0.25f);
    auto* depth = dynamic_cast<CQK4Slider*>(pane->GetControl(CQK4CanvasControls::kGrainDepthID));
    ASSERT_NE(depth, nullptr);
    EXPECT_FLOAT_EQ(depth->DisplayValue(), 50.0f) << "the stored 0.5 shows as 50";
    auto* scale = dynamic_cast<CQK4Slider*>(pane->GetControl(CQK4CanvasControls::kGrainScaleID));
    ASSERT_NE(scale, nullptr);
    EXPECT_NEAR(scale->DisplayValue(), 200.0f, 0.01f);
    // Without coloured paper its sliders stand at 0 and its sample is white.
    EXPECT_EQ(SliderValue(pane, CQK4CanvasControls::kPatternOpacityID), 0.0f);
    EXPECT_EQ(SliderValue(pane, CQK4CanvasControls::kPatternScaleID), 0.0f);
    ASSERT_NE(pane->PatternSample(), nullptr);
    for (gCPoint at : {gCPoint(0, 0), gCPoint(20, 30)})
        EXPECT_EQ(PixelAt(pane->PatternSample(), at.x, at.y), 0xFFFFFFFFu);
    // The painting's grain, tiled, is the grain sample.
    auto* toggle = dynamic_cast<CQK4ToggleControl*>(pane->GetControl(CQK4CanvasControls::kLightingID));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->State(), 1);
    EXPECT_TRUE(paper.m_aSets.empty()) << "showing writes nothing";
}

TEST_F(CanvasControlsTest, TheGrainSampleIsTiledFromThePaintingsGrain)
{
    paper.m_pDocumentGrain = Grain(4, 4, 0x40);
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GrainSample(), nullptr);
    EXPECT_EQ(PixelAt(pane->GrainSample(), 0, 0), 0xFF404040u);
    // The grain is 4 × 4, so column 13 and row 9 lie outside its first copy; the grey can only be
    // there if the grain was repeated.
    EXPECT_EQ(PixelAt(pane->GrainSample(), 13, 9), 0xFF404040u);
    // It is what the grain picker's picture area shows.
    CWidget* picker = pane->Contents()->FindByID(CQK4CanvasControls::kGrainPickerID);
    ASSERT_NE(picker, nullptr);
    // Searched for inside the grain picker and not from the top of the contents, so the picture
    // found is the one belonging to this picker.
    auto* area = dynamic_cast<CImWidget*>(picker->FindByID(CQK4CanvasControls::kSampleID));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(PixelAt(area->Image(), 5, 5), 0xFF404040u);
}

TEST_F(CanvasControlsTest, SlidersStoreWhatTheyShow)
{
    struct SCase
    {
        long m_nSlider;
        float m_rShown; // in the slider's own units
        float m_rStored;
        float SCaseGetter;
    };
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    struct SRow
    {
        long m_nSlider;
        float m_rShown;
        float m_rExpected;
    };
    // The upper three scale rows follow the square root of shown / 400: 100 gives √0.25 = 0.5, 200
    // gives √0.5 = 0.7071 and 400 gives 1. The 50 row does not, since √0.125 would be 0.354; it
    // has to store 0. Depth and reflectance are divided by 100, and opacity is scaled to 255.
    const SRow rows[] = {
        {CQK4CanvasControls::kGrainScaleID, 50.0f, 0.0f},
        {CQK4CanvasControls::kGrainScaleID, 100.0f, 0.5f},
        {CQK4CanvasControls::kGrainScaleID, 200.0f, 0.70710677f},
        {CQK4CanvasControls::kGrainScaleID, 400.0f, 1.0f},
        {CQK4CanvasControls::kGrainDepthID, -100.0f, -1.0f},
        {CQK4CanvasControls::kGrainDepthID, 0.0f, 0.0f},
        {CQK4CanvasControls::kOpacityID, 50.0f, 128.0f}, // 127.5 rounds away from zero
        {CQK4CanvasControls::kReflectanceID, 40.0f, 0.4f},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_nSlider);
        SCOPED_TRACE(row.m_rShown);
        // Emptied for each row, so the size check below proves that one release causes exactly one
        // write.
        paper.m_aSets.clear();
        Slide(pane, row.m_nSlider, Shown(pane, row.m_nSlider, row.m_rShown), true);
        ASSERT_EQ(paper.m_aSets.size(), 1u);
        const CCanvasInfo& set = paper.m_aSets[0].m_Info;
        EXPECT_EQ(paper.m_aSets[0].m_nLayer, -1);
        float stored = 0.0f;
        // Picks the field that belongs to the slider just moved. Opacity is a whole number from 0
        // to 255 and is turned into a float so that one comparison serves all rows.
        switch (row.m_nSlider)
        {
        case CQK4CanvasControls::kGrainScaleID:
            stored = set.m_rPaperTextureScale;
            break;
        case CQK4CanvasControls::kGrainDepthID:
            stored = set.m_rPaperTextureDepth;
            break;
        case CQK4CanvasControls::kOpacityID:
            stored = float(set.m_nPaperOpacity);
            break;
        default:
            stored = set.m_rPaperReflect;
            break;
        }
        EXPECT_NEAR(stored, row.m_rExpected, 1e-6f);
        EXPECT_TRUE(set.m_csPresetName.IsEmpty()) << "a hand edit names no preset";
    }
}

TEST_F(CanvasControlsTest, ADragPreviewsAndTheReleaseWritesThePaperOnce)
{
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    // Taken after the panel is open, so clearing done while showing it does not count; only the
    // difference made by the drag and the release matters.
    const long cleared = paper.m_nPresetCleared;
    for (float shown : {-20.0f, 10.0f, 60.0f})
        Slide(pane, CQK4CanvasControls::kGrainDepthID, Shown(pane, CQK4CanvasControls::kGrainDepthID, shown), false);
    EXPECT_TRUE(paper.m_aSets.empty()) << "a drag leaves the painting alone";
    EXPECT_EQ(paper.m_nPresetCleared, cleared);
    Slide(pane, CQK4CanvasControls::kGrainDepthID, Shown(pane, CQK4CanvasControls::kGrainDepthID, 80.0f), true);
    ASSERT_EQ(paper.m_aSets.size(), 1u);
    EXPECT_NEAR(paper.m_aSets[0].m_Info.m_rPaperTextureDepth, 0.8f, 1e-6f);
    EXPECT_EQ(paper.m_aSets[0].m_Info.m_pColouredPaper, nullptr) << "the coloured paper is not resent";
    EXPECT_EQ(paper.m_nPresetCleared, cleared + 1) << "the preset title is cleared";
}

TEST_F(CanvasControlsTest, ColouredPaperSlidersWriteTheirOwnValueOnRelease)
{
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    Slide(pane, CQK4CanvasControls::kPatternOpacityID, 0.3f, false);
    EXPECT_TRUE(paper.m_aColouredSets.empty());
    Slide(pane, CQK4CanvasControls::kPatternOpacityID, 0.4f, true);
    // A shown scale of 100 is an internal 0.5, as for the grain scale, and that internal value is
    // what the painting is expected to receive.
    Slide(pane, CQK4CanvasControls::kPatternScaleID, Shown(pane, CQK4CanvasControls::kPatternScaleID, 100.0f), true);
    // Three messages were sent but two writes are expected: the drag to 0.3 leaves no entry, and
    // each release adds one, in order.
    ASSERT_EQ(paper.m_aColouredSets.size(), 2u);
    EXPECT_EQ(paper.m_aColouredSets[0].first, msgColouredPaperOpacity);
    EXPECT_FLOAT_EQ(paper.m_aColouredSets[0].second, 0.4f);
    EXPECT_EQ(paper.m_aColouredSets[1].first, msgColouredPaperScale);
    EXPECT_FLOAT_EQ(paper.m_aColouredSets[1].second, 0.5f);
    EXPECT_TRUE(paper.m_aSets.empty()) << "the canvas info is not written for them";
}

TEST_F(CanvasControlsTest, TheTabsChooseThePage)
{
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    CWidget* grain = pane->Contents()->FindByID(CQK4CanvasControls::kGrainPageID);
    CWidget* pattern = pane->Contents()->FindByID(CQK4CanvasControls::kPatternPageID);
    ASSERT_NE(grain, nullptr);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->Visible(), 0);
    // The tabs report the page's index as a float: 1 is the pattern page and 0 the grain page.
    Slide(pane, CQK4CanvasControls::kTabsID, 1.0f, true);
    EXPECT_EQ(pane->CurrentPage(), CQK4CanvasControls::kPatternPageID);
    EXPECT_EQ(pattern->Visible(), 1);
    EXPECT_EQ(grain->Visible(), 0);
    // Typed entry travels over the sliders of the page shown.
    auto* reflectance = dynamic_cast<CQK4Slider*>(pane->GetControl(CQK4CanvasControls::kReflectanceID));
    ASSERT_NE(reflectance, nullptr);
    // Reflectance is on neither page in particular, so its link to the next slider has to be reset
    // at each change of tab; a stale link would lead typed entry to a slider on the hidden page.
    EXPECT_EQ(reflectance->m_pNextSlider, pane->GetControl(CQK4CanvasControls::kPatternOpacityID));
    Slide(pane, CQK4CanvasControls::kTabsID, 0.0f, true);
    EXPECT_EQ(pane->CurrentPage(), CQK4CanvasControls::kGrainPageID);
    EXPECT_EQ(reflectance->m_pNextSlider, pane->GetControl(CQK4CanvasControls::kGrainScaleID));
    EXPECT_TRUE(paper.m_aSets.empty());
}

TEST_F(CanvasControlsTest, AShortPressOnTheColourButtonIsAClickAndAHeldOneOpensTheFloatingColour)
{
    // One press: the clock moves m_nStep milliseconds a beat for m_nTurns turns. m_nAnswer is what
    // the press handler returns, and m_nCommand is the command it runs itself, or 0 when the press
    // is left to be a click.
    struct SCase
    {
        uint64_t m_nStep;
        size_t m_nTurns;
        long m_nAnswer;
        long m_nCommand;
    };
    // 2 × 250 ms is 500 ms, still a click; 3 × 167 ms is 501 ms.
    const SCase cases[] = {
        {250, 2, 0, 0},
        {167, 3, 2, CQK4CanvasControls::kCmdFloatingColour},
    };
    // Half-transparent on purpose. The alpha tells the two routes apart: the held press must send
    // 0xFF336699, and the click 0x80336699.
    paper.m_Document.m_pxPaperColour = CPixel(0x80336699u);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nStep * c.m_nTurns);
        CQK4CanvasControls* pane = OpenDocument();
        ASSERT_NE(pane, nullptr);
        toolUI.m_aCommands.clear();
        CColourHi::CColourPoint sent;
        // The command's value is the address of a colour point. It is copied while the command is
        // being run, so the checks below do not depend on how long the pane keeps that point.
        toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
        { sent = *reinterpret_cast<const CColourHi::CColourPoint*>(intptr_t(command.m_nValue)); };
        // Time passes only through this hook, so the length of the press is exact and does not
        // depend on the speed of the machine.
        app.m_fnBeat = [&] { Advance(c.m_nStep); };
        CWidget* modal = CBackdrop::TopModal();
        CWidget* button = pane->Contents()->FindByID(CQK4CanvasControls::kColourButtonID);
        ASSERT_NE(button, nullptr);
        gCPoint at(5, 5);
        // The cursor is kept in desktop coordinates, so the point inside the button has to be
        // converted before it is used as the cursor position.
        button->LocalToDesktop(at);
        app.m_ptCursor = at;
        app.m_fLButtonDown = 1;
        app.m_aScript.assign(c.m_nTurns, at);
        EXPECT_EQ(pane->HandleLocalButtonDown(pane->GetControl(CQK4CanvasControls::kColourButtonID), 0),
                  c.m_nAnswer);
        // The hook holds a reference to this iteration's case and is removed as soon as the press
        // is over.
        app.m_fnBeat = nullptr;
        EXPECT_EQ(CBackdrop::TopModal(), modal) << "the hold lets go of the button";
        if (c.m_nCommand)
        {
            ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
            EXPECT_EQ(toolUI.m_aCommands[0].m_nId, c.m_nCommand);
            EXPECT_EQ(toolUI.m_aCommands[0].m_pTarget, static_cast<gCCmdTarget*>(pane));
            EXPECT_EQ(sent.Pixel().Value(), 0xFF336699u) << "made opaque";
        }
        else
        {
            EXPECT_TRUE(toolUI.m_aCommands.empty());
            // A short press answers 0 and runs nothing by itself; the click arrives as a separate
            // call, and that is what opens the precise colour.
            EXPECT_EQ(pane->HandleLocalButtonClick(pane->GetControl(CQK4CanvasControls::kColourButtonID), 0), 0);
            ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
            EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK4CanvasControls::kCmdPreciseColour);
            EXPECT_EQ(sent.Pixel().Value(), 0x80336699u) << "as it is";
        }
        // The callback writes into sent, a local of this iteration, and must not outlive it.
        toolUI.m_fnOnCommand = nullptr;
    }
}

TEST_F(CanvasControlsTest, APickedColourBecomesTheOpaquePaperColour)
{
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    CColourHi::CColourPoint point;
    // The alpha 0x10 has to be replaced by 0xFF while the colour part 203040 stays.
    point.SetPixel(CPixel(0x10203040u));
    EXPECT_EQ(pane->ProcessData(msgColourPickedForSender, pane, Address(&point), 1), 0);
    ASSERT_EQ(DocumentSets().size(), 1u);
    EXPECT_EQ(DocumentSets()[0].m_Info.m_pxPaperColour.Value(), 0xFF203040u);
}

TEST_F(CanvasControlsTest, ApplyingTheDefaultCanvas)
{
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    // Without a preset manager, and with one that has no default: nothing.
    EXPECT_EQ(pane->HandlePopupSelection(CQK4CanvasControls::kPresetMenuID, CQK4CanvasControls::kApplyDefaultItem), 0);
    auto owned = std::make_unique<CFakePresets>();
    // Ownership moves to toolUI on the next line; the plain pointer is kept to steer the fake
    // afterwards.
    CFakePresets* presets = owned.get();
    toolUI.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::move(owned));
    EXPECT_EQ(pane->HandlePopupSelection(CQK4CanvasControls::kPresetMenuID, CQK4CanvasControls::kApplyDefaultItem), 0);
    EXPECT_TRUE(paper.m_aSets.empty());
    EXPECT_TRUE(app.m_aErrors.empty());

    presets->m_fHasDefault = true;
    presets->m_Default.CanvasInfo().m_rPaperTextureDepth = -0.25f;
    // Applying a default answers 2, whereas the cases with nothing to apply, or with a refusal,
    // answer 0.
    EXPECT_EQ(pane->HandlePopupSelection(CQK4CanvasControls::kPresetMenuID, CQK4CanvasControls::kApplyDefaultItem), 2);
    ASSERT_EQ(DocumentSets().size(), 1u);
    EXPECT_FLOAT_EQ(DocumentSets()[0].m_Info.m_rPaperTextureDepth, -0.25f);
    EXPECT_NE(DocumentSets()[0].m_Info.m_pColouredPaper, nullptr) << "with its coloured paper";

    // A painting that refuses it: reported, and 0.
    paper.m_nSetAnswer = 16;
    EXPECT_EQ(pane->HandlePopupSelection(CQK4CanvasControls::kPresetMenuID, CQK4CanvasControls::kApplyDefaultItem), 0);
    ASSERT_EQ(app.m_aErrors.size(), 1u);
    // The painting answered 16, but the report carries 6: the pane reports its own code and not
    // the painting's.
    EXPECT_EQ(app.m_aErrors[0], 6);
    EXPECT_EQ(app.m_aErrorTexts[0], m_Strings.GetString(CQK4CanvasControls::kDefaultFailedText, 0));
    // Another pane's menu is not this pane's.
    EXPECT_EQ(pane->HandlePopupSelection(4711, CQK4CanvasControls::kApplyDefaultItem), 0);
}

TEST_F(CanvasControlsTest, ThePickersShowTheSamplesAndThePresetAndAskForTheMenu)
{
    // Installed before the panel is opened, because the pickers are created while the panel is set
    // up.
    CFakePatternPicker::Install();
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    auto* preset = dynamic_cast<CFakePatternPicker*>(pane->GetControl(CQK4CanvasControls::kPresetPickerID));
    auto* grain = dynamic_cast<CFakePatternPicker*>(pane->GetControl(CQK4CanvasControls::kGrainPickerID));
    auto* pattern = dynamic_cast<CFakePatternPicker*>(pane->GetControl(CQK4CanvasControls::kPatternPickerID));
    ASSERT_NE(preset, nullptr);
    ASSERT_NE(grain, nullptr);
    ASSERT_NE(pattern, nullptr);
    // These compare pointers: the pickers show the pane's own images, not copies of them.
    EXPECT_EQ(preset->m_pImage, pane->Preview());
    EXPECT_EQ(grain->m_pImage, pane->GrainSample());
    EXPECT_EQ(pattern->m_pImage, pane->PatternSample());
    EXPECT_EQ(preset->m_csTitle, gCString(u"Rough")) << "the preset's name";
    // A hand edit clears the title.
    Slide(pane, CQK4CanvasControls::kReflectanceID, 0.5f, true);
    EXPECT_TRUE(preset->m_csTitle.IsEmpty());

    auto owned = std::make_unique<CFakePresets>();
    CFakePresets* presets = owned.get();
    toolUI.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::move(owned));
    (void)pane->ProcessData(CQK4CanvasControls::kPickerMenuAsked, preset, CQK4CanvasControls::kPresetPickerID, 1);
    ASSERT_EQ(presets->m_aMenus.size(), 1u);
    EXPECT_EQ(presets->m_aMenus[0], CQK4CanvasControls::kPresetMenuID);
    // The grain picker's picker pane entry runs the grain picker command.
    toolUI.m_aCommands.clear();
    (void)pane->ProcessData(CQK4CanvasControls::kPickerShowPane, grain, CQK4CanvasControls::kGrainPickerID, 1);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK4CanvasControls::kCmdShowGrainPicker);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nValue, -1);
    // Takes the fake picker's maker out again, so that later tests do not get fakes in their
    // panels.
    CQK4PatternPickerFace::RegisterMaker(nullptr);
}

TEST_F(CanvasControlsTest, TheLocalCopyIsEditedAndConfirmedWithoutTouchingThePainting)
{
    CQK3CanvasPreset preset;
    preset.CanvasInfo().m_rPaperTextureDepth = 0.0f;
    preset.CanvasInfo().m_nPaperOpacity = 200;
    CQK4CanvasControls* pane = OpenLocal(preset);
    ASSERT_NE(pane, nullptr);
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK4CanvasControls::kOpacityID), 200.0f / 255.0f);
    // Only dragged, never released, yet the confirmed preset below holds -0.4. In the local copy a
    // drag changes the preset at once, unlike on the painting's panel, where it waits for the
    // release.
    Slide(pane, CQK4CanvasControls::kGrainDepthID, Shown(pane, CQK4CanvasControls::kGrainDepthID, -40.0f), false);
    Slide(pane, CQK4CanvasControls::kOpacityID, 0.5f, true);
    Slide(pane, CQK4CanvasControls::kPatternOpacityID, 0.25f, true);
    EXPECT_TRUE(paper.m_aSets.empty()) << "the open painting is not touched";
    EXPECT_TRUE(paper.m_aColouredSets.empty()) << "nor its coloured paper";
    EXPECT_EQ(paper.m_nPresetCleared, 0);
    EXPECT_FLOAT_EQ(preset.CanvasInfo().m_rPaperTextureDepth, 0.0f) << "the given preset is copied";

    ASSERT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    const auto answers = target.RequestsOf(msgCanvasPickerChoice);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].m_pData, static_cast<const void*>(pane));
    // The answer carries the preset as an address. The pane stays alive after closing, since
    // OpenLocal turned off destroying on hide, so the preset can still be read here.
    const auto* edited = reinterpret_cast<const CQK3CanvasPreset*>(intptr_t(answers[0].m_nValue));
    ASSERT_NE(edited, nullptr);
    EXPECT_NEAR(edited->CanvasInfo().m_rPaperTextureDepth, -0.4f, 1e-6f);
    // 0.5 × 255 is 127.5, which rounds up to 128, the same rule as for the painting's own opacity.
    EXPECT_EQ(edited->CanvasInfo().m_nPaperOpacity, 128);
    EXPECT_FLOAT_EQ(edited->ColouredPaperInfo().m_rOpacity, 0.25f);
    EXPECT_EQ(pane->Visible(), 0);
}

TEST_F(CanvasControlsTest, CancellingTheLocalCopySendsNothing)
{
    CQK3CanvasPreset preset;
    CQK4CanvasControls* pane = OpenLocal(preset);
    ASSERT_NE(pane, nullptr);
    // Makes a real change first, so that cancelling has something to throw away.
    Slide(pane, CQK4CanvasControls::kReflectanceID, 0.9f, true);
    ASSERT_EQ(pane->CloseModalPane(CQK3ControlPane::kCancelID), 0);
    EXPECT_EQ(target.CountOf(msgCanvasPickerChoice), 0);
    EXPECT_TRUE(paper.m_aSets.empty());
    EXPECT_EQ(pane->Visible(), 0);
}

TEST_F(CanvasControlsTest, FilesGoIntoTheLocalCopyAndEveryGrainGivenOutStays)
{
    CQK3CanvasPreset preset;
    CQK4CanvasControls* pane = OpenLocal(preset);
    ASSERT_NE(pane, nullptr);
    const gCFRef first = GreyPngFile("local-first.png", 4, 4, 0x30);
    // Creates an empty file just to get a reference to its path; the block below writes the actual
    // picture over it.
    const gCFRef pattern = FileWith("local-pattern.png", std::string());
    {
        std::unique_ptr<CImage8> colour = Grain(3, 3, 0x60);
        gCFRef ref(pattern);
        ASSERT_EQ(gCImageIO::WriteImage(ref, *colour, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    }
    EXPECT_EQ(pane->LoadCanvasGrain(&first, 0), 0);
    EXPECT_EQ(pane->LoadCanvasPattern(&pattern, 0), 0);
    EXPECT_TRUE(app.m_aErrors.empty());
    ASSERT_NE(pane->LocalPreset()->CanvasInfo().m_imPaperTexture, nullptr);
    ASSERT_NE(pane->LocalPreset()->ColouredPaperInfo().m_imImage, nullptr);
    // Both pictures are smaller than 5 pixels a side, 4 × 4 and 3 × 3, so the point (5, 5) also
    // shows that the samples are tiled.
    EXPECT_EQ(PixelAt(pane->GrainSample(), 5, 5), 0xFF303030u);
    EXPECT_EQ(PixelAt(pane->PatternSample(), 5, 5), 0xFF606060u);
    // With the coloured paper there, its sliders show its numbers.
    EXPECT_FLOAT_EQ(SliderValue(pane, CQK4CanvasControls::kPatternOpacityID), 1.0f);
    EXPECT_TRUE(paper.m_aSets.empty());
    EXPECT_EQ(paper.m_nPatternsTaken, 0) << "the open painting is not touched";

    // The new painting's copy names the first grain; the picker opened
    // again on that copy and given another grain keeps the first alive.
    ASSERT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    const auto answers = target.RequestsOf(msgCanvasPickerChoice);
    ASSERT_EQ(answers.size(), 1u);
    CQK3CanvasPreset confirmed;
    // Copies the answer into a preset of the test's own, as the new painting would, because the
    // pane's preset is about to be replaced.
    ASSERT_EQ(confirmed.InitialiseFromPreset(reinterpret_cast<const CQK3CanvasPreset*>(intptr_t(answers[0].m_nValue))),
              0);
    // Remembers the first grain by its address. After the second grain is loaded and the pane
    // cancelled, its pixels must still be readable and still 0x30.
    CImage8* kept = confirmed.CanvasInfo().m_imPaperTexture;
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(pane->SetLocalCanvasInfo(&confirmed), 0);
    const gCFRef second = GreyPngFile("local-second.png", 4, 4, 0x50);
    EXPECT_EQ(pane->LoadCanvasGrain(&second, 0), 0);
    EXPECT_EQ(PixelAt(pane->GrainSample(), 5, 5), 0xFF505050u);
    ASSERT_EQ(pane->CloseModalPane(CQK3ControlPane::kCancelID), 0);
    void* pixels = nullptr;
    ASSERT_EQ(kept->Lock(pixels), 0);
    EXPECT_EQ(*static_cast<uint8_t*>(pixels), 0x30) << "the grain the new painting holds is still there";
    (void)kept->Unlock();
}

TEST_F(CanvasControlsTest, APatternFileBecomesThePaintingsColouredPaper)
{
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    const gCFRef good = GreyPngFile("pattern.png", 5, 5, 0x70);
    EXPECT_EQ(pane->LoadCanvasPattern(&good, 0), 0);
    EXPECT_EQ(paper.m_nPatternsTaken, 1);
    // Just a header that claims 60000 × 60000 pixels, so the refusal has to come from the stated
    // size before pixels are read.
    const gCFRef huge = FileWith("pattern-huge.png", PngHeader(60000, 60000));
    EXPECT_EQ(pane->LoadCanvasPattern(&huge, 0), 0);
    EXPECT_EQ(paper.m_nPatternsTaken, 1);
    ASSERT_EQ(app.m_aErrors.size(), 1u);
    EXPECT_EQ(app.m_aErrors[0], 16);
}

TEST_F(CanvasControlsTest, TheLocalCopyNeedsAPreset)
{
    CQK3CanvasPreset preset;
    CQK4CanvasControls* pane = OpenLocal(preset);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->SetLocalCanvasInfo(nullptr), 6);
    // The document panel keeps no copy of its own.
    CQK4CanvasControls* document = OpenDocument();
    ASSERT_NE(document, nullptr);
    // The call succeeds but has no effect on the painting's panel: LocalPreset stays null.
    EXPECT_EQ(document->SetLocalCanvasInfo(&preset), 0);
    EXPECT_EQ(document->LocalPreset(), nullptr);
}

// A panel whose contents lack the preset picker.
class CPaperPaneOnOtherContents : public CQK4CanvasControls
{
public:
    CPaperPaneOnOtherContents() { m_nContentsResource = 151200; }
};

TEST_F(CanvasControlsTest, MissingPickersFailTheSetUp)
{
    // Lives on the stack and is not added to m_aMade, so TearDown does not try to remove it.
    CPaperPaneOnOtherContents pane;
    EXPECT_EQ(pane.SetupRoot(&toolUI, parent, 0), 24);
}

TEST_F(CanvasControlsTest, GrainFilesThatDoNotLoadAreReportedAndThePaperStays)
{
    paper.m_pDocumentGrain = Grain(4, 4, 0x40);
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    struct SCase
    {
        const char* m_pName;
        std::string m_sBytes;
    };
    const SCase cases[] = {
        {"not-an-image.png", "This is no picture at all."},
        {"empty.png", PngHeader(0, 0)},
        // Refused from the header: 60000 × 60000 grey would be 3.6 GB.
        {"huge.png", PngHeader(60000, 60000)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // Each case expects exactly one report, so those of the case before are dropped first.
        app.m_aErrors.clear();
        app.m_aErrorTexts.clear();
        const gCFRef file = FileWith(c.m_pName, c.m_sBytes);
        // The call answers 0 even though the file is refused; the failure shows only in the error
        // reported to the application, with code 16.
        EXPECT_EQ(pane->LoadCanvasGrain(&file, 0), 0);
        ASSERT_EQ(app.m_aErrors.size(), 1u);
        EXPECT_EQ(app.m_aErrors[0], 16);
        EXPECT_EQ(app.m_aErrorTexts[0], m_Strings.GetString(CQK4CanvasControls::kLoadFailedText, 0));
        EXPECT_TRUE(paper.m_aSets.empty());
        EXPECT_EQ(PixelAt(pane->GrainSample(), 1, 1), 0xFF404040u) << "the sample shows the old grain";
    }
}

TEST_F(CanvasControlsTest, AGrainFileBecomesThePaintingsGrain)
{
    CQK4CanvasControls* pane = OpenDocument();
    ASSERT_NE(pane, nullptr);
    const gCFRef file = GreyPngFile("grain.png", 6, 5, 0x90);
    EXPECT_EQ(pane->LoadCanvasGrain(&file, 0), 0);
    EXPECT_TRUE(app.m_aErrors.empty());
    ASSERT_EQ(DocumentSets().size(), 1u);
    EXPECT_TRUE(DocumentSets()[0].m_fGrain);
    EXPECT_EQ(DocumentSets()[0].m_nGrainGrey, 0x90);
    // The file is 6 × 5, so the point (7, 7) lies beyond it in both directions and is reached by
    // tiling.
    EXPECT_EQ(PixelAt(pane->GrainSample(), 7, 7), 0xFF909090u);

    // With a preset manager it is the manager that takes it.
    auto owned = std::make_unique<CFakePresets>();
    CFakePresets* presets = owned.get();
    toolUI.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::move(owned));
    EXPECT_EQ(pane->LoadCanvasGrain(&file, 0), 0);
    EXPECT_EQ(presets->m_nGrainsLoaded, 1);
    // Still the one write from the first load: with a manager present, the pane does not write the
    // grain to the painting itself.
    EXPECT_EQ(DocumentSets().size(), 1u);
    // ... but never a picture too large to read.
    const gCFRef huge = FileWith("huge.png", PngHeader(60000, 60000));
    EXPECT_EQ(pane->LoadCanvasGrain(&huge, 0), 0);
    // The size check comes before the manager is asked, so its count stays at 1 and the one error
    // is the huge file's.
    EXPECT_EQ(presets->m_nGrainsLoaded, 1);
    EXPECT_EQ(app.m_aErrors.size(), 1u);
}

TEST_F(CanvasControlsTest, TheLibraryRegistersThePanelAndTheNewPaintingsMaker)
{
    CQK3PaneFace* made = toolUI.GetPanel(CQK4CanvasControls::kPanelID, &toolUI, 1, parent);
    ASSERT_NE(made, nullptr);
    // Handed to the same cleanup as the panes from the helpers, since it was made through the
    // interface and not by OpenDocument.
    m_aMade.push_back(made);
    auto* pane = dynamic_cast<CQK4CanvasControls*>(made);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->LocalMode());
    // The constant does not fit a signed 32-bit number, so it is cast to the negative value that
    // the field holds.
    EXPECT_EQ(pane->m_nPersistencyID, int32_t(0xFF003EA2));
    EXPECT_EQ(pane->m_fDestroyOnHide, 1);
    // Never set up on an interface, so it is owned here directly instead of going through m_aMade
    // and RemovePanel.
    std::unique_ptr<CQK4CanvasControlsFace> local(CQK4CanvasControlsFace::MakeLocal());
    EXPECT_NE(dynamic_cast<CQK4CanvasControls*>(local.get()), nullptr);
}
} // namespace canvascontrolstest
