#pragma once
#include <cstdint>

#include "gCRPoint.h"

class CCanvasFace;
class CLayerNavs;
class CTabletPoint;
class CToolBaseFace;
class CWidget;
class gCStream;
class gCString;

// The symmetry manager as the document's history, the canvas and the tools
// call it: its settings are kept before a change and given back on undo, its
// guide follows the view, and a tool copy asks whether it is mirrored. The
// painting aids' CPaintSymmetryManager derives from it and is reached
// through the backbone.
class CPaintSymmetryManagerFace
{
public:
    // The settings block's tag in the painting file.
    static constexpr uint32_t kBlockTag = 0xFF004300u;

    virtual ~CPaintSymmetryManagerFace() = default;

    // Writes the settings as tagged items {int32 tag, int64 size, payload}:
    // alone when itemsOnly is non-zero, else inside the block (tag, 64-bit
    // length). 0 or the first write error.
    [[nodiscard]] virtual long SaveData(gCStream& stream, long itemsOnly) = 0;
    // Reads the items of `length` bytes from the stream's position.
    [[nodiscard]] virtual long LoadData(gCStream& stream, int64_t length) = 0;

    // Non-zero while symmetry is on.
    virtual long UseSymmetry() const = 0;
    // The kind of symmetry: kRotational turns each copy, every other kind
    // mirrors the copies with an odd copy index.
    static constexpr long kRotational = 3;
    virtual long Kind() const = 0;
    // The guide (the centre's puck): whether it shows, showing or hiding it,
    // and invalidating its area.
    virtual long Visible() const = 0;
    virtual void SetVisibility(long visible, long redraw) = 0;
    virtual void InvalidateArea() = 0;
    // The rotation (turns, 0 to 1) a symmetry copy gives a rotation of the
    // main tool: the rotation itself for copy 0 and with symmetry off.
    virtual float AdjustRotation(long copyIndex, float rotation) const = 0;
    // The rotation (turns) and the document point of the main tool as the
    // copy of that index places them; unchanged for copy 0 and with
    // symmetry off.
    virtual void AdjustRotationAndCentre(unsigned long, float&, gCRPoint&) const {}
    // The centre as fractions 0 .. 1 of the document's width and height. A
    // new centre is held to 0 .. 1 on each axis and recorded for undo when
    // `record` is non-zero.
    virtual gCRPoint SymmetryCentre() const = 0;
    virtual void SetSymmetryCentre(const gCRPoint& centre, long record) = 0;
    // A stroke's press, further samples and release as the copies of the
    // other axes paint them; the canvas calls the tool's own press and moves
    // after these. ToolUp also finishes the tool's stroke and answers its
    // code. MouseMove is the hover. Nothing (0) for the copies unless
    // symmetry is on and the canvas is the manager's.
    [[nodiscard]] virtual long ToolDown(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) = 0;
    [[nodiscard]] virtual long ToolMove(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) = 0;
    [[nodiscard]] virtual long ToolUp(CToolBaseFace* tool, CCanvasFace* canvas, CLayerNavs* navs,
                                      CTabletPoint& point) = 0;
    [[nodiscard]] virtual long MouseMove(CCanvasFace* canvas, CTabletPoint& point) = 0;
    // Rebuilds the copies from the current tool, or from the eraser (1):
    // 0, or why no copies paint (callers need not look).
    virtual long SetToolArray(long fromEraser) = 0;
    // Turns symmetry on or off; with it on the copies take the tool's
    // settings again.
    virtual void SetUseSymmetry(long use, long redraw) = 0;
    // The stylus's finger wheel moved; the backbone passes it on.
    virtual void StylusFingerWheelChanged(float) {}
    // The widget the guide is drawn on; null detaches it.
    virtual void SetHost(CWidget*) {}
    virtual CWidget* Host() const { return nullptr; }
    // The cursor over the guide's host at the pointer: 35 over the centre,
    // 40 over an axis, 0 elsewhere or while the guide cannot be dragged.
    virtual long CursorID() const { return 0; }
    // Records the settings as a script line while a script records, and
    // applies such a line on playback: 0 or a failure.
    virtual long ScriptSymmetryChange() { return 0; }
    virtual long ProcessScriptSymmetryChange(const gCString&) { return 0; }
};
