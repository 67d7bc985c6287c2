/*
 * Builds the cursor page's controls, fills them from the cursor manager and turns them back into
 * commands. LocalSetup has to run first, since the other methods look the controls up by id.
 * Loading a style and clicking a style button both pass through ActivateItem, which keeps the
 * pressed button, the opacity slider and m_nSelectedStyle in step. ApplyChanges then reads the
 * style from that member, but the toggle and the slider from their controls.
 */
#include "CQK3PrefCursorEntry.h"

#include <cmath>

#include "CImage.h"
#include "CQK2CursorManager.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQK4ToggleControl.h"
#include "CWidget.h"
#include "CWidgetEffectTexture.h"
#include "CLayerMix.h"

namespace prefcursor
{
// Null when there is no current UI manager, or when its cursor manager is not a CQK2CursorManager;
// PrepareForShow then leaves the page as it stands.
const CQK2CursorManager* Cursors()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? dynamic_cast<const CQK2CursorManager*>(ui->CursorManager()) : nullptr;
}
} // namespace prefcursor

long CQK3PrefCursorEntry::LocalSetup()
{
    for (int32_t i = 0; i < kStyleButtonCount; ++i)
    {
        // Buttons, pictures and captions run in parallel id ranges: i = 2 pairs button 124938 with
        // picture 124942 and caption 124946.
        const int32_t id = kFirstStyleButton + i;
        CWidget* widget = Find(id);
        if (!widget)
            continue;
        (void)AddControl(new CQK3PushButton, id, 0);
        if (CWidget* caption = Find(kFirstCaption + i))
        {
            // Centres the caption on its button: edges at 100 and 160 give a middle of 130, so a
            // caption 40 wide starts at 110.
            const long middle = (long(widget->ClientRect().left) + long(widget->ClientRect().right)) / 2;
            (void)caption->SetXPos(middle - caption->Width() / 2, 0);
        }
        if (CImage* picture = CImage::CreateFromRes(kFirstPicture + i, nullptr, nullptr))
        {
            auto* effect = new CWidgetEffectTexture;
            (void)effect->SetTexture(picture, 0); // the effect owns it from here
            (void)effect->SetBlendMode(CLayerMix::kMixOver, 0);
            // Over the highlight (slot 0), which the button keeps; the widget
            // owns the effect from here, even when it is refused.
            (void)widget->AddEffectO(effect, kPictureSlot, 0);
        }
    }
    (void)AddControl(new CQK4ToggleControl, kMagnifyToggle, 0);
    CQK4SliderCreator creator(long(kOpacityTitle), 1, 1, 0.0f, 1.0f);
    (void)AddControl(new CQK4Slider, kOpacitySlider, At(&creator));
    return 0;
}

long CQK3PrefCursorEntry::ActivateItem(long id, long redraw)
{
    // The toggle, the slider and the header share the control array with the style buttons, so
    // they are skipped; otherwise choosing a style would release them too.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        if (control->ID() == kMagnifyToggle || control->ID() == kOpacitySlider || control->ID() == kHeaderID)
            continue;
        if (control->ID() == id)
            (void)control->LockState(1, 1, 0);
        else
            (void)control->UnlockState();
    }
    const long active = id == kFirstStyleButton ? 1 : 0;
    if (CQK2Control* slider = GetControl(kOpacitySlider))
    {
        (void)slider->SetActive(active, 1, 0);
        // The slider's widget is dimmed to about half opacity while it is inactive, so the state
        // can be seen.
        if (slider->Root())
            (void)slider->Root()->SetOpacity(active ? 255u : 128u, 0);
    }
    if (redraw)
        Redraw();
    m_nSelectedStyle = int32_t(id);
    return 0;
}

long CQK3PrefCursorEntry::HandleLocalButton(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    const long id = control->ID();
    // The upper bound is 3, not kStyleButtonCount: 124936 to 124938 pass, and a click on 124939
    // leaves the current choice alone.
    if (id >= kFirstStyleButton && id < kFirstStyleButton + 3)
        (void)ActivateItem(id, 1);
    return 0;
}

long CQK3PrefCursorEntry::PrepareForShow()
{
    const CQK2CursorManager* cursors = prefcursor::Cursors();
    if (!cursors)
        return 0;
    const long style = cursors->m_nCursorStyle;
    // A style outside 0 to 2 presses no button and leaves m_nSelectedStyle as it was.
    if (style >= 0 && style <= 2)
        (void)ActivateItem(kFirstStyleButton + style, 0);
    SetControlValue(kMagnifyToggle, cursors->m_fMagnifyPreciseCursor ? 1.0f : 0.0f);
    SetControlValue(kOpacitySlider, float(cursors->m_nPreciseCursorOpacity) / 255.0f);
    return 0;
}

long CQK3PrefCursorEntry::ApplyChanges()
{
    // Keeps out the initial -1, so no style command goes out before a style has been chosen or
    // loaded. Button 124938 is sent as style 2.
    if (m_nSelectedStyle >= kFirstStyleButton && m_nSelectedStyle < kFirstStyleButton + 3)
        (void)Execute(kCmdSetCursorStyle, int64_t(m_nSelectedStyle - kFirstStyleButton), this);
    if (GetControl(kMagnifyToggle))
    {
        const int32_t magnify = ControlValue(kMagnifyToggle) != 0.0f ? 1 : 0;
        (void)Execute(kCmdSetMagnify, At(&magnify), this);
    }
    if (GetControl(kOpacitySlider))
    {
        // Rounds instead of truncating, so a loaded opacity survives the trip through the 0 to 1
        // slider even if the product falls just under a whole number. A slider at 0.5 gives 127.5
        // and sends 128.
        const long opacity = std::lround(ControlValue(kOpacitySlider) * 255.0f);
        (void)Execute(kCmdSetOpacity, int64_t(opacity), nullptr);
    }
    return 0;
}
