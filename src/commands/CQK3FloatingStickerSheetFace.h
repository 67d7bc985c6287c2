#pragma once
#include <cstdint>

#include "CQK3PaneFace.h"

// A floating sticker sheet as the UI manager keeps it: a pane of panel id
// 119200 in a window of its own, one per sheet, known by the 16-byte id of
// the sheet it shows. The stickers library's pane derives from it and
// installs its maker; it is set up with the address of the sheet as its
// value, and goes when hidden.
class CQK3FloatingStickerSheetFace : public CQK3PaneFace
{
public:
    static constexpr int32_t kPanelID = 119200;
    static constexpr size_t kSheetIDSize = 16;
    // The sheet's id: kSheetIDSize bytes.
    virtual const uint8_t* SheetID() const = 0;
    // The pane as the UI manager lists it: a sheet that is also a pane of
    // the pane framework answers with that pane.
    virtual CQK3PaneFace* Pane() { return this; }
};
