#pragma once
#include <cstdint>

#include "gCBaseObject.h"

struct CShadowSettings;

// What the shadow editor is opened with: a target id of the opener's
// choosing and the shadow to start from, which the editor copies as it
// opens (the opener's record need not outlive the command).
class CQK3ShadowEditSetup : public gCBaseObject
{
public:
    int32_t m_nTargetID = 0;
    const CShadowSettings* m_pShadow = nullptr;
};
