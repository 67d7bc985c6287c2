#include "CAppBase.h"

CAppBase::CAppBase()
{
    m_pApp = this;
}

CAppBase::~CAppBase()
{
    if (m_pApp == this)
        m_pApp = nullptr;
}

void CAppBase::HideCursor()
{
    HideSystemCursor();
    HideFenwixCursor();
}

long CAppBase::ShowErrorMessage(long, gCString)
{
    return 0;
}
