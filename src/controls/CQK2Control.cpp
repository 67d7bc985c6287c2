#include "CQK2Control.h"

#include <cstdlib>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3UIManagerFace.h"
#include "CWidget.h"
#include "CWindowBase.h"

CQK2Control::~CQK2Control()
{
    // The root lives on (owners delete their controls first): it must not
    // call this control again.
    if (m_pRoot)
        (void)m_pRoot->RemoveHandlersOf(this);
    if (m_pTipControl == this)
        m_pTipControl = nullptr;
    if (m_pTipLock == this)
        m_pTipLock = nullptr;
}

CTimer& CQK2Control::TipTimer()
{
    static CTimer timer;
    return timer;
}

long CQK2Control::ProcessData(uint32_t code, const void* data, int64_t value, long flag)
{
    const long r = ProcessLocalData(code, data, value, flag);
    return r == 2 ? 0 : r;
}

long CQK2Control::SetupRoot(CWidget* root, gCCmdTarget* target, int64_t creator, long id)
{
    if (!root || !target)
        return 22;
    m_pRoot = root;
    m_pTarget = target;
    m_nID = id == -1 ? root->GetResourceID() : int32_t(id);
    return LocalSetup(creator);
}

void CQK2Control::SetTipID(long id)
{
    m_nTipID = int32_t(id);
    m_csTip = gCString();
}

void CQK2Control::SetTipString(const gCString& text)
{
    m_csTip = text;
    m_nTipID = -1;
}

CQK3UIManagerFace* CQK2Control::UIManager()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
}

CBackdrop* CQK2Control::MainBackdrop()
{
    CWindowBase* window = CWindowBase::AppWindow();
    return window ? dynamic_cast<CBackdrop*>(window->GetBackdrop()) : nullptr;
}

long CQK2Control::Notify(uint32_t code, int64_t value)
{
    return m_pTarget ? m_pTarget->ProcessData(code, this, value, 1) : 0;
}

void CQK2Control::DoTipCheck()
{
    if (m_pRoot && CBackdrop::TopModal() == m_pRoot)
        return;
    if (m_nTipID == -1 && m_csTip.IsEmpty())
        return;
    if (m_pTipLock == this)
        return;
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop || !CAppBase::m_pApp)
        return;
    CWidget* under = backdrop->PaletteWidgetRollover();
    if (!under)
        under = backdrop->WidgetRollover();
    if (!m_pRoot || under != m_pRoot)
        return;
    const gCPoint at = CAppBase::m_pApp->CursorLoc();
    if (m_pTipControl != this)
    {
        m_pTipControl = this;
        TipTimer().StartTimer();
        m_ptTipLoc = at;
        return;
    }
    if (std::abs(long(at.x) - long(m_ptTipLoc.x)) > 4 || std::abs(long(at.y) - long(m_ptTipLoc.y)) > 4)
    {
        TipTimer().StartTimer();
        m_ptTipLoc = at;
    }
    CQK3UIManagerFace* ui = UIManager();
    const long delay = ui ? ui->TooltipDelay() : 500;
    // The millisecond clock wraps; the unsigned difference does not mind.
    if (long(TipTimer().ElapsedMilliSeconds()) <= delay)
        return;
    m_pTipLock = this;
    if (!ui)
        return;
    if (m_nTipID != -1)
        (void)ui->DoTooltipWithID(long(uint32_t(m_nTipID)));
    else if (!m_csTip.IsEmpty())
        (void)ui->DoTooltip(m_csTip);
}

long CQK2Control::DefaultTooltipHeart(void* control, CWidget*)
{
    static_cast<CQK2Control*>(control)->DoTipCheck();
    return 0;
}
