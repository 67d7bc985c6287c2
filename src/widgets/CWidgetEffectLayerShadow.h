#pragma once
#include <cstdint>
#include <memory>

#include "CImage8.h"
#include "CRegion.h"
#include "CWidgetEffectShadow.h"

// A shadow effect on a container that gathers the coverage of the
// shadow-casting widgets inside it into an 8-bit matte, and by the list it
// is in draws one combined shadow for them (under), offers its matte to the
// shadows that name the container as their destination (between), or also
// paints the shadows of widgets in front of it (over).
//
// Incomplete: only what the drop shadow calls exists: the count of live
// layer shadows, the container matte and the marking of changed areas. The
// matte pass, the combined low-resolution shadow, the three roles and the
// speed setting are not built, so ContainerAlpha answers null and the
// effect draws nothing.
class CWidgetEffectLayerShadow : public CWidgetEffectShadow
{
public:
    // 'lsfx'.
    static constexpr uint32_t kTypeID = 0x6C736678;

    // Layer shadows alive: while there are none, moving a widget reports no
    // change to any of them.
    static inline int32_t m_nRefCount = 0;

    CWidgetEffectLayerShadow() { ++m_nRefCount; }
    ~CWidgetEffectLayerShadow() override { --m_nRefCount; }

    uint32_t TypeID() const override { return kTypeID; }
    // Incomplete: none of the three roles draws yet.
    long RenderEffect(const gCRect&, CImage*, uint32_t) override { return 0; }

    // The coverage matte of the container; null until it is gathered.
    virtual CImage8* ContainerAlpha() { return m_imMatte.get(); }
    // Marks a local rectangle, grown by the shadow's margin, for the next
    // gathering and has the owner's parent repaint it: 0, or the region's
    // failure.
    virtual long AddChangeRect(const gCRect& rect);

    const CRegion& ChangedRegion() const { return m_rgnChanged; }

protected:
    std::unique_ptr<CImage8> m_imMatte;
    CRegion m_rgnChanged;
};
