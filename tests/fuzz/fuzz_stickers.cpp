// Sticker sheet files and the painting's pool of sheets: the input as a
// sheet file (header and record, or a bare record), as its quick header
// read, and as the payload of a pool block.
#include "CImageBase.h"
#include "CStickerSheet.h"
#include "CStickerSheetLists.h"
#include "FuzzSupport.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp* app = []
    {
        auto* made = new CFuzzApp;
        (void)made->m_Table.AddEntry(CStickerSheet::kHeaderTextID, gCString(u"Pigmora Sticker Sheet 1"), gCString());
        return made;
    }();
    (void)app;
    InstallSmallPictureCodec();
    gCMemFile file;
    if (size && file.WriteBlock(data, int64_t(size)))
        return 0;
    {
        (void)file.Rewind();
        CStickerSheet sheet;
        (void)sheet.LoadData(file);
    }
    {
        (void)file.Rewind();
        CStickerSheet::CFileHeaderInfo info;
        (void)CStickerSheet::ReadDiskFileHeaderInfo(file, info);
        delete info.m_pThumbnail;
    }
    {
        (void)file.Rewind();
        CStickerSheetLists lists;
        (void)lists.LoadPool(file, int64_t(size));
        gCMemFile saved;
        (void)lists.SavePool(saved);
    }
    return 0;
}
