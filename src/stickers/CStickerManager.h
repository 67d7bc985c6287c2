#pragma once
#include <cstdint>
#include <memory>

#include "CStickerManagerFace.h"
#include "CStickerSheetLists.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3ResourceCategory;
class CQK3ResourceCollection;
class CStickerSheet;
class gCFile;
class gCFolderRef;
class gCFRef;

// The one owner of sticker sheets at run time. The registry holds the
// sheets found as files in the sticker collection (registered from their
// headers, read on first use); the document pool holds the sheets the open
// painting uses and travels inside the painting file as one block. It
// answers requests for sheets by 16-byte id or registry index, keeps the
// collection and its callbacks, and retires (never frees) a sheet that a
// rescan or deletion drops, for whoever still points at it.
//
// Made once by the backbone; interface thread only; no lock.
class CStickerManager : public CStickerManagerFace
{
public:
    static constexpr long kFileKind = 0xFF004105;
    static constexpr long kPersistencyID = 0xFF003702;
    static constexpr uint32_t kFolderTextID = 233;
    static constexpr uint32_t kScanningSplashID = 0xB2D05ECEu;
    static constexpr uint32_t kNoFolderTextID = 0xB2D05EE6u;
    static constexpr uint32_t kNotAddedTextID = 0xB2D05EEAu;
    static constexpr uint32_t kCopyFailedTextID = 0xB2D05EEBu;
    static constexpr uint32_t kNotASheetTextID = 0xB2D05EF1u;
    static constexpr uint32_t kNotOpenedTextID = 0xB2D05EF2u;

    CStickerManager();
    ~CStickerManager() override;
    CStickerManager(const CStickerManager&) = delete;
    CStickerManager& operator=(const CStickerManager&) = delete;

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- Registry ---
    // Rebuilds the registry from the collection's folders, showing the
    // scanning text on the splash. 0.
    long ScanForStickerSheets();
    // Makes the collection on first use, else rescans it. 0; 24 (reported)
    // when the application's sticker folder has no name.
    long PopulateCategoryLists();
    // Registers one sheet file found in the folder: 6 for a null file or
    // folder, 16 when its header cannot be read, 5 out of memory, the
    // open's code; else 0.
    long AddStickerSheetFile(gCFRef* file, gCFolderRef* folder);
    static long IsObjectValid(gCFile* file, CQK3ResourceCategory* category);
    static long SelectCollectionItem(CQK3ResourceCollection* collection, long categoryID, long index);

    // --- Look-ups ---
    CStickerSheet* StickerSheetFromID(const uint8_t* id) override;
    CStickerSheet* StickerSheet(long index) const;
    CStickerSheet* StickerSheetInDocument(long index) const;
    long GetStickerSheetIndex(const CStickerSheet* sheet) const;
    // The registry sheet of that file, its path compared exactly.
    CStickerSheet* StickerSheetByFile(gCFRef* file) const;
    CStickerSheet* StickerSheet(const gCString& category, const gCString& name) const;
    long GetStickerSheetsForCategory(const gCString& category, gCArray<CStickerSheet*>* sheets) const;
    static long ValidStickerID(const uint8_t* id);
    long StickerSheetCount() const { return long(m_Lists.Registry().size()); }
    long PoolCount() const { return long(m_Lists.Pool().size()); }

    // --- The document pool and new sheets ---
    [[nodiscard]] long AddStickerSheetToDocumentPool(CStickerSheet* sheet) override;
    // Copies a sheet file the user chooses into a category. 24 without the
    // collection or that category, else 0 (failures are reported).
    long AddNewStickerSheet(long categoryID);
    // Follows a renamed sheet file: the registry's sheets of `file` take the
    // new name (their display names keep the old one until the next scan).
    // When the file is still under its old name it is renamed here, never
    // over an existing file. 6 for a name with '/' or NUL, "." or "..", or
    // no such sheet; the move's code when the rename fails.
    [[nodiscard]] long RenameStickerSheet(gCFRef* file, const gCString& name);
    // Follows a deleted sheet file: its registry sheet leaves the registry
    // (the pool keeps it when it holds it). 0.
    long DeleteStickerSheet(gCFRef* file);

    [[nodiscard]] long LoadSheet(CStickerSheet* sheet) override;
    long RescanSheets() override;
    long ReadSheetCollectionState() override;
    [[nodiscard]] long SaveData(gCStream& stream) override;
    [[nodiscard]] long LoadData(gCStream& stream, int64_t length) override;

    CQK3ResourceCollection* Collection() const { return m_pCollection.get(); }
    const CStickerSheetLists& Lists() const { return m_Lists; }
    const CStickerSheetLists* SheetLists() const override { return &m_Lists; }
    bool Scanned() const { return m_fScanned != 0; }

private:
    void EnsureScanned();
    // The sheet a request record names: the id first, else the index.
    CStickerSheet* RequestedSheet(long index, const uint8_t* id) const;
    long FillName(void* record);
    long FillRef(void* record);
    long ClearThumbnail(void* record);

    int32_t m_fScanned = 0;
    CStickerSheetLists m_Lists;
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
};
