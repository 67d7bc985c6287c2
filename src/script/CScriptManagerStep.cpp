#include "CScriptManager.h"

#include <cmath>

#include "CIdleBeat.h"
#include "CProjectInfo.h"
#include "CTestLog.h"
#include "MessageIds.h"
#include "gCErrors.h"

namespace
{
// Reals to milliseconds as the script's delays are counted: half away
// from zero.
uint32_t RoundedMilliseconds(float seconds)
{
    return uint32_t(std::lround(double(seconds) * 1000.0));
}

} // namespace

long CScriptManager::OpenScriptFile()
{
    if (!m_FileState.m_pScriptFileRef)
        return 24;
    if (!m_FileState.m_pScriptFile)
        m_FileState.m_pScriptFile = std::make_unique<gCFile>();
    if (m_FileState.m_pScriptFile->IsOpen())
        return 0;
    return m_FileState.m_pScriptFile->Open(m_FileState.m_pScriptFileRef.get(), 1);
}

void CScriptManager::CloseScriptFile()
{
    if (m_FileState.m_pScriptFile && m_FileState.m_pScriptFile->IsOpen())
        (void)m_FileState.m_pScriptFile->Close(); // read only: nothing to lose
}

void CScriptManager::ReleasePlayback()
{
    CloseScriptFile();
    SetCurrentBlockID(kBlockNeutral);
    m_nPendingWait = 0;
    ResetPlaybackHelpers();
}

uint32_t CScriptManager::SinceStep() const
{
    // The clock's low 32 bits wrap every 49 days; the difference does not
    // care.
    return uint32_t(CTimer::MilliSeconds()) - m_timStep.m_nStartMilliSeconds;
}

long CScriptManager::Play(long realTime)
{
    if (!m_FileState.m_pScriptFileRef)
        return 0;
    if (long r = OpenScriptFile())
        return r;
    SetScriptState(kStatePlaying);
    m_fRealTime = int32_t(realTime);
    m_FileConsent.Reset(m_FileState.m_pScriptFileRef->FileReference());
    SetCurrentBlockID(kBlockNeutral);
    ResetPlaybackHelpers();
    return 0;
}

long CScriptManager::Pause(long pause)
{
    if (pause)
    {
        if (m_fRecordTimerRunning)
            m_nRecordedTime += m_timRecord.ElapsedMilliSeconds();
        m_fRecordTimerRunning = 0;
        switch (m_nScriptState)
        {
        case kStateRecording:
            (void)CloseStrokeBlock(); // a failure is kept for the save
            // Edits in progress end before the recording pauses (a text
            // layer leaves editing).
            (void)SetBackboneData(msgStopTextEditing, static_cast<gCCmdTarget*>(this), 0); // a notice
            if (m_nScriptState != kStateRecordingPaused)
                SetScriptState(kStateRecordingPaused);
            break;
        case kStatePlaying:
            SetScriptState(kStatePlaybackPaused);
            break;
        case kStateWaitingOnBox:
        case kStateWaitingForClick:
        case kStateWaitingForSample:
            // A wait given up: nothing of the playback stays open behind
            // the idle state.
            ReleasePlayback();
            SetScriptState(kStateIdle);
            break;
        default:
            // Idle, loaded, and what is paused already (a second press of a
            // pause button must not lose a recording).
            break;
        }
        return 0;
    }
    m_timRecord.StartTimer();
    m_fRecordTimerRunning = 0;
    switch (m_nScriptState)
    {
    case kStatePlaybackPaused:
    case kStateLoaded:
        SetScriptState(kStatePlaying);
        break;
    case kStateRecordingPaused:
        SetScriptState(kStateRecording);
        m_timRecord.StartTimer();
        break;
    case kStateWaitingOnBox:
    case kStateWaitingForClick:
    case kStateWaitingForSample:
        ReleasePlayback();
        SetScriptState(kStateIdle);
        break;
    default:
        // Idle, and what runs already.
        break;
    }
    // The rest of a delay that was running is dropped: the next event
    // plays at once.
    m_nPendingWait = 0;
    return 0;
}

long CScriptManager::Stop()
{
    // A stroke still pressed ends before anything else: its canvas may be
    // about to go.
    if (m_pStrokeTool)
        ResetStrokeTempVariables();
    if (m_fToolNoticePending)
    {
        m_fToolNoticePending = 0;
        (void)SetBackboneData(msgToolSettingsChanged, static_cast<gCCmdTarget*>(this), 0); // a notice
    }
    switch (m_nScriptState)
    {
    case kStateIdle:
        return 0;
    case kStateRecording:
        (void)SetBackboneData(msgStopTextEditing, static_cast<gCCmdTarget*>(this), 0); // a notice
        SetScriptState(kStateRecordingPaused);
        [[fallthrough]];
    case kStateRecordingPaused:
        if (m_fSavePending)
            if (long r = SaveScript(nullptr))
                return r;
        SetScriptState(kStateIdle);
        return 0;
    default:
        ReleasePlayback();
        SetScriptState(kStateLoaded);
        return 0;
    }
}

long CScriptManager::Rewind()
{
    if (m_nScriptState != kStatePlaying && m_nScriptState != kStatePlaybackPaused)
        return 0;
    if (m_FileState.m_pScriptFile && m_FileState.m_pScriptFile->IsOpen())
        (void)m_FileState.m_pScriptFile->Rewind(); // ResetPlaybackHelpers rewinds again and would tell
    SetScriptState(kStatePlaybackPaused);
    SetCurrentBlockID(kBlockNeutral);
    m_nPendingWait = 0;
    ResetPlaybackHelpers();
    return 0;
}

void CScriptManager::ResetPlaybackHelpers()
{
    // Back to the outermost file: the nested ones are closed.
    while (!m_aFileStack.empty())
    {
        for (int k = 0; k < 300 && !m_FileState.m_aCallStack.empty(); ++k)
            m_FileState.PopCallState();
        CloseScriptFile();
        m_FileState = std::move(m_aFileStack.back());
        m_aFileStack.pop_back();
    }
    for (int k = 0; k < 300 && !m_FileState.m_aCallStack.empty(); ++k)
        m_FileState.PopCallState();
    // A stencil replayed for a larger painting grew the edge map.
    RestoreEdgeMapSize();
    m_nPendingWait = 0;
    m_csLine = gCString();
    (void)m_FileState.Rewind(); // a rewind that fails shows at the next read
    m_nLineStartPos = 0;
    m_csRawLine = gCString();
    ResetDataBlocks();
    m_timStep.StartTimer();
    m_nRestFlows = 0;
    m_nSavedState = kStateIdle;
    m_fClickWait = 0;
    m_rptClickPos = gCRPoint(-1e20f, -1e20f);
    CTransformState::rGlobalScaleX = 1.0f;
    CTransformState::rGlobalScaleY = 1.0f;
    m_fToolNoticePending = 0;
    m_aTransformStack.RemoveAll();
    ResetStrokeTempVariables();
    m_nSkipDepth = 0;
    m_FileState.m_CallState.m_csReturnVariable = gCString();
    m_Globals.RemoveAll();

    // A script draws about the painting's centre, in the colour in hand.
    m_Transform = CTransformState();
    CProjectInfo* painting = nullptr;
    if (GetBackboneData(msgGetProjectInfo, static_cast<gCCmdTarget*>(this), AsValue(&painting)) == 0 && painting)
    {
        m_Transform.m_rCentreX = float(painting->m_nWidth) / 2.0f;
        m_Transform.m_rCentreY = float(painting->m_nHeight) / 2.0f;
    }
    (void)GetBackboneData(msgSetCurrentMetallicity, static_cast<gCCmdTarget*>(this),
                          AsValue(&m_Transform.m_rMetal)); // unanswered keeps 0
    (void)GetBackboneData(msgCurrentColour, static_cast<gCCmdTarget*>(this),
                          AsValue(&m_Transform.m_cpColour)); // unanswered keeps black
}

long CScriptManager::AdvanceStep()
{
    if (m_nScriptState == kStateLoaded)
        return 0;
    if (long r = OpenScriptFile())
        return r;
    for (;;)
    {
        if (m_csLine.IsEmpty())
            if (long r = ReadLine())
                return r;
        const long r = ProcessLine();
        if (r == 0)
            return 0;
        if (r == 2 || r == 4)
        {
            // The interpreter made the script wait or stop.
            if (m_nScriptState != kStatePlaying && m_nScriptState != kStatePlaybackPaused)
                return 0;
            continue;
        }
        ReportScriptError(gCString());
        ResetPlaybackHelpers();
        return 4;
    }
}

uint64_t CScriptManager::HeartbeatDue(uint64_t)
{
    return m_fHeartbeatLogged && m_nScriptState != kStatePlaying ? CIdleBeat::kNever : CIdleBeat::kNow;
}

long CScriptManager::Heartbeat()
{
    if (!m_fHeartbeatLogged)
    {
        m_fHeartbeatLogged = true;
        if (CTestLog::IsOn())
            CTestLog::Line(("script heartbeat " + std::to_string(m_nScriptState)).c_str());
    }
    // A sound a script started ends with its playback, and when it waits.
    if (m_nScriptState != kStatePlaying && m_nScriptState != kStatePlaybackPaused)
        m_AnnotationManager.StopSound();
    if (m_nScriptState != kStatePlaying)
        return 0;
    // A rest between two recorded points is paint for an airbrush: it
    // flows on the point it holds, with or without the recorded pacing.
    // A wait of no more than two of the hand's samples is the pace of a
    // moving stylus, whose points alone the tool was given.
    if (long flowed = 0; CurrentBlockID() == kBlockStrokeEvent && SinceStep() < m_nPendingWait &&
                         m_nPendingWait > 2 * CTabletPoint::kSampleIntervalMs && FlowWhileResting(flowed))
        return flowed;
    if (m_fRealTime && SinceStep() < m_nPendingWait)
        return 0;
    // The next delay counts from the start of this step, so the time spent
    // playing the event counts towards it.
    m_timStep.StartTimer();
    m_nRestFlows = 0;
    m_fStepErrorShown = false;
    m_fWaitAnnounced = false;
    const long r = AdvanceStep();
    if (r == 0 || r == 2)
    {
        if (m_fRealTime && !m_fWaitAnnounced && m_nScriptState == kStatePlaying &&
            m_nPendingWait > RoundedMilliseconds(m_rLongWaitSeconds))
        {
            float seconds = float(m_nPendingWait) / 1000.0f;
            (void)SetUIData(kMsgScriptLongWait, static_cast<gCCmdTarget*>(this), AsValue(&seconds)); // an offer
        }
        return 0;
    }
    if (m_nScriptState == kStatePlaying)
        SetScriptState(kStatePlaybackPaused);
    if (r == 4)
        return 0;
    // The failure ends this tick; it is shown once, so that playback does
    // not stop without a word.
    if (!m_fStepErrorShown)
    {
        gCString text;
        GetErrorString(r, &text);
        ReportScriptError(text);
    }
    return r;
}

float CScriptManager::PlaybackPosition() const
{
    gCFile* file = m_FileState.m_pScriptFile.get();
    if (!file || !file->IsOpen())
        return 0.0f;
    const int64_t p = file->GetFilePos(), n = file->GetFileLength(), s = m_FileState.m_nEventsStartPos;
    // A file that ends where its events begin has no events to measure.
    if (n <= s)
        return p >= n ? 1.0f : 0.0f;
    const double f = double(p - s) / double(n - s);
    // 100 % only within the last few bytes: the final line end.
    if (f > 0.99 && n - p > 9)
        return 0.99f;
    return float(f);
}

float CScriptManager::SecondsToNextEvent() const
{
    if (m_nScriptState != kStatePlaying || !m_fRealTime)
        return 0.0f;
    const uint32_t since = SinceStep();
    return since < m_nPendingWait ? float(m_nPendingWait - since) / 1000.0f : 0.0f;
}
