#include "CQK3PodColourPicker.h"

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CDiamondPicker.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3PodManager.h"
#include "CQK3UIManagerFace.h"
#include "DiamondPickerParts.h"
#include "MessageIds.h"
#include "PaneLookups.h"
#include "PodPaneSupport.h"

// The pane's set-up, its styles, the colour sample, trace mode and the
// messages it takes. Rendering: CQK3PodColourPickerRender.cpp; drags:
// CQK3PodColourPickerDrag.cpp; the controls' presses and menus:
// CQK3PodColourPickerButtons.cpp; the metal slider, labels and pictures:
// CQK3PodColourPickerMetal.cpp.

using panelookup::Address;
using panelookup::At;

namespace
{
// The quarter's background is drawn with its own edge: only what is nearly
// opaque takes presses meant for the pane.
constexpr uint32_t kPlatterThreshold = 250;

struct SButtonRow
{
    int32_t m_nWidget;
    uint32_t m_nTip; // 0: none
};
// The controls made in the set-up, in this order.
constexpr SButtonRow kButtons[] = {
    {CQK3PodColourPicker::kHandleID, CQK3PodColourPicker::kHandleTip},
    {CQK3PodColourPicker::kSampleID, CQK3PodColourPicker::kSampleTip},
    {CQK3PodColourPicker::kMetalSliderID, 0},
    {CQK3PodColourPicker::kMainAreaID, 0},
    {CQK3PodColourPicker::kArcID, 0},
    {CQK3PodColourPicker::kTraceButtonID, 0},
};

// A message's payload: the address its value carries, else its data.
template <class T> T* PayloadOf(const void* data, int64_t value)
{
    return value ? Address<T>(value) : static_cast<T*>(const_cast<void*>(data));
}
} // namespace

CQK3PodColourPicker::CQK3PodColourPicker()
{
    m_nPanelID = kPanelID;
    m_nPersistencyID = kPersistencyID;
    m_fTitleBar = 0;
    // Dragging the background moves, turns or scales the pane only while it
    // floats in a window of its own; in the corner it stays put.
    m_fFixedInParent = 1;
}

CQK3PodColourPicker::~CQK3PodColourPicker()
{
    // The diamond picker's widgets are the pane's; the picker itself is ours.
    delete m_pDiamondPicker;
    m_pDiamondPicker = nullptr;
    CQK2Control::DeleteAllIn(m_aControls);
}

CQK2Control* CQK3PodColourPicker::GetControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

bool CQK3PodColourPicker::Floats() const
{
    return PaletteWindow() != nullptr;
}

// --- Set-up ---

long CQK3PodColourPicker::LocalSetup(int64_t)
{
    if (!m_pXForm || !m_pRoot)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    const long style = ui ? ui->PodPickerStyle() : 2;
    if (m_pPlatter)
    {
        (void)m_pPlatter->SetOpaqueThreshold(kPlatterThreshold);
        // A quarter style lays this background itself below; only a style
        // that may not lay one needs it now.
        if (style < 0 || style >= kStyleCount || style == kDiamondStyle)
        {
            (void)CopyBackground(kBackgroundImage);
            (void)m_pPlatter->CompressImage();
            (void)m_pPlatter->AlphaChanged(0);
            (void)m_pXForm->AlphaChanged(0);
        }
    }
    for (const SButtonRow& row : kButtons)
    {
        CWidget* widget = m_pRoot->FindByID(uint32_t(row.m_nWidget));
        if (!widget)
            continue;
        auto* button = new CQK2Button;
        if (row.m_nTip)
            button->SetTipString(podpane::AppString(row.m_nTip));
        if (podpane::Bind(m_aControls, button, widget, this, 0, -1))
        {
            // Presses reach a control only through ancestors that pass them
            // on: the pane's root passes them whatever its resource says.
            (void)widget->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 1);
        }
    }
    m_pColourSample = m_pRoot->FindByID(kSampleID);
    m_pMetalSlider = m_pRoot->FindByID(kMetalSliderID);
    m_pMainArea = dynamic_cast<CImWidget*>(m_pRoot->FindByID(kMainAreaID));
    m_pArc = dynamic_cast<CImWidget*>(m_pRoot->FindByID(kArcID));
    // New widgets hold pictures nobody painted yet, whatever their address.
    m_MainPainted = m_ArcPainted = SPainted();
    m_pLabelledTrace = nullptr;
    m_pMainIndicator = m_pRoot->FindByID(kMainIndicatorID);
    m_pArcIndicator = m_pRoot->FindByID(kArcIndicatorID);
    if (!m_pMainIndicator || !m_pArcIndicator)
        return 5;
    // A style that cannot be drawn leaves the pane as it stands; it still
    // opens.
    (void)SetPickerType(style, 0);
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

long CQK3PodColourPicker::CopyBackground(int32_t imageID)
{
    if (!m_pPlatter)
        return 0;
    if (long r = diamondpicker::CopyPictureInto(m_pPlatter, imageID))
        return r;
    (void)m_pPlatter->CompressImage(); // a picture that does not shrink stays plain
    (void)m_pPlatter->AlphaChanged(0);
    return m_pXForm ? m_pXForm->DoPostConstruction(0) : 0;
}

long CQK3PodColourPicker::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                                    CXFormWidget::ERelativeScreen* relation)
{
    if (relation)
        *relation = CXFormWidget::eMainWindowRoot;
    if (!positioner)
        return 2;
    const int32_t w = m_pXForm ? m_pXForm->Width() : 0, h = m_pXForm ? m_pXForm->Height() : 0;
    // The centre measured from the window's bottom-right corner, so that the
    // pane sits kCornerMargin in from it, as the pod manager keeps it there.
    positioner->m_rX = float(w) / 2.0f + float(kCornerMargin);
    positioner->m_rY = float(h) / 2.0f + float(kCornerMargin);
    positioner->m_fXFromRight = 1;
    positioner->m_fYFromBottom = 1;
    return 2;
}

long CQK3PodColourPicker::PrepareForShow(long, long, int64_t)
{
    CQK3UIManagerFace* ui = UIManager();
    m_nPickerStyle = ui ? ui->PodPickerStyle() : m_nPickerStyle;
    // A picture painted from the colour and style it would be painted from
    // now is kept: the pane's set-up paints both just before it first
    // shows.
    if (m_nPickerStyle != kDiamondStyle)
        (void)(ArcIsCurrent() ? m_pArc->InvalidateTotal(0) : RenderOuterArc(0));
    (void)(MainIsCurrent() ? m_pMainArea->InvalidateTotal(0) : RenderMain(0));
    float metallic = 0.0f;
    (void)GetBackboneData(msgSetCurrentMetallicity, this, At(&metallic));
    (void)RenderMetallicPercent(metallic, 0);
    (void)PositionIndicators(0);
    CPixel colour(0);
    (void)UpdateColourSamples(&colour, 0);
    int32_t autoTrace = 0;
    (void)GetBackboneData(msgTracingAutoTrace, this, At(&autoTrace));
    (void)UpdateControlsForTraceMode(autoTrace, 0);
    return 0;
}

long CQK3PodColourPicker::UpdatePanelStyle(CPixel colour, long redraw)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        if (control->ID() == kHandleID)
        {
            if (auto* handle = dynamic_cast<CCoWidget*>(control->Root()))
                (void)handle->SetClientColour(colour, 0);
        }
        else
            (void)control->UpdateCustomColourItems(colour, 0);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3PodColourPicker::ScaleChanged()
{
    if (!Floats())
        CQK3PodManager::ReflowEdge(CQK3PodManager::kEdgeRight);
    return 0;
}

// --- Styles ---

void CQK3PodColourPicker::ShowQuarterWidgets(long visible)
{
    for (CWidget* widget : {static_cast<CWidget*>(m_pMainArea), static_cast<CWidget*>(m_pArc),
                            m_pMainIndicator, m_pArcIndicator})
        if (widget)
            (void)widget->SetVisibility(visible, 0);
}

long CQK3PodColourPicker::CreateDiamondPicker()
{
    if (m_pDiamondPicker)
        return 0;
    if (!m_pRoot)
        return 24;
    auto* picker =
        new CDiamondPicker; // the framework's allocator answers null when memory runs out
    if (!picker)
        return 24;
    // No target: its picks set the backbone's main colour themselves.
    if (picker->Setup(m_pRoot, gCRect(0, 0, 200, 200), nullptr))
    {
        delete picker;
        return 24;
    }
    m_pDiamondPicker = picker;
    return 0;
}

long CQK3PodColourPicker::SetPickerType(long style, long postConstruction)
{
    if (style < 0 || style >= kStyleCount)
        return 6;
    m_nPickerStyle = style;
    m_fCustomActive = 0;
    if (style == kDiamondStyle)
    {
        ShowQuarterWidgets(0);
        if (CreateDiamondPicker())
        {
            if (CAppBase::m_pApp)
                (void)CAppBase::m_pApp->ShowErrorMessage(24, podpane::AppString(kNoDiamondText));
            return 0;
        }
        (void)m_pDiamondPicker->SetVisibility(1, 0);
        if (m_pXForm)
            (void)m_pXForm->AlphaChanged(0);
        (void)CopyBackground(kDiamondBackgroundImage);
    }
    else
    {
        if (m_pDiamondPicker)
            (void)m_pDiamondPicker->SetVisibility(0, 0);
        ShowQuarterWidgets(1);
        (void)CopyBackground(kBackgroundImage);
        if (m_pXForm)
            (void)m_pXForm->AlphaChanged(0);
    }
    if (long r = RenderMain(0))
        return r;
    if (long r = RenderOuterArc(0))
        return r;
    int32_t autoTrace = 0;
    (void)GetBackboneData(msgTracingAutoTrace, this, At(&autoTrace));
    (void)UpdateControlsForTraceMode(autoTrace, 0);
    if (long r = PositionIndicators(0))
        return r;
    return m_pXForm ? m_pXForm->DoPostConstruction(postConstruction) : 0;
}

// --- The sample and trace mode ---

long CQK3PodColourPicker::UpdateColourSamples(CPixel* colour, long redraw)
{
    CPixel shown = colour ? *colour : CPixel(0);
    if (shown.Value() == 0)
        (void)GetBackboneData(msgMainColourPixel, this, At(&shown));
    // The sample shows the paint, which is always laid opaque.
    shown.SetAlpha(0xFF);
    if (colour)
        *colour = shown;
    if (auto* sample = dynamic_cast<CCoWidget*>(m_pColourSample))
        (void)sample->SetClientColour(shown, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3PodColourPicker::UpdateControlsForTraceMode(long autoTrace, long redraw)
{
    CImage* tracing = nullptr;
    (void)GetBackboneData(msgTracingImage, this, At(&tracing));
    const bool on = tracing && autoTrace;
    CWidget* button = m_pRoot ? m_pRoot->FindByID(kTraceButtonID) : nullptr;
    CWidget* overlay = m_pRoot ? m_pRoot->FindByID(kTraceOverlayID) : nullptr;
    const bool diamond = m_nPickerStyle == kDiamondStyle;
    if (diamond)
    {
        if (m_pDiamondPicker)
            (void)m_pDiamondPicker->SetAutoTraceMode(on ? 1 : 0, 0);
    }
    else
    {
        ShowQuarterWidgets(on ? 0 : 1);
        // A picture in the main area has no place to mark.
        if (m_fCustomActive && m_pMainIndicator)
            (void)m_pMainIndicator->SetVisibility(0, 0);
    }
    const long traceShows = on && !diamond ? 1 : 0;
    if (button && traceShows && m_pLabelledTrace != button)
    {
        m_pLabelledTrace = button;
        (void)AddTraceLabel(button); // without a label the button still works
    }
    if (button)
        (void)button->SetVisibility(traceShows, 0);
    if (overlay)
        (void)overlay->SetVisibility(traceShows, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

// --- Messages ---

long CQK3PodColourPicker::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    auto* control = const_cast<CQK2Control*>(static_cast<const CQK2Control*>(data));
    switch (id)
    {
    case msgLoadTracingImage:
    case msgCloneSourceChanged:
    {
        int32_t autoTrace = 0;
        (void)GetBackboneData(msgTracingAutoTrace, this, At(&autoTrace));
        (void)UpdateControlsForTraceMode(autoTrace, 1);
        return 0;
    }
    case msgTracingAutoTrace:
        if (flag && value)
            (void)UpdateControlsForTraceMode(*Address<const int32_t>(value), 1);
        return 0;
    case msgClearTracingImage:
        (void)UpdateControlsForTraceMode(0, 1);
        return 0;
    case msgColourChanged:
    {
        const CColourHi* state = PayloadOf<const CColourHi>(data, value);
        if (!state)
            return 0;
        // Only the picture that follows the colour in this style is drawn
        // again; the others stay compressed.
        if (m_fCustomActive)
            (void)RenderOuterArc(0);
        else if (m_nPickerStyle == 2 || m_nPickerStyle == kDiamondStyle)
            (void)RenderMain(0);
        else if (m_nPickerStyle == 0 || m_nPickerStyle == 1)
            (void)RenderOuterArc(0);
        (void)PositionIndicators(0);
        CPixel main = state->m_colMain.Pixel();
        return UpdateColourSamples(&main, 1);
    }
    case kLoadCustomPicker:
        return LoadCustomPicker(PayloadOf<gCStream>(data, value));
    case kActivateCustomPicker:
        return ActivateCustomPicker(PayloadOf<CImage>(data, value), 1);
    case kPickerStyle:
        if (!value)
            return 0;
        if (flag)
            return SetPickerType(*Address<const int32_t>(value), 1);
        *Address<int32_t>(value) = int32_t(m_nPickerStyle);
        return 0;
    case msgSetCurrentMetallicity:
        if (flag && value)
            return RenderMetallicPercent(*Address<const float>(value), 1);
        return 0;
    case msgDeleteAllPanels:
        // The widgets go: nothing may point at them afterwards.
        CQK2Control::DeleteAllIn(m_aControls);
        delete m_pDiamondPicker;
        m_pDiamondPicker = nullptr;
        m_pColourSample = m_pMetalSlider = m_pMainIndicator = m_pArcIndicator = nullptr;
        m_pMainArea = m_pArc = nullptr;
        m_MainPainted = m_ArcPainted = SPainted();
        DeleteContents();
        return 0;
    case msgControlPressed:
        return HandleButtonDown(control, value);
    case msgControlClicked:
        return HandleButtonClick(control, value);
    case msgControlRightClicked:
        return HandleButtonRightClick(control, value);
    case msgControlGesture:
        return HandleButtonGesture(control, value);
    default:
        return 0;
    }
}
