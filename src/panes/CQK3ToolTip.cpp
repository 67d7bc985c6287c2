#include "CQK3ToolTip.h"

#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImWidget.h"
#include "CPaletteWindow.h"
#include "CQK2Control.h"
#include "CTxWidget.h"
#include "gCAppUtils.h"

CQK3ToolTip::CQK3ToolTip()
{
    m_nPanelID = int32_t(kPanelID);
    m_fModal = 0;
    m_fTitleMenu = 0;
    m_fCloseButton = 0;
    // A tip is read at the size it was made for, whatever size the panels
    // are given later.
    m_fFollowScale = 0;
}

CQK3ToolTip::~CQK3ToolTip() = default;

CPaletteWindow* CQK3ToolTip::NewPaletteWindow()
{
    auto* window = new CPaletteWindow;
    window->SetPassesInput(1);
    return window;
}

long CQK3ToolTip::LocalSetup(int64_t)
{
    m_pFrame = m_pRoot ? m_pRoot->FindByID(uint32_t(kFrameID)) : nullptr;
    m_pText = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kTextID))) : nullptr;
    if (!m_pFrame || !m_pText)
        return 24;
    if (m_pPlatter)
        (void)m_pPlatter->SetVisibility(0, 0);
    // The pointer passes through the window: the tip must never claim it
    // for itself either, or the pane below would lose its rollover to it.
    if (m_pPaletteWindow)
        if (auto* backdrop = dynamic_cast<CBackdrop*>(m_pPaletteWindow->GetBackdrop()))
            (void)backdrop->SetWidgetRolloverEnabled(0);
    (void)m_pXForm->DoPostConstruction(0);
    (void)m_pXForm->AlphaChanged(0);
    return 0;
}

long CQK3ToolTip::PrepareForShow(long, long, int64_t value)
{
    if (!value)
        return 2;
    (void)m_pXForm->SetHeartbeat(&CQK3ToolTip::ControlHeart, this);
    return SetTipText(*reinterpret_cast<const gCString*>(intptr_t(value)), 0, 1);
}

long CQK3ToolTip::HideAnimationComplete()
{
    m_fActive = 0;
    if (m_pXForm)
        (void)m_pXForm->SetHeartbeat(nullptr, nullptr);
    // The tip that was locked out may show again, and the next rest starts
    // afresh.
    CQK2Control::m_pTipLock = nullptr;
    CQK2Control::m_pTipControl = nullptr;
    return 0;
}

long CQK3ToolTip::SetTipText(const gCString& text, long redraw, long position)
{
    long textWidth = 0;
    if (m_pText)
    {
        (void)m_pText->SetText(text, 1, 0);
        textWidth = m_pText->Width();
        (void)SetWidth(textWidth + kTextRoom, 0);
    }

    const gCPoint anchor = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    m_nAnchorX = anchor.x;
    m_nAnchorY = anchor.y;
    gCRect screen;
    gDesktopRectForPoint(screen, anchor, 0);

    // Beside the pointer, but never running off the right or bottom edge
    // of its screen. Off every screen there is no edge to keep to.
    long x = anchor.x;
    long y = anchor.y;
    if (!screen.IsEmpty())
    {
        if (screen.right < x + textWidth + kScreenMargin)
            x = screen.right - textWidth - kScreenMargin;
        if (screen.bottom < y + kScreenMargin)
            y = screen.bottom - kScreenMargin;
    }
    if (position && m_pPaletteWindow)
        (void)m_pPaletteWindow->SetPosition(x, y, 0);

    if (m_pXForm)
    {
        (void)m_pXForm->DoPostConstruction(0);
        (void)m_pXForm->AlphaChanged(0);
        if (redraw)
            (void)m_pXForm->InvalidateClient(1);
    }
    m_fActive = 1;
    return 0;
}

long CQK3ToolTip::ControlHeart(void* context, CWidget* widget)
{
    auto* tip = static_cast<CQK3ToolTip*>(context);
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    (void)RootHeart(tip, widget);
    if (!tip->m_fActive)
    {
        // Also ends the window's fade: a tip that is not up has none.
        (void)widget->SetHeartbeat(nullptr, nullptr);
        return 0;
    }
    const long dx = std::abs(long(at.x) - long(tip->m_nAnchorX));
    const long dy = std::abs(long(at.y) - long(tip->m_nAnchorY));
    if (dx <= kStray && dy <= kStray)
        return 0;
    tip->m_fActive = 0;
    return tip->Hide(0, 1, 0);
}
