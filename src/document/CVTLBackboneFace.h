#pragma once
#include "CPixel.h"
#include "gCCmdTarget.h"
#include "gCFolderRef.h"

class CCanvasFace;
class CPaintSymmetryManagerFace;
class CQK3RendererFace;
class CScriptManagerFace;
class CStickerManagerFace;
class CToolBaseFace;
class CUndoRecorder;
class CWidget;
class gCStream;
class CXFormOverlayManagerFace;

// The backbone module as the document, its history and the canvas call it:
// the current canvas and renderer, the document's undo manager, the managers
// it owns, the current tool and colour, and the scratch folder chosen in the
// preferences. The application core's CVTLBackbone derives from it and is
// registered as gCCmdTarget's backbone module.
class CVTLBackboneFace : public gCCmdTarget
{
public:
    ~CVTLBackboneFace() override = default;

    // Null before a project exists.
    virtual CCanvasFace* CurrentCanvas() = 0;
    virtual CQK3RendererFace* CurrentRenderer() = 0;
    // Null when the backbone has none.
    virtual CUndoRecorder* UndoManager() = 0;
    // The transform overlay; null when the backbone has none.
    virtual CXFormOverlayManagerFace* XFormOverlayManager() = 0;
    // The symmetry manager; null when the backbone has none.
    virtual CPaintSymmetryManagerFace* SymmetryManager() = 0;
    // The script manager; null when the backbone has none.
    virtual CScriptManagerFace* ScriptManager() = 0;
    // The tool the user paints with; null before one is chosen.
    virtual CToolBaseFace* CurrentTool() = 0;
    // A widget the backbone keeps over the canvas widget; null when it keeps
    // none. The canvas hides it while it scrolls the view by copying pixels.
    virtual CWidget* CanvasOverlayWidget() = 0;

    // The colour and metallicity (0 .. 1) the tools paint with. Previews set
    // them for a stroke of their own and put them back afterwards.
    virtual CPixel CurrentColour() = 0;
    virtual void SetCurrentColour(CPixel colour) = 0;
    virtual float CurrentMetallicity() = 0;
    virtual void SetCurrentMetallicity(float metallicity) = 0;
    // The quality of exports to compressing formats, 0 .. 1 (0.85 until the
    // user changes it).
    virtual float ExportQuality() = 0;

    // The backbone's tool store, one tool per type in store order; slots may
    // be empty (null). A backbone without tools has none.
    virtual long ToolStoreCount() { return 0; }
    virtual CToolBaseFace* ToolStoreAt(long) { return nullptr; }
    // A new tool of the type, set up as the store's are but not stored: the
    // caller owns it. Null for a type no tool is made for.
    virtual CToolBaseFace* MakeTool(long) { return nullptr; }

    // A painting's gradient record (its list of gradients, or its current
    // gradient), `size` bytes at the stream's position, for the gradient
    // manager. The manager's result; 0 without one.
    [[nodiscard]] virtual long LoadGradientRecord(uint32_t /*tag*/, gCStream&, int64_t /*size*/) { return 0; }
    // The sticker manager, which keeps the sheets a painting carries; null
    // when the backbone has none.
    virtual CStickerManagerFace* StickerManager() { return nullptr; }

    // The registered backbone module when it is one; null otherwise.
    static CVTLBackboneFace* Current();

    // The scratch folder (msgScratchFolder): an empty reference when none is
    // chosen. Read directly; changed only through the message, on the
    // interface thread.
    gCFolderRef m_ScratchDirectory;
};
