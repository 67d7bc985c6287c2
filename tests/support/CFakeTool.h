#pragma once
#include "CToolBaseFace.h"

// A painting tool of the type the test gives it (the clone brush by
// default); its source fields are the face's own, set by the test.
class CFakeTool : public CToolBaseFace
{
public:
    long Type() const override { return m_nType; }

    long m_nType = kCloneBrushType;
};
