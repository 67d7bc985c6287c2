#pragma once
#include <memory>
#include <vector>

#include "CImage.h"
#include "gCString.h"

class CStickerGun;
class gCStream;

// What the brush import pane needs of the brush file reader, which lives in
// a library above this one: the brushes of a file as rows (a name and the
// tip as the file stores it, dark on light), the unnamed ones named after
// the file, and a brush made the head of a sticker spray. One object reads
// one file; its records stay valid as long as it lives.
class CPSBrushImportFace
{
public:
    struct CBrushRecord
    {
        gCString m_csName;
        // Grey, opaque; null for a brush without a tip.
        std::unique_ptr<CImage> m_pTip;
    };
    using CBrushRecords = std::vector<CBrushRecord>;
    using Maker = std::unique_ptr<CPSBrushImportFace> (*)();

    virtual ~CPSBrushImportFace() = default;

    // Appends the file's brushes: 0, or the reader's failure, the brushes
    // read before it appended all the same.
    [[nodiscard]] virtual long GetBrushList(gCStream* stream, CBrushRecords& brushes) = 0;
    // Names the unnamed brushes after the base name and their place.
    virtual long FixDefaultNames(CBrushRecords& brushes, const gCString& baseName) = 0;
    // The brush (by its place in the list) becomes the spray's head: 0, or
    // the reader's failure, the spray then unchanged.
    [[nodiscard]] virtual long SetStickerSpray(CStickerGun* spray, long index) = 0;

    // Installed by the program's main; null until then.
    static void RegisterMaker(Maker maker);
    static std::unique_ptr<CPSBrushImportFace> Make();
};
