/*
 * Drives the pane from three inputs: script messages arriving in ProcessContentData, button clicks
 * in HandleLocalButtonClick, and widget heartbeats that poll the script manager themselves.
 * SetupContents binds buttons and heartbeats to widgets from the resource, and apart from the
 * cached skip label they are looked up by ID at each use, so a missing one usually just drops its
 * step. State changes meet in UpdatePlayStateIndicators, whose ended branch restores the saved
 * interface state and hides the pane. Heartbeats carry a plain pointer to the pane, so they have
 * to be detached before it is destroyed.
 */
#include "CQK3PlaybackControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CCanvasHighlightOverlayManager.h"
#include "CCoWidget.h"
#include "CMaskWidget.h"
#include "CQK2Button.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManager.h"
#include "CTimeTrack.h"
#include "CTimer.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PlaybackSupport.h"
#include "gCImageList8.h"

namespace
{
// The pane is in use: the pointer is over it or pressed on it.
constexpr uint32_t kMsgPaneInUse = 0xFF0010CC;
// Root messages that RootMessage reports as use of the pane; others cause no notice.
constexpr uint32_t kWidgetMouseMessages[] = {0xF0000005u, 0xF0000006u, 0xF0000007u};

// Lightness and saturation of the colour (HLS, 0 to 1).
void LightnessSaturation(CPixel colour, float& lightness, float& saturation)
{
    const float r = float(colour.R()) / 255.0f, g = float(colour.G()) / 255.0f, b = float(colour.B()) / 255.0f;
    const float high = std::max({r, g, b}), low = std::min({r, g, b});
    lightness = (high + low) / 2.0f;
    const float span = high - low;
    // A grey has no span, and giving it 0 first also avoids a division by zero for black (high +
    // low = 0) and white (2 - high - low = 0). Components 211, 255 and 76 give high 1.0 and low
    // 0.298, so lightness is 0.649 and saturation 0.702 / 0.702 = 1.0.
    saturation = span <= 0.0f ? 0.0f : lightness <= 0.5f ? span / (high + low) : span / (2.0f - high - low);
}

gCString Ascii(const char* text)
{
    gCString out;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a large
    // code unit where char is signed. The text must not be null.
    for (; *text; ++text)
        out += char16_t(static_cast<unsigned char>(*text));
    return out;
}

gCString Percent(float fraction)
{
    // Fits the longest 64-bit long (20 characters with its sign), the percent sign and the
    // terminator, 22 in all. A fraction of 0.5 reads "50%".
    char text[24];
    std::snprintf(text, sizeof text, "%ld%%", playback::Rounded(double(fraction) * 100.0));
    return Ascii(text);
}
} // namespace

CQK3PlaybackControls::CQK3PlaybackControls()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = int32_t(kTitleText);
    m_nPersistencyID = int32_t(kPersistencyTag);
    // Because hiding leads to destruction, Hide comes last in the paths here that close this pane.
    m_fDestroyOnHide = 1;
}

CQK3PlaybackControls::~CQK3PlaybackControls()
{
    // The heartbeats name this pane: they stop before it goes.
    for (int32_t id : {kPercentID, kPulseID, kSkipID})
        if (CWidget* widget = Find(id))
            (void)widget->SetHeartbeat(nullptr, nullptr);
}

CWidget* CQK3PlaybackControls::Find(int32_t id) const
{
    // Null means either no contents yet or no such widget. Callers test for it or pass it through
    // dynamic_cast, which accepts null.
    return m_pContents ? m_pContents->FindByID(uint32_t(id)) : nullptr;
}

// Only the play widget is required: without it setup gives up with 24, while any other missing
// widget merely leaves its own part of the pane out.
long CQK3PlaybackControls::SetupContents(int64_t)
{
    if (m_pRoot)
        (void)m_pRoot->SetMessage(&RootMessage, this);
    if (auto* shade = dynamic_cast<CCoWidget*>(Find(kShadeID)))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shade);
    CWidget* play = Find(kPlayID);
    if (!play)
        return 24;
    // The icon is a child of the play widget. Its image list has to be set here, because
    // UpdatePlayStateIndicators picks a mark only if the list is present and long enough.
    if (AddControl(new CQK3PushButton, play, kPlayText, kPlayID))
        if (auto* icon = dynamic_cast<CMaskWidget*>(play->FindByID(uint32_t(kPlayIconWidget))))
            if (gCImageList8* list = gCImageList8::CreateSharedFromRes(kIconList, nullptr, nullptr))
                (void)icon->SetImageList(list);
    if (CWidget* stop = Find(kStopID))
        (void)AddControl(new CQK3PushButton, stop, int64_t(kStopText), kStopID);
    // A widget beats only while active; these two show, take no clicks
    // of their own, and beat.
    for (int32_t id : {kPercentID, kPulseID})
        if (CWidget* widget = Find(id))
            (void)widget->SetActive(1);
    if (auto* percent = dynamic_cast<CTxWidget*>(Find(kPercentID)))
    {
        // PercentHeart does nothing without this timer, so it is made before the heartbeat is
        // attached. The text starts at 0% without waiting for a beat.
        m_pPercentTimer = std::make_unique<CTimer>();
        (void)percent->SetHeartbeat(&PercentHeart, this);
        (void)UpdatePercentIndicator(0.0f, 0);
    }
    // Made once here, then set again with the same values at each pause; PauseHeart turns its
    // value into the pulse's opacity.
    m_pPulseTrack = std::make_unique<CTimeTrack>(0.0f, 200.0f, 1000.0f, 200.0f, CTimeTrack::kPingPong, 1);
    if (CWidget* skip = Find(kSkipID))
    {
        auto* button = new CQK2Button;
        button->m_rIdleOpacity = 255.0f;
        button->m_rRolloverOpacity = 240.0f;
        button->m_rStepTime = 1.0f;
        button->m_fRolloverHighlight = 1;
        // The label stays null if the button cannot be attached or the label is not found, and
        // UpdateSkipTime then writes nothing. The button stays hidden until ShowDelaySkipButton is
        // called.
        if (AddControl(button, skip, 0, kSkipID))
            m_pSkipLabel = dynamic_cast<CTxWidget*>(skip->FindByID(uint32_t(kSkipLabelID)));
        (void)skip->SetVisibility(0, 0);
    }
    return 0;
}

long CQK3PlaybackControls::RootMessage(void* context, CWidget*, uint32_t message, void*, uint64_t)
{
    // The context is the pane passed to SetMessage in SetupContents. The result is 0 whether or
    // not a notice was sent.
    auto* pane = static_cast<CQK3PlaybackControls*>(context);
    if (pane && std::find(std::begin(kWidgetMouseMessages), std::end(kWidgetMouseMessages), message) !=
                    std::end(kWidgetMouseMessages))
        (void)pane->SetUIData(kMsgPaneInUse, pane, 0); // a notice
    return 0;
}

long CQK3PlaybackControls::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                                     CXFormWidget::ERelativeScreen* screen)
{
    if (!positioner || !m_pRoot)
        return 0;
    // Offsets are taken from half the root's size: a root 300 wide and 100 high gives x 160 and y
    // 90. Before the root exists the method returns 0 and changes neither output.
    positioner->m_rX = float(m_pRoot->Width()) / 2.0f + 10.0f;
    positioner->m_rY = float(m_pRoot->Height()) / 2.0f + 40.0f;
    if (screen)
        *screen = CXFormWidget::ERelativeScreen(4);
    return 2;
}

long CQK3PlaybackControls::PrepareForShow(long, long, int64_t)
{
    // The fixed colour stands in when there is no interface manager to ask. The state is then
    // requested as -1, so the pane opens showing the script's present state instead of waiting for
    // the next announcement.
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    (void)UpdatePlayStateIndicators(-1, 0);
    // One set of script controls at a time.
    if (CQK3UIManagerFace* manager = CQK3UIManagerFace::Current())
        if (CQK3PaneFace* recorder = manager->GetPanel(129700, manager, 0, nullptr); recorder && recorder->Visible())
            (void)recorder->Hide(1, 1, 0);
    return 0;
}

long CQK3PlaybackControls::DoPostHideOperations(int64_t)
{
    // The script's notes close themselves when the script stops.
    if (CCanvasHighlightOverlayManager* highlight = CCanvasHighlightOverlayManager::Installed();
        highlight && highlight->Shows())
        (void)highlight->DismissCanvasHighlight(); // always 0
    return 0;
}

// Both measures must exceed 0.2 for the panel colour to be used. Components 128, 128, 128 have
// saturation 0, so they get the light grey instead.
long CQK3PlaybackControls::UpdateLocalPanelStyle(CPixel colour)
{
    auto* pulse = dynamic_cast<CCoWidget*>(Find(kPulseID));
    if (!pulse)
        return 0;
    float lightness = 0.0f, saturation = 0.0f;
    LightnessSaturation(colour, lightness, saturation);
    // A grey or dark panel colour would not show the pulse.
    (void)pulse->SetClientColour(saturation > 0.2f && lightness > 0.2f ? colour : CPixel(0xFFD0D0D0u), 0);
    return 0;
}

long CQK3PlaybackControls::ProcessContentData(uint32_t id, const void*, int64_t value, long)
{
    // What value holds depends on the message: here it is the state number itself, while for a
    // long wait it is the address of a float with the seconds, which must stay valid during this
    // call. A zero address falls through to the 0 result of an unknown message.
    if (id == CScriptManager::kMsgScriptState)
    {
        (void)UpdatePlayStateIndicators(long(value), 1);
        return 2;
    }
    if (id == CScriptManager::kMsgScriptLongWait && value)
    {
        (void)ShowDelaySkipButton(*reinterpret_cast<const float*>(value), 1);
        return 2;
    }
    return 0;
}

void CQK3PlaybackControls::StopPulse()
{
    // The heartbeat goes first so that no later beat overwrites the clear opacity. Visibility is
    // left alone, since the skip button's methods control that.
    if (CWidget* pulse = Find(kPulseID))
    {
        (void)pulse->SetHeartbeat(nullptr, nullptr);
        (void)pulse->SetOpacity(0, 0);
    }
}

void CQK3PlaybackControls::SetStateText(const gCString& text)
{
    // Font and height are reset on each call, so a short text that follows a shrunken one returns
    // to full size.
    auto* line = dynamic_cast<CTxWidget*>(Find(kStateID));
    if (!line)
        return;
    (void)line->SetFontPointHeight(kStatePointSize, 0, 0);
    (void)line->SetText(text, 1, 0);
    line->Positioner()->m_rY = kStateY;
    // A long text (another language) shrinks a little rather than spill.
    const long room = (m_pRoot ? m_pRoot->Width() : m_pContents->Width()) - 8;
    float size = kStatePointSize;
    int lowered = 0;
    // The loop relies on the width changing with the font. A size of 9 still passes the test, so
    // six lowerings from 14 can end at 8, and the text may even then be wider than the room.
    while (line->Width() > room && size >= kStateMinPointSize && lowered < kStateMaxLowerings)
    {
        size -= 1.0f;
        ++lowered;
        (void)line->SetFontPointHeight(size, 1, 0);
    }
    if (lowered)
    {
        // Smaller text is moved down: 13 points stays at y 7, 12 and 11 use y 8, and 10 or less
        // uses y 9. The position is written directly, so the recalculation below has to follow it.
        const long rounded = std::lround(size);
        line->Positioner()->m_rY = rounded <= 10 ? 9.0f : rounded <= 12 ? 8.0f : 7.0f;
    }
    (void)line->RecalcSizePosition(0);
}

long CQK3PlaybackControls::UpdatePlayStateIndicators(long state, long redraw)
{
    if (state == -1)
        state = playback::ScriptState();
    CScriptManager* script = playback::ScriptManager();
    // The end is final for this pane: play is disabled, the percentage is set to 100% and the stop
    // button is relabelled before everything closes. This branch returns, so none of the state
    // texts below are applied.
    if (state == CScriptManager::kStateEnded)
    {
        if (CQK2Control* play = GetControl(kPlayID))
            (void)play->SetActive(0, 1, 0);
        StopPulse();
        (void)UpdatePercentIndicator(1.0f, 0);
        if (auto* stop = dynamic_cast<CQK3PushButton*>(GetControl(kStopID)))
            (void)stop->SetText(playback::Text(kCloseText), 1);
        (void)SetUIData(msgPlaySound, this, 0); // a sound
        // The manager may still report playing when the end is announced, so it is stopped before
        // the interface state is put back.
        if (script && script->State() == CScriptManager::kStatePlaying)
            (void)script->Stop(); // always 0 for playback
        (void)playback::RestoreState(kSavedState); // what could be restored is
        return Hide(1, 1, 0);
    }
    // These defaults serve idle, loaded and any state not listed. Paused also keeps the play icon,
    // because the next click resumes. An unlisted state leaves the pulse as it was.
    uint32_t text = kReadyText;
    int32_t icon = kPlayIcon;
    switch (state)
    {
    case CScriptManager::kStatePlaying:
        text = kPlayingText;
        icon = kPauseIcon;
        StopPulse();
        break;
    case CScriptManager::kStatePlaybackPaused:
        text = kPausedText;
        if (CWidget* pulse = Find(kPulseID); pulse && m_pPulseTrack)
        {
            // The track is set again before the heartbeat is attached, so a new pause does not
            // carry on from the previous one.
            m_pPulseTrack->Set(0.0f, 200.0f, 1000.0f, 200.0f, CTimeTrack::kPingPong, 1);
            (void)pulse->SetHeartbeat(&PauseHeart, this);
        }
        break;
    case CScriptManager::kStateWaitingOnBox:
    case CScriptManager::kStateWaitingForClick:
        text = kWaitingText;
        icon = kPauseIcon;
        StopPulse();
        break;
    case CScriptManager::kStateIdle:
    case CScriptManager::kStateLoaded:
        StopPulse();
        break;
    default:
        break;
    }
    if (CWidget* play = Find(kPlayID))
        if (auto* mark = dynamic_cast<CMaskWidget*>(play->FindByID(uint32_t(kPlayIconWidget))))
        {
            // The list holds record, pause, resume and play marks.
            const long index = icon == kPauseIcon ? 1 : 3;
            // The list may have failed to load in SetupContents, so the index is checked against
            // it first. The colour is set either way.
            if (mark->ImageList() && index < mark->ImageList()->GetCount())
                (void)mark->SetImage(index, 0, 0);
            (void)mark->SetClientColour(CPixel(0xFF000000u), 0);
        }
    SetStateText(playback::Text(text));
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3PlaybackControls::UpdatePercentIndicator(float fraction, long redraw)
{
    auto* percent = dynamic_cast<CTxWidget*>(Find(kPercentID));
    if (!percent)
        return 0;
    // An exact comparison works because -1 is representable as a float and callers pass it
    // literally. Without a script the position counts as 0.
    if (fraction == -1.0f)
    {
        CScriptManager* script = playback::ScriptManager();
        fraction = script ? script->PlaybackPosition() : 0.0f;
    }
    (void)percent->SetText(Percent(fraction), 1, redraw);
    return 0;
}

long CQK3PlaybackControls::PercentHeart(void* context, CWidget*)
{
    auto* pane = static_cast<CQK3PlaybackControls*>(context);
    if (!pane || !pane->m_pPercentTimer || playback::ScriptState() != CScriptManager::kStatePlaying)
        return 0;
    // Beats are ignored until the period has passed since the timer was last started, and it
    // restarts only after a write. While the script is not playing nothing is written, so the last
    // percentage stays visible.
    if (pane->m_pPercentTimer->ElapsedMilliSeconds() < kPercentPeriodMs)
        return 0;
    (void)pane->UpdatePercentIndicator(-1.0f, 1);
    pane->m_pPercentTimer->StartTimer();
    return 0;
}

long CQK3PlaybackControls::PauseHeart(void* context, CWidget* widget)
{
    auto* pane = static_cast<CQK3PlaybackControls*>(context);
    if (!pane || !widget || !pane->m_pPulseTrack)
        return 0;
    CTimeTrack& track = *pane->m_pPulseTrack;
    // Once the track stops running its end value is held. The opacity is set only when the rounded
    // value differs, which spares needless redraws.
    const float value = track.m_fRunning ? track.CalcVal() : track.m_rEnd;
    const uint32_t opacity = uint32_t(std::lround(value));
    if (widget->Opacity() != opacity)
        (void)widget->SetOpacity(opacity, 1);
    return 0;
}

long CQK3PlaybackControls::ShowDelaySkipButton(float seconds, long redraw)
{
    CQK2Control* skip = GetControl(kSkipID);
    CWidget* widget = Find(kSkipID);
    if (!skip || !widget)
        return 0;
    if (seconds == -1.0f)
    {
        CScriptManager* script = playback::ScriptManager();
        seconds = script ? script->SecondsToNextEvent() : 0.0f;
    }
    // SkipTimerHeart needs this timer, so it exists before the heartbeat is attached; later delays
    // reuse it.
    if (!m_pSkipTimer)
        m_pSkipTimer = std::make_unique<CTimer>();
    m_nSkipSeconds = playback::Rounded(double(seconds));
    (void)widget->SetHeartbeat(&SkipTimerHeart, this);
    (void)UpdateSkipTime(0);
    (void)skip->ResetAnimations();
    (void)widget->SetVisibility(1, redraw);
    // The pulse is hidden while the countdown shows, and HideDelaySkipButton brings it back.
    if (CWidget* pulse = Find(kPulseID))
        (void)pulse->SetVisibility(0, redraw);
    // Started last, so the first countdown update comes more than a second after the button
    // appears.
    m_pSkipTimer->StartTimer();
    return 0;
}

// Changes visibility only. The countdown heartbeat remains attached; SkipTimerHeart detaches it
// when it finds no time left.
long CQK3PlaybackControls::HideDelaySkipButton(long redraw)
{
    if (CWidget* pulse = Find(kPulseID))
        (void)pulse->SetVisibility(1, redraw);
    if (CWidget* widget = Find(kSkipID))
        (void)widget->SetVisibility(0, redraw);
    return 0;
}

long CQK3PlaybackControls::SkipTimerHeart(void* context, CWidget* widget)
{
    auto* pane = static_cast<CQK3PlaybackControls*>(context);
    if (!pane || !widget || !pane->m_pSkipTimer || pane->m_pSkipTimer->ElapsedMilliSeconds() <= 1000)
        return 0;
    CScriptManager* script = playback::ScriptManager();
    // The remaining time is read afresh from the script rather than counted down, so late beats
    // cannot make the display drift. With no script it is 0, which ends the countdown.
    const long left = script ? playback::Rounded(double(script->SecondsToNextEvent())) : 0;
    if (left <= 0)
    {
        (void)pane->HideDelaySkipButton(1);
        (void)widget->SetHeartbeat(nullptr, nullptr);
        return 0;
    }
    pane->m_nSkipSeconds = left;
    (void)pane->UpdateSkipTime(1);
    pane->m_pSkipTimer->StartTimer();
    return 0;
}

long CQK3PlaybackControls::UpdateSkipTime(long redraw)
{
    if (!m_pSkipLabel)
        return 0;
    // For 3725 seconds this gives 1 hour, 62 - 60 = 2 minutes and 5 seconds, shown as "1:2:5"; 45
    // seconds reads "0:0:45".
    const long s = m_nSkipSeconds;
    const long hours = s >= 3600 ? s / 3600 : 0;
    const long minutes = s >= 60 ? s / 60 - 60 * hours : 0;
    const long seconds = s >= 60 ? s % 60 : s;
    char text[64];
    std::snprintf(text, sizeof text, "%ld:%ld:%ld", hours, minutes, seconds);
    (void)m_pSkipLabel->SetText(Ascii(text), 1, redraw);
    return 0;
}

long CQK3PlaybackControls::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    CScriptManager* script = playback::ScriptManager();
    switch (control->ID())
    {
    case kSkipID:
        (void)HideDelaySkipButton(1);
        // The delay may have run out by the time of the click, so the pending wait is cleared only
        // while the next event still lies ahead.
        if (script && script->SecondsToNextEvent() > 0.0f)
            script->m_nPendingWait = 0;
        return 2;
    case kStopID:
        // Stopped in every state: a paused script would otherwise stay
        // loaded and keep its file open.
        if (script)
            (void)script->Stop(); // always 0 for playback
        (void)playback::RestoreState(kSavedState); // what could be restored is
        (void)Hide(1, 1, 0);
        return 2;
    case kPlayID:
    {
        if (!script)
            return 2;
        // Pause(0) is sent from the paused and loaded states, so one button both starts and
        // resumes; in any other state it sends Pause(1). The icon is not changed here but in
        // UpdatePlayStateIndicators.
        const long state = script->State();
        (void)script->Pause(state == CScriptManager::kStatePlaybackPaused || state == CScriptManager::kStateLoaded ? 0
                                                                                                                  : 1);
        return 2;
    }
    default:
        return 0;
    }
}
