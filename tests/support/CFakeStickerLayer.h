#pragma once
#include <algorithm>
#include <vector>

#include "CLayerFactory.h"
#include "CStickerLayerFace.h"
#include "gCRPoint.h"
#include "gCRect.h"
#include "gCStream.h"

// A sticker layer as tests need one: its instances in a plain list, every
// operation recorded by count, nothing rendered. Stored blocks carry one
// record of its own (the instance count) so that the data block of a
// sticker layer has a subclass's record in it; reading it back takes the
// count into m_nLoadedCount.
class CFakeStickerLayer : public CStickerLayerFace
{
public:
    static constexpr uint32_t kCountTag = 0xFF003C81;

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        ++m_nProcessed;
        // A test-given answer stands for the layer's own failure.
        if (m_nProcessResult)
            return m_nProcessResult;
        return CLayer::ProcessData(id, data, value, flag);
    }
    long m_nProcessResult = 0;
    long SetXFormOverlay(long index) override
    {
        m_nOverlayIndex = index;
        return 0;
    }
    long StickerInstanceCount() const override { return long(m_aInstances.size()); }
    const CStickerInstanceVariationParam* StickerVariation(long index) const override
    {
        return index < 0 || index >= StickerInstanceCount() ? nullptr : &m_aInstances[size_t(index)];
    }
    long InsertStickerInstance(const CStickerInstanceVariationParam& param, long index,
                               gCRect& bounds, long) override
    {
        if (index < 0 || index > StickerInstanceCount())
            return 6;
        m_aInstances.insert(m_aInstances.begin() + index, param);
        bounds = gCRect(0, 0, 1, 1);
        return 0;
    }
    long DeleteStickerInstance(long index, gCRect& bounds, long) override
    {
        if (LayerLockAny())
            return SetUIData(0xFF0010CD, nullptr, 0);
        if (!StickerVariation(index))
            return 6;
        m_aInstances.erase(m_aInstances.begin() + index);
        bounds = gCRect(0, 0, 1, 1);
        return 0;
    }
    long UpdateStickerInstance(const CStickerInstanceVariationParam& param, long index,
                               CRegion&, long) override
    {
        if (!StickerVariation(index))
            return 6;
        m_aInstances[size_t(index)] = param;
        return 0;
    }
    void MoveStickerInstance(long from, long to) override
    {
        if (m_aInstances.empty())
            return;
        const long last = StickerInstanceCount() - 1;
        from = std::clamp(from, 0L, last);
        to = std::clamp(to, 0L, last);
        const CStickerInstanceVariationParam moved = m_aInstances[size_t(from)];
        m_aInstances.erase(m_aInstances.begin() + from);
        m_aInstances.insert(m_aInstances.begin() + to, moved);
    }
    long RenderChangedStickerRegion(const CRegion&, gCProgress*) override
    {
        ++m_nRendered;
        return 0;
    }
    long RebuildLayer(gCProgress*) override
    {
        ++m_nRebuilt;
        return 0;
    }

    // Records each dab; removes nothing.
    long DoEraserDab(const gCRPoint& centre, float radius, float softness, float pressure, gCRect& changed) override
    {
        m_aEraserDabs.push_back({centre, radius, softness, pressure});
        changed = gCRect();
        return m_nEraserResult;
    }
    // Presses of the move, rotate and zoom tools, by tool type.
    long Translation(long toolType) override
    {
        m_aTranslations.push_back(toolType);
        return m_nTranslationResult;
    }
    std::vector<long> m_aTranslations;
    long m_nTranslationResult = 0;
    // The instance under any point: m_nStickerAtPoint. A read gives the
    // instance's position as its origin.
    long StickerAtPoint(const gCRPoint&) override { return m_nStickerAtPoint; }
    long StickerProperties(CStickerInstanceProp& prop, long apply) override
    {
        const CStickerInstanceVariationParam* instance = StickerVariation(prop.m_nInstanceIndex);
        if (!instance)
            return 6;
        if (!apply)
        {
            prop.m_nNewPosition = prop.m_nInstanceIndex;
            prop.m_ptOrigin = instance->m_ptOrigin;
        }
        return 0;
    }
    long m_nStickerAtPoint = -1;

    long SaveExtraLayerData(gCStream* stream, CImNav16*) override
    {
        if (!stream)
            return 6;
        if (long r = stream->WriteUint32(kCountTag))
            return r;
        if (long r = stream->WriteInt64(4))
            return r;
        return stream->WriteInt32(int32_t(m_aInstances.size()));
    }
    long ParseLoadLayerDataBlock(gCStream* stream, uint32_t tag, int64_t& length, gCProgress* progress) override
    {
        if (tag == kCountTag && length >= 4)
            return stream->ReadInt32(m_nLoadedCount);
        return CLayer::ParseLoadLayerDataBlock(stream, tag, length, progress);
    }

    static CLayerBase* Make() { return new CFakeStickerLayer(); }

    std::vector<CStickerInstanceVariationParam> m_aInstances;
    struct SEraserDab
    {
        gCRPoint m_ptCentre;
        float m_rRadius;
        float m_rSoftness;
        float m_rPressure;
    };
    std::vector<SEraserDab> m_aEraserDabs;
    long m_nEraserResult = 0;
    int32_t m_nLoadedCount = -1;
    long m_nOverlayIndex = -1;
    int m_nProcessed = 0;
    int m_nRendered = 0;
    int m_nRebuilt = 0;
};

// The double registered as the factory's sticker layer for a scope.
class CScopedFakeStickerMaker : public CScopedLayerMaker
{
public:
    CScopedFakeStickerMaker() : CScopedLayerMaker(CLayerBase::kLayerSticker, &CFakeStickerLayer::Make) {}
};
