/*
 * Answers screen questions from tables that tests fill.
 */
#include "CHeadlessScreenService.h"

gCRect CHeadlessScreenService::WindowScreen(CWindowBase* window)
{
    if (auto it = m_WindowScreens.find(window); window && it != m_WindowScreens.end())
        return it->second;
    // The first screen counts as the main one; with no screens the answer is a default rectangle.
    return m_aScreens.empty() ? gCRect() : m_aScreens.front();
}

bool CHeadlessScreenService::DesktopPixel(gCPoint point, uint32_t& pixel)
{
    // Failed reads count too, and they leave the caller's pixel untouched.
    ++m_nPixelReads;
    const auto it = m_Pixels.find({point.x, point.y});
    if (it == m_Pixels.end())
        return false;
    pixel = it->second;
    return true;
}
