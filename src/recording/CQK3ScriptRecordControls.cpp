/*
 * Drives the recording pane: it turns the script state into active buttons, a mark on the record
 * button, a status text and a blinking indicator, and turns clicks into pausing, resuming, saving
 * and editing. SetupContents builds the controls, PrepareForShow does the first refresh, and later
 * script state messages arrive through ProcessContentData; both refreshes end in
 * UpdateRecordStateIndicators. Clicks read the state afresh from the script manager. The saver and
 * the editors are opened with a running recording paused first. While recording is paused, the
 * indicator's heartbeat calls PauseHeart with this pane as its context, so it has to be cleared
 * before the pane goes.
 */
#include "CQK3ScriptRecordControls.h"

#include <algorithm>
#include <cmath>

#include "CCanvasHighlightOverlayManager.h"
#include "CQK3SpotlightData.h"
#include "CCoWidget.h"
#include "CMaskWidget.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManager.h"
#include "CTimeTrack.h"
#include "CTxWidget.h"
#include "CVTLBackboneFace.h"
#include "RecordingSupport.h"
#include "gCImageList8.h"

namespace
{
// The id has two uses: it finds the widget in the contents, and it names the control that
// GetControl and the click handler look for.
struct SButton
{
    int32_t m_nID;
    int64_t m_nText;
};
constexpr SButton kButtons[] = {
    {CQK3ScriptRecordControls::kRecordID, 120093},      {CQK3ScriptRecordControls::kStopID, 120094},
    {CQK3ScriptRecordControls::kHoldingNoteID, 129712}, {CQK3ScriptRecordControls::kNoteID, 129713},
    {CQK3ScriptRecordControls::kHighlightID, 129714},   {CQK3ScriptRecordControls::kRemoveHighlightID, 129715},
};

// Lightness and saturation of the colour (HLS, 0 to 1).
void LightnessSaturation(CPixel colour, float& lightness, float& saturation)
{
    const float r = float(colour.R()) / 255.0f, g = float(colour.G()) / 255.0f, b = float(colour.B()) / 255.0f;
    const float high = std::max({r, g, b}), low = std::min({r, g, b});
    lightness = (high + low) / 2.0f;
    // A span of zero is a grey, black or white, and returning 0 for it also avoids dividing by
    // zero. R 211, G 255, B 76 gives a lightness of about 0.65 and a saturation of 1.
    const float span = high - low;
    saturation = span <= 0.0f ? 0.0f : lightness <= 0.5f ? span / (high + low) : span / (2.0f - high - low);
}

bool HighlightShows()
{
    // With no overlay manager installed, no highlight counts as showing.
    const CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed();
    return overlay && overlay->Shows();
}
} // namespace

CQK3ScriptRecordControls::CQK3ScriptRecordControls()
{
    m_nContentsResource = kPanelID;
    m_nPersistencyID = int32_t(kPersistencyTag);
    m_fDestroyOnHide = 1;
}

CQK3ScriptRecordControls::~CQK3ScriptRecordControls()
{
    // The heartbeat holds a raw pointer to this pane; a beat after destruction would use freed
    // memory. The contents may be null if they were never loaded.
    if (CWidget* indicator = m_pContents ? m_pContents->FindByID(uint32_t(kIndicatorID)) : nullptr)
        (void)indicator->SetHeartbeat(nullptr, nullptr);
}

long CQK3ScriptRecordControls::SetupContents(int64_t)
{
    if (auto* shade = dynamic_cast<CCoWidget*>(m_pContents->FindByID(uint32_t(kShadeID))))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shade);
    // A widget the contents lack is skipped and gets no control, which is why later code checks
    // what GetControl returns.
    for (const SButton& b : kButtons)
        if (CWidget* widget = m_pContents->FindByID(uint32_t(b.m_nID)))
            (void)AddControl(new CQK3PushButton, widget, b.m_nText, b.m_nID);
    // Image 0 is the record mark; UpdateRecordStateIndicators later picks 1 for pause and 2 for
    // resume from the same list.
    if (CWidget* record = m_pContents->FindByID(uint32_t(kRecordID)))
        if (auto* icon = dynamic_cast<CMaskWidget*>(record->FindByID(uint32_t(kRecordMarkID))))
            if (gCImageList8* list = gCImageList8::CreateSharedFromRes(kIconList, nullptr, nullptr))
            {
                (void)icon->SetImageList(list);
                (void)icon->SetImage(long(0), 0, 0);
            }
    // A widget beats only while active: the indicator shows, takes no
    // clicks of its own, and blinks while recording is paused.
    if (CWidget* indicator = m_pContents->FindByID(uint32_t(kIndicatorID)))
        (void)indicator->SetActive(1);
    // PauseHeart reads its opacity from this track. Each refresh in the paused state sets the same
    // arguments again, so change both places together.
    m_pPauseTrack = std::make_unique<CTimeTrack>(0.0f, 200.0f, 1000.0f, 200.0f, CTimeTrack::kPingPong, 1);
    return 0;
}

long CQK3ScriptRecordControls::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                                         CXFormWidget::ERelativeScreen* screen)
{
    // 0 leaves both outputs untouched; 2 means the position was filled in. A root of 300 by 80
    // gives (160, 80).
    if (!positioner || !m_pRoot)
        return 0;
    positioner->m_rX = float(m_pRoot->Width()) / 2.0f + 10.0f;
    positioner->m_rY = float(m_pRoot->Height()) / 2.0f + 40.0f;
    if (screen)
        *screen = CXFormWidget::ERelativeScreen(4);
    return 2;
}

long CQK3ScriptRecordControls::PrepareForShow(long, long, int64_t)
{
    // The fixed colour stands in when there is no UI manager. The refresh that follows passes -1,
    // which reads the current script state, and asks for no redraw.
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return UpdateRecordStateIndicators(-1, 0);
}

long CQK3ScriptRecordControls::UpdateLocalPanelStyle(CPixel colour)
{
    CWidget* indicator = m_pContents ? m_pContents->FindByID(uint32_t(kIndicatorID)) : nullptr;
    auto* dot = dynamic_cast<CCoWidget*>(indicator);
    if (!dot)
        return 0;
    float lightness = 0.0f, saturation = 0.0f;
    // Both values must exceed 0.2 for the panel colour to be used. R 80, G 0, B 0 is fully
    // saturated, but its lightness is about 0.16, so the dot turns light grey.
    LightnessSaturation(colour, lightness, saturation);
    // A grey or dark panel colour would not show the blink.
    (void)dot->SetClientColour(saturation > 0.2f && lightness > 0.2f ? colour : CPixel(0xFFD0D0D0u), 0);
    return 0;
}

long CQK3ScriptRecordControls::ProcessContentData(uint32_t id, const void*, int64_t value, long)
{
    // The message's value is the new state itself. Other messages are ignored, with the same
    // result of 0.
    if (id == CScriptManager::kMsgScriptState)
        (void)UpdateRecordStateIndicators(long(value), 1);
    return 0;
}

void CQK3ScriptRecordControls::SetStatus(const gCString& text)
{
    // Each call starts again from the full point size and the normal height, so a short text that
    // follows a long one is not left small.
    auto* status = m_pContents ? dynamic_cast<CTxWidget*>(m_pContents->FindByID(uint32_t(kStatusID))) : nullptr;
    if (!status)
        return;
    (void)status->SetFontPointHeight(kStatusPointSize, 0, 0);
    (void)status->SetText(text, 1, 0);
    status->Positioner()->m_rY = kStatusY;
    // A long text (another language) shrinks a little rather than spill.
    const long room = (m_pRoot ? m_pRoot->Width() : m_pContents->Width()) - 8;
    float size = kStatusPointSize;
    int lowered = 0;
    // The width is measured again after each drop of one point. The size is tested before the
    // drop, so the last step may end up to a point under the minimum; the counter bounds the loop
    // as well.
    while (status->Width() > room && size >= kStatusMinPointSize && lowered < kStatusMaxLowerings)
    {
        size -= 1.0f;
        ++lowered;
        (void)status->SetFontPointHeight(size, 1, 0);
    }
    if (lowered)
    {
        // Smaller type is placed further down: a size of 11.5 rounds to 12 and gets 8, while 10 or
        // less gets 9. The recalculation below has to follow this direct write to the positioner.
        const long rounded = std::lround(size);
        status->Positioner()->m_rY = rounded <= 10 ? 9.0f : rounded <= 12 ? 8.0f : 7.0f;
    }
    (void)status->RecalcSizePosition(0);
}

float CQK3ScriptRecordControls::StatusPointSize() const
{
    // Gives the size after any shrinking by SetStatus, or 0 when there is no status widget.
    auto* status = m_pContents ? dynamic_cast<CTxWidget*>(m_pContents->FindByID(uint32_t(kStatusID))) : nullptr;
    return status ? status->FontPointHeight() : 0.0f;
}

float CQK3ScriptRecordControls::StatusY() const
{
    CWidget* status = m_pContents ? m_pContents->FindByID(uint32_t(kStatusID)) : nullptr;
    return status ? status->Positioner()->m_rY : 0.0f;
}

long CQK3ScriptRecordControls::UpdateRecordStateIndicators(long state, long redraw)
{
    // -1 asks for the script's current state; a message passes the state it carries.
    if (state == -1)
        state = recording::ScriptState();
    // Walks every id from first to last, so the calls below rely on the numeric order of the
    // button ids. Ids without a control are skipped.
    auto activate = [this](int32_t first, int32_t last, long active)
    {
        for (int32_t id = first; id <= last; ++id)
            if (CQK2Control* control = GetControl(id))
                (void)control->SetActive(active, 1, 0);
    };
    CWidget* indicator = m_pContents->FindByID(uint32_t(kIndicatorID));
    // Stops the blink before hiding the indicator; a heartbeat left running would set the opacity
    // again.
    auto rest = [indicator]()
    {
        if (!indicator)
            return;
        (void)indicator->SetHeartbeat(nullptr, nullptr);
        (void)indicator->SetOpacity(0, 0);
    };
    // These stand for any state whose case below does not set its own.
    int32_t icon = kRecordIcon;
    uint32_t text = kReadyText;
    switch (state)
    {
    case CScriptManager::kStateIdle:
    case CScriptManager::kStateLoaded:
    case CScriptManager::kStateEnded:
        activate(kRecordID, kRecordID, 1);
        activate(kStopID, kRemoveHighlightID, 0);
        rest();
        break;
    case CScriptManager::kStateRecording:
        // The range stops before the remove button, which UpdateCloseHighlight settles after the
        // switch.
        activate(kRecordID, kHighlightID, 1);
        icon = kPauseIcon;
        text = kRecordingText;
        rest();
        break;
    case CScriptManager::kStateRecordingPaused:
        // The note and highlight buttons keep what they had.
        activate(kRecordID, kStopID, 1);
        icon = kResumeIcon;
        text = kPausedText;
        if (indicator && m_pPauseTrack)
        {
            m_pPauseTrack->Set(0.0f, 200.0f, 1000.0f, 200.0f, CTimeTrack::kPingPong, 1);
            (void)indicator->SetHeartbeat(&PauseHeart, this);
        }
        break;
    case CScriptManager::kStateWaitingForSample:
        break;
    default: // playing, playback paused, waiting on a box or a click
        activate(kRecordID, kRemoveHighlightID, 0);
        text = kPlayingText;
        rest();
        break;
    }
    if (CWidget* record = m_pContents->FindByID(uint32_t(kRecordID)))
        if (auto* mark = dynamic_cast<CMaskWidget*>(record->FindByID(uint32_t(kRecordMarkID))))
        {
            // Maps the icon to its place in the image list; a list too short for it leaves the old
            // image. The record mark is red, the other two black.
            const long index = icon == kPauseIcon ? 1 : icon == kResumeIcon ? 2 : 0;
            if (mark->ImageList() && index < mark->ImageList()->GetCount())
                (void)mark->SetImage(index, 0, 0);
            (void)mark->SetClientColour(CPixel(icon == kRecordIcon ? 0xFFFF0000u : 0xFF000000u), 0);
        }
    SetStatus(recording::Text(text));
    (void)UpdateCloseHighlight(state, 0);
    // The changes above were mostly made without a redraw, so one invalidation of the whole root
    // shows them together.
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3ScriptRecordControls::UpdateCloseHighlight(long state, long redraw)
{
    // Runs after the state switch and so has the last word on the remove button: active only while
    // recording or paused, and only with a highlight showing. The remove click also calls it by
    // itself.
    if (state == -1)
        state = recording::ScriptState();
    const bool recordingNow = state == CScriptManager::kStateRecording || state == CScriptManager::kStateRecordingPaused;
    if (CQK2Control* control = GetControl(kRemoveHighlightID))
        (void)control->SetActive(recordingNow && HighlightShows() ? 1 : 0, 1, redraw);
    return 0;
}

long CQK3ScriptRecordControls::PauseHeart(void* context, CWidget* widget)
{
    auto* pane = static_cast<CQK3ScriptRecordControls*>(context);
    if (!pane || !widget || !pane->m_pPauseTrack)
        return 0;
    // The opacity is written only when the rounded value changes, which spares a redraw on beats
    // that would look the same.
    const uint32_t opacity = uint32_t(std::lround(pane->m_pPauseTrack->CalcVal()));
    if (widget->Opacity() != opacity)
        (void)widget->SetOpacity(opacity, 1);
    return 0;
}

long CQK3ScriptRecordControls::OpenSaver(long state, int64_t openMode)
{
    // Pausing comes before the saver shows, so the recording does not run on behind it. A
    // recording that is already paused needs no call.
    CScriptManager* script = recording::ScriptManager();
    if (state == CScriptManager::kStateRecording && script)
        (void)script->Pause(1); // always 0
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (!ui)
        return 0;
    CQK3PaneFace* saver = ui->GetPanel(kSaverPanel, ui, 1, nullptr);
    return saver ? saver->Show(1, 1, openMode, ui) : 0;
}

long CQK3ScriptRecordControls::RunEditor(long command, int64_t value, long state)
{
    CScriptManager* script = recording::ScriptManager();
    if (state == CScriptManager::kStateRecording && script)
        (void)script->Pause(1); // always 0
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    // A missing UI manager counts as a failure (22) and takes the same way back as a failed
    // command. Only a recording paused here is resumed; one that was paused before the click stays
    // paused.
    const long r = ui ? ui->ExecuteCommand(command, value, this, 1) : 22;
    // The editor is not there: the recording goes on as it was.
    if (r && state == CScriptManager::kStateRecording && script)
        (void)script->Pause(0);
    return 0;
}

long CQK3ScriptRecordControls::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    // Read once, before anything below pauses the script: the editors are told the state at the
    // click, which lets them know whether to resume. Returning 2 claims the click, 0 leaves it to
    // the caller.
    const long state = recording::ScriptState();
    const bool recordingNow = state == CScriptManager::kStateRecording || state == CScriptManager::kStateRecordingPaused;
    CScriptManager* script = recording::ScriptManager();
    switch (control->ID())
    {
    case kRecordID:
        // The button has three roles: it opens the record dialog when idle or loaded, pauses a
        // running recording and resumes a paused one.
        if (state == CScriptManager::kStateIdle || state == CScriptManager::kStateLoaded)
        {
            if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
                (void)ui->ExecuteCommand(kRecordScript, 0, this, 1); // the dialog tells its own failures
        }
        else if (script && state == CScriptManager::kStateRecording)
            (void)script->Pause(1);
        else if (script && state == CScriptManager::kStateRecordingPaused)
            (void)script->Pause(0);
        return 2;
    case kStopID:
        if (recordingNow)
            (void)OpenSaver(state, 0);
        return 2;
    case kCloseBoxID:
    case CQK3Pane::kCloseButtonID:
        // Closing the pane while recording is a stop: the saver decides,
        // and hides this pane with it.
        if (!recordingNow)
            return 0;
        (void)OpenSaver(state, CQK3Pane::kCloseButtonID);
        return 2;
    case kHoldingNoteID:
    case kNoteID:
    {
        if (!recordingNow)
            return 2;
        // The editor's setup: whether the note holds playback, and the state.
        const int32_t setup[2] = {control->ID() == kHoldingNoteID ? 1 : 0, int32_t(state)};
        (void)RunEditor(kShowNoteEditor, recording::At(setup), state);
        return 2;
    }
    case kHighlightID:
    {
        if (!recordingNow || !CVTLBackboneFace::Current())
            return 2;
        // The highlight showing, if any, is what the editor starts from
        // and what a cancel brings back.
        CQK3SpotlightData spotlight;
        // Like the note setup, this object lasts only for the RunEditor call. It carries the state
        // from before the pause.
        spotlight.m_fFilled = 1;
        spotlight.m_nScriptState = int32_t(state);
        const CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed();
        // A highlight on the canvas lends its centre, radius and colour; without one those fields
        // keep their defaults and m_fNew is set.
        if (overlay && overlay->Shows())
        {
            spotlight.m_rCentreX = overlay->m_ptPosition.x;
            spotlight.m_rCentreY = overlay->m_ptPosition.y;
            spotlight.m_rRadius = overlay->m_rRadius;
            spotlight.m_pxColour = uint32_t(overlay->m_pxColour);
        }
        else
            spotlight.m_fNew = 1;
        (void)RunEditor(kShowHighlightEditor, recording::At(&spotlight), state);
        return 2;
    }
    case kRemoveHighlightID:
    {
        CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed();
        if (!recordingNow || !overlay || !overlay->Shows())
            return 2;
        // A paused recording is resumed just around the script's dismissal entry and paused again
        // straight after, so the entry is made with the recorder running. The canvas highlight
        // goes next, and the button is updated last because its active state depends on whether a
        // highlight still shows.
        if (script && state == CScriptManager::kStateRecordingPaused)
            (void)script->Pause(0);
        (void)overlay->ScriptDismissHighlight(); // a failed write is kept by the recorder
        if (script && state == CScriptManager::kStateRecordingPaused)
            (void)script->Pause(1);
        (void)overlay->DismissCanvasHighlight();
        (void)UpdateCloseHighlight(state, 1);
        return 2;
    }
    default:
        return 0;
    }
}
