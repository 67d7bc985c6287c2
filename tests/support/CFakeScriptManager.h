#pragma once
#include <vector>

#include "CScriptManagerFace.h"
#include "CTabletPoint.h"

// A script manager in the state the test gives it (idle by default) that
// counts the views it is asked to record, keeps the input effects it is asked
// to record and the stroke events it is asked to record (the kind, the
// sample and the tool), and answers m_nResult.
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

    // The header is kept only for the call: a test reads it then.
    long RecordStrokeEventStart(const CStrokeHeaderInfo& header, CToolBaseFace* tool) override
    {
        m_aStrokeEvents.push_back({kStart, CTabletPoint(), 0, tool});
        m_pLastHeader = &header;
        return m_nResult;
    }
    long RecordStrokeEventMove(const CTabletPoint& point, int32_t breakFlag, CToolBaseFace* tool) override
    {
        m_aStrokeEvents.push_back({kMove, point, breakFlag, tool});
        return m_nResult;
    }
    long RecordStrokeEventEnd(const CTabletPoint& point, int32_t breakFlag, CToolBaseFace* tool) override
    {
        m_aStrokeEvents.push_back({kEnd, point, breakFlag, tool});
        return m_nResult;
    }

    enum EStrokeEvent
    {
        kStart,
        kMove,
        kEnd,
    };
    struct SStrokeEvent
    {
        EStrokeEvent m_nKind;
        CTabletPoint m_Point;
        int32_t m_fBreak;
        CToolBaseFace* m_pTool;
    };
    std::vector<SStrokeEvent> m_aStrokeEvents;
    const CStrokeHeaderInfo* m_pLastHeader = nullptr;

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
