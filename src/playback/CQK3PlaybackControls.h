#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3ControlPane.h"

class CTimeTrack;
class CTimer;
class CTxWidget;

// The small floating pane shown while a script plays: play and pause on
// one button, stop, the state line, the part of the script done, a pulse
// while playback is paused and a button that skips a long recorded delay
// with its countdown. It follows the script state from the manager's
// announcements. Destroyed once hidden.
class CQK3PlaybackControls : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 129850;
    static constexpr uint32_t kTitleText = 129800;
    static constexpr uint32_t kPersistencyTag = 0xFF003E9D;
    static constexpr int32_t kShadeID = 129701;
    static constexpr int32_t kPlayID = 129851;
    static constexpr int32_t kPercentID = 129853;
    static constexpr int32_t kStopID = 129854;
    static constexpr int32_t kSkipID = 129855;
    static constexpr int32_t kSkipLabelID = 129857;
    static constexpr int32_t kPulseID = 129720;
    static constexpr int32_t kStateID = 129721;
    static constexpr int32_t kPlayIconWidget = 130303;
    // The play button's icons: the list, the images in it.
    static constexpr int32_t kIconList = 120099;
    static constexpr int32_t kPlayIcon = 120095;
    static constexpr int32_t kPauseIcon = 120096;
    // The buttons' texts.
    static constexpr uint32_t kPlayText = 120095;
    static constexpr uint32_t kStopText = 0xB2D06069;
    static constexpr uint32_t kCloseText = 0xB2D0604A;
    // The state texts: ready, playing, paused, waiting for the user.
    static constexpr uint32_t kReadyText = 0xB2D06061;
    static constexpr uint32_t kPlayingText = 0xB2D06062;
    static constexpr uint32_t kPausedText = 0xB2D06063;
    static constexpr uint32_t kWaitingText = 0xB2D06066;
    // The percentage is written again at most this often.
    static constexpr uint32_t kPercentPeriodMs = 401;
    // The interface state playback saved and puts back.
    static constexpr long kSavedState = 99;
    // The state line's font and place, and how far it may shrink.
    static constexpr float kStatePointSize = 14.0f;
    static constexpr float kStateY = 7.0f;
    static constexpr float kStateMinPointSize = 9.0f;
    static constexpr int kStateMaxLowerings = 6;

    CQK3PlaybackControls();
    ~CQK3PlaybackControls() override;

    long SetupContents(int64_t creator) override;
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* screen) override;
    long PrepareForShow(long, long, int64_t) override;
    long DoPostHideOperations(int64_t) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel colour) override;

    // The buttons, icon, state line and pulse for the state (-1: the script
    // manager's); 9 shows the end and hides the pane.
    long UpdatePlayStateIndicators(long state, long redraw);
    // The percentage of the fraction (-1: the script's position).
    long UpdatePercentIndicator(float fraction, long redraw);
    // The skip button with the seconds left (-1: the script's).
    long ShowDelaySkipButton(float seconds, long redraw);
    long HideDelaySkipButton(long redraw);
    // The countdown as h:m:s without leading zeros.
    long UpdateSkipTime(long redraw);
    // The state line: 14 points at y 7; a text wider than the pane less 8
    // shrinks a point at a time (at most six times, while not below 9).
    void SetStateText(const gCString& text);

    // The widgets' heartbeats.
    static long PercentHeart(void* pane, CWidget* widget);
    static long PauseHeart(void* pane, CWidget* widget);
    static long SkipTimerHeart(void* pane, CWidget* widget);
    // The root's mouse messages tell the interface the pane is in use.
    static long RootMessage(void* pane, CWidget* widget, uint32_t message, void* data, uint64_t value);

    // The seconds the countdown shows.
    long m_nSkipSeconds = 0;

private:
    CWidget* Find(int32_t id) const;
    // The pause pulse stops and goes clear.
    void StopPulse();
    std::unique_ptr<CTimeTrack> m_pPulseTrack;
    std::unique_ptr<CTimer> m_pPercentTimer;
    std::unique_ptr<CTimer> m_pSkipTimer;
    CTxWidget* m_pSkipLabel = nullptr;
};
