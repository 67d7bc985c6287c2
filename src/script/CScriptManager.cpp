#include "CScriptManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CAppBase.h"
#include "CTestLog.h"
#include "MessageIds.h"
#include "ScriptStrings.h"
#include "gCAppUtils.h"
#include "gCFileIO.h"

namespace
{
float Clamped(float scale)
{
    return std::clamp(scale, 0.01f, 100.0f);
}

void LogState(const char* event, long state)
{
    if (CTestLog::IsOn())
        CTestLog::Line(("script " + std::string(event) + " " + std::to_string(state)).c_str());
}
} // namespace

CScriptManager::CScriptManager() : m_nTempNameSeed(uint32_t(CTimer::MilliSeconds()) * 50u)
{
    m_aRecordedToolIDs.SetCompareCallback(ProcToolIDCompare, nullptr);
}

CScriptManager::~CScriptManager()
{
    LogState("end", m_nScriptState);
    m_AnnotationManager.StopSound();
    m_pRecordFile.reset();
    m_pRecordFileRef.reset();
    m_pTempFolder.reset();
    ResetStrokeTempVariables();
}

long CScriptManager::Initialise()
{
    if (m_pTempFolder)
        return 0;
    // The shared system folder would let another user's files take our
    // names: the application's own folder, only the user's, made on demand.
    auto folder = std::make_unique<gCFolderRef>();
    if (gCFileIO::GetOSTemporaryFolder(folder.get()) != 0)
        return 5;
    m_pTempFolder = std::move(folder);
    LogState("start", m_nScriptState);
    return 0;
}

long CScriptManager::Reset()
{
    // The record file is closed before its file goes, so nothing buffered
    // lands in a file that no longer has a name.
    if (m_pRecordFile)
        (void)m_pRecordFile->Discard(); // the recording is being thrown away
    m_pRecordFile.reset();
    if (m_pRecordFileRef)
    {
        (void)gCFileIO::FileDelete(*m_pRecordFileRef); // gone already is as good
        m_pRecordFileRef.reset();
    }
    m_aRecordedToolIDs.RemoveAll();
    m_fRecorderStarted = 0;
    m_FileState.Reset();
    m_fStrokeBlockClosed = 1;
    m_aDeferredLines.clear();
    m_nWriteError = 0;
    SetScriptState(kStateIdle);
    m_fSavePending = 0;
    m_nRecordedTime = 0;
    m_fRecordTimerRunning = 0;
    m_nRestoreState = 0;
    m_fRealTime = 0;
    SetCurrentBlockID(kBlockNeutral);
    m_nAuthorBlockPos = 0;
    std::fill(std::begin(m_aLayerImportState), std::end(m_aLayerImportState), 0);
    m_FileState.Reset();
    m_Header.Reset();
    m_fFillTextureRecorded = 0;
    m_nNoteCounter = 0;
    ResetPlaybackHelpers();
    return 0;
}

void CScriptManager::ResetStrokeTempVariables()
{
    // Each holder gives back what it holds as it goes: the erase guard the
    // selection tool's mode, the symmetry copies the symmetry manager's
    // tools, the canvas link its canvas. A stroke still pressed is released
    // first, so that its tool and canvas are left as after any stroke.
    ReleaseOpenStroke();
    m_fMovePending = false;
    m_pTmpErase.reset();
    m_pSymmetryTools.reset();
    m_pCanvasLink.reset();
    // While the application closes the canvas may be gone already.
    if (m_pStrokeCanvas && !(CAppBase::m_pApp && CAppBase::m_pApp->IsAppClosing()))
    {
        (void)SetBackboneData(msgLayerChanged, m_pStrokeCanvas, -1); // a notice
        m_pStrokeCanvas = nullptr;
    }
}

void CScriptManager::SetScriptState(EScriptState state)
{
    if (state == m_nScriptState)
        return;
    // A wait for the user goes back to what it interrupted.
    const auto waiting = [](EScriptState s) { return s >= kStateWaitingOnBox && s <= kStateWaitingForSample; };
    if (waiting(state) && !waiting(m_nScriptState))
        m_nSavedState = m_nScriptState;
    m_nScriptState = state;
    LogState("state", state);
    (void)SetUIData(kMsgScriptState, static_cast<gCCmdTarget*>(this), state); // an announcement
}

long CScriptManager::ProcToolIDCompare(const uint32_t& a, const uint32_t& b, void*)
{
    return a < b ? 1 : a > b ? -1 : 0;
}

long CScriptManager::ReturnFromInput(long proceed)
{
    if (m_nScriptState < kStateWaitingOnBox || m_nScriptState > kStateWaitingForSample)
        return 0;
    const EScriptState saved = m_nSavedState;
    m_nSavedState = kStateIdle;
    if (proceed)
    {
        SetScriptState(saved);
        return 0;
    }
    const long r = Stop();
    (void)SetUIData(kMsgScriptState, static_cast<gCCmdTarget*>(this), kStateEnded); // an announcement
    return r;
}

void CScriptManager::CTransformState::Transform(gCRPoint& point) const
{
    const float dx = point.x - m_rCentreX, dy = point.y - m_rCentreY;
    const float x1 = Clamped(m_rScaleX) * dx, y1 = Clamped(m_rScaleY) * dy;
    const float c = float(std::cos(double(m_rRotation))), s = float(std::sin(double(m_rRotation)));
    const float x2 = x1 * c - y1 * s, y2 = x1 * s + y1 * c;
    const float x3 = m_rCentreX + m_rOffsetX + x2, y3 = m_rCentreY + m_rOffsetY + y2;
    point.x = x3 * Clamped(rGlobalScaleX);
    point.y = y3 * Clamped(rGlobalScaleY);
}

long CScriptManager::CFileState::PushCallState()
{
    if (m_aCallStack.size() >= kMaxSavedCalls)
    {
        (void)gMessageBox(
            ScriptStrings::Text(ScriptStrings::kStackOverflow),
            ScriptStrings::Text(ScriptStrings::kMessageTitle)); // one button, no answer
        return 6;
    }
    m_aCallStack.push_back(m_CallState);
    m_CallState.m_aBlocks.clear();
    return 0;
}

long CScriptManager::CCallState::PushBlock(const gCString& name)
{
    // The innermost block counts with the stacked ones.
    if (m_aBlocks.size() + 1 >= kMaxBlocks)
    {
        (void)gMessageBox(
            ScriptStrings::Text(ScriptStrings::kStackOverflow),
            ScriptStrings::Text(ScriptStrings::kMessageTitle)); // one button, no answer
        return 6;
    }
    m_aBlocks.push_back(m_CurrentBlock);
    m_CurrentBlock.m_pVars = std::make_shared<CScriptVarList>();
    m_CurrentBlock.m_csName = name;
    m_CurrentBlock.m_nFlow = eFlowNone;
    return 0;
}

void CScriptManager::CCallState::PopBlock()
{
    if (m_aBlocks.empty())
        return;
    m_CurrentBlock = std::move(m_aBlocks.back());
    m_aBlocks.pop_back();
}

void CScriptManager::CFileState::PopCallState()
{
    if (m_aCallStack.empty())
        return;
    m_CallState = std::move(m_aCallStack.back());
    m_aCallStack.pop_back();
}

void CScriptManager::CFileState::Reset()
{
    m_pScriptFile.reset();
    m_pScriptFileRef.reset();
    (void)Rewind(); // no file is open
}

long CScriptManager::CFileState::Rewind()
{
    m_aCallStack.clear();
    m_CallState = CCallState();
    m_Functions.Reset();
    m_nEventsStartPos = 0;
    m_nBlankLines = 0;
    return m_pScriptFile && m_pScriptFile->IsOpen() ? m_pScriptFile->Rewind() : 0;
}
