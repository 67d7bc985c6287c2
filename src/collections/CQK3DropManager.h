#pragma once
#include <cstdint>

#include "CQK3DropManagerFace.h"
#include "CQK3UIBaseObject.h"
#include "gCArray.h"
#include "gCString.h"

class CWidget;
class gCFRef;

// Files dropped on the application, or opened with it at launch, arrive here
// as paths. The drop manager makes file references of them, finds the
// widget under the pointer (in a floating palette first, else the main
// window's), and offers the drop to the targets that asked for drops (a pane
// with a drop well of its own) in the order they asked, until one takes it.
// What nobody takes goes to the UI manager's HandleDroppedFiles.
//
// A target unsubscribes before it goes; subscriptions are not counted.
// Interface thread only.
class CQK3DropManager : public CQK3UIBaseObject, public CQK3DropManagerFace
{
public:
    CQK3DropManager() = default;
    ~CQK3DropManager() override = default;

    // Nothing to set up. 0.
    long SetupManager() { return 0; }
    // The drop manager answers no message.
    long ProcessData(uint32_t, const void*, int64_t, long) override { return 0; }

    // Appends the target unless it is there already: 0, 6 for none, 5 when
    // the list cannot grow.
    [[nodiscard]] long SubscribeDropTarget(gCCmdTarget* target);
    // Every entry of the target goes: 0 (also for a target never
    // subscribed), 6 for none.
    long UnsubscribeDropTarget(gCCmdTarget* target);
    // One drop: paths that form no reference, or name a folder, a pipe or a
    // device, are left out; the rest go to the first subscribed target that
    // takes them, else to the UI manager. 0, or 6 without a list.
    long HandleDropFiles(const gCArray<gCString>* paths) override;

    long TargetCount() const { return m_aDropTargets.GetSize(); }

    gCArray<gCCmdTarget*> m_aDropTargets;

private:
    // The widget under the pointer at the drop: a floating window's first,
    // else the main window's rollover widget; null when none.
    static CWidget* WidgetUnderPointer(const gCPoint& desktop);
};
