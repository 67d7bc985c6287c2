#pragma once
#include <cstdint>

class CCanvas;
class CQK3ReferencePanelFace;
class gCStream;
struct CRefImageInfo;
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
    // Reads an image from the stream into a new reference panel (no stream:
    // the user is asked for a file): 0, or the id of the application text
    // that tells what failed. A manager without reference panels reads
    // nothing.
    [[nodiscard]] virtual long LoadReferenceImage(gCStream*, long) { return 0; }
    // Shows (1) or hides (0) the reference panel at the position, every one
    // for -1; the last argument is not read. 0 or a code.
    virtual long SetReferenceVisibility(long, long, long = 0) { return 0; }
    // A new reference panel holding a scrap of paper to paint on, or a view
    // of the painting's canvas, placed as the description says. 0, or the
    // id of the application text that tells what failed.
    virtual long CreateScrapReference(CRefImageInfo*, long = 0) { return 0; }
    virtual long CreateSubCanvasReference(CRefImageInfo*, long = 0) { return 0; }
    // The references it holds.
    virtual long ReferenceCount() const { return 0; }
    // The panel's position in its list; -1 when it holds no such panel.
    virtual long ReferenceIndex(const CQK3ReferencePanelFace*) const { return -1; }
    // At quit, once the panes were told they close: the reference panels
    // let go of their contents. 0.
    virtual long DeletePanels() { return 0; }

    // The key the UI manager adopts it under (manager slot kReferences).
    static constexpr uint32_t kManagerKey = 0x72656673; // 'refs'
};
