#pragma once
#include "CScriptManagerFace.h"

// A script manager in the state the test gives it (idle by default) that
// counts the views it is asked to record and answers m_nResult.
class CFakeScriptManager : public CScriptManagerFace
{
public:
    long State() const override { return m_nState; }
    long ScriptCanvasXForm() override
    {
        ++m_nViewsRecorded;
        return m_nResult;
    }

    long m_nState = kIdle;
    long m_nResult = 0;
    int m_nViewsRecorded = 0;
};
