// The references pane's rows: building them, drawing their pictures and
// icons, stacking them in the list, removing them and their hover fade.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "CQK2Reference.h"
#include "CQK3PushButton.h"
#include "CQK3RefsPane.h"
#include "CQK3ReferenceManager.h"
#include "CQK3ScrollBar.h"
#include "CTimeStep.h"
#include "gCErrors.h"
#include "gCStringTable.h"

namespace
{
gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}
} // namespace

// --- Which panel a row stands for ---

CQK2Reference* CQK3RefsPane::PanelOf(const CWidget* widget)
{
    if (!widget)
        return nullptr;
    // The address fills both words: a 32-bit slot would cut it.
    const uint64_t address =
        uint64_t(widget->GetUserData(kDataPanelLow)) | (uint64_t(widget->GetUserData(kDataPanelHigh)) << 32);
    // Low word 0x56789ABC and high word 0x1234 give 0x123456789ABC. The high word is widened
    // before the shift because a 32-bit value cannot be shifted by 32; two zero words give null.
    return reinterpret_cast<CQK2Reference*>(uintptr_t(address));
}

void CQK3RefsPane::SetPanel(CWidget* widget, CQK2Reference* panel)
{
    // The widget only remembers the panel and does not own it. Clicks call through this address,
    // so the row has to be removed before the panel is deleted.
    const auto address = uint64_t(reinterpret_cast<uintptr_t>(panel));
    (void)widget->SetUserData(kDataPanelLow, uint32_t(address));
    (void)widget->SetUserData(kDataPanelHigh, uint32_t(address >> 32));
}

CWidget* CQK3RefsPane::RowAt(long index) const
{
    return index >= 0 && index < m_aThumbButtons.GetSize() ? m_aThumbButtons[index]->Root() : nullptr;
}

CQK2Control* CQK3RefsPane::ReferenceThumb(CQK2Reference* panel) const
{
    // Null is turned away first, because a row whose two words are both zero would match it.
    if (!panel)
        return nullptr;
    for (long k = 0; k < m_aThumbButtons.GetSize(); ++k)
        if (PanelOf(m_aThumbButtons[k]->Root()) == panel)
            return m_aThumbButtons[k];
    return nullptr;
}

CWidget* CQK3RefsPane::GetEntryForReference(CQK2Reference* panel) const
{
    CQK2Control* thumb = ReferenceThumb(panel);
    return thumb ? thumb->Root() : nullptr;
}

// --- The whole list ---

long CQK3RefsPane::UpdateListContents(long redraw)
{
    CQK3ReferenceManager* manager = Manager();
    if (!manager)
        return 0;
    (void)RemoveReferenceThumbnail(nullptr, 0);
    // AddReferenceThumbnail appends, so walking the manager by position gives the rows the same
    // order. Each step passes 0 for redraw, and the container is redrawn once at the end.
    for (long k = 0; k < manager->ReferenceCount(); ++k)
    {
        CQK2Reference* panel = manager->ReferenceByIndex(k);
        (void)AddReferenceThumbnail(panel, 0); // a row that cannot be made is told of below
        (void)UpdateRefThumbnailContents(panel, 0);
        (void)UpdateRefVisibilityIcon(panel, nullptr, 0);
    }
    if (redraw)
        RedrawContainer();
    return 0;
}

// --- One row ---

long CQK3RefsPane::AddRowButton(CWidget* row, CWidget* widget, CQK2Reference* panel)
{
    // The button's own widget carries the address too: clicks and RemoveReferenceThumbnail ask
    // PanelOf about the button's widget, not about its row.
    SetPanel(widget, panel);
    auto button = std::make_unique<CQK3PushButton>();
    const bool visibility = widget->GetResourceID() == uint32_t(kVisibilityButtonID);
    int64_t creator = kVisibilityIcons;
    if (!visibility)
    {
        const long kind = panel->Kind();
        // Kinds 1 and 2 get icons 124231 and 124232; 0 and any other number, such as 3, get
        // 124230.
        creator = kKindIcons[kind >= 1 && kind <= 2 ? kind : 0];
    }
    if (button->SetupRoot(widget, this, creator, -1))
        return 24;
    if (m_aItemButtons.Add(button.get()))
        return 24;
    CQK3PushButton* made = button.release();
    // The row is not in m_aThumbButtons yet, so UpdateRefVisibilityIcon could not find this button
    // by itself and is handed it directly.
    if (visibility)
    {
        (void)made->SetText(AppString(kVisibilityText), 0);
        made->SetTipID(-1);
        (void)row->SetUserObject(kObjVisibility, made);
        (void)UpdateRefVisibilityIcon(panel, made, 0);
    }
    (void)made->UpdateCustomColourItems(StyleColour(), 0);
    return 0;
}

long CQK3RefsPane::AddReferenceThumbnail(CQK2Reference* panel, long redraw)
{
    if (!m_pListContent || !panel || ReferenceThumb(panel))
        return 0;
    DropRemovedRows();
    CCoWidget* row = CCoWidget::CreateFromRes(kRowID, nullptr, nullptr);
    if (!row)
        return 24;
    SetPanel(row, panel);
    // A row that could not be added is deleted here; once it is added, the list content owns it,
    // and fail() lets RemoveChild delete it.
    if (const long r = m_pListContent->AddChild(row, 0))
    {
        delete row;
        return r;
    }
    // Until the row is listed, a failure takes it and the buttons made for
    // it back out.
    const long listedBefore = m_aItemButtons.GetSize();
    auto fail = [&](long code)
    {
        (void)row->SetUserObject(kObjVisibility, nullptr);
        // The user object is cleared before this, or deleting the row would delete the visibility
        // button a second time. Only this row's buttons go: with 4 listed before and both made,
        // the list holds 6, and entries 5 and 4 are deleted.
        while (m_aItemButtons.GetSize() > listedBefore)
        {
            const long last = m_aItemButtons.GetSize() - 1;
            delete m_aItemButtons[last];
            m_aItemButtons.RemoveAt(last, 1);
        }
        (void)m_pListContent->RemoveChild(row, 0); // deletes it
        return code;
    };

    auto* picture = dynamic_cast<CImWidget*>(row->FindByID(kPictureID));
    if (!picture)
        return fail(24);
    // A row 90 high gives a side of 70, one 150 high is held to 100, and one 15 high gives 1
    // instead of -5, so the image is at least one pixel wide and high.
    const long side = std::max<long>(std::min<long>(row->Height() - kPictureMargin, kLargestPicture), 1);
    (void)picture->SetSize(side, side, 0);
    auto image = std::make_unique<CImage>(int32_t(side), int32_t(side));
    if (image->HasPixels() && picture->SetImage(image.get(), 0, 0) == 0)
        (void)image.release();

    if (CWidget* holder = row->FindByID(kControlHolderID))
    {
        (void)holder->SetButtonDownL(&ControlHolderButton, this);
        // SetUserObject answers nonzero when it has taken the ramp, the opposite of SetupRoot and
        // Add. The heartbeat is set only then, since ControlHolderHeart works from user object 0.
        auto ramp = std::make_unique<CTimeStep>(0.0f, 0.0f, 1.0f, 1.0f, 1);
        if (holder->SetUserObject(0, ramp.get()))
        {
            (void)ramp.release();
            (void)holder->SetHeartbeat(&ControlHolderHeart, this);
        }
    }
    for (int32_t id : {kVisibilityButtonID, kKindButtonID})
        if (CWidget* widget = row->FindByID(uint32_t(id)))
            if (const long r = AddRowButton(row, widget, panel))
                return fail(r);

    // The thumbnail button is bound to the row itself and listed last: ReferenceThumb finds the
    // panel only from then on, so a row that failed half way is never found.
    auto thumb = std::make_unique<CQK2Button>();
    if (thumb->SetupRoot(row, this, 0, -1) || m_aThumbButtons.Add(thumb.get()))
        return fail(24);
    CQK2Control* made = thumb.release();
    return PositionThumbnails(made, redraw);
}

long CQK3RefsPane::UpdateRefThumbnailContents(CQK2Reference* panel, long redraw)
{
    if (!panel)
        return 0;
    if (!GetEntryForReference(panel) && (AddReferenceThumbnail(panel, 0) || !GetEntryForReference(panel)))
    {
        ReportError(24, AppString(kNotMadeText));
        return 0;
    }
    CWidget* row = GetEntryForReference(panel);
    auto* picture = dynamic_cast<CImWidget*>(row->FindByID(kPictureID));
    if (!picture)
        return 0;
    if (picture->Compressed())
        (void)picture->DecompressImage();
    panel->GetThumbnail(picture->Image());
    // Thumbnails rest compressed: most of a row's picture is the clear
    // margin around the panel's shape.
    (void)picture->CompressImage();
    (void)picture->AlphaChanged(0);
    if (redraw)
        RedrawContainer();
    return 0;
}

long CQK3RefsPane::UpdateRefVisibilityIcon(CQK2Reference* panel, CQK2Control* button, long redraw)
{
    CWidget* row = GetEntryForReference(panel);
    if (!button && row)
        button = dynamic_cast<CQK2Control*>(row->GetUserObject(kObjVisibility));
    auto* push = dynamic_cast<CQK3PushButton*>(button);
    CWidget* widget = push ? push->Root() : nullptr;
    if (!widget || !panel)
        return 0;
    // Icon 0 stands for a shown panel, 1 for a hidden one. A hidden panel's button is made fully
    // opaque because ControlHolderHeart leaves it alone while kDataIcon is 1; once that is 0
    // again, the heartbeat sets its opacity from the fade.
    const long icon = panel->Visible() ? 0 : 1;
    if (icon == 1)
        (void)widget->SetOpacity(255, 0);
    (void)push->SetIcon(icon, 0);
    (void)widget->SetUserData(kDataIcon, uint32_t(icon));
    if (redraw)
        (void)widget->InvalidateTotal(1);
    return 0;
}

// --- Removing and placing ---

void CQK3RefsPane::DropRemovedRows()
{
    for (long k = 0; k < m_aRemovedRows.GetSize(); ++k)
        delete m_aRemovedRows[k];
    m_aRemovedRows.RemoveAll();
}

long CQK3RefsPane::RemoveReferenceThumbnail(CQK2Reference* panel, long redraw)
{
    DropRemovedRows();
    // Buttons go before their rows, while the widgets that PanelOf reads still exist. Walking down
    // from the end keeps the indexes still to be visited right after RemoveAt.
    for (long k = m_aItemButtons.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* button = m_aItemButtons[k];
        if (panel && PanelOf(button->Root()) != panel)
            continue;
        m_aItemButtons.RemoveAt(k, 1);
        delete button;
    }
    for (long k = m_aThumbButtons.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* thumb = m_aThumbButtons[k];
        CWidget* row = thumb->Root();
        if (panel && PanelOf(row) != panel)
            continue;
        m_aThumbButtons.RemoveAt(k, 1);
        delete thumb;
        if (!row)
            continue;
        // Its visibility button went with the item buttons above.
        (void)row->SetUserObject(kObjVisibility, nullptr);
        (void)row->SetVisibility(0, 0);
        if (CWidget* parent = row->Parent())
            (void)parent->RemoveChildNoDelete(row, 0);
        if (m_aRemovedRows.Add(row))
            delete row; // nowhere to keep it: a press on it cannot be under way then
    }
    return PositionThumbnails(nullptr, redraw);
}

long CQK3RefsPane::PositionThumbnails(CQK2Control* from, long redraw)
{
    if (!m_pListContent)
        return 0;
    long first = 0;
    if (from)
        for (long k = 0; k < m_aThumbButtons.GetSize(); ++k)
            if (m_aThumbButtons[k] == from)
                first = k;
    // With two rows ending at 240, a third one just added is placed at 240; if it then ends at
    // 360, the content is made 359 high. With no rows bottom stays 0, and the std::max below keeps
    // the height at 0 instead of -1.
    long top = first > 0 && RowAt(first - 1) ? RowAt(first - 1)->ClientRect().bottom : 0;
    long bottom = first > 0 ? top : 0;
    for (long k = first; k < m_aThumbButtons.GetSize(); ++k)
    {
        CWidget* row = RowAt(k);
        if (!row)
            continue;
        (void)row->SetYPos(top, 0);
        top = row->ClientRect().bottom;
        bottom = top;
    }
    if (const long last = m_aThumbButtons.GetSize() - 1; last >= 0 && RowAt(last))
        bottom = RowAt(last)->ClientRect().bottom;
    (void)m_pListContent->SetHeight(std::max<long>(bottom - 1, 0), 0);

    if (m_pListHolder)
    {
        // Removing rows can leave the content scrolled too far. With holder 300, content 500 and
        // top -250 the content ends at 250, so its top becomes 300 - 500 = -200 and it meets the
        // holder's lower edge. A content of 200 fits whole and goes back to top 0.
        const long holderHeight = m_pListHolder->Height();
        const long contentTop = m_pListContent->ClientRect().top;
        const long contentHeight = m_pListContent->Height();
        if (holderHeight >= contentHeight && contentTop < 0)
            (void)m_pListContent->SetYPos(0, 0);
        else if (holderHeight < contentHeight && contentTop + contentHeight < holderHeight)
            (void)m_pListContent->SetYPos(holderHeight - contentHeight, 0);
    }
    if (m_pScrollBar)
    {
        (void)m_pScrollBar->SetGripSize(0);
        (void)m_pScrollBar->SetGripPos(0);
    }
    if (redraw)
        RedrawContainer();
    return 0;
}

// --- The control holders ---

long CQK3RefsPane::ControlHolderButton(void*, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    // The holder carries no address itself; it is read from the parent, so the holder must be a
    // direct child of the row.
    CQK2Reference* panel = widget ? PanelOf(widget->Parent()) : nullptr;
    if (panel && panel->PaletteWindow())
        (void)panel->PaletteWindow()->BringToFront();
    return 0;
}

long CQK3RefsPane::ControlHolderHeart(void*, CWidget* holder)
{
    auto* ramp = holder ? dynamic_cast<CTimeStep*>(holder->GetUserObject(0)) : nullptr;
    CAppBase* app = CAppBase::m_pApp;
    if (!ramp || !app)
        return 0;
    gCPoint at = app->CursorLoc();
    if (CWidget* parent = holder->Parent())
        parent->DesktopToLocal(at);
    const gCRect& rect = holder->ClientRect();
    const bool inside = at.x >= rect.left && at.x < rect.right && at.y >= rect.top && at.y < rect.bottom;
    const float target = inside ? 255.0f : 0.0f;
    // The ramp is restarted only when the target changes, otherwise each heartbeat would begin it
    // anew. It starts from the current value: a cursor leaving at 100 fades the button from 100 to
    // 0 without a jump to 255.
    if (ramp->m_rEnd != target)
    {
        ramp->m_rStart = ramp->m_rCurrent;
        ramp->SetEndVal(target);
    }
    const float value = ramp->m_fRunning ? ramp->CalcVal() : ramp->m_rCurrent;
    CWidget* faded = holder->ChildCount() > 1 ? holder->Child(1) : nullptr;
    if (!faded || !faded->Visible() || faded->GetUserData(kDataIcon) == 1)
        return 0;
    const auto opacity = uint32_t(std::clamp<long>(std::lround(value), 0, 255));
    // An unchanged opacity ends here, so a holder at rest is not redrawn on every heartbeat.
    if (faded->Opacity() == opacity)
        return 0;
    (void)faded->SetOpacity(opacity, 0);
    (void)holder->InvalidateTotal(1);
    return 0;
}
