#pragma once
#include <cstdint>

#include "gCCmdTarget.h"

class CStickerSheet;

// The sticker manager as the backbone calls it: made by InitBackbone and
// offered every request of the relay.
// INCOMPLETE: there are no sticker sheets yet; the manager answers every
// request with 0. The stickers library's CStickerManager derives from it.
class CStickerManagerFace : public gCCmdTarget
{
public:
    // Shows the sticker menu at the pointer (the stickers pod's long press).
    // A manager without one shows nothing. 0 or a code.
    virtual long DoStickerPopupMenu() { return 0; }
    // The sheet whose 16-byte id is at sheetId; null when there is none
    // (or no id).
    virtual CStickerSheet* StickerSheetFromID(const uint8_t*) { return nullptr; }
    // Reads the sheet's stickers in, when they are not yet: 0 or a code;
    // 6 without a sheet.
    [[nodiscard]] virtual long LoadSheet(CStickerSheet* sheet) { return sheet ? 0 : 6; }
    // An item of a sticker layer's menu (the layer pane's), for the layer:
    // 0 or a code.
    virtual long HandlePopupSelection(long, long, long, long) { return 0; }
    // The sheet collection reads its folders again (files were added). 0.
    virtual long RescanSheets() { return 0; }
    // The sheet collection reads what it kept at the last quit (the sheet
    // chosen last, the favourites). 0 or a code.
    virtual long ReadSheetCollectionState() { return 0; }
};
