#pragma once
#include <cstdint>

#include "CScrapReference.h"
#include "gCRect.h"

class CCanvas;

// A reference panel that is a second view of the document: it shows the
// document canvas's composite image, zoomed and panned on its own, follows
// every change of the painting, and paints on the document when pressed,
// with the document's layers, symmetry and undo.
//
// Interface thread only.
class CSubCanvasReference : public CScrapReference
{
public:
    static constexpr int32_t kViewTrayContents = 151034;
    static constexpr int32_t kViewMenuButtonID = 151040;
    static constexpr int32_t kViewMenuID = 100915;
    static constexpr uint32_t kViewBlockID = 0xFF0035D0;
    static constexpr uint32_t kTagViewSkipped = 0xFF0035D1;
    static constexpr uint32_t kUndoCommand = 0xB2DFA09C;
    static constexpr uint32_t kRedoCommand = 0xB2DFA09D;
    static constexpr int32_t kViewSide = 320;
    // The resting pointer feeds a flowing stroke this often.
    static constexpr uint32_t kFeedMilliSeconds = 20;

    CSubCanvasReference();
    ~CSubCanvasReference() override;

    // --- The face ---
    CImage* Image() override;
    CCanvasFace* Canvas(long which) override;

    // --- Replaced operations ---
    long HandleLocalPopupSelection(long menu, long item) override;
    long UpdateSubCanvasReferences(CCanvas* canvas, const gCRect& rect, long redraw) override;
    long UpdateSubCanvasResizeCanvas(CCanvas* canvas) override;
    uint32_t FileHeaderBlockID() const override { return kViewBlockID; }
    long DoReferencePopupMenu() override;
    int32_t MenuID() const override { return kViewMenuID; }
    // The document is stored anyway: the view stores no picture.
    [[nodiscard]] long PersistReferenceSource(gCStream&) override { return 0; }
    [[nodiscard]] long ParseBlock(gCStream& stream, uint32_t tag, int64_t& size) override;
    long SetupLocalTrayControls() override;
    long HandleLocalButtonClick(CQK2Control* control, const gCPoint& point) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- The stroke on the document, by document points ---
    long LButtonDown(const gCRPoint& point);
    long MouseMove(const gCRPoint& point);
    long LButtonUp(const gCRPoint& point);

    CCanvas* m_pDocumentCanvas = nullptr;
    gCRect m_rcPending{0, 0, 0, 0};
    bool m_fPressActive = false;

protected:
    long PressPainting(const gCRPoint& point) override { return LButtonDown(point); }
    long ReleasePainting(const gCRPoint& point) override { return LButtonUp(point); }
    long MovePainting(const gCRPoint& point) override { return MouseMove(point); }
    bool InStroke() const override;
    long FeedResting() override;

private:
    // The panel shows the canvas's composite as it is now: a new project or
    // a resize replaced the image the panel held.
    void FollowComposite();
    // Rebuilds and shows the pending area.
    long FlushPending();
    static bool Empty(const gCRect& r) { return r.left >= r.right || r.top >= r.bottom; }
    static inline uint32_t timWaste = 0;
};
