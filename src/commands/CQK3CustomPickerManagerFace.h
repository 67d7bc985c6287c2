#pragma once
#include <cstdint>

class CQK3ResourceCollection;

// The custom colour pickers' manager as the command system holds it: the
// colour library makes it (manager slot kCustomPickers) and the UI manager
// adopts it under kManagerKey. Until it is there, there are no custom
// pickers.
class CQK3CustomPickerManagerFace
{
public:
    virtual ~CQK3CustomPickerManagerFace() = default;
    // The custom picker collection reads its folders again. 0.
    virtual long RescanPickers() { return 0; }
    // The collection of picker pictures; null until it is set up.
    virtual CQK3ResourceCollection* Collection() { return nullptr; }

    static constexpr uint32_t kManagerKey = 0x6370696B; // 'cpik'
};
