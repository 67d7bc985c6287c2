#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "CLayerNavs.h"
#include "CTabletPoint.h"
#include "CToolBaseFace.h"
#include "gCStream.h"

// A painting tool of the type the test gives it (the clone brush by
// default); its source fields are the face's own, set by the test. Its tool
// data block is its type, its size, its stroke count and one setting of its
// own (m_rSetting); a block of another type is refused with 16, and loading
// without the size flag keeps the size.
class CFakeTool : public CToolBaseFace
{
public:
    long Type() const override { return m_nType; }

    long SaveToolData(gCStream& stream) override
    {
        if (long r = stream.WriteInt32(int32_t(m_nType)))
            return r;
        if (long r = stream.WriteReal(m_rSize))
            return r;
        if (long r = stream.WriteInt32(m_nStrokes))
            return r;
        return stream.WriteReal(m_rSetting);
    }
    long LoadToolData(gCStream& stream, long loadSize) override
    {
        ++m_nLoads;
        int32_t type = 0, strokes = 0;
        float size = 0.0f, setting = 0.0f;
        if (long r = stream.ReadInt32(type))
            return r;
        if (type != m_nType)
            return 16;
        if (long r = stream.ReadReal(size))
            return r;
        if (long r = stream.ReadInt32(strokes))
            return r;
        if (long r = stream.ReadReal(setting))
            return r;
        if (loadSize)
            m_rSize = size;
        m_nStrokes = strokes;
        m_rSetting = setting;
        return 0;
    }
    void SetToolSize(float size) override { m_rSize = size; }
    void SetStrokeNum(long count) override { m_nStrokes = int32_t(count); }

    // The stroke calls are kept (their kind and sample) and answered with
    // m_nStrokeResult; the hover with m_nHoverResult.
    float ToolWeight() const override { return m_rWeight; }
    void SetReversed(long reversed) override { m_aReversed.push_back(reversed); }
    long ContinuousFlow() const override { return m_fContinuous; }
    long ContinuousFlowRegulation() const override { return 0; }
    float GetToolProperty(uint32_t id) override
    {
        auto it = m_aProperties.find(id);
        return it == m_aProperties.end() ? 0.0f : it->second;
    }
    long ToolDown(CCanvasFace*, CLayerNavs* navs, CTabletPoint& point) override
    {
        return Stroke('d', navs, point);
    }
    long ToolMove(CCanvasFace*, CLayerNavs* navs, CTabletPoint& point, long) override
    {
        const long r = Stroke('m', navs, point);
        return m_nMovesBeforeFailure >= 0 && m_nMovesBeforeFailure-- == 0 ? m_nMoveFailure : r;
    }
    long ToolUp(CCanvasFace*, CLayerNavs* navs, CTabletPoint& point) override { return Stroke('u', navs, point); }
    long MouseMove(CCanvasFace*, CTabletPoint& point) override
    {
        m_aCalls.push_back({'h', point, nullptr});
        return m_nHoverResult;
    }

    // The cursors live for the call only; the layer they painted is kept.
    struct SCall
    {
        char m_cKind;
        CTabletPoint m_Point;
        CLayer* m_pLayer;
    };
    std::vector<SCall> m_aCalls;
    std::vector<long> m_aReversed;
    std::map<uint32_t, float> m_aProperties;
    float m_rWeight = 0.5f;
    long m_fContinuous = 0;
    long m_nStrokeResult = 0;
    long m_nHoverResult = 0;
    // After that many moves (-1: never) a move fails with m_nMoveFailure.
    long m_nMovesBeforeFailure = -1;
    long m_nMoveFailure = 5;

    long m_nType = kCloneBrushType;
    float m_rSize = 0.5f;
    int32_t m_nStrokes = 0;
    float m_rSetting = 0.0f;
    int m_nLoads = 0;

private:
    long Stroke(char kind, CLayerNavs* navs, const CTabletPoint& point)
    {
        m_aCalls.push_back({kind, point, navs ? navs->m_pLayer : nullptr});
        return m_nStrokeResult;
    }
};
