#include "CAdjustmentDlgBase.h"

#include <cstdio>

#include "CAppBase.h"
#include "CCanvasFace.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCellMap.h"
#include "CQK3Control.h"
#include "CQK3PushButton.h"
#include "CQK3RendererFace.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQK4ToggleControl.h"
#include "CScriptManagerFace.h"
#include "CShadWidget.h"
#include "CTimer.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "gCMaths.h"
#include "gCProgress.h"
#include "gCStringTable.h"
#include "MessageIds.h"

namespace
{
template <class T> int64_t AddressOf(T* object)
{
    return int64_t(reinterpret_cast<intptr_t>(object));
}

// A dialog closed because its layer or painting went: nothing is applied
// and nothing rendered.
constexpr int64_t kGoneCode = -1;
constexpr long kToggleHeight = 44;
constexpr long kSliderHeight = 50;
} // namespace

CAdjustmentDlgBase::CAdjustmentDlgBase()
{
    m_fModal = 1;
    m_fTitleBar = 1;
    m_fDestroyOnHide = 1;
}

CAdjustmentDlgBase::~CAdjustmentDlgBase()
{
    DropSourceBounds();
    DropPreviewObjects();
    for (long k = 0; k < m_aButtons.GetSize(); ++k)
        delete m_aButtons[k];
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        delete m_aControls[k];
    m_aButtons.RemoveAll();
    m_aControls.RemoveAll();
}

// --- Reading the painting ---

CVTLBackboneFace* CAdjustmentDlgBase::Backbone()
{
    return CVTLBackboneFace::Current();
}

CCanvasFace* CAdjustmentDlgBase::Canvas()
{
    CVTLBackboneFace* backbone = Backbone();
    return backbone ? backbone->CurrentCanvas() : nullptr;
}

CLayerBase* CAdjustmentDlgBase::TargetLayer() const
{
    CCanvasFace* canvas = Canvas();
    CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr;
    if (!layers || m_nLayerIndex < 0 || m_nLayerIndex >= layers->m_aLayers.GetSize())
        return nullptr;
    return layers->Layer(m_nLayerIndex);
}

CLayer* CAdjustmentDlgBase::TargetPaintLayer() const
{
    CLayerBase* layer = TargetLayer();
    return layer && layer->LayerType() == CLayerBase::kLayerPaint ? dynamic_cast<CLayer*>(layer) : nullptr;
}

bool CAdjustmentDlgBase::LayerGone() const
{
    return m_pShownLayer && TargetLayer() != m_pShownLayer;
}

CImWidget* CAdjustmentDlgBase::PreviewWidget() const
{
    return m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kPreviewID))) : nullptr;
}

// --- Set-up ---

long CAdjustmentDlgBase::LocalSetup(int64_t value)
{
    if (!m_pRoot)
        return 22;
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&RootKey, this);
    (void)m_pRoot->SetHeartbeat(&PanelHeartProc, this);
    m_pControlsContainer = m_pRoot->FindByID(uint32_t(kControlsID));
    CImWidget* preview = PreviewWidget();
    if (!preview)
        return 22;
    (void)preview->SetButtonDownL(&PreviewDragProc, this);
    (void)CQK3Control::CreateCurvedCutoutOverlay(preview, 0);
    m_rcPreviewArea = preview->ClientRect();
    for (const int32_t id : {kOKID, kCancelID})
    {
        CWidget* widget = m_pRoot->FindByID(uint32_t(id));
        if (!widget)
            continue;
        auto* button = new CQK3PushButton;
        const int64_t text = id == kOKID ? int64_t(kOKText) : int64_t(kCancelText);
        if (button->SetupRoot(widget, this, text, id) || m_aButtons.Add(button))
            delete button;
    }
    if (long r = SetupAdjustmentControls(value))
        return r;
    (void)PositionControls();
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

CWidget* CAdjustmentDlgBase::AddControlRow(int32_t resource, long height)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app || !m_pControlsContainer)
        return nullptr;
    CWidget::CPositioner place;
    place.m_rWidth = float(m_pControlsContainer->Width() - 2);
    place.m_rHeight = float(height);
    place.m_fXCentre = 1;
    CCoWidget* area = GenerateShadedArea(&place, m_pControlsContainer, 0, nullptr);
    if (!area)
        return nullptr;
    CWidget* widget = CWidget::CreateFromRes(resource, app->GetResourceFile(), app->GetResourceIndex());
    if (widget)
    {
        CWidget::CPositioner* at = widget->Positioner();
        at->m_rWidth = 20.0f;
        at->m_fWidthRelative = 1;
        at->m_fWidthPercent = 0;
        at->m_fXCentre = 1;
        at->m_fYCentre = 1;
        if (area->AddChild(widget, 0) == 0)
        {
            (void)widget->RecalcSizePosition(0);
            return widget;
        }
    }
    delete widget;
    (void)m_pControlsContainer->RemoveChild(area, 0);
    delete area;
    return nullptr;
}

void CAdjustmentDlgBase::DropControlRow(CWidget* widget)
{
    CWidget* area = widget->Parent();
    (void)area->RemoveChild(widget, 0);
    delete widget;
    (void)m_pControlsContainer->RemoveChild(area, 0);
    delete area;
}

template <class Control>
long CAdjustmentDlgBase::AddControl(int32_t resource, long height, int64_t data, long id, float value)
{
    if (!m_pControlsContainer)
        return 22;
    // A row that cannot be made leaves the dialog without that control.
    CWidget* widget = AddControlRow(resource, height);
    if (!widget)
        return 0;
    auto* control = new Control;
    if (control->SetupRoot(widget, this, data, id) || m_aControls.Add(control))
    {
        delete control;
        DropControlRow(widget);
        return 0;
    }
    (void)control->ProcessData(msgControlValue, this, AddressOf(&value), 1);
    return 0;
}

long CAdjustmentDlgBase::AddToggle(uint32_t id, long on)
{
    uint32_t controlID = id;
    return AddControl<CQK4ToggleControl>(kToggleResource, kToggleHeight, AddressOf(&controlID), long(id),
                                         on ? 1.0f : 0.0f);
}

long CAdjustmentDlgBase::AddSlider(long id, CQK4SliderCreator* creator, float value)
{
    if (!creator && m_pControlsContainer)
        return 0;
    return AddControl<CQK4Slider>(kSliderResource, kSliderHeight, AddressOf(creator), id, value);
}

long CAdjustmentDlgBase::PositionControls()
{
    long y = 10;
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CWidget* root = m_aControls[k]->Root();
        CWidget* area = root ? root->Parent() : nullptr;
        if (!area)
            continue;
        (void)area->SetPosition(area->ClientRect().left, y, 0);
        y = area->ClientRect().bottom;
    }
    const long containerHeight = y + 10;
    if (m_pControlsContainer)
        (void)m_pControlsContainer->SetHeight(containerHeight, 0);
    const long previewBottom = m_rcPreviewArea.bottom;
    CWidget* ok = m_pRoot ? m_pRoot->FindByID(uint32_t(kOKID)) : nullptr;
    const long height = ok ? previewBottom + y + 20 + ok->Height() : containerHeight + previewBottom;
    return SetHeight(height, 0);
}

long CAdjustmentDlgBase::PrepareSlidersForShow()
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        float value = 0.0f;
        if (GetControlValue(m_aControls[k]->ID(), value) == 0)
            (void)m_aControls[k]->ProcessData(msgControlValue, this, AddressOf(&value), 1);
    }
    return 0;
}

CQK2Control* CAdjustmentDlgBase::GetCustomControl(long id) const
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (uint32_t(m_aControls[k]->ID()) == uint32_t(id))
            return m_aControls[k];
    return nullptr;
}

long CAdjustmentDlgBase::UpdatePanelStyle(CPixel colour, long redraw)
{
    for (long k = 0; k < m_aButtons.GetSize(); ++k)
        (void)m_aButtons[k]->UpdateCustomColourItems(colour, 0);
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Keys and buttons ---

long CAdjustmentDlgBase::RootKey(void* dialog, CWidget*, CWidget*& handled, uint32_t key)
{
    auto* self = static_cast<CAdjustmentDlgBase*>(dialog);
    if (!self)
        return 0;
    if (key == 27)
    {
        handled = self->m_pRoot;
        return self->Hide(1, 1, 0);
    }
    if (key == 13)
    {
        handled = self->m_pRoot;
        return self->Hide(1, 1, kOKID);
    }
    return 0;
}

long CAdjustmentDlgBase::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    auto* control = const_cast<CQK2Control*>(static_cast<const CQK2Control*>(data));
    if (id == msgControlValueChanged && control)
    {
        const auto* v = reinterpret_cast<const float*>(intptr_t(value));
        return HandleControlValueChange(control->ID(), v ? *v : 0.0f);
    }
    if (id == msgControlClicked && control)
        return HandleButton(control);
    return 0;
}

long CAdjustmentDlgBase::HandleButton(CQK2Control* control)
{
    const long local = HandleLocalButton(control);
    if (local == 2)
        return 0;
    if (local)
        return local;
    const long id = control ? control->ID() : -1;
    if (id == kOKID || id == kCancelID)
        return Hide(1, 1, id);
    return 0;
}

long CAdjustmentDlgBase::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // The painting about to be replaced: the dialog's layer and its copies
    // go with it, and nothing is applied.
    if (id == msgNewDocumentPending)
    {
        m_nPreviewState = kFinished;
        DropPreviewObjects();
        m_pShownLayer = nullptr;
        m_nLayerIndex = -1;
        if (m_fShown)
            (void)Hide(0, 1, kGoneCode);
    }
    if (id == msgYesNoAnswer && data)
    {
        const auto* question = static_cast<const CQK3YesNoDialog*>(data);
        if (question->m_nQuestionID != kRasteriseQuestion)
            return CQK3Pane::ProcessData(id, data, value, flag);
        // The first button converts the layer, and the dialog opens on the
        // paint layer it became; the second leaves everything as it was.
        if (value != 1 || m_nLayerIndex < 0)
            return 0;
        if (SetBackboneData(msgConvertLayerToPaint, this, int64_t(m_nLayerIndex)))
            return 0;
        CQK3UIManagerFace* ui = UIManager();
        const long command = ShowCommandID();
        return ui && command != -1 ? ui->ExecuteCommand(command, 0, this, 1) : 0;
    }
    return CQK3Pane::ProcessData(id, data, value, flag);
}

// --- Showing ---

long CAdjustmentDlgBase::CheckLayerForShow(int64_t value)
{
    m_nLayerIndex = int32_t(value & 0xFFFFFFFF);
    CCanvasFace* canvas = Canvas();
    if (!Backbone() || !canvas)
        return 1;
    CLayerBase* layer = TargetLayer();
    if (!layer)
        return 1;
    if (!layer->LayerVisible())
    {
        (void)SetUIData(msgLayerHidden, this, 0);
        return 2;
    }
    if (layer->LayerLockAll() || layer->PreservePixels())
    {
        (void)SetUIData(msgLayerLocked, this, 0);
        return 2;
    }
    if (layer->LayerType() != CLayerBase::kLayerPaint)
    {
        (void)QueryForRasterize();
        return 2;
    }
    m_pShownLayer = layer;
    return 0;
}

long CAdjustmentDlgBase::QueryForRasterize()
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = kRasteriseQuestion;
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    setup.m_sMessage = strings ? strings->GetString(kRasteriseText, 0) : gCString();
    (void)setup.m_sMessage.Replace(u'@', u'\n');
    setup.m_nFirstLabel = int32_t(kOKText);
    setup.m_nSecondLabel = int32_t(kCancelText);
    return ui->ExecuteCommand(kShowYesNoDialog, AddressOf(&setup), this, 1);
}

// --- Closing ---

void CAdjustmentDlgBase::DropPreviewObjects()
{
    m_pSavedCells.reset();
    m_pRenderedLayer.reset();
    m_pWorkLayer.reset();
}

void CAdjustmentDlgBase::InvalidateWholeView(CCanvasFace* canvas)
{
    CImage* composite = canvas ? canvas->CompositeImage() : nullptr;
    if (!composite)
        return;
    const double scale = canvas->ViewScale();
    canvas->InvalidateVCanvasArea(gCRect(0, 0, int32_t(RoundToLong(composite->GetWidth() * scale)),
                                         int32_t(RoundToLong(composite->GetHeight() * scale))),
                                  1);
}

long CAdjustmentDlgBase::RestoreComposite()
{
    CVTLBackboneFace* backbone = Backbone();
    CCanvasFace* canvas = Canvas();
    CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
    CImage* composite = canvas ? canvas->CompositeImage() : nullptr;
    if (!renderer || !composite)
        return 0;
    gCProgress progress(100, gCString(), 1);
    canvas->ResetInvLut();
    const long r = renderer->Render(composite, canvas, 1, 0, -1, nullptr, 0);
    InvalidateWholeView(canvas);
    return r;
}

long CAdjustmentDlgBase::DoPostHideOperations(int64_t code)
{
    // The widget tree may go after this hide; the bars must not outlive it
    // in our hands.
    DropSourceBounds();
    if (!Backbone() || !Canvas())
        return 0;
    m_nPreviewState = kFinished;
    if (CWidget* focusRoot = ControlRoot())
        (void)focusRoot->SetFocus(0);
    if (code == kGoneCode)
    {
        DropPreviewObjects();
        return 0;
    }
    if (code == kOKID && !LayerGone())
    {
        const long r = ProcessOK();
        if (r == 0)
            DropPreviewObjects();
        return r;
    }
    DropPreviewObjects();
    return RestoreComposite();
}

// --- Undo and the script ---

long CAdjustmentDlgBase::SaveUndoData(long index, uint32_t message, const void* data, long size)
{
    CVTLBackboneFace* backbone = Backbone();
    CCanvasFace* canvas = Canvas();
    CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr;
    if (!backbone || !layers || index < 0 || index >= layers->m_aLayers.GetSize())
        return 0;
    CLayerBase* layer = layers->Layer(index);
    if (!layer || layer->LayerType() != CLayerBase::kLayerPaint)
        return 0;
    (void)SetBackboneData(msgDocumentModified, this, 1);
    CUndoRecorder* undo = backbone->UndoManager();
    if (!undo)
        return 0;
    // A history that cannot keep the layer as it was would make the change
    // permanent without the painter knowing: the adjustment is not made.
    return undo->ProtectAdjustedLayer(index, layer, message, data, int32_t(size));
}

long CAdjustmentDlgBase::RecordLine(uint32_t type, long index, const gCString& fields)
{
    CVTLBackboneFace* backbone = Backbone();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (!script || script->State() != CScriptManagerFace::kRecording)
        return 0;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", type);
    gCString line = script->CommandPreamble();
    line += u"\tCommandID: LayerAdjustment\tID: ";
    line += gCString(hex);
    line += u"\tIdx: ";
    line += index;
    line += fields;
    return script->RecordCommandEvent(line);
}

namespace
{
// What follows the key in the line, or nothing when the key is missing or
// there is no script manager to read it.
bool AfterKey(const gCString& line, const gCString& key, gCString& rest, CScriptManagerFace*& script)
{
    const long at = line.Find(key);
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    script = backbone ? backbone->ScriptManager() : nullptr;
    if (at < 0 || !script)
        return false;
    const long from = at + key.GetLength();
    rest = line.GetMid(from, line.GetLength() - from);
    return true;
}
} // namespace

long CAdjustmentDlgBase::ExtractReal(const gCString& line, const gCString& key, float& value)
{
    gCString rest;
    CScriptManagerFace* script = nullptr;
    if (!AfterKey(line, key, rest, script))
        return 0;
    float read = value;
    if (long r = script->ExtractReal(rest, read))
        return r;
    value = read;
    return 0;
}

long CAdjustmentDlgBase::ExtractFlag(const gCString& line, const gCString& key, long& value)
{
    gCString rest;
    CScriptManagerFace* script = nullptr;
    if (!AfterKey(line, key, rest, script))
        return 0;
    long read = value;
    if (long r = script->ExtractFlag(rest, read))
        return r;
    value = read;
    return 0;
}

long CAdjustmentDlgBase::RecordAndApply(uint32_t message, const void* block, long size)
{
    if (long r = SaveUndoData(m_nLayerIndex, message, block, size))
    {
        ReportError(r);
        return r;
    }
    return SetBackboneData(message, this, AddressValue(block));
}

const gCString* CAdjustmentDlgBase::BeginReplay(const void* data, int64_t value, uint32_t type, long& result)
{
    result = 0;
    if (!data || !value)
        return nullptr;
    int32_t record[2] = {-1, -1};
    std::memcpy(record, data, sizeof record);
    if (uint32_t(record[1]) != type)
        return nullptr;
    m_nLayerIndex = record[0];
    if (!TargetLayer())
        return nullptr;
    if ((result = PreparePreviewForShow()) != 0)
        return nullptr;
    return reinterpret_cast<const gCString*>(intptr_t(value));
}
