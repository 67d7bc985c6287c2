#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "CPixel.h"
#include "CQK3Pane.h"
#include "gCArray.h"
#include "gCRect.h"

class CImage;
class CQK2Control;

// A viewfinder: a frame whose clear opening the user places over part of
// the window, and whose picture inside the opening is taken from the
// window's own composited picture (never the screen) once the frame has
// gone. The frame is the whole pane: no title, title menu, close box or
// shadow, and only the frame takes presses. While shown, the other panels
// step aside (solo mode); the subclass ends it once the frame has gone.
//
// Escape hides the frame with its fade and nothing taken; Return does what
// the subclass says. The subclass lays out the frame's picture and buttons
// in its set-up and decides what the picture becomes.
//
// Interface thread only.
class CQK3CaptureFrame : public CQK3Pane
{
public:
    // The frame around the opening, in the root's pixels.
    struct SMargins
    {
        long left, top, right, bottom;
    };
    static constexpr long kSetPanelSoloMode = long(0xB2DFA19C);
    static constexpr int64_t kAppearSound = 2;

    // The controls go with it.
    ~CQK3CaptureFrame() override;

    // The platter shows the frame's picture and nothing else: 0.
    long UpdatePlatterContents() override { return 0; }
    // Button clicks of the frame's own controls, and the end of the panels'
    // contents. 0.
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    // Forgets the last showing (ShowingStarts), centres the opening over
    // the window and shows the frame alone. 0.
    long PrepareForShow(long, long, int64_t data) override;
    // The frame takes the keys once it is up: not a modal pane, Return and
    // Escape reach it along the focus path, through ancestors that pass
    // keys on.
    long DoPostShowOperations() override;
    // Keeps the value the frame was hidden with. 0.
    long DoPostHideOperations(int64_t value) override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    long ResetAnimations();
    // The opening in the coordinates of the backdrop: the root less the
    // frame's margins. False without a root or for one no larger than its
    // margins.
    bool CaptureArea(gCRect& area) const;
    // The frame's key procedure: Escape hides it with its fade and nothing
    // taken, Return does what the subclass says.
    static long RootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);

    gCArray<CQK2Control*> m_aControls;

protected:
    CQK3CaptureFrame(int32_t panelID, SMargins margins);

    // The frame's picture on the platter, the key procedure, the push
    // buttons ({widget id, icon}) and the panel colour. 0.
    long SetupFrame(int32_t frameImage, uint32_t opaqueThreshold,
                    std::initializer_list<std::pair<long, int64_t>> buttons);
    // A click on one of the frame's buttons. 0.
    virtual long HandleButtonClick(CQK2Control* control, int64_t value) = 0;
    // Return pressed while the frame has the keys. 0.
    virtual long ReturnPressed() = 0;
    // The start of a showing, `data` as the show was given it.
    virtual void ShowingStarts(int64_t) {}

    // The value the frame was last hidden with, read once: it is forgotten.
    int32_t TakeHideValue();
    int32_t HideValue() const { return m_nHideValue; }
    // The window's picture inside the opening, stretched to the opening's
    // size from the part of it that lies on the window: 0 with the picture,
    // 0 without one when no part does, 24 when it cannot be made.
    long Capture(std::unique_ptr<CImage>& picture);
    long SetSoloMode(long on);
    CPixel PanelColour() const;

private:
    const SMargins m_Margins;
    int32_t m_nHideValue = 0;
};
