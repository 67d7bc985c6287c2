#pragma once
#include "CPSBrushImport.h"
#include "CPSBrushImportFace.h"

// The brush file reader as the brush import pane sees it: keeps the brushes
// it read, and hands the pane each one's name and a grey copy of its tip,
// dark on light as brush files show them.
class CPSBrushImportAdapter : public CPSBrushImportFace
{
public:
    [[nodiscard]] long GetBrushList(gCStream* stream, CBrushRecords& brushes) override;
    long FixDefaultNames(CBrushRecords& brushes, const gCString& baseName) override;
    [[nodiscard]] long SetStickerSpray(CStickerGun* spray, long index) override;

    // The tip's coverage (255 full) as an opaque grey image, full coverage
    // black; null for an empty tip or without memory.
    static std::unique_ptr<CImage> TipImage(CImage8* tip);

    CPSBrushImport::CBrushList m_aBrushes;
};
