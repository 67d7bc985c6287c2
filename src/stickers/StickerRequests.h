#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCString.h"

class CImage;
class CStickerSheet;

// The request records of the sticker manager's data messages. Each starts
// with a registry index and a 16-byte id: a non-zero id selects the sheet
// (pool first, then registry), else the index selects a registry sheet.

// 0xFF0010ED: the manager fills the id, the names and, when the id chose
// the sheet, its registry index (-1 for a sheet only in the pool).
struct CStickerSheetNameInfo
{
    int32_t m_nIndex = -1;
    uint8_t m_aID[16] = {};
    gCString m_csCategoryName;
    gCString m_csName;
};

// 0xFF0010EF: a thumbnail of the sheet (sticker -1), of its first sticker
// (-2) or of one sticker, drawn into the target over the background.
struct CStickerSheetThumbInfo
{
    int32_t m_nIndex = -1;
    uint8_t m_aID[16] = {};
    int32_t m_nStickerIndex = -1;
    int32_t m_fInstance = 0;
    CImage* m_pTarget = nullptr;
    CPixel m_colBackground;
};

// 0xFF0010F0: the manager fills the id and the sheet, loaded.
struct CStickerSheetRefInfo
{
    int32_t m_nIndex = -1;
    uint8_t m_aID[16] = {};
    CStickerSheet* m_pSheet = nullptr;
};
