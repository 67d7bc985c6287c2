#pragma once
#include "CFakeTool.h"
#include "CSampleToolFace.h"

// The colour sampler as the canvas reads it: a fake tool of the sampler's
// type whose two flags the test sets.
class CFakeSampleTool : public CFakeTool, public CSampleToolFace
{
public:
    CFakeSampleTool() { m_nType = 4909; }
    long SamplesCurrentLayer() const override { return m_fCurrentLayer; }
    long SamplesLit() const override { return m_fLit; }

    long m_fCurrentLayer = 0;
    long m_fLit = 1;
};
