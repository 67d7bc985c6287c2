#pragma once
#include <cstdint>

#include "CLayer.h"
#include "CStickerInstanceProp.h"
#include "CStickerInstanceVariationParam.h"

class CRegion;
class gCProgress;
struct gCRPoint;
struct gCRect;

// The sticker layer as the document and the tools call it: a paint layer (type 5) whose
// cells hold its rendered stickers. The sticker code derives its layer from
// this and registers a maker for type 5 with the layer factory.
//
// The stored form: a sticker data block (the paint layer's records and the
// sticker code's own, from SaveExtraLayerData) and the base block of text
// and sticker layers.
class CStickerLayerFace : public CLayer
{
public:
    CStickerLayerFace() { m_nLayerType = kLayerSticker; }
    ~CStickerLayerFace() override = default;

    uint32_t FileBlockHeaderID() const override { return kStickerDataBlockID; }

    // Answers the commands the layer manager forwards to sticker layers.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override = 0;
    // Attaches the transform overlay to the instance of that index.
    [[nodiscard]] long SetXFormOverlay(long index) override = 0;
    using CLayer::SetXFormOverlay;

    virtual long StickerInstanceCount() const = 0;
    // The values of the instance at the index; null for a negative index or
    // one not below the count.
    virtual const CStickerInstanceVariationParam* StickerVariation(long index) const = 0;
    // Places a new instance at the index; `bounds` receives its rectangle.
    [[nodiscard]] virtual long InsertStickerInstance(const CStickerInstanceVariationParam& param,
                                                     long index, gCRect& bounds, long flag) = 0;
    // Removes the instance, recording undo when asked; refused with the
    // locked-layer notice on a locked layer. `bounds` receives its
    // rectangle.
    [[nodiscard]] virtual long DeleteStickerInstance(long index, gCRect& bounds, long recordUndo) = 0;
    // Gives the instance new parameters; `region` receives what changed.
    [[nodiscard]] virtual long UpdateStickerInstance(const CStickerInstanceVariationParam& param,
                                                     long index, CRegion& region, long flag) = 0;
    // Moves the instance at `from` to `to` in the stacking order, both
    // clamped to the instances; nothing without instances.
    virtual void MoveStickerInstance(long from, long to) = 0;
    // Renders the stickers touching the region into the layer's cells again.
    [[nodiscard]] virtual long RenderChangedStickerRegion(const CRegion& region, gCProgress* progress) = 0;
    // Renders every sticker into the layer's cells again.
    [[nodiscard]] virtual long RebuildLayer(gCProgress* progress) = 0;
    // The eraser's dab: removes the stickers hit at the centre within the
    // radius (more of them the firmer the pressure), draws the others again
    // where they met them and gives the changed rectangle. The locked-layer
    // notice's answer on a locked layer, 6 on a layer that is not active.
    [[nodiscard]] virtual long DoEraserDab(const gCRPoint& centre, float radius, float softness, float pressure,
                                           gCRect& changed) = 0;
    // A press of the move, rotate or zoom tool (its type) while those tools
    // act on stickers: 2 when the layer handled it, 0 when it did not, else
    // a failure.
    [[nodiscard]] virtual long Translation(long toolType) = 0;
    // The index of the topmost instance under a document point, or a
    // negative value.
    virtual long StickerAtPoint(const gCRPoint& point) = 0;
    // With apply 0 reads the properties of the instance the record names
    // (layer and instance index) into it; otherwise applies them. 0 or a
    // code.
    [[nodiscard]] virtual long StickerProperties(CStickerInstanceProp& prop, long apply) = 0;
};
