#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3ControlPane.h"

class CTimeTrack;
class CTxWidget;

// The small floating pane shown while a script is recorded: record, pause
// and resume on one button, stop (which opens the saver), two note-box
// buttons, a highlight button and one that removes the highlight, a pause
// indicator that blinks while the recording is paused, and a status line.
// It follows the script state from the manager's announcements. Destroyed
// once hidden.
class CQK3ScriptRecordControls : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 129700;
    static constexpr uint32_t kPersistencyTag = 0xFF003E9C;
    static constexpr int32_t kShadeID = 129701;
    static constexpr int32_t kRecordID = 129710;
    static constexpr int32_t kStopID = 129711;
    static constexpr int32_t kHoldingNoteID = 129712;
    static constexpr int32_t kNoteID = 129713;
    static constexpr int32_t kHighlightID = 129714;
    static constexpr int32_t kRemoveHighlightID = 129715;
    static constexpr int32_t kIndicatorID = 129720;
    static constexpr int32_t kStatusID = 129721;
    // The record button's mark, at its left beside the label.
    static constexpr int32_t kRecordMarkID = 129716;
    // The record button's icons: its list and the images in it.
    static constexpr int32_t kIconList = 120099;
    static constexpr int32_t kRecordIcon = 120093;
    static constexpr int32_t kPauseIcon = 120096;
    static constexpr int32_t kResumeIcon = 120097;
    // The status texts: ready, recording, playing, paused.
    static constexpr uint32_t kReadyText = 0xB2D0605F;
    static constexpr uint32_t kRecordingText = 0xB2D06060;
    static constexpr uint32_t kPlayingText = 0xB2D06062;
    static constexpr uint32_t kPausedText = 0xB2D06065;
    // The status line's font and place, and how far it may shrink.
    static constexpr float kStatusPointSize = 14.0f;
    static constexpr float kStatusY = 7.0f;
    static constexpr float kStatusMinPointSize = 9.0f;
    static constexpr int kStatusMaxLowerings = 6;
    // The commands the buttons run.
    static constexpr long kRecordScript = 0xB2DFA149;
    static constexpr long kShowNoteEditor = 0xB2DFA1B8;
    static constexpr long kShowHighlightEditor = 0xB2DFA1B9;
    static constexpr long kSaverPanel = 129900;

    CQK3ScriptRecordControls();
    ~CQK3ScriptRecordControls() override;

    long SetupContents(int64_t creator) override;
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* screen) override;
    long PrepareForShow(long, long, int64_t) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonRightClick(CQK2Control*, int64_t) override { return 0; }
    long UpdateLocalPanelStyle(CPixel colour) override;

    // The buttons, the icon, the status line and the indicator for the
    // state (-1: the script manager's).
    long UpdateRecordStateIndicators(long state, long redraw);
    // The remove-highlight button is active while recording (or paused)
    // with a highlight showing.
    long UpdateCloseHighlight(long state, long redraw);
    // The indicator's heartbeat: its opacity follows the ping-pong track.
    static long PauseHeart(void* pane, CWidget* widget);

    // The status line: 14 points at y 7; a text wider than the pane less 8
    // shrinks a point at a time (at most 6 times, not below 9 points) and
    // moves down to keep its middle.
    void SetStatus(const gCString& text);
    // The status line's font size and y position as last set.
    float StatusPointSize() const;
    float StatusY() const;

private:
    // Stop, or the pane's close control while recording: the saver opens
    // on the paused recording with that open mode.
    long OpenSaver(long state, int64_t openMode);
    // A note or highlight editor: the recording pauses while it is open,
    // and resumes when the editor could not be shown.
    long RunEditor(long command, int64_t value, long state);
    std::unique_ptr<CTimeTrack> m_pPauseTrack;
};
