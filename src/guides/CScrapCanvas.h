#pragma once
#include <cstdint>

#include "CProxyCanvas.h"
#include "CVTLUndoManager.h"
#include "gCRPoint.h"

class CScrapReference;
class CToolBaseFace;

// The little painting of a scrap panel: a canvas of its own with its own
// layers, paper and undo log, painted with the current tool through its
// panel's pointer events. Nothing it does reaches the document's history.
//
// Points are its document pixels. Interface thread; the tools' workers
// protect areas through ProtectAreaSafe.
class CScrapCanvas : public CProxyCanvas
{
public:
    static constexpr long kTextTool = 4919;
    static constexpr long kSelectionTool = 4922;
    static constexpr long kStickerSpray = 4920;
    static constexpr long kEraser = 4906;
    static constexpr long kSampler = 4909;
    static constexpr long kMoveTool = 4910;
    static constexpr long kZoomTool = 4912;
    static constexpr long kCloneBrush = 4923;
    static constexpr long kPencil = 4901;
    static constexpr uint32_t kKeySpace = 143;
    // Press codes: the press goes to the panel's own handling (2), drags
    // the panel's control (4), or there is no layer to paint (5).
    static constexpr long kPanelTakes = 2;
    static constexpr long kPanelDrags = 4;

    CScrapCanvas();
    ~CScrapCanvas() override = default;

    // --- Replaced operations ---
    // Renders the dirty area and shows the rectangle in the panel.
    [[nodiscard]] long Render(gCRect& rect, long flag) override;
    [[nodiscard]] long ProtectArea(CLayerNavs* navs, const gCRect& rect) override;
    [[nodiscard]] long ProtectAreaSafe(CLayerNavs* navs, const gCRect& rect) override;
    void StartProtect(long type) override;
    [[nodiscard]] long EndProtect() override;
    [[nodiscard]] long CreateProject(CProjectInfo* project) override;
    CQK3ReferencePanelFace* ReferencePanel() override;

    // --- Its own ---
    // 0 for no tool and for the text and selection tools.
    static long AllowedTool(CToolBaseFace* tool);
    // The stroke by events: 0, or a code above.
    [[nodiscard]] long LButtonDown(const gCRPoint& point);
    [[nodiscard]] long MouseMove(const gCRPoint& point);
    [[nodiscard]] long LButtonUp(const gCRPoint& point);
    // One step back (undo non-zero) or forward: the undo log's code.
    [[nodiscard]] long DoUndoRedo(long undo, long redraw);
    long CanUndo() const;
    long CanRedo() const { return m_UndoManager.CanRedo(); }
    [[nodiscard]] long CopyToClipboard();

    CScrapReference* m_pScrapReference = nullptr;
    CVTLUndoManager m_UndoManager;

private:
    // The tool's calls, with the sticker spray's paint-into-layer setting
    // on for their length.
    long CallTool(int step, CLayerNavs* navs, CTabletPoint& sample);
    bool ReadAt(const gCRPoint& point, float mousePressure, CTabletPoint& sample) const;
};
