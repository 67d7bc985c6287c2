/*
 * Helpers shared by controls that offer a text list's choices. Strings and lists come from the
 * application object, and most helpers that need it fall back to a marker, null or zero when it is
 * absent. For cells, LoadCellLists fetches the lists, ShareWidths divides the room, ShowCellChoice
 * fills each cell and MakeCellButton makes it clickable. HoldUntilRelease and OpenListMenu serve
 * the mouse: one runs a nested heartbeat loop until the button comes up, the other hands the list
 * to the menu manager.
 */
#include "ChoiceListSupport.h"

#include "CAppBase.h"
#include "CImWidget.h"
#include "CQK2Button.h"
#include "gCImageList.h"
#include "CBackdrop.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "gCStringTable.h"

namespace choicelist
{
namespace
{
// A text shrinks at most this often, and not on from below this size.
constexpr int kMaxShrinkSteps = 6;
// The size is tested before each step, so a text at exactly 10 points still drops to 9, the
// smallest a 12 point text can reach.
constexpr float kShrinkFloor = 10.0f;
// A cell's text keeps this much room across the cell.
constexpr int32_t kCellTextMargin = 6;

// A cell's text shrunk to fit lands here, by its final size in whole
// points, so that its middle stays where a full-size text's was.
bool CellTextTop(float points, int32_t& top)
{
    // Sizes outside 9 to 13 points leave the text where it is; 12.5 rounds to 13 and gives 6.
    switch (Rounded(points))
    {
    case 9:
    case 10:
        top = 8;
        return true;
    case 11:
    case 12:
        top = 7;
        return true;
    case 13:
        top = 6;
        return true;
    default:
        return false;
    }
}
} // namespace

gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString(u"%%");
}

bool NoText(const gCString& text)
{
    // Only the first two characters count, so an empty string is not taken for a missing one.
    return text.GetLeft(2) == gCString(u"%%");
}

gCString ControlLabel(int32_t controlID)
{
    gCString label = AppString(uint32_t(controlID));
    if (NoText(label))
        return gCString();
    if (label.GetRight(1) != gCString(u":"))
        label += u":";
    return label;
}

CTextList* SharedList(int32_t id)
{
    return CTextList::CreateSharedFromRes(id, nullptr, nullptr, nullptr);
}

long Rounded(float value)
{
    // The cast cuts towards zero, so the half takes the value's sign: 2.5 gives 3 and -2.5 gives
    // -3.
    return long(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

bool ShrinkToFit(CTxWidget* text, int32_t room)
{
    bool shrank = false;
    for (int step = 0; step < kMaxShrinkSteps && text->Width() > room && text->FontPointHeight() >= kShrinkFloor;
         ++step)
    {
        (void)text->SetFontPointHeight(text->FontPointHeight() - 1.0f, 1, 0);
        shrank = true;
    }
    return shrank;
}

bool HoldUntilRelease(CWidget* widget, bool right)
{
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = widget ? widget->Backdrop() : nullptr;
    // A non-zero answer from DoModal means the hold never began, so there is nothing to end.
    if (!app || !backdrop || backdrop->DoModal(widget))
        return false;
    // The heartbeat waits on events or the idle timer; the platform clears
    // the buttons on a release anywhere, so the loop always ends.
    while (right ? app->RButtonStillDown() : app->LButtonStillDown())
    {
        if (app->AppHeartbeat() || app != CAppBase::m_pApp)
            break;
    }
    // The backdrop and cursor are reached only if the same application object is still current
    // after the nested loop.
    if (app != CAppBase::m_pApp)
        return false;
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    gCPoint at = app->CursorLoc();
    widget->DesktopToLocal(at);
    // The far edges are excluded: a widget 20 wide accepts x from 0 to 19.
    return at.x >= 0 && at.y >= 0 && at.x < widget->Width() && at.y < widget->Height();
}

long OpenListMenu(CTextList* list, int32_t listID, bool tick, int32_t ticked, gCCmdTarget* target)
{
    CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus || !list)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = listID;
    info.m_pTextList = list;
    info.m_nMenuID = listID;
    if (tick)
        info.m_aTicked.push_back(uint32_t(ticked));
    // Set even when nothing was pushed above, so an empty list means no ticks.
    info.m_fOnlyTheseTicks = 1;
    info.m_nPlacement = 0;
    return menus->DoPopupMenu(&info, target);
}
long FirstIndexOf(const CTextList* list, int32_t id)
{
    for (long k = 0; list && k < list->GetCount(); ++k)
        if (list->ID(k) == id)
            return k;
    return -1;
}

SCellLists LoadCellLists(int32_t textListID, int32_t imageListID)
{
    SCellLists lists;
    lists.m_pList = SharedList(textListID);
    if (imageListID != -1 && CAppBase::m_pApp)
        lists.m_pImages = gCImageList::CreateSharedFromRes(imageListID, CAppBase::m_pApp->GetResourceFile(),
                                                           CAppBase::m_pApp->GetResourceIndex());
    return lists;
}

void ShareWidths(int32_t total, long n, bool lastTakesRest, int32_t* widths)
{
    int32_t rest = total;
    for (long j = 0; j < n; ++j)
    {
        const bool last = j == n - 1;
        // Dividing what remains spreads the rounding: 100 over 3 cells gives 33, then 67 / 2 =
        // 33.5 as 34, then 33.
        widths[j] = last && lastTakesRest ? rest : int32_t(Rounded(float(double(rest) / double(n - j))));
        rest -= widths[j];
    }
}

void ShowCellChoice(CWidget* cell, int32_t imageWidgetID, int32_t textWidgetID, CTextList* list,
                    gCImageList* images, long j)
{
    if (images)
    {
        if (auto* picture = dynamic_cast<CImWidget*>(cell->FindByID(uint32_t(imageWidgetID))))
        {
            (void)picture->SetImageList(images);
            (void)picture->SetImage(j, 0, 0);
        }
        // With an image list the text is never a fallback, even if the cell lacks the image
        // widget.
        return;
    }
    auto* text = dynamic_cast<CTxWidget*>(cell->FindByID(uint32_t(textWidgetID)));
    if (!text)
        return;
    (void)text->SetTextList(list);
    (void)text->SetText(j, 1, 0);
    int32_t top = 0;
    // The shrink runs first, and a text that already fits keeps its position. In a cell 60 wide
    // the room is 54; a text brought from 14 to 12 points moves to 7.
    if (ShrinkToFit(text, cell->Width() - kCellTextMargin) && CellTextTop(text->FontPointHeight(), top))
        (void)text->SetYPos(top, 0);
}

std::unique_ptr<CQK2Button> MakeCellButton(CWidget* cell, gCCmdTarget* target, CTextList* list, long j,
                                           bool imageCell)
{
    auto button = std::make_unique<CQK2Button>();
    if (button->SetupRoot(cell, target, 0, -1))
        return nullptr;
    if (imageCell && list)
        button->SetTipString(list->GetTextByIndex(j));
    return button;
}
} // namespace choicelist
