/*
 * Drives a layer paper pane over a recording paper backbone and compares what the pane shows with
 * what it writes. A test fills paper.m_aLayers, opens a pane on a layer index, and then sends the
 * messages its controls would send. Until the pane is closed with kOKID, changes stay in the pane;
 * closing appends an entry to paper.m_aSets, which the tests read back. Layers, panes and toolUI
 * are shared through the fixture, so the layers have to be in place before a pane is opened. Flat
 * grey grains make the origin of a grain readable from a single pixel.
 */
#include <gtest/gtest.h>

#include "CQK4LayerCanvasControls.h"
#include "CQK4Slider.h"
#include "CQK4ToggleControl.h"
#include "PaperTestSupport.h"
#include "WorkbenchLibrary.h"

// A layer's paper: which layer the pane edits, how it opens on a layer with
// and without a grain of its own, where the grain comes from when the
// override is switched on, what confirm writes and that cancel writes
// nothing, and grain files that are no pictures.
namespace layercanvascontrolstest
{
using namespace papertest;

class LayerCanvasControlsTest : public CPaperFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaperFixture::SetUp());
        RegisterWorkbenchLibrary();
    }
    void TearDown() override
    {
        // Panes go before the base fixture does: RemovePanel takes each one out of toolUI, and
        // DeleteRemovedPanels then finishes the removal. The makers are global state and are
        // forgotten here, so the next test starts from what its own SetUp registers.
        for (CQK3PaneFace* pane : m_aMade)
            (void)toolUI.RemovePanel(pane);
        toolUI.DeleteRemovedPanels();
        CQK3UIManagerFace::ForgetMakers();
        CQK4CanvasControlsFace::RegisterLocalMaker(nullptr);
        CPaperFixture::TearDown();
    }
    // Layers with the grains given (0: none).
    void Layers(std::initializer_list<uint8_t> greys)
    {
        // Replaces the earlier layers, so a test may call this twice. The first grey is layer 0,
        // the bottom one.
        paper.m_aLayers.clear();
        for (uint8_t grey : greys)
        {
            CPaperBackbone::CLayerPaper layer;
            if (grey)
                layer.m_pGrain = Grain(3, 3, grey);
            paper.m_aLayers.push_back(std::move(layer));
        }
    }
    CQK4LayerCanvasControls* Make()
    {
        auto* pane = new CQK4LayerCanvasControls;
        // Recorded before SetupRoot runs, so that TearDown also removes a pane whose set-up
        // failed; the EXPECT below does not stop the test.
        m_aMade.push_back(pane);
        EXPECT_EQ(pane->SetupRoot(&toolUI, parent, 0), 0);
        return pane;
    }
    // The pane shown for the layer index, as the command shows it.
    CQK4LayerCanvasControls* Open(int64_t layer)
    {
        CQK4LayerCanvasControls* pane = Make();
        EXPECT_EQ(pane->Show(0, 0, layer, &toolUI), 0);
        return pane;
    }
    // The switch means "use the canvas paper", the reverse of Override(): 0 turns the layer's own
    // grain on and 1 turns it off.
    void Toggle(CQK4LayerCanvasControls* pane, float value)
    {
        EXPECT_EQ(pane->ProcessData(msgControlValueChanged,
                                    pane->GetControl(CQK4LayerCanvasControls::kCanvasPaperToggleID), Address(&value), 1),
                  0);
    }
    // Turns a size as the painter reads it into the slider's internal value, which is what the
    // change message carries. For the grain scale, 100 shown becomes 0.5.
    float Shown(CQK4LayerCanvasControls* pane, long id, float shown)
    {
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(id));
        EXPECT_NE(slider, nullptr) << id;
        return slider ? slider->InternalValue(shown) : 0.0f;
    }
    // Takes the internal value, not the shown one; pass a shown size through Shown first.
    void Slide(CQK4LayerCanvasControls* pane, long id, float value)
    {
        EXPECT_EQ(pane->ProcessData(msgControlValueChanged, pane->GetControl(id), Address(&value), 1), 0);
    }
    bool CoverShown(CQK4LayerCanvasControls* pane)
    {
        CWidget* cover = pane->Contents()->FindByID(CQK4LayerCanvasControls::kCoverID);
        EXPECT_NE(cover, nullptr);
        return cover && cover->Visible();
    }

    std::vector<CQK3PaneFace*> m_aMade;
};

// With three layers the valid indexes are 0 to 2, so 7 ends at 2, while -1 follows m_nActive to 1.
// Confirming each pane proves that the write goes to the same layer that LayerIndex reports.
TEST_F(LayerCanvasControlsTest, TheIndexIsTheLayersAndOnePastTheEndIsTheLast)
{
    Layers({0, 0x30, 0});
    paper.m_nActive = 1;
    struct SCase
    {
        int64_t m_nAsked;
        int32_t m_nEdited;
    };
    const SCase cases[] = {
        {0, 0},
        {2, 2},
        {7, 2},
        {-1, 1}, // the active layer
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nAsked);
        CQK4LayerCanvasControls* pane = Open(c.m_nAsked);
        EXPECT_EQ(pane->LayerIndex(), c.m_nEdited);
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        // Stops here when nothing was written, since back() on an empty vector is undefined.
        ASSERT_FALSE(paper.m_aSets.empty());
        EXPECT_EQ(paper.m_aSets.back().m_nLayer, c.m_nEdited);
    }
}

TEST_F(LayerCanvasControlsTest, APaintingWithoutLayersIsRefusedAndItsPaperLeftAlone)
{
    Layers({});
    // Uses Make and PrepareForShow instead of Open, because Open expects Show to succeed.
    CQK4LayerCanvasControls* pane = Make();
    for (int64_t asked : {int64_t(0), int64_t(7), int64_t(-1)})
        EXPECT_EQ(pane->PrepareForShow(0, 0, asked), 24) << asked;
    EXPECT_EQ(pane->LayerIndex(), -1);
    // Confirm still returns 0 after a refusal, but the index -1 must not reach the backbone as a
    // write.
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    EXPECT_TRUE(paper.m_aSets.empty()) << "the painting's own paper is never written";
    // A paper that cannot be read refuses too.
    Layers({0});
    // Index 3 lies past the only layer. Even with an answer of 6 set here, the pane reports its
    // own refusal, 24.
    paper.m_nMissingLayerAnswer = 6;
    paper.m_fAnswerCount = false;
    CQK4LayerCanvasControls* other = Make();
    EXPECT_EQ(other->PrepareForShow(0, 0, 3), 24);
}

// A stored scale of 1 shows as 400 and a stored depth of 0 shows as 0. The grey 0x50 fills all
// three colour channels of the sample under full alpha, giving 0xFF505050.
TEST_F(LayerCanvasControlsTest, AGrainedLayerOpensWithItsOwnGrain)
{
    Layers({0x50});
    paper.m_aLayers[0].m_rDepth = 0.0f;
    paper.m_aLayers[0].m_rScale = 1.0f;
    CQK4LayerCanvasControls* pane = Open(0);
    EXPECT_EQ(pane->Override(), 1);
    EXPECT_FALSE(CoverShown(pane));
    auto* toggle = dynamic_cast<CQK4ToggleControl*>(pane->GetControl(CQK4LayerCanvasControls::kCanvasPaperToggleID));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->State(), 0);
    ASSERT_NE(pane->Grain(), nullptr);
    // The pointers must differ: an edit in the pane would otherwise reach the layer's grain before
    // confirm.
    EXPECT_NE(pane->Grain(), paper.m_aLayers[0].m_pGrain.get()) << "a copy of the pane's own";
    EXPECT_EQ(PixelAt(pane->GrainSample(), 4, 4), 0xFF505050u);
    auto* scale = dynamic_cast<CQK4Slider*>(pane->GetControl(CQK4LayerCanvasControls::kGrainScaleID));
    auto* depth = dynamic_cast<CQK4Slider*>(pane->GetControl(CQK4LayerCanvasControls::kGrainDepthID));
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_NEAR(scale->DisplayValue(), 400.0f, 0.01f);
    EXPECT_NEAR(depth->DisplayValue(), 0.0f, 1e-4f);
    EXPECT_EQ(scale->Active(), 1);
}

// Without a grain of its own the pane holds a null Grain(), yet the sample and the preview still
// exist and are plain white. The sliders are inactive, so there is nothing to adjust until the
// override is on.
TEST_F(LayerCanvasControlsTest, ALayerOnTheCanvasPaperOpensCoveredAndInactive)
{
    Layers({0});
    CQK4LayerCanvasControls* pane = Open(0);
    EXPECT_EQ(pane->Override(), 0);
    EXPECT_TRUE(CoverShown(pane));
    auto* toggle = dynamic_cast<CQK4ToggleControl*>(pane->GetControl(CQK4LayerCanvasControls::kCanvasPaperToggleID));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->State(), 1);
    for (long id : {CQK4LayerCanvasControls::kGrainScaleID, CQK4LayerCanvasControls::kGrainDepthID})
        EXPECT_EQ(pane->GetControl(id)->Active(), 0) << id;
    EXPECT_EQ(pane->Grain(), nullptr);
    EXPECT_EQ(PixelAt(pane->GrainSample(), 2, 2), 0xFFFFFFFFu);
    ASSERT_NE(pane->Preview(), nullptr);
    EXPECT_EQ(PixelAt(pane->Preview(), 30, 30), 0xFFFFFFFFu) << "no stroke without a grain of its own";
}

// The search runs downwards from the edited layer and stops at the first grain. In the first case
// layer 2 has none and layer 1 has 0x22, so the 0x11 of layer 0 is not reached. The document's
// 0x77 is used when no layer below has a grain.
TEST_F(LayerCanvasControlsTest, SwitchingTheOverrideOnBorrowsTheNearestGrainBelow)
{
    struct SCase
    {
        std::vector<uint8_t> m_aLayerGreys; // bottom first
        uint8_t m_nDocument;
        uint8_t m_nExpected;
    };
    // Layer 3 is edited: 3 and 2 have none, 1 has one; then none has one.
    const SCase cases[] = {
        {{0x11, 0x22, 0, 0}, 0x77, 0x22},
        {{0x11, 0, 0, 0}, 0x77, 0x11},
        {{0, 0, 0, 0}, 0x77, 0x77},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(int(c.m_nExpected));
        paper.m_aLayers.clear();
        for (uint8_t grey : c.m_aLayerGreys)
        {
            CPaperBackbone::CLayerPaper layer;
            if (grey)
                layer.m_pGrain = Grain(3, 3, grey);
            paper.m_aLayers.push_back(std::move(layer));
        }
        paper.m_pDocumentGrain = Grain(5, 5, c.m_nDocument);
        CQK4LayerCanvasControls* pane = Open(3);
        ASSERT_EQ(pane->Override(), 0);
        Toggle(pane, 0.0f);
        EXPECT_EQ(pane->Override(), 1);
        EXPECT_FALSE(CoverShown(pane));
        ASSERT_NE(pane->Grain(), nullptr);
        // Multiplying by 0x010101 copies the grey into red, green and blue: 0x22 becomes 0x222222,
        // and 0xFF222222 with the alpha.
        EXPECT_EQ(PixelAt(pane->GrainSample(), 0, 0), 0xFF000000u | uint32_t(c.m_nExpected) * 0x010101u);
        EXPECT_TRUE(paper.m_aSets.empty()) << "nothing is written before confirm";
    }
}

TEST_F(LayerCanvasControlsTest, ConfirmWritesTheLayersPaperOnceAndCancelNothing)
{
    Layers({0x40, 0});
    CQK4LayerCanvasControls* pane = Open(1);
    // Layer 1 has no grain, so switching the override on borrows 0x40 from layer 0. That borrowed
    // grain is what confirm has to write to layer 1.
    Toggle(pane, 0.0f);
    Slide(pane, CQK4LayerCanvasControls::kGrainScaleID, Shown(pane, CQK4LayerCanvasControls::kGrainScaleID, 100.0f));
    Slide(pane, CQK4LayerCanvasControls::kGrainDepthID, Shown(pane, CQK4LayerCanvasControls::kGrainDepthID, 0.0f));
    EXPECT_FLOAT_EQ(pane->Scale(), 0.5f);
    EXPECT_FLOAT_EQ(pane->Depth(), 0.0f);
    EXPECT_TRUE(paper.m_aSets.empty());
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    ASSERT_EQ(paper.m_aSets.size(), 1u);
    EXPECT_EQ(paper.m_aSets[0].m_nLayer, 1);
    EXPECT_TRUE(paper.m_aSets[0].m_fGrain);
    EXPECT_EQ(paper.m_aSets[0].m_nGrainGrey, 0x40);
    EXPECT_FLOAT_EQ(paper.m_aSets[0].m_Info.m_rPaperTextureScale, 0.5f);
    EXPECT_FLOAT_EQ(paper.m_aSets[0].m_Info.m_rPaperTextureDepth, 0.0f);

    CQK4LayerCanvasControls* cancelled = Open(0);
    Slide(cancelled, CQK4LayerCanvasControls::kGrainDepthID, 0.2f);
    EXPECT_EQ(cancelled->CloseModalPane(CQK3ControlPane::kCancelID), 0);
    // The one entry is from the first pane's confirm; the cancelled pane added none.
    EXPECT_EQ(paper.m_aSets.size(), 1u);
}

// Switching the override off is written too: confirm sends one entry without a grain, which clears
// the layer's grain, while the depth of -0.5 goes back as it was.
TEST_F(LayerCanvasControlsTest, ConfirmWithTheOverrideOffDropsTheLayersGrain)
{
    Layers({0x40});
    paper.m_aLayers[0].m_rDepth = -0.5f;
    CQK4LayerCanvasControls* pane = Open(0);
    ASSERT_EQ(pane->Override(), 1);
    Toggle(pane, 1.0f);
    EXPECT_EQ(pane->Override(), 0);
    EXPECT_TRUE(CoverShown(pane));
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    ASSERT_EQ(paper.m_aSets.size(), 1u);
    EXPECT_FALSE(paper.m_aSets[0].m_fGrain);
    EXPECT_FLOAT_EQ(paper.m_aSets[0].m_Info.m_rPaperTextureDepth, -0.5f) << "the layer's own numbers";
    EXPECT_EQ(paper.m_aLayers[0].m_pGrain, nullptr);
}

TEST_F(LayerCanvasControlsTest, GrainFilesThatAreNoPicturesAreIgnoredQuietly)
{
    Layers({0x40});
    CQK4LayerCanvasControls* pane = Open(0);
    const gCFRef files[] = {
        FileWith("layer-not-an-image.png", "no picture"),
        FileWith("layer-empty.png", PngHeader(0, 0)),
        FileWith("layer-huge.png", PngHeader(60000, 60000)),
    };
    // The three files fail in different ways: no PNG data, a header of 0 by 0, and one of 60000 by
    // 60000, which would mean 3.6 billion pixels. In each case the load returns 0, reports no
    // error and keeps the 0x40 grain.
    for (const gCFRef& file : files)
    {
        EXPECT_EQ(pane->LoadCanvasGrain(&file, 0), 0);
        ASSERT_NE(pane->Grain(), nullptr);
        EXPECT_EQ(PixelAt(pane->GrainSample(), 1, 1), 0xFF404040u);
    }
    EXPECT_TRUE(app.m_aErrors.empty());
    // A picture is taken.
    const gCFRef picture = GreyPngFile("layer-grain.png", 4, 4, 0xA0);
    EXPECT_EQ(pane->LoadCanvasGrain(&picture, 0), 0);
    EXPECT_EQ(PixelAt(pane->GrainSample(), 1, 1), 0xFFA0A0A0u);
    EXPECT_TRUE(paper.m_aSets.empty());
}

TEST_F(LayerCanvasControlsTest, TheLayerPaperCommandShowsThePane)
{
    Layers({0, 0x40, 0});
    const CQK3UIManagerFace::PaneMaker maker = CQK3UIManagerFace::PanelMaker(CQK4LayerCanvasControls::kPanelID);
    ASSERT_NE(maker, nullptr);
    CQK3PaneFace* made = toolUI.GetPanel(CQK4LayerCanvasControls::kPanelID, &toolUI, 1, parent);
    ASSERT_NE(made, nullptr);
    // This pane came from toolUI and not from Make, so it has to be listed by hand for TearDown to
    // remove it.
    m_aMade.push_back(made);
    auto* pane = dynamic_cast<CQK4LayerCanvasControls*>(made);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->m_fModal, 1);
    EXPECT_EQ(pane->m_nPersistencyID, 0);
    // Layer 1 is the middle one and the one with a grain, so a wrong index would also show as an
    // override of 0.
    EXPECT_EQ(made->Show(1, 1, 1, &toolUI), 0);
    EXPECT_EQ(pane->LayerIndex(), 1);
    EXPECT_EQ(pane->Override(), 1);
}
} // namespace layercanvascontrolstest
