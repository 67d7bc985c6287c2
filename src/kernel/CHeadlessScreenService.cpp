#include "CHeadlessScreenService.h"

gCRect CHeadlessScreenService::WindowScreen(CWindowBase* window)
{
    if (auto it = m_WindowScreens.find(window); window && it != m_WindowScreens.end())
        return it->second;
    return m_aScreens.empty() ? gCRect() : m_aScreens.front();
}
