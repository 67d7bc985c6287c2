#include <algorithm>

#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CCloneBrush.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayerManager.h"
#include "CVTLApp.h"
#include "CVTLBackbone.h"
#include "CVTLPrintManagerFace.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "gCProgress.h"
#include "gCStringTable.h"

using BackbonePayload::AsValue;
using BackbonePayload::Payload;

namespace
{
constexpr int32_t kMaximumSide = 32000;
constexpr float kLowestResolution = 10.0f;
constexpr float kHighestResolution = 6000.0f;
constexpr float kHighestPrintResolution = 3000.0f;
// The text shown when a resize or a quarter turn fails.
constexpr uint32_t kGeometryErrorID = 0xB2D05EFAu;
constexpr uint32_t kNoSizeErrorID = 0xB2D060BCu;
// The text shown when a new painting is larger than the memory left.
constexpr uint32_t kNoRoomErrorID = 3000000961u;

// The fields of the open painting's record that a new one replaces.
struct SProjectFields
{
    int32_t m_nWidth = 0, m_nHeight = 0;
    gCString m_csName;
    gCFRef m_refFile;
    float m_rResolution = 72.0f;
    int32_t m_nUnits = 0;
    int32_t m_fModified = 0;

    void Take(const CProjectInfo& project)
    {
        m_nWidth = project.m_nWidth;
        m_nHeight = project.m_nHeight;
        m_csName = project.m_csName;
        m_refFile = project.m_refFile;
        m_rResolution = project.m_rResolution;
        m_nUnits = project.m_nUnits;
        m_fModified = project.m_fModified;
    }
    void Give(CProjectInfo& project) const
    {
        project.m_nWidth = m_nWidth;
        project.m_nHeight = m_nHeight;
        project.m_csName = m_csName;
        project.m_refFile = m_refFile;
        project.m_rResolution = m_rResolution;
        project.m_nUnits = m_nUnits;
        project.m_fModified = m_fModified;
    }
};

float HeldResolution(float dpi, float highest = kHighestResolution)
{
    // NaN goes to the lowest.
    return dpi > kLowestResolution ? std::min(dpi, highest) : kLowestResolution;
}

gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// The system's cursor and the count of open system dialogs around one.
class CSystemDialog
{
public:
    CSystemDialog()
    {
        if (CVTLApp* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp))
            ++app->m_nSystemModalDepth;
        if (CAppBase::m_pApp)
            CAppBase::m_pApp->DoSystemCursorTemp();
    }
    ~CSystemDialog()
    {
        if (CAppBase::m_pApp)
            CAppBase::m_pApp->EndSystemCursorTemp();
        if (CVTLApp* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
            app && app->m_nSystemModalDepth > 0)
            --app->m_nSystemModalDepth;
    }
    CSystemDialog(const CSystemDialog&) = delete;
    CSystemDialog& operator=(const CSystemDialog&) = delete;
};

long Missing()
{
    return 10;
}
} // namespace

bool CVTLBackbone::HandleDocumentRequest(uint32_t id, const void* data, int64_t value, long flag,
                                         long& result)
{
    switch (id)
    {
    case msgCreateProject:
        result = NewProject(Payload<CProjectInfo>(value), data, value, flag);
        return true;
    case msgSaveProject:
        result = SaveProject(Payload<CProjectInfo>(value), data, value, flag);
        return true;
    case msgOpenProject:
        result = OpenProject(Payload<CProjectInfo>(value), data, value, flag);
        return true;
    case msgExportImage:
        if (auto* file = Payload<gCFRef>(value))
            if (long r = m_sProjectFiles.m_pfnExportImage
                             ? m_sProjectFiles.m_pfnExportImage(m_pCanvas.get(), file)
                             : Missing())
                return result = r, true;
        break;
    case msgUndo:
    case msgRedo:
        result = UndoRedo(id, data, value, flag);
        return true;
    case msgPrint:
        result = PrintRequest(data, value, flag);
        return true;
    case msgCanUndo:
        if (auto* p = Payload<int32_t>(value))
            *p = m_mgrUndo.CanUndo() ? 1 : 0;
        break;
    case msgCanRedo:
        if (auto* p = Payload<int32_t>(value))
            *p = m_mgrUndo.CanRedo() ? 1 : 0;
        break;
    case msgProtectStencilTransform0:
    case msgProtectStencilTransform1:
        (void)m_mgrUndo.ProtectFrisketTransform(
            Payload<CFrisketWidgetFace>(value),
            id == msgProtectStencilTransform1); // the change goes on
        break;
    case msgProtectStencilLoaded:
        (void)m_mgrUndo.ProtectFrisketLoaded(
            Payload<CFrisketWidgetFace>(value)); // the load goes on
        break;
    case msgProtectStencilFromLayer:
        (void)m_mgrUndo.ProtectFrisketCreatedFromLayer(
            static_cast<CFrisketWidgetFace*>(const_cast<void*>(data)),
            long(value)); // the stencil is made
        break;
    case msgResizeDocument:
        if (auto* record = Payload<SDocResize>(value))
        {
            result = ChangeGeometry(id, record, 0, data, value, flag);
            return true;
        }
        break;
    case msgRotatePainting90:
        result = ChangeGeometry(id, nullptr, value == 0 ? 1 : 0, data, value, flag);
        return true;
    case msgResolution:
        if (auto* p = Payload<float>(value))
        {
            if (flag)
            {
                (void)Own(msgDocumentModified, 0);
                m_piProject.m_rResolution = HeldResolution(*p);
            }
            else
                *p = m_piProject.m_rResolution;
        }
        break;
    case msgUnits:
        if (auto* p = Payload<int32_t>(value))
        {
            if (flag)
            {
                (void)Own(msgDocumentModified, 0);
                m_piProject.m_nUnits = *p;
            }
            else
                *p = m_piProject.m_nUnits;
        }
        break;
    case msgCloneSourceChanged:
    case msgTracingTransformMode:
        if (flag)
            (void)Own(msgDocumentModified, 0);
        break;
    case msgCanvasLighting:
        result = CanvasLighting(Payload<int32_t>(value), data, value, flag);
        return true;
    case msgAdvanceGeneration:
        result = m_sProjectFiles.m_pfnGenerationalAdvance
                     ? m_sProjectFiles.m_pfnGenerationalAdvance(Payload<CProjectInfo>(value),
                                                                m_nGenerationLimit)
                     : Missing();
        return true;
    case msgGenerationCount:
        result =
            m_sProjectFiles.m_pfnGenerationalGetAvailableCount
                ? m_sProjectFiles.m_pfnGenerationalGetAvailableCount(Payload<CProjectInfo>(value))
                : Missing();
        return true;
    case msgLoadGeneration:
        result = m_sProjectFiles.m_pfnGenerationalLoadGeneration
                     ? m_sProjectFiles.m_pfnGenerationalLoadGeneration(Payload<CProjectInfo>(value))
                     : Missing();
        return true;
    default:
        return false;
    }
    result = Relay(id, data, value, flag);
    return true;
}

long CVTLBackbone::NewProject(CProjectInfo* record, const void* data, int64_t value, long flag)
{
    if (!record)
        return Relay(msgCreateProject, data, value, flag);
    // A side of nothing would make a painting of no cells: refused before
    // anything of the open painting changes.
    if (record->m_nWidth < 1 || record->m_nHeight < 1)
    {
        ShowError(6, AppString(kNoSizeErrorID));
        return 6;
    }
    record->m_nWidth = std::min(record->m_nWidth, kMaximumSide);
    record->m_nHeight = std::min(record->m_nHeight, kMaximumSide);
    // A painting the machine cannot hold is refused while the open one is
    // still whole, before a script stops or a tool forgets anything.
    if (long r = CLayerManager::RoomForDocument(record->m_nWidth, record->m_nHeight, 1))
    {
        ShowError(r, AppString(kNoRoomErrorID));
        return r;
    }
    StopScriptPlayback();
    if (m_pRenderer)
        m_pRenderer->m_fLightingEnabled = 1;
    record->m_rResolution = HeldResolution(record->m_rResolution);
    // What the painting was called and where it lay, for a canvas that
    // cannot make the new one and keeps the old.
    SProjectFields kept;
    kept.Take(m_piProject);
    m_piProject.m_nWidth = record->m_nWidth;
    m_piProject.m_nHeight = record->m_nHeight;
    m_piProject.m_csName = record->m_csName;
    m_piProject.m_refFile = record->m_refFile;
    // The canvas settings are the caller's, as a rule on its stack: the
    // document keeps its own copy of them, and the live record never points
    // at them.
    m_piProject.m_pCanvasInfo = nullptr;
    if (record->m_rResolution != m_piProject.m_rResolution)
    {
        (void)Own(msgResolution, AsValue(&record->m_rResolution)); // stores it
        m_piProject.m_rResolution = record->m_rResolution;
    }
    if (record->m_nUnits != m_piProject.m_nUnits)
    {
        (void)Own(msgUnits, AsValue(&record->m_nUnits)); // stores it
        m_piProject.m_nUnits = record->m_nUnits;
    }
    for (long k = 0; k < m_aTools.GetSize(); ++k)
    {
        m_aTools[k]->ResetStrokeCount();
        // A source on the old painting means nothing on the new one.
        if (auto* clone = dynamic_cast<CCloneBrush*>(m_aTools[k]))
            clone->ResetCloneSource();
    }
    (void)Own(msgToolColourChanged, 0); // the tool only marks its colour
    (void)Notify(msgCloseReferences, 0, false);
    (void)Notify(msgClearToolbox, 0, false);

    // The document is made first: when it cannot be, the history, the
    // modified flag, the name and the size still belong to the painting on
    // the canvas.
    if (long r = Relay(msgCreateProject, data, value, flag))
    {
        kept.Give(m_piProject);
        return r;
    }
    if (long r = m_mgrUndo.Initialise(m_piProject.m_nWidth, m_piProject.m_nHeight, m_pCanvas.get()))
        return r;
    int32_t clean = 0;
    (void)Own(msgModified, AsValue(&clean)); // always 0
    (void)Notify(msgUpdateTitle, 0);
    return 0;
}

float CVTLBackbone::ExportQuality()
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    return app ? app->m_rExportQuality : 0.85f;
}

long CVTLBackbone::SaveProject(CProjectInfo* record, const void* data, int64_t value, long flag)
{
    long r =
        m_sProjectFiles.m_pfnSaveProject ? m_sProjectFiles.m_pfnSaveProject(record) : Missing();
    // 2: saved as a PSD document, which does not hold the painting whole,
    // so the painting keeps its modified flag.
    if (r == 2)
        return Relay(msgSaveProject, data, value, flag);
    if (r != 0)
        return r;
    int32_t clean = 0;
    (void)Own(msgModified, AsValue(&clean)); // always 0
    (void)Notify(msgUpdateTitle, 0);
    return Relay(msgSaveProject, data, value, flag);
}

long CVTLBackbone::OpenProject(CProjectInfo* record, const void* data, int64_t value, long flag)
{
    CWindowBase* window = CWindowBase::AppWindow();
    auto* backdrop = window ? dynamic_cast<CBackdrop*>(window->GetBackdrop()) : nullptr;
    StopScriptPlayback();
    if (m_pCanvas)
        m_pCanvas->InvalidateClient(1);
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    const long r = m_sProjectFiles.m_pfnImportV1Project
                       ? m_sProjectFiles.m_pfnImportV1Project(record)
                       : Missing();
    // A painting that did not open leaves the one on the canvas as it was.
    if (r == 0)
    {
        int32_t clean = 0;
        (void)Own(msgModified, AsValue(&clean)); // always 0
    }
    if (backdrop)
        backdrop->SetRedrawPrevented(0);
    (void)Notify(msgUpdateTitle, 0);
    return Relay(msgOpenProject, data, value, flag, r);
}

void CVTLBackbone::StopScriptPlayback()
{
    // A script playing, paused or waiting would go on into the next
    // painting with its stroke half drawn on one that is gone. A script
    // only loaded is the player's, which makes its painting before it
    // plays; a recording goes on over the new painting.
    CScriptManagerFace* script = m_mgrScript.get();
    if (!script)
        return;
    const long state = script->State();
    if (state != CScriptManagerFace::kIdle && state != CScriptManagerFace::kRecording &&
        state != CScriptManagerFace::kRecordingPaused && state != CScriptManagerFace::kLoaded)
        (void)script->Stop(); // stopping has nothing to fail
}

long CVTLBackbone::UndoRedo(uint32_t id, const void* data, int64_t value, long flag)
{
    if (m_pCanvas && (m_pCanvas->m_fInStroke || m_pCanvas->m_fViewDragging))
        return 0;
    (void)StepHistory(id == msgUndo ? 1 : 0); // nothing to undo is no error
    (void)Own(msgDocumentModified, 0);
    return Relay(id, data, value, flag);
}

long CVTLBackbone::PrintRequest(const void* data, int64_t value, long flag)
{
    if (value != 0)
    {
        CSystemDialog dialog;
        return m_mgrPrint ? m_mgrPrint->SetPrintSettings() : Missing();
    }
    CImage* composite = m_pCanvas ? m_pCanvas->m_pComposite.get() : nullptr;
    if (!composite)
        return Relay(msgPrint, data, 0, flag);
    gCProgress progress(4, gCString(), 0);
    if (long r = m_pCanvas->PrelightLayer(-2, 0, 1))
        return r;
    (void)progress.Advance(1); // printing cannot be cancelled here
    {
        CImNav nav(composite, nullptr);
        for (int32_t y = 0; nav.m_pPixels && y < nav.m_nHeight; ++y)
        {
            CPixel* row = nav.Row(y);
            for (long x = 0; x < nav.m_nWidth; ++x)
                if (row[x].A() != 0xFF)
                    row[x] = CPixel::Blend(CPixel(0xFFFFFFFFu), row[x]);
        }
    }
    (void)progress.Advance(1);
    if (m_mgrPrint)
        m_mgrPrint->m_rResolution = HeldResolution(m_piProject.m_rResolution, kHighestPrintResolution);
    {
        CSystemDialog dialog;
        if (long r = m_mgrPrint ? m_mgrPrint->Print(m_piProject.m_csName, composite, 1) : Missing())
            return r;
    }
    (void)progress.Advance(1);
    if (long r = m_pCanvas->PrelightLayer(-1, 0, 1))
        return r;
    return Relay(msgPrint, data, 0, flag);
}

long CVTLBackbone::CanvasLighting(int32_t* payload, const void* data, int64_t value, long flag)
{
    if (!m_pRenderer)
        return Relay(msgCanvasLighting, data, value, flag);
    if (payload && flag && m_pRenderer->m_nPrelitLayer == -2)
    {
        m_pRenderer->m_fLightingEnabled = *payload;
        if (long r = Own(msgCanvasRefresh, 0))
            return r;
        return Relay(msgCanvasLighting, data, value, flag);
    }
    if (payload)
        *payload = m_pRenderer->m_fLightingEnabled;
    return Relay(msgCanvasLighting, data, value, flag);
}

long CVTLBackbone::ChangeGeometry(uint32_t id, SDocResize* record, long clockwise, const void* data,
                                  int64_t value, long flag)
{
    if (!m_pCanvas)
        return Relay(id, data, value, flag);
    // A side of nothing would leave a painting of no cells: refused before
    // the canvas or its history is touched.
    if (record && (record->m_nWidth < 1 || record->m_nHeight < 1))
    {
        ShowError(6, AppString(kGeometryErrorID));
        return 6;
    }
    (void)Notify(msgEndPendingEdits, 0, false);
    (void)Notify(msgTransformOverlayVisible, 0);
    // Where the history stood: a failed change undoes only what it
    // recorded itself, never the user's last step.
    const long fileIndex = m_mgrUndo.m_nFileIndex;
    const int64_t filePos = m_mgrUndo.m_nFilePos;
    long r =
        record ? m_pCanvas->ResizeDocument(record, 1) : m_pCanvas->RotateDocument90(clockwise, 1);
    if (r != 0)
    {
        BackOutChange(r, fileIndex, filePos);
        return r;
    }
    if (record)
    {
        m_piProject.m_nWidth = record->m_nWidth;
        m_piProject.m_nHeight = record->m_nHeight;
        record->m_rDPI = HeldResolution(record->m_rDPI);
        if (record->m_rDPI != m_piProject.m_rResolution)
            (void)Own(msgResolution, AsValue(&record->m_rDPI)); // stores it
        if (record->m_nUnits != m_piProject.m_nUnits)
            (void)Own(msgUnits, AsValue(&record->m_nUnits)); // stores it
    }
    else
        std::swap(m_piProject.m_nWidth, m_piProject.m_nHeight);
    if ((r = m_mgrUndo.ResizeBuffers(m_piProject.m_nWidth, m_piProject.m_nHeight)) != 0)
    {
        BackOutChange(r, fileIndex, filePos);
        return r;
    }
    (void)Notify(msgCreateProject, AsValue(&m_piProject));
    (void)Notify(msgDocumentGeometryChanged, 0, false);
    (void)Own(msgDocumentModified, 0);
    // Recorded as applied: the resolution held to what the document takes.
    if (m_mgrScript && m_mgrScript->State() == CScriptManagerFace::kRecording)
        (void)(record ? m_mgrScript->ScriptDocumentResize(*record)
                      : m_mgrScript->ScriptDocumentRotate90(clockwise)); // a lost line does not undo the change
    return Relay(id, data, value, flag);
}

void CVTLBackbone::BackOutChange(long code, long fileIndex, int64_t filePos)
{
    ShowError(code, AppString(kGeometryErrorID));
    gCProgress progress(100, gCString(), 0);
    if (m_mgrUndo.m_nFileIndex != fileIndex || m_mgrUndo.m_nFilePos != filePos)
        (void)StepHistory(1); // what cannot be undone stays as the failure left it
    (void)Notify(msgCreateProject, AsValue(&m_piProject));
    (void)Notify(msgViewChange, 1);
}
