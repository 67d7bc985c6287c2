#include "CQK3CustomPresetIconCreator.h"

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "PresetSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace preseticon
{
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;

// The mask's alpha replaces the icon's; the colours stay.
void ApplyMask(CImage& icon, CImage& mask)
{
    void* to = nullptr;
    void* from = nullptr;
    if (icon.Lock(to) || !to)
        return;
    if (mask.Lock(from) || !from)
    {
        (void)icon.Unlock();
        return;
    }
    for (int32_t y = 0; y < icon.GetHeight(); ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to) + int64_t(y) * icon.SW());
        const auto* alpha = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(from) + int64_t(y) * mask.SW());
        for (int32_t x = 0; x < icon.GetWidth(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (alpha[x] & 0xFF000000u);
    }
    (void)mask.Unlock();
    (void)icon.Unlock();
}
} // namespace preseticon

CQK3CustomPresetIconCreator::CQK3CustomPresetIconCreator()
{
    m_nPanelID = kPanelID;
    m_fModal = 1;
    // The frame is the whole pane: no title or title menu. A shadow would
    // darken what the user sees through the opening.
    m_fTitleBar = 0;
    m_fTitleMenu = 0;
    m_fCloseButton = 0;
    m_fShadow = 0;
}

CQK3CustomPresetIconCreator::~CQK3CustomPresetIconCreator()
{
    CQK2Control::DeleteAllIn(m_aControls);
}

CPixel CQK3CustomPresetIconCreator::PanelColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

// --- Set-up ---

long CQK3CustomPresetIconCreator::LocalSetup(int64_t)
{
    // Only the frame takes presses (and drags); the opening lets
    // them through.
    DressPlatterWithFrame(kFrameImage, kOpaqueThreshold);
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3CustomPresetIconCreator::RootKey, this);
    AddPushButtons({{kCaptureID, kCaptureIcon}, {kCancelID, kCancelIcon}}, m_aControls);
    return UpdatePanelStyle(PanelColour(), 0);
}

long CQK3CustomPresetIconCreator::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK3CustomPresetIconCreator::UpdatePanelStyle(CPixel colour, long redraw)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k])
            (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Showing ---

long CQK3CustomPresetIconCreator::PrepareForShow(long, long, int64_t)
{
    (void)ResetAnimations();
    (void)UpdatePanelStyle(PanelColour(), 0);
    if (m_pXForm)
        (void)m_pXForm->SetMeHighestPriority(0);
    m_nHideReason = 0;

    // The opening lies in the middle of the window.
    CWidget* parent = m_pXForm ? m_pXForm->Parent() : nullptr;
    CBackdrop* backdrop = parent ? parent->Backdrop() : nullptr;
    if (backdrop && m_pRoot)
    {
        gCRect client(0, 0, backdrop->Width(), backdrop->Height());
        parent->BackdropToLocal(client);
        const float scale = m_pXForm->Scale();
        const long width = long(float(m_pRoot->Width()) * scale), height = long(float(m_pRoot->Height()) * scale);
        const long x = (client.left + client.right) / 2 - kMarginLeft - (width - kMarginLeft - kMarginRight) / 2;
        const long y = (client.top + client.bottom) / 2 - kMarginTop - (height - kMarginTop - kMarginBottom) / 2;
        // The transform's origin is where the root's centre goes.
        (void)m_pXForm->SetOrigin(gCRPoint(float(x) + float(width) / 2.0f, float(y) + float(height) / 2.0f), 1, 0);
    }
    (void)SetSoloMode(1);
    (void)SetUIData(msgPlaySound, this, kAppearSound);
    return 0;
}

long CQK3CustomPresetIconCreator::DoPostShowOperations()
{
    if (m_pXForm)
    {
        (void)m_pXForm->EnableEvent(CWidget::kEventKeys, 1);
        (void)m_pXForm->SetFocus(0);
    }
    return 0;
}

long CQK3CustomPresetIconCreator::SetSoloMode(long on)
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->ExecuteCommand(kSetPanelSoloMode, on, this, 1) : 0;
}

// --- Buttons and keys ---

long CQK3CustomPresetIconCreator::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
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
        CQK2Control::DeleteAllIn(m_aControls);
        DeleteContents();
        return 0;
    default:
        return 0;
    }
}

long CQK3CustomPresetIconCreator::HandleButtonClick(CQK2Control* control, int64_t)
{
    if (control && (control->ID() == kCaptureID || control->ID() == kCancelID))
        (void)Hide(1, 1, control->ID());
    return 0;
}

long CQK3CustomPresetIconCreator::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* pane = static_cast<CQK3CustomPresetIconCreator*>(context);
    if (!pane)
        return 0;
    switch (key)
    {
    case preseticon::kKeyEscape:
        handled = widget;
        (void)pane->Hide(1, 1, 0);
        return 0;
    case preseticon::kKeyReturn:
        // At once: the user means what the frame shows now.
        handled = widget;
        (void)pane->Hide(0, 1, kCaptureID);
        return 0;
    default:
        return 0;
    }
}

// --- Hiding and the capture ---

long CQK3CustomPresetIconCreator::DoPostHideOperations(int64_t value)
{
    m_nHideReason = int32_t(value);
    return 0;
}

bool CQK3CustomPresetIconCreator::CaptureArea(gCRect& area) const
{
    if (!m_pRoot)
        return false;
    const long width = m_pRoot->Width(), height = m_pRoot->Height();
    if (width <= kMarginLeft + kMarginRight || height <= kMarginTop + kMarginBottom)
        return false;
    area = gCRect(kMarginLeft, kMarginTop, width - kMarginRight, height - kMarginBottom);
    m_pRoot->LocalToBackdrop(area);
    return !area.IsEmpty();
}

void CQK3CustomPresetIconCreator::TellCaptureEnded()
{
    SCaptureEnded ended;
    (void)SetUIData(kCaptureEnded, this, presets::At(&ended));
}

long CQK3CustomPresetIconCreator::Capture(std::unique_ptr<CImage>& icon)
{
    icon.reset();
    gCRect area;
    if (!CaptureArea(area))
        return 24;
    CBackdrop* backdrop = m_pXForm ? m_pXForm->Backdrop() : nullptr;
    if (!backdrop)
        backdrop = MainBackdrop();
    CImage* window = backdrop ? backdrop->m_imBackdrop : nullptr;
    const gCRect client = backdrop ? gCRect(0, 0, backdrop->Width(), backdrop->Height()) : gCRect();
    const gCRect visible = area.Intersection(client);
    if (visible.IsEmpty())
        return 0;
    auto made = std::make_unique<CImage>(area.Width(), area.Height());
    if (!window || !made->HasPixels())
        return 24;
    // The window's picture as it is without the frame, whether or not a
    // redraw has run since it hid.
    (void)backdrop->CompositeArea(visible);
    bool captured = false;
    {
        CImNav from(window, &visible);
        CImNav to(made.get());
        captured = from.IsLocked() && to.IsLocked() && from.m_nWidth > 0 && to.m_nWidth > 0 &&
                   CStretcher::StretchBlit(&to, &from, 1) == 0;
    }
    (void)backdrop->PassInvalidatedAreaToParent(visible, 0);
    if (!captured)
        return 24;
    icon = std::move(made);
    return 0;
}

long CQK3CustomPresetIconCreator::HideAnimationComplete()
{
    const int32_t reason = m_nHideReason;
    m_nHideReason = 0;
    if (reason != kCaptureID || !m_pTarget)
        return SetSoloMode(0);
    std::unique_ptr<CImage> icon;
    if (Capture(icon))
    {
        TellCaptureEnded();
        (void)SetSoloMode(0);
        if (CAppBase* app = CAppBase::m_pApp)
            (void)app->ShowErrorMessage(24, presets::TableText(kCaptureFailedText));
        return 0;
    }
    if (!icon)
    {
        // Wholly off the window: nothing to make, and nothing to say.
        TellCaptureEnded();
        return SetSoloMode(0);
    }
    std::unique_ptr<CImage> mask(CImage::CreateFromRes(kMaskImage, nullptr, nullptr));
    if (mask && mask->HasPixels() && mask->GetWidth() == icon->GetWidth() && mask->GetHeight() == icon->GetHeight())
        preseticon::ApplyMask(*icon, *mask);
    (void)m_pTarget->ProcessData(kIconImage, this, presets::At(icon.get()), 1);
    return SetSoloMode(0);
}
