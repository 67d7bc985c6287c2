// A text layer in the document's stack: the messages the stack hands it and
// what becoming inactive does to its editing.
#include "CFakeScriptManager.h"
#include "CImNav.h"
#include "CLayerFactory.h"
#include "CRTFParser.h"
#include "MessageIds.h"
#include "TextLayerTestSupport.h"

namespace
{
// Gives the layer factory a function that makes a text layer, which AddLayerNoUndo in SetUp then
// relies on.
CLayerBase* MakeText()
{
    return new CTextLayer;
}
} // namespace

// Tests a text layer at index 1 of the canvas's own stack, reached by messages to the canvas. The
// member maker is constructed before SetUp runs, so the layer type is already known when the layer
// is added.
class CTextLayerStackTest : public CTextLayerFixture
{
protected:
    void SetUp() override
    {
        CTextLayerFixture::SetUp();
        ASSERT_EQ(canvas.m_LayerManager.AddLayerNoUndo(1, CLayerBase::kLayerText), 0);
        text = dynamic_cast<CTextLayer*>(canvas.m_LayerManager.Layer(1));
        ASSERT_NE(text, nullptr);
        // The layer is made active before editing starts, since a text layer that isn't active
        // gives up its editing.
        canvas.m_LayerManager.SetActiveLayer(1);
        ASSERT_EQ(text->m_Editor.CRichTextWidget::SetText(gCString("AB"), 1), 0);
        ASSERT_EQ(text->m_Editor.SetEditable(1), 0);
        ASSERT_EQ(text->m_Editor.SetCaretPos(2, 0), 0);
    }
    std::string Plain() { return std::string(text->m_Editor.m_rtText.m_csText.Ascii()); }

    CScopedLayerMaker maker{CLayerBase::kLayerText, &MakeText};
    CTextLayer* text = nullptr;
};

TEST_F(CTextLayerStackTest, KeysReachTheActiveTextLayerThroughTheCanvas)
{
    EXPECT_EQ(canvas.ProcessData(msgTextKey, nullptr, 'C', 1), 2);
    EXPECT_EQ(Plain(), "ABC");
}

TEST_F(CTextLayerStackTest, ChoosingAnotherToolOrStoppingEndsEditingButTheTextToolKeepsIt)
{
    const struct
    {
        uint32_t id;
        int64_t value;
        // The first tool value keeps editing on, as it is the text tool's; the other tool and the
        // stop message end it.
        long editable;
    } cases[] = {{msgSelectTool, 4919, 1}, {msgSelectTool, 4910, 0}, {msgStopTextEditing, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Editing is switched on in each row, so a row doesn't inherit the end of editing from the
        // one before it.
        ASSERT_EQ(text->m_Editor.SetEditable(1), 0);
        (void)canvas.ProcessData(c.id, nullptr, c.value, 1);
        EXPECT_EQ(text->TextEditable(), c.editable);
    }
}

TEST_F(CTextLayerStackTest, ATextLayerThatStopsBeingActiveStopsBeingEdited)
{
    canvas.m_LayerManager.SetActiveLayer(0);
    EXPECT_EQ(text->TextEditable(), 0);
}

TEST_F(CTextLayerStackTest, TheCanvasDrawsTheCaretOfTheEditedTextAfterCompositing)
{
    // The same area drawn with the caret hidden and shown differs only
    // where the caret is.
    CImage hidden, shown;
    // Both images go through the full canvas rendering, and only the caret's state changes between
    // them, so it alone can account for a difference.
    for (CImage* image : {&hidden, &shown})
    {
        ASSERT_EQ(image->SetSize(400, 200), 0);
        ASSERT_EQ(text->m_Editor.Caret(image == &shown, 1), 0);
        ASSERT_EQ(CCanvas::CanvasRenderProc(&canvas, m_pArea, gCRect(0, 0, 400, 200), image, 255),
                  0);
    }
    CImNav a(&hidden), b(&shown);
    long differ = 0;
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 400; ++x)
            differ += a.Row(y)[x].Value() != b.Row(y)[x].Value();
    EXPECT_GT(differ, 0);
    // A caret one or two pixels wide on a row 16 high changes at most 32 pixels. The limit of 40
    // would catch a selection or a redrawn text.
    EXPECT_LT(differ, 40);
}

TEST_F(CTextLayerStackTest, EndingEditingRecordsTheTextInTheScriptAndItsPlaybackSetsItBack)
{
    CFakeScriptManager script;
    script.m_nState = CScriptManagerFace::kRecording;
    // The script is attached just for the call that ends editing and detached right after it, so
    // the playback below isn't recorded in turn.
    backbone.m_pScript = &script;
    text->m_Editor.m_ptTextOrigin = gCRPoint(7, -3);
    text->m_Editor.m_rTextRotation = 0.5f;
    ASSERT_EQ(text->m_Editor.SetEditable(0), 0);
    backbone.m_pScript = nullptr;
    ASSERT_EQ(script.m_aTextLayers.size(), 1u);
    const auto& r = script.m_aTextLayers[0];
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(r.origin, gCRPoint(7, -3));
    EXPECT_FLOAT_EQ(r.rotation, 0.5f);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix of the recorded text.
    EXPECT_EQ(r.rtf.rfind("{\\rtf", 0), 0u);

    // Playing it back onto an emptied layer.
    ASSERT_EQ(text->Clear(), 0);
    CRichText back;
    CRTFParser parser;
    ASSERT_EQ(parser.ReadRTF(gCString(r.rtf.c_str()), back), 0);
    ASSERT_EQ(text->SetTextFromScript(back, r.origin, r.rotation), 0);
    EXPECT_EQ(Plain(), "AB");
    EXPECT_EQ(text->m_Editor.m_ptTextOrigin, gCRPoint(7, -3));
    EXPECT_FLOAT_EQ(text->m_Editor.m_rTextRotation, 0.5f);
}

TEST_F(CTextLayerStackTest, TheCanvasHeartbeatBlinksTheCaretOfTheEditedText)
{
    ASSERT_EQ(text->m_Editor.Caret(1, 1), 0);
    // At 400 ms the caret is in its off phase, which runs from 250 to 750, and sixteen heartbeats
    // are enough for one blink step to notice it.
    clock.AdvanceMilliSeconds(400);
    for (int k = 0; k < 16; ++k)
        ASSERT_EQ(CCanvas::HeartbeatProc(&canvas, m_pArea), 0);
    EXPECT_NE(text->m_Editor.m_nBlinkValue, 0);
}
