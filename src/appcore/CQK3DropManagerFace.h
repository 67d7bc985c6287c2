#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCString.h"

// The drop manager as the UI manager hands it the paths of files dropped on
// the application or opened at launch: the subscribed pane under the pointer
// takes them, or they come back to the UI manager's HandleDroppedFiles. The
// collections library's CQK3DropManager derives from it; the UI manager
// keeps it among its managers under kManagerKey.
class CQK3DropManagerFace
{
public:
    static constexpr uint32_t kManagerKey = 0x64726F70; // 'drop'

    virtual ~CQK3DropManagerFace() = default;
    // One drop: 0, or 6 without a list.
    virtual long HandleDropFiles(const gCArray<gCString>* paths) = 0;
};
