#pragma once
#include <cstdint>

#include "CLayer.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CWidget;

// The text layer as the canvas calls it: a paint layer (type 4) whose cells
// hold its rendered text, edited in place on the canvas. The rich-text code
// derives its layer from this and registers a maker for type 4 with the
// layer factory.
class CTextLayerFace : public CLayer
{
public:
    CTextLayerFace() { m_nLayerType = kLayerText; }
    ~CTextLayerFace() override = default;

    // A press on the canvas widget (its pixels in `point`) handed to the
    // text: 0 when the text did not take it, else the press's result.
    [[nodiscard]] virtual long ButtonDownL(CWidget* canvasWidget, CWidget*& capture, gCPoint& point) = 0;
    // Non-zero when the document point lies in the text's frame.
    virtual long PointInText(const gCRPoint& point) = 0;
    // Where a new text begins, in document coordinates.
    virtual void SetInitialTextOrigin(const gCRPoint& point) = 0;
    // Whether its text takes typing.
    virtual void SetTextEditable(long editable) = 0;
    // Non-zero while its text is edited on the canvas.
    virtual long TextEditable() const = 0;
    // The editing undo while the text is edited: the text and the one saved
    // before swap places (so undo and redo alternate); 0 at rest.
    [[nodiscard]] virtual long DoUndo() = 0;
    // Marks the screen over the rows its caret and selection cover for
    // repainting (at once when immediate is set).
    virtual long InvalidateSelectionArea(long immediate) = 0;
    // The canvas widget's heartbeat while this is the active layer: the
    // caret blinks. 0 or a code.
    [[nodiscard]] virtual long HeartbeatProc(CWidget* canvasWidget) = 0;
    // The clipboard operations of the text being edited (nothing at rest):
    // 0, the refusal's answer under a lock, or the clipboard's code.
    [[nodiscard]] virtual long DoCopy() = 0;
    [[nodiscard]] virtual long DoCut() = 0;
    [[nodiscard]] virtual long DoPaste() = 0;
};
