#pragma once

#include "CQK2Control.h"

// The sticker spray's list of sticker sheets as the tool settings pane sees
// it: a control whose value is the chosen sheet. The stickers subsystem's
// list derives from it and registers its maker; until then the pane shows
// the setting as a plain, inactive row.
class CQK3StickerSheetListControlFace : public CQK2Control
{
public:
    using Maker = CQK3StickerSheetListControlFace* (*)();

    CQK3StickerSheetListControlFace() { m_nKind = kKindStickerSheetList; }

    static CQK3StickerSheetListControlFace* Make() { return Slot() ? Slot()() : nullptr; }
    static void RegisterMaker(Maker maker) { Slot() = maker; }

private:
    static Maker& Slot()
    {
        static Maker maker = nullptr;
        return maker;
    }
};
