/*
 * Runs a colour pane around one current colour, m_Colour, which the sliders, picker drags, the
 * diamond picker and screen sampling all change. Their edits meet in SetColour, which redraws the
 * picture that depends on the colour, moves the indicators and refreshes the swatch and sliders.
 * SetupContents must bind the widgets and controls first; PrepareForShow then loads the starting
 * colour, and PrepareForHide hands over the result when the pane closes with the OK id. DragPicker
 * and SampleScreen run their own event loops, during which the pane may go, so they check a life
 * token before touching it again.
 */
#include "CQK3PreciseColourPane.h"

#include <algorithm>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLifeToken.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CStretcher.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "PaneLookups.h"
#include "PodPaneSupport.h"

// The pane's set-up, showing and hiding, the messages and presses it takes,
// the drags and the screen sampling. The pictures, the indicators and the
// types: CQK3PreciseColourPaneRender.cpp.

using panelookup::Address;
using panelookup::At;

namespace
{
// The order matters: UpdateColourIndicators pairs entry k with its own values[k], and
// LinkSliderRing links the sliders in this sequence. A change here needs the same change in
// values.
constexpr int32_t kColourSliders[] = {
    CQK3PreciseColourPane::kHueSliderID, CQK3PreciseColourPane::kLightnessSliderID,
    CQK3PreciseColourPane::kSaturationSliderID, CQK3PreciseColourPane::kRedSliderID,
    CQK3PreciseColourPane::kGreenSliderID, CQK3PreciseColourPane::kBlueSliderID,
};

float Clamp01(float value)
{
    // A NaN fails the first comparison and so comes out as 0.
    return value > 0.0f ? (value > 1.0f ? 1.0f : value) : 0.0f;
}

// The command of the popup choice carried in the value's low half.
uint32_t ChosenCommand(int64_t value)
{
    // The upper half is dropped: 0x100000005 gives command 5.
    return uint32_t(uint64_t(value) & 0xFFFFFFFFu);
}
} // namespace

CQK3PreciseColourPane::CQK3PreciseColourPane()
{
    // The frame is built first; the pane takes its contents' id as its
    // panel id once they are there.
    m_nContentsResource = kPanelID;
    // Beyond the frame's behaviour, this flag makes SetupContents listen for unclaimed presses,
    // which start screen sampling, and stops ProcessContentData writing a diamond pick straight to
    // the backbone.
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fResizable = 0;
    (void)GetBackboneData(msgCurrentColour, this, At(&m_Colour));
    // This type also stands on the first showing if PrepareForShow finds no UI manager to ask.
    m_nPickerType = 2;
}

// The diamond picker's widgets belong to the contents, which go with the
// control pane after it.
CQK3PreciseColourPane::~CQK3PreciseColourPane() = default;

// --- Set-up ---

long CQK3PreciseColourPane::BuildFrame(CImWidget* picker, CImage* frame)
{
    // Nothing to draw on, or no frame to draw, counts as success and leaves the picker as it was.
    if (!picker || !frame || !frame->HasPixels())
        return 0;
    const int32_t w = picker->Width(), h = picker->Height();
    if (w < 1 || h < 1)
        return 0;
    CImage* image = picker->Image();
    // The frame is stretched over the whole image, so an image that is missing or not of the
    // widget's size is replaced first.
    if (!image || image->GetWidth() != w || image->GetHeight() != h)
    {
        auto* made = new CImage(w, h);
        if (!made || !made->HasPixels())
        {
            delete made;
            return 5;
        }
        // Once SetImage succeeds the widget has the image; only on failure is it deleted here.
        if (long r = picker->SetImage(made, 0, 0))
        {
            delete made;
            return r;
        }
        image = picker->Image();
    }
    if (!image)
        return 5;
    // The frame is written into the pixels directly, so they must be decompressed before the
    // stretch.
    if (long r = picker->DecompressImage())
        return r;
    if (long r = CStretcher::ConstructFromCorners(image, frame, 0))
        return r;
    return picker->AlphaChanged(0);
}

// Links the sliders into a closed ring in the order of the ids. An id without a slider is left
// out, and its neighbours are joined across the gap.
void CQK3PreciseColourPane::LinkSliderRing(const int32_t* ids, long count)
{
    std::vector<CQK4Slider*> ring;
    for (long k = 0; k < count; ++k)
        if (auto* slider = dynamic_cast<CQK4Slider*>(GetControl(ids[k])))
            ring.push_back(slider);
    const size_t n = ring.size();
    for (size_t k = 0; k < n; ++k)
    {
        // With three sliders, the first gets (0 + 1) % 3 = 1 as next and (0 + 3 - 1) % 3 = 2 as
        // previous. Adding n before subtracting keeps the unsigned index from wrapping below zero.
        // A lone slider gets null links, not links to itself.
        ring[k]->m_pNextSlider = n > 1 ? ring[(k + 1) % n] : nullptr;
        ring[k]->m_pPreviousSlider = n > 1 ? ring[(k + n - 1) % n] : nullptr;
    }
}

// Answers 24 without contents or when the type button cannot be added; a widget that is not found
// is simply skipped. The main picker has to be found before the trace-off button, which takes its
// height, and before the diamond picker, which is placed around it.
long CQK3PreciseColourPane::SetupContents(int64_t)
{
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;
    CImage* frame = CImage::CreateSharedFromRes(kFrameImage, nullptr, nullptr);
    // The pane is handed over as the context that RootMessage casts back.
    if (m_fModal && m_pXForm)
        (void)m_pXForm->SetMessage(&CQK3PreciseColourPane::RootMessage, this);
    if (CWidget* background = contents->FindByID(kBackgroundID))
        if (auto* shaded = dynamic_cast<CCoWidget*>(background))
            (void)GenerateShadedArea(nullptr, nullptr, 0, shaded);
    m_pColourSwatch = contents->FindByID(kSwatchID);
    if (CWidget* start = contents->FindByID(kStartSwatchID))
        (void)AddControl(new CQK2Button, start, 0, kStartSwatchID);
    m_pMainPicker = dynamic_cast<CImWidget*>(contents->FindByID(kMainPickerID));
    if (m_pMainPicker)
    {
        (void)BuildFrame(m_pMainPicker, frame);
        (void)AddControl(new CQK2Button, m_pMainPicker, 0, kMainPickerID);
    }
    if (CWidget* traceOff = contents->FindByID(kTraceOffID))
    {
        if (m_pMainPicker)
            (void)traceOff->SetSize(traceOff->Width(), m_pMainPicker->Height(), 0);
        (void)AddControl(new CQK2Button, traceOff, 0, kTraceOffID);
    }
    m_pVertPicker = dynamic_cast<CImWidget*>(contents->FindByID(kVertPickerID));
    if (m_pVertPicker)
    {
        (void)BuildFrame(m_pVertPicker, frame);
        (void)AddControl(new CQK2Button, m_pVertPicker, 0, kVertPickerID);
    }
    if (CWidget* typeButton = contents->FindByID(kTypeButtonID))
        if (!AddControl(new CQK3PushButton, typeButton, kTypeButtonSkin, kTypeButtonID))
            return 24;

    for (const int32_t id : kColourSliders)
    {
        CWidget* widget = contents->FindByID(uint32_t(id));
        if (!widget)
            continue;
        // This rests on the numeric order of the ids: the red, green and blue ids must not lie
        // below kRedSliderID, and the hue, lightness and saturation ids must.
        const bool channel = id >= kRedSliderID;
        // The slider copies the record: a temporary will do.
        CQK4SliderCreator record(-1, 1, 1, 0.0f, 1.0f, 1);
        // Channels get a maximum of 255 and no percentage. The pane's side of the exchange stays 0
        // to 1 all the same: UpdateColourIndicators sends that range and HandleSliderChange clamps
        // to it.
        if (channel)
        {
            record.m_nUnitStringID = 0;
            record.m_fPercent = 0;
            record.m_rMaximum = 255.0f;
        }
        record.m_csTitle = podpane::AppString(uint32_t(id) + kSliderTitleOffset);
        (void)AddControl(new CQK4Slider, widget, At(&record), id);
    }
    // The links are found through GetControl, so this must follow the loop that adds the sliders.
    LinkSliderRing(kColourSliders, long(std::size(kColourSliders)));

    if (m_pMainPicker && m_pMainPicker->Parent())
    {
        // The diamond covers the main picker's rectangle in their common parent, widened by the
        // margin on each side, so it is wider and higher by twice the margin.
        gCRect area = m_pMainPicker->ClientRect();
        area.left -= kDiamondMargin;
        area.top -= kDiamondMargin;
        area.right += kDiamondMargin;
        area.bottom += kDiamondMargin;
        // Setup answers 0 on success. The diamond then starts hidden.
        m_fDiamondMade = m_DiamondPicker.Setup(m_pMainPicker->Parent(), area, this) == 0;
        if (m_fDiamondMade)
            (void)m_DiamondPicker.SetVisibility(0, 0);
    }
    (void)UpdateColourIndicators(0);
    (void)RenderMainColourPicker(0);
    (void)RenderVertColourPicker(0);
    (void)PositionIndicators(0);
    return 0;
}

// Deletes the controls but only clears the widget pointers, since the widgets belong to the
// contents. The null tests before drags and swatch updates then keep later calls away from them.
void CQK3PreciseColourPane::ForgetContents()
{
    CQK2Control::DeleteAllIn(m_aControls);
    m_pColourSwatch = nullptr;
    m_pMainPicker = m_pVertPicker = nullptr;
    m_pContents = nullptr;
    m_fDiamondMade = false;
}

// --- Showing and hiding ---

long CQK3PreciseColourPane::PrepareForShow(long, long, int64_t value)
{
    // The type is set before SetColour below, which chooses the picture to redraw by it.
    CQK3UIManagerFace* ui = UIManager();
    (void)SetPickerType(ui ? ui->PrecisePickerStyle() : m_nPickerType);
    // The value is the address of a colour point, or 0 to start from the backbone's current
    // colour. The start colour is kept apart from m_Colour so that the start swatch can bring it
    // back after edits.
    if (value)
        m_StartColour = *Address<const CColourHi::CColourPoint>(value);
    else
        (void)GetBackboneData(msgCurrentColour, this, At(&m_StartColour));
    if (CQK2Control* start = GetControl(kStartSwatchID))
        if (auto* swatch = dynamic_cast<CCoWidget*>(start->Root()))
        {
            // Only the swatch is made opaque; m_StartColour keeps its own alpha.
            CPixel shown = m_StartColour.Pixel();
            shown.SetAlpha(0xFF);
            (void)swatch->SetClientColour(shown, 0);
        }
    (void)SetColour(m_StartColour, 0);
    if (m_pXForm && CAppBase::m_pApp)
    {
        const gCPoint mouse = CAppBase::m_pApp->CursorLoc();
        CWidget::CPositioner at;
        at.m_rX = float(mouse.x);
        at.m_rY = float(mouse.y);
        (void)m_pXForm->SetRelativePosition(at, CXFormWidget::eScreenOfPoint, 0);
    }
    (void)SetUIData(msgPlaySound, this, 2);
    return 0;
}

// Hands the colour over only for kOKID. A target other than the UI manager receives it as
// msgColourPicked with its alpha unchanged; otherwise it goes to the backbone, made opaque.
long CQK3PreciseColourPane::PrepareForHide(long, long, int64_t value)
{
    if (value != kOKID)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    if (m_pTarget && m_pTarget != static_cast<gCCmdTarget*>(ui))
    {
        (void)m_pTarget->ProcessData(msgColourPicked, this, At(&m_Colour), 1);
        return 0;
    }
    // The paint is always laid opaque.
    m_Colour.m_rAlpha = 1.0f;
    (void)SetBackboneData(msgCurrentColour, this, At(&m_Colour));
    return 0;
}

long CQK3PreciseColourPane::CloseModalPane(long id)
{
    return Hide(0, 1, id);
}

long CQK3PreciseColourPane::UpdateLocalPanelStyle(CPixel colour)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k])
            (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    return 0;
}

// --- The colour ---

long CQK3PreciseColourPane::SetColour(const CColourHi::CColourPoint& colour, long redraw, void*)
{
    m_Colour = colour;
    // Only a picture that depends on the rest of the colour is redrawn. In types 0 and 1 that is
    // the vertical strip; in type 2 and the diamond it is the main area, which follows the hue.
    // Types 3 to 5 redraw neither here.
    switch (m_nPickerType)
    {
    case 0:
    case 1:
        (void)RenderVertColourPicker(0);
        break;
    case 2:
    case kDiamondType:
        (void)RenderMainColourPicker(0);
        break;
    default:
        break;
    }
    (void)PositionIndicators(0);
    // The steps before this pass 0 for redraw, so the caller's request leads to one repaint at the
    // end.
    return UpdateColourIndicators(redraw);
}

long CQK3PreciseColourPane::UpdateColourIndicators(long redraw)
{
    if (auto* swatch = dynamic_cast<CCoWidget*>(m_pColourSwatch))
    {
        CPixel shown = m_Colour.Pixel();
        shown.SetAlpha(0xFF);
        (void)swatch->SetClientColour(shown, 0);
    }
    const float values[] = {m_Colour.m_rHue, m_Colour.m_rLightness, m_Colour.m_rSaturation,
                            m_Colour.m_rRed, m_Colour.m_rGreen,     m_Colour.m_rBlue};
    for (size_t k = 0; k < std::size(kColourSliders); ++k)
        if (CQK2Control* slider = GetControl(kColourSliders[k]))
        {
            float value = values[k];
            (void)slider->ProcessData(msgControlValue, this, At(&value), 1);
        }
    // The whole root is invalidated once, after the swatch and sliders have their values, and only
    // while the pane is visible.
    if (redraw && Visible() && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Replaces one component and keeps the other two of its model, then refreshes the pane before
// telling the application.
long CQK3PreciseColourPane::HandleSliderChange(long id, float value, long redraw)
{
    value = Clamp01(value);
    CColourHi::CColourPoint& c = m_Colour;
    switch (id)
    {
    case kHueSliderID:
        c.SetHLS(value, c.m_rLightness, c.m_rSaturation);
        break;
    case kLightnessSliderID:
        c.SetHLS(c.m_rHue, value, c.m_rSaturation);
        break;
    case kSaturationSliderID:
        c.SetHLS(c.m_rHue, c.m_rLightness, value);
        break;
    case kRedSliderID:
        c.SetRGB(value, c.m_rGreen, c.m_rBlue);
        break;
    case kGreenSliderID:
        c.SetRGB(c.m_rRed, value, c.m_rBlue);
        break;
    case kBlueSliderID:
        c.SetRGB(c.m_rRed, c.m_rGreen, value);
        break;
    default:
        // Other ids go to the derived pane with the clamped value; neither SetColour nor
        // DoAppColourUpdate is called here for them.
        return HandleDerivedSliderChange(id, value, redraw);
    }
    (void)SetColour(m_Colour, redraw);
    return DoAppColourUpdate(m_Colour);
}

// --- Messages ---

long CQK3PreciseColourPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgDeleteAllPanels:
        // The contents go at the program's end, and with them every widget
        // the pane and its controls point at: nothing may reach them after.
        ForgetContents();
        return 0; // the control pane lets go of them
    case msgControlValueChanged:
    {
        const auto* control = static_cast<const CQK2Control*>(data);
        // Reports from controls that answer to another target are ignored. The value is the
        // address of a float, so 0 carries nothing to read.
        if (!control || !value || control->Target() != static_cast<const gCCmdTarget*>(this))
            return 0;
        (void)HandleSliderChange(control->ID(), *Address<const float>(value), 1);
        return 0;
    }
    case msgPopupMenuChoice:
        // For this message the data holds a menu id as a number, not a pointer; it must match the
        // id ShowTypeMenu gave its menu.
        if (reinterpret_cast<intptr_t>(data) != kTypeMenu)
            return 0;
        (void)SetPickerType(CQK3UIManager::GetColourPickerForCommand(ChosenCommand(value)));
        return 3;
    case CDiamondPicker::kPickToTarget:
        if (!value)
            return 0;
        (void)SetColour(*Address<const CColourHi::CColourPoint>(value), 1);
        // A modal pane leaves the backbone alone until PrepareForHide; otherwise the pick is
        // written at once.
        if (!m_fModal)
            (void)SetBackboneData(msgCurrentColour, this, value);
        return 0;
    default:
        return 0;
    }
}

// The pickers act on the press, not the click, because DragPicker follows the pointer while the
// button is held.
long CQK3PreciseColourPane::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kStartSwatchID:
        (void)SetColour(m_StartColour, 1);
        return 0;
    case kMainPickerID:
        return m_pMainPicker ? DragPicker(m_pMainPicker, true) : 0;
    case kVertPickerID:
        return m_pVertPicker ? DragPicker(m_pVertPicker, false) : 0;
    default:
        return 0;
    }
}

long CQK3PreciseColourPane::HandleLocalButtonClick(CQK2Control* control, int64_t value)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kTraceOffID:
        if (CQK3UIManagerFace* ui = UIManager())
        {
            int32_t off = 0;
            (void)ui->ExecuteCommand(long(kSetAutoTrace), At(&off), this, 1);
        }
        return 0;
    case kStartSwatchID:
        (void)SetColour(m_StartColour, 1);
        return 0;
    case kTypeButtonID:
        (void)ShowTypeMenu(control);
        return 0;
    default:
        // Buttons this pane does not know are offered to the derived pane.
        return HandleDerivedButtonClick(control, value);
    }
}

long CQK3PreciseColourPane::ShowTypeMenu(CQK2Control* control)
{
    CQK3UIManagerFace* ui = UIManager();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return 24;
    CQK3MenuInfo info;
    info.m_nTextListID = kTypeMenu;
    info.m_nMenuID = kTypeMenu;
    const long command = CQK3UIManager::GetCommandForColourPicker(m_nPickerType);
    // A type without a command gives -1, and the menu then opens with nothing ticked.
    if (command != -1)
        info.m_aTicked.push_back(uint32_t(command));
    info.m_fOnlyTheseTicks = 1;
    info.m_pAnchor = control ? control->Root() : nullptr;
    info.m_nPlacement = info.m_pAnchor ? 6 : 0;
    return menus->DoPopupMenu(&info, this) == 0 ? 0 : 24;
}

// --- Drags ---

void CQK3PreciseColourPane::ApplyPickerPoint(bool main, float x, float y)
{
    CColourHi::CColourPoint& c = m_Colour;
    const float h = c.m_rHue, l = c.m_rLightness, s = c.m_rSaturation;
    const float r = c.m_rRed, g = c.m_rGreen, b = c.m_rBlue;
    // Both coordinates run 0 to 1, x from the left and y from the bottom. The main area sets two
    // components and the strip sets the third from y alone. In type 5, for example, main x is blue
    // and main y is green, while the strip is red. Any other type leaves the colour alone.
    switch (m_nPickerType)
    {
    case 0:
        main ? c.SetHLS(x, y, s) : c.SetHLS(h, l, y);
        break;
    case 1:
        main ? c.SetHLS(x, l, y) : c.SetHLS(h, y, s);
        break;
    case 2:
        main ? c.SetHLS(h, x, y) : c.SetHLS(y, l, s);
        break;
    case 3:
        main ? c.SetRGB(x, y, b) : c.SetRGB(r, g, y);
        break;
    case 4:
        main ? c.SetRGB(x, g, y) : c.SetRGB(r, y, b);
        break;
    case 5:
        main ? c.SetRGB(r, y, x) : c.SetRGB(y, g, b);
        break;
    default:
        break;
    }
}

// Follows the pointer in a loop of its own until the button is released or Escape is pressed.
// Escape only ends the drag; the colour reached so far stays.
long CQK3PreciseColourPane::DragPicker(CImWidget* widget, bool main)
{
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget->Backdrop();
    if (!app)
        return 2;
    // Remembers whether the modal state was really taken, as only then may it be ended below.
    const bool captured = backdrop && backdrop->DoModal(widget) == 0;
    const CLifeToken::CCheck live = LiveCheck();
    gCPoint last(-10000, -10000);
    // Dividing by the size less one lets the last pixel reach exactly 1: in a width of 101, column
    // 50 gives 0.5 and column 100 gives 1. The lower bound of 1 prevents a division by zero for a
    // widget one pixel wide.
    const float w = float(std::max<int32_t>(widget->Width() - 1, 1));
    const float h = float(std::max<int32_t>(widget->Height() - 1, 1));
    // At least one pass, so that a click sets the colour where it fell.
    for (bool first = true;; first = false)
    {
        if (!first)
        {
            if (!app->LButtonStillDown() || app->IsKeyDown(kEscapeKey))
                break;
            (void)app->WaitForEvent();
            (void)app->AppHeartbeat();
            // Leaves without ending the modal state, because the widget and its backdrop may have
            // gone with the pane.
            if (app != CAppBase::m_pApp || !live())
                return 2; // the pane went meanwhile
        }
        gCPoint at = app->CursorLoc();
        widget->DesktopToLocal(at);
        // An unmoved pointer costs no redraw. The starting value lies far off the widget, so the
        // first pass is not taken for unmoved.
        if (at == last)
            continue;
        last = at;
        // The diamond picker delivers its colours through kPickToTarget instead.
        if (m_nPickerType == kDiamondType)
            continue;
        // Screen rows grow downwards, so y is turned over: in a height of 101, row 25 gives 0.75.
        // A pointer beyond the widget is held to its edge.
        ApplyPickerPoint(main, Clamp01(float(at.x) / w), Clamp01(1.0f - float(at.y) / h));
        (void)SetColour(m_Colour, 1);
        (void)DoAppColourUpdate(m_Colour);
        // The update calls out of the pane, so its life is checked again before the next pass uses
        // it.
        if (!live())
            return 2;
    }
    // If another widget has become modal on top, its state is left alone.
    if (captured && CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    return 2;
}

// --- Screen sampling ---

bool CQK3PreciseColourPane::ApplySample(uint32_t pixel)
{
    // A pixel nobody could read, or a transparent one, says nothing.
    if (pixel < 0x1000000u)
        return false;
    if (pixel == m_Colour.Pixel().Value())
        return false;
    CColourHi::CColourPoint sample;
    sample.SetPixel(CPixel(pixel));
    // Black and white have neither hue nor saturation, and a grey has no hue, so what the sample
    // lacks is kept from the current colour. With hue 0.6 and saturation 0.8, sampling white
    // changes only the lightness, to 1; sampling a mid grey sets saturation to 0 but keeps hue
    // 0.6.
    const bool extreme = sample.m_rLightness == 0.0f || sample.m_rLightness == 1.0f;
    const float hue = sample.m_rSaturation == 0.0f || extreme ? m_Colour.m_rHue : sample.m_rHue;
    const float saturation = extreme ? m_Colour.m_rSaturation : sample.m_rSaturation;
    m_Colour.SetHLS(hue, sample.m_rLightness, saturation);
    (void)SetColour(m_Colour, 1);
    return true;
}

// Samples the colour under the pointer while the left button is held. Unlike DragPicker it waits
// for an event before the first reading, and it does not call DoAppColourUpdate: the samples
// change only the pane's own colour.
long CQK3PreciseColourPane::SampleScreen()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return 0;
    const CLifeToken::CCheck live = LiveCheck();
    gCPoint last(-1, -1);
    // The platform lets the button go when the window loses the pointer, so
    // a lost release cannot keep the loop going; Escape ends it too.
    while (app->LButtonStillDown() && !app->IsKeyDown(kEscapeKey))
    {
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        // The wait and the heartbeat may have ended the application or the pane, so this comes
        // before either is used again.
        if (app != CAppBase::m_pApp || !live())
            return 0;
        const gCPoint at = app->CursorLoc();
        if (at == last)
            continue;
        last = at;
        (void)ApplySample(app->GetScreenPixelAtPoint(at.x, at.y));
    }
    return 0;
}

// A static callback that SetupContents registers on the frame for a modal pane. A left press that
// nothing else claimed starts the sampling, which returns only when the button is let go, Escape
// is pressed or the pane goes.
long CQK3PreciseColourPane::RootMessage(void* context, CWidget*, uint32_t message, void*, uint64_t)
{
    auto* pane = static_cast<CQK3PreciseColourPane*>(context);
    if (!pane || message != msgUnclaimedButtonDownL)
        return 0;
    return pane->SampleScreen();
}
