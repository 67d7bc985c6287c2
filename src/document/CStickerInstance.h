#pragma once
#include <cstdint>

#include "gCRPoint.h"

// One sticker placed on a sticker layer, as the document and its undo log
// carry it: its centre in document coordinates and the parameters it was
// varied with. The undo log copies both byte for byte, so the record holds
// no owning pointer and no type that cares how it is copied.
class CStickerInstance
{
public:
    // The variation of one instance. It begins with the reference to the
    // sticker sheet the instance comes from, held at the full width of a
    // pointer; the remaining bytes belong to the sticker code.
    struct CStickerInstanceVariationParam
    {
        uint64_t m_nStickerSheet = 0;
        uint8_t m_aVariation[64] = {};
    };
    static_assert(sizeof(CStickerInstanceVariationParam) == 72, "stored byte for byte");

    gCRPoint m_ptPosition;
    CStickerInstanceVariationParam m_Variation;
};
static_assert(sizeof(CStickerInstance) == 80, "stored byte for byte");
