#pragma once
// What the two stylus panes share: a list of blocks stacked 2 px apart in a
// list widget, seen through a frame with a scroll bar beside it.
#include "CQK3ScrollBar.h"
#include "CWidget.h"
#include "gCArray.h"

namespace styluslist
{
// The blocks from `from` on (all without it) stacked under the one before
// it and the list sized around them: 0, or 6 without a list. A block that
// is not in the list is only redrawn.
inline long PositionBlocks(gCArray<CWidget*>& blocks, CWidget* list, CWidget* frame, CQK3ScrollBar* bar,
                           CWidget* from, long redraw)
{
    if (!list)
        return 6;
    long start = 0;
    if (from)
    {
        start = -1;
        for (long k = 0; k < blocks.GetSize(); ++k)
            if (blocks[k] == from)
                start = k;
        if (start < 0)
        {
            if (redraw)
                (void)from->InvalidateTotal(1);
            return 0;
        }
    }
    long top = start > 0 ? long(blocks[start - 1]->ClientRect().bottom) + 2 : 0;
    for (long k = start; k < blocks.GetSize(); ++k)
    {
        (void)blocks[k]->SetPosition(blocks[k]->ClientRect().left, top, 0);
        top = long(blocks[k]->ClientRect().bottom) + 2;
    }
    const long bottom = blocks.GetSize() > 0 ? long(blocks[blocks.GetSize() - 1]->ClientRect().bottom) : 0;
    (void)list->SetHeight(bottom + 1, 0);
    if (bar)
    {
        (void)bar->SetGripSize(0);
        (void)bar->SetGripPos(0);
    }
    if (redraw && frame)
        (void)frame->InvalidateTotal(1);
    return 0;
}

// The list moved the least that brings the item into the frame: 0, or 6
// without the item, the list or the frame.
inline long EnsureVisible(CWidget* item, CWidget* list, CWidget* frame, CQK3ScrollBar* bar, long redraw)
{
    if (!item || !list || !frame)
        return 6;
    // The item's top in the list.
    long y = 0;
    for (CWidget* w = item; w && w != list; w = w->Parent())
        y += long(w->ClientRect().top);
    const long listTop = long(list->ClientRect().top);
    const long inFrame = listTop + y;
    long newTop = listTop;
    if (inFrame < 0)
        newTop = -y;
    else if (inFrame + long(item->Height()) > long(frame->Height()))
        newTop = listTop - (inFrame + long(item->Height()) - long(frame->Height()));
    if (newTop != listTop)
    {
        (void)list->SetYPos(newTop, 0);
        if (bar)
            (void)bar->SetGripPos(0);
    }
    if (redraw)
        (void)frame->InvalidateTotal(1);
    return 0;
}
} // namespace styluslist
