#include "CQK3CaptureFrame.h"

#include "CBackdrop.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Control.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CXFormWidget.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace captureframe
{
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
} // namespace captureframe

CQK3CaptureFrame::CQK3CaptureFrame(int32_t panelID, SMargins margins) : m_Margins(margins)
{
    m_nPanelID = panelID;
    // A shadow would darken what the user sees through the opening.
    m_fTitleBar = 0;
    m_fTitleMenu = 0;
    m_fCloseButton = 0;
    m_fShadow = 0;
}

CQK3CaptureFrame::~CQK3CaptureFrame()
{
    CQK2Control::DeleteAllIn(m_aControls);
}

CPixel CQK3CaptureFrame::PanelColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

// --- Set-up ---

long CQK3CaptureFrame::SetupFrame(int32_t frameImage, uint32_t opaqueThreshold,
                                  std::initializer_list<std::pair<long, int64_t>> buttons)
{
    // Only the frame takes presses (and drags); the opening lets them
    // through to what lies under it.
    DressPlatterWithFrame(frameImage, int32_t(opaqueThreshold));
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3CaptureFrame::RootKey, this);
    AddPushButtons(buttons, m_aControls);
    return UpdatePanelStyle(PanelColour(), 0);
}

long CQK3CaptureFrame::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK3CaptureFrame::UpdatePanelStyle(CPixel colour, long redraw)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k])
            (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Showing ---

long CQK3CaptureFrame::PrepareForShow(long, long, int64_t data)
{
    (void)ResetAnimations();
    (void)UpdatePanelStyle(PanelColour(), 0);
    if (m_pXForm)
        (void)m_pXForm->SetMeHighestPriority(0);
    m_nHideValue = 0;
    ShowingStarts(data);

    // The opening lies in the middle of the window.
    CWidget* parent = m_pXForm ? m_pXForm->Parent() : nullptr;
    CBackdrop* backdrop = parent ? parent->Backdrop() : nullptr;
    if (backdrop && m_pRoot)
    {
        gCRect client(0, 0, backdrop->Width(), backdrop->Height());
        parent->BackdropToLocal(client);
        // The pane as it shows: its root at the panel scale.
        const float scale = m_pXForm->Scale();
        const long width = long(float(m_pRoot->Width()) * scale),
                   height = long(float(m_pRoot->Height()) * scale);
        const SMargins& m = m_Margins;
        const long x = (client.left + client.right) / 2 - (width - (m.left + m.right)) / 2 - m.left;
        const long y = (client.top + client.bottom) / 2 - (height - (m.top + m.bottom)) / 2 - m.top;
        // The transform's origin is where the root's centre goes.
        (void)m_pXForm->SetOrigin(
            gCRPoint(float(x) + float(width) / 2.0f, float(y) + float(height) / 2.0f), 1, 0);
    }

    (void)SetSoloMode(1);
    (void)SetUIData(msgPlaySound, this, kAppearSound);
    return 0;
}

long CQK3CaptureFrame::DoPostShowOperations()
{
    if (m_pXForm)
    {
        (void)m_pXForm->EnableEvent(CWidget::kEventKeys, 1);
        (void)m_pXForm->SetFocus(0);
    }
    return 0;
}

long CQK3CaptureFrame::SetSoloMode(long on)
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->ExecuteCommand(kSetPanelSoloMode, on, this, 1) : 0;
}

// --- Buttons and keys ---

long CQK3CaptureFrame::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgControlClicked:
    {
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        if (!control || CQK2Control::FindInList(m_aControls, control->ID()) != control)
            return 0;
        return HandleButtonClick(control, value);
    }
    case msgDeleteAllPanels:
        // The widgets go: no control may point at them afterwards.
        CQK2Control::DeleteAllIn(m_aControls);
        DeleteContents();
        return 0;
    default:
        return 0;
    }
}

long CQK3CaptureFrame::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* pane = static_cast<CQK3CaptureFrame*>(context);
    if (!pane)
        return 0;
    switch (key)
    {
    case captureframe::kKeyEscape:
        handled = widget;
        (void)pane->Hide(1, 1, 0);
        return 0;
    case captureframe::kKeyReturn:
        handled = widget;
        return pane->ReturnPressed();
    default:
        return 0;
    }
}

// --- Hiding and the capture ---

long CQK3CaptureFrame::DoPostHideOperations(int64_t value)
{
    m_nHideValue = int32_t(value);
    return 0;
}

int32_t CQK3CaptureFrame::TakeHideValue()
{
    const int32_t value = m_nHideValue;
    m_nHideValue = 0;
    return value;
}

bool CQK3CaptureFrame::CaptureArea(gCRect& area) const
{
    if (!m_pRoot)
        return false;
    const long width = m_pRoot->Width(), height = m_pRoot->Height();
    const SMargins& m = m_Margins;
    // A root no larger than its margins would ask for a picture of no or
    // negative size.
    if (width <= m.left + m.right || height <= m.top + m.bottom)
        return false;
    area = gCRect(m.left, m.top, width - m.right, height - m.bottom);
    m_pRoot->LocalToBackdrop(area);
    return !area.IsEmpty();
}

long CQK3CaptureFrame::Capture(std::unique_ptr<CImage>& picture)
{
    picture.reset();
    gCRect area;
    if (!CaptureArea(area))
        return 24;
    CBackdrop* backdrop = m_pXForm ? m_pXForm->Backdrop() : nullptr;
    if (!backdrop)
        backdrop = MainBackdrop();
    CImage* window = backdrop ? backdrop->m_imBackdrop : nullptr;
    const gCRect client = backdrop ? gCRect(0, 0, backdrop->Width(), backdrop->Height()) : gCRect();
    const gCRect visible = area.Intersection(client);
    // An opening wholly off the window has nothing to show.
    if (visible.IsEmpty())
        return 0;
    auto made = std::make_unique<CImage>(area.Width(), area.Height());
    if (!window || !made->HasPixels())
        return 24;
    // The window's picture as it is without the frame and the panels that
    // stepped aside, whether or not a redraw has run since it hid.
    (void)backdrop->CompositeArea(visible);
    bool captured = false;
    {
        CImNav from(window, &visible);
        CImNav to(made.get());
        captured = from.IsLocked() && to.IsLocked() && from.m_nWidth > 0 && to.m_nWidth > 0 &&
                   CStretcher::StretchBlit(&to, &from, 1) == 0;
    }
    // The cursor the redraw draws over that area comes back with the next.
    (void)backdrop->PassInvalidatedAreaToParent(visible, 0);
    if (!captured)
        return 24;
    picture = std::move(made);
    return 0;
}
