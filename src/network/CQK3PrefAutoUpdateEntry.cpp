/*
 * Shows the automatic update setting as a toggle and writes it back when it differs.
 * PrepareForShow and ApplyChanges both read the current value over the backbone, which passes it
 * through the address of a local.
 */
#include "CQK3PrefAutoUpdateEntry.h"

#include "CQK4ToggleControl.h"
#include "CWidget.h"
#include "MessageIds.h"

namespace
{
int32_t PrefAutoUpdateSetting(gCCmdTarget& page)
{
    // Stays 0, meaning off, if nothing fills it in.
    int32_t value = 0;
    (void)page.GetBackboneData(msgAutoUpdateCheck, &page, int64_t(intptr_t(&value)));
    return value;
}
} // namespace

long CQK3PrefAutoUpdateEntry::LocalSetup()
{
    if (!m_pContents)
        return 0;
    CWidget* label = Find(kLabel);
    CWidget* toggle = Find(kToggle);
    if (!label || !toggle)
        return 24;
    (void)toggle->SetYPos(long(label->ClientRect().bottom) - 10, 1);
    (void)AddControl(new CQK4ToggleControl, kToggle, 0);
    (void)m_pContents->SetHeight(long(toggle->ClientRect().bottom) + 10, 0);
    return 0;
}

long CQK3PrefAutoUpdateEntry::PrepareForShow()
{
    SetControlValue(kToggle, PrefAutoUpdateSetting(*this) ? 1.0f : 0.0f);
    return 0;
}

long CQK3PrefAutoUpdateEntry::ApplyChanges()
{
    if (!GetControl(kToggle))
        return 0;
    int32_t wanted = ControlValue(kToggle) != 0.0f ? 1 : 0;
    // Both sides are reduced to 0 or 1, so a stored 2 equals a toggle that is on.
    if (wanted != (PrefAutoUpdateSetting(*this) ? 1 : 0))
        (void)SetBackboneData(msgAutoUpdateCheck, this, int64_t(intptr_t(&wanted)));
    return 0;
}
