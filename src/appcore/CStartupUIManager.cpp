#include "CStartupUIManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "CQK2CursorManagerFace.h"
#include "CQK3FrisketManagerFace.h"
#include "CQK3PaneFace.h"
#include "CQK3ReferenceManagerFace.h"
#include "CStickerManagerFace.h"
#include "CQK3PodManagerFace.h"
#include "CQK3ToolTipFace.h"
#include "CQK3PersistencyManager.h"
#include "CTabletPoint.h"
#include "CWindowBase.h"
#include "gCStringTable.h"
#include "gCErrors.h"
#include "CAppBase.h"
#include "CNativePath.h"
#include "CQK3DropManagerFace.h"
#include "CVTLApp.h"
#include "gCImageIO.h"

#include <sys/stat.h>

#include "CBackdrop.h"
#include "CQK3FileLocationManager.h"
#include "CVTLSound.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "CProjectInfo.h"
#include "MessageIds.h"
#include "BackbonePayload.h"
#include "ToolCommandTable.h"

using BackbonePayload::AsValue;

namespace
{
constexpr uint32_t kBackdropColourRecord = 0xFF0030A1;
constexpr uint32_t kSizeUnitRecord = 0xFF003403;

// Pixels, inches, millimetres and centimetres.
bool IsSizeUnit(long unit)
{
    return unit >= 0 && unit <= 3;
}

} // namespace

CStartupUIManager::CStartupUIManager() = default;

CStartupUIManager::~CStartupUIManager()
{
    // While every list the panes ask on their way out is still whole.
    ReleasePanes();
}

void CStartupUIManager::ReleasePanes()
{
    m_pToolTip.reset();
    m_pBusy.reset();
    m_pProgress.reset();
    DeleteAllPanels();
    // The reference panels are panes the reference manager owns, each in a
    // window of its own: left to the manager's end, they would reach into
    // windows the application has destroyed by then.
    if (CQK3ReferenceManagerFace* references = ReferenceManager())
        (void)references->DeletePanels();
}

long CStartupUIManager::DeletePanels()
{
    if (m_fPanelsDeleted)
        return 0;
    // A modal pane holds its own loop: it has to end before the panes it
    // sits over let go of their contents.
    for (int k = 0; k < 100 && m_pBackdrop && !CBackdrop::m_aModality.IsEmpty() && CBackdrop::m_aModality.Top();
         ++k)
        (void)m_pBackdrop->EndModal();
    m_pToolTip.reset();
    // Through this manager's own entry, as every other UI message comes.
    (void)ProcessData(msgDeleteAllPanels, nullptr, 0, 1);
    m_fPanelsDeleted = 1;
    return 0;
}

namespace
{
// The pane the library registered for the panel, set up in a window of its
// own: null when no library makes it, or when it could not be built.
std::unique_ptr<CQK3PaneFace> MakeOwnPane(long panelId, gCCmdTarget* target, bool& failed)
{
    CQK3UIManagerFace::PaneMaker maker = CQK3UIManagerFace::PanelMaker(int32_t(panelId));
    if (!maker)
        return nullptr;
    std::unique_ptr<CQK3PaneFace> made(maker());
    if (!made || made->SetupRoot(target, nullptr, 0))
    {
        failed = true;
        return nullptr;
    }
    return made;
}
} // namespace

void CStartupUIManager::SelectRememberedTool()
{
    (void)SetBackboneData(msgSelectTool, this, m_nCurrentToolType > 0 ? m_nCurrentToolType : kOilBrush);
}

long CStartupUIManager::DoPostConstructionSetup()
{
    bool failed = false;
    if (!m_pProgress)
        m_pProgress = MakeOwnPane(kProgressPanel, this, failed);
    if (!m_pBusy)
        m_pBusy = MakeOwnPane(kBusyPanel, this, failed);
    // Long work still runs without its indicator; the user is told once.
    if (failed)
        ReportPanelFailure(long(kProgressPanesNotMade));
    // The tool remembered went in hand at the set-up, and the pods and the
    // canvas took it then; the window's making puts no other in hand, so
    // selecting it again here would only draw the tool picker over with the
    // same picture.
    const long r = ReadShowPanelPersistency();
    ReadStickerSheetState();
    m_fInterfaceReady = 1;
    return r;
}

void CStartupUIManager::ReadStickerSheetState()
{
    CStickerManagerFace* stickers = nullptr;
    (void)GetBackboneData(msgStickerManager, this, AsValue(&stickers)); // none: nothing kept to read
    if (stickers)
        (void)stickers->ReadSheetCollectionState(); // a damaged state leaves the defaults, told there
}

// --- The tooltip ---

long CStartupUIManager::DoTooltip(const gCString& text)
{
    (void)CQK3UIManagerFace::DoTooltip(text);
    if (text.IsEmpty() || text.GetLeft(2) == u"%%")
        return 0;
    if (!m_pToolTip)
    {
        PaneMaker maker = ToolTipMaker();
        if (!maker)
            return 0;
        std::unique_ptr<CQK3PaneFace> made(maker());
        if (!made)
            return 24;
        // No parent: the tip floats in a window of its own, over every
        // other. A tip that cannot be built is dropped, not reported: the
        // next rest tries again.
        if (long r = made->SetupRoot(this, nullptr, 0))
            return r;
        m_pToolTip = std::move(made);
    }
    if (m_pToolTip->Visible())
        if (auto* tip = dynamic_cast<CQK3ToolTipFace*>(m_pToolTip.get()))
            return tip->SetTipText(text, 1, 1);
    gCString shown = text;
    return m_pToolTip->Show(0, 1, int64_t(reinterpret_cast<intptr_t>(&shown)), nullptr);
}

long CStartupUIManager::EndToolTip(long, long redraw)
{
    if (!m_pToolTip || !m_pToolTip->Visible())
        return 0;
    (void)m_pToolTip->Hide(0, redraw, 0);
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->AppHeartbeat();
    return 0;
}

void CStartupUIManager::DeleteToolTip()
{
    m_pToolTip.reset();
}

long CStartupUIManager::Setup()
{
    // The store first: whatever is made after it reads its record from it.
    if (!m_pStore)
    {
        auto store = std::make_unique<CQK3PersistencyManager>();
        if (long r = store->SetupManager())
            return r;
        m_pStore = std::move(store);
    }
    if (!m_fToolboxMade)
    {
        if (long r = MakeToolbox())
            return r;
        m_fToolboxMade = 1;
    }
    // The file kinds second: they read their remembered folders from the
    // store.
    if (!m_pFileLocations)
    {
        auto locations = std::make_unique<CQK3FileLocationManager>();
        if (long r = locations->SetupManager())
            return r;
        m_pFileLocations = std::move(locations);
    }
    // The state kept at the last quit, once, before the managers exist: the
    // settings reach the backbone and this manager first. A damaged or
    // missing file leaves the defaults, which the start survives.
    if (!m_fPreferencesRead)
    {
        m_fPreferencesRead = 1;
        if (HasSettingsStore())
        {
            (void)ReadPersistency(gCString());
            ReadStoredStylusSettings();
        }
    }
    // Then the managers of the interface's libraries (the panel states
    // among them), each reading its record as it sets itself up.
    if (!m_fManagersMade)
    {
        if (long r = MakeManagers())
            return r;
        m_fManagersMade = 1;
    }
    if (!m_pSound)
    {
        // Silence is no reason to fail the start: a sound that does not
        // load stays quiet.
        m_pSound = std::make_unique<CVTLSound>();
        (void)m_pSound->SetupObject();
    }
    // The interface starts with the tool remembered, the oil brush when
    // none; a backbone that cannot make it keeps no tool, which the start
    // survives.
    SelectRememberedTool();
    return 0;
}

long CStartupUIManager::MakeToolbox()
{
    // Without a maker there is no toolbox, and its commands do nothing.
    ManagerMaker maker = ToolboxMaker();
    return maker && maker(*this) ? 24 : 0;
}

bool CStartupUIManager::KeepFlag(uint32_t id, int64_t value, long flag)
{
    auto* at = reinterpret_cast<int32_t*>(static_cast<intptr_t>(value));
    long kept = 0;
    switch (id)
    {
    case msgInkServices:
        kept = m_fTabletRTS;
        break;
    case msgTabletVendorServices:
        kept = m_fTabletVendor;
        break;
    case msgSwatchDisplayMode:
        kept = SwatchDisplayMode();
        break;
    case msgInterfaceOptionA:
        kept = m_fOptionA;
        break;
    case msgInterfaceOptionB:
        kept = m_fOptionB;
        break;
    default:
        return false;
    }
    if (!at)
        return true;
    if (!flag)
    {
        *at = int32_t(kept);
        return true;
    }
    switch (id)
    {
    case msgInkServices:
        m_fTabletRTS = *at;
        break;
    case msgTabletVendorServices:
        m_fTabletVendor = *at;
        break;
    case msgSwatchDisplayMode:
        SetSwatchDisplayMode(*at);
        break;
    case msgInterfaceOptionA:
        m_fOptionA = *at;
        break;
    default:
        m_fOptionB = *at;
        break;
    }
    return true;
}

long CStartupUIManager::RescanCollections()
{
    if (m_pCollectionRescan)
        (void)m_pCollectionRescan();
    NotifyAll(msgCollectionsRescanned, this, 0, 1);
    return 0;
}

long CStartupUIManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (m_pBackdrop)
        if (long r = m_pBackdrop->ProcessData(id, data, value, flag))
            return r;
    if (TakeOwnMessage(id, value, flag))
        return 0;
    if (KeepFlag(id, value, flag))
        return Broadcast(id, data, value, flag);
    switch (id)
    {
    case msgPlaySound:
        // The sound object's alone: nobody else plays it.
        return m_pSound ? m_pSound->ProcessData(id, data, value, flag) : 0;
    case msgStrokeStarting:
        // The panes register their areas as this goes round; what a drag
        // whose end never came left behind must not hide them now.
        if (!m_aDragCheck.empty() || !m_aDragHidden.empty())
            (void)UnhideDragCheckPanes();
        break;
    case msgStrokePoint:
        if (const auto* sample = reinterpret_cast<const CTabletPoint*>(intptr_t(value)))
        {
            const gCPoint at(CWidget::R(sample->m_rX), CWidget::R(sample->m_rY));
            (void)CheckDragPosition(at.x, at.y);
            // The pods get out of the way of the drag too.
            if (CQK3PodManagerFace* pods = PodManager())
                (void)pods->CheckPodsOnDrag(at);
        }
        break;
    case msgLayerChanged:
        // Only -1 is the end of a stroke; other values name a layer redrawn.
        if (value == -1)
        {
            if (CQK3PodManagerFace* pods = PodManager())
                (void)pods->UnhideDragHiddenPods();
            (void)UnhideDragCheckPanes();
        }
        break;
    default:
        break;
    }
    return Broadcast(id, data, value, flag);
}

long CStartupUIManager::ExecuteCommand(long id, int64_t value, gCCmdTarget* target, long flag)
{
    // Without an asker of its own the answer comes here and goes round.
    gCCmdTarget* asker = target ? target : this;
    switch (uint32_t(id))
    {
    case uint32_t(kShowStringPrompt):
        return ShowPanel(kStringPromptPanel, value, asker, 0, 1, nullptr);
    case uint32_t(kShowYesNoDialog):
        return ShowPanel(kYesNoDialogPanel, value, asker, 0, 1, nullptr);
    case uint32_t(kSetCursorStyle):
    case uint32_t(kSetFadeToolCursor):
    case uint32_t(kSetMagnifyPreciseCursor):
    case uint32_t(kSetPreciseCursorOpacity):
        return RunCursorCommand(uint32_t(id), value);
    case uint32_t(kShowMLStringPrompt):
        return ShowPanel(kMLStringPromptPanel, value, asker, 0, 1, nullptr);
    default:
        break;
    }
    if (CommandHandler handler = CommandHandlerFor(uint32_t(id)))
        return handler(*this, value, target, flag);
    return RunStartupCommand(uint32_t(id));
}

bool CStartupUIManager::RunsStartupCommand(uint32_t id)
{
    static constexpr uint32_t kOwn[] = {
        uint32_t(kShowStringPrompt), uint32_t(kShowYesNoDialog),         uint32_t(kShowMLStringPrompt),
        uint32_t(kSetCursorStyle),   uint32_t(kSetFadeToolCursor),       uint32_t(kSetMagnifyPreciseCursor),
        uint32_t(kSetPreciseCursorOpacity), kUndoCommand, kRedoCommand, kZoomInCommand, kZoomOutCommand,
    };
    return std::find(std::begin(kOwn), std::end(kOwn), id) != std::end(kOwn) || CommandHandlerFor(id) ||
           toolcommands::ToolTypeForCommand(id) != -1;
}

long CStartupUIManager::RunStartupCommand(uint32_t id)
{
    // The tools, and the history and zoom steps as the keys send them.
    if (const long type = toolcommands::ToolTypeForCommand(id); type != -1)
        return SetBackboneData(msgSelectTool, this, type);
    switch (id)
    {
    case kUndoCommand:
        return SetBackboneData(msgUndo, this, 0);
    case kRedoCommand:
        return SetBackboneData(msgRedo, this, 0);
    case kZoomInCommand:
        return SetBackboneData(msgZoomIn, this, 0);
    case kZoomOutCommand:
        return SetBackboneData(msgZoomOut, this, 0);
    default:
        return 10;
    }
}

long CStartupUIManager::GetToolCommandFromToolID(long type)
{
    return toolcommands::CommandForToolType(type);
}

void CStartupUIManager::ReportPanelFailure(long failure)
{
    if (uint64_t(failure) < 0x80000000u || uint64_t(failure) > 0xFFFFFFFFu)
    {
        CQK3UIManagerFace::ReportPanelFailure(failure);
        return;
    }
    gCString text;
    if (CAppBase::m_pApp)
        if (gCStringTable* table = CAppBase::m_pApp->GetStringTable())
            text = table->GetString(uint32_t(failure), 0);
    ReportError(24, text);
}

CWidget* CStartupUIManager::ControlRoot()
{
    return m_pBackdrop;
}

// --- The drag check ---

long CStartupUIManager::AddPanelToDragCheck(CQK3PanelHideData* entry)
{
    std::unique_ptr<CQK3PanelHideData> held(entry);
    CWidget* area = m_pBackdrop ? m_pBackdrop->FindByID(kMainAreaID) : nullptr;
    if (!held || !held->m_pPane || !area)
        return 0;
    // Only where the painting shows can a drag pass over a pane.
    gCRect main(0, 0, area->Width(), area->Height());
    area->LocalToBackdrop(main);
    held->m_nLeft = std::max(held->m_nLeft, int32_t(main.left));
    held->m_nTop = std::max(held->m_nTop, int32_t(main.top));
    held->m_nRight = std::min(held->m_nRight, int32_t(main.right));
    held->m_nBottom = std::min(held->m_nBottom, int32_t(main.bottom));
    // A pane touching the main area along an edge only is refused. One
    // wholly outside is kept: clipping turns its area inside out, so it
    // holds no point and never hides, and it goes with the drag's end.
    if (held->m_nRight == held->m_nLeft || held->m_nBottom == held->m_nTop)
        return 0;
    m_aDragCheck.push_back(std::move(held));
    return 0;
}

void CStartupUIManager::RemoveFromDragCheck(CQK3PaneFace* pane)
{
    std::erase_if(m_aDragCheck, [pane](const std::unique_ptr<CQK3PanelHideData>& e) { return e->m_pPane == pane; });
    std::erase(m_aDragHidden, pane);
}

long CStartupUIManager::CheckDragPosition(int32_t x, int32_t y)
{
    long hidden = 0;
    for (size_t k = m_aDragCheck.size(); k-- > 0;)
    {
        if (!m_aDragCheck[k]->Contains(x, y))
            continue;
        CQK3PaneFace* pane = m_aDragCheck[k]->m_pPane;
        if (CWindowBase* window = pane->PaneWindow())
            (void)window->ShowWindow(0);
        else if (CWidget* widget = pane->PaneWidget())
            (void)widget->SetVisibility(0, 0);
        // The entry goes with the hiding: a pane is hidden once per drag.
        m_aDragHidden.push_back(pane);
        m_aDragCheck.erase(m_aDragCheck.begin() + std::ptrdiff_t(k));
        ++hidden;
    }
    return hidden;
}

long CStartupUIManager::UnhideDragCheckPanes()
{
    for (CQK3PaneFace* pane : m_aDragHidden)
    {
        if (CWindowBase* window = pane->PaneWindow())
        {
            if (!window->IsWindowVisible())
                (void)window->ShowWindow(1);
        }
        else if (CWidget* widget = pane->PaneWidget())
            (void)widget->SetVisibility(1, 0);
    }
    m_aDragHidden.clear();
    m_aDragCheck.clear();
    if (m_pBackdrop)
        (void)m_pBackdrop->PassRedraw();
    return 0;
}

CQK3ReferenceManagerFace* CStartupUIManager::ReferenceManager()
{
    return dynamic_cast<CQK3ReferenceManagerFace*>(Manager(CQK3ReferenceManagerFace::kManagerKey));
}

CQK3FrisketManagerFace* CStartupUIManager::FrisketManager()
{
    return dynamic_cast<CQK3FrisketManagerFace*>(Manager(CQK3FrisketManagerFace::kManagerKey));
}

CQK3PodManagerFace* CStartupUIManager::PodManager() const
{
    return dynamic_cast<CQK3PodManagerFace*>(Manager(CQK3PodManagerFace::kManagerKey));
}

const CQK3PanelHideData* CStartupUIManager::DragCheckEntry(long index) const
{
    return index >= 0 && size_t(index) < m_aDragCheck.size() ? m_aDragCheck[size_t(index)].get() : nullptr;
}

bool CStartupUIManager::IsPlainFile(const gCFRef& file)
{
    // Opening a pipe for reading waits for a writer and would hold the
    // interface.
    struct stat info;
    return stat(CNativePath::FromString(file.FileReference()).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

long CStartupUIManager::ShowImagesInDropDialog(const gCArray<gCFRef*>& files, gCCmdTarget* target)
{
    gCArray<gCFRef*> images;
    for (long k = 0; k < files.GetSize(); ++k)
    {
        gCFRef* file = files[k];
        if (!file || !IsPlainFile(*file))
            continue;
        gCFile in;
        if (in.Open(file, 1))
            continue;
        const bool image = gCImageIO::IsImage(in);
        (void)in.Close();
        if (image && images.Add(file))
            return 5;
    }
    if (images.GetSize() == 0)
        return 0;
    // The dialog's failure is reported by whoever runs the command.
    (void)ExecuteCommand(kShowDropDialog, int64_t(reinterpret_cast<intptr_t>(&images)), target, 1);
    return 0;
}

namespace
{
bool IsPainting(const gCFRef& file)
{
    gCString extension = file.FileReference().GetRight(4);
    extension.ToLower();
    return extension == u".ptg";
}
} // namespace

long CStartupUIManager::HandleDropFiles(const gCArray<gCString>& paths)
{
    if (auto* drops = dynamic_cast<CQK3DropManagerFace*>(Manager(CQK3DropManagerFace::kManagerKey)))
        return drops->HandleDropFiles(&paths);
    std::vector<std::unique_ptr<gCFRef>> held;
    gCArray<gCFRef*> files;
    for (long k = 0; k < paths.GetSize(); ++k)
    {
        auto file = std::make_unique<gCFRef>();
        if (file->SetReference(paths[k]) || !IsPlainFile(*file) || files.Add(file.get()))
            continue;
        held.push_back(std::move(file));
    }
    return HandleDroppedFiles(&files);
}

long CStartupUIManager::HandleDroppedFiles(gCArray<gCFRef*>* files)
{
    if (!files)
        return 6;
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    if (!m_fInterfaceReady || (app && app->m_nModalDisplays > 0))
        return 0;
    if (files->GetSize() == 1 && (*files)[0] && IsPainting(*(*files)[0]) && (*files)[0]->Exists())
    {
        CProjectInfo painting;
        painting.m_refFile = *(*files)[0];
        // The painting goes by its file's name.
        painting.m_csName = painting.m_refFile.FileName();
        // A painting that does not open leaves the one shown; the backbone
        // reports why.
        (void)SetBackboneData(msgOpenProject, this, int64_t(reinterpret_cast<intptr_t>(&painting)));
        return 0;
    }
    return ShowImagesInDropDialog(*files, nullptr);
}

long CStartupUIManager::HasSettingsStore()
{
    return m_pStore && m_pStore->Enabled() ? 1 : 0;
}

gCPoint CStartupUIManager::PersistedPoint(uint32_t id, gCPoint fallback, bool* found)
{
    gCPoint value = fallback;
    const bool got = m_pStore && m_pStore->GetPersistedData(long(id), AsValue(&value)) == 0;
    if (found)
        *found = got;
    return got ? value : fallback;
}

long CStartupUIManager::PersistedLong(uint32_t id, long fallback, bool* found)
{
    long value = fallback;
    const bool got = m_pStore && m_pStore->GetPersistedData(long(id), AsValue(&value)) == 0;
    if (found)
        *found = got;
    return got ? value : fallback;
}

float CStartupUIManager::PersistedReal(uint32_t id, float fallback, bool* found)
{
    float value = fallback;
    const bool got = m_pStore && m_pStore->GetPersistedData(long(id), AsValue(&value)) == 0;
    if (found)
        *found = got;
    return got ? value : fallback;
}

gCString CStartupUIManager::PersistedString(uint32_t id)
{
    gCString value;
    if (!m_pStore || m_pStore->GetPersistedData(long(id), AsValue(&value)))
        return gCString();
    return value;
}

uint32_t CStartupUIManager::SavedBackdropColour()
{
    bool found = false;
    const long colour = PersistedLong(kBackdropColourRecord, 0, &found);
    return found ? uint32_t(colour) : 0xFFFFFFFFu;
}

long CStartupUIManager::MeasurementUnit()
{
    if (m_nMeasurementUnit >= 0)
        return m_nMeasurementUnit;
    const long stored = PersistedLong(kSizeUnitRecord, 0, nullptr);
    return IsSizeUnit(stored) ? stored : 0;
}

void CStartupUIManager::SetMeasurementUnit(long unit)
{
    if (IsSizeUnit(unit))
        m_nMeasurementUnit = unit;
}

// --- The cursor manager ---

CQK2CursorManagerFace* CStartupUIManager::CursorManager()
{
    return dynamic_cast<CQK2CursorManagerFace*>(Manager(kCursorManagerKey));
}

long CStartupUIManager::RunCursorCommand(uint32_t id, int64_t value)
{
    CQK2CursorManagerFace* cursors = CursorManager();
    if (!cursors)
        return 10;
    switch (id)
    {
    case uint32_t(kSetCursorStyle):
        cursors->SetCursorStyle(long(std::clamp<int64_t>(value, 0, 2)));
        break;
    case uint32_t(kSetFadeToolCursor):
        cursors->SetFadeToolCursors(value != 0);
        break;
    case uint32_t(kSetMagnifyPreciseCursor):
        cursors->SetMagnifyPreciseCursor(value != 0);
        break;
    default:
        (void)cursors->SetPreciseCursorOpacity(long(std::clamp<int64_t>(value, -1, 256)));
        break;
    }
    return 0;
}
