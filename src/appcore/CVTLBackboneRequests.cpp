/*
 * Answers the numbered requests that reach the backbone and passes them on to the parts it holds.
 * ProcessData offers a request to a chain of handlers; one that knows the id does the backbone's
 * own share and, unless the case returns early, lets Relay ask the managers, the canvas and the
 * current tool in a fixed order until one gives a result other than 0. The value often carries the
 * address of a caller's variable, and the flag then tells setting from reading. The selected tool
 * and the recent file list are members that these requests share.
 */
#include <algorithm>

#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CCanvas.h"
#include "CGradientManagerFace.h"
#include "CPSFilterPluginManagerFace.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CQKUTransferManagerFace.h"
#include "CSelectionUtilsFace.h"
#include "CStickerManagerFace.h"
#include "CTabletServices.h"
#include "CTextureFillManagerFace.h"
#include "CTransToolBaseFace.h"
#include "CVTLBackbone.h"
#include "CVTLPrintManagerFace.h"
#include "MessageIds.h"

using BackbonePayload::Payload;

// Named, so that its helpers never meet another file's in a unity build.
namespace backbonerequests
{
// The size setting of the tools.
constexpr uint32_t kSizeSetting = 3000000100u;
constexpr long kMoveTool = 4910;
constexpr long kOilBrush = 4900;
constexpr long kCrayon = 4902;
constexpr long kOldCrayon = 4903;
constexpr int32_t kRecentFileMaximum = 100;
constexpr uint32_t kGenerationMaximum = 26;

template <class T> gCCmdTarget* CrossStage(T* face)
{
    // A cross cast: the object's run-time type decides, not the type of the pointer. Null gives
    // null, and so does an object without that base; Relay skips both.
    return dynamic_cast<gCCmdTarget*>(face);
}

// Tab, blank, line feed and return.
const gCString& Blanks()
{
    static const gCString blanks(u"\t \n\r");
    return blanks;
}
} // namespace backbonerequests

long CVTLBackbone::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    long result = 0;
    if (id == msgStickerManager && !flag)
    {
        if (auto* p = Payload<CStickerManagerFace*>(value))
            *p = m_pStickerManager.get();
        return 0;
    }
    // The || stops at the first handler that returns true, so the order decides if two list the
    // same id. True means the request is finished and result is the answer; an id that none of
    // them takes is relayed below.
    if (HandleDocumentRequest(id, data, value, flag, result) ||
        HandleToolRequest(id, data, value, flag, result) ||
        HandleColourRequest(id, data, value, flag, result) ||
        HandleListRequest(id, data, value, flag, result) ||
        HandleStylusRequest(id, data, value, flag, result) ||
        HandleUpdateRequest(id, data, value, flag, result))
        return result;
    return Relay(id, data, value, flag);
}

// Returns the first answer other than 0, so a stage that reports an error keeps the later ones
// from seeing the request. If all return 0, the caller's own result comes back.
long CVTLBackbone::Relay(uint32_t id, const void* data, int64_t value, long flag, long own)
{
    if (CAppBase::m_pApp && CAppBase::m_pApp->IsAppClosing())
        return own;
    // The array is the order of delivery. It is built anew for each call, so a manager made since
    // the last request is included, but a stage that changes the current tool does not change who
    // is asked in this pass.
    gCCmdTarget* const stages[] = {
        backbonerequests::CrossStage(m_mgrXForm.get()),
        backbonerequests::CrossStage(m_mgrSymmetry.get()),
        m_pCanvas.get(),
        backbonerequests::CrossStage(m_pRenderer.get()),
        m_pStickerManager.get(),
        m_pCurrentTool,
        m_pFilterPluginManager.get(),
        m_mgrGradient.get(),
        m_mgrTextureFill.get(),
    };
    for (gCCmdTarget* stage : stages)
        if (stage)
            if (long r = stage->ProcessData(id, data, value, flag))
                return r;
    // The interface and the script manager get a request from here only with the flag set, and the
    // script manager only if nobody before it answered with something other than 0.
    if (flag)
    {
        if (long r = SetUIData(id, data, value))
            return r;
        if (gCCmdTarget* script = backbonerequests::CrossStage(m_mgrScript.get()))
            if (long r = script->ProcessData(id, data, value, flag))
                return r;
    }
    return own;
}

// Sends one of the backbone's own requests through all of ProcessData, handlers included. Without
// data the backbone passes itself, so the pointer is not null.
long CVTLBackbone::Own(uint32_t id, int64_t value, long flag, const void* data)
{
    return ProcessData(id, data ? data : this, value, flag);
}

// Goes straight to SetUIData, past the handlers and stages that Own would run through. With
// withData false the interface gets null as data.
long CVTLBackbone::Notify(uint32_t id, int64_t value, bool withData)
{
    return SetUIData(id, withData ? this : nullptr, value);
}

// A case that breaks goes on to Relay at the end; one that returns early keeps the request from
// the stages. The return value says whether the id is known here, and the answer itself is in
// result.
bool CVTLBackbone::HandleToolRequest(uint32_t id, const void* data, int64_t value, long flag,
                                     long& result)
{
    CToolBase* tool = m_pCurrentTool;
    const CPixel colour = m_sColourState.m_colMain.Pixel();
    switch (id)
    {
    case msgLayerChanged: // a stroke ended
        if (tool && tool->AutoClean())
            (void)tool->ProcessData(msgToolColourChanged, this, int64_t(colour.Value()),
                                    1); // the tool's business
        (void)Own(msgDocumentModified, 0);
        break;
    case msgAutoCleanState:
        // The flag chooses between setting and reading. Both arms of the conditional must be void,
        // hence the cast around the assignment. Without a tool the caller's variable is left as it
        // was.
        if (auto* p = Payload<int32_t>(value); p && tool)
            flag ? tool->SetAutoClean(*p) : void(*p = int32_t(tool->AutoClean()));
        break;
    case msgToolColourChanged:
        if (tool)
            (void)tool->ProcessData(msgToolColourChanged, this, int64_t(colour.Value()),
                                    1); // marks only
        break;
    case msgPressureWeight:
        if (auto* p = Payload<float>(value))
        {
            // Kept within 0 to 1: 1.7 is stored as 1 and -0.3 as 0. NaN fails the comparison and
            // gives 0 too.
            if (flag)
                CTabletServices::m_rGlobalWeight = *p > 0.0f ? std::min(*p, 1.0f) : 0.0f;
            else
                *p = CTabletServices::m_rGlobalWeight;
        }
        break;
    case msgToolWeight:
        if (auto* p = Payload<float>(value); p && tool)
            flag ? tool->SetToolWeight(*p) : void(*p = tool->ToolWeight());
        break;
    case msgSelectTool:
        // SelectTool relays by itself, so this case must not reach the Relay below, or the stages
        // would hear of the selection twice.
        result = SelectTool(long(value), data, flag);
        return true;
    case msgForgetTool:
        // Relay reads the member and not the local copy, so the forgotten tool is no longer asked
        // about this very request.
        m_pCurrentTool = nullptr;
        break;
    case msgCurrentToolType:
        if (auto* p = Payload<int32_t>(value); p && !flag)
            *p = tool ? int32_t(tool->Type()) : 0;
        break;
    case msgGetToolStore:
        // The comma sets result and then returns true: an attempt to set this value counts as
        // handled, changes nothing and is not relayed.
        if (flag)
            return result = 0, true;
        if (auto* p = Payload<CToolBase::CToolStore*>(value))
            *p = &m_aTools;
        break;
    case msgResetTool:
        if (tool)
            (void)tool->ProcessData(msgResetTool, this, 0, 1); // the tool resets itself
        break;
    case msgToolAutoCleanable:
        if (flag)
            return result = 0, true;
        if (auto* p = Payload<int32_t>(value); p && tool)
            *p = int32_t(tool->AutoCleanable());
        break;
    case msgTabletMouseMode:
        if (auto* p = Payload<int32_t>(value))
            flag ? void(CTabletServices::m_fTabletRequiresMouseMode = *p)
                 : void(*p = CTabletServices::m_fTabletRequiresMouseMode);
        break;
    case msgCurrentTool:
        if (auto* p = Payload<CToolBase*>(value); p && !flag)
            *p = tool;
        break;
    case msgToolHasSize:
        if (flag)
            return result = 0, true;
        if (auto* p = Payload<int32_t>(value))
            *p = tool ? int32_t(tool->HasToolProp(backbonerequests::kSizeSetting)) : 0;
        break;
    case msgGetTool:
    {
        if (flag)
            return result = 0, true;
        auto* request = Payload<CToolBaseFace::SToolRequest>(value);
        if (!request || request->m_nType == -1)
            return result = 0, true;
        request->m_pTool = GetTool(request->m_nType, request->m_nCreate);
        break;
    }
    case msgMoveToolMode:
    {
        // Works on the move tool even while another tool is current. The cast gives null if the
        // store has no such tool or it is no transform tool, and both end in 6.
        auto* move = dynamic_cast<CTransToolBaseFace*>(m_aTools.FindByType(backbonerequests::kMoveTool));
        if (!move)
            return result = 6, true;
        if (auto* p = Payload<int32_t>(value))
            flag ? move->SetTransformMode(*p) : void(*p = int32_t(move->TransformMode()));
        return result = 0, true;
    }
    default:
        return false;
    }
    result = Relay(id, data, value, flag);
    return true;
}

// Finds the tool, with the oil brush standing in for an unknown type, and moves m_pCurrentTool
// before the old tool and the stages are told, so that anything they ask in return meets the new
// tool.
long CVTLBackbone::SelectTool(long type, const void* data, long flag)
{
    CToolBase* previous = m_pCurrentTool;
    CToolBase::CStrokePoint point;
    point.m_rTiltAltitude = 1.0f;
    point.m_rWheel = 1.0f;
    // The last stroke point moves over to the new tool. The tilt and wheel values of 1 set above
    // count only when no tool was current.
    if (previous)
        point = previous->m_ptLast;
    if (type == backbonerequests::kOldCrayon)
        type = backbonerequests::kCrayon;
    CToolBase* tool = m_aTools.FindByType(type);
    if (!tool)
        tool = m_aTools.FindByType(backbonerequests::kOilBrush);
    if (!tool)
    {
        m_pCurrentTool = nullptr;
        if (previous)
            (void)previous->ToolUnselected(); // nothing is selected either way
        return 0;
    }
    m_pCurrentTool = tool;
    // Choosing the same type again must not unselect the tool, since it stays the current one.
    if (previous && previous->Type() != tool->Type())
        if (long r = previous->ToolUnselected())
            return r;
    tool->m_ptLast = point;
    // The sticker spray lists the sheets as they are now: a sheet may have
    // come or gone while another tool was in use.
    if (tool->Type() == CToolBase::kStickerSpray)
        tool->SetupDerivedTool();
    if (tool->Type() != CToolBase::kSelectionTool && previous &&
        previous->Type() == CToolBase::kSelectionTool && CSelectionUtilsFace::m_fLastRenderOverlay)
    {
        // The selection brush's tint belongs to that tool: left on screen,
        // it would hide the painting the new tool works on until the next
        // press.
        if (CCanvasFace* canvas = CurrentCanvas())
            canvas->InvalidateClient(0);
        (void)Notify(msgEndPendingEdits, 0, false);
    }
    return Relay(msgSelectTool, data, type, flag);
}

bool CVTLBackbone::HandleListRequest(uint32_t id, const void* data, int64_t value, long flag,
                                     long& result)
{
    switch (id)
    {
    case msgGetProjectInfo:
        if (flag)
            return result = 0, true;
        if (auto* p = Payload<CProjectInfo*>(value))
            *p = &m_piProject;
        break;
    case msgDocumentModified:
        if (flag)
            m_piProject.m_fModified = 1;
        return result = 0, true;
    case msgModified:
        if (auto* p = Payload<int32_t>(value))
            flag ? void(m_piProject.m_fModified = *p) : void(*p = m_piProject.m_fModified);
        return result = 0, true;
    case msgAddRecentFile:
        if (auto* p = Payload<gCString>(value))
            AddRecentFile(*p);
        break;
    case msgRemoveRecentFile:
        if (auto* p = Payload<gCString>(value))
            RemoveRecentFile(*p);
        break;
    case msgRecentFileCount:
        if (auto* p = Payload<int32_t>(value); p && !flag)
            *p = int32_t(m_aRecentFiles.GetSize());
        break;
    case msgRecentFile:
        // An index outside the list gives an empty string: with three files, 0 to 2 are valid.
        if (auto* p = Payload<BackbonePayload::SRecentFile>(value))
            p->m_csText = p->m_nIndex >= 0 && p->m_nIndex < m_aRecentFiles.GetSize()
                              ? m_aRecentFiles[p->m_nIndex]
                              : gCString();
        break;
    case msgRecentFileLimit:
        if (auto* p = Payload<int32_t>(value))
        {
            if (flag)
            {
                // 250 is stored as 100, and -5 as 0, which empties the list. CutRecentFiles uses
                // the limit as an index, so it must not be negative.
                m_nRecentFileLimit = std::clamp(*p, int32_t(0), backbonerequests::kRecentFileMaximum);
                CutRecentFiles();
            }
            else
                *p = m_nRecentFileLimit;
        }
        break;
    case msgEmptyRecentFiles:
        m_aRecentFiles.RemoveAll();
        break;
    case msgScratchFolder:
        if (auto* p = Payload<gCFolderRef>(value))
            flag ? SetScratchDirectoryReference(*p) : void(*p = gCFolderRef(m_ScratchDirectory));
        break;
    case msgGenerationLimit:
        if (auto* p = Payload<uint32_t>(value))
            flag ? void(m_nGenerationLimit = std::min(*p, backbonerequests::kGenerationMaximum))
                 : void(*p = m_nGenerationLimit);
        break;
    default:
        return false;
    }
    result = Relay(id, data, value, flag);
    return true;
}

// Puts a path at the front and drops its older entries, so a file is listed once, latest first.
// With a, b, c in the list, adding B gives B, a, c: case is ignored and the new spelling stays.
void CVTLBackbone::AddRecentFile(const gCString& path)
{
    gCString trimmed = path;
    trimmed.Trim(backbonerequests::Blanks());
    if (m_aRecentFiles.InsertAt(0, trimmed) != 0)
        return;
    // Runs from the end so that a removal does not shift entries still to be checked, and stops at
    // 1 to spare the entry just added.
    for (long k = m_aRecentFiles.GetSize() - 1; k >= 1; --k)
        if (gCString::CompareStringsNoCase(m_aRecentFiles[k], trimmed) == 0)
            m_aRecentFiles.RemoveAt(k, 1);
    CutRecentFiles();
}

void CVTLBackbone::RemoveRecentFile(const gCString& path)
{
    // Trimmed as in AddRecentFile, or a path with a blank at its end would not match its entry.
    gCString trimmed = path;
    trimmed.Trim(backbonerequests::Blanks());
    for (long k = m_aRecentFiles.GetSize() - 1; k >= 0; --k)
        if (gCString::CompareStringsNoCase(m_aRecentFiles[k], trimmed) == 0)
            m_aRecentFiles.RemoveAt(k, 1);
}

void CVTLBackbone::CutRecentFiles()
{
    // The oldest entries stand at the end. With 12 files and a limit of 10, RemoveAt takes 2 from
    // index 10.
    if (m_aRecentFiles.GetSize() > m_nRecentFileLimit)
        m_aRecentFiles.RemoveAt(m_nRecentFileLimit, m_aRecentFiles.GetSize() - m_nRecentFileLimit);
}

bool CVTLBackbone::HandleUpdateRequest(uint32_t id, const void* data, int64_t value, long flag,
                                       long& result)
{
    long own = 0;
    switch (id)
    {
    case msgSetupPrinting:
        // The printer is set up when the painter first prints or sets up a
        // page (the print manager asks then): asking the system for it here
        // costs every start a noticeable time, and a machine without
        // printing would lose the filter host below.
        if (!m_pFilterPluginManager)
        {
            // The maker may be missing. The member then stays null, Relay skips it, and a later
            // request of this kind tries again.
            m_pFilterPluginManager.reset(m_sMakers.m_pfnFilterPluginManager
                                             ? m_sMakers.m_pfnFilterPluginManager()
                                             : nullptr);
            if (m_pFilterPluginManager)
                (void)m_pFilterPluginManager->SetupManager(); // an empty host still answers
            // The plug-in menu's shared list is made and filled from the
            // host's categories now, through the menu manager (which loads
            // it and has the application populate it), so the Filters menu
            // and its items exist before the menu is first opened.
            CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
            if (ui && ui->m_pMenuManager)
                (void)ui->m_pMenuManager->MenuList(kPluginMenuList); // a list it cannot load is reported there
        }
        break;
    case msgInstallerDownload:
        m_fUpdateTransfersActive = 1;
        // Without a transfer manager the step counts as 0 and the request still goes on to the
        // stages.
        if (long r = m_mgrTransfer ? m_mgrTransfer->DoInstallerDownload() : 0)
            return result = r, true;
        break;
    case msgInstallUpdate:
        if (long r = m_mgrTransfer ? m_mgrTransfer->Install(value) : 0)
            return result = r, true;
        break;
    case msgAutoUpdateCheck:
        if (auto* p = Payload<int32_t>(value); p && m_mgrTransfer)
            flag ? void(m_mgrTransfer->m_fAutomaticCheck = *p)
                 : void(*p = m_mgrTransfer->m_fAutomaticCheck);
        break;
    case msgCheckVersion:
        if (long r = CheckVersion())
            return result = r, true;
        break;
    case msgAbortTransfers:
        if (m_mgrTransfer && m_mgrTransfer->State() == CQKUTransferManagerFace::kBusy)
            if (long r = m_mgrTransfer->AbortTransfers())
                return result = r, true;
        break;
    case msgCancelDownload:
        if (long r = m_mgrTransfer ? m_mgrTransfer->CancelDownload() : 0)
            return result = r, true;
        break;
    case msgRestartPaintingExists:
        if (auto* p = Payload<int32_t>(value); p && !flag)
            *p = int32_t(TestForQKRestart());
        break;
    case msgRecoverRestartPainting:
        // The value is itself the argument here, not the address of a variable.
        if (long r = ProcessQKRestart(long(value)))
            return result = r, true;
        break;
    default:
        return false;
    }
    result = Relay(id, data, value, flag, own);
    return true;
}
