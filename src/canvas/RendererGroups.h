#pragma once
// The groups a bottom-up compositing walk is inside: a group with a mode of
// its own gathers its members in a row of its own, which goes onto the row
// below the group when the walk reaches the group's header; a pass-through
// group only scales its members' opacity. Each walk (a render band, a row
// composite) owns one, so no two walks ever share a group row, and its rows
// persist and only grow. Internal to the canvas library.
#include <cstdint>
#include <memory>
#include <vector>

#include "CMemBlockT.h"
#include "CPixel.h"

class CLayerBase;

class CRendererGroups
{
public:
    // The level a walk is in while it composites a group's members.
    struct SLevel
    {
        const CLayerBase* m_pHeader = nullptr;
        // Where the group's row goes (null for pass-through).
        CPixel* m_pParent = nullptr;
        // The opacity factor in force outside the group.
        float m_rFactor = 1.0f;
    };

    // A new row starts: no group is open.
    void Reset() { m_nDepth = 0; }
    long Depth() const { return m_nDepth; }
    const SLevel& Level(long depth) const { return m_aLevels[size_t(depth)]; }

    // The walk meets the group's end marker: a pass-through group keeps the
    // factor and scales it by the group's opacity; any other group keeps
    // the destination and hands out its own row of `width` pixels, cleared
    // when `clear` is set. 0, or 5 when the row cannot be had (nothing
    // changes).
    [[nodiscard]] long Enter(const CLayerBase* header, CPixel*& dest, float& factor, int32_t width,
                             bool clear);
    // The walk meets a group's header: when the innermost open group is
    // that one it is closed and true comes back with its row in `local`
    // (null for pass-through) and dest and factor as they were outside it.
    bool Leave(const CLayerBase* header, CPixel*& dest, float& factor, const CPixel*& local);

private:
    std::vector<SLevel> m_aLevels;
    std::vector<std::unique_ptr<CMemBlockT<CPixel>>> m_aRows;
    long m_nDepth = 0;
};
