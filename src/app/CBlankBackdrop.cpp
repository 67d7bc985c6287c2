/*
 * Keeps the root's size and shifts its points by the window's client origin; without a window,
 * points stay as they are.
 */
#include "CBlankBackdrop.h"

#include "CWindowBase.h"
#include "gCRect.h"

long CBlankBackdrop::SetSize(long width, long height, long)
{
    m_nWidth = width;
    m_nHeight = height;
    return 0;
}

void CBlankBackdrop::LocalToDesktop(gCPoint& point) const
{
    if (!m_pwndWindow)
        return;
    const gCRect client = m_pwndWindow->ClientArea();
    point.x += client.left;
    point.y += client.top;
}

CBackdropFace* CBlankBackdrop::New()
{
    return new CBlankBackdrop;
}
