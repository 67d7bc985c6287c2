#pragma once

class CCanvas;
class gCStream;
struct gCRect;

// The manager of the reference panels as the canvas calls it: the panels
// that show part of a canvas follow what it renders. The canvas guides'
// CQK3ReferenceManager derives from it; the interface hands it out
// (CQK3UIManagerFace::ReferenceManager).
class CQK3ReferenceManagerFace
{
public:
    virtual ~CQK3ReferenceManagerFace() = default;

    // The canvas rendered the rectangle (document pixels); the flag is the
    // render's redraw-now flag.
    virtual void UpdateSubCanvasReferences(CCanvas* canvas, const gCRect& rect, long redraw) = 0;
    // The canvas took a new size or was turned.
    virtual void UpdateSubCanvasResizeCanvas(CCanvas* canvas) = 0;
    // Reads an image from the stream into a new reference panel: 0, or the
    // id of the application text that tells what failed. A manager without
    // reference panels reads nothing.
    [[nodiscard]] virtual long LoadReferenceImage(gCStream*, long) { return 0; }
    // The references it holds.
    virtual long ReferenceCount() const { return 0; }
};
