#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CFakeXFormOverlayManager.h"
#include "CRecordingModule.h"
#include "CVTLBackboneFace.h"
#include "CImage.h"
#include "MessageIds.h"
#include "gCString.h"

class CPaintSymmetryManagerFace;
struct CProjectInfo;
class CScriptManagerFace;
class CStickerManagerFace;
class CToolBaseFace;
class CUndoRecorder;
class CWidget;

// The backbone module as tests set it up: it records every request, answers
// from the test's table, forwards the rest to m_pForward (usually a canvas),
// and hands out the canvas, renderer, undo manager, symmetry and script
// managers, current tool and canvas overlay widget the test gives it and a
// recording transform overlay of its own. It keeps the current colour and
// metallicity it is given. It keeps the
// scratch folder as the real backbone does: a set of msgScratchFolder with
// the address of a reference in the value whose path is longer than one character stores it, anything else
// stores an empty reference. It answers the whole-cell moves setting from
// m_fWholePixelMoves, and the project info from m_pProjectInfo when the test
// gives one. It holds the tool store the test gives it. Settings the test
// stores (StoreSetting) answer gets by address from the stored bytes and take
// sets by address into them, as the backbone and its relay do for the
// painting file's settings; the tracing image's visibility (set by value),
// its file name, the tracing image
// (m_pTracingImage for a get) and a new tracing image (taken over into
// m_pNewTracingImage) are answered the same way.
class CFakeBackbone : public CRecordingModuleT<CVTLBackboneFace>
{
public:
    CCanvasFace* CurrentCanvas() override { return m_pCanvas; }
    CQK3RendererFace* CurrentRenderer() override { return m_pRenderer; }
    CUndoRecorder* UndoManager() override { return m_pUndo; }
    CXFormOverlayManagerFace* XFormOverlayManager() override { return m_pXFormOverlay; }
    CPaintSymmetryManagerFace* SymmetryManager() override { return m_pSymmetry; }
    CScriptManagerFace* ScriptManager() override { return m_pScript; }
    CToolBaseFace* CurrentTool() override { return m_pTool; }
    CStickerManagerFace* StickerManager() override { return m_pStickerManager; }
    CWidget* CanvasOverlayWidget() override { return m_pOverlayWidget; }
    CPixel CurrentColour() override { return m_pxColour; }
    void SetCurrentColour(CPixel colour) override { m_pxColour = colour; }
    float CurrentMetallicity() override { return m_rMetallicity; }
    void SetCurrentMetallicity(float metallicity) override { m_rMetallicity = metallicity; }
    float ExportQuality() override { return m_rExportQuality; }

    long ToolStoreCount() override { return long(m_aTools.size()); }
    CToolBaseFace* ToolStoreAt(long index) override
    {
        return index >= 0 && size_t(index) < m_aTools.size() ? m_aTools[size_t(index)] : nullptr;
    }

    // A new tool from the test's maker; none without one.
    CToolBaseFace* MakeTool(long type) override { return m_fnMakeTool ? m_fnMakeTool(type) : nullptr; }

    template <class T> void StoreSetting(uint32_t id, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::vector<uint8_t>& bytes = m_aSettings[id];
        bytes.resize(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
    }
    template <class T> T Setting(uint32_t id) const
    {
        T value{};
        if (auto it = m_aSettings.find(id); it != m_aSettings.end() && it->second.size() == sizeof(T))
            std::memcpy(&value, it->second.data(), sizeof(T));
        return value;
    }

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (!m_aAnswers.count(id))
            if (long handled = ProcessStoredSetting(id, data, value, flag); handled >= 0)
                return handled;
        if (id == msgScratchFolder && flag == 1 && !m_aAnswers.count(id))
        {
            Record(id, data, value, flag);
            const auto* folder = reinterpret_cast<const gCFolderRef*>(static_cast<intptr_t>(value));
            if (folder && folder->Reference().GetLength() > 1)
                m_ScratchDirectory = *folder;
            else
                m_ScratchDirectory = gCFolderRef();
            return 0;
        }
        if (id == msgGetProjectInfo && flag == 0 && m_pProjectInfo && !m_aAnswers.count(id))
        {
            Record(id, data, value, flag);
            if (auto* answer = reinterpret_cast<CProjectInfo**>(value))
                *answer = m_pProjectInfo;
            return 0;
        }
        if (id == msgXFormWholePixelMoves && flag == 0 && !m_aAnswers.count(id))
        {
            Record(id, data, value, flag);
            if (auto* answer = reinterpret_cast<int32_t*>(value))
                *answer = m_fWholePixelMoves;
            return 0;
        }
        return CRecordingModuleT<CVTLBackboneFace>::ProcessData(id, data, value, flag);
    }

    std::vector<CToolBaseFace*> m_aTools;
    CToolBaseFace* (*m_fnMakeTool)(long type) = nullptr;
    std::map<uint32_t, std::vector<uint8_t>> m_aSettings;
    gCString m_csTracingPath;
    int32_t m_fTracingShown = 0;
    CImage* m_pTracingImage = nullptr;
    std::unique_ptr<CImage> m_pNewTracingImage;

    CCanvasFace* m_pCanvas = nullptr;
    CQK3RendererFace* m_pRenderer = nullptr;
    CUndoRecorder* m_pUndo = nullptr;
    // The backbone's own overlay, as the real one always has one; a test
    // may point this elsewhere (or at null).
    CFakeXFormOverlayManager m_XFormOverlay;
    CXFormOverlayManagerFace* m_pXFormOverlay = &m_XFormOverlay;
    // None unless the test gives one.
    CPaintSymmetryManagerFace* m_pSymmetry = nullptr;
    CScriptManagerFace* m_pScript = nullptr;
    CToolBaseFace* m_pTool = nullptr;
    CStickerManagerFace* m_pStickerManager = nullptr;
    CWidget* m_pOverlayWidget = nullptr;
    CPixel m_pxColour{0xFF000000u};
    float m_rMetallicity = 0.0f;
    // The application's default unless the test changes it.
    float m_rExportQuality = 0.85f;
    // The answer to msgXFormWholePixelMoves (whose value is the address of
    // a 32-bit value): on unless the test turns it off.
    int32_t m_fWholePixelMoves = 1;
    // The answer to msgGetProjectInfo; none unless the test gives one.
    CProjectInfo* m_pProjectInfo = nullptr;

private:
    // -1 for a request that is no stored setting.
    long ProcessStoredSetting(uint32_t id, const void* data, int64_t value, long flag)
    {
        void* at = reinterpret_cast<void*>(value);
        if (auto it = m_aSettings.find(id); it != m_aSettings.end())
        {
            Record(id, data, value, flag);
            if (at && flag)
                std::memcpy(it->second.data(), at, it->second.size());
            else if (at)
                std::memcpy(at, it->second.data(), it->second.size());
            return 0;
        }
        switch (id)
        {
        case msgTracingVisibility:
            // Set by value, got by address.
            Record(id, data, value, flag);
            if (flag)
                m_fTracingShown = int32_t(value);
            else if (auto* shown = static_cast<int32_t*>(at))
                *shown = m_fTracingShown;
            return 0;
        case msgTracingPath:
            Record(id, data, value, flag);
            if (auto* path = static_cast<gCString*>(at))
            {
                if (flag)
                    m_csTracingPath = *path;
                else
                    *path = m_csTracingPath;
            }
            return 0;
        case msgTracingImage:
            Record(id, data, value, flag);
            if (auto* image = static_cast<CImage**>(at); image && !flag)
                *image = m_pTracingImage;
            return 0;
        case msgCloneSourceChanged:
            if (!flag)
                return -1;
            Record(id, data, value, flag);
            m_pNewTracingImage.reset(static_cast<CImage*>(at));
            return 0;
        default:
            return -1;
        }
    }
};
