/*
 * Edits two global panel values through sliders and keeps the user's changes in m_rScale and
 * m_rRotation until they are applied. PrepareForShow marks both as unchanged and loads the
 * sliders, slider messages and reset buttons overwrite the marks, and ApplyChanges sends whichever
 * is no longer marked. The sliders work in fractions from 0 to 1, so the scale is converted in
 * both directions. The layout reset acts straight away.
 */
#include "CQK3PrefPanelEntry.h"

#include "CQK3PanelStateManager.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CWidget.h"
#include "MessageIds.h"

long CQK3PrefPanelEntry::LocalSetup()
{
    if (!m_pContents)
        return 24;
    const CWidget* top = Find(kTopText);
    // Everything below is placed from this line. With the text ending at 40, a is 52, the rotation
    // slider goes to 86 and the contents are 164 high; without the text a is 10.
    const long a = top ? long(top->ClientRect().bottom) + 12 : 10;
    // The reset buttons read "Reset": labels of their own widget ids.
    if (CWidget* w = Find(kResetScale))
        (void)w->SetYPos(a - 1, 0);
    (void)AddControl(new CQK3PushButton, kResetScale, 0);
    if (CWidget* w = Find(kResetRotation))
        (void)w->SetYPos(a + 33, 0);
    (void)AddControl(new CQK3PushButton, kResetRotation, 0);
    (void)AddControl(new CQK3PushButton, kResetLayout, 0);

    if (CWidget* w = Find(kScaleSlider))
        (void)w->SetYPos(a, 0);
    // The limits 25 and 200 are what the slider displays, in percent; its control value still runs
    // from 0 to 1, hence the conversions by 1.75 and 0.25 below.
    CQK4SliderCreator scale(long(kScaleTitle), 0, 1, 25.0f, 200.0f);
    auto* scaleSlider = dynamic_cast<CQK4Slider*>(AddControl(new CQK4Slider, kScaleSlider, At(&scale)));
    if (CWidget* w = Find(kRotationSlider))
        (void)w->SetYPos(a + 34, 0);
    CQK4SliderCreator rotation(long(kRotationTitle), 0, 1, 0.0f, 360.0f);
    auto* rotationSlider = dynamic_cast<CQK4Slider*>(AddControl(new CQK4Slider, kRotationSlider, At(&rotation)));
    // Tab in one value field moves to the other.
    if (scaleSlider && rotationSlider)
    {
        // With just two sliders, next and previous are the same one, so Tab goes round in both
        // directions.
        scaleSlider->m_pNextSlider = scaleSlider->m_pPreviousSlider = rotationSlider;
        rotationSlider->m_pNextSlider = rotationSlider->m_pPreviousSlider = scaleSlider;
    }
    (void)m_pContents->SetHeight(a + 112, 0);
    return 0;
}

long CQK3PrefPanelEntry::PrepareForShow()
{
    // Forgets changes from an earlier showing, so applying without touching anything sends
    // nothing.
    m_rScale = kUnchanged;
    m_rRotation = kUnchanged;
    const CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
    const float scale = states ? states->m_rGlobalScale : 1.0f;
    float turns = states ? states->m_rGlobalRotation : 0.0f;
    if (turns >= 1.0f)
        turns = 0.0f; // a whole turn shows as none
    // Maps a scale of 0.25 to 2.0 onto 0 to 1: 1.0 becomes 0.75 / 1.75, about 0.43.
    SetControlValue(kScaleSlider, (scale - 0.25f) / 1.75f);
    SetControlValue(kRotationSlider, turns);
    return 0;
}

long CQK3PrefPanelEntry::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    if (id != msgControlValueChanged)
        return 0;
    const auto* control = static_cast<const CQK2Control*>(data);
    // The value argument carries the address of a float, not the number itself.
    const auto* v = reinterpret_cast<const float*>(intptr_t(value));
    // Value changes of controls that report to another target are ignored, even if their ids
    // happen to match.
    if (!control || !v || control->Target() != static_cast<const gCCmdTarget*>(this))
        return 0;
    // The inverse of the mapping in PrepareForShow: the middle of the slider, 0.5, gives a scale
    // of 1.125.
    if (control->ID() == kScaleSlider)
        m_rScale = *v * 1.75f + 0.25f;
    else if (control->ID() == kRotationSlider)
        m_rRotation = *v;
    else
        return 0;
    return 2;
}

long CQK3PrefPanelEntry::HandleLocalButton(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kResetScale:
        // Counts as a change even if the scale was already 1.0, so applying sends it.
        m_rScale = 1.0f;
        SetControlValue(kScaleSlider, (1.0f - 0.25f) / 1.75f);
        Redraw();
        return 2;
    case kResetRotation:
        m_rRotation = 0.0f;
        SetControlValue(kRotationSlider, 0.0f);
        Redraw();
        return 2;
    case kResetLayout:
    {
        // The notice below is shown even when there is no state manager to reset.
        if (CQK3PanelStateManager* states = CQK3PanelStateManager::Current())
            (void)states->ResetAllPanelStates();
        CQK3YesNoDialogSetup setup;
        setup.m_nQuestionID = int32_t(kRestartNotice);
        setup.m_sTitle = TableText(kRestartNotice);
        setup.m_sMessage = TableText(kRestartMessage);
        setup.m_nFirstLabel = int32_t(kRestartLabel);
        setup.m_fSingleButton = 1;
        (void)Execute(kCmdShowYesNo, At(&setup), this);
        return 2;
    }
    default:
        return 0;
    }
}

long CQK3PrefPanelEntry::ApplyChanges()
{
    // The mark of -1 lies outside both ranges, 0.25 to 2.0 for the scale and 0 to 1 for the
    // rotation, so it cannot be mistaken for a setting. It is assigned and never computed, which
    // makes the exact comparison sound.
    if (m_rScale != kUnchanged)
        (void)Execute(kCmdSetScale, At(&m_rScale), this);
    if (m_rRotation != kUnchanged)
        (void)Execute(kCmdSetRotation, At(&m_rRotation), this);
    return 0;
}
