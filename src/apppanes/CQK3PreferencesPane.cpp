/*
 * Builds the preferences pane from a table of page ids, stacks the pages in a scrolling list and
 * passes their edits on when the pane closes with OK. SetupContents finds the view and list
 * widgets, makes the scroll bar and fills the list through UpdateListContents. Whatever changes a
 * page's height goes on to PositionListContents, which sets page positions, list height and scroll
 * together. The pages and the scroll bar work on widgets of the contents, so they must go before
 * those widgets do. Menu choices and the reset answer come back through HandlePopupSelection and
 * ProcessContentData.
 */
#include "CQK3PreferencesPane.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PersistencyManager.h"
#include "CQK3PrefCursorEntry.h"
#include "CQK3PrefPanelEntry.h"
#include "CQK3PrefFiltersEntry.h"
#include "CQK4PrefAdvancedEntry.h"
#include "CQK3PrefStyleEntry.h"
#include "CQK3PrefTabletEntry.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CStartupUIManager.h"
#include "CTestLog.h"
#include "CVTLApp.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCStringTable.h"

namespace preferencespane
{
// Gives an empty string while there is no application object or no string table, so callers use
// the result without a check.
gCString TableText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}

// Packs a record's address into the integer that messages and commands carry. The record itself is
// not copied here, so it must outlive the call that receives it.
int64_t At(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}
} // namespace preferencespane

// Both lists are built once, but the choice between them is made at every call, so a maker
// installed later counts from the next rebuild of the list.
const std::vector<int32_t>& CQK3PreferencesPane::PageTable()
{
    // Style, advanced, tablet, cursor, filter folders, panels; then the
    // update page when its maker is installed.
    static const std::vector<int32_t> kPages = {124950, 150000, 124980, 124935, 126030, 126000};
    static const std::vector<int32_t> kWithUpdates = {124950, 150000, 124980, 124935, 126030, 126000, kUpdatePageID};
    return m_pfnUpdatePageMaker ? kWithUpdates : kPages;
}

std::unique_ptr<CQK3PreferenceEntry> CQK3PreferencesPane::MakePage(int32_t widgetID)
{
    switch (widgetID)
    {
    case CQK3PrefStyleEntry::kWidgetID:
        return std::make_unique<CQK3PrefStyleEntry>();
    case CQK3PrefTabletEntry::kWidgetID:
        return std::make_unique<CQK3PrefTabletEntry>();
    case CQK3PrefCursorEntry::kWidgetID:
        return std::make_unique<CQK3PrefCursorEntry>();
    case CQK3PrefPanelEntry::kWidgetID:
        return std::make_unique<CQK3PrefPanelEntry>();
    case kUpdatePageID:
        // The maker returns a raw pointer and the unique_ptr takes ownership of it. The check is
        // repeated here because a caller can ask for this id without going through PageTable.
        return m_pfnUpdatePageMaker ? std::unique_ptr<CQK3PreferenceEntry>(m_pfnUpdatePageMaker()) : nullptr;
    case CQK3PrefFiltersEntry::kWidgetID:
        return std::make_unique<CQK3PrefFiltersEntry>();
    case CQK4PrefAdvancedEntry::kWidgetID:
        return std::make_unique<CQK4PrefAdvancedEntry>();
    default:
        return nullptr;
    }
}

CQK3PreferencesPane::CQK3PreferencesPane()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = int32_t(kPanelID);
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fTitleMenu = 0;
    m_fResizable = 1;
    m_nMinContentsHeight = int32_t(kMinHeight);
}

CQK3PreferencesPane::~CQK3PreferencesPane()
{
    // The body runs before the members and the base class are torn down, so the pages go while the
    // rest of the pane still stands.
    DestroyPages();
}

void CQK3PreferencesPane::DestroyPages()
{
    // The pages' controls reach into the list's widgets: they go before.
    m_aEntries.clear();
}

// Null without an application, with one that is not a CVTLApp, or before it has a UI manager; the
// dynamic_cast also accepts a null pointer.
CQK3PersistencyManager* CQK3PreferencesPane::Store() const
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->PersistencyManager() : nullptr;
}

// --- Building ---

long CQK3PreferencesPane::SetupContents(int64_t)
{
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;
    if (auto* shaded = dynamic_cast<CCoWidget*>(contents->FindByID(kShadedAreaID)))
        (void)GenerateShadedArea(nullptr, nullptr, 1, shaded);
    m_pView = contents->FindByID(kViewID);
    m_pList = m_pView ? m_pView->FindByID(kListID) : nullptr;
    // A resource without its view or list is reported, yet set-up returns 0 and the pane opens
    // without pages. Both pointers are cleared together so that the list methods and LogLayout
    // stop at their null checks, even if one of the two was found.
    if (!m_pView || !m_pList)
    {
        m_pView = nullptr;
        m_pList = nullptr;
        ReportError(24, preferencespane::TableText(kBrokenPaneText));
        return 0;
    }
    if (contents->FindByID(kOptionsID))
        (void)AddControl(new CQK3PushButton, contents->FindByID(kOptionsID), int64_t(kOptionsLabel), kOptionsID);
    if (CWidget* bar = contents->FindByID(kScrollBarID))
    {
        CQK3ScrollBarConstruction construction;
        construction.m_pView = m_pView;
        construction.m_pContent = m_pList;
        auto scroll = std::make_unique<CQK3ScrollBar>();
        // The construction record is a local, passed by address for this call. The bar becomes a
        // member only after a successful set-up, so m_pScrollBar is either null or usable. It is
        // made before the list is filled because UpdateListContents adds its width to the pane's.
        if (scroll->SetupRoot(bar, this, preferencespane::At(&construction), kScrollBarID))
            return 24;
        m_pScrollBar = std::move(scroll);
    }
    (void)UpdateListContents(0);
    // The fixed tint serves when there is no UI manager to ask. Styling follows UpdateListContents
    // since it reaches just the pages and the bar that exist by then.
    CPixel tint(0xFFD3FF4Cu);
    if (CQK3UIManagerFace* ui = UIManager())
        tint = CPixel(ui->PanelColour());
    (void)UpdateLocalPanelStyle(tint);
    return 0;
}

// Works from an empty list every time: old pages out, leftover child widgets out, then one new
// page per table id. Positions come last, from PositionListContents, when all page frames exist.
long CQK3PreferencesPane::UpdateListContents(long redraw)
{
    if (!m_pList)
        return 22;
    DestroyPages();
    (void)m_pList->RemoveChildren(0);
    long widest = 0;
    for (int32_t id : PageTable())
    {
        std::unique_ptr<CQK3PreferenceEntry> page = NewPage(id);
        // A page that is missing or fails its set-up is dropped and the rest carry on. An index
        // into m_aEntries can therefore differ from the index in PageTable; find pages by id with
        // IndexForItemID.
        if (!page || page->SetupRoot(m_pList, this, 1))
            continue;
        widest = std::max(widest, page->ContentWidth());
        m_aEntries.push_back(std::move(page));
    }
    // The pane is as wide as its widest page plus the bar: pages of 200 and 240 with a bar of 15
    // give 255. With no page the width stays as it was.
    const long bar = m_pScrollBar && m_pScrollBar->Root() ? m_pScrollBar->Root()->Width() : 0;
    if (widest > 0)
        (void)SetWidth(widest + bar, 0);
    return PositionListContents(0, redraw, 0);
}

// --- Stacking and scrolling ---

long CQK3PreferencesPane::IndexForItemID(long id) const
{
    for (size_t k = 0; k < m_aEntries.size(); ++k)
        if (m_aEntries[k]->WidgetID() == id)
            return long(k);
    // Entry refuses a negative index, so EntryForID turns this -1 into null.
    return -1;
}

// Moves the pages from the index on and leaves earlier ones where they are, so the index must be
// the first page whose height changed. Positions are in the list's coordinates; scrolling is done
// by giving the list itself a zero or negative y inside the view.
long CQK3PreferencesPane::PositionListContents(long index, long redraw, long ensureVisible)
{
    if (!m_pList)
        return 0;
    const long count = EntryCount();
    const long viewHeight = m_pView ? m_pView->Height() : 0;
    // May be null, for an index outside the list or a page without a frame; the callers below test
    // it.
    auto frameOf = [&](long k) { return Entry(k) ? Entry(k)->Frame() : nullptr; };
    auto bottom = [](CWidget* w) { return long(w->ClientRect().bottom); };
    const long last = count - 1;
    // The inner max keeps the upper bound at 0 for an empty list, where last is -1 and clamp would
    // get its bounds reversed.
    const long i = std::clamp<long>(index, 0, std::max<long>(last, 0));
    if (count > 0 && i == last && frameOf(last))
    {
        // The last page: the list ends under it, and an expanded last page
        // is shown down to its bottom.
        CWidget* frame = frameOf(last);
        if (count == 1)
            (void)frame->SetYPos(0, 0);
        else if (CWidget* before = frameOf(last - 1))
            (void)frame->SetYPos(bottom(before) + 1, 0);
        // Bottoms are inclusive, hence the added 1. If the page before ends at 99, the last one
        // starts at 100; ending at 249 it makes the list 250 high, and a view of 200 puts the list
        // at -50.
        const long height = bottom(frame) + 1;
        (void)m_pList->SetHeight(height, 0);
        (void)m_pList->SetYPos(height > viewHeight ? viewHeight - height : 0, 0);
        if (m_pScrollBar)
        {
            (void)m_pScrollBar->SetGripSize(0);
            (void)m_pScrollBar->SetGripPos(0);
        }
    }
    else
    {
        // Starts just below the nearest earlier page that has a frame, or at 0. With page 0 ending
        // at 19, page 1 goes to 20; if that ends at 49, page 2 goes to 50.
        long y = 0;
        if (index > 0)
            for (long k = i - 1; k >= 0; --k)
                if (CWidget* before = frameOf(k))
                {
                    y = bottom(before) + 1;
                    break;
                }
        for (long k = i; k < count; ++k)
        {
            CWidget* frame = frameOf(k);
            // A hidden page takes no room, so the next visible one closes the gap.
            if (!frame || !frame->Visible())
                continue;
            (void)frame->SetYPos(y, 0);
            y = bottom(frame) + 1;
        }
        (void)m_pList->SetHeight(y, 0);
        const long listTop = long(m_pList->ClientRect().top);
        // Collapsing can leave the list scrolled too far. At a height of 300, a view of 200 and a
        // list top of -150, the list ends at 150 and 50 would stay blank, so the list moves to
        // -100. A list that fits goes back to 0.
        if (y > viewHeight && listTop + y < viewHeight)
            (void)m_pList->SetYPos(viewHeight - y, 0);
        else if (y <= viewHeight)
            (void)m_pList->SetYPos(0, 0);
        if (ensureVisible)
            if (CWidget* frame = frameOf(i))
            {
                const long top = long(frame->ClientRect().top);
                // Read again because the step above may have moved the list. A page taller than
                // the view is aligned by its top; otherwise one ending at 260 in a view of 200,
                // with the list at -20, shows its bottom at 240 and pulls the list to -60.
                const long listY = long(m_pList->ClientRect().top);
                if (frame->Height() > viewHeight)
                    (void)m_pList->SetYPos(-top, 0);
                else if (bottom(frame) + listY > viewHeight)
                    (void)m_pList->SetYPos(viewHeight - bottom(frame), 0);
            }
        if (m_pScrollBar)
            (void)m_pScrollBar->ContentSizeChanged(0);
    }
    if (redraw)
        (void)m_pList->InvalidateTotal(1);
    LogLayout();
    return 0;
}

long CQK3PreferencesPane::DoPostShowOperations()
{
    LogLayout();
    return 0;
}

// Gathers the layout as text lines, each ending in left, top, width and height on the desktop, and
// writes them in a single call. Leaves at once when the test log is off, since
// PositionListContents calls it on every restack.
void CQK3PreferencesPane::LogLayout()
{
    if (!CTestLog::IsOn() || !m_pView)
        return;
    auto place = [](const std::string& what, CWidget* widget) {
        gCRect r(0, 0, widget->Width(), widget->Height());
        widget->LocalToDesktop(r);
        char text[64];
        std::snprintf(text, sizeof text, " %d %d %d %d", int(r.left), int(r.top), int(r.Width()), int(r.Height()));
        return what + text;
    };
    std::string lines = place("prefview", m_pView);
    if (CQK2Control* ok = GetControl(kOKID); ok && ok->Root())
        lines += "\n" + place("prefok", ok->Root());
    for (const auto& page : m_aEntries)
    {
        CWidget* header = page->Frame() ? page->Frame()->FindByID(uint32_t(CQK3PreferenceEntry::kHeaderID)) : nullptr;
        if (!header)
            continue;
        lines += "\n" + place("prefpage " + std::to_string(page->WidgetID()) + " " + std::to_string(page->Collapsed()),
                              header);
        // A collapsed page gives its header line and nothing for its controls.
        if (page->Collapsed())
            continue;
        for (long k = 0; k < page->m_aControls.GetSize(); ++k)
        {
            CQK2Control* control = page->m_aControls[k];
            if (!control->Root() || !control->Root()->Visible())
                continue;
            // Flag 0 asks the control for its value through the pointer. The -1 set beforehand
            // remains in the output when a control does not fill it in.
            float value = -1.0f;
            (void)control->ProcessData(msgControlValue, page.get(), preferencespane::At(&value), 0);
            char shown[32];
            std::snprintf(shown, sizeof shown, "%g", double(value));
            lines += "\n" + place("prefcontrol " + std::to_string(control->ID()) + " " + shown, control->Root());
        }
    }
    // The closing line tells a reader that the layout is whole.
    lines += "\nprefend";
    CTestLog::Line(lines.c_str());
}

// Changes the collapse states first and restacks once afterwards, from the top, so expanding every
// page costs one layout pass. An id that matches no page still restacks but changes no state.
long CQK3PreferencesPane::SetGroupVisibility(long id, long visible, long redraw)
{
    for (auto& page : m_aEntries)
        if (id == -1 || page->WidgetID() == id)
            (void)page->SetCollapse(visible ? 0 : 1, 0);
    if (id == -1 && m_pList)
        (void)m_pList->SetYPos(0, 0);
    return PositionListContents(0, redraw, 0);
}

// --- Showing and closing ---

long CQK3PreferencesPane::PrepareForShow(long, long, int64_t)
{
    // Cleared before the pages prepare, so a notice asked for during this showing is not lost.
    m_fRestartNotice = 0;
    for (auto& page : m_aEntries)
        (void)page->PrepareForShow();
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    return 0;
}

long CQK3PreferencesPane::CloseModalPane(long value)
{
    return Hide(0, 1, value);
}

long CQK3PreferencesPane::DoPostHideOperations(int64_t value)
{
    // The edits are applied before the notice flag is tested, so a page that calls
    // SetRestartNotice while applying still gets its notice. Any closing value other than OK skips
    // the edits.
    if (value == kOKID)
        for (auto& page : m_aEntries)
            (void)page->ApplyChanges(); // a failing command is told by the UI manager; the rest still apply
    if (m_fRestartNotice)
        ShowRestartNotice();
    return 0;
}

void CQK3PreferencesPane::ShowRestartNotice()
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return;
    // The pane is destroyed once hidden: the notice answers nobody.
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = int32_t(kRestartNotice);
    setup.m_sTitle = preferencespane::TableText(kRestartNotice);
    setup.m_sMessage = preferencespane::TableText(kRestartMessage);
    setup.m_nFirstLabel = int32_t(kRestartLabel);
    // One button and a null target: no answer comes back, unlike AskReset, which passes the pane.
    setup.m_fSingleButton = 1;
    (void)ui->ExecuteCommand(kCmdShowYesNo, preferencespane::At(&setup), nullptr, 1);
}

// --- Options menu and the reset ---

long CQK3PreferencesPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kOptionsID)
        return 0;
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kOptionsMenu;
    info.m_nMenuID = kOptionsMenu;
    info.m_pAnchor = control->Root();
    (void)menus->DoPopupMenu(&info, this);
    return 0;
}

long CQK3PreferencesPane::HandlePopupSelection(long menuID, long itemID)
{
    if (menuID != kOptionsMenu)
        return 0;
    // The item ids have their top bit set, so they are negative where long has 32 bits. The cast
    // restores the unsigned value that the case labels use.
    switch (uint32_t(itemID))
    {
    case kCollapseAllItem:
        (void)SetGroupVisibility(-1, 0, 1);
        break;
    case kExpandAllItem:
        (void)SetGroupVisibility(-1, 1, 1);
        break;
    case kResetItem:
        (void)AskReset();
        break;
    default:
        break;
    }
    // Any choice from this menu counts as handled, even an unknown item; 0 above is for other
    // menus.
    return 2;
}

// Only puts the question. Nothing is cleared until the answer arrives as msgYesNoAnswer and
// reaches HandleResetAnswer.
long CQK3PreferencesPane::AskReset()
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = int32_t(kResetQuestion);
    gCString message = preferencespane::TableText(kResetMessage);
    (void)message.Replace(u'@', u'\n');
    setup.m_sMessage = message;
    setup.m_nFirstLabel = int32_t(kResetLabel);
    setup.m_nSecondLabel = int32_t(kCancelLabel);
    return ui->ExecuteCommand(kCmdShowYesNo, preferencespane::At(&setup), this, 1);
}

long CQK3PreferencesPane::HandleResetAnswer(const void* data, int64_t answer)
{
    const auto* dialog = static_cast<const CQK3YesNoDialog*>(data);
    // The question id tells this dialog from others whose answers may arrive by the same message.
    // It was stored as a signed number, so it is cast back before comparing.
    if (!dialog || uint32_t(dialog->m_nQuestionID) != kResetQuestion)
        return 0;
    // Just the answer 1 clears the store; any other leaves the preferences alone, and so does a
    // missing store.
    if (answer == 1)
        if (CQK3PersistencyManager* store = Store())
            (void)store->ClearPreferences();
    return 2;
}

long CQK3PreferencesPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgYesNoAnswer:
        return HandleResetAnswer(data, value);
    case msgDeleteAllPanels:
        // The pages' controls first: they reach into the contents.
        DestroyPages();
        // The bar was set up with the view and the list, so it too must go before the contents.
        m_pScrollBar.reset();
        return 0; // the frame deletes the contents after
    default:
        return 0;
    }
}

// --- Style ---

long CQK3PreferencesPane::UpdateLocalPanelStyle(CPixel tint)
{
    for (auto& page : m_aEntries)
        (void)page->UpdatePanelStyle(tint);
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(tint, 0);
    return 0;
}

long CQK3PreferencesPane::ContentsResized()
{
    // No bar exists before SetupContents makes one, or when the resource has no widget for it.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    return 0;
}
