#pragma once
#include <cstdint>
#include <vector>

#include "CImage.h"
#include "CWidget.h"
#include "CWidgetEffectBase.h"
#include "CWidgetEffectConstructor.h"

// An effect kind as the tests register one with the effect constructor, in
// place of the kinds that come later. Its payload is the slot index, a
// colour, a radius, an opacity and the list selector, each reported as
// "Test <field>." when it cannot be read. Its area reaches `m_nMargin`
// pixels beyond its owner; it records what it draws and the pictures its
// owner hands it.
class CPayloadEffect : public CWidgetEffectBase
{
public:
    static constexpr uint32_t kType = 0x74737866; // 'tsxf'

    // What the next effects made by the constructor answer to WidgetChanged.
    static inline long s_nNextChangeResult = 0;
    static inline int s_nLiving = 0;

    CPayloadEffect() : m_nChangeResult(s_nNextChangeResult) { ++s_nLiving; }
    ~CPayloadEffect() override { --s_nLiving; }

    uint32_t TypeID() const override { return kType; }
    long RenderEffect(const gCRect& rect, CImage*, uint32_t opacity) override
    {
        m_aRendered.push_back(rect);
        m_aOpacities.push_back(opacity);
        return 0;
    }
    long WidgetChanged() override
    {
        const gCRect& client = Widget()->ClientRect();
        m_rcArea = gCRect(-m_nMargin, -m_nMargin, client.Width() + m_nMargin, client.Height() + m_nMargin);
        return m_nChangeResult;
    }
    // Keeps a copy of the owner's picture as it was handed over.
    long WidgetChanged(CImage* image) override
    {
        ++m_nImagesSeen;
        m_Seen.Copy(image);
        return WidgetChanged();
    }

    static CWidgetEffectBase* Make() { return new CPayloadEffect; }
    static long Read(CWidgetEffectBase* effect, gCMemFile* stream, CWidgetEffectConstructor::SPlacement& placement)
    {
        using C = CWidgetEffectConstructor;
        auto* self = static_cast<CPayloadEffect*>(effect);
        int32_t colour = 0;
        if (long r = C::ReadIndex(stream, placement, u"Test layer."))
            return r;
        if (long r = C::ReadInt(stream, colour, u"Test colour."))
            return r;
        self->m_nColour = uint32_t(colour);
        if (long r = C::ReadReal(stream, self->m_rRadius, u"Test Radius."))
            return r;
        if (long r = C::ReadOpacity(stream, effect, u"Test Opacity."))
            return r;
        return C::ReadList(stream, placement, u"Test Overlay.");
    }
    // Registers the kind under a chunk tag: 0 or the table's failure.
    static long Register(uint32_t tag)
    {
        return CWidgetEffectConstructor::Register(tag, &Make, &Read, u"Widget test effect.");
    }

    uint32_t m_nColour = 0;
    float m_rRadius = 0.0f;
    int32_t m_nMargin = 2;
    long m_nChangeResult;
    int m_nImagesSeen = 0;
    CImage m_Seen;
    std::vector<gCRect> m_aRendered;
    std::vector<uint32_t> m_aOpacities;
};
