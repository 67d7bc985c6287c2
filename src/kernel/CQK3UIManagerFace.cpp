#include "CQK3UIManagerFace.h"

#include <cstring>

#include "CAppBase.h"
#include "MessageIds.h"

CQK3UIManagerFace::~CQK3UIManagerFace()
{
    m_Targets.Clear();
    if (CAppBase::m_pApp && CAppBase::m_pApp->m_pUIManager == this)
        CAppBase::m_pApp->m_pUIManager = nullptr;
}

long CQK3UIManagerFace::Broadcast(uint32_t id, const void* data, int64_t value, long flag)
{
    return m_Targets.Pass(
        [&](gCCmdTarget* target)
        {
            WillDeliver(target, id);
            return target->ProcessData(id, data, value, flag);
        });
}

long CQK3UIManagerFace::DoTooltip(const gCString& text)
{
    // A command without a name and a "%%" text both mean no tip.
    if (text.IsEmpty() || text.GetLeft(2) == u"%%")
        return 0;
    m_csTooltip = text;
    return 0;
}

long CQK3UIManagerFace::DoTooltipWithID(long commandId)
{
    return DoTooltip(GetLocalisedStringForCommandID(commandId));
}

void CQK3UIManagerFace::TakeOwnMessage(uint32_t id, int64_t value)
{
    if (id == msgPanelColour && value)
        std::memcpy(&m_nPanelColour, reinterpret_cast<const void*>(value), sizeof m_nPanelColour);
}
