#pragma once
// The doubles a painting file is written from and read into: the backbone
// double registered as the backbone module, with its canvas double making
// documents in a real layer manager as the canvas does, the backbone's
// project, two tools (oil brush and pencil, the pencil current, an empty
// store slot between them), a renderer, a script manager, the undo double
// that names spill files, and a recording interface module. The settings the
// painting file carries are stored in the backbone at their defaults.
#include <cstdint>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CFakeScriptManager.h"
#include "CFakeTool.h"
#include "CFakeUIManager.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"
#include "MessageIds.h"
#include "gCPoint.h"

class CPaintingDoubles
{
public:
    struct SHls
    {
        float h = 0.0f, l = 0.0f, s = 0.0f;
    };

    CPaintingDoubles()
    {
        m_Canvas.m_pLayerManager = &m_Layers;
        m_Canvas.m_fMakesDocuments = 1;
        m_Layers.m_pCanvas = &m_Canvas;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pForward = &m_Canvas;
        m_Backbone.m_pProjectInfo = &m_Project;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pScript = &m_Script;
        // Spill files are named by the undo manager.
        m_Backbone.m_pUndo = &m_Undo;
        m_Oil.m_nType = 4900;
        m_Pencil.m_nType = 4901;
        m_Backbone.m_aTools = {&m_Oil, nullptr, &m_Pencil};
        m_Backbone.m_pTool = &m_Pencil;
        m_Backbone.StoreSetting(msgResolution, 72.0f);
        m_Backbone.StoreSetting(msgUnits, int32_t(0));
        m_Backbone.StoreSetting(msgMainColourHLS, SHls());
        m_Backbone.StoreSetting(msgSecondaryColourHLS, SHls());
        m_Backbone.StoreSetting(msgRealBlending, int32_t(0));
        m_Backbone.StoreSetting(msgSetCurrentMetallicity, 0.0f);
        m_Backbone.StoreSetting(msgTracingAutoTrace, int32_t(0));
        m_Backbone.StoreSetting(msgTracingTransformMode, int32_t(1));
        m_Backbone.StoreSetting(msgTracingOpacity, 1.0f);
        m_Backbone.StoreSetting(msgTracingScale, 1.0f);
        m_Backbone.StoreSetting(msgTracingExtra, 0.0f);
        m_Backbone.StoreSetting(msgTracingOffset, gCPoint());
    }
    CPaintingDoubles(const CPaintingDoubles&) = delete;
    CPaintingDoubles& operator=(const CPaintingDoubles&) = delete;

    // A new document of that size: one paint layer.
    long MakeDocument(int32_t width, int32_t height)
    {
        m_Project.m_nWidth = width;
        m_Project.m_nHeight = height;
        return m_Canvas.ProcessData(msgCreateProject, nullptr, int64_t(reinterpret_cast<intptr_t>(&m_Project)), 1);
    }

    // A layer of the type added on top; null when it cannot be made.
    CLayerBase* AddLayer(long type)
    {
        const long at = m_Layers.m_aLayers.GetSize();
        if (m_Layers.AddNewLayer(0, 0, type, at, 0) != 0)
            return nullptr;
        return m_Layers.Layer(at);
    }

    CLayerManager m_Layers;
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CFakeScriptManager m_Script;
    CUndoRecorderStub m_Undo;
    CFakeTool m_Oil, m_Pencil;
    CProjectInfo m_Project;
    CFakeBackbone m_Backbone;
    CFakeUIManager m_UI;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
};
