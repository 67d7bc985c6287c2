#pragma once
#include <cstdint>

#include "CQK2Reference.h"

class CScrapCanvas;

// A reference panel showing a little painting of its own, 400 × 400, on
// which the painter tries a brush or mixes colours away from the document.
// Presses on its picture paint the scrap with the current tool; the tray
// holds undo, redo and the menu. The painting is stored inside the panel's
// block of the painting file.
//
// Interface thread only.
class CScrapReference : public CQK2Reference
{
public:
    static constexpr int32_t kScrapTrayContents = 151033;
    static constexpr int32_t kScrapMenuButtonID = 151039;
    static constexpr int32_t kUndoButtonID = 151041;
    static constexpr int32_t kRedoButtonID = 151042;
    static constexpr int32_t kScrapMenuID = 100914;
    // The control a press with Space or a view tool drags.
    static constexpr int32_t kDragControlID = 100908;
    static constexpr uint32_t kItemUndo = 0xB2D060D7;
    static constexpr uint32_t kItemRedo = 0xB2D060D8;
    static constexpr uint32_t kItemCopy = 0xB2D060D9;
    static constexpr uint32_t kScrapBlockID = 0xFF003580;
    static constexpr uint32_t kTagScrapPainting = 0xFF003581;
    static constexpr uint32_t kScrapSaveFlags = 0x1000050;
    static constexpr int32_t kScrapSide = 400;
    static constexpr float kPanelTilt = -0.04452014f;
    static constexpr uint32_t kActiveOpacity = 160;
    static constexpr uint32_t kInactiveOpacity = 60;

    CScrapReference();
    // Its painting goes with it.
    ~CScrapReference() override;

    // --- The face ---
    CCanvasFace* Canvas(long which) override;

    // --- Replaced operations ---
    long HandleLocalPopupSelection(long menu, long item) override;
    uint32_t FileHeaderBlockID() const override { return kScrapBlockID; }
    long DoReferencePopupMenu() override;
    gCString Name() const override { return gCString(); }
    int32_t MenuID() const override { return kScrapMenuID; }
    [[nodiscard]] long PersistReferenceSource(gCStream& stream) override;
    [[nodiscard]] long ParseBlock(gCStream& stream, uint32_t tag, int64_t& size) override;
    long SetupLocalTrayControls() override;
    long HandleLocalButtonClick(CQK2Control* control, const gCPoint& point) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- The body widget's procedures (context: the panel) ---
    static long LButtonDownProc(void* panel, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long LButtonUpProc(void* panel, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long MouseMoveProc(void* panel, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long Heartbeat(void* panel, CWidget* widget);

    // --- Its own ---
    // The undo and redo buttons follow what the scrap can undo and redo.
    void UpdateUndoRedoButton(long redraw);
    // A rectangle of the painting (its pixels) shown again in the panel.
    long InvalidateArea(gCRect rect, long redraw);
    // The stored painting read into a new scrap canvas: 0 or a code, with
    // no canvas kept when it fails.
    [[nodiscard]] long LoadCanvas(gCStream& stream, uint64_t size);

    CScrapCanvas* m_pScrapCanvas = nullptr;
    // Made from a stored block.
    bool m_fRestored = false;

protected:
    // The press on the painting: what the canvas said (0 painting, 2 the
    // panel's own handling, 4 the drag control, another code a failure).
    virtual long PressPainting(const gCRPoint& point);
    virtual long ReleasePainting(const gCRPoint& point);
    virtual long MovePainting(const gCRPoint& point);
    virtual bool InStroke() const;
    // Feeds the resting pointer to a flowing stroke.
    virtual long FeedResting();
    // The body widget's procedures installed over the base's.
    void InstallProcedures();
    // The fitted display size of a picture for the longest side.
    static void FitInto(int32_t side, int32_t w, int32_t h, int32_t& outW, int32_t& outH);
    // The pointer as a point of the painting.
    gCRPoint PointerInPainting() const;

private:
    static inline bool fAvoidRecurse = false;
};
