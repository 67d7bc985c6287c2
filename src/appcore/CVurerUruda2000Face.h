#pragma once
#include <cstdint>

#include "gCBaseObject.h"

// The auto-painter as the backbone calls it: made by InitBackbone and given
// the heartbeat. This neutral form, which the backbone makes when no maker
// is installed, answers 0; the painting aids' CVurerUruda2000 derives from
// it and paints a block of a run at each beat.
class CVurerUruda2000Face : public gCBaseObject
{
public:
    virtual ~CVurerUruda2000Face() = default;

    // 0 when no auto-painting runs, else a result code.
    [[nodiscard]] virtual long Heartbeat() { return 0; }
    // When Heartbeat is next needed (CIdleBeat's answers): a painter that
    // cannot tell needs every beat.
    virtual uint64_t HeartbeatDue(uint64_t) { return 0; }
};
