/*
 * Drives the blur dialog through its whole life on a small painting: it is made, shown on a layer,
 * stepped through its preview by a hand-fed clock, and closed by key, button or a direct call.
 * Results are read from the layer's cells, the composite, the undo records and the script lines.
 * Applying goes out through the backbone double and returns by the broadcast, so a dialog must
 * have been made before a replay or redo can reach one. A watching subclass logs each adjusted
 * rectangle in call order, which the tile tests compare with the expected scan.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "AdjustmentTestSupport.h"
#include "CHeadlessAlertService.h"
#include "CQK2Control.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CScopedService.h"

// The blur dialog over a painting: the show checks and the rasterise
// question, OK, Return, Cancel and Escape, undo protection, the script line
// and its replay, the tile preview and its errors, and a dialog whose layer
// or painting goes while it is open.
namespace blurdlgtest
{
using namespace adjusttest;

// A hard-edged stroke: a black band across a white layer on layer 0, the
// other layers clear.
CPaintCell Stroke(long layer, int32_t x, int32_t y)
{
    // Layer 0 is black for y 30 to 49 from x 20 on and white elsewhere. Layer 2 gets an opaque
    // coloured column at x 40 to 59, and other layers keep the default cell.
    CPaintCell cell;
    if (layer == 0)
        cell.m_pxColour = CPixel(y >= 30 && y < 50 && x >= 20 ? 0xFF000000u : 0xFFFFFFFFu);
    else if (layer == 2)
        cell.m_pxColour = CPixel(x >= 40 && x < 60 ? 0xFF2040E0u : 0u);
    return cell;
}

// Records the rectangles the preview and the final pass adjust; the first
// preview step can be made to run out of memory.
class CWatchedBlur : public CBlurDlg
{
public:
    using CAdjustmentDlgBase::PreviewWidget;
    long AdjustLayerRect(gCRect rect, long preview) override
    {
        // Logged before the work is done, so a step that throws still leaves its rectangle in the
        // list.
        m_aRects.push_back({rect, preview});
        return CBlurDlg::AdjustLayerRect(rect, preview);
    }
    long DoAdjustment(CLayer* destination, CLayer* source, gCRect rect, long preview) override
    {
        // Only preview passes can fail, so a final pass is never disturbed. The counter drops with
        // each throw: 1 makes the next preview pass fail and lets the following ones through.
        if (preview && m_nFailures > 0)
        {
            --m_nFailures;
            // Noted at the moment of the throw, because the dialog puts the real layer back before
            // the test can look.
            m_fListHeldWork = CanvasHoldsWorkLayer();
            throw std::bad_alloc();
        }
        return CBlurDlg::DoAdjustment(destination, source, rect, preview);
    }
    bool CanvasHoldsWorkLayer() const
    {
        CLayerManager* layers = Canvas() ? Canvas()->LayerManager() : nullptr;
        // True while the work layer stands in the canvas's list at the dialog's layer index;
        // without a canvas, a layer list or a work layer the answer is false.
        return layers && m_pWorkLayer && layers->Layer(m_nLayerIndex) == m_pWorkLayer.get();
    }
    struct SRect
    {
        gCRect m_rc;
        long m_fPreview;
    };
    // Opening the dialog can already add entries, so tests remember the size at their start and
    // look only past it.
    std::vector<SRect> m_aRects;
    int m_nFailures = 0;
    bool m_fListHeldWork = false;
};

// A resource without the preview widget.
class CNoPreviewBlur : public CBlurDlg
{
public:
    CNoPreviewBlur() { m_nPanelID = 150800; }
};

class BlurDialogTest : public CAdjustmentFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion only leaves the function it stands in; this wrapper ends the set-up
        // here when the base set-up has failed.
        ASSERT_NO_FATAL_FAILURE(CAdjustmentFixture::SetUp());
        // 120 wide and 80 high, so the cell at (x, y) has index y * 120 + x in what Cells returns.
        ASSERT_NO_FATAL_FAILURE(MakePainting(120, 80, 3, &Stroke));
    }
    // Shown on the layer, as the show command does.
    template <class TDialog = CBlurDlg> TDialog* Open(long layer)
    {
        TDialog* dialog = MakeDialog<TDialog>();
        if (dialog)
        {
            EXPECT_EQ(dialog->Show(0, 0, layer, nullptr), 0);
        }
        return dialog;
    }
    // The preview steps until it rests, one beat every 5 ms from the clock.
    void RunPreview(CAdjustmentDlgBase* dialog)
    {
        // Counting from the dialog's own last step time keeps the run independent of the real
        // clock. The first tile waits for 200 ms, which is the 40th beat, and the limit of 1000
        // beats stops a preview that never rests.
        uint32_t now = dialog->m_nLastStepTime;
        for (int beat = 0; beat < 1000 && dialog->m_nPreviewState != CAdjustmentDlgBase::kFinished; ++beat)
        {
            now += 5;
            (void)dialog->PreviewStep(now);
        }
        EXPECT_EQ(dialog->m_nPreviewState, CAdjustmentDlgBase::kFinished);
    }
    static void Press(CAdjustmentDlgBase* dialog, uint32_t key)
    {
        // The key goes straight to the root's key handler, without keyboard focus or an event
        // queue: 13 is Return and 27 is Escape.
        CWidget* handled = nullptr;
        (void)CAdjustmentDlgBase::RootKey(dialog, dialog->ControlRoot(), handled, key);
    }
    static float RecordedRadius(const CAdjustUndo::SProtected& record)
    {
        // A blur's record is 12 bytes, with the layer index as an int32 at offset 0 and the radius
        // as a float at offset 8. A record of another size gives -1, which matches no expected
        // radius.
        EXPECT_EQ(record.m_aData.size(), 12u);
        float radius = -1.0f;
        if (record.m_aData.size() == 12u)
            std::memcpy(&radius, record.m_aData.data() + 8, sizeof radius);
        return radius;
    }
    // Declared before the object that installs it, so it is built first and destroyed last, and
    // the installed service never outlives it.
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
};

TEST_F(BlurDialogTest, SetUpWithoutPreviewFails)
{
    CNoPreviewBlur dialog;
    // This dialog lives on the stack, so the pane framework must not delete it when it hides.
    dialog.m_fDestroyOnHide = 0;
    EXPECT_EQ(dialog.SetupRoot(&target, parent, 0), 22);
}

TEST_F(BlurDialogTest, SetUpStacksTheRadiusSlider)
{
    CBlurDlg* dialog = MakeDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->m_aControls.GetSize(), 1);
    EXPECT_EQ(dialog->m_aButtons.GetSize(), 2);
    CQK2Control* slider = dialog->GetCustomControl(CBlurDlg::kRadiusSlider);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(dialog->GetCustomControl(12345), nullptr);
    // The slider's area sits 10 pixels down the container, which ends 10
    // pixels below it.
    CWidget* area = slider->Root()->Parent();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->ClientRect().top, 10);
    EXPECT_EQ(dialog->m_pControlsContainer->Height(), area->ClientRect().bottom + 10);
    float value = -1.0f;
    EXPECT_EQ(dialog->GetControlValue(CBlurDlg::kRadiusSlider, value), 0);
    // The slider works in hundredths of the radius: 0.04 here is a radius of 4, and 0.05 in a
    // later test gives 5.
    EXPECT_FLOAT_EQ(value, 0.04f);
    // An identifier with no control behind it gives error 2.
    EXPECT_EQ(dialog->GetControlValue(CBlurDlg::kRadiusSlider + 1, value), 2);
}

TEST_F(BlurDialogTest, RefusedLayersAreNotShown)
{
    struct SCase
    {
        const char* name;
        void (*set)(CLayerBase&);
        uint32_t notice;
    };
    const SCase cases[] = {
        {"hidden", [](CLayerBase& l) { (void)l.SetLayerVisible(0); }, msgLayerHidden},
        {"locked", [](CLayerBase& l) { l.SetLayerLockAll(1); }, msgLayerLocked},
        {"pixels kept", [](CLayerBase& l) { l.SetPreservePixels(1); }, msgLayerLocked},
    };
    const std::vector<uint64_t> before = Cells(0);
    for (const SCase& c : cases)
    {
        // The three flags sit on the same layer from case to case, so they are cleared first;
        // otherwise the locked case would still be hidden and give the wrong notice.
        CLayerBase* layer = m_Layers.Layer(0);
        (void)layer->SetLayerVisible(1);
        layer->SetLayerLockAll(0);
        layer->SetPreservePixels(0);
        c.set(*layer);
        toolUI.m_aRequests.clear();
        CBlurDlg* dialog = MakeDialog();
        ASSERT_NE(dialog, nullptr);
        (void)dialog->Show(0, 0, 0, nullptr);
        EXPECT_FALSE(dialog->Visible()) << c.name;
        EXPECT_EQ(toolUI.CountOf(c.notice), 1) << c.name;
        // The refusal comes before any rendering is made, so there is nothing to give back.
        EXPECT_EQ(dialog->m_pRenderedLayer, nullptr) << c.name;
    }
    EXPECT_TRUE(m_Undo.m_aProtected.empty());
    EXPECT_EQ(Cells(0), before);
}

TEST_F(BlurDialogTest, AnotherKindOfLayerIsOfferedForConversion)
{
    m_Layers.Layer(1)->SetLayerType(CLayerBase::kLayerText);
    gCString asked;
    // The command carries its setup as a pointer packed in an integer, so the text is copied out
    // while the command is being sent.
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command) {
        if (command.m_nId == CAdjustmentDlgBase::kShowYesNoDialog)
            asked = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(command.m_nValue))->m_sMessage;
    };
    CBlurDlg* dialog = MakeDialog();
    ASSERT_NE(dialog, nullptr);
    (void)dialog->Show(0, 0, 1, nullptr);
    EXPECT_FALSE(dialog->Visible());
    ASSERT_FALSE(asked.IsEmpty());
    EXPECT_EQ(std::u16string(asked.c_str()).find(u'@'), std::u16string::npos);
    EXPECT_NE(std::u16string(asked.c_str()).find(u'\n'), std::u16string::npos);

    // The second button leaves everything as it was.
    CQK3YesNoDialog question;
    // No question box is run; the answer is sent by hand with the question's identifier, where 2
    // is the second button and 1 the first.
    question.m_nQuestionID = CAdjustmentDlgBase::kRasteriseQuestion;
    // Counted after the question has gone out, so the comparisons below see only the commands the
    // answers cause.
    const long commands = long(toolUI.m_aCommands.size());
    EXPECT_EQ(dialog->ProcessData(msgYesNoAnswer, &question, 2, 1), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgConvertLayerToPaint), 0);
    EXPECT_EQ(long(toolUI.m_aCommands.size()), commands);
    // The first converts the layer and opens the dialog again.
    EXPECT_EQ(dialog->ProcessData(msgYesNoAnswer, &question, 1, 1), 0);
    ASSERT_EQ(m_Backbone.CountOf(msgConvertLayerToPaint), 1);
    // The request's value is the index of the layer to convert.
    EXPECT_EQ(m_Backbone.RequestsOf(msgConvertLayerToPaint)[0].m_nValue, 1);
    ASSERT_EQ(long(toolUI.m_aCommands.size()), commands + 1);
    EXPECT_EQ(toolUI.m_aCommands.back().m_nId, CBlurDlg::kShowCommand);
    EXPECT_TRUE(m_Undo.m_aProtected.empty());
}

TEST_F(BlurDialogTest, ReturnAppliesOnceWithUndo)
{
    const std::vector<uint64_t> before = Cells(0);
    CBlurDlg* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Visible());
    EXPECT_EQ(dialog->HandleControlValueChange(CBlurDlg::kRadiusSlider, 0.05f), 0);
    EXPECT_FLOAT_EQ(dialog->m_rRadius, 5.0f);
    RunPreview(dialog);
    // The preview never touches the layer.
    EXPECT_EQ(Cells(0), before);
    Press(dialog, 13);
    EXPECT_FALSE(dialog->Visible());
    // Hiding and applying must add up to one undo record, not one each.
    ASSERT_EQ(m_Undo.m_aProtected.size(), 1u);
    EXPECT_EQ(m_Undo.m_aProtected[0].m_nMessage, msgApplyBlur);
    EXPECT_EQ(m_Undo.m_aProtected[0].m_nIndex, 0);
    EXPECT_FLOAT_EQ(RecordedRadius(m_Undo.m_aProtected[0]), 5.0f);
    EXPECT_NE(Cells(0), before);
    // The work layer and the rendering serve one showing only and are released once the dialog has
    // closed.
    EXPECT_EQ(dialog->m_pWorkLayer, nullptr);
    EXPECT_EQ(dialog->m_pRenderedLayer, nullptr);
}

TEST_F(BlurDialogTest, EscapeAndCancelLeaveThePaintingAsItWas)
{
    const std::vector<uint64_t> cells = Cells(0);
    const std::vector<uint32_t> composite = CompositePixels();
    for (int way = 0; way < 2; ++way)
    {
        CBlurDlg* dialog = Open(0);
        ASSERT_NE(dialog, nullptr);
        (void)dialog->HandleControlValueChange(CBlurDlg::kRadiusSlider, 0.08f);
        RunPreview(dialog);
        // Shows that the preview did change the composite; without this the equality after closing
        // would prove nothing.
        EXPECT_NE(CompositePixels(), composite) << way;
        if (way == 0)
            Press(dialog, 27);
        else
            (void)dialog->HandleButton(dialog->m_aButtons[1]);
        EXPECT_FALSE(dialog->Visible()) << way;
        EXPECT_EQ(Cells(0), cells) << way;
        EXPECT_EQ(CompositePixels(), composite) << way;
        EXPECT_EQ(m_Layers.Layer(0), m_Layers.m_aLayers[0]);
    }
    EXPECT_TRUE(m_Undo.m_aProtected.empty());
}

TEST_F(BlurDialogTest, ANonPaintLayerRecordsNothingAndStaysTheSame)
{
    // Only the type changes. The object is still a CLayer with its cells, so Cells can compare
    // them before and after.
    m_Layers.Layer(2)->SetLayerType(CLayerBase::kLayerText);
    const std::vector<uint64_t> before = Cells(2);
    CBlurDlg* dialog = MakeDialog();
    ASSERT_NE(dialog, nullptr);
    // The index is set by hand and the dialog is not shown, so ProcessOK meets the layer without
    // the show checks having turned it away.
    dialog->m_nLayerIndex = 2;
    EXPECT_EQ(dialog->ProcessOK(), 0);
    EXPECT_TRUE(m_Undo.m_aProtected.empty());
    EXPECT_EQ(Cells(2), before);
}

TEST_F(BlurDialogTest, ApplyWritesTheScriptLine)
{
    m_Script.m_nState = CScriptManagerFace::kRecording;
    CBlurDlg* dialog = Open(2);
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleControlValueChange(CBlurDlg::kRadiusSlider, 0.12f);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    ASSERT_EQ(m_Script.m_aLines.size(), 1u);
    // The script double's preamble comes first, then fields parted by tabs. The slider's 0.12 is
    // written as the radius 12, and Idx is the layer the dialog was opened on.
    EXPECT_EQ(m_Script.m_aLines[0],
              u"1.5\tEvent: Command\tCommandID: LayerAdjustment\tID: 0x00000002\tIdx: 2\tBlur Radius: 12");
}

TEST_F(BlurDialogTest, ReplayMatchesTheInteractiveApply)
{
    // The same stroke on layers 0 and 1: one blurred through the dialog,
    // the other by the recorded line.
    Paint(1, [](int32_t x, int32_t y) { return Stroke(0, x, y); });
    const std::vector<uint64_t> before = Cells(0);
    CBlurDlg* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleControlValueChange(CBlurDlg::kRadiusSlider, 0.12f);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    // The 2 is the blur's adjustment type and matches the ID in the line; the 1 is the layer and
    // matches Idx.
    EXPECT_EQ(Replay(1, 2, u"CommandID: LayerAdjustment\tID: 0x00000002\tIdx: 1\tBlur Radius: 12"), 0);
    ASSERT_EQ(m_Undo.m_aProtected.size(), 2u);
    EXPECT_EQ(m_Undo.m_aProtected[1].m_nIndex, 1);
    EXPECT_FLOAT_EQ(RecordedRadius(m_Undo.m_aProtected[1]), 12.0f);
    EXPECT_EQ(Cells(1), Cells(0));
    // Two untouched layers would also be equal, so the blur must be seen to have changed
    // something.
    EXPECT_NE(Cells(0), before);
}

TEST_F(BlurDialogTest, ARedoAppliesTheRecordedBytesWithoutProtectingAgain)
{
    // Layer 1 takes layer 0's stroke; one is blurred from the dialog, the
    // other by the bytes its undo record kept, as a redo sends them.
    Paint(1, [](int32_t x, int32_t y) { return Stroke(0, x, y); });
    CBlurDlg* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleControlValueChange(CBlurDlg::kRadiusSlider, 0.07f);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    ASSERT_EQ(m_Undo.m_aProtected.size(), 1u);
    std::vector<uint8_t> bytes = m_Undo.m_aProtected[0].m_aData;
    const int32_t layer = 1;
    // The record starts with the layer index, so overwriting the first four bytes sends the same
    // blur to layer 1.
    std::memcpy(bytes.data(), &layer, sizeof layer);
    EXPECT_EQ(gCCmdTarget::SetBackboneDataStatic(msgApplyBlur, bytes.data(), int64_t(bytes.size())), 0);
    // The protection is made before the apply message goes out, so the message itself adds none. A
    // redo that protected again would put a second record here.
    EXPECT_EQ(m_Undo.m_aProtected.size(), 1u);
    EXPECT_EQ(Cells(1), Cells(0));
    // Bytes of another length are not a blur's.
    const std::vector<uint64_t> before = Cells(1);
    // The value is the byte count, and 8 is not the 12 that a blur needs; the message is ignored
    // without an error.
    EXPECT_EQ(gCCmdTarget::SetBackboneDataStatic(msgApplyBlur, bytes.data(), 8), 0);
    EXPECT_EQ(Cells(1), before);
}

TEST_F(BlurDialogTest, ReplayLinesThatAdjustOrNot)
{
    CBlurDlg* dialog = MakeDialog();
    ASSERT_NE(dialog, nullptr);
    struct SCase
    {
        const char* name;
        int32_t layer;
        uint32_t type;
        const char16_t* line;
        float radius; // -1: nothing recorded
    };
    // A line without the radius key is still applied, with the radius 4 that matches the fresh
    // slider's 0.04, and spaces before a number are skipped. A bad layer index or another
    // adjustment type records nothing.
    const SCase cases[] = {
        {"no key", 0, 2, u"CommandID: LayerAdjustment\tID: 0x00000002\tIdx: 0", 4.0f},
        {"no index", -1, 2, u"CommandID: LayerAdjustment\tID: 0x00000002\tBlur Radius: 9", -1.0f},
        {"index past the layers", 7, 2, u"CommandID: LayerAdjustment\tID: 0x00000002\tIdx: 7\tBlur Radius: 9", -1.0f},
        {"colour adjustment", 0, 0, u"CommandID: LayerAdjustment\tID: 0x00000000\tIdx: 0\tBlur Radius: 9", -1.0f},
        {"noise", 0, 3, u"CommandID: LayerAdjustment\tID: 0x00000003\tIdx: 0\tBlur Radius: 9", -1.0f},
        {"spaced value", 0, 2, u"CommandID: LayerAdjustment\tID: 0x00000002\tIdx: 0\tBlur Radius:    2.5", 2.5f},
    };
    for (const SCase& c : cases)
    {
        // Emptied for each case, so that a size of 1 means this line and not an earlier one.
        m_Undo.m_aProtected.clear();
        const size_t alertsBefore = alerts.Shown().size();
        EXPECT_EQ(Replay(c.layer, c.type, c.line), 0) << c.name;
        if (c.radius < 0.0f)
        {
            EXPECT_TRUE(m_Undo.m_aProtected.empty()) << c.name;
        }
        else
        {
            ASSERT_EQ(m_Undo.m_aProtected.size(), 1u) << c.name;
            EXPECT_FLOAT_EQ(RecordedRadius(m_Undo.m_aProtected[0]), c.radius) << c.name;
        }
        // A line that cannot be used is passed over silently, so a running script is not stopped
        // by an alert.
        EXPECT_EQ(alerts.Shown().size(), alertsBefore) << c.name;
    }
    // Apply messages of the other dialogs' kinds are not the blur's.
    CBlurDlg::SParameters block;
    // The block names a layer that exists, so the message identifier is what makes the dialog
    // ignore it.
    block.m_nLayer = 0;
    const std::vector<uint64_t> before = Cells(0);
    for (const uint32_t id : {msgApplyColourAdjustment, msgApplyNoise})
        EXPECT_EQ(dialog->ProcessData(id, dialog, int64_t(reinterpret_cast<intptr_t>(&block)), 1), 0);
    EXPECT_EQ(Cells(0), before);
}

TEST_F(BlurDialogTest, ReplayWithASelectionChangesOnlyTheSelectedPart)
{
    // The dialog was last used on layer 2; the line names layer 0.
    CBlurDlg* dialog = Open(2);
    ASSERT_NE(dialog, nullptr);
    Press(dialog, 27);
    const gCRect selected(30, 20, 90, 60);
    // Set after the dialog has closed, so its first showing knew nothing of the selection and the
    // replay has to pick it up.
    Select(selected);
    const std::vector<uint64_t> before0 = Cells(0), before2 = Cells(2);
    EXPECT_EQ(Replay(0, 2, u"CommandID: LayerAdjustment\tID: 0x00000002\tIdx: 0\tBlur Radius: 6"), 0);
    const std::vector<uint64_t> after0 = Cells(0);
    EXPECT_EQ(Cells(2), before2);
    bool changedInside = false;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 120; ++x)
        {
            const size_t at = size_t(y * 120 + x);
            // Outside, each cell must be exactly as before, even right beside the edge. Inside,
            // one changed cell is enough, since a blur leaves evenly coloured areas as they are.
            if (selected.Contains(gCPoint(x, y)))
                changedInside = changedInside || after0[at] != before0[at];
            else
                EXPECT_EQ(after0[at], before0[at]) << x << "," << y;
        }
    EXPECT_TRUE(changedInside);
}

TEST_F(BlurDialogTest, HalfSelectedCellsMoveHalfWayBack)
{
    // Layers 0 and 1 hold the same stroke; layer 1 is blurred with nothing
    // selected, layer 0 with every cell at mask 0x8000.
    Paint(1, [](int32_t x, int32_t y) { return Stroke(0, x, y); });
    // The replay is broadcast to the dialogs on the list, so one must exist to hear it, though it
    // is never shown.
    ASSERT_NE(MakeDialog(), nullptr);
    EXPECT_EQ(Replay(1, 2, u"CommandID: LayerAdjustment\tID: 0x00000002\tIdx: 1\tBlur Radius: 3"), 0);
    // Layer 1 is blurred and read before the selection is set, so it holds the full blur to mix
    // from.
    const std::vector<uint64_t> blurred = Cells(1);
    const std::vector<uint64_t> original = Cells(0);
    Select(gCRect(0, 0, 120, 80), 0x8000);
    EXPECT_EQ(Replay(0, 2, u"CommandID: LayerAdjustment\tID: 0x00000002\tIdx: 0\tBlur Radius: 3"), 0);
    const std::vector<uint64_t> merged = Cells(0);
    int differing = 0;
    for (size_t k = 0; k < merged.size(); ++k)
    {
        CPaintCell adjusted, saved;
        adjusted.m_pxColour = CPixel(uint32_t(blurred[k] >> 32));
        saved.m_pxColour = CPixel(uint32_t(original[k] >> 32));
        // Cells packs the colour in the upper 32 bits and the second word in the lower; the height
        // is the low 16 bits of that word.
        saved.m_nHeight = uint16_t(original[k]);
        // The expected cell starts as the blurred one and moves 128 parts of 255 towards the
        // original, the weight that goes with mask 0x8000.
        adjusted.Lerp255(saved, 128);
        EXPECT_EQ(merged[k], uint64_t(adjusted.m_pxColour.Value()) << 32 | adjusted.SecondWord()) << k;
        // If the blur had changed nothing, any mix would match; the count guards against that.
        differing += blurred[k] != original[k];
    }
    EXPECT_GT(differing, 0);
}

TEST_F(BlurDialogTest, AnEmptySelectionAdjustsTheWholeCanvas)
{
    // A mask is present but selects no cell, and its extents are empty. The dialog takes that as
    // no selection, so it keeps no saved cells to mix back.
    Select(gCRect());
    auto* dialog = Open<CWatchedBlur>(0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_rcBounds, gCRect(0, 0, 120, 80));
    EXPECT_EQ(dialog->m_pSavedCells, nullptr);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    // The last entry is the final pass, as OK adjusts the layer after any preview work.
    ASSERT_FALSE(dialog->m_aRects.empty());
    EXPECT_EQ(dialog->m_aRects.back().m_rc, gCRect(0, 0, 120, 80));
    EXPECT_EQ(dialog->m_aRects.back().m_fPreview, 0);
}

TEST_F(BlurDialogTest, PreviewCropShrinksToASmallCanvas)
{
    CBlurDlg* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    // The preview shows 240 x 160; the painting is 120 x 80.
    EXPECT_EQ(dialog->m_rcSource, gCRect(0, 0, 120, 80));
}

// Uses a painting larger than the 200 pixel preview tiles, three columns by two rows of them, with
// a single layer.
class BlurTileTest : public BlurDialogTest
{
protected:
    void SetUp() override
    {
        // Calls the base fixture directly; the set-up of BlurDialogTest would first make the 120
        // by 80 painting.
        ASSERT_NO_FATAL_FAILURE(CAdjustmentFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(MakePainting(600, 400, 1, &Stroke));
    }
    static std::vector<gCRect> PreviewRects(const CWatchedBlur& dialog, size_t from)
    {
        std::vector<gCRect> found;
        // Starts at the caller's mark and drops final passes, which leaves the tiles in the order
        // they were worked out.
        for (size_t k = from; k < dialog.m_aRects.size(); ++k)
            if (dialog.m_aRects[k].m_fPreview)
                found.push_back(dialog.m_aRects[k].m_rc);
        return found;
    }
};

TEST_F(BlurTileTest, OnlyVisibleTilesBeforeOKAndTheWholeLayerAfter)
{
    // The view shows the top left 300 x 250 of the painting.
    m_Canvas.m_rcView = gCRect(0, 0, 300, 250);
    auto* dialog = Open<CWatchedBlur>(0);
    ASSERT_NE(dialog, nullptr);
    const size_t started = dialog->m_aRects.size();
    // Nothing until the controls have rested 200 ms.
    const uint32_t t0 = dialog->m_nLastStepTime;
    (void)dialog->PreviewStep(t0 + 199);
    EXPECT_EQ(dialog->m_aRects.size(), started);
    (void)dialog->PreviewStep(t0 + 200);
    EXPECT_EQ(dialog->m_aRects.size(), started + 1);
    // Then a tile per beat, no faster than every 5 ms.
    (void)dialog->PreviewStep(t0 + 204);
    EXPECT_EQ(dialog->m_aRects.size(), started + 1);
    RunPreview(dialog);
    const std::vector<gCRect> tiles = PreviewRects(*dialog, started);
    // Tiles are 200 square and keep their full size. A view 300 wide and 250 high reaches into
    // column 1 and row 1 but not to column 2, which starts at 400, so four tiles are due, row by
    // row.
    const std::vector<gCRect> expected = {gCRect(0, 0, 200, 200), gCRect(200, 0, 400, 200), gCRect(0, 200, 200, 400),
                                          gCRect(200, 200, 400, 400)};
    EXPECT_EQ(tiles, expected);
    // The work layer never stays in the list; the layer is unchanged.
    auto* layer = dynamic_cast<CLayer*>(m_Layers.Layer(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer, dialog->m_pWorkLayer.get());
    const std::vector<uint64_t> before = Cells(0);
    (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kOKID);
    EXPECT_EQ(dialog->m_aRects.back().m_rc, gCRect(0, 0, 600, 400));
    // Paint far outside the view was blurred too: the stroke's edge at
    // (500, 30).
    const std::vector<uint64_t> after = Cells(0);
    // Row 30 is the first black row, so a blur must mix white into it. Its column 500 lies beyond
    // the tiles that the preview worked on.
    EXPECT_NE(after[size_t(30 * 600 + 500)], before[size_t(30 * 600 + 500)]);
}

// Each tile is shown as it is worked out; lit, with the pixels its glint
// changes around it (five or six past the area the step rendered, held to
// the painting).
TEST_F(BlurTileTest, EachTileIsShownLitWithThePixelsItsGlintReaches)
{
    m_Canvas.m_rcView = gCRect(0, 0, 300, 250);
    struct SCase
    {
        int32_t m_fLit;
        std::vector<gCRect> m_aShown;
    };
    // Unlit, a tile ends one pixel further on: 200 to 400 is shown as 200 to 401. Lit, the same
    // tile runs from 193 to 406, while the painting's top stays at 0 and its bottom at 401.
    const SCase cases[] = {
        {0, {gCRect(0, 0, 201, 201), gCRect(200, 0, 401, 201), gCRect(0, 200, 201, 401), gCRect(200, 200, 401, 401)}},
        {1, {gCRect(0, 0, 206, 206), gCRect(193, 0, 406, 206), gCRect(0, 193, 206, 401), gCRect(193, 193, 406, 401)}},
    };
    for (const SCase& c : cases)
    {
        m_Renderer.m_fLightingEnabled = c.m_fLit;
        auto* dialog = Open<CWatchedBlur>(0);
        ASSERT_NE(dialog, nullptr);
        // Opening may invalidate areas of its own, so the list is emptied to leave only the tiles.
        m_Canvas.m_aInvalidated.clear();
        RunPreview(dialog);
        EXPECT_EQ(m_Canvas.m_aInvalidated, c.m_aShown) << c.m_fLit;
        (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kCancelID);
    }
}

// A press on the preview's thumbnail dragged by a few pixels: within 5 px
// the crop stays where it was, beyond it the crop follows; either way the
// preview is worked out again for the crop on release.
TEST_F(BlurTileTest, APreviewDragMovesTheCropOnlyBeyondFivePixels)
{
    const struct
    {
        gCPoint move;
        bool moves;
    } cases[] = {{gCPoint(3, 4), false}, {gCPoint(-5, 0), false}, {gCPoint(4, 4), true}, {gCPoint(0, -6), true}};
    // The distance is measured straight, not per axis: (3, 4) is exactly 5 and stays, while (4, 4)
    // is about 5.7 and moves although neither part exceeds 5.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.move.x << "," << c.move.y);
        auto* dialog = Open<CWatchedBlur>(0);
        ASSERT_NE(dialog, nullptr);
        CImWidget* preview = dialog->PreviewWidget();
        ASSERT_NE(preview, nullptr);
        const gCRect before = dialog->m_rcSource;
        // Desktop positions of the preview's middle and the moved point.
        gCPoint shift(0, 0);
        // Converting the desktop's origin gives the negative of the widget's desktop position, so
        // subtracting the result turns a local point into a desktop one.
        preview->DesktopToLocal(shift);
        const gCPoint press(preview->Width() / 2 - shift.x, preview->Height() / 2 - shift.y);
        const gCPoint moved(press.x + c.move.x, press.y + c.move.y);
        // The drag runs its own loop inside the call, so the cursor, the held button and the
        // coming moves must all be in place beforehand.
        app.m_ptCursor = press;
        app.m_fLButtonDown = 1;
        app.m_aScript = {moved, moved};
        const size_t started = dialog->m_aRects.size();
        CWidget* handled = nullptr;
        gCPoint point = press;
        EXPECT_EQ(CAdjustmentDlgBase::PreviewDragProc(dialog, preview, handled, point), 0);
        EXPECT_EQ(handled, preview);
        EXPECT_EQ(app.m_fLButtonDown, 0) << "the drag ran until the button was up";
        EXPECT_EQ(dialog->m_rcSource != before, c.moves);
        // A drag moves the crop without resizing it.
        EXPECT_EQ(dialog->m_rcSource.Width(), before.Width());
        EXPECT_EQ(dialog->m_rcSource.Height(), before.Height());
        ASSERT_GT(dialog->m_aRects.size(), started) << "the preview is worked out again";
        // The last rectangle worked out is the crop as it stands after the release, whether or not
        // it moved.
        EXPECT_EQ(dialog->m_aRects.back().m_rc, dialog->m_rcSource);
        EXPECT_EQ(dialog->m_aRects.back().m_fPreview, 1);
        (void)dialog->Hide(0, 1, CAdjustmentDlgBase::kCancelID);
    }
}

TEST_F(BlurTileTest, TheColumnPastAnExactWidthIsScannedAndSkipped)
{
    // 600 wide: the scan reaches column 3, which starts at the right edge.
    auto* dialog = Open<CWatchedBlur>(0);
    ASSERT_NE(dialog, nullptr);
    const size_t started = dialog->m_aRects.size();
    RunPreview(dialog);
    const std::vector<gCRect> tiles = PreviewRects(*dialog, started);
    // Column 3 would start at x 600, where the painting ends, so only columns 0 to 2 in two rows
    // give tiles.
    ASSERT_EQ(tiles.size(), 6u);
    for (const gCRect& tile : tiles)
        EXPECT_LE(tile.right, 600);
    // Row 2 starts at y 400, the bottom edge, and is passed over in the same way, so the scan
    // comes to rest at row 3.
    EXPECT_EQ(dialog->m_nTileRow, 3);
}

TEST_F(BlurTileTest, AStepOutOfMemoryIsSkippedAndTheNextTileFollows)
{
    auto* dialog = Open<CWatchedBlur>(0);
    ASSERT_NE(dialog, nullptr);
    CLayerBase* layer = m_Layers.Layer(0);
    const std::vector<uint32_t> composite = CompositePixels();
    // Set after opening, so that the opening's own preview work does not use up the failure.
    dialog->m_nFailures = 1;
    const uint32_t t0 = dialog->m_nLastStepTime;
    const size_t started = dialog->m_aRects.size();
    (void)dialog->PreviewStep(t0 + 200);
    // The list really held the work layer when memory ran out, so finding the old layer there
    // again shows that it was put back.
    EXPECT_TRUE(dialog->m_fListHeldWork);
    // The layer is back in the list, nothing was shown and the scan moved on.
    EXPECT_EQ(m_Layers.Layer(0), layer);
    EXPECT_EQ(CompositePixels(), composite);
    EXPECT_TRUE(m_Canvas.m_aInvalidated.empty());
    // Adjusting still works after the failure. This direct call is logged as a preview too and
    // becomes entry 1 below.
    EXPECT_EQ(dialog->AdjustLayerRect(gCRect(0, 0, 10, 10), 1), 0);
    (void)dialog->PreviewStep(t0 + 205);
    const std::vector<gCRect> tiles = PreviewRects(*dialog, started);
    ASSERT_GE(tiles.size(), 3u);
    EXPECT_EQ(tiles[0], gCRect(0, 0, 200, 200));
    // Entry 0 is the tile that failed and entry 1 the direct call, so entry 2 is the next step: it
    // takes the second tile and does not try the first again.
    EXPECT_EQ(tiles[2], gCRect(200, 0, 400, 200));
    EXPECT_EQ(m_Layers.Layer(0), layer);
}

TEST_F(BlurDialogTest, ARenderingOfAnotherSizeIsRefused)
{
    CBlurDlg* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    auto* layer = dynamic_cast<CLayer*>(m_Layers.Layer(0));
    // The layer is 120 by 80, so a rendering 60 wide cannot supply its pixels; the final pass and
    // the preview both answer 6.
    dialog->m_pRenderedLayer = std::make_unique<CImage>(60, 80);
    EXPECT_EQ(dialog->DoAdjustment(layer, layer, gCRect(0, 0, 50, 50), 0), 6);
    EXPECT_EQ(dialog->DoAdjustment(layer, layer, gCRect(0, 0, 50, 50), 1), 6);
}

TEST_F(BlurDialogTest, AFailedUndoProtectionAppliesNothing)
{
    m_Undo.m_nAdjustResult = 15;
    const std::vector<uint64_t> before = Cells(0);
    CBlurDlg* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    (void)dialog->HandleControlValueChange(CBlurDlg::kRadiusSlider, 0.1f);
    // The undo recorder's own code is handed back. The protection comes first, so its failure
    // stops the work before the apply message is sent, and the user gets one alert.
    EXPECT_EQ(dialog->DoPostHideOperations(CAdjustmentDlgBase::kOKID), 15);
    EXPECT_EQ(Cells(0), before);
    EXPECT_EQ(m_Backbone.CountOf(msgApplyBlur), 0);
    EXPECT_EQ(alerts.Shown().size(), 1u);
}

TEST_F(BlurDialogTest, ADialogWhoseLayerGoesClosesWithoutApplying)
{
    for (int way = 0; way < 2; ++way)
    {
        // The first turn deletes layer 1 of three, so the second opens on the layer that used to
        // be number 2.
        CBlurDlg* dialog = Open(1);
        ASSERT_NE(dialog, nullptr);
        RunPreview(dialog);
        // The work layer must exist here, or finding it gone below would say nothing about its
        // release.
        ASSERT_NE(dialog->m_pWorkLayer, nullptr);
        if (way == 0)
        {
            // The dialog is not told of the deletion; it finds out at its next preview step. In
            // the other turn a message announces that the painting is going.
            m_Layers.DeleteLayerNoUndo(1);
            (void)dialog->PreviewStep(dialog->m_nLastStepTime + 1000);
        }
        else
            EXPECT_EQ(dialog->ProcessData(msgNewDocumentPending, nullptr, 0, 1), 0);
        EXPECT_FALSE(dialog->Visible()) << way;
        EXPECT_EQ(dialog->m_pWorkLayer, nullptr) << way;
        EXPECT_EQ(dialog->m_pRenderedLayer, nullptr) << way;
        EXPECT_EQ(dialog->m_pSavedCells, nullptr) << way;
        (void)dialog->DoPostHideOperations(CAdjustmentDlgBase::kOKID);
    }
    // Each turn also asks for OK's closing work after the dialog has shut, and even that must
    // protect nothing.
    EXPECT_TRUE(m_Undo.m_aProtected.empty());
}
} // namespace blurdlgtest
