// Text pasted through the layer commands lands in a real text layer: the
// untyped first layer of a new painting becomes one holding the text, and an
// edited text layer takes the text at its caret.
#include <string>

#include "CLayerManager.h"
#include "MessageIds.h"
#include "TextLayerTestSupport.h"

class CLayerManagerTextPasteTest : public CTextLayerFixture
{
protected:
    long Paste() { return canvas.m_LayerManager.ProcessData(0xFF00101F, nullptr, 0, 1); }
    CTextLayer* ActiveText() { return dynamic_cast<CTextLayer*>(canvas.m_LayerManager.ActiveLayer()); }
};

TEST_F(CLayerManagerTextPasteTest, TextTurnsTheUntypedFirstLayerIntoATextLayerHoldingIt)
{
    RegisterTextLayerMaker();
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.GetSize(), 1);
    ASSERT_EQ(canvas.m_LayerManager.Layer(0)->IsLayerTypeUnfixed(), 1);
    clipboard.Offer("text/plain", "Hello");
    ASSERT_EQ(Paste(), 0);
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.GetSize(), 1);
    CTextLayer* text = ActiveText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->m_Editor.m_rtText.m_csText.Ascii()), "Hello");
    EXPECT_EQ(text->TextEditable(), 1);
    EXPECT_EQ(text->IsLayerTypeUnfixed(), 0);
    ASSERT_EQ(backbone.CountOf(msgSelectTool), 1);
    EXPECT_EQ(backbone.RequestsOf(msgSelectTool)[0].m_nValue, 4919);

    // Being edited, the layer takes more text where its caret stands.
    clipboard.Clear();
    clipboard.Offer("text/plain", "+world");
    ASSERT_EQ(text->m_Editor.SetCaretPos(5, 0), 0);
    ASSERT_EQ(Paste(), 0);
    EXPECT_EQ(std::string(ActiveText()->m_Editor.m_rtText.m_csText.Ascii()), "Hello+world");
    EXPECT_EQ(canvas.m_LayerManager.m_aLayers.GetSize(), 1);
}
