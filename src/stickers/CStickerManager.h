#pragma once
#include <cstdint>
#include <memory>

#include "CStickerManagerFace.h"
#include "CStickerSheetLists.h"
#include "gCArray.h"
#include "gCString.h"

class CImage;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class CStickerSheet;
class CTextList;
struct CStickerDropInfo;
struct CStickerInstanceProp;
struct CStickerInstanceVariationParam;
class gCStream;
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
    // Reads the sheet file's header and shows its sheet floating; the file
    // becomes a favourite. A file that cannot be opened or read is told to
    // the user (16). 6 for no file, else 0.
    static long ShowSheetFile(CQK3ResourceCollection* collection, gCFRef* file);
    // Makes the sticker spray the tool, spraying the registered sheet of
    // the id: 0, or the tool command's code. Nothing for a sheet the
    // registry does not hold.
    static long SprayWithSheet(const uint8_t* id);
    static constexpr long kStickerSprayCommand = long(0xB2DFA07A);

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

    // --- Placing stickers and the sticker menus (CStickerManagerPlace.cpp,
    //     CStickerManagerMenus.cpp) ---
    // The messages and ids of placing and of the menus.
    static constexpr uint32_t msgDropSticker = 0xFF0010F3u;
    static constexpr uint32_t msgStickerProperties = 0xFF0010F5u;
    static constexpr uint32_t msgDeleteSticker = 0xFF0010F6u;
    static constexpr uint32_t msgImageAsSticker = 0xFF0010F9u;
    static constexpr long kPopupListID = 100026;
    static constexpr long kPopupMenuID = 100025;
    static constexpr long kPlacedMenuID = 128750;
    static constexpr uint32_t kSeparatorText = 0xB2D05E19u;
    static constexpr uint32_t kItemDelete = 0xB2D06023u;
    static constexpr uint32_t kItemTransform = 0xB2D06024u;
    static constexpr uint32_t kItemColour = 0xB2D06025u;
    static constexpr uint32_t kItemShadow = 0xB2D06026u;
    static constexpr uint32_t kItemOpacity = 0xB2D06027u;
    static constexpr uint32_t kItemToTop = 0xB2D06028u;
    static constexpr uint32_t kItemToBottom = 0xB2D06029u;
    static constexpr uint32_t kItemUp = 0xB2D0602Au;
    static constexpr uint32_t kItemDown = 0xB2D0602Bu;
    static constexpr uint32_t kOpacityTitleText = 0xB2D0602Cu;
    static constexpr uint32_t kKeyLayer = 0xB2DFA1D5u;
    static constexpr uint32_t kKeyInstance = 0xB2DFA1D6u;
    static constexpr uint32_t kKeyPrompt = 0xB2DFA1DAu;
    static constexpr long kCmdDeleteSpecificLayer = 0xB2DFA16E;
    static constexpr long kCmdShowStringPrompt = 0xB2DFA190;
    static constexpr long kCmdShowShadowEditDialog = 0xB2DFA196;
    static constexpr long kCmdShowPreciseColourPicker = 0xB2DFA197;
    // No drop lands wider or higher than this.
    static constexpr float kLargestDropSize = 300.0f;

    // Places a sticker of a sheet on the active sticker layer (one is added
    // above a layer of another kind), with undo, at the record's point or
    // at random inside the canvas. 6 for a sheet, sticker or index not
    // there; 5 with no sticker layer to place on; the codes of loading,
    // adding and recording passed on; 0.
    long DropSticker(const CStickerDropInfo* info);
    // A one-sticker sheet of the image in the stream, put in the document
    // pool and placed on a new sticker layer. 16 for a stream without a
    // readable image; else as the image form.
    long LoadImageAsSticker(gCStream* stream);
    // The same for an image, which the manager takes whatever happens
    // (deleted on failure). 5 for no image, one without pixels, or no
    // sticker layer.
    long LoadImageAsSticker(CImage* image);
    // The transform overlay on the last sticker of the active layer, which
    // must be a sticker layer (else 5).
    long SelectNewSticker();
    // The menu on a placed sticker, for the instance the record names.
    long HandleStickerRightClick(const CStickerInstanceProp* prop);
    // A choice of the sticker popup menu, a collection menu or the
    // placed-sticker menu; -1 for an index takes it from the menu. 2 when
    // handled.
    long HandlePopupSelection(long menuID, long itemID, long instance, long layer) override;
    long DoStickerPopupMenu() override;
    // The answers of the dialogs the placed-sticker menu opens, for the
    // sticker right-clicked then; nothing without one.
    long ApplyOpacityAnswer(const void* prompt, const gCString* text);
    long ApplyShadowAnswer(const void* record);
    long ApplyColourAnswer(const void* colour);
    // The sticker the last colour, shadow or opacity choice was for:
    // (layer, instance), (-1, -1) when none.
    long RightClickedLayer() const { return m_nRightClickedLayer; }
    long RightClickedInstance() const { return m_nRightClickedInstance; }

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

    // Reads or applies the properties of one instance through its layer.
    long InstanceProperties(CStickerInstanceProp& prop, long apply);
    // The instance added at the end of the active sticker layer, with undo,
    // redrawn and told to the layer's watchers.
    long PlaceInstance(const CStickerInstanceVariationParam& param);
    void RememberRightClicked(long layer, long instance);

    int32_t m_fScanned = 0;
    int32_t m_nRightClickedLayer = -1;
    int32_t m_nRightClickedInstance = -1;
    std::unique_ptr<CTextList> m_pPopupList;
    CStickerSheetLists m_Lists;
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
};
