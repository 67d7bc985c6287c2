/*
 * Keeps a colour panel and the backbone in step in both directions. PrepareForShow completes the
 * widgets, then loads the trace state, the colour and the metallic value; afterwards
 * ProcessContentData takes in changes made elsewhere, while the slider, colour and button hooks
 * send out those made here. Colour and metallicity messages that name this pane as sender are
 * dropped, so a change does not echo back into the control that caused it. The metal slider has to
 * exist before trace mode is applied, because that step sets the active state of the sliders
 * present at that moment.
 */
#include "CQK3FloatingPreciseColourPane.h"


#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3UIManagerFace.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CText.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PaneLookups.h"
#include "PodPaneSupport.h"

using panelookup::Address;
using panelookup::At;

namespace
{
// The keyboard ring with the metal slider after the blue one.
constexpr int32_t kRing[] = {
    CQK3PreciseColourPane::kHueSliderID,   CQK3PreciseColourPane::kLightnessSliderID,
    CQK3PreciseColourPane::kSaturationSliderID, CQK3PreciseColourPane::kRedSliderID,
    CQK3PreciseColourPane::kGreenSliderID, CQK3PreciseColourPane::kBlueSliderID,
    CQK3FloatingPreciseColourPane::kMetalSliderID,
};
} // namespace

CQK3FloatingPreciseColourPane::CQK3FloatingPreciseColourPane()
{
    // The frame is built first; the pane takes its contents' id as its
    // panel id once they are there.
    m_nContentsResource = kPanelID;
    m_nTitleID = kTitleID;
    m_nPersistencyID = kPersistencyID;
    m_fModal = 0;
    // Widgets and controls outlive a hide, so the helpers run at each showing first check what is
    // already there.
    m_fDestroyOnHide = 0;
    // PrepareForShow falls back on this member when there is no UI manager to ask for a style.
    m_nPickerType = 2;
}

CQK3FloatingPreciseColourPane::~CQK3FloatingPreciseColourPane() = default;

// --- Showing ---

void CQK3FloatingPreciseColourPane::MakeMetalSlider()
{
    CWidget* widget = m_pContents ? m_pContents->FindByID(kMetalSliderID) : nullptr;
    // The second test keeps repeated showings from adding another slider under the same id.
    if (!widget || GetControl(kMetalSliderID))
        return;
    CQK4SliderCreator record(-1, 1, 1, 0.0f, 1.0f, 1);
    record.m_csTitle = podpane::AppString(kMetalTitle);
    // A slider that cannot be set up is left out until the next showing.
    if (!AddControl(new CQK4Slider, widget, At(&record), kMetalSliderID))
        return;
    // The ring names the metal slider's id, so it is linked only once that control has been added.
    LinkSliderRing(kRing, long(std::size(kRing)));
}

void CQK3FloatingPreciseColourPane::LayOutNotice()
{
    auto* notice = m_pContents ? dynamic_cast<CTxWidget*>(m_pContents->FindByID(kNoticeTextID)) : nullptr;
    // Text already present marks the notice as laid out, so later showings do not shrink its font
    // again.
    if (!notice || (notice->Text() && !notice->Text()->m_csText.IsEmpty()))
        return;
    gCString text = podpane::AppString(kNoticeText, 0);
    text += gCString(u"\n");
    text += podpane::AppString(kNoticeText, 1);
    (void)notice->SetText(text, 1, 0);
    (void)notice->SetJustify(CTextRenderer::eJustifyCentre, 1, 0);
    CWidget* parent = notice->Parent();
    if (!parent)
        return;
    // The width is read afresh on each pass. With a parent 200 wide the text must come down to
    // 180; a notice that starts at 12 points and never fits stops at 9 after three passes, while
    // one starting at 20 stops at 14 because the passes run out.
    for (long k = 0; k < kMostShrinks; ++k)
    {
        const float points = notice->FontPointHeight();
        if (notice->Width() <= parent->Width() - kNoticeMargin || points <= kLeastPoints)
            break;
        (void)notice->SetFontPointHeight(points - 1.0f, 1, 0);
    }
}

long CQK3FloatingPreciseColourPane::PrepareForShow(long, long, int64_t value)
{
    MakeMetalSlider();
    LayOutNotice();
    if (CWidget* toggle = m_pContents ? m_pContents->FindByID(kTraceToggleID) : nullptr)
        if (!GetControl(kTraceToggleID))
            (void)AddControl(new CQK2Button, toggle, 0, kTraceToggleID);
    CQK3UIManagerFace* ui = UIManager();
    (void)SetPickerType(ui ? ui->PrecisePickerStyle() : m_nPickerType);
    (void)UpdateForTraceMode(nullptr, 0);
    // A non-zero value is the address of a colour point and is read here, so it must be valid
    // during the call.
    if (value)
        (void)SetColour(*Address<const CColourHi::CColourPoint>(value), 0);
    else
    {
        CColourHi::CColourPoint current;
        (void)GetBackboneData(msgCurrentColour, this, At(&current));
        (void)SetColour(current, 0);
    }
    (void)UpdateMetalSlider(-1.0f, 0);
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    return 0;
}

// --- Trace mode and the metallic value ---

long CQK3FloatingPreciseColourPane::UpdateForTraceMode(const int32_t* traceFlag, long redraw)
{
    int32_t trace = 0;
    if (traceFlag)
        trace = *traceFlag;
    else
        (void)GetBackboneData(msgTracingAutoTrace, this, At(&trace));
    // The flag alone is not enough: with the flag at 1 but a null tracing image, trace falls back
    // to 0, the sliders stay active and the notice stays hidden.
    if (trace)
    {
        CImage* tracing = nullptr;
        (void)GetBackboneData(msgTracingImage, this, At(&tracing));
        if (!tracing)
            trace = 0;
    }
    m_fTraceMode = trace ? 1 : 0;
    // Only sliders are switched, which leaves the notice's toggle button usable for turning
    // tracing off again.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (CQK2Control* control = m_aControls[k]; control && control->Kind() == CQK2Control::kKindSlider)
            (void)control->SetActive(trace ? 0 : 1, 1, 0);
    if (m_pContents)
    {
        if (CWidget* group = m_pContents->FindByID(kTraceOffGroupID))
            (void)group->SetVisibility(trace ? 0 : 1, 0);
        if (CWidget* notice = m_pContents->FindByID(kTraceNoticeID))
            (void)notice->SetVisibility(trace ? 1 : 0, 0);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3FloatingPreciseColourPane::UpdateMetalSlider(float value, long redraw)
{
    // The slider hook sends values from 0 to 1, so -1 cannot be mistaken for a real metallic
    // value.
    if (value == -1.0f)
        (void)GetBackboneData(msgSetCurrentMetallicity, this, At(&value));
    CQK2Control* slider = GetControl(kMetalSliderID);
    // The slider may be absent when its widget was not found or its set-up failed; there is then
    // nothing to show.
    if (!slider)
        return 0;
    (void)slider->ProcessData(msgControlValue, this, At(&value), 1);
    if (redraw && slider->Root())
        (void)slider->Root()->InvalidateTotal(1);
    return 0;
}

// --- Hooks ---

long CQK3FloatingPreciseColourPane::HandleDerivedButtonClick(CQK2Control* control, int64_t)
{
    // The click only issues the command; the panel's look changes when the tracing message reaches
    // ProcessContentData.
    if (control && control->ID() == kTraceToggleID)
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(long(kToggleAutoTrace), 0, this, 1);
    return 0;
}

long CQK3FloatingPreciseColourPane::DoAppColourUpdate(const CColourHi::CColourPoint& colour)
{
    CColourHi::CColourPoint sent = colour;
    (void)SetBackboneData(msgCurrentColour, this, At(&sent));
    return 0;
}

long CQK3FloatingPreciseColourPane::HandleDerivedSliderChange(long id, float value, long)
{
    // Clamps before sending: 1.3 becomes 1 and -0.2 becomes 0. A NaN fails the first comparison
    // and also becomes 0.
    value = value > 0.0f ? (value > 1.0f ? 1.0f : value) : 0.0f;
    if (id == kMetalSliderID)
        (void)SetBackboneData(msgSetCurrentMetallicity, this, At(&value));
    return 0;
}

// --- Messages ---

long CQK3FloatingPreciseColourPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long flag)
{
    // Without contents (the program's end) there is nothing to follow.
    if (!m_pContents)
        return CQK3PreciseColourPane::ProcessContentData(id, data, value, flag);
    switch (id)
    {
    // Either message can change whether a tracing image exists, so the flag is read again and
    // UpdateForTraceMode tests it against the image.
    case msgCloneSourceChanged:
    case msgClearTracingImage:
    {
        int32_t trace = 0;
        (void)GetBackboneData(msgTracingAutoTrace, this, At(&trace));
        (void)UpdateForTraceMode(&trace, 1);
        return 0;
    }
    case msgTracingAutoTrace:
        // Only a message with the flag set and an address present delivers a new state; others
        // leave the panel alone.
        if (flag && value)
            (void)UpdateForTraceMode(Address<const int32_t>(value), 1);
        return 0;
    case msgSetCurrentMetallicity:
        if (flag && value && data != static_cast<const void*>(this))
            (void)UpdateMetalSlider(*Address<const float>(value), 1);
        return 0;
    case msgColourChanged:
        // The pane's own changes come back with the pane as sender.
        if (value && data != static_cast<const void*>(this))
            (void)SetColour(Address<const CColourHi>(value)->m_colMain, 1);
        return 0;
    // The pick is shown here directly and then made current with this pane as sender, so the
    // colour change that comes back is ignored above.
    case CDiamondPicker::kPickToTarget:
        if (!value)
            return 0;
        (void)SetColour(*Address<const CColourHi::CColourPoint>(value), 1);
        (void)SetBackboneData(msgCurrentColour, this, value);
        return 0;
    default:
        // The slider reports and the type menu's choice as the precise pane
        // takes them.
        return CQK3PreciseColourPane::ProcessContentData(id, data, value, flag);
    }
}
