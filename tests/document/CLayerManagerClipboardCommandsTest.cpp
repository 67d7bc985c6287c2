#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeTextLayer.h"
#include "CHeadlessClipboardService.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "CRichTextFace.h"
#include "LayerClipboardTestSupport.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerclipboardcommandstest
{
constexpr long P = CLayerBase::kLayerPaint;
constexpr long T = CLayerBase::kLayerText;
constexpr uint32_t kCopy = 0xFF00101E;
constexpr uint32_t kPaste = 0xFF00101F;
constexpr uint32_t kCanPaste = 0xFF001023;
constexpr uint32_t kCut = 0xFF00102E;
constexpr uint32_t kEraseSelection = 0xFF00102F;

// The rich text's answer as the test sets it.
class CFakeRichText : public CRichTextFace
{
public:
    // Reads the field on every call, so a test can change the answer between two commands.
    long CanPaste() override { return m_fText; }
    long m_fText = 0;
};

// A 16 × 16 document on a canvas with a recording undo manager, a
// clipboard in memory and the rich text's answer installed.
class LayerClipboardCommandsTest : public testing::Test
{
protected:
    // Both installs replace something global, so the previous pointers are kept for the
    // destructor. Without that, later tests would reach a clipboard and a text face that died with
    // this fixture.
    LayerClipboardCommandsTest()
    {
        m_Canvas.m_nWidth = 16;
        m_Canvas.m_nHeight = 16;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pUndo = &m_Undo;
        m_Manager.m_pCanvas = &m_Canvas;
        m_pPreviousClipboard = CClipboardService::Install(&m_Clipboard);
        m_pPreviousText = CRichTextFace::m_pInstalled;
        CRichTextFace::m_pInstalled = &m_Text;
    }
    ~LayerClipboardCommandsTest() override
    {
        CClipboardService::Install(m_pPreviousClipboard);
        CRichTextFace::m_pInstalled = m_pPreviousText;
    }

    // Appends the layers in the order given, so the position in the list is the layer's index.
    // Requests recorded while building are dropped and the tests' counts start at zero. The undo
    // recorder is not cleared: one test reads its first event, so the building must leave it
    // empty.
    void Build(const std::vector<long>& types)
    {
        for (long type : types)
            ASSERT_EQ(m_Manager.AddLayerNoUndo(m_Manager.m_aLayers.GetSize(), type), 0);
        m_Manager.RebuildLayerGroupInfo();
        m_Backbone.m_aRequests.clear();
        m_UI.m_aRequests.clear();
    }
    void Put(long index, int32_t x, int32_t y, uint32_t colour)
    {
        layerclipboardtest::PutColour(m_Manager, index, x, y, colour);
    }
    uint32_t ColourAt(long index, int32_t x, int32_t y) { return layerclipboardtest::ColourAt(m_Manager, index, x, y); }
    // Everything selected.
    void SelectAll() { layerclipboardtest::Select(m_Mask, m_Canvas, 16, gCRect(0, 0, 16, 16)); }
    bool Offers(const std::string& type) const { return layerclipboardtest::Offers(m_Clipboard, type); }
    // Gives null for a layer of another kind, which lets a test check that a paint layer has
    // become a text layer.
    CFakeTextLayer* TextAt(long index) { return dynamic_cast<CFakeTextLayer*>(m_Manager.Layer(index)); }
    // The value depends on the command: copy, cut and erase take a layer index, and the paste
    // question takes the address of its answer. Paste goes by the active layer instead, so the
    // tests pass 0 even when layer 1 is the target.
    long Set(uint32_t id, int64_t value) { return m_Manager.ProcessData(id, &m_UI, value, 1); }
    static int64_t Ptr(const void* p) { return int64_t(reinterpret_cast<intptr_t>(p)); }

    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    CFakeCanvas m_Canvas;
    CRecordingUndoRecorder m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    // Text layers have to be made as CFakeTextLayer for TextAt's cast to succeed.
    CScopedFakeTextMaker m_Texts;
    CHeadlessClipboardService m_Clipboard;
    CFakeRichText m_Text;
    CClipboardService* m_pPreviousClipboard = nullptr;
    CRichTextFace* m_pPreviousText = nullptr;
    CImage16 m_Mask;
    // Declared last and so destroyed first, while the backbone, UI module and canvas it worked
    // with still exist.
    CLayerManager m_Manager;
};

TEST_F(LayerClipboardCommandsTest, CopyAndCutOfAnEditedTextLayerStayWithTheText)
{
    Build({P, T});
    Put(0, 2, 2, 0xFF112233u);
    TextAt(1)->SetTextEditable(1);
    // A value nothing else here returns, so getting 41 back shows that the text layer's own result
    // is passed on.
    TextAt(1)->m_nClipboardResult = 41;
    EXPECT_EQ(Set(kCopy, 1), 41);
    EXPECT_EQ(Set(kCut, 1), 41);
    EXPECT_EQ(TextAt(1)->m_nCopies, 1);
    EXPECT_EQ(TextAt(1)->m_nCuts, 1);
    EXPECT_EQ(m_Clipboard.PutCount(), 0);

    // At rest the text layer is copied as a layer.
    TextAt(1)->SetTextEditable(0);
    Put(1, 4, 4, 0xFF445566u);
    EXPECT_EQ(Set(kCopy, 1), 0);
    // Still 1 from the first copy: the text layer was not asked again.
    EXPECT_EQ(TextAt(1)->m_nCopies, 1);
    EXPECT_TRUE(Offers(CLayerManager::kLayerClipboardType));
}

TEST_F(LayerClipboardCommandsTest, CutCopiesFirstThenErasesAndEveryPaintLockRefuses)
{
    struct Case
    {
        const char* name;
        // The setters are held as member pointers, so that each lock is tried with both commands.
        void (CLayerBase::*set)(long);
    } locks[] = {
        {"lock all", &CLayerBase::SetLayerLockAll},
        {"preserve pixels", &CLayerBase::SetPreservePixels},
    };
    Build({P});
    Put(0, 2, 2, 0xFF112233u);
    // Erasing without a selection does nothing, so one is made here to leave the lock as the only
    // thing in the way.
    SelectAll();
    // The refusal is asked of the UI module, and its answer becomes the command's return value.
    m_UI.m_aAnswers[msgLayerLocked] = 33;
    for (uint32_t id : {kCut, kEraseSelection})
        for (const Case& c : locks)
        {
            SCOPED_TRACE(c.name);
            (m_Manager.Layer(0)->*c.set)(1);
            EXPECT_EQ(Set(id, 0), 33);
            (m_Manager.Layer(0)->*c.set)(0);
        }
    // Two of the refused commands were cuts, so a count of 0 shows that the lock is checked before
    // anything is copied.
    EXPECT_EQ(m_Clipboard.PutCount(), 0);
    EXPECT_EQ(ColourAt(0, 2, 2), 0xFF112233u);

    ASSERT_EQ(Set(kCut, 0), 0);
    EXPECT_TRUE(Offers(CLayerManager::kLayerClipboardType));
    // Only the alpha byte is compared; the colour left in an erased cell is not fixed here.
    EXPECT_EQ(ColourAt(0, 2, 2) >> 24, 0u);

    // Pasting what was cut brings the paint back as a layer of its own.
    ASSERT_EQ(Set(kPaste, 0), 0);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 2);
    EXPECT_EQ(ColourAt(1, 2, 2), 0xFF112233u);
}

TEST_F(LayerClipboardCommandsTest, ErasingTheSelectionCopiesNothingAndNeedsASelection)
{
    Build({P, T});
    Put(0, 2, 2, 0xFF112233u);
    // Offer places content without counting as a put, so the PutCount of 0 below speaks for the
    // commands alone.
    m_Clipboard.Offer("text/plain", "kept");
    // Without a selection nothing happens, not even the clear command.
    EXPECT_EQ(Set(kEraseSelection, 0), 0);
    EXPECT_EQ(ColourAt(0, 2, 2), 0xFF112233u);
    EXPECT_EQ(m_Backbone.CountOf(msgClearLayerCommand), 0);

    SelectAll();
    // A text layer keeps its cells.
    Put(1, 3, 3, 0xFF445566u);
    EXPECT_EQ(Set(kEraseSelection, 1), 0);
    EXPECT_EQ(ColourAt(1, 3, 3), 0xFF445566u);

    EXPECT_EQ(Set(kEraseSelection, 0), 0);
    EXPECT_EQ(ColourAt(0, 2, 2) >> 24, 0u);
    EXPECT_EQ(m_Clipboard.PutCount(), 0);
    ASSERT_EQ(m_Clipboard.Flavours().size(), 1u);
    EXPECT_EQ(m_Clipboard.Flavours()[0].sType, "text/plain");
}

TEST_F(LayerClipboardCommandsTest, CanPasteAnswersThroughTheRecordAndAsksTheTextWhileEditing)
{
    Build({P, T});
    m_Manager.SetActiveLayer(0);
    // The content is no real PNG, yet the answer is 1: the question is settled by the type on
    // offer, without decoding the bytes.
    m_Clipboard.Offer("image/png", "x");
    // The answer is 32 bits, as the menu asks it: the word after it stays.
    struct
    {
        // Starts at -1, which is neither answer, so a command that wrote nothing would be noticed.
        int32_t answer = -1;
        int32_t after = 7;
    } asked;
    ASSERT_EQ(Set(kCanPaste, Ptr(&asked.answer)), 0);
    EXPECT_EQ(asked.answer, 1);
    EXPECT_EQ(asked.after, 7);
    EXPECT_EQ(Set(kCanPaste, 0), 0) << "a null record is left alone";

    // An edited text layer pastes only text, whatever else is there.
    m_Manager.SetActiveLayer(1);
    TextAt(1)->SetTextEditable(1);
    ASSERT_EQ(Set(kCanPaste, Ptr(&asked.answer)), 0);
    // The image is still on the clipboard, but the rich text has answered 0 and its word decides
    // while the text is edited.
    EXPECT_EQ(asked.answer, 0);
    m_Text.m_fText = 1;
    ASSERT_EQ(Set(kCanPaste, Ptr(&asked.answer)), 0);
    EXPECT_EQ(asked.answer, 1);
    EXPECT_EQ(asked.after, 7);
}

TEST_F(LayerClipboardCommandsTest, TextGoesIntoTheEditedTextLayer)
{
    Build({P, T});
    m_Manager.SetActiveLayer(1);
    TextAt(1)->SetTextEditable(1);
    TextAt(1)->m_nClipboardResult = 17;
    m_Text.m_fText = 1;
    EXPECT_EQ(Set(kPaste, 0), 17);
    EXPECT_EQ(TextAt(1)->m_nPastes, 1);
    // The words went into the existing layer, so no third one appears.
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 2);
}

TEST_F(LayerClipboardCommandsTest, TextTurnsAnUntypedLayerIntoATextLayerInItsPlace)
{
    Build({P, P, P});
    m_Manager.Layer(1)->SetLayerTypeUnfixed(1);
    m_Manager.SetActiveLayer(1);
    m_Text.m_fText = 1;
    // Selecting the tool comes with the paste, and the backbone's answer to that request is what
    // the command returns.
    m_Backbone.m_aAnswers[msgSelectTool] = 9;
    EXPECT_EQ(Set(kPaste, 0), 9);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 3);
    // Looked up only after the paste, because the layer at index 1 is now a different object from
    // the paint layer set up above.
    CFakeTextLayer* text = TextAt(1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(m_Manager.m_nActiveLayer, 1);
    EXPECT_EQ(text->IsLayerTypeUnfixed(), 0);
    EXPECT_EQ(text->TextEditable(), 1);
    EXPECT_EQ(text->m_nPastes, 1);
    ASSERT_FALSE(m_Undo.m_aEvents.empty());
    // The first event recorded is the one for index 1, the layer that is replaced.
    EXPECT_EQ(m_Undo.m_aEvents[0].m_sName, "ProtectLayerExUndefined");
    EXPECT_EQ(m_Undo.m_aEvents[0].m_nIndex, 1);
    ASSERT_EQ(m_Backbone.CountOf(msgSelectTool), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgSelectTool)[0].m_nValue, 4919);
    EXPECT_EQ(m_UI.CountOf(msgCanvasRefresh), 1);
}

TEST_F(LayerClipboardCommandsTest, TextOverALockedOrTypedLayerIsRefusedOrPastedAsALayer)
{
    Build({P});
    m_Text.m_fText = 1;
    // Words are the only thing offered, so a paste that looks for a layer or an image comes away
    // empty.
    m_Clipboard.Offer("text/plain", "words");
    m_UI.m_aAnswers[msgLayerLocked] = 33;
    m_Manager.Layer(0)->SetPreservePixels(1);
    EXPECT_EQ(Set(kPaste, 0), 33);
    m_Manager.Layer(0)->SetPreservePixels(0);

    // A layer a tool has typed gets no text: the layer paste finds nothing.
    EXPECT_EQ(Set(kPaste, 0), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(m_Manager.Layer(0)->LayerType(), P);
    // Exactly one message for two pastes: the locked one stopped before it looked at the
    // clipboard's layers.
    EXPECT_EQ(m_UI.CountOf(msgNothingToCopy), 1);
    EXPECT_EQ(m_Backbone.CountOf(msgSelectTool), 0);
}
} // namespace layermanagerclipboardcommandstest
