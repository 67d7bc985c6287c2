/*
 * Answers whether a point is on a screen and holds the slot through which the platform's service
 * is reached.
 */
#include "CScreenService.h"

#include "CHeadlessScreenService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CScreenService, CHeadlessScreenService> g_ScreenSlot;
} // namespace

CScreenService::~CScreenService() = default;

bool CScreenService::OnScreen(gCPoint point)
{
    // Right and bottom edges lie outside: on a screen spanning 0 to 1920, x 1919 counts and 1920
    // does not.
    for (const gCRect& screen : Screens())
        if (point.x >= screen.left && point.x < screen.right && point.y >= screen.top && point.y < screen.bottom)
            return true;
    return false;
}

CScreenService* CScreenService::Current()
{
    return g_ScreenSlot.Current();
}

CScreenService* CScreenService::Install(CScreenService* service)
{
    return g_ScreenSlot.Install(service);
}
