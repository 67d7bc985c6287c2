// Replaying clone source changes, layer adjustments, text layers and
// imported images: what each command asks of the clone brush, the layers
// and the interface, and the text blocks it reads from the script.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "CCanvas.h"
#include "CCloneBrush.h"
#include "CLayerBase.h"
#include "CLayerFactory.h"
#include "CProjectInfo.h"
#include "CTextLayer.h"
#include "ReplayTargetsTestSupport.h"

namespace
{
class CLayersCanvas : public CCanvas
{
public:
    using CCanvas::Render;
    long Render(gCRect&, long) override { return 0; }
};

// The start of a PSD: enough for it to be taken for an image.
void LayersWritePsd(const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out.write("8BPS\0\1\0\0\0\0\0\0\0\3\0\0\0\4\0\0\0\4\0\x8\0\3", 26);
}

class ReplayLayersTest : public ReplayTargetsTest
{
protected:
    ReplayLayersTest()
    {
        RegisterTextLayerMaker();
        EXPECT_EQ(m_Canvas.Initialise(), 0);
        CProjectInfo project(32, 24, nullptr);
        EXPECT_EQ(m_Canvas.CreateProject(&project), 0);
        m_Answers.m_pCanvas = &m_Canvas;
    }
    CLayerManager& Layers() { return m_Canvas.m_LayerManager; }
    // Paint layers up to the count, the last one fresh (its type unfixed).
    void Stack(long count)
    {
        while (Layers().m_aLayers.GetSize() < count)
            ASSERT_EQ(Layers().AddNewLayer(1, 0, CLayerBase::kLayerPaint, Layers().m_aLayers.GetSize(), 0), 0);
        for (long k = 0; k < count; ++k)
            Layers().Layer(k)->SetLayerTypeUnfixed(k == count - 1);
    }
    // The script of the lines opened, and the first line (the command)
    // read.
    void Script(const std::vector<std::string>& lines)
    {
        OpenForReading(m_Manager, WriteScript("text.txt", lines));
        ASSERT_EQ(m_Manager.ReadLine(), 0);
    }

    CLayersCanvas m_Canvas;
};

TEST_F(ReplayLayersTest, TheCloneSourceChangesOnlyOnTheCloneBrush)
{
    CCloneBrush clone;
    CFakeReferencePanel panel;
    m_UI.m_aReferencePanels = {&panel};
    m_Answers.m_pTool = &clone;
    struct SRow
    {
        const char16_t* m_pszText;
        bool m_fSourceSet;
        bool m_fFromPanel;
    };
    const SRow rows[] = {
        {u"CloneSourceChange", false, false},
        {u"CloneSourceChange SrcLoc: (3.4, 5.6) DstLoc: (7.5, -2.5) RefID: 0", true, true},
        // A panel that is not there leaves the canvas the source.
        {u"CloneSourceChange SrcLoc: (3, 5) RefID: 1", true, false},
        {u"CloneSourceChange SrcLoc: (3, 5)", true, false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(Text(T(row.m_pszText)));
        EXPECT_EQ(m_Manager.ProcessCloneSourceChange(T(row.m_pszText)), 0);
        EXPECT_EQ(clone.SourceSet(), row.m_fSourceSet);
        EXPECT_TRUE(clone.HasSourceObject());
        EXPECT_EQ(clone.m_fSourceIsReference, row.m_fFromPanel ? 1 : 0);
    }
    EXPECT_EQ(clone.m_ptDestination.x, CCloneBrush::kUnset);
    ASSERT_EQ(m_Manager.ProcessCloneSourceChange(T(u"CloneSourceChange SrcLoc: (1, 1) DstLoc: (7.5, -2.5)")), 0);
    EXPECT_EQ(clone.m_ptDestination.x, 8);
    EXPECT_EQ(clone.m_ptDestination.y, -3);

    // Another tool is left alone.
    CCloneBrush other;
    other.m_nType = 4901;
    m_Answers.m_pTool = &other;
    EXPECT_EQ(m_Manager.ProcessCloneSourceChange(T(u"CloneSourceChange SrcLoc: (3, 5)")), 0);
    EXPECT_FALSE(other.SourceSet());
}

TEST_F(ReplayLayersTest, AnAdjustmentGoesToTheInterfaceWithItsText)
{
    const gCString text = T(u"LayerAdjustment ID: 2 Idx: 3 Amount: 0.5");
    EXPECT_EQ(m_Manager.ProcessLayerAdjustment(text), 0);
    EXPECT_EQ(m_Manager.ProcessLayerAdjustment(T(u"LayerAdjustment")), 0);
    EXPECT_EQ(m_Manager.ProcessLayerAdjustment(T(u"LayerAdjustment ID: (")), 6);
    ASSERT_EQ(m_Answers.m_aAdjustments.size(), 2u);
    EXPECT_EQ(m_Answers.m_aAdjustments[0], (std::pair<int64_t, int64_t>{3, 2}));
    EXPECT_EQ(m_Answers.m_aAdjustmentTexts[0], &text);
    EXPECT_EQ(m_Answers.m_aAdjustments[1], (std::pair<int64_t, int64_t>{-1, 0xFFFFFFFF}));
}

TEST_F(ReplayLayersTest, AnAutomaticTextLayerGoesAboveTheLayerBelowItsIndex)
{
    struct SRow
    {
        const char16_t* m_pszText;
        long m_nActivated;
    };
    const SRow rows[] = {{u"TextLayerAutoAdded Idx: 3", 2}, {u"TextLayerAutoAdded Idx: 0", 0}, {u"TextLayerAutoAdded", 0}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(Text(T(row.m_pszText)));
        m_Answers.m_aActivated.clear();
        m_Backbone.m_aRequests.clear();
        EXPECT_EQ(m_Manager.ProcessTextLayerAutoAdded(T(row.m_pszText)), 0);
        EXPECT_EQ(m_Answers.m_aActivated, std::vector<long>{row.m_nActivated});
        const auto added = m_Backbone.RequestsOf(msgAddLayerOfType);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].m_nValue, 4);
    }
    // A refused activation adds nothing.
    m_Backbone.m_aAnswers[msgSetActiveLayer] = 6;
    m_Backbone.m_aRequests.clear();
    EXPECT_EQ(m_Manager.ProcessTextLayerAutoAdded(T(u"TextLayerAutoAdded Idx: 1")), 6);
    EXPECT_EQ(m_Backbone.CountOf(msgAddLayerOfType), 0);
}

TEST_F(ReplayLayersTest, TextBlocksEndAtTheFirstUnescapedBraceBelowTheirDepth)
{
    struct SRow
    {
        std::vector<std::string> m_aLines;
        std::string m_sRest;
        std::string m_sText;
    };
    const SRow rows[] = {
        {{"{\\rtf1 a \\} b", "c}} rest"}, " rest", "{\\rtf1 a \\} b\r\nc}"},
        // An escaped backslash escapes no brace.
        {{"{\\rtf1 a\\\\}} rest"}, " rest", "{\\rtf1 a\\\\}"},
        {{"{\\rtf1 \\{x}}"}, "", "{\\rtf1 \\{x}"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_aLines[0]);
        std::vector<std::string> lines = {"TextLayer Text: {"};
        lines.insert(lines.end(), row.m_aLines.begin(), row.m_aLines.end());
        CTargetsManager manager;
        OpenForReading(manager, WriteScript("block.txt", lines));
        ASSERT_EQ(manager.ReadLine(), 0);
        gCString rtf;
        ASSERT_EQ(manager.ReadReplayTextBlock(rtf), 0);
        EXPECT_EQ(Text(rtf), row.m_sText);
        EXPECT_EQ(Text(manager.m_csLine), row.m_sRest);
    }
    // A block the file ends inside is the reader's failure.
    CTargetsManager manager;
    OpenForReading(manager, WriteScript("open.txt", {"TextLayer Text: {", "{\\rtf1 a"}));
    ASSERT_EQ(manager.ReadLine(), 0);
    gCString rtf;
    EXPECT_EQ(manager.ReadReplayTextBlock(rtf), 4);
}

TEST_F(ReplayLayersTest, AFreshLayerBecomesTheTextLayerWithoutUndo)
{
    Stack(4);
    Script({"TextLayer Idx: 9 Loc: (4, 5) Text: {", "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0\\fs40 Hi}", "}"});
    CScriptManager::CTransformState::rGlobalScaleX = CScriptManager::CTransformState::rGlobalScaleY = 0.5f;
    ASSERT_EQ(m_Manager.ProcessTextLayer(m_Manager.m_csLine), 0);
    ASSERT_EQ(Layers().m_aLayers.GetSize(), 4);
    CLayerBase* layer = Layers().Layer(3);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->LayerType(), 4);
    auto* text = dynamic_cast<CTextLayer*>(layer);
    ASSERT_NE(text, nullptr);
    const CRichText& rich = text->m_Editor.RichText();
    EXPECT_EQ(Text(rich.m_csText).substr(0, 2), "Hi");
    ASSERT_GT(rich.m_aCharProps.GetSize(), 0);
    // 20 points at half the scale.
    EXPECT_FLOAT_EQ(rich.m_aCharProps[0].m_rSize, 10.0f);
    EXPECT_GE(m_UI.CountOf(msgCanvasRefresh), 1);
}

TEST_F(ReplayLayersTest, ATextLayerCommandThatCannotApplyLeavesTheStackAsItWas)
{
    Stack(2);
    // Layer 0 is a fixed paint layer: no text layer to write.
    Script({"TextLayer Idx: 0 Text: {", "{\\rtf1 Hi}", "}"});
    EXPECT_EQ(m_Manager.ProcessTextLayer(m_Manager.m_csLine), 6);
    EXPECT_EQ(Layers().Layer(0)->LayerType(), CLayerBase::kLayerPaint);
    // A text field that opens no block, and no text field at all.
    EXPECT_EQ(m_Manager.ProcessTextLayer(T(u"TextLayer Idx: 1 Text: Hi")), 6);
    EXPECT_EQ(m_Manager.ProcessTextLayer(T(u"TextLayer Idx: 1")), 0);
    EXPECT_TRUE(Layers().Layer(1)->IsLayerTypeUnfixed());
    // The text layer cannot be made in place of the fresh one: the fresh
    // layer comes back, and the stack keeps its size.
    {
        CScopedLayerMaker noText(CLayerBase::kLayerText, nullptr);
        Script({"TextLayer Idx: 1 Text: {", "{\\rtf1 Hi}", "}"});
        EXPECT_NE(m_Manager.ProcessTextLayer(m_Manager.m_csLine), 0);
        ASSERT_EQ(Layers().m_aLayers.GetSize(), 2);
        EXPECT_TRUE(Layers().Layer(1)->IsLayerTypeUnfixed());
        EXPECT_EQ(Layers().Layer(0)->LayerType(), CLayerBase::kLayerPaint);
    }
    m_Answers.m_pCanvas = nullptr;
    Script({"TextLayer Idx: 1 Text: {", "{\\rtf1 Hi}", "}"});
    EXPECT_EQ(m_Manager.ProcessTextLayer(m_Manager.m_csLine), 4);
    EXPECT_TRUE(Layers().Layer(1)->IsLayerTypeUnfixed());
}

TEST_F(ReplayLayersTest, AnImportedFileIsTriedWhereRecordedThenBesideTheScriptThenAsked)
{
    OpenForReading(m_Manager, WriteScript("play.txt", {"ImportLayer"}));
    LayersWritePsd(m_Folder / "beside.psd");
    const std::string missing = "/nonexistent-folder-of-the-test/beside.psd";
    const std::string fifo = (m_Folder / "pipe.psd").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct SRow
    {
        std::string m_sText;
        std::vector<long> m_aCommands;
        std::vector<long> m_aActivated;
    };
    const SRow rows[] = {
        // No index: layer 0, as a layer.
        {"ImportLayer Path: \"" + missing + "\"", {0xB2DFA1CB}, {0}},
        {"ImportLayer Idx: -1 Path: \"" + missing + "\"", {0xB2DFA1CC}, {}},
        // A pipe is no file to read; none is found beside the script.
        {"ImportLayer Idx: 2 Path: \"" + fifo + "\"", {0xB2DFA05F}, {2}},
        {"ImportLayer Idx: -1 Path: \"/nonexistent-folder-of-the-test/gone.psd\"", {0xB2DFA046}, {}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_sText);
        m_UI.m_aCommands.clear();
        m_Answers.m_aActivated.clear();
        const std::u16string text(row.m_sText.begin(), row.m_sText.end());
        EXPECT_EQ(m_Manager.ProcessLayerImport(gCString(text.c_str())), 0);
        std::vector<long> commands;
        for (const auto& c : m_UI.m_aCommands)
            commands.push_back(c.m_nId);
        EXPECT_EQ(commands, row.m_aCommands);
        EXPECT_EQ(m_Answers.m_aActivated, row.m_aActivated);
    }
    EXPECT_EQ(m_Manager.ProcessLayerImport(T(u"ImportLayer Path: \"\"")), 6);
}

TEST_F(ReplayLayersTest, AnInlineImageIsImportedAsALayerOrAPainting)
{
    // Without an image block nothing is asked; the name is the default.
    EXPECT_EQ(m_Manager.ProcessLayerImport(T(u"ImportLayer Idx: 1")), 0);
    EXPECT_TRUE(m_UI.m_aCommands.empty());
    EXPECT_EQ(m_Manager.ProcessLayerImport(T(u"ImportLayer Idx: 1 Image: x")), 6);
    ASSERT_EQ(m_Manager.ProcessLayerImport(T(u"ImportLayer Idx: 1 Name: \"Sky\" Image: {")), 0);
    EXPECT_EQ(Text(m_Manager.m_csBinaryCommand), "Layer Import Image");
    EXPECT_EQ(Text(m_Manager.m_csImportName), "Sky");
    EXPECT_EQ(m_Manager.m_nPaperLayer, 1);
    gCMemFile bytes;
    EXPECT_EQ(m_Manager.FinishLayerImport(bytes), 0);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_UI.m_aCommands[0].m_nId, 0xB2DFA1CB);
    EXPECT_EQ(m_Answers.m_aActivated, std::vector<long>{1});
    // As a new painting the bytes must be an image.
    m_Manager.m_nPaperLayer = -1;
    EXPECT_NE(m_Manager.FinishLayerImport(bytes), 0);
    EXPECT_TRUE(m_Manager.m_aPaintings.empty());
    // Exporting writes nothing.
    m_UI.m_aCommands.clear();
    EXPECT_EQ(m_Manager.ProcessLayerExport(T(u"ExportLayer Idx: 0 Path: \"/tmp/x.png\"")), 0);
    EXPECT_TRUE(m_UI.m_aCommands.empty());
}
} // namespace
