#pragma once
#include <cstdint>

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

    long m_nType = kCloneBrushType;
    float m_rSize = 0.5f;
    int32_t m_nStrokes = 0;
    float m_rSetting = 0.0f;
    int m_nLoads = 0;
};
