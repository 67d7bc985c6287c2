#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class CStickerSheet;
class gCStream;

// The sticker manager's two lists of sheets and the document pool block.
// The registry holds the sheets found in the collection's folders and owns
// them; the pool holds the sheets the open painting uses, either the
// registry's own objects or sheets of its own (read from a painting). A
// sheet that leaves both lists is not freed but retired: undo records,
// placed stickers and tools may still point at it, so it lives until the
// lists do.
class CStickerSheetLists
{
public:
    static constexpr uint32_t kTagPool = 0xFF003B80u;

    CStickerSheetLists();
    ~CStickerSheetLists();
    CStickerSheetLists(const CStickerSheetLists&) = delete;
    CStickerSheetLists& operator=(const CStickerSheetLists&) = delete;

    const std::vector<CStickerSheet*>& Registry() const { return m_aRegistry; }
    const std::vector<CStickerSheet*>& Pool() const { return m_aPool; }

    // The pool's sheet of that id, else the registry's first; null for an
    // all-zero id or none.
    CStickerSheet* FromID(const uint8_t* id) const;
    CStickerSheet* RegistryFromID(const uint8_t* id) const;
    CStickerSheet* PoolFromID(const uint8_t* id) const;
    long RegistryIndex(const CStickerSheet* sheet) const;
    bool InPool(const CStickerSheet* sheet) const;
    bool InRegistry(const CStickerSheet* sheet) const;

    // Takes the sheet; 5 when the list cannot grow (the sheet is then
    // retired).
    long AddToRegistry(CStickerSheet* sheet);
    // Appends a sheet to the pool (the registry's, or one the pool takes).
    long AddToPool(CStickerSheet* sheet);
    // Replaces pool entry `index` by another sheet, retiring the old one
    // unless the registry holds it.
    void ReplaceInPool(long index, CStickerSheet* sheet);
    // Removes a sheet from the registry; the pool keeps it when it holds it,
    // else it is retired.
    void RemoveFromRegistry(CStickerSheet* sheet);
    // Empties the registry, retiring what the pool does not hold.
    void ClearRegistry();
    // Empties the pool, retiring its own sheets.
    void ClearPool();

    // The pool block: nothing while the pool is empty. 0 or the first
    // failing write's code.
    [[nodiscard]] long SavePool(gCStream& stream);
    // The payload of a pool block, `length` bytes at the stream's position;
    // the stream is left at its end. 16 for a payload that does not fit
    // the stream or a record running past it.
    [[nodiscard]] long LoadPool(gCStream& stream, int64_t length);
    // One record of the pool block, `size` bytes at the stream's position:
    // a sheet record whose id is installed brings the installed sheet in
    // (its stored copy when the installed one cannot be read); other sheets
    // are read from the record. 0 or a code.
    [[nodiscard]] long ParsePoolRecord(gCStream& stream, uint32_t tag, int64_t size);

    long RetiredCount() const { return long(m_aRetired.size()); }

private:
    void Retire(CStickerSheet* sheet);

    std::vector<CStickerSheet*> m_aRegistry;
    std::vector<CStickerSheet*> m_aPool;
    std::vector<std::unique_ptr<CStickerSheet>> m_aRetired;
};
