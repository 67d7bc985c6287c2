#include "CQK3PushButton.h"

// INCOMPLETE: the push button's set-up, skins, highlight and presses are
// being built; these answers keep its users building meanwhile.

long CQK3PushButton::LocalSetup(int64_t)
{
    return 0;
}

long CQK3PushButton::RebuildContents(long)
{
    return 0;
}

long CQK3PushButton::ResetAnimations()
{
    return 0;
}

long CQK3PushButton::LockState(long, long, long)
{
    return 0;
}

long CQK3PushButton::UnlockState()
{
    return 0;
}

long CQK3PushButton::SetActive(long, long, long)
{
    return 0;
}

long CQK3PushButton::Active()
{
    return 0;
}

long CQK3PushButton::UpdateCustomColourItems(CPixel, long)
{
    return 0;
}

long CQK3PushButton::SetText(const gCString&, long)
{
    return 0;
}

long CQK3PushButton::SetIcon(long, long)
{
    return 0;
}

gCString CQK3PushButton::Text() const
{
    return gCString();
}

long CQK3PushButton::ButtonClick(void*, CWidget*, CWidget*&, gCPoint&)
{
    return 0;
}

long CQK3PushButton::ButtonRClick(void*, CWidget*, CWidget*&, gCPoint&)
{
    return 0;
}

long CQK3PushButton::ButtonHeart(void*, CWidget*)
{
    return 0;
}

CTimeStep* CQK3PushButton::Ramp() const
{
    return nullptr;
}
