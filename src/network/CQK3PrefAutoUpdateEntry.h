#pragma once
#include <cstdint>

#include "CQK3PreferenceEntry.h"

// The update page of the preferences: one toggle for the automatic update
// check, read from and written to the update client through the backbone.
// OK sends the setting only when the user changed it.
class CQK3PrefAutoUpdateEntry : public CQK3PreferenceEntry
{
public:
    static constexpr int32_t kWidgetID = 126020;
    static constexpr int32_t kLabel = 126021;
    static constexpr int32_t kToggle = 126022;

    CQK3PrefAutoUpdateEntry() : CQK3PreferenceEntry(kWidgetID) {}

    long LocalSetup() override;
    long PrepareForShow() override;
    long ApplyChanges() override;
};
