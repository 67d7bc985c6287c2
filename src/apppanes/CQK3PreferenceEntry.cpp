/*
 * Builds and runs the collapsible frame that the preference pages share. SetupRoot assembles the
 * frame, header button and contents, calls the page's LocalSetup and only then hands the frame to
 * the pane's list. Messages enter at ProcessData, where the page's own handlers come before the
 * default header toggle. Controls are deleted before the widgets they are built on, both in the
 * destructor and in DestroyFrame.
 */
#include "CQK3PreferenceEntry.h"

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CQK2Button.h"
#include "CQK2Control.h"
#include "CQK3PreferencesPane.h"
#include "CQK3UIManagerFace.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "gCStringTable.h"

CQK3PreferenceEntry::CQK3PreferenceEntry(int32_t widgetID) : m_nWidgetID(widgetID) {}

CQK3PreferenceEntry::~CQK3PreferenceEntry()
{
    // The controls reach into the widgets: they go first.
    CQK2Control::DeleteAllIn(m_aControls);
    // A dialog, prompt or picker this page asked stops answering it.
    if (CQK3UIManagerFace* ui = UI())
        (void)ui->RemoveTarget(this);
    // A frame the list owns goes with the list.
    if (m_pFrame && !m_pFrame->Parent())
        delete m_pFrame;
}

CQK3UIManagerFace* CQK3PreferenceEntry::UI()
{
    return CQK3UIManagerFace::Current();
}

gCString CQK3PreferenceEntry::TableText(uint32_t id, long field)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, field) : gCString();
}

// Undoes a partly built page. The pointers are cleared so that the destructor does not free the
// frame a second time.
void CQK3PreferenceEntry::DestroyFrame()
{
    CQK2Control::DeleteAllIn(m_aControls);
    if (m_pFrame)
    {
        if (CWidget* parent = m_pFrame->Parent())
            (void)parent->RemoveChild(m_pFrame, 0);
        else
            delete m_pFrame;
    }
    m_pFrame = nullptr;
    m_pContents = nullptr;
}

// --- Building ---

long CQK3PreferenceEntry::SetupRoot(CWidget* parent, CQK3PreferencesPane* pane, long collapsed)
{
    if (m_nWidgetID == -1 || !parent || !pane)
        return 6;
    m_pPane = pane;
    m_pFrame = CCoWidget::CreateFromRes(kFrameResource, nullptr, nullptr);
    if (!m_pFrame)
        return 24;
    if (CWidget* header = m_pFrame->FindByID(kHeaderID))
    {
        auto* button = new CQK2Button;
        // A header button that fails is dropped without failing the page, which is then built but
        // cannot be toggled by a click.
        if (button->SetupRoot(header, this, 0, kHeaderID) || m_aControls.Add(button))
            delete button;
    }
    // "%%" marks a text the table leaves empty: the frame's own title stays.
    const gCString title = TableText(uint32_t(m_nWidgetID));
    if (auto* text = dynamic_cast<CTxWidget*>(m_pFrame->FindByID(kTitleID)))
        if (!title.IsEmpty() && title.GetLeft(2) != gCString(u"%%"))
            (void)text->SetText(title, 1, 0);

    m_pContents = CWidget::CreateFromRes(m_nWidgetID, nullptr, nullptr);
    if (!m_pContents)
    {
        DestroyFrame();
        return 24;
    }
    if (m_pFrame->AddChild(m_pContents, 0))
    {
        // The frame did not take the contents, so deleting the frame would not free them.
        delete m_pContents;
        DestroyFrame();
        return 24;
    }
    // The contents hang under the header.
    if (CWidget* header = m_pFrame->FindByID(kHeaderID))
        (void)m_pContents->SetYPos(long(header->ClientRect().bottom) + 1, 0);
    // LocalSetup runs before SetCollapse because a page may set the height of its contents there,
    // and SetCollapse computes the frame height from it.
    if (LocalSetup())
    {
        DestroyFrame();
        return 24;
    }
    (void)SetCollapse(collapsed, 0);
    // Joining the parent comes last, so the failures above never have to take anything out of the
    // list.
    if (parent->AddChild(m_pFrame, 0))
    {
        DestroyFrame();
        return 24;
    }
    return 0;
}

long CQK3PreferenceEntry::SetCollapse(long collapsed, long reposition)
{
    if (!m_pFrame)
        return 0;
    CWidget* header = m_pFrame->FindByID(kHeaderID);
    long height = header ? long(header->ClientRect().bottom) : 0;
    // The extra 1 matches the gap SetupRoot leaves under the header. With a header ending at 24
    // and contents 100 high, the frame is 125 high when expanded and 24 when collapsed.
    if (!collapsed && m_pContents)
        height += m_pContents->Height() + 1;
    if (auto* indicator = dynamic_cast<CImWidget*>(m_pFrame->FindByID(kIndicatorID)))
        (void)indicator->SetImage(long(collapsed ? 0 : 1), 0, 0);
    if (m_pContents)
        (void)m_pContents->SetVisibility(collapsed ? 0 : 1, 0);
    (void)m_pFrame->SetHeight(height, 0);
    m_fCollapsed = collapsed ? 1 : 0;
    if (reposition && m_pPane)
    {
        (void)m_pPane->PositionListContents(m_pPane->IndexForItemID(m_nWidgetID), 0, collapsed ? 0 : 1);
        Redraw();
    }
    return 0;
}

void CQK3PreferenceEntry::Redraw()
{
    if (m_pFrame)
        (void)m_pFrame->InvalidateTotal(1);
}

// --- Messages ---

long CQK3PreferenceEntry::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // Since 0 means not handled, a page that wants to stop a message and answer 0 returns 2, and
    // one that wants to answer 2 returns 3.
    if (const long r = ProcessLocalData(id, data, value, flag))
        return r == 2 ? 0 : r == 3 ? 2 : r;
    // The type is lost in the void pointer, so senders of the three control messages must pass the
    // address of a CQK2Control itself. For other messages the cast pointer is not used.
    auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
    switch (id)
    {
    case msgControlPressed:
        return HandleLocalButtonDown(control, value);
    case msgControlClicked:
        return HandleButton(control, value);
    case msgControlRightClicked:
        return HandleLocalRButton(control, value);
    default:
        return 0;
    }
}

long CQK3PreferenceEntry::HandleButton(CQK2Control* control, int64_t value)
{
    // Any nonzero answer from the page ends the click, so a page can also keep its header from
    // toggling.
    if (const long r = HandleLocalButton(control, value))
        return r == 2 ? 0 : r;
    if (control && control->ID() == kHeaderID)
        (void)SetCollapse(m_fCollapsed ? 0 : 1, 1);
    return 0;
}

// --- Controls ---

CQK2Control* CQK3PreferenceEntry::GetControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

CWidget* CQK3PreferenceEntry::Find(long id) const
{
    return m_pContents ? m_pContents->FindByID(uint32_t(id)) : nullptr;
}

CQK2Control* CQK3PreferenceEntry::AddControl(CQK2Control* control, long id, int64_t creator)
{
    CWidget* widget = Find(id);
    if (!control)
        return nullptr;
    // The order matters: a control is listed only after it has been set up on its widget. The
    // caller gives up ownership in every case and must use the returned pointer, not the one it
    // passed.
    if (!widget || control->SetupRoot(widget, this, creator, id) || m_aControls.Add(control))
    {
        delete control;
        return nullptr;
    }
    return control;
}

float CQK3PreferenceEntry::ControlValue(long id) const
{
    // A missing control reads as 0, the same as a toggle that is off; callers that must tell them
    // apart check GetControl first.
    float value = 0.0f;
    if (CQK2Control* control = GetControl(id))
        (void)control->ProcessData(msgControlValue, this, At(&value), 0);
    return value;
}

void CQK3PreferenceEntry::SetControlValue(long id, float value) const
{
    if (CQK2Control* control = GetControl(id))
        (void)control->ProcessData(msgControlValue, this, At(&value), 1);
}

long CQK3PreferenceEntry::ContentWidth() const
{
    return m_pContents ? m_pContents->Width() : 0;
}

long CQK3PreferenceEntry::UpdatePanelStyle(CPixel tint)
{
    // Empty entries are skipped, and the results of the controls are ignored; the answer is the
    // page's own.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k])
            (void)m_aControls[k]->UpdateCustomColourItems(tint, 0);
    return UpdateLocalPanelStyle(tint);
}

long CQK3PreferenceEntry::Execute(long command, int64_t value, gCCmdTarget* target)
{
    CQK3UIManagerFace* ui = UI();
    return ui ? ui->ExecuteCommand(command, value, target, 1) : 6;
}

void CQK3PreferenceEntry::AskRestart()
{
    if (m_pPane)
        m_pPane->SetRestartNotice();
}
