#pragma once
// A script manager replaying layer and sticker commands onto a real layer
// stack with a real undo history: a canvas double that names the stack and
// the painting's size, a backbone double that gives the canvas, the
// renderer and the history and hands the layer commands on to the stack,
// and layers that log every transform they are given (paint layers, and the
// text and sticker layer doubles).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CDynamicTransformInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CFakeStickerLayer.h"
#include "CFakeTextLayer.h"
#include "CLayer.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CScriptManager.h"
#include "CStickerDropInfo.h"
#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "gCFolderRef.h"

namespace layerreplaytest
{
// One transform a layer was given: the layer's name, the record, the flag.
struct STransformSeen
{
    std::string m_sLayer;
    CDynamicTransformInfo m_Info;
    long m_nFlag = 0;
};
inline std::vector<STransformSeen>& TransformsSeen()
{
    static std::vector<STransformSeen> seen;
    return seen;
}

inline std::string Text(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += text[k] < 0x80 ? char(text[k]) : '?';
    return out;
}

// A layer of the base's kind that logs its transforms, then applies them.
template <class TBase> class CLoggingLayer : public TBase
{
public:
    long Transform(const CDynamicTransformInfo& info, const gCPoint& size, long flag) override
    {
        TransformsSeen().push_back({Text(this->LayerName()), info, flag});
        return TBase::Transform(info, size, flag);
    }
    static CLayerBase* Make() { return new CLoggingLayer<TBase>(); }
    void SetOrigin(const gCRPoint& origin) { this->m_ptOrigin = origin; }
};

// A cell whose fields depend on its place and the seed.
inline CPaintCell Pattern(int32_t x, int32_t y, int32_t seed)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(255, uint32_t(x * 9 + seed) & 255, uint32_t(y * 5 + seed) & 255, uint32_t(x * y) & 255);
    cell.m_nHeight = uint16_t(x * 7 + y * 131 + seed);
    cell.m_nMetal = uint8_t(x ^ y ^ seed);
    return cell;
}

// The backbone double that answers the canvas request as the backbone does
// and keeps a copy of every sticker placement it is asked for.
class CLayerReplayBackbone : public CFakeBackbone
{
public:
    static constexpr uint32_t kMsgDropSticker = 0xFF0010F3u;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == kMsgDropSticker && flag && value)
            m_aDrops.push_back(*reinterpret_cast<const CStickerDropInfo*>(value));
        if (id == msgGetCanvas && !flag && value && !m_aAnswers.count(id))
        {
            Record(id, data, value, flag);
            if (m_fCanvasShown)
                *reinterpret_cast<CCanvasFace**>(value) = m_pCanvas;
            return 0;
        }
        return CFakeBackbone::ProcessData(id, data, value, flag);
    }
    bool m_fCanvasShown = true;
    std::vector<CStickerDropInfo> m_aDrops;
};

// The manager with its command line parser open to the tests.
class CLayerReplayManager : public CScriptManager
{
public:
    using CScriptManager::ProccessEventCommand;
    // The line as the interpreter hands it over, parsed and dispatched.
    long PlayLine(const std::string& line)
    {
        m_csLine = gCString(line.c_str());
        return ProccessEventCommand();
    }
};

class LayerReplayTest : public ::testing::Test
{
protected:
    static constexpr int32_t kSide = 16;

    LayerReplayTest()
    {
        TransformsSeen().clear();
        gCFolderRef folder;
        EXPECT_EQ(folder.SetReference(CTempFolder::Text(m_Folder.Native("scratch"))), 0);
        m_Backbone.m_ScratchDirectory = folder;
        m_Backbone.m_pUndo = m_pUndo.get();
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pForward = &m_Layers;
        m_Canvas.m_nWidth = kSide;
        m_Canvas.m_nHeight = kSide;
        m_Canvas.m_pLayerManager = &m_Layers;
        m_Canvas.m_fMakesDocuments = 1;
        m_Layers.m_pCanvas = &m_Canvas;
        EXPECT_EQ(m_pUndo->Initialise(kSide, kSide, &m_Canvas), 0);
    }
    ~LayerReplayTest() override { TransformsSeen().clear(); }

    // An empty stack with a fresh history, nothing logged.
    void Restart()
    {
        m_pUndo = std::make_unique<CVTLUndoManager>();
        m_Backbone.m_pUndo = m_pUndo.get();
        ASSERT_EQ(m_pUndo->Initialise(kSide, kSide, &m_Canvas), 0);
        for (long i = m_Layers.m_aLayers.GetSize() - 1; i >= 0; --i)
            delete m_Layers.m_aLayers[i];
        m_Layers.m_aLayers.RemoveAll();
        m_Layers.m_nActiveLayer = 0;
        TransformsSeen().clear();
        m_Backbone.m_aRequests.clear();
    }

    // The stack, bottom first, one letter an entry: P a paint layer painted
    // with its index as seed, T a text layer, S a sticker layer, H an open
    // group header, M a group's end marker. Each is named by its letter and
    // index.
    void Build(const std::string& kinds)
    {
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            long type = CLayerBase::kLayerPaint;
            switch (kinds[i])
            {
            case 'T': type = CLayerBase::kLayerText; break;
            case 'S': type = CLayerBase::kLayerSticker; break;
            case 'H': type = CLayerBase::kLayerGroupOpen; break;
            case 'M': type = CLayerBase::kLayerGroupEnd; break;
            default: break;
            }
            CLayerBase* layer = CLayerFactory::MakeLayer(type);
            ASSERT_NE(layer, nullptr);
            ASSERT_EQ(layer->SetSize(kSide, kSide), 0);
            layer->SetLayerType(type);
            if (type == CLayerBase::kLayerGroupOpen)
                layer->SetLayerBlendMode(CLayerBase::kBlendPassThrough);
            layer->SetLayerName(gCString((std::string(1, kinds[i]) + std::to_string(i)).c_str()));
            if (auto* paint = dynamic_cast<CLayer*>(layer))
            {
                CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
                for (int32_t y = 0; y < kSide; ++y)
                    for (int32_t x = 0; x < kSide; ++x)
                    {
                        const CPaintCell cell = Pattern(x, y, int32_t(i + 1));
                        nav.SetRandomCell(x, y, &cell);
                    }
            }
            ASSERT_EQ(m_Layers.m_aLayers.Add(layer), 0);
        }
        m_Layers.RebuildLayerGroupInfo();
        m_Backbone.m_aRequests.clear();
    }

    // The names of the layers given a transform, in order.
    static std::string Transformed()
    {
        std::string names;
        for (const STransformSeen& seen : TransformsSeen())
            names += (names.empty() ? "" : " ") + seen.m_sLayer;
        return names;
    }

    // One layer's name, type and cells.
    std::string LayerState(long index) const
    {
        CLayerBase* layer = m_Layers.Layer(index);
        if (!layer)
            return "none";
        std::string state = Text(layer->LayerName()) + ":" + std::to_string(layer->LayerType()) + ":";
        if (auto* paint = dynamic_cast<CLayer*>(layer))
        {
            CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = 0; x < kSide; ++x)
                {
                    const CPaintCell* c = nav.GetRandomCell(x, y);
                    state += c ? std::to_string(c->m_pxColour.Value()) + "/" + std::to_string(c->m_nHeight) + "," : "-,";
                }
        }
        return state;
    }
    // Every layer's: what undo must bring back.
    std::string State() const
    {
        std::string state;
        for (long i = 0; i < m_Layers.m_aLayers.GetSize(); ++i)
            state += LayerState(i) + " ";
        return state;
    }

    // The command's text as the dispatch hands it on.
    static gCString Command(const std::string& text) { return gCString(text.c_str()); }

    CTempFolder m_Folder;
    CAppDouble m_App;
    CRecordingModule m_UI;
    CLayerReplayBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
    CScopedLayerMaker m_PaintMaker{CLayerBase::kLayerPaint, &CLoggingLayer<CLayer>::Make};
    CScopedLayerMaker m_TextMaker{CLayerBase::kLayerText, &CLoggingLayer<CFakeTextLayer>::Make};
    CScopedLayerMaker m_StickerMaker{CLayerBase::kLayerSticker, &CLoggingLayer<CFakeStickerLayer>::Make};
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CLayerManager m_Layers;
    std::unique_ptr<CVTLUndoManager> m_pUndo = std::make_unique<CVTLUndoManager>();
    CLayerReplayManager m_Manager;
};
} // namespace layerreplaytest
