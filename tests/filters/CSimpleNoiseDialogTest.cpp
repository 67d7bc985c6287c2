/*
 * Runs the noise adjustment dialog on a 120 by 80 painting of three layers and checks the cells,
 * undo records and script lines it leaves. The fixture builds the painting before each test; a
 * test makes a dialog, shows it on a layer, changes its controls and closes it through Hide with
 * the OK or cancel id. The seed comes from a test value, so results can be compared cell by cell.
 * Replay and redo enter by other routes, a script line and a block of undo bytes, and must give
 * the cells that OK gave.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AdjustmentTestSupport.h"
#include "CHeadlessAlertService.h"
#include "CScopedService.h"
#include "CSimpleNoiseDialog.h"

// The noise dialog over a painting: the refusal of a layer without paint,
// OK with undo and the script line that keeps the seed, the replay on a copy
// of the painting, and a redo's bytes.
namespace noisedlgtest
{
using namespace adjusttest;

// Layer 0: a flat grey area; layer 1 the same; layer 2 paint only at the
// right.
CPaintCell Painted(long layer, int32_t x, int32_t y)
{
    // Cells of layers 0 and 1 with x or y below 10 keep the default CPaintCell, which gives the OK
    // test a clear border to compare.
    CPaintCell cell;
    if (layer == 2)
        cell.m_pxColour = CPixel(x >= 100 ? 0xFF406080u : 0u);
    else if (x >= 10 && y >= 10)
        cell.m_pxColour = CPixel(0xFF808080u);
    return cell;
}

// A seed drawn from a test's value instead of the clock.
class CSeededNoise : public CSimpleNoiseDialog
{
public:
    // The test value becomes the first seed word, the one GetFirst returns and the script line
    // records.
    void SeedGenerator() override { m_Seed.SetWords(m_nNextSeed, 1); }
    uint32_t m_nNextSeed = 321;
};

class NoiseDialogTest : public CAdjustmentFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CAdjustmentFixture::SetUp());
        // A fatal failure in a called function returns from that function alone; the wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(MakePainting(120, 80, 3, &Painted));
    }
    CSeededNoise* Open(long layer)
    {
        CSeededNoise* dialog = MakeDialog<CSeededNoise>();
        // ASSERT macros need a void function, so a failed make comes back as null and the caller
        // asserts on it.
        if (dialog)
        {
            EXPECT_EQ(dialog->Show(0, 0, layer, nullptr), 0);
        }
        return dialog;
    }
    // Declared before the scope that takes its address, so the scope is destroyed first.
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
};

TEST_F(NoiseDialogTest, ALayerWithoutPaintWhereItWouldBeAdjustedIsRefused)
{
    struct SCase
    {
        const char* name;
        gCRect selection;
        bool refused;
    };
    // Layer 2 has paint from x = 100 on: the selection 90 to 120 reaches it, the selection 0 to 60
    // does not.
    const SCase cases[] = {
        {"no selection", gCRect(), false},
        {"selection over the paint", gCRect(90, 0, 120, 80), false},
        {"selection beside the paint", gCRect(0, 0, 60, 80), true},
    };
    for (const SCase& c : cases)
    {
        // An empty rectangle does not clear an earlier selection, so that row has to come first.
        if (!c.selection.IsEmpty())
            Select(c.selection);
        toolUI.m_aRequests.clear();
        CSeededNoise* dialog = MakeDialog<CSeededNoise>();
        ASSERT_NE(dialog, nullptr);
        (void)dialog->Show(0, 0, 2, nullptr);
        EXPECT_EQ(dialog->Visible(), !c.refused) << c.name;
        EXPECT_EQ(toolUI.CountOf(msgNothingToCopy), c.refused ? 1 : 0) << c.name;
        if (dialog->Visible())
            (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kCancelID);
    }
    // A layer never painted.
    Paint(2, [](int32_t, int32_t) { return CPaintCell(); });
    // The last row's selection beside the paint would cause a refusal by itself; without it the
    // empty layer is the reason.
    m_Canvas.m_pSelectionMask = nullptr;
    m_Canvas.m_fHasSelectionMask = 0;
    toolUI.m_aRequests.clear();
    CSeededNoise* dialog = MakeDialog<CSeededNoise>();
    ASSERT_NE(dialog, nullptr);
    (void)dialog->Show(0, 0, 2, nullptr);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(toolUI.CountOf(msgNothingToCopy), 1);
    // Neither a refusal nor a cancelled dialog may leave an undo record.
    EXPECT_TRUE(m_Undo.m_aProtected.empty());
}

TEST_F(NoiseDialogTest, OKAddsTheSeedsNoiseAndTheReplayOnACopyGivesTheSameCells)
{
    m_Script.m_nState = CScriptManagerFace::kRecording;
    const std::vector<uint64_t> before = Cells(0);
    CSeededNoise* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_Seed.GetFirst(), 321u);
    // Amount 0.5 (slider 0.125), Gaussian.
    (void)dialog->HandleControlValueChange(CSimpleNoiseDialog::kAmountSlider, 0.125f);
    (void)dialog->HandleControlValueChange(long(CSimpleNoiseDialog::kGaussianToggle), 1.0f);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    const std::vector<uint64_t> noisy = Cells(0);
    EXPECT_NE(noisy, before);
    for (size_t k = 0; k < noisy.size(); ++k)
    {
        // Here a cell's 64 bits hold the colour in the upper half, so the top byte is its alpha.
        if (!(before[k] >> 56))
        {
            ASSERT_EQ(noisy[k], before[k]) << "clear cells stay " << k;
        }
    }
    ASSERT_EQ(m_Undo.m_aProtected.size(), 1u);
    EXPECT_EQ(m_Undo.m_aProtected[0].m_nMessage, msgApplyNoise);
    ASSERT_EQ(m_Script.m_aLines.size(), 1u);
    // Monochrome was not touched by the test and is recorded from its default.
    EXPECT_EQ(m_Script.m_aLines[0], u"1.5\tEvent: Command\tCommandID: LayerAdjustment\tID: 0x00000003\tIdx: 0"
                                    u"\tAmount: 0.5\tGaussian: YES\tMonochrome: YES\tSeed: 321");

    // The painting copied: layer 1 holds what layer 0 held. A dialog made
    // for the replay, with another seed of its own, replays the line.
    m_Broadcast.m_aDialogs.clear();
    CSeededNoise* replayer = MakeDialog<CSeededNoise>();
    ASSERT_NE(replayer, nullptr);
    replayer->m_Seed.SetWords(999, 999);
    // The recorded line is cut from CommandID on, which drops the time and event fields, and then
    // pointed at layer 1.
    std::u16string line = m_Script.m_aLines[0].substr(m_Script.m_aLines[0].find(u"CommandID"));
    line.replace(line.find(u"Idx: 0"), 6, u"Idx: 1");
    EXPECT_EQ(Replay(1, 3, line.c_str()), 0);
    EXPECT_EQ(Cells(1), noisy);
}

TEST_F(NoiseDialogTest, AReplayWithoutASeedUsesSeedZeroAndTheDefaults)
{
    CSeededNoise* dialog = MakeDialog<CSeededNoise>();
    ASSERT_NE(dialog, nullptr);
    // A seed other than zero beforehand shows that the replay sets zero and does not just leave
    // the seed alone.
    dialog->m_Seed.SetWords(77, 0);
    const std::vector<uint64_t> before = Cells(1);
    EXPECT_EQ(Replay(1, 3, u"CommandID: LayerAdjustment\tID: 0x00000003\tIdx: 1"), 0);
    EXPECT_EQ(dialog->m_Seed.GetFirst(), 0u);
    EXPECT_FLOAT_EQ(dialog->m_sBlock.m_rAmount, 0.25f);
    EXPECT_EQ(dialog->m_sBlock.m_fGaussian, 0);
    EXPECT_EQ(dialog->m_sBlock.m_fMonochrome, 1);
    // Cell (10, 10) of the grey: uniform noise of seed 0.
    int32_t n[3];
    // The settings are read after the replay, so the expected noise uses the seed and defaults it
    // put in place.
    CLayerNoise::Noise(dialog->Settings(), 10, 10, n);
    const uint32_t grey = uint32_t(0x80 + n[0]);
    // Monochrome noise moves the three channels alike, and the factor 0x10101 repeats the grey:
    // 0x83 becomes 0x838383. The index is 10 * 120 + 10 = 1210.
    EXPECT_EQ(uint32_t(Cells(1)[size_t(10 * 120 + 10)] >> 32), 0xFF000000u | grey * 0x10101u);
    // Another dialog's type is ignored.
    const std::vector<uint64_t> noisy = Cells(1);
    EXPECT_EQ(Replay(1, 0, u"CommandID: LayerAdjustment\tID: 0x00000000\tIdx: 1\tContrast: 0.5"), 0);
    EXPECT_EQ(Cells(1), noisy);
    EXPECT_NE(noisy, before);
}

TEST_F(NoiseDialogTest, ARedoAddsTheSameNoise)
{
    CSeededNoise* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleControlValueChange(long(CSimpleNoiseDialog::kMonochromeToggle), 0.0f);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    ASSERT_EQ(m_Undo.m_aProtected.size(), 1u);
    std::vector<uint8_t> bytes = m_Undo.m_aProtected[0].m_aData;
    ASSERT_EQ(bytes.size(), sizeof(CSimpleNoiseDialog::SParameters));
    const int32_t layer = 1;
    // The layer index is the first field of the parameters, so overwriting four bytes sends the
    // redo to layer 1.
    std::memcpy(bytes.data(), &layer, sizeof layer);
    // The dialog's own seed is changed so that equal cells can come only from the seed in the
    // bytes.
    dialog->m_Seed.SetWords(5, 5);
    EXPECT_EQ(gCCmdTarget::SetBackboneDataStatic(msgApplyNoise, bytes.data(), int64_t(bytes.size())), 0);
    // The redo itself adds no second undo record.
    EXPECT_EQ(m_Undo.m_aProtected.size(), 1u);
    // Both layers started out the same, so the same noise leaves them equal.
    EXPECT_EQ(Cells(1), Cells(0));
}
} // namespace noisedlgtest
