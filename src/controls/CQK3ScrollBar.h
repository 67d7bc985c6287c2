#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CLifeToken.h"
#include "CQK3Control.h"

class CImWidget;

// The vertical scroll bar of the list-like panes. It neither draws nor owns
// the list: the pane names a view (the clipping widget) and a content widget
// inside it, and the bar moves the content up and down within the view. Its
// grip mirrors the content's height and top; the arrows, presses on the
// track, grip drags and the mouse wheel scroll, and each scroll tells the
// target the content's new top (msgScrollBarMoved, the top as the value, 0
// or negative). The content's top, not the bar, holds the position: panes
// may move the content themselves and call SetGripPos, or change its height
// and call ContentSizeChanged.
//
// The track, the grip and the two arrows are plain buttons that report to
// the bar itself; the bar runs their press loops (paging, stepping and
// dragging) and owns them.
class CQK3ScrollBar : public CQK3Control
{
public:
    // The widgets of the bar's root: the track with the grip inside it, the
    // holders of the arrows (either id of each pair), and the arrows the bar
    // puts into them, made from their own resources.
    static constexpr int32_t kTrackID = 130470;
    static constexpr int32_t kGripID = 130471;
    static constexpr int32_t kTrackSkin = 130472;
    static constexpr int32_t kGripSkin = 130473;
    static constexpr int32_t kUpperHolderID = 130455;
    static constexpr int32_t kUpperHolderAltID = 130456;
    static constexpr int32_t kLowerHolderID = 130457;
    static constexpr int32_t kLowerHolderAltID = 130458;
    static constexpr int32_t kUpArrowID = 130487;
    static constexpr int32_t kDownArrowID = 130489;
    // However long the list, the grip stays large enough to take hold of.
    static constexpr int32_t kMinGripHeight = 20;
    // A held press on the track pages after the first delay, then a little
    // sooner each time down to the shortest; a held arrow scrolls a pixel
    // more each turn up to the largest step.
    static constexpr uint32_t kFirstPageDelayMs = 250;
    static constexpr uint32_t kPageDelayStepMs = 50;
    static constexpr uint32_t kShortestPageDelayMs = 50;
    static constexpr int32_t kLargestArrowStep = 10;
    // The wheel's delta comes in fives per notch; each five moves the list
    // by a line, so that a notch scrolls as far as a reader expects and not
    // a single pixel.
    static constexpr int32_t kWheelUnit = 5;
    static constexpr int32_t kWheelLine = 16;

    CQK3ScrollBar() { m_nKind = kKindScrollBar; }
    // Takes the bar's handlers off the content and the track, which outlive
    // it, after the inner buttons went.
    ~CQK3ScrollBar() override;

    // The creator is the address of a CQK3ScrollBarConstruction. 6 without
    // a record, view or content; 22 without track or grip; 24 without
    // either holder of an arrow or for a style other than 0.
    long LocalSetup(int64_t creator) override;
    // The track's skin of its size, then the grip's size and place.
    long RebuildContents(long redraw) override;
    long UpdateForSizeChange(long redraw) override;
    // Tints the grip and the arrows for the panel colour.
    long UpdateCustomColourItems(CPixel colour, long redraw) override;
    // The inner buttons' presses and clicks; 2 from a press tells the button
    // that the bar took it over. Everything else as the base.
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override;

    // The grip's height (and skin) and its place, from the heights and the
    // content's top.
    long SetGripSize(long redraw);
    long SetGripPos(long redraw);
    // Re-clamps the content's top after its height or the view's changed,
    // then sizes and places the grip. Sends nothing.
    long ContentSizeChanged(long redraw);
    // Moves the content by the distance (towards its start when up) or by
    // a view's height, held within its travel, and notifies the new top
    // even when it did not change.
    long ScrollList(long up, int32_t distance, long redraw);
    long PageList(long up, long redraw);
    // The grip's top as a fraction of its travel; 0 without one.
    float GripPosition() const;

    // The wheel's handler on the content and the track (the bar as
    // context).
    static long ScrollerMouseWheel(void* bar, CWidget* widget, CWidget*& handled, gCPoint& point,
                                   gCPoint delta);

    CWidget* m_pView = nullptr;
    CWidget* m_pContent = nullptr;
    CImWidget* m_pTrack = nullptr;
    CImWidget* m_pGrip = nullptr;
    int32_t m_nStyle = 0;
    int32_t m_fAnchorBottom = 0;

private:
    // The heights the geometry works from: view, content, track and grip.
    struct SHeights
    {
        int32_t view = 0, content = 0, track = 0, grip = 0;
        // How far the grip can travel; 0 or less when it fills the track.
        int32_t Travel() const { return track - grip; }
    };
    SHeights Heights() const;
    // Moves the content's top edge to the value in the view.
    void SetContentTop(int32_t top, long redraw);
    int32_t ContentTop() const;

    // A plain button on the widget, reporting to the bar; kept on success.
    void AddInnerButton(CWidget* widget);
    // Makes the arrow from its resource as the holder's first child, with
    // its button.
    void AddArrow(CWidget* holder, int32_t arrowID);
    // Puts the track between the holders.
    void PlaceTrack(CWidget* upper, CWidget* lower);

    long HandleButtonDown(const CQK2Control* button, const gCPoint& press);
    long HandleButtonClick(const CQK2Control* button, const gCPoint& at);
    // The press loops of the track, the grip and an arrow: each holds the
    // pressed widget modal while the button stays down. The track and the
    // arrows answer 2 once they scrolled (so a short press becomes a
    // click), the grip always.
    long PageWhileHeld(CWidget* pressed, const gCPoint& press);
    long DragGrip(CWidget* pressed, const gCPoint& press);
    long StepWhileHeld(CWidget* pressed, long up);
    // Runs `turn` once per turn of the application's heartbeat while the
    // left button is held, the widget modal meanwhile; `turn` answers false
    // to end the loop early. False when the bar was deleted meanwhile (a
    // heartbeat closed its pane): the caller then touches nothing of it.
    template <class TTurn> bool WhileHeld(CWidget* pressed, TTurn turn);

    std::vector<std::unique_ptr<CQK2Control>> m_aSubControls;
    CLifeToken m_Life;
};
