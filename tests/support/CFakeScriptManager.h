#pragma once
#include <vector>

#include "CScriptManagerFace.h"

// A script manager in the state the test gives it (idle by default) that
// counts the views it is asked to record, keeps the input effects it is asked
// to record, and answers m_nResult.
class CFakeScriptManager : public CScriptManagerFace
{
public:
    long State() const override { return m_nState; }
    long ScriptCanvasXForm() override
    {
        ++m_nViewsRecorded;
        return m_nResult;
    }

    long ScriptToolSettingEffect(long inputType, long toolType, uint32_t settingID, float amount) override
    {
        m_aEffects.push_back({inputType, toolType, settingID, amount});
        return m_nResult;
    }

    struct SEffect
    {
        long m_nInputType;
        long m_nToolType;
        uint32_t m_nSettingID;
        float m_rAmount;
    };

    long m_nState = kIdle;
    long m_nResult = 0;
    int m_nViewsRecorded = 0;
    std::vector<SEffect> m_aEffects;
};
