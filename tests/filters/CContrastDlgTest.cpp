/*
 * Drives the contrast dialog over a small three-layer painting and compares the resulting cells
 * word by word with what the pixel function gives for the dialog's own settings. A typical test
 * opens the dialog on a layer, feeds slider and toggle values through HandleControlValueChange,
 * then hides it with the OK ID, which changes the layer. The undo and script doubles of the
 * fixture then hold what was recorded, and two tests feed that back, as a script line or as raw
 * bytes. Script recording has to be switched on before OK, and cells to compare against have to be
 * read before it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AdjustmentTestSupport.h"
#include "CColourHi.h"
#include "CContrastDlg.h"
#include "CHeadlessAlertService.h"
#include "CQK4Slider.h"
#include "CScopedService.h"

// The colour adjustment dialog over a painting: its controls, OK with undo
// and the script line, the replay and its keys, a redo's bytes, Flatten
// from the rendered layer, and the colourize hue from the current colour.
namespace contrastdlgtest
{
using namespace adjusttest;

// Layer 0: a red area with raised cells on white, a clear band whose cells
// keep a second word; layer 1 the same; layer 2 mid greys and a colour.
CPaintCell Painted(long layer, int32_t x, int32_t y)
{
    // The order of the tests matters: layer 2 returns first, so it has neither the clear band nor
    // heights. Both its colours have full alpha, which the composite test relies on. On the other
    // layers the last ten of the 80 rows get a height but no colour.
    CPaintCell cell;
    if (layer == 2)
    {
        cell.m_pxColour = CPixel(x < 60 ? 0xFF808080u : 0xFF804020u);
        return cell;
    }
    if (y >= 70)
    {
        cell.m_nHeight = 77;
        return cell;
    }
    cell.m_pxColour = CPixel(x >= 30 && x < 90 && y >= 20 && y < 60 ? 0xFFC02010u : 0xFFFFFFFFu);
    // The height follows the column, so a cell whose second word is lost or moved sideways shows
    // up in a comparison.
    cell.m_nHeight = uint16_t(x);
    return cell;
}

class ContrastDialogTest : public CAdjustmentFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone; the wrapper
        // stops this one too, so nothing is painted on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(CAdjustmentFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(MakePainting(120, 80, 3, &Painted));
        // The current colour is a blue.
        CColourHi::CColourPoint colour;
        colour.SetRGB(0.0f, 0.0f, 1.0f);
        m_Backbone.StoreSetting(msgCurrentColour, colour);
    }
    // Returns null when the dialog could not be made, so callers assert on the result. The check
    // on Show is an EXPECT because ASSERT macros need a function returning void.
    CContrastDlg* Open(long layer)
    {
        CContrastDlg* dialog = MakeDialog<CContrastDlg>();
        if (dialog)
        {
            EXPECT_EQ(dialog->Show(0, 0, layer, nullptr), 0);
        }
        return dialog;
    }
    // The cells of a layer as the pixel function of the settings leaves
    // them: adjusted colours where the cell is not empty, second words kept.
    std::vector<uint64_t> Expected(const std::vector<uint64_t>& before, const CColourAdjust::SSettings& s)
    {
        // A cell is one 64-bit word with the colour in the upper half and the second word in the
        // lower. The emptiness test looks at the whole word, so a cell with a height but no colour
        // still goes through Adjust.
        const CColourAdjust adjust(s);
        std::vector<uint64_t> found = before;
        for (uint64_t& cell : found)
            if (cell)
                cell = uint64_t(adjust.Adjust(uint32_t(cell >> 32))) << 32 | uint32_t(cell);
        return found;
    }
    // Declared before the scoped installer that points at it: members are destroyed in reverse
    // order, so the installer goes first.
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
};

TEST_F(ContrastDialogTest, SetUpStacksFourSlidersInARingAndTwoToggles)
{
    CContrastDlg* dialog = MakeDialog<CContrastDlg>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->m_aControls.GetSize(), 6);
    const long order[] = {CContrastDlg::kBrightnessSlider, CContrastDlg::kContrastSlider, CContrastDlg::kHueSlider,
                          CContrastDlg::kSaturationSlider, long(CContrastDlg::kFlattenToggle),
                          long(CContrastDlg::kColourizeToggle)};
    for (long k = 0; k < 6; ++k)
        EXPECT_EQ(uint32_t(dialog->m_aControls[k]->ID()), uint32_t(order[k])) << k;
    for (long k = 0; k < 4; ++k)
    {
        auto* slider = dynamic_cast<CQK4Slider*>(dialog->m_aControls[k]);
        ASSERT_NE(slider, nullptr);
        // The modulo closes the ring: for k = 3 the next slider is (3 + 1) % 4 = 0, and for k = 0
        // the previous one is (0 + 3) % 4 = 3.
        EXPECT_EQ(slider->m_pNextSlider, dialog->m_aControls[(k + 1) % 4]) << k;
        EXPECT_EQ(slider->m_pPreviousSlider, dialog->m_aControls[(k + 3) % 4]) << k;
    }
    // The slider values are (amount + 1) / 2; the toggles 0 or 1.
    float value = -1.0f;
    // An amount of 0.25 must read back as (0.25 + 1) / 2 = 0.625. The value starts at -1, outside
    // the slider range, so a call that left it alone would show.
    dialog->m_rBrightness = 0.25f;
    EXPECT_EQ(dialog->GetControlValue(CContrastDlg::kBrightnessSlider, value), 0);
    EXPECT_FLOAT_EQ(value, 0.625f);
    EXPECT_EQ(dialog->GetControlValue(long(CContrastDlg::kColourizeToggle), value), 0);
    EXPECT_EQ(value, 0.0f);
    // An ID that belongs to no control is answered with 2, not with a value.
    EXPECT_EQ(dialog->GetControlValue(12345, value), 2);
}

TEST_F(ContrastDialogTest, OKAdjustsWithUndoAndRecordsTheLine)
{
    m_Script.m_nState = CScriptManagerFace::kRecording;
    const std::vector<uint64_t> before = Cells(0);
    CContrastDlg* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    // The preview waits for the first change.
    EXPECT_EQ(dialog->m_nPreviewState, CAdjustmentDlgBase::kFinished);
    // Pure blue lies at 240 of 360 degrees, so the hue picked up from the stored current colour is
    // 2/3.
    EXPECT_NEAR(dialog->m_rColourizeHue, 2.0f / 3.0f, 1e-6f);
    (void)dialog->HandleControlValueChange(CContrastDlg::kBrightnessSlider, 0.625f);
    EXPECT_EQ(dialog->m_nPreviewState, CAdjustmentDlgBase::kWaiting);
    EXPECT_EQ(Cells(0), before) << "the preview leaves the layer";
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    EXPECT_EQ(Cells(0), Expected(before, dialog->Settings()));
    // Without this check, an adjustment that changes nothing would pass the comparison above.
    EXPECT_NE(Cells(0), before);
    ASSERT_EQ(m_Undo.m_aProtected.size(), 1u);
    EXPECT_EQ(m_Undo.m_aProtected[0].m_nMessage, msgApplyColourAdjustment);
    ASSERT_EQ(m_Undo.m_aProtected[0].m_aData.size(), sizeof(CContrastDlg::SParameters));
    CContrastDlg::SParameters block;
    // The undo data is a plain byte vector, so it is copied into a real block before its fields
    // are read; the size check above keeps the copy within the vector.
    std::memcpy(&block, m_Undo.m_aProtected[0].m_aData.data(), sizeof block);
    EXPECT_EQ(block.m_nLayer, 0);
    EXPECT_EQ(block.m_nType, 0);
    EXPECT_FLOAT_EQ(block.m_rBrightness, 0.25f);
    ASSERT_EQ(m_Script.m_aLines.size(), 1u);
    // Amounts are written in their own range, not as slider positions: the slider's 0.625 appears
    // as 0.25. The hue is written although Colourize is off.
    EXPECT_EQ(m_Script.m_aLines[0], u"1.5\tEvent: Command\tCommandID: LayerAdjustment\tID: 0x00000000\tIdx: 0"
                                    u"\tContrast: 0\tBrightness: 0.25\tSaturation: 0\tHue Shift: 0\tFlatten: NO"
                                    u"\tColourize: NO\tHue: 0.666667");
}

TEST_F(ContrastDialogTest, ReplayGivesTheInteractiveResult)
{
    // A colourised grey, interactively on layer 2, then by the recorded
    // line on a copy of it in layer 1, from a dialog that never saw the
    // current colour.
    Paint(1, [](int32_t x, int32_t y) { return Painted(2, x, y); });
    m_Script.m_nState = CScriptManagerFace::kRecording;
    CContrastDlg* dialog = Open(2);
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleControlValueChange(CContrastDlg::kSaturationSlider, 0.8f);
    (void)dialog->HandleControlValueChange(long(CContrastDlg::kColourizeToggle), 1.0f);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    ASSERT_EQ(m_Script.m_aLines.size(), 1u);
    // Drops the first dialog from the list, so that the replay has to work through the new one
    // made next.
    m_Broadcast.m_aDialogs.clear();
    ASSERT_NE(MakeDialog<CContrastDlg>(), nullptr);
    // Cuts off the leading time and event fields, since the replay takes the line from CommandID
    // on. The index is then changed to aim at layer 1, the untouched copy.
    std::u16string line = m_Script.m_aLines[0].substr(m_Script.m_aLines[0].find(u"CommandID"));
    line.replace(line.find(u"Idx: 2"), 6, u"Idx: 1");
    EXPECT_EQ(Replay(1, 0, line.c_str()), 0);
    // Equality to the bit also shows that the six digits of the written hue are enough to give the
    // same pixels.
    EXPECT_EQ(Cells(1), Cells(2));
    // The grey took the blue.
    const uint32_t grey = uint32_t(Cells(2)[0] >> 32);
    // The source grey has equal red and blue, so more blue than red can only come from the
    // colourize hue.
    EXPECT_GT(grey & 0xFF, (grey >> 16) & 0xFF);
}

TEST_F(ContrastDialogTest, ReplayKeysAndTheirDefaults)
{
    struct SCase
    {
        const char* name;
        const char16_t* line;
        CColourAdjust::SSettings expected;
        int32_t flatten;
    };
    CColourAdjust::SSettings contrast;
    contrast.m_rContrast = 0.5f;
    CColourAdjust::SSettings red;
    red.m_rSaturation = 0.5f;
    red.m_fColourize = 1;
    // Copies the red case, so the two differ in nothing but the hue.
    CColourAdjust::SSettings green = red;
    green.m_rColourizeHue = 1.0f / 3.0f;
    const SCase cases[] = {
        {"contrast only: Flatten and Colourize off", u"CommandID: LayerAdjustment\tID: 0x00000000\tIdx: 2\tContrast: 0.5",
         contrast, 0},
        {"no Hue: red", u"CommandID: LayerAdjustment\tID: 0x00000000\tIdx: 2\tSaturation: 0.5\tColourize: YES", red, 0},
        {"Hue", u"CommandID: LayerAdjustment\tID: 0x00000000\tIdx: 2\tSaturation: 0.5\tColourize: YES\tHue: 0.333333",
         green, 0},
    };
    for (const SCase& c : cases)
    {
        m_Broadcast.m_aDialogs.clear();
        // Each case starts from fresh paint, because the one before has already adjusted this
        // layer.
        Paint(2, [](int32_t x, int32_t y) { return Painted(2, x, y); });
        const std::vector<uint64_t> before = Cells(2);
        CContrastDlg* dialog = MakeDialog<CContrastDlg>();
        ASSERT_NE(dialog, nullptr);
        // A stale hue that no case expects: if a line without a Hue key left the dialog's value
        // standing, 0.9 would show up instead of the default.
        dialog->m_rColourizeHue = 0.9f;
        EXPECT_EQ(Replay(2, 0, c.line), 0) << c.name;
        EXPECT_EQ(dialog->m_fNeedsRenderedLayer, c.flatten) << c.name;
        EXPECT_EQ(dialog->m_fColourize, c.expected.m_fColourize) << c.name;
        // The tolerance covers the rounding in the text: 0.333333 is about 3.3e-7 away from 1/3.
        EXPECT_NEAR(dialog->m_rColourizeHue, c.expected.m_rColourizeHue, 1e-6f) << c.name;
        EXPECT_EQ(Cells(2), Expected(before, dialog->Settings())) << c.name;
    }
}

TEST_F(ContrastDialogTest, ARedoAppliesTheRecordedBytes)
{
    Paint(1, [](int32_t x, int32_t y) { return Painted(2, x, y); });
    CContrastDlg* dialog = Open(2);
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleControlValueChange(CContrastDlg::kSaturationSlider, 0.9f);
    (void)dialog->HandleControlValueChange(long(CContrastDlg::kColourizeToggle), 1.0f);
    (void)dialog->HandleControlValueChange(CContrastDlg::kContrastSlider, 0.3f);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    ASSERT_EQ(m_Undo.m_aProtected.size(), 1u);
    std::vector<uint8_t> bytes = m_Undo.m_aProtected[0].m_aData;
    const int32_t layer = 1;
    // The layer index is the first field of the block, so overwriting the first four bytes turns
    // the recorded change to layer 1, which holds the same paint as layer 2 had.
    std::memcpy(bytes.data(), &layer, sizeof layer);
    // Spoils the dialog's own hue, so the layers match only if the redo takes its settings from
    // the bytes.
    dialog->m_rColourizeHue = 0.0f;
    EXPECT_EQ(gCCmdTarget::SetBackboneDataStatic(msgApplyColourAdjustment, bytes.data(), int64_t(bytes.size())), 0);
    // Applying recorded bytes must not record a further undo step; the count stays at the one from
    // OK.
    EXPECT_EQ(m_Undo.m_aProtected.size(), 1u);
    EXPECT_EQ(Cells(1), Cells(2));
}

TEST_F(ContrastDialogTest, FlattenTakesTheRenderedColoursAndMakesFlatCells)
{
    const std::vector<uint64_t> before = Cells(0);
    CContrastDlg* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleControlValueChange(long(CContrastDlg::kFlattenToggle), 1.0f);
    (void)dialog->HandleControlValueChange(CContrastDlg::kContrastSlider, 0.25f);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    const CColourAdjust adjust(dialog->Settings());
    const std::vector<uint64_t> after = Cells(0);
    for (size_t k = 0; k < after.size(); ++k)
    {
        // The renderer double draws the cells' colours: clear ones keep
        // their cells, the rest become flat.
        const uint32_t rendered = uint32_t(before[k] >> 32);
        // Zero alpha leaves the whole word as it was, including the height of 77 in the bottom
        // band. For any other alpha the shift leaves the lower half zero, so a red cell at column
        // 40 loses its height of 40.
        if (!(rendered >> 24))
            EXPECT_EQ(after[k], before[k]) << k;
        else
            EXPECT_EQ(after[k], uint64_t(adjust.Adjust(rendered)) << 32) << k;
    }
}

TEST_F(ContrastDialogTest, TheCurrentColourChangingMovesTheColourizeHue)
{
    CContrastDlg* dialog = Open(2);
    ASSERT_NE(dialog, nullptr);
    CColourHi state;
    state.m_colMain.SetRGB(0.0f, 1.0f, 0.0f);
    // The colour state travels as an address inside the integer argument, so it has to stay alive
    // for the length of the call.
    EXPECT_EQ(dialog->ProcessData(msgColourChanged, nullptr, int64_t(reinterpret_cast<intptr_t>(&state)), 1), 0);
    EXPECT_NEAR(dialog->m_rColourizeHue, 1.0f / 3.0f, 1e-6f);
    // Opening leaves the preview finished, so the waiting state comes from the colour message,
    // even with Colourize off.
    EXPECT_EQ(dialog->m_nPreviewState, CAdjustmentDlgBase::kWaiting);
}
} // namespace contrastdlgtest

namespace contrastdlgtest
{
TEST_F(ContrastDialogTest, ThePreviewShowsTheChangeOnlyInTheComposite)
{
    // Layer 2, the top one, is what the composite shows.
    const std::vector<uint64_t> before = Cells(2);
    const std::vector<uint32_t> composite = CompositePixels();
    CContrastDlg* dialog = Open(2);
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleControlValueChange(CContrastDlg::kBrightnessSlider, 0.625f);
    // The clock starts from the dialog's own last step time and moves on by 5 per beat, so time
    // never runs backwards for the preview. The limit of 1000 beats turns a preview that does not
    // finish into a failed check instead of an endless loop.
    uint32_t now = dialog->m_nLastStepTime;
    for (int beat = 0; beat < 1000 && dialog->m_nPreviewState != CAdjustmentDlgBase::kFinished; ++beat)
        (void)dialog->PreviewStep(now += 5);
    EXPECT_EQ(dialog->m_nPreviewState, CAdjustmentDlgBase::kFinished);
    EXPECT_EQ(Cells(2), before);
    const std::vector<uint32_t> previewed = CompositePixels();
    const CColourAdjust adjust(dialog->Settings());
    for (size_t k = 0; k < previewed.size(); ++k)
    {
        // Layer 2 is opaque everywhere, so nothing of the layers below mixes in and each composite
        // pixel must be exactly the adjusted colour of its cell.
        ASSERT_EQ(previewed[k], adjust.Adjust(uint32_t(before[k] >> 32))) << k;
    }
    EXPECT_NE(previewed, composite);
}
} // namespace contrastdlgtest
