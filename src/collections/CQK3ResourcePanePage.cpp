// The resource pane's page of tiles.
#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ResourcePane.h"
#include "CQK3ScrollBar.h"
#include "CTestLog.h"
#include "gCFRef.h"

#include <string>

// Rebuilds the tiles from the current page objects, so SelectGroup fills those first. Buttons are
// deleted before the widgets they sit on.
long CQK3ResourcePane::UpdatePageContents(long groupID, long redraw)
{
    if (!Collection() || !m_pPageList)
        return 0;
    DeleteButtons(m_aTileButtons);
    (void)DoLocalPageCleanup();
    (void)m_pPageList->RemoveChildren(0);
    (void)m_pPageList->SetHeight(0, 0);
    (void)m_pPageList->SetYPos(0, 0);

    long count = GetGroupContentCount(groupID);
    // A count of -1 means the group has no count of its own, and the page objects decide.
    if (count == -1)
        count = m_aPageObjects.GetSize();
    long x = 0, y = 0;
    CWidget* last = nullptr;
    std::string logged;
    long tiles = 0;
    for (long k = 0; k < count; ++k)
    {
        CWidget* tile = GetWidgetForObject(groupID, k, m_pPageList);
        if (!tile)
            continue;
        // GetWidgetForObject may already have put the tile into the list, so just a tile without a
        // parent is added.
        if (!tile->Parent() && m_pPageList->AddChild(tile, 0))
        {
            delete tile;
            continue;
        }
        ++tiles;
        if (CTestLog::IsOn())
        {
            const gCFRef* file = PageObject(k);
            logged += "\ntile ";
            logged += file ? file->FileName().Ascii().c_str() : "";
        }
        (void)tile->SetUserData(0, uint32_t(k));
        CQK2Button* button = MakePlainButton(tile);
        if (button && m_aTileButtons.Add(button))
        {
            delete button;
            button = nullptr;
        }
        (void)tile->SetPosition(x, y, 0);
        last = tile;
        x = tile->ClientRect().right + 1;
        // Wraps when another tile of the same width would not fit. With tiles 100 wide on a page
        // of 320, x is 300 after the third, and 400 exceeds 320, so the fourth starts a new row.
        if (long(tile->Width()) + x > long(m_pPageList->Width()))
        {
            x = 0;
            y = tile->ClientRect().bottom + 1;
        }
        if (button)
            (void)DoPostConstructionTileUpdates(groupID, k, button);
    }
    // The last tile's bottom sets the height, which the filler's position below depends on.
    if (last)
        (void)m_pPageList->SetHeight(last->ClientRect().bottom + 1, 0);
    if (CTestLog::IsOn())
        CTestLog::Line(("page " + std::to_string(groupID) + " " + std::to_string(tiles) + logged).c_str());

    // Needed when the last row is not full: 7 objects at 4 per row leave 3, and the filler goes to
    // the bottom right corner.
    if (count > 0 && m_nTilesPerRow > 0 && count % m_nTilesPerRow != 0)
    {
        // A block of the page's own colour.
        if (CWidget* filler = CCoWidget::CreateFromRes(kFillerID, nullptr, nullptr))
        {
            (void)filler->RemoveChildren(0);
            if (m_pPageList->AddChild(filler, 0))
                delete filler;
            else
                (void)filler->SetPosition(long(m_pPageList->Width()) - long(filler->Width()),
                                          long(m_pPageList->Height()) - long(filler->Height()) - 1, 0);
        }
    }

    // The label depends on the number of objects, not on how many tiles could be made.
    if (m_pPageArea)
        if (CWidget* empty = m_pPageArea->FindByID(kEmptyLabelID))
            (void)empty->SetVisibility(count == 0 ? 1 : 0, 0);
    if (m_pPageScrollBar)
    {
        (void)m_pPageScrollBar->SetGripSize(0);
        (void)m_pPageScrollBar->SetGripPos(0);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}
