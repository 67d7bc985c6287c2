/*
 * Turns script replay into plain data that a test can compare. The manager's Replay overrides
 * append their arguments to vectors, while requests reaching the fixture's backbone and UI doubles
 * are forwarded to one shared answering object, which logs some and answers others by writing
 * through the address carried in the request's value. A test therefore sets the canvas, tool and
 * stencils before it replays, and reads the vectors afterwards. Nothing here clears them, so a
 * second replay in the same test appends to the first. Raw pointers are kept without ownership.
 */
#pragma once
// A script manager whose replayed guide and selection commands land in
// records instead of the application's objects, with a backbone and an
// interface that answer the canvas, the tools, stencils by id and
// reference panels by index from what the test gives them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CFakeFrisketWidget.h"
#include "CFakeReferenceManager.h"
#include "CFakeReferencePanel.h"
#include "CScriptManager.h"
#include "MessageIds.h"
#include "ScriptTestSupport.h"

class CTargetsManager : public CScriptManager
{
public:
    using CScriptManager::ProcessBinaryCommand;
    using CScriptManager::ProcessBinaryCommandData;
    using CScriptManager::ProcessPointsArrayCommand;
    using CScriptManager::ProcessPointsArrayData;

    // One selection call, with the layout depending on the kind: "quad" has four corners,
    // "ellipse" its centre plus the values a, b and angle, "polygon" all its points, "wand" its
    // seed and "pan" its offset. The pan hook receives no mode, so it stores 0.
    struct SShape
    {
        std::string m_sKind;
        std::vector<gCRPoint> m_aPoints;
        std::vector<float> m_aValues;
        long m_nMode = 0;
    };
    // Records the call before choosing the answer, so refused loads are logged too. A non-negative
    // m_nLoadResult overrides the rule below; otherwise type 0 with a stream or a nonzero type
    // without one gives 0, and type 0 without a stream or type 1 with one gives 6.
    long ReplayLoadFrisket(const SPendingFrisket& frisket, gCStream* stream) override
    {
        m_aLoaded.push_back(frisket);
        m_aLoadedWithData.push_back(stream != nullptr);
        if (m_nLoadResult >= 0)
            return m_nLoadResult;
        // As the stencil manager: an image mask needs data, the rest none.
        return (frisket.m_nType != 0) != (stream != nullptr) ? 0 : 6;
    }
    void ReplayShowFrisket(CFrisketWidgetFace* stencil, long show) override { m_aShown.push_back({stencil, show}); }
    void ReplayFrisketXForm(CFrisketWidgetFace* stencil, const SFrisketPlacement& placement) override
    {
        m_aPlaced.push_back({stencil, placement});
    }
    long ReplayEdgeMapSize(long width, long height) override
    {
        m_aEdgeMaps.push_back({width, height});
        return 0;
    }
    // Reads exactly four points from the pointer, so the caller must pass at least that many.
    long ReplaySelectRectangle(gCRPoint* corners, long mode) override
    {
        m_aShapes.push_back({"quad", {corners[0], corners[1], corners[2], corners[3]}, {}, mode});
        return 0;
    }
    long ReplaySelectEllipse(const gCRPoint& centre, float a, float b, float angle, long mode) override
    {
        m_aShapes.push_back({"ellipse", {centre}, {a, b, angle}, mode});
        return 0;
    }
    long ReplaySelectPolygon(gCArray<gCRPoint>& points, long mode) override
    {
        SShape shape{"polygon", {}, {}, mode};
        for (long k = 0; k < points.GetSize(); ++k)
            shape.m_aPoints.push_back(points[k]);
        m_aShapes.push_back(shape);
        return 0;
    }
    long ReplaySelectWand(const gCRPoint& seed, long mode) override
    {
        m_aShapes.push_back({"wand", {seed}, {}, mode});
        return 0;
    }
    void ReplayPanSelection(CCanvasFace*, const gCRPoint& offset) override
    {
        m_aShapes.push_back({"pan", {offset}, {}, 0});
    }
    // The points are stored as location, size, offset and the values as zoom, rotation, which is
    // not the order of the parameters.
    long ReplayReferenceXForm(CQK3ReferencePanelFace* panel, const gCRPoint& location, const gCRPoint& size,
                              float zoom, float rotation, const gCRPoint& offset) override
    {
        m_aPanelMoves.push_back({panel, {location, size, offset}, {zoom, rotation}});
        return 0;
    }
    // Keeps the image's dimensions rather than the image, so the record does not depend on how
    // long the image lives.
    long ReplayImportPainting(CImage& image, const gCString& name, float dpi, gCProgress&) override
    {
        m_aPaintings.push_back({int32_t(image.GetWidth()), int32_t(image.GetHeight()), dpi, name});
        return 0;
    }

    std::vector<SPendingFrisket> m_aLoaded;
    // Runs parallel to m_aLoaded: entry k tells whether load k came with a stream.
    std::vector<bool> m_aLoadedWithData;
    long m_nLoadResult = -1;
    std::vector<std::pair<CFrisketWidgetFace*, long>> m_aShown;
    std::vector<std::pair<CFrisketWidgetFace*, SFrisketPlacement>> m_aPlaced;
    std::vector<std::pair<long, long>> m_aEdgeMaps;
    std::vector<SShape> m_aShapes;
    struct SPanelMove
    {
        CQK3ReferencePanelFace* m_pPanel;
        std::vector<gCRPoint> m_aPoints;
        std::vector<float> m_aValues;
    };
    std::vector<SPanelMove> m_aPanelMoves;
    struct SPainting
    {
        int32_t m_nWidth;
        int32_t m_nHeight;
        float m_rDPI;
        gCString m_csName;
    };
    std::vector<SPainting> m_aPaintings;
};

// What the backbone and the interface are asked and answer: the canvas,
// stencils by id, and copies of what lives only for the call.
class CTargetsAnswers : public gCCmdTarget
{
public:
    // Every id gets 0, even an unknown one, so a test must judge by the records or the filled-in
    // slots and not by the result.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        void* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgGetCanvas:
            if (at)
                *static_cast<CCanvasFace**>(at) = m_pCanvas;
            return 0;
        case msgCurrentTool:
            if (at && !flag)
                *static_cast<CToolBase**>(at) = m_pTool;
            return 0;
        // An id that matches no stencil leaves m_pWidget as the caller set it. The search does not
        // stop at a match, so with duplicate ids the last one wins.
        case msgFrisketById:
            if (auto* ask = static_cast<SFrisketById*>(at))
                for (CFrisketWidgetFace* stencil : m_aStencils)
                    if (stencil->UniqueID() == ask->m_nID)
                        ask->m_pWidget = stencil;
            return 0;
        case msgCreateReferenceFromStream:
            if (auto* info = static_cast<CRefImageInfo*>(at))
            {
                // A length of -1 marks a missing stream, which keeps it distinct from an empty one
                // with length 0.
                m_aRefIndexes.push_back(info->m_nIndex);
                m_aRefStreamLengths.push_back(info->m_pStream ? info->m_pStream->Length() : -1);
            }
            return 0;
        case msgSetActiveLayer:
            if (at)
                m_aActivated.push_back(*static_cast<long*>(at));
            return 0;
        case msgReplayAdjustment:
        {
            const auto* request = static_cast<const int32_t*>(data);
            // The first number keeps its sign, but the second is widened as unsigned: -1 is
            // recorded as 4294967295. The data must point to two 32-bit integers, as it is read
            // without a null check.
            m_aAdjustments.push_back({request[0], int64_t(uint32_t(request[1]))});
            // Only the address is kept, so it can be tested for null later but read only while the
            // sender's string still exists.
            m_aAdjustmentTexts.push_back(static_cast<const gCString*>(at));
            return 0;
        }
        default:
            return 0;
        }
    }
    CCanvasFace* m_pCanvas = nullptr;
    CToolBase* m_pTool = nullptr;
    std::vector<CFrisketWidgetFace*> m_aStencils;
    std::vector<int32_t> m_aRefIndexes;
    std::vector<int64_t> m_aRefStreamLengths;
    std::vector<long> m_aActivated;
    std::vector<std::pair<int64_t, int64_t>> m_aAdjustments;
    std::vector<const gCString*> m_aAdjustmentTexts;
};

// A reference manager that keeps the visibility it is asked for.
class CVisibilityReferences : public CFakeReferenceManager
{
public:
    long SetReferenceVisibility(long visible, long position, long) override
    {
        m_aVisibility.push_back({visible, position});
        return 0;
    }
    std::vector<std::pair<long, long>> m_aVisibility;
};

class ReplayTargetsTest : public ScriptTest
{
protected:
    ReplayTargetsTest()
    {
        m_Backbone.m_pForward = &m_Answers;
        m_UI.m_pForward = &m_Answers;
        m_UI.m_pReferences = &m_References;
        // The scales are static and outlive a single test, so they are set to 1 here and again in
        // the destructor; otherwise a replay that changes them would alter the coordinates of
        // later tests.
        CScriptManager::CTransformState::rGlobalScaleX = 1.0f;
        CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
    }
    ~ReplayTargetsTest() override
    {
        CScriptManager::CTransformState::rGlobalScaleX = 1.0f;
        CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
    }
    static gCString T(const char16_t* text) { return gCString(text); }

    CTargetsAnswers m_Answers;
    CVisibilityReferences m_References;
    // Declared last and so destroyed first, while the answers and references it may reach are
    // still alive.
    CTargetsManager m_Manager;
};
