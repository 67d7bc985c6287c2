/*
 * Hiding the frame is what drives the capture. A click on either button, or Return, does no more
 * than start a hide with a control's id as its reason. HideAnimationComplete then reads that
 * reason and, for the capture id with a target set, copies the opening, shapes it with the mask
 * and sends it to the target. Every way out of that method ends solo mode.
 */
#include "CQK3CustomPresetIconCreator.h"

#include "CAppBase.h"
#include "CImage.h"
#include "CQK2Control.h"
#include "MessageIds.h"
#include "PresetSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace preseticon
{
// The mask's alpha replaces the icon's; the colours stay.
void ApplyMask(CImage& icon, CImage& mask)
{
    // Both pictures stay locked together for the copy, so a mask that fails to lock must give the
    // icon's lock back first. The loops run over the icon's size alone; the caller has checked
    // that the mask is equally large. An icon pixel 0xFF336699 under a mask pixel 0x80000000
    // becomes 0x80336699.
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
        // Rows are found by the byte stride of each picture, which may differ between the two even
        // at equal widths.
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
    : CQK3CaptureFrame(kPanelID, {kMarginLeft, kMarginTop, kMarginRight, kMarginBottom})
{
    m_fModal = 1;
}

CQK3CustomPresetIconCreator::~CQK3CustomPresetIconCreator() = default;

long CQK3CustomPresetIconCreator::LocalSetup(int64_t)
{
    return SetupFrame(kFrameImage, kOpaqueThreshold,
                      {{kCaptureID, kCaptureIcon}, {kCancelID, kCancelIcon}});
}

// --- Buttons and keys ---

long CQK3CustomPresetIconCreator::HandleButtonClick(CQK2Control* control, int64_t)
{
    if (control && (control->ID() == kCaptureID || control->ID() == kCancelID))
        (void)Hide(1, 1, control->ID());
    return 0;
}

long CQK3CustomPresetIconCreator::ReturnPressed()
{
    (void)Hide(0, 1, kCaptureID);
    return 0;
}

// --- Hiding and the capture ---

void CQK3CustomPresetIconCreator::TellCaptureEnded()
{
    // The record is a local, so it exists only until the call returns.
    SCaptureEnded ended;
    (void)SetUIData(kCaptureEnded, this, presets::At(&ended));
}

long CQK3CustomPresetIconCreator::HideAnimationComplete()
{
    const int32_t reason = TakeHideValue();
    if (reason != kCaptureID || !m_pTarget)
        return SetSoloMode(0);
    std::unique_ptr<CImage> icon;
    // Two outcomes give no icon: a code other than 0 is a failure the user is told about, while 0
    // with an empty pointer ends quietly.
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
    // A mask that is missing or of another size is passed over, and the icon goes out unshaped.
    // The icon is freed when this method returns.
    std::unique_ptr<CImage> mask(CImage::CreateFromRes(kMaskImage, nullptr, nullptr));
    if (mask && mask->HasPixels() && mask->GetWidth() == icon->GetWidth() && mask->GetHeight() == icon->GetHeight())
        preseticon::ApplyMask(*icon, *mask);
    (void)m_pTarget->ProcessData(kIconImage, this, presets::At(icon.get()), 1);
    return SetSoloMode(0);
}
