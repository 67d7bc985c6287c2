#pragma once
#include <cstdint>

#include "CToolProperty.h"
#include "HeadToolMaths.h"

// The blend-mode setting of the tools that merge a stroke's transit with a
// layer blend mode (3000000071). Its value is a position in the layer
// blend's translation table, and text list 50144 names the modes in that
// same order, so the value means the same mode whatever language the names
// are shown in. Stored tool data keeps the mode itself.
class CBlendModeSetting
{
public:
    static constexpr uint32_t kSettingID = 3000000071u;
    // The choice control: its first extra value, the list of the mode names
    // and the second list the control takes.
    static constexpr int32_t kControlID = 23;
    static constexpr int32_t kModeTextList = 50144;
    static constexpr int32_t kControlTextList = 50145;
    static constexpr long kModeCount = 28;

    // The setting's entry in a tool's settings list.
    static constexpr HeadTool::SSetting kEntry = {kSettingID, CToolProperty::kChoice, kControlID, kModeTextList,
                                                  kControlTextList};

    // The mode at a setting value (rounded, halves away from zero): true and
    // the mode, or false, the mode untouched, for a value outside the table
    // (or not a number).
    static bool ModeFromValue(float value, int32_t& mode);
    // The setting value of a mode: its position in the table, 0 for a mode
    // the table does not hold.
    static float ValueOfMode(int32_t mode);
    // A mode read from stored tool data: as stored when it is one of the 28
    // modes, else 0 (normal), so that damaged data never selects a mode the
    // blend procedures do not have.
    static int32_t FromStored(int32_t stored);
};
