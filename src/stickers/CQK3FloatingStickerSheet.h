#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK3FloatingStickerSheetFace.h"
#include "CQK3Pane.h"
#include "gCPoint.h"
#include "gCString.h"

class CImage;
class CImWidget;
class CQK2Button;
class CQK4ToggleControl;
class CStickerSheet;

// One sticker sheet floating in a panel of its own (pane 119200): its page
// with the stickers cut out of it. A sticker is peeled off with a drag (the
// page curls back, then the sticker follows the pointer in a window of its
// own) and dropped where the button comes up, or clicked to be dropped at
// a place of the manager's choosing. The panel keeps only the sheet's id
// and finds the sheet again at every drop.
//
// Two bases each bring the pane face; the face's operations are answered
// by the pane's, once, here.
class CQK3FloatingStickerSheet : public CQK3Pane, public CQK3FloatingStickerSheetFace
{
public:
    // The record that keeps where the sheets float between runs: one for
    // all of them, the place the last one was left. No start reopens a
    // sheet from it.
    static constexpr uint32_t kPersistencyID = 0xFF003EA4u;
    static constexpr int32_t kPageID = 119201;
    static constexpr int32_t kStickerID = 119204;
    static constexpr int32_t kShadedAreaID = 119206;
    static constexpr int32_t kToggleID = 119208;
    static constexpr uint32_t kShadowSetting = 0xB2D05E8Fu;
    static constexpr uint32_t kDropFailedText = 0xB2D05EE7u;
    static constexpr uint32_t msgShownOrHidden = 0xFF00112Bu;
    static constexpr int32_t kLargestPage = 600;
    static constexpr int32_t kSmallestPane = 180;
    static constexpr int32_t kPeelDistance = 4;
    static constexpr long kCurlMs = 280;
    static constexpr int32_t kPageColour = int32_t(0xEED8D7D0u);
    // The cursor shapes of a peel and of its drop.
    static constexpr long kPeelCursor = 5;
    static constexpr long kDropCursor = 6;

    CQK3FloatingStickerSheet();
    ~CQK3FloatingStickerSheet() override;
    CQK3FloatingStickerSheet(const CQK3FloatingStickerSheet&) = delete;
    CQK3FloatingStickerSheet& operator=(const CQK3FloatingStickerSheet&) = delete;

    // --- The pane face, answered by the pane ---
    int32_t PanelID() const override { return CQK3Pane::PanelID(); }
    long SetupRoot(gCCmdTarget* target, CWidget* parent, int64_t value) override
    {
        return CQK3Pane::SetupRoot(target, parent, value);
    }
    void SetDockOwner(gCCmdTarget* owner) override { CQK3Pane::SetDockOwner(owner); }
    long Show(long animate, long redraw, int64_t value, gCCmdTarget* target) override
    {
        return CQK3Pane::Show(animate, redraw, value, target);
    }
    long Hide(long animate, long redraw, int64_t value) override { return CQK3Pane::Hide(animate, redraw, value); }
    long Visible() const override { return CQK3Pane::Visible(); }
    using CQK3Pane::TemporaryHide;
    using CQK3Pane::TemporaryShow;
    long TemporaryHide(long mode) override { return CQK3Pane::TemporaryHide(mode); }
    long TemporaryShow(long mode) override { return CQK3Pane::TemporaryShow(mode); }
    CWindowBase* PaneWindow() const override { return CQK3Pane::PaneWindow(); }
    CWidget* PaneWidget() const override { return CQK3Pane::PaneWidget(); }
    CQK3PaneFace* Pane() override { return static_cast<CQK3Pane*>(this); }
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        return CQK3Pane::ProcessData(id, data, value, flag);
    }
    const uint8_t* SheetID() const override { return m_aSheetID; }

    // --- The pane's operations ---
    // The value is the sheet. 6 without one, 22 without the page, 5 when
    // the mask cannot be made.
    long LocalSetup(int64_t value) override;
    long DoPostShowOperations() override;
    long DoPostHideOperations(int64_t value) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long LocalUpdatePlatterContents() override;
    // A sticker's click drops it with no place.
    long HandleButtonClick(CQK2Button* button);

    // Peels the pressed sticker off once the pointer has moved 4 pixels,
    // and drops it where the button comes up. 0 when it never moved that
    // far, else 2.
    long PeelSticker(CQK2Button* button);
    // Drops sticker `index` of the sheet at the document point, or with no
    // place without `hasPoint`. Failures are told (0xB2D05EE7). 0.
    long AddStickerToCanvas(long index, gCPoint point, long hasPoint);
    // Curls the sticker's image off the widget over kCurlMs by the clock,
    // a frame at a time with events run between, then takes the widget
    // off its parent. 0.
    static long DoPageCurl(CImWidget* widget, CImage* sticker);
    // One frame of the curl, t milliseconds in, of side S: `dest` made from
    // `source` aligned at their bottom-right corners.
    static void CurlFrame(CImage& dest, const CImage& source, long side, long t);
    // The page's alpha lowered where the blurred 16-bit mask (the low half
    // of each mask pixel) passes 1024, cleared above 3072.
    static void CutOut(CImage& page, const CImage& mask);

    // The image that follows the pointer while sticker `index` is peeled:
    // the sticker at the size, with the standard shadow or none. Null when
    // it cannot be built.
    static std::unique_ptr<CImage> DragImage(CStickerSheet* sheet, long index, float size, bool shadow);

    // The page size for a sheet's size, the scale the stickers are shown
    // at, and the pane's size around it.
    struct SPageFit
    {
        gCPoint m_ptPage;
        float m_rScale = 1.0f;
        gCPoint m_ptPane;
    };
    static SPageFit FitPage(const gCPoint& sheetSize, int32_t frameHeight);

    // The sheet's stickers as shown: their widgets, in sticker order.
    long StickerButtonCount() const { return long(m_aButtons.size()); }
    CQK2Button* StickerButton(long index) const;
    CQK4ToggleControl* ShadowToggle() const { return m_pToggle.get(); }
    const SPageFit& Fit() const { return m_Fit; }
    const gCString& SheetName() const { return m_csName; }
    // Whether placed stickers get the shadow: the toggle's value is 1, or
    // there is no toggle.
    long ShadowOn() const;

    // The drag window while a sticker is peeled, for tests.
    static inline CPaletteWindow* (*m_pfnMakeDragWindow)() = nullptr;

private:
    void SetPeelCursor(long shape);
    void RestoreCursor();

    uint8_t m_aSheetID[16] = {};
    gCString m_csName;
    std::vector<std::unique_ptr<CQK2Button>> m_aButtons;
    std::unique_ptr<CQK4ToggleControl> m_pToggle;
    SPageFit m_Fit;
    // 1: the system cursor was hidden; 2: a cursor shape of the main
    // backdrop shows, and the software cursor it replaced (a table one, or
    // none) comes back.
    int32_t m_fCursorSet = 0;
    CWidget* m_pPreviousCursor = nullptr;
    gCPoint m_ptPreviousHotSpot;
};

// The sticker panes' makers, registered with the UI manager.
void RegisterStickerPanes();
