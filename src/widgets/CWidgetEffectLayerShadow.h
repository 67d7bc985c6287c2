#pragma once
#include <cstdint>
#include <memory>

#include "CImage8.h"
#include "CRegion.h"
#include "CWidgetEffectShadow.h"

// A shadow effect on a container that gathers the coverage of the
// shadow-casting widgets inside it (those with a shadow or layer shadow in
// their under list) into an 8-bit matte, and by the list it is in:
// - under: draws one combined soft shadow of them all, kept blurred at a
//   resolution reduced by the speed setting and recomputed only where
//   changes were reported;
// - between: draws nothing, and offers its matte to the shadows inside the
//   container that name it as their destination;
// - over: offers its matte too, and paints onto the container the shadows
//   of the widgets in front of it that name it as their destination.
//
// With g the shadow's margin, the matte is (w + 2g) × (h + 2g) for an owner
// of w × h; its pixel (0, 0) stands for the owner's local (−g, −g) in the
// under role and for (0, 0) in the others. The low-resolution shadow's
// pixel k stands for matte pixels k × s to k × s + s − 1, s = speed + 1.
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
    long RenderEffect(const gCRect& rect, CImage* image, uint32_t opacity) override;
    // Refreshes the matte inside rect (local coordinates) in every role, and
    // in the under role the combined shadow over the changed areas.
    long PreRenderNotification(const gCRect& rect, CImage* image, uint32_t opacity) override;
    // Sizes the matte and the low-resolution shadow to the owner and marks
    // the whole area changed: 0, 5 without memory, or a resize's failure.
    long WidgetChanged() override;
    // The owner's picture plays no part: as WidgetChanged().
    long WidgetChanged(CImage*) override { return WidgetChanged(); }
    // Under role: the combined shadow, interpolated from the low-resolution
    // image and weighted by the container matte when one is given.
    long DoShadowRender(const gCRect& rect, CImage* image, uint32_t opacity, CImage8* matte) override;

    // The coverage matte of the container; null until it is sized.
    virtual CImage8* ContainerAlpha() { return m_imMatte.get(); }
    // Marks a local rectangle, grown by the shadow's margin, for the next
    // gathering and has the owner's parent repaint it: 0, or the region's
    // failure.
    virtual long AddChangeRect(const gCRect& rect);
    virtual long Speed() const { return m_nSpeed; }
    // Held to 0 to 10; with an owner the images are sized anew (its answer).
    virtual long SetSpeed(long speed);
    // Each pixel of image over rect (backdrop coordinates) takes the larger
    // of itself and the matte. 5 when either cannot be opened.
    virtual long MaskAlpha(CImage8* image, const gCRect& rect);
    virtual long SetIncludeChildren(long include, long redraw);
    long IncludeChildren() const { return m_fIncludeChildren; }
    // Under role: the coverage of widget's subtree inside rect (widget's
    // parent coordinates) laid into the matte by maximum.
    virtual long TraverseChildren(CWidget* widget, const gCRect& rect, CImage8* matte, uint32_t opacity);
    // Between and over roles: the same, marking each shadow's render cycle;
    // without include-children the owner's coverage has the descendants'
    // cut out.
    virtual long AlphaMattChildren(CWidget* widget, const gCRect& rect, CImage8* matte, uint32_t opacity);
    // Over role: draws, front to back until the owner (stop) is reached, the
    // shadows that name the owner as their destination. 2 when stop was
    // reached.
    virtual long AlphaMattFromAbove(CWidget* widget, const gCRect& rect, CImage* image, CImage8* matte,
                                    uint32_t opacity, CWidget* stop);

    const CRegion& ChangedRegion() const { return m_rgnChanged; }
    const CImage8* LowResolution() const { return m_imShadow.get(); }

protected:
    std::unique_ptr<CImage8> m_imShadow;
    std::unique_ptr<CImage8> m_imMatte;
    CRegion m_rgnChanged;
    int32_t m_nSpeed = 0;
    int32_t m_fIncludeChildren = 1;

private:
    // The reduction factor s.
    int32_t Step() const { return m_nSpeed + 1; }
    long PreRenderMatte(const gCRect& rect, uint32_t opacity);
    long PreRenderUnder(uint32_t opacity);
    // The low-resolution shadow recomputed over the changed region's bounds.
    long UpdateShadow();
    long RenderOver(const gCRect& rect, CImage* image);
    // Both gathering walks: traverse selects the under role's.
    long Gather(CWidget* widget, const gCRect& rect, CImage8* matte, uint32_t opacity, bool traverse);
};
