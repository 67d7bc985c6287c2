#pragma once

#include "CTransToolBase.h"

// The rotate tool: a press turns the view (or a sticker).
// The canvas runs the press; the tool holds the settings of its base.
class CRotateTool : public CTransToolBase
{
public:
    CRotateTool() { m_nType = kRotateTool; }
    ~CRotateTool() override;
};
