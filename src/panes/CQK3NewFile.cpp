#include "CQK3NewFile.h"

#include <cstdint>
#include <new>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CProxyCanvas.h"
#include "CQK2Button.h"
#include "CQK2Control.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3Control.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CQK4CanvasControlsFace.h"
#include "CQK4XYMeasureFace.h"
#include "CStartupUIManager.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCMemory.h"
#include "gCProgress.h"
#include "gCStringTable.h"

namespace newfile
{
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

CWidget* Find(CWidget* root, int32_t id)
{
    return root ? root->FindByID(uint32_t(id)) : nullptr;
}

// Binds the control to the widget and keeps it: false, with the control
// deleted, when it cannot be.
bool Bind(gCArray<CQK2Control*>& controls, CQK2Control* control, CWidget* widget,
          gCCmdTarget* target, int64_t creator, long id)
{
    if (control->SetupRoot(widget, target, creator, id) || controls.Add(control))
    {
        delete control;
        return false;
    }
    // A press reaches a widget only through ancestors that take presses.
    (void)widget->EnableEvent(CWidget::kEventButtonL, 1);
    return true;
}
} // namespace newfile

CQK3NewFile::CQK3NewFile()
{
    m_nPanelID = kPanelID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
}

CQK3NewFile::~CQK3NewFile()
{
    CQK2Control::DeleteAllIn(m_aControls);
    // Nothing runs in the picker any more: the pane that owns it is going.
    delete m_pCanvasPicker;
    m_pCanvasPicker = nullptr;
}

CQK2Control* CQK3NewFile::GetControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

CQK4XYMeasureFace* CQK3NewFile::Measure() const
{
    return dynamic_cast<CQK4XYMeasureFace*>(GetControl(kMeasureID));
}

CQK3CanvasPresetManagerFace* CQK3NewFile::CanvasPresetManager() const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? dynamic_cast<CQK3CanvasPresetManagerFace*>(
                    ui->Manager(CQK3CanvasPresetManagerFace::kManagerKey))
              : nullptr;
}

void CQK3NewFile::ShowFailure(long code, uint32_t text)
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(code, newfile::AppString(text));
}

// --- Set-up ---

long CQK3NewFile::LocalSetup(int64_t)
{
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3NewFile::RootKey, this);
    CProjectInfo* painting = nullptr;
    if (long r = GetBackboneData(msgGetProjectInfo, this, newfile::At(&painting)))
        return r;
    if (!painting)
        return 24;
    m_pCanvasPreset.reset(new (std::nothrow) CQK3CanvasPreset);
    if (!m_pCanvasPreset)
        return 24;

    long top = 0;
    if (CWidget* holder = newfile::Find(m_pRoot, kMeasureID))
    {
        CQK4XYMeasureSetup setup;
        CQK4XYMeasureFace::TakePainting(setup, *painting);
        setup.m_nMaxWidth = kMaxSide;
        setup.m_nMaxHeight = kMaxSide;
        setup.m_nMinWidth = kMinSide;
        setup.m_nMinHeight = kMinSide;
        // No position fields and no toggle; the size view, a trace button
        // that asks this pane, and an editable resolution.
        setup.m_fPositionFields = 0;
        setup.m_fToggle = 0;
        setup.m_nToggleState = 0;
        setup.m_fSizeMode = 1;
        setup.m_fTrace = 1;
        setup.m_fResolutionEditable = 1;
        if (long r = CQK4XYMeasureFace::MakeIn(holder, this, setup, kMeasureID, m_aControls))
            return r;
        top = holder->ClientRect().bottom;
    }
    if (CWidget* below = newfile::Find(m_pRoot, kBelowMeasureID))
    {
        (void)below->SetPosition(below->ClientRect().left, top, 0);
        top = below->ClientRect().bottom;
    }
    const struct
    {
        int32_t id;
        int64_t label;
    } buttons[] = {{kOKID, kOKLabel}, {kCancelID, kCancelLabel}};
    for (const auto& b : buttons)
        if (CWidget* widget = newfile::Find(m_pRoot, b.id))
            (void)newfile::Bind(m_aControls, new CQK3PushButton, widget, this, b.label, b.id);
    top = SetUpPaperSection(top);
    if (CWidget* row = newfile::Find(m_pRoot, kButtonRowID))
        top += row->Height();
    (void)SetHeight(top, 0);
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

long CQK3NewFile::SetUpPaperSection(long top)
{
    CWidget* section = newfile::Find(m_pRoot, kPaperSectionID);
    if (!section)
        return top;
    (void)section->SetPosition(section->ClientRect().left, top, 0);
    for (int32_t id : {kPresetMenuButtonID, kTracingMenuButtonID})
        if (CWidget* widget = section->FindByID(uint32_t(id)))
            (void)newfile::Bind(m_aControls, new CQK3PushButton, widget, this, kMenuArrowLabel, id);
    const struct
    {
        int32_t id;
        uint32_t tip;
    } previews[] = {{kPaperPreviewID, kPaperTip}, {kTracingPreviewID, kTracingTip}};
    for (const auto& p : previews)
        if (CWidget* widget = section->FindByID(uint32_t(p.id)))
        {
            (void)CQK3Control::CreateCurvedCutoutOverlay(widget, 0);
            (void)AddPreviewButton(widget, p.tip);
        }
    return section->ClientRect().bottom;
}

CQK2Button* CQK3NewFile::AddPreviewButton(CWidget* widget, uint32_t tip)
{
    auto* button = new CQK2Button;
    button->m_rIdleOpacity = 255.0f;
    button->m_rRolloverOpacity = 240.0f;
    button->m_rStepTime = 1.0f;
    button->m_fRolloverHighlight = 1;
    button->SetTipString(newfile::AppString(tip));
    button->SetTipID(-1);
    return newfile::Bind(m_aControls, button, widget, this, 0, -1) ? button : nullptr;
}

// --- Showing ---

long CQK3NewFile::PrepareForShow(long, long, int64_t)
{
    int32_t modified = 0;
    (void)GetBackboneData(msgModified, this, newfile::At(&modified)); // none: not modified
    m_fSavedModified = modified;
    if (long r = TakeCurrentPaper())
        return r;
    if (long r = SetUpPreview())
        return r;
    (void)ClearTracingPaper(0);
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    return 0;
}

long CQK3NewFile::TakeCurrentPaper()
{
    if (!m_pCanvasPreset)
        return 24;
    const CQK3CanvasPresetManagerFace* presets = CanvasPresetManager();
    if (const CQK3CanvasPreset* current = presets ? presets->CurrentPreset() : nullptr)
        return m_pCanvasPreset->InitialiseFromPreset(current) ? 24 : 0;
    CCanvasInfo canvas;
    (void)GetBackboneData(msgCanvasInfo, &canvas, -1); // none: the default canvas
    CColouredPaperInfo paper;
    (void)GetBackboneData(msgColouredPaper, this, newfile::At(&paper)); // none: no coloured paper
    if (m_pCanvasPreset->InitialiseFromCanvasInfo(&canvas, &paper))
        return 24;
    m_pCanvasPreset->CanvasInfo().m_nPaperOpacity = 255;
    return 0;
}

long CQK3NewFile::SetUpPreview()
{
    CWidget* preview = newfile::Find(m_pRoot, kPaperPreviewID);
    if (!preview)
        return 0;
    m_pPreviewCanvas.reset();
    auto canvas = std::make_unique<CProxyCanvas>();
    canvas->SetType(kPaperPreviewCanvas);
    if (long r = canvas->Initialise())
        return r;
    CProjectInfo project(preview->Width(), preview->Height(), nullptr);
    project.m_csName = gCString();
    if (long r = canvas->ProcessData(msgCreateProject, this, newfile::At(&project), 1))
        return r;
    m_pPreviewCanvas = std::move(canvas);
    return UpdateCanvasProxy(0);
}

long CQK3NewFile::DoPostShowOperations()
{
    if (CQK4XYMeasureFace* measure = Measure())
        (void)measure->SetInitialFocus();
    return 0;
}

// --- Input ---

long CQK3NewFile::ProcessLocalData(uint32_t code, const void* data, int64_t value, long)
{
    switch (code)
    {
    case msgControlClicked:
    {
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        if (!control || control == Measure() || GetControl(control->ID()) != control)
            return 0;
        return HandleButton(control);
    }
    case msgMeasureTrace:
        if (auto* available = reinterpret_cast<long*>(intptr_t(value)))
            *available = m_pTracingFile ? 1 : 0;
        return 0;
    case msgMeasureSourceSize:
        if (auto* size = reinterpret_cast<gCPoint*>(intptr_t(value)))
            *size = m_pTracingFile ? gCPoint(int32_t(m_nTracingWidth), int32_t(m_nTracingHeight))
                                   : gCPoint(0, 0);
        return 0;
    case msgCanvasPresetFileChosen:
        return HandlePopupCanvasPresetSelection(reinterpret_cast<const gCFRef*>(intptr_t(value)));
    case msgCanvasPickerChoice:
        if (m_pCanvasPicker && data == static_cast<const gCCmdTarget*>(m_pCanvasPicker))
            return HandleCanvasPickerSelection(
                reinterpret_cast<const CQK3CanvasPreset*>(intptr_t(value)));
        return 0;
    default:
        return 0;
    }
}

long CQK3NewFile::RootKey(void* context, CWidget*, CWidget*& handled, uint32_t key)
{
    auto* pane = static_cast<CQK3NewFile*>(context);
    switch (key)
    {
    case kKeyEscape:
        handled = pane->m_pXForm;
        return pane->Hide(1, 1, 0);
    case kKeyReturn:
        handled = pane->m_pXForm;
        return pane->Hide(1, 1, kOKID);
    default:
        return 0;
    }
}

long CQK3NewFile::HandleButton(CQK2Control* button)
{
    if (!button)
        return 0;
    switch (button->ID())
    {
    case kPaperPreviewID:
        // A press still being tracked on the preview opens nothing yet.
        if (CBackdrop::TopModal() != button->Root())
            (void)DoCanvasPicker();
        return 0;
    case kTracingPreviewID:
        return PreloadTracingPaper();
    case kPresetMenuButtonID:
        if (CQK3CanvasPresetManagerFace* presets = CanvasPresetManager())
            (void)presets->DoCanvasPresetPopupMenu(kPresetMenuID,
                                                   this); // the manager reports its own
        return 0;
    case kTracingMenuButtonID:
        OpenTracingMenu(button->Root());
        return 0;
    case kOKID:
    case kCancelID:
        return Hide(1, 1, button->ID());
    default:
        return 0;
    }
}

void CQK3NewFile::OpenTracingMenu(CWidget* anchor)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return;
    CQK3MenuInfo info;
    info.m_nTextListID = kTracingMenuID;
    info.m_nMenuID = kTracingMenuID;
    info.m_pAnchor = anchor;
    info.m_nPlacement = anchor ? 6 : 0;
    if (!m_pTracingFile)
        info.m_aDisabled.push_back(kClearTracingItem);
    (void)menus->DoPopupMenu(&info, this);
}

long CQK3NewFile::HandleLocalPopupSelection(long menuID, long itemID)
{
    if (menuID == kTracingMenuID)
    {
        if (uint32_t(itemID) == kClearTracingItem)
            (void)ClearTracingPaper(1);
        else if (uint32_t(itemID) == kChooseTracingItem)
            (void)PreloadTracingPaper();
        return 2;
    }
    if (menuID == kPresetMenuID && itemID == CQK3CanvasPresetManagerFace::kPickerItem)
    {
        (void)DoCanvasPicker();
        return 2;
    }
    return 0;
}

// --- Paper ---

long CQK3NewFile::DoCanvasPicker()
{
    if (!m_pCanvasPicker)
    {
        CQK4CanvasControlsFace* picker = CQK4CanvasControlsFace::MakeLocal();
        if (!picker)
            return 0;
        picker->m_fModal = 1;
        picker->m_fDestroyOnHide = 0;
        if (picker->SetupRoot(this, nullptr, 0))
        {
            delete picker;
            return 0;
        }
        m_pCanvasPicker = picker;
    }
    (void)m_pCanvasPicker->SetLocalCanvasInfo(m_pCanvasPreset.get());
    return m_pCanvasPicker->Show(1, 1, 0, nullptr);
}

void CQK3NewFile::DropCanvasPicker()
{
    CQK4CanvasControlsFace* picker = m_pCanvasPicker;
    if (!picker)
        return;
    m_pCanvasPicker = nullptr;
    if (picker->Visible())
        (void)picker->Hide(0, 0, 0);
    // The picker may be in one of its own handlers still: it goes at the
    // next idle step.
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->AddPanelToRemoveArray(picker);
    else
        delete picker;
}

long CQK3NewFile::PrepareForHide(long, long, int64_t)
{
    DropCanvasPicker();
    return 0;
}

long CQK3NewFile::HandleCanvasPickerSelection(const CQK3CanvasPreset* preset)
{
    if (!preset)
        return 0;
    if (!m_pCanvasPreset)
    {
        m_pCanvasPreset.reset(new (std::nothrow) CQK3CanvasPreset);
        if (!m_pCanvasPreset)
            return 24;
    }
    (void)m_pCanvasPreset->InitialiseFromPreset(preset); // a preset given is never refused
    return UpdateCanvasProxy(1);
}

long CQK3NewFile::HandlePopupCanvasPresetSelection(const gCFRef* file)
{
    if (!file)
        return 0;
    if (!m_pCanvasPreset)
    {
        m_pCanvasPreset.reset(new (std::nothrow) CQK3CanvasPreset);
        if (!m_pCanvasPreset)
            return 24;
    }
    CQK3CanvasPresetManagerFace* presets = CanvasPresetManager();
    // Only the manager's menu names preset files.
    if (!presets)
        return 0;
    if (long r = presets->ReadPresetFile(file, m_pCanvasPreset.get()))
    {
        ReportError(r, newfile::AppString(kPresetFailedText));
        return 0;
    }
    return UpdateCanvasProxy(1);
}

// --- Closing ---

bool CQK3NewFile::RoomForPainting(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return true; // the backbone refuses these itself
    if (CLayerManager::RoomForDocument(width, height, 1))
        return false;
    const uint64_t cells = uint64_t(width) * uint64_t(height);
    if (cells > UINT64_MAX / kBytesPerPixel)
        return false;
    const uint64_t bytes = cells * kBytesPerPixel;
    // Asked for and given back untouched: no page of it is ever used.
    void* block = gCMemory::m_pAllocProc(static_cast<unsigned long>(bytes));
    if (!block)
        return false;
    gCMemory::m_pFreeProc(block);
    return true;
}

long CQK3NewFile::MakeNewPainting()
{
    CQK4XYMeasureFace* measure = Measure();
    CCanvasInfo canvas = m_pCanvasPreset ? m_pCanvasPreset->AttachedCanvasInfo() : CCanvasInfo();
    CProjectInfo project(measure->CurrentWidth(), measure->CurrentHeight(), &canvas);
    project.m_csName = newfile::AppString(kNewPaintingName);
    // Only a file the open dialog gave ever becomes the tracing image.
    project.m_csTracingFile = m_pTracingFile ? m_pTracingFile->FileReference() : gCString();
    if (const float* resolution = measure->CurrentResolution())
        project.m_rResolution = *resolution;
    if (const int32_t* units = measure->CurrentUnits())
        project.m_nUnits = *units;

    // A painting whose images cannot be had would be refused only after
    // the current one was let go.
    if (!RoomForPainting(project.m_nWidth, project.m_nHeight))
    {
        ShowFailure(5, kNoRoomText);
        return 5;
    }
    CBackdrop* backdrop = MainBackdrop();
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    (void)SetUIData(msgNewDocumentPending, this, 0);
    long r = 0;
    {
        gCProgress progress(100, gCString(), 1);
        r = SetBackboneData(msgCreateProject, this, newfile::At(&project));
    }
    if (backdrop)
        backdrop->SetRedrawPrevented(0);
    if (r)
    {
        ShowFailure(r, kNewPaintingFailedText);
        return r;
    }
    if (backdrop)
    {
        (void)backdrop->InvalidateTotal(0);
        (void)backdrop->PassRedraw();
    }
    return 0;
}

long CQK3NewFile::DoPostHideOperations(int64_t value)
{
    if (CBackdrop* backdrop = MainBackdrop())
        (void)backdrop->PropagateSetFocus(nullptr, nullptr, 0);
    const bool make = value == kOKID && Measure();
    const long failed = make ? MakeNewPainting() : 0;
    // Cancelled, or the painting stays because the new one failed: it
    // keeps the modified flag it had, so its changes are still asked about.
    if (!make || failed)
        if (long r = SetBackboneData(msgModified, this, newfile::At(&m_fSavedModified)))
            return r;
    if (failed)
        return 0;
    m_pPreviewCanvas.reset();
    m_pTracingFile.reset();
    m_nTracingWidth = -1;
    m_nTracingHeight = -1;
    return 0;
}

long CQK3NewFile::ChooseTracingFile(gCFRef& file)
{
    auto* ui = dynamic_cast<CStartupUIManager*>(UIManager());
    CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
    if (!locations)
        return 24;
    return locations->GetFileReferenceForID(CQK3FileLocationManager::kTracingImages, 1, &file,
                                            gCString(), 0);
}
