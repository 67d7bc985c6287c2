#pragma once
#include <cstdint>
#include <vector>

#include "CPaintSymmetryManagerFace.h"
#include "CToolBaseFace.h"
#include "gCStream.h"

// The symmetry manager as tests need one: two of the real settings (active,
// segment count) as tagged items, alone or inside the block as asked, and
// the kind the test gives; m_nSaveError makes SaveData fail after its first
// item. Its guide keeps the visibility it is given and counts the
// invalidations of its area. Its centre is kept as set. Its stroke calls
// are counted and pass through to the tool alone (no copies).
class CFakePaintSymmetryManager : public CPaintSymmetryManagerFace
{
public:
    static constexpr uint32_t kActiveTag = 0xFF004301u;
    static constexpr uint32_t kSegmentsTag = 0xFF004303u;
    // The bytes of the two items.
    static constexpr int64_t kItemBytes = 2 * (4 + 8 + 4);

    long SaveData(gCStream& stream, long itemsOnly) override
    {
        ++m_nSaved;
        m_nLastItemsOnly = itemsOnly;
        if (!itemsOnly)
        {
            if (long r = stream.WriteUint32(kBlockTag))
                return r;
            if (long r = stream.WriteInt64(kItemBytes))
                return r;
        }
        if (long r = WriteItem(stream, kActiveTag, m_fActive))
            return r;
        if (m_nSaveError)
            return m_nSaveError;
        return WriteItem(stream, kSegmentsTag, m_nSegments);
    }

    long LoadData(gCStream& stream, int64_t length) override
    {
        const int64_t end = stream.GetFilePos() + length;
        while (stream.GetFilePos() + 12 <= end)
        {
            uint32_t tag = 0;
            int64_t size = 0;
            if (long r = stream.ReadUint32(tag))
                return r;
            if (long r = stream.ReadInt64(size))
                return r;
            if (size != 4 || size > end - stream.GetFilePos())
                return 16;
            int32_t value = 0;
            if (long r = stream.ReadInt32(value))
                return r;
            if (tag == kActiveTag)
                m_fActive = value ? 1 : 0;
            else if (tag == kSegmentsTag)
                m_nSegments = value;
        }
        return stream.SetFilePos(end);
    }

    long UseSymmetry() const override { return m_fActive; }
    long Kind() const override { return m_nKind; }
    long Visible() const override { return m_fVisible; }
    void SetVisibility(long visible, long) override
    {
        m_fVisible = visible;
        ++m_nVisibilityChanges;
    }
    void InvalidateArea() override { ++m_nInvalidations; }
    // Copy i turns by i segments of a turn, while symmetry is on.
    float AdjustRotation(long copyIndex, float rotation) const override
    {
        if (copyIndex == 0 || !m_fActive || m_nSegments <= 0)
            return rotation;
        const float r = rotation + float(copyIndex) / float(m_nSegments);
        return r - float(int32_t(r));
    }
    gCRPoint SymmetryCentre() const override { return m_ptCentre; }
    void SetSymmetryCentre(const gCRPoint& centre, long record) override
    {
        m_ptCentre = centre;
        m_nCentreRecorded = record;
        ++m_nCentreChanges;
    }

    // The stroke calls paint no copies: the release finishes the tool's own
    // stroke and answers its code. Each call is counted.
    long ToolDown(CCanvasFace*, CLayerNavs*, CTabletPoint&) override
    {
        ++m_nDowns;
        return 0;
    }
    long ToolMove(CCanvasFace*, CLayerNavs*, CTabletPoint&) override
    {
        ++m_nMoves;
        return 0;
    }
    long ToolUp(CToolBaseFace* tool, CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) override
    {
        ++m_nUps;
        m_pLastUpTool = tool;
        return tool ? tool->ToolUp(canvas, navs, point) : 0;
    }
    long MouseMove(CCanvasFace*, CTabletPoint&) override
    {
        ++m_nHovers;
        return 0;
    }
    long SetToolArray(long fromEraser) override
    {
        m_aToolArrays.push_back(fromEraser);
        return 0;
    }
    void SetUseSymmetry(long use, long) override { m_aUseSymmetry.push_back(use); }
    void SetHost(CWidget* host) override { m_pHost = host; }
    CWidget* Host() const override { return m_pHost; }
    long CursorID() const override { return m_nCursorID; }

    int m_nDowns = 0;
    int m_nMoves = 0;
    int m_nUps = 0;
    int m_nHovers = 0;
    CToolBaseFace* m_pLastUpTool = nullptr;
    std::vector<long> m_aToolArrays;
    std::vector<long> m_aUseSymmetry;

    int32_t m_fActive = 0;
    int32_t m_nSegments = 6;
    // A mirroring kind unless the test turns it.
    long m_nKind = 0;
    long m_fVisible = 0;
    int m_nVisibilityChanges = 0;
    int m_nInvalidations = 0;
    long m_nSaveError = 0;
    int m_nSaved = 0;
    long m_nLastItemsOnly = -1;
    // The centre is kept as given; the record flag of its last change.
    gCRPoint m_ptCentre{0.5f, 0.5f};
    // The guide's host, and the cursor it asks for at the pointer.
    CWidget* m_pHost = nullptr;
    long m_nCursorID = 0;
    long m_nCentreRecorded = -1;
    int m_nCentreChanges = 0;

private:
    [[nodiscard]] static long WriteItem(gCStream& stream, uint32_t tag, int32_t value)
    {
        if (long r = stream.WriteUint32(tag))
            return r;
        if (long r = stream.WriteInt64(4))
            return r;
        return stream.WriteInt32(value);
    }
};
