/*
 * Shows one toggle for the wheel zoom setting and passes it to and from the backbone. LocalSetup
 * builds and lays out the toggle, PrepareForShow loads the current flag into it, and ApplyChanges
 * sends the flag back.
 */
#include "CQK3PrefTabletEntry.h"

#include "CQK4ToggleControl.h"
#include "CWidget.h"
#include "MessageIds.h"

long CQK3PrefTabletEntry::LocalSetup()
{
    if (!m_pContents)
        return 24;
    for (int32_t unused : {kUnusedGroupA, kUnusedGroupB})
        if (CWidget* group = Find(unused))
            if (CWidget* parent = group->Parent())
                (void)parent->RemoveChild(group, 0);
    CWidget* group = Find(kGroupID);
    if (group)
    {
        (void)group->SetYPos(0, 0);
        CWidget* text = Find(kTextID);
        // Each part is placed from the one above. If the text ends at 40, the toggle starts at 35;
        // if the toggle then ends at 55, the group becomes 61 high.
        if (CWidget* toggle = Find(kToggleID))
        {
            (void)toggle->SetYPos(text ? long(text->ClientRect().bottom) - 5 : 0, 0);
            if (auto* control = dynamic_cast<CQK4ToggleControl*>(AddControl(new CQK4ToggleControl, kToggleID, 0)))
                (void)control->SetString(TableText(uint32_t(kToggleID), 1), 0, -1);
            (void)group->SetHeight(long(toggle->ClientRect().bottom) + 6, 0);
        }
    }
    (void)m_pContents->SetHeight(group ? long(group->ClientRect().bottom) : 0, 0);
    return 0;
}

long CQK3PrefTabletEntry::PrepareForShow()
{
    long flag = 1; // unanswered: the canvas's default
    (void)GetBackboneData(msgWheelZoomNeedsControl, this, At(&flag));
    SetControlValue(kToggleID, flag ? 1.0f : 0.0f);
    return 0;
}

long CQK3PrefTabletEntry::ApplyChanges()
{
    // Without the toggle ControlValue would read 0, and the setting would be switched off unasked.
    if (!GetControl(kToggleID))
        return 0;
    // The canvas exchanges the flag as a long.
    const long flag = ControlValue(kToggleID) == 1.0f ? 1 : 0;
    (void)SetBackboneData(msgWheelZoomNeedsControl, this, At(&flag));
    return 0;
}
