#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCResourceObject.h"
#include "gCString.h"

class gCFile;
class gCResourceIndex;
class gCStringTable;

// An ordered list of texts, each with a 32-bit id, and a current index: the
// choices of menus and pop-up lists, loaded from the resource file ('txlt')
// or built in code. Texts and ids are kept in step: every operation adds or
// removes both. The current index is not moved when entries come or go.
// Texts are handed out as copies.
//
// The resource's data is the int32 exclusivity (read and not kept), the
// int32 entry count and the entries, laid out by the version of the
// resource index the list is read with (1 when there is none):
//   1: a UTF-16 string (ReadString) whose last character is dropped; id -1;
//   2: the same, then its int32 id;
//   3: an int32 string id and an int32 field number: the text is that field
//      of that string in the string table; the id is the string id;
//   any other version: no entries.
// The resource compiler ends each string with CR LF, which ReadString hands
// back as one line end: the character that is dropped.
class CTextList : public gCResourceObject
{
public:
    // 'txlt'.
    static constexpr uint32_t kResourceType = 0x74786C74;

    explicit CTextList(long unused = 0);
    ~CTextList() override;

    long GetCount() const { return m_aTexts.GetSize(); }
    long GetCurrentIndex() const { return m_nCurrent; }

    // 0, or 5 when memory runs out (the list then as it was).
    [[nodiscard]] long Add(const gCString& text, int32_t id);
    // Inserts at the index (one at or past the end appends, a negative one
    // inserts first). 0 or 5 as Add.
    [[nodiscard]] long Insert(long index, const gCString& text, int32_t id);

    // The text at the index, which becomes current; empty, the current index
    // unchanged, outside the list.
    gCString Text(long index);
    // The current text; empty when the current index lies outside the list.
    gCString Text() const;
    // The text at the index, the current index unchanged; empty outside.
    gCString GetTextByIndex(long index) const;
    // Text(Index(id)): that entry becomes current; empty when no entry has
    // the id.
    gCString GetTextByID(int32_t id);
    // The first index from `start` on whose text equals the text: exactly,
    // or without regard to case when `ignoreCase` is set. -1 when none, or
    // when the start is at or past the count (a negative start searches from
    // 0).
    long Find(const gCString& text, long start, long ignoreCase) const;
    // The highest index with the id; -1 when none.
    long Index(int32_t id) const;
    // The id at the index; -1 outside the list.
    int32_t ID(long index) const;
    // Sets the id of an entry; nothing outside the list.
    void SetID(long index, int32_t id);

    // 6 outside the list; else removes the entry, 0.
    [[nodiscard]] long RemoveItem(long index);
    // Removes every entry with the id, the highest index first; 0.
    long RemoveItemByID(int32_t id);
    // Removes every entry, the last first; 0.
    long Clear();
    // 6 when negative or above the count (the count itself is accepted);
    // else 0.
    [[nodiscard]] long SetCurrentIndex(long index);
    // 6 outside the list; else replaces the text, 0 (5 when the text cannot
    // be copied).
    [[nodiscard]] long SetText(long index, const gCString& text);
    // 6 when negative or not below the count; else replaces text and id, 0
    // (5 when the text cannot be copied).
    [[nodiscard]] long SetItem(long index, const gCString& text, int32_t id);

    // Finds the resource (see CText::GetFromRes) and appends its entries to
    // what the list holds. Version-3 texts come from the table given, or
    // the application's when none is; without any table a text is the
    // table's error text. 0; 6 for the application's file without an
    // application; the chunk scan's code (22 when not there); a failed read
    // of the exclusivity or the count is reported (23, "Error reading
    // exclusivity" or "Error reading number of entries") and answered; the
    // first failing entry ends the loading silently with its code, the
    // entries read before it staying; 5 when memory runs out.
    [[nodiscard]] virtual long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index,
                                          gCStringTable* table);
    [[nodiscard]] virtual long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index,
                                          gCStringTable* table);

    // A new list loaded from the resource; null (nothing kept) on failure.
    static CTextList* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index,
                                    gCStringTable* table);
    static CTextList* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index,
                                    gCStringTable* table);
    // The application's shared list of the resource: the one in the list
    // pool (pool 0, which holds image lists too: only a text list is taken),
    // else a new one loaded and added to the pool, which owns it from then
    // on. Null without an application or when loading or pooling fails.
    static CTextList* CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index,
                                          gCStringTable* table);
    static CTextList* CreateSharedFromRes(const gCString& name, gCFile* file,
                                          gCResourceIndex* index, gCStringTable* table);

    int32_t m_nCurrent = 0;
    gCArray<gCString> m_aTexts;
    gCArray<int32_t> m_aIDs;

private:
    template <class Key>
    [[nodiscard]] long Load(const Key& key, gCFile* file, gCResourceIndex* index,
                            gCStringTable* table);
    [[nodiscard]] long ReadEntries(gCFile& file, int32_t version, gCStringTable* table);
};
