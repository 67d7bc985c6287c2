// The tool data block: the form in which the backbone stores a tool's
// settings, the symmetry manager copies a tool and scripts carry a preset.
//
//   int32 type, int32 base length (24), then the base fields: int32 stroke
//   count, real size, flag reversed, int32 smooth-noise position, real
//   weight, flag auto-clean; int32 local length and the tool's own data;
//   and, only when an input drives a setting, uint32 tagToolInputEffects,
//   uint64 length (4 + 12 × n), uint32 n and n × {uint32 input, uint32
//   setting id, real amount}, the pressure's first.
//
// A reader skips base fields it does not know and keeps the values of those
// an older, shorter block lacks.
#include <algorithm>
#include <cmath>
#include <utility>

#include "CQK3ProjectIOFace.h"
#include "CToolBase.h"
#include "gCStream.h"

namespace
{
// A length written first as 0 and filled in by seeking back once the bytes
// it counts are written; the stream is left at their end.
class CLengthSlot
{
public:
    // 0, or the placeholder's write failure.
    [[nodiscard]] long Open(gCStream& stream, bool wide)
    {
        m_fWide = wide;
        m_nAt = stream.GetFilePos();
        if (long r = wide ? stream.WriteUint64(0) : stream.WriteInt32(0))
            return r;
        m_nStart = stream.GetFilePos();
        return 0;
    }

    // 6 when a 32-bit length cannot hold the count.
    [[nodiscard]] long Close(gCStream& stream) const
    {
        const int64_t end = stream.GetFilePos();
        const int64_t count = end - m_nStart;
        if (count < 0 || (!m_fWide && count > INT32_MAX))
            return 6;
        if (long r = stream.SetFilePos(m_nAt))
            return r;
        if (long r = m_fWide ? stream.WriteUint64(uint64_t(count)) : stream.WriteInt32(int32_t(count)))
            return r;
        return stream.SetFilePos(end);
    }

private:
    int64_t m_nAt = 0;
    int64_t m_nStart = 0;
    bool m_fWide = false;
};

int64_t Remaining(gCStream& stream)
{
    const int64_t left = stream.Length() - stream.GetFilePos();
    return left > 0 ? left : 0;
}

// A stored length: 16 when it is negative or runs past the stream, before
// anything seeks by it.
[[nodiscard]] long CheckLength(gCStream& stream, int64_t length)
{
    return length < 0 || length > Remaining(stream) ? 16 : 0;
}

// A stored real that is not a number reads as the lower limit (an infinity
// is clamped as any other value).
float Finite(float value, float lower)
{
    return value == value ? value : lower;
}
} // namespace

// ---------------------------------------------------------------------------
// Writing

long CToolBase::SaveToolData(gCStream& stream)
{
    if (long r = stream.WriteInt32(m_nType))
        return r;
    CLengthSlot base;
    if (long r = base.Open(stream, false))
        return r;
    if (long r = stream.WriteInt32(m_nStrokeNum))
        return r;
    if (long r = stream.WriteReal(m_rSize))
        return r;
    if (long r = stream.WriteFlag(m_fReversed))
        return r;
    if (long r = stream.WriteInt32(int32_t(m_nSmoothNoiseX)))
        return r;
    if (long r = stream.WriteReal(m_rWeight))
        return r;
    if (long r = stream.WriteFlag(m_fAutoClean))
        return r;
    if (long r = base.Close(stream))
        return r;
    CLengthSlot local;
    if (long r = local.Open(stream, false))
        return r;
    if (long r = SaveLocalToolData(stream))
        return r;
    if (long r = local.Close(stream))
        return r;
    return SaveInputEffects(stream);
}

long CToolBase::SaveInputEffects(gCStream& stream)
{
    uint32_t count = 0;
    for (const auto& list : m_aInputEffects)
        count += uint32_t(list.GetSize());
    if (count == 0)
        return 0;
    if (long r = stream.WriteUint32(tagToolInputEffects))
        return r;
    CLengthSlot length;
    if (long r = length.Open(stream, true))
        return r;
    if (long r = stream.WriteUint32(count))
        return r;
    for (uint32_t input = 0; input < uint32_t(kInputTypeCount); ++input)
        for (long i = 0; i < m_aInputEffects[input].GetSize(); ++i)
        {
            const CStylusInputEffect& effect = m_aInputEffects[input].GetData()[i];
            if (long r = stream.WriteUint32(input))
                return r;
            if (long r = stream.WriteUint32(effect.m_nSettingID))
                return r;
            if (long r = stream.WriteReal(effect.m_rAmount))
                return r;
        }
    return length.Close(stream);
}

long CToolBase::SaveLocalToolData(gCStream&)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Reading

long CToolBase::LoadToolData(gCStream& stream, long loadSize)
{
    int32_t type = 0;
    if (long r = stream.ReadInt32(type))
        return r;
    if (type != m_nType)
        return 16;
    bool sizeSet = false;
    long result = LoadBaseFields(stream, loadSize, sizeSet);
    if (result == 0)
        result = LoadLocalBlock(stream);
    if (result == 0)
        result = LoadInputEffects(stream);
    // A copy made by saving and loading paints like the tool it copies
    // only once what depends on the size follows it.
    if (sizeSet)
        SetupTool();
    return result;
}

long CToolBase::LoadBaseFields(gCStream& stream, long loadSize, bool& sizeSet)
{
    int32_t length = 0;
    if (long r = stream.ReadInt32(length))
        return r;
    if (long r = CheckLength(stream, length))
        return r;
    const int64_t start = stream.GetFilePos();
    const int64_t end = start + length;
    int32_t strokes = 0;
    if (long r = stream.ReadInt32(strokes))
        return r;
    m_nStrokeNum = strokes;
    // A field is read only when it lies wholly inside the block.
    const auto fits = [&stream, end] { return stream.GetFilePos() + 4 <= end; };
    float size = 0.5f;
    if (fits())
        if (long r = stream.ReadReal(size))
            return r;
    if (loadSize)
    {
        m_rSize = std::clamp(Finite(size, 0.0f), 0.0f, 10.0f) * CQK3ProjectIOFace::m_rScriptLoadScale;
        sizeSet = true;
    }
    if (fits())
        if (long r = stream.ReadFlag(m_fReversed))
            return r;
    if (fits())
    {
        int32_t noise = 0;
        if (long r = stream.ReadInt32(noise))
            return r;
        m_nSmoothNoiseX = uint32_t(noise);
    }
    if (fits())
        if (long r = stream.ReadReal(m_rWeight))
            return r;
    if (fits())
        if (long r = stream.ReadFlag(m_fAutoClean))
            return r;
    m_rWeight = std::clamp(Finite(m_rWeight, 0.0f), 0.0f, 1.0f);
    m_fAutoClean = m_fAutoClean ? 1 : 0;
    return stream.SetFilePos(end);
}

long CToolBase::LoadLocalBlock(gCStream& stream)
{
    int32_t length = 0;
    if (long r = stream.ReadInt32(length))
        return r;
    if (long r = CheckLength(stream, length))
        return r;
    const int64_t start = stream.GetFilePos();
    if (length != 0)
        if (long r = LoadLocalToolData(stream, length))
            return r;
    return stream.SetFilePos(start + length);
}

long CToolBase::LoadInputEffects(gCStream& stream)
{
    // Without the tag what follows is the caller's, and the tool takes its
    // default effects.
    const int64_t at = stream.GetFilePos();
    uint32_t tag = 0;
    if (Remaining(stream) < 4 || stream.ReadUint32(tag) != 0 || tag != tagToolInputEffects)
    {
        SetupInputEffects();
        return stream.SetFilePos(at);
    }
    uint64_t length = 0;
    if (long r = stream.ReadUint64(length))
        return r;
    const int64_t start = stream.GetFilePos();
    if (length > uint64_t(Remaining(stream)))
        return 16;
    uint32_t count = 0;
    if (long r = stream.ReadUint32(count))
        return r;
    if (length != 4 + 12 * uint64_t(count))
        return 16;
    // Read whole before any list changes, so that a damaged block leaves the
    // tool's effects as they were.
    gCArray<CStylusInputEffect> lists[kInputTypeCount];
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t input = 0;
        CStylusInputEffect effect;
        if (long r = stream.ReadUint32(input))
            return r;
        if (input >= uint32_t(kInputTypeCount))
            return 16;
        if (long r = stream.ReadUint32(effect.m_nSettingID))
            return r;
        effect.m_nSettingID = CurrentSettingID(effect.m_nSettingID);
        if (long r = stream.ReadReal(effect.m_rAmount))
            return r;
        if (!(effect.m_rAmount >= -1.0f && effect.m_rAmount <= 1.0f))
            return 16;
        gCArray<CStylusInputEffect>& list = lists[input];
        long found = -1;
        for (long k = 0; k < list.GetSize() && found < 0; ++k)
            if (list.GetData()[k].m_nSettingID == effect.m_nSettingID)
                found = k;
        if (found >= 0)
            list.GetData()[found].m_rAmount = effect.m_rAmount;
        else if (long r = list.Add(effect))
            return r;
    }
    for (int32_t input = 0; input < kInputTypeCount; ++input)
        m_aInputEffects[input] = std::move(lists[input]);
    return stream.SetFilePos(start + int64_t(length));
}

long CToolBase::LoadLocalToolData(gCStream&, long)
{
    return 0;
}
