#pragma once
#include <cstdint>

#include "gCCmdTarget.h"

class CStickerSheet;
class CStickerSheetLists;
class gCStream;

// The sticker manager as the libraries below it call it: the backbone makes
// it at start-up and relays requests to it, and the painting file hands it
// the document pool block. The stickers library's CStickerManager derives
// from it; without that library every request is answered with 0 and no
// pool is written.
class CStickerManagerFace : public gCCmdTarget
{
public:
    // Shows the sticker menu at the pointer (the stickers pod's long press).
    // A manager without one shows nothing. 0 or a code.
    virtual long DoStickerPopupMenu() { return 0; }
    // The sheet whose 16-byte id is at sheetId; null when there is none
    // (or no id).
    virtual CStickerSheet* StickerSheetFromID(const uint8_t*) { return nullptr; }
    // The painting's sheet pool and the registered sheets; null without the
    // stickers library.
    virtual const CStickerSheetLists* SheetLists() const { return nullptr; }
    // Puts a registered sheet in the painting's pool: 0 or a code.
    [[nodiscard]] virtual long AddStickerSheetToDocumentPool(CStickerSheet*) { return 6; }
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

    // The document pool block of the painting being written, at the
    // stream's position; nothing at all while the pool is empty. 0 or the
    // first failing write's code.
    [[nodiscard]] virtual long SaveData(gCStream&) { return 0; }
    // The payload of a pool block, `length` bytes at the stream's position;
    // the stream is left at its end. 0 or a code (16 for damaged records).
    [[nodiscard]] virtual long LoadData(gCStream&, int64_t /*length*/) { return 0; }
};
