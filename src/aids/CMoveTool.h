#pragma once

#include "CTransToolBase.h"

// The move tool: a press drags the view, moves a sticker or hands the object
// under the pointer to the transform overlay.
// The canvas runs the press; the tool holds the settings of its base.
class CMoveTool : public CTransToolBase
{
public:
    CMoveTool() { m_nType = kMoveTool; }
    ~CMoveTool() override;
};
