// The backdrop's software cursor, its table of cursors, and the rollover
// test that finds the widget under the mouse.
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CWindowBase.h"

long CBackdrop::AddCursorToArray(CWidget* widget, const gCPoint& hotSpot)
{
    if (!widget)
        return 6;
    // Switching cursors never deletes a stored one.
    widget->SetShared(1);
    return m_aCursors.Add(StructCursorInfo{widget, hotSpot});
}

long CBackdrop::SetCursor(CWidget* widget, const gCPoint& hotSpot)
{
    if (CWidget* old = m_wgCursor)
    {
        // A stored cursor is always visible when it is chosen next.
        if (old->Visible())
            (void)old->InvalidateTotal(0);
        else
            (void)old->SetVisibility(1, 0);
        m_wgCursor = nullptr;
        if (!old->IsPoolOwned())
            delete old;
    }
    CAppBase* app = CAppBase::m_pApp;
    if (!widget)
    {
        if (app)
            app->ShowSystemCursor();
        return 0;
    }
    if (app)
        app->HideSystemCursor();
    m_wgCursor = widget;
    // Its parent without being its child: only the redraw pass draws it,
    // last, over everything else.
    (void)widget->SetParent(this);
    m_ptCursorHotSpot = hotSpot;
    (void)widget->InvalidateTotal(0);
    return UpdateCursorPos();
}

long CBackdrop::SetCursor(long index)
{
    if (index < 0 || index >= CursorCount())
        return 6;
    const StructCursorInfo info = m_aCursors[index];
    (void)SetCursor(info.m_wgWidget, info.m_ptHotSpot);
    return 0;
}

long CBackdrop::SetCursor(uint32_t id)
{
    for (long k = 0; k < m_aCursors.GetSize(); ++k)
        if (uint32_t(m_aCursors[k].m_wgWidget->GetResourceID()) == id)
            return SetCursor(k);
    return 6;
}

long CBackdrop::SetCursor(const gCString& name)
{
    for (long k = 0; k < m_aCursors.GetSize(); ++k)
        if (m_aCursors[k].m_wgWidget->GetName() == name)
            return SetCursor(k);
    return 6;
}

long CBackdrop::SetCursorShape(long shape)
{
    const uint32_t id = shape == kPeelCursorShape ? kPeelCursorID : shape == kDropCursorShape ? kDropCursorID : 0;
    if (!id)
        return 6;
    if (SetCursor(id) == 0)
        return 0;
    CImWidget* widget = CImWidget::CreateFromRes(int32_t(id), nullptr, nullptr);
    if (!widget)
        return 6;
    const CWidget::CPositioner* at = widget->Positioner();
    if (AddCursorToArray(widget, gCPoint(int32_t(at->m_rX), int32_t(at->m_rY))))
    {
        delete widget;
        return 6;
    }
    return SetCursor(id);
}

long CBackdrop::UpdateCursorPos()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!m_pwndWindow || !m_wgCursor || !app)
        return 0;
    gCPoint at = app->CursorLoc();
    DesktopToLocal(at);
    at.x -= m_ptCursorHotSpot.x;
    at.y -= m_ptCursorHotSpot.y;
    return m_wgCursor->SetPosition(at, 1);
}

void CBackdrop::HideCursor()
{
    if (m_wgCursor)
        (void)m_wgCursor->SetVisibility(0, 1);
    else if (CAppBase* app = CAppBase::m_pApp)
        app->HideSystemCursor();
}

void CBackdrop::ShowCursor()
{
    if (m_wgCursor)
        (void)m_wgCursor->SetVisibility(1, 1);
    else if (CAppBase* app = CAppBase::m_pApp)
        app->ShowSystemCursor();
}

long CBackdrop::IsCursorVisible() const
{
    if (m_wgCursor)
        return m_wgCursor->Visible();
    CAppBase* app = CAppBase::m_pApp;
    return app ? app->IsSystemCursorVisible() : 0;
}

CWidget* CBackdrop::StoredCursorWidget(long index) const
{
    return index >= 0 && index < CursorCount() ? m_aCursors[index].m_wgWidget : nullptr;
}

// ---------------------------------------------------------------------------
// Rollover

long CBackdrop::SetWidgetRolloverEnabled(long enabled)
{
    m_fWidgetRolloverEnabled = int32_t(enabled);
    SetRollover(nullptr);
    SetPaletteRollover(nullptr);
    TellMainOfRollover(nullptr);
    return 0;
}

CWidget* CBackdrop::WidgetRolloverIfActive() const
{
    return CWindowBase::AppWindow() && CWindowBase::m_fActive ? m_wgRollover : nullptr;
}

CWidget* CBackdrop::PaletteWidgetRolloverIfActive() const
{
    return CWindowBase::AppWindow() && CWindowBase::m_fActive ? m_wgPaletteRollover : nullptr;
}

void CBackdrop::TellMainOfRollover(CWidget* found)
{
    if (CWindowBase* main = CWindowBase::AppWindow())
        if (auto* backdrop = dynamic_cast<CBackdrop*>(main->GetBackdrop()); backdrop && backdrop != this)
        {
            if (found)
                backdrop->SetPaletteRollover(found, this);
            else
                backdrop->DropPaletteRolloverFrom(this);
        }
}

long CBackdrop::PassRolloverTest()
{
    if (!m_fWidgetRolloverEnabled)
    {
        TellMainOfRollover(nullptr);
        return 0;
    }
    // Named once the search is done, not cleared before it: a widget that
    // stays under the pointer is no change. While a modal widget is up, a
    // palette names its widget only from its own modal tree, and the main
    // window forgets it at each test as it always did.
    if (TopModal())
        if (CWindowBase* main = CWindowBase::AppWindow(); main && main->GetBackdrop() == this)
            SetPaletteRollover(nullptr);
    CAppBase* app = CAppBase::m_pApp;
    gCPoint at = app ? app->CursorLoc() : gCPoint();
    DesktopToLocal(at);
    CWidget* found = nullptr;
    if (CWidget* modal = TopModal())
    {
        // A modal widget of another window holds the pointer: nothing here
        // is under it. Searched with this window's points, its tree would
        // name one of its own widgets as this window's, and this window's
        // hover effects would play while the pointer is elsewhere.
        if (CBackdrop* home = modal->Backdrop(); home && home != this)
        {
            SetRollover(nullptr);
            return 0;
        }
        if (CWidget* parent = modal->Parent())
            parent->BackdropToLocal(at);
        (void)modal->PassRolloverTest(found, at);
    }
    else
        (void)CWidget::PassRolloverTest(found, at);
    SetRollover(found);
    TellMainOfRollover(found);
    return 0;
}
