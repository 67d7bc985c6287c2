// The swatch manager's sorting: each set by its own list of keys, the sort
// commands flipping the direction when the same key comes again.
#include <algorithm>

#include "CColourSpace.h"
#include "CQK3SwatchManager.h"
#include "MessageIds.h"
#include "gCMaths.h"

namespace swatchsort
{
// Orders the swatch pointers of a set in place by that set's list of keys. SortBy replaces the
// list with a single key and AddSortParam appends one; both then run SortSet, which gives
// QuickSort the comparison SortProc with the manager as context. SortProc picks its list by
// m_nSortTarget, so SortSet has to store the target first. In set numbers 0 is global, 1 is local
// and 3 stands for both.
struct SSwatchHLS
{
    float m_rHue = 0, m_rLightness = 0, m_rSaturation = 0;
};

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; higher bits are ignored.
// 0xFF8000 gives 1.0, about 0.502 and 0.0.
SSwatchHLS HLSOf(uint32_t colour)
{
    SSwatchHLS hls;
    CColourSpace::RGBtoHLS(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float(colour & 0xFF) / 255.0f, hls.m_rHue, hls.m_rLightness, hls.m_rSaturation);
    return hls;
}

// Compares instead of subtracting: the channels are unsigned, so 16 - 32 would wrap, and a hue
// difference of 0.3 would be cut to 0 as a long.
template <class T> long Order(T a, T b)
{
    return a > b ? 1 : a < b ? -1 : 0;
}
} // namespace swatchsort

using namespace swatchsort;

long CQK3SwatchManager::SortProc(const void* a, const void* b, uint64_t context)
{
    const auto* manager = reinterpret_cast<const CQK3SwatchManager*>(static_cast<uintptr_t>(context));
    if (!manager || !a || !b)
        return 0;
    const gCArray<CSwatchSortParam>* list = manager->m_nSortTarget == 1   ? &manager->m_aLocalSort
                                            : manager->m_nSortTarget == 0 ? &manager->m_aGlobalSort
                                                                          : nullptr;
    // The array holds pointers, so a and b point to pointers and need one more dereference.
    const CQK3SwatchInfo* first = *static_cast<CQK3SwatchInfo* const*>(a);
    const CQK3SwatchInfo* second = *static_cast<CQK3SwatchInfo* const*>(b);
    if (!list || !first || !second || list->IsEmpty())
        return 0;
    const uint32_t ca = first->m_pxColour.Value();
    const uint32_t cb = second->m_pxColour.Value();
    // The conversion is done at most once per comparison, and only when a hue, lightness or
    // saturation key is reached.
    bool haveHLS = false;
    SSwatchHLS ha, hb;
    for (long i = 0; i < list->GetSize(); ++i)
    {
        const CSwatchSortParam& parameter = (*list)[i];
        long order = 0;
        switch (parameter.m_nKey)
        {
        case kSortName:
            order = Order(gCString::CompareStringsNoCase(first->m_csName, second->m_csName), 0L);
            break;
        case kSortRed:
            order = Order((ca >> 16) & 0xFF, (cb >> 16) & 0xFF);
            break;
        case kSortGreen:
            order = Order((ca >> 8) & 0xFF, (cb >> 8) & 0xFF);
            break;
        case kSortBlue:
            order = Order(ca & 0xFF, cb & 0xFF);
            break;
        case kSortHue:
        case kSortLightness:
        case kSortSaturation:
            if (!haveHLS)
            {
                ha = HLSOf(ca);
                hb = HLSOf(cb);
                haveHLS = true;
            }
            order = parameter.m_nKey == kSortHue         ? Order(ha.m_rHue, hb.m_rHue)
                    : parameter.m_nKey == kSortLightness ? Order(ha.m_rLightness, hb.m_rLightness)
                                                         : Order(ha.m_rSaturation, hb.m_rSaturation);
            break;
        default:
            // An unknown key is skipped and the next one in the list is tried.
            continue;
        }
        // The first key that differs decides. With red then name, 0xFF0000 and 0xFF8000 tie at 255
        // and the names settle it.
        if (order)
            return parameter.m_fAscending ? order : -order;
    }
    return 0;
}

void CQK3SwatchManager::SortSet(long which)
{
    gCArray<CQK3SwatchInfo*>* set = SwatchArray(which);
    if (!set || set->GetSize() < 2)
        return;
    m_nSortTarget = int32_t(which);
    QuickSort(set->GetData(), set->GetSize(), &SortProc, uint64_t(reinterpret_cast<uintptr_t>(this)));
}

long CQK3SwatchManager::SortBy(long key, long ascending, long set, long notify)
{
    // Keys outside 1 to 7 are pulled to the nearest end: 0 sorts as 1, and 12 as 7.
    const CSwatchSortParam clamped{int32_t(std::clamp(key, 1L, 7L)), int32_t(ascending), 0};
    long direction = ascending;
    struct SPart
    {
        long nSet;
        gCArray<CSwatchSortParam>* pList;
        int32_t* pLastKey;
        int32_t* pLastDirection;
    };
    const SPart parts[] = {{0, &m_aGlobalSort, &m_nLastGlobalKey, &m_nLastGlobalDirection},
                           {1, &m_aLocalSort, &m_nLastLocalKey, &m_nLastLocalDirection}};
    for (const SPart& part : parts)
    {
        if (set != part.nSet && set != 3)
            continue;
        // The same command again reverses the order it gave.
        if (key == *part.pLastKey)
            direction = *part.pLastDirection ? 0 : 1;
        CSwatchSortParam parameter = clamped;
        // On a repeated key the remembered direction wins over the argument: last direction 1
        // gives 0 here, whatever ascending says.
        parameter.m_fAscending = int32_t(direction);
        part.pList->RemoveAll();
        // A failed add returns before the sort and before the last key and direction are updated.
        if (long r = part.pList->Add(parameter))
            return r;
        SortSet(part.nSet);
        *part.pLastKey = int32_t(key);
        *part.pLastDirection = int32_t(direction);
    }
    if (notify)
        Notify(msgSwatchSetChanged, set);
    return 0;
}

// Sorts again by the lists as they stand, without flipping a direction.
long CQK3SwatchManager::Sort(long set, long notify)
{
    if (set == 0 || set == 3)
        SortSet(0);
    if (set == 1 || set == 3)
        SortSet(1);
    if (notify)
        Notify(msgSwatchSetChanged, set);
    return 0;
}

// The new key ranks below those already in the list, so it only breaks their ties. No message is
// sent.
long CQK3SwatchManager::AddSortParam(const CSwatchSortParam& parameter, long set)
{
    if (set == 0 || set == 3)
    {
        if (long r = m_aGlobalSort.Add(parameter))
            return r;
        SortSet(0);
    }
    if (set == 1 || set == 3)
    {
        if (long r = m_aLocalSort.Add(parameter))
            return r;
        SortSet(1);
    }
    return 0;
}

// The swatches keep their present order, and the last key and direction stay remembered for
// SortBy.
long CQK3SwatchManager::ClearSortParams(long set)
{
    if (set == 0 || set == 3)
        m_aGlobalSort.RemoveAll();
    if (set == 1 || set == 3)
        m_aLocalSort.RemoveAll();
    return 0;
}

// A bad index, or a set other than 0 or 1, gives a default parameter; that includes 3.
CQK3SwatchManager::CSwatchSortParam CQK3SwatchManager::SortParam(long index, long set) const
{
    const gCArray<CSwatchSortParam>* list = set == 0 ? &m_aGlobalSort : set == 1 ? &m_aLocalSort : nullptr;
    if (!list || index < 0 || index >= list->GetSize())
        return CSwatchSortParam{};
    return (*list)[index];
}
