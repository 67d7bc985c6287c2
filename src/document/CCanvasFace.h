#pragma once
#include <cstdint>

#include "gCCmdTarget.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CImage;
class CImage16;
class CLayer;
class CLayerManager;
class CLayerNavs;
class CPaintCellMap;
class CQK3RendererFace;
class CRegion;
class CVTLBackdropFace;
class CWidget;
class gCFile;
struct gCPoint;
struct gCRect;
struct SDocResize;

// A canvas as the document and its history call it. The canvas library's
// CCanvas derives from it.
class CCanvasFace : public gCCmdTarget
{
public:
    ~CCanvasFace() override = default;

    // 0 for the document's canvas; other canvases (scratch, preview) answer
    // their own kinds.
    virtual long Type() const = 0;

    // The document's size in cells.
    virtual int32_t DocumentWidth() const = 0;
    virtual int32_t DocumentHeight() const = 0;

    // The layers of its layer manager and which of them is active.
    virtual long LayerCount() const = 0;
    virtual long ActiveLayerIndex() const = 0;
    virtual void SetActiveLayerIndex(long index) = 0;
    // The paint cells of the active layer; null when that layer holds none
    // (a group or a text layer).
    virtual CPaintCellMap* ActiveLayerCells() = 0;

    // --- Selection mask, as the undo of selection changes reads it ---
    // The mask of the document's size (a value of 0xFF00 or more is
    // unselected); null before the canvas has a document.
    virtual CImage16* SelectionMask() = 0;
    // Whether a selection mask is active (the flag SetHasSelectionMask sets).
    virtual long HasSelectionMask() const = 0;
    // Non-zero while a press on the canvas is handled (a stroke, the line
    // loop, a tool's drag) or the view is dragged, turned or zoomed by a
    // gesture: keys then belong to that, not to shortcuts.
    virtual long InStrokeOrViewGesture() const { return 0; }

    // --- Layer and document event records ---
    // The document's layer manager; null for a canvas without one.
    virtual CLayerManager* LayerManager() = 0;

    // --- Undo and redo replay ---
    // The change accumulator: ResetInvLut forgets every changed row and
    // column; the others widen one row's extent, the changed rows and the
    // changed columns (each clamped to the document).
    virtual void ResetInvLut() = 0;
    virtual void AddRowExtent(int32_t row, int32_t left, int32_t right) = 0;
    virtual void AddMinMaxY(int32_t top, int32_t bottom) = 0;
    virtual void AddMinMaxX(int32_t left, int32_t right) = 0;
    // Re-renders the composite over the rectangle; the renderer's error.
    [[nodiscard]] virtual long Render(const gCRect& rect, long flag) = 0;
    // Re-renders only the painted blocks of the layer, after a change of one
    // of its properties: 0 or the first render's error.
    [[nodiscard]] virtual long RenderOnlyActiveLayerBlocks(CLayer* layer) = 0;
    virtual void SetHasSelectionMask(long flag) = 0;
    // Keeps the layer's cells under the rectangle for undo before a stroke
    // changes them: 0 or the history's failure; nothing (0) for a canvas
    // without a history of its own.
    [[nodiscard]] virtual long ProtectArea(CLayerNavs*, const gCRect&) { return 0; }
    // The backdrop of the canvas widget's window; null before the view is
    // set up.
    virtual CVTLBackdropFace* Backdrop() = 0;
    // The canvas widget redraws at once; nothing before the view is set up.
    virtual void PassRedraw() = 0;
    // The canvas widget's client area is invalidated.
    virtual void InvalidateClient(long flag) = 0;
    // Turns the whole document a quarter turn (clockwise for a non-zero
    // direction), recording undo only when `protect` is set.
    [[nodiscard]] virtual long RotateDocument90(long clockwise, long protect) = 0;
    // Resizes the document and every layer (recording undo only when
    // `protect` is set).
    [[nodiscard]] virtual long ResizeDocument(SDocResize* resize, long protect) = 0;
    // Only the canvas's own buffers take the size; the layers are the
    // caller's.
    [[nodiscard]] virtual long ResizeBase(long width, long height) = 0;
    // The application window does not redraw while prevented; the calls
    // pair up around a batch of changes. Nothing without a window.
    virtual void SetAppRedrawPrevented(long) {}
    // The reference panels that show part of this canvas follow its size.
    // Nothing without an interface.
    virtual void TellReferencesResized() {}

    // --- The painting file ---
    // The composite image the renderer lights the painting into; null
    // before the canvas has a document.
    virtual CImage* CompositeImage() = 0;
    // Where the view shows the painting's top-left corner, in the canvas
    // widget's pixels.
    virtual gCPoint ViewPosition() const = 0;
    // Composites the painting and writes it to the file in the image type:
    // 0 or a code.
    [[nodiscard]] virtual long CompositeForExport(gCFile& file, long fileType) = 0;

    // --- The live transform ---
    // Adds to the region the rectangles (document cells) that the layer
    // (-1 the whole document) covers on screen at its live position: 0 or
    // an error; 10 where the canvas cannot tell.
    [[nodiscard]] virtual long GetDynamicTiles(CRegion&, long, CQK3RendererFace*) { return 10; }
    // The canvas widget's rectangle in the window's coordinates; empty
    // before the view is set up.
    virtual gCRect CanvasWidgetRect() const { return gCRect(); }
    // The canvas area widget itself; null before the view is set up.
    virtual CWidget* CanvasWidget() const { return nullptr; }
    // Keeps the turned painting reaching at least the middle of the window.
    virtual void ConstrainCanvasToBackdrop(long) {}
    // Maps a window point to the document in place, undoing the view's
    // offset, turn, zoom and mirroring.
    virtual void Translate(gCRPoint&) const {}
    // The view's zoom: view pixels per document cell.
    virtual float ViewScale() const { return 1.0f; }
    // Invalidates a rectangle in view pixels relative to the painting's
    // corner.
    virtual void InvalidateVCanvasArea(const gCRect&, long) {}

    // --- Filters on layers ---
    // The flag the selection's edge update sets when the selection leaves
    // nothing selected.
    virtual long NothingSelected() const { return 0; }
    // Lights the whole composite image again: every visible layer for a
    // negative selector (-2 keeping transparency in the alpha), else that
    // layer alone. 0 or the renderer's failure.
    [[nodiscard]] virtual long PrelightLayer(long, long, long) { return 0; }
};
