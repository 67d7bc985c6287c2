#pragma once
#include <cstdint>

#include "CQK3PreferenceEntry.h"

// The tablet page: whether the mouse wheel zooms the canvas only while the
// Control key is held. OK sends the choice every time.
class CQK3PrefTabletEntry : public CQK3PreferenceEntry
{
public:
    static constexpr int32_t kWidgetID = 124980;
    static constexpr int32_t kGroupID = 124990;
    static constexpr int32_t kTextID = 124981;
    static constexpr int32_t kToggleID = 124982;
    // Groups of the resource this page does not use.
    static constexpr int32_t kUnusedGroupA = 124991;
    static constexpr int32_t kUnusedGroupB = 124992;

    CQK3PrefTabletEntry() : CQK3PreferenceEntry(kWidgetID) {}

    long LocalSetup() override;
    long PrepareForShow() override;
    long ApplyChanges() override;
};
