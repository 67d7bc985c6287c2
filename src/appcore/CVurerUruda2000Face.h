#pragma once
#include "gCBaseObject.h"

// The auto-painter as the backbone calls it: made by InitBackbone and given
// the heartbeat.
// INCOMPLETE: no auto-painting runs yet, so the heartbeat answers 0. The
// painting aids' CVurerUruda2000 derives from it.
class CVurerUruda2000Face : public gCBaseObject
{
public:
    virtual ~CVurerUruda2000Face() = default;

    // 0 when no auto-painting runs, else a result code.
    [[nodiscard]] virtual long Heartbeat() { return 0; }
};
