#pragma once

#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCPoint.h"

class CWidget;
class gCCmdTarget;
class gCFRef;

// One drop as the drop manager hands it to the targets that asked for drops:
// the files (owned by the manager for the length of the drop only, so a
// target copies what it keeps), where the pointer was, and the widget under
// it. The target that takes the drop names itself as the handler.
class CQK3DropManagerEvent : public gCBaseObject
{
public:
    CQK3DropManagerEvent() = default;
    virtual ~CQK3DropManagerEvent() = default;

    gCArray<gCFRef*>* m_pFiles = nullptr;
    // Desktop coordinates.
    gCPoint m_ptDrop;
    gCCmdTarget* m_pHandler = nullptr;
    CWidget* m_pWidget = nullptr;
};
