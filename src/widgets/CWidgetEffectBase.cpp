#include "CWidgetEffectBase.h"

CWidgetEffectBase::~CWidgetEffectBase() = default;

long CWidgetEffectBase::PreRenderNotification(const gCRect&, CImage*, uint32_t)
{
    return 0;
}

long CWidgetEffectBase::EffectParentMoved(CWidget*, gCRect&)
{
    return 0;
}
