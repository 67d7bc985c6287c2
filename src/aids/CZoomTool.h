#pragma once

#include "CTransToolBase.h"

// The zoom tool: a press zooms the view (or scales a sticker).
// The canvas runs the press; the tool holds the settings of its base.
class CZoomTool : public CTransToolBase
{
public:
    CZoomTool() { m_nType = kZoomTool; }
    ~CZoomTool() override;
};
