#pragma once
// A script manager playing strokes onto a real document canvas: the canvas
// among backbone and interface doubles, real tools made current through the
// backbone, and an undo double that shows the stroke's protection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CCanvas.h"
#include "CFakeBackbone.h"
#include "CFakeCursorManager.h"
#include "CFakeRenderer.h"
#include "CLayer.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CRecordingUndoRecorder.h"
#include "CToolBase.h"
#include "ScriptLanguageTestSupport.h"

// The canvas draws nothing on screen in tests.
class CReplayCanvas : public CCanvas
{
public:
    using CCanvas::Render;
    long Render(gCRect&, long) override { return 0; }
};

// The backbone double that also names the current tool (msgCurrentTool)
// and keeps every tool setting it is asked to set.
class CReplayBackbone : public CFakeBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgCurrentTool && !flag && value)
        {
            Record(id, data, value, flag);
            *reinterpret_cast<CToolBase**>(value) = m_pCurrentTool;
            return 0;
        }
        if (id == msgToolProperty && flag && value)
        {
            Record(id, data, value, flag);
            m_aToolSettings.push_back(*reinterpret_cast<const CToolBase::SPropertyValue*>(value));
            return 0;
        }
        return CFakeBackbone::ProcessData(id, data, value, flag);
    }
    CToolBase* m_pCurrentTool = nullptr;
    std::vector<CToolBase::SPropertyValue> m_aToolSettings;
};

// The manager with its stroke replay open to the tests.
// A finished recording is saved to m_Chosen.
class CReplayManager : public CLanguageManager
{
public:
    using CScriptManager::ProcessEventStroke;
    long ChooseScriptFile(gCFRef& target, const gCString&) override
    {
        target = gCFRef(gCString(m_Chosen.u16string().c_str()));
        return 0;
    }
    std::filesystem::path m_Chosen;
};

class StrokeReplayTest : public ScriptLanguageTest
{
public:
    StrokeReplayTest() : m_ScopedSpine(&m_Spine)
    {
        m_Spine.m_pCanvas = &m_Canvas;
        m_Spine.m_pForward = &m_Canvas;
        m_Spine.m_pRenderer = &m_Renderer;
        m_Spine.m_pUndo = &m_Undo;
        m_Spine.m_pScript = &m_Manager;
        m_Spine.SetCurrentColour(CPixel(0xFF204080u));
        m_UI.m_pCursorManager = &m_Cursors;
        CToolBase::CreateGaussLut();
        EXPECT_EQ(m_Canvas.Initialise(), 0);
    }

    // A fresh document of the size on the canvas.
    void NewPainting(int32_t width, int32_t height)
    {
        CProjectInfo project(width, height, nullptr);
        ASSERT_EQ(m_Canvas.CreateProject(&project), 0);
        m_nWidth = width;
        m_nHeight = height;
    }

    // The tool, set up, made the current one.
    template <class T> T& Use(T& tool)
    {
        tool.InitializeTool();
        m_Spine.m_pCurrentTool = &tool;
        m_Spine.m_pTool = &tool;
        return tool;
    }

    CLayer* ActiveLayer() { return dynamic_cast<CLayer*>(m_Canvas.m_LayerManager.ActiveLayer()); }

    // Every cell of the active layer as its two words.
    std::vector<uint64_t> Cells()
    {
        std::vector<uint64_t> out;
        CPaintCellNav nav(&ActiveLayer()->PaintCellMap(), nullptr);
        for (int32_t y = 0; y < m_nHeight; ++y)
            for (int32_t x = 0; x < m_nWidth; ++x)
            {
                const CPaintCell* c = nav.GetRandomCell(x, y);
                out.push_back(c ? uint64_t(c->m_pxColour.Value()) << 32 | c->SecondWord() : 0);
            }
        return out;
    }
    long PaintedCells()
    {
        long n = 0;
        for (uint64_t cell : Cells())
            n += cell != 0;
        return n;
    }
    long CountOf(const char* name) const
    {
        long n = 0;
        for (const auto& r : m_Undo.m_aRecords)
            n += r.m_sName == name;
        return n;
    }

    CFakeRenderer m_Renderer;
    CRecordingUndoRecorder m_Undo;
    CFakeCursorManager m_Cursors;
    CReplayCanvas m_Canvas;
    CReplayBackbone m_Spine;
    CScopedBackboneModule m_ScopedSpine;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    CProjectInfo m_Project;
    // Last, so that it goes first: a stroke it holds ends on the canvas.
    CReplayManager m_Manager;
};
