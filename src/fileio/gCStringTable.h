#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCString.h"

class gCFile;

// The texts of the interface, by 32-bit id and, in tables that keep names,
// by name, as loaded from string-table files (.gsf). A file is a run of
// records {uint32 id, int32 size, name, text}, name and text UTF-16LE each
// ended by CR LF; the size (2 x the units of both + 8) is written for readers
// that skip, and not consulted here.
//
// A text may hold several fields separated by '|'; lookups name the field
// they want, 0 being the part before the first '|'. No lookup fails
// silently: a missing entry, a missing field or an empty text asked for a
// field gives "%%String Table Error", and callers treat every text that
// starts with "%%" as no text.
//
// Each id is held once; names need not be unique. Lookups are linear and the
// first match wins. Main thread only.
class gCStringTable : public gCBaseObject
{
public:
    gCStringTable() = default;
    virtual ~gCStringTable();
    gCStringTable(const gCStringTable&) = delete;
    gCStringTable& operator=(const gCStringTable&) = delete;

    // "%%String Table Error".
    static gCString ErrorText();

    // Whether names are kept: set before the table is filled (6, nothing
    // changed, once it holds entries). 0 after construction; a table without
    // names is looked up by id only.
    [[nodiscard]] long SetKeepNames(long keepNames);
    long KeepsNames() const { return m_fKeepNames; }

    // --- Loading ---
    // A new table with that flag, filled from the open file with
    // replacement; null when reading failed or no table could be made.
    static gCStringTable* CreateFromRes(gCFile* file, long keepNames);
    // Empties the table, then appends the file with replacement.
    [[nodiscard]] long GetFromRes(gCFile* file);
    // The same with a file named relative to the application root (for
    // instance "Resources:Languages:ImmutableStrings.gsf"), closed again
    // afterwards. The first non-zero code; the table is left as it was when
    // the file does not open.
    [[nodiscard]] long GetFromRes(const gCString& relativeName);
    // Reads the whole open file and appends its records in order. A record
    // whose id the table already holds replaces that entry, which moves to
    // the end (replace non-zero), or is dropped (replace 0). Records with
    // different ids stay apart whatever their names. 0; 6 without an open
    // file; read and array errors as they come, the records appended before
    // them staying. A file of 8 bytes or fewer adds nothing.
    [[nodiscard]] long AppendFromRes(gCFile* file, long replace);
    // The same with a file named relative to the application root; the
    // code of the open when it fails.
    [[nodiscard]] long AppendFromRes(const gCString& relativeName, long replace);
    // Removes every entry; 0.
    [[nodiscard]] long ClearContents();

    // --- Editing ---
    // 2 when the id is present; else appends (the name only when names are
    // kept) and gives 0 or the array's code.
    [[nodiscard]] long AddEntry(uint32_t id, const gCString& text, const gCString& name);
    // 6 when there is no such entry (by name also when no names are kept).
    [[nodiscard]] long ChangeEntry(uint32_t id, const gCString& text);
    [[nodiscard]] long ChangeEntry(const gCString& name, gCString text);
    [[nodiscard]] long RemoveEntry(uint32_t id);
    [[nodiscard]] long RemoveEntry(const gCString& name);

    // --- Lookup ---
    // The field of the first matching entry's text; the error text when
    // there is none, the text is empty or the field does not exist. By name
    // only in tables that keep names.
    gCString GetString(uint32_t id, long field) const;
    gCString GetString(const gCString& name, long field) const;
    // As GetString by name, storing the entry's id when one is found.
    gCString GetStringAndID(uint32_t& id, const gCString& name, long field) const;
    // The whole text, separators included; the error text when there is no
    // entry, an empty string for an empty text.
    gCString GetEntry(uint32_t id) const;
    gCString GetEntry(const gCString& name) const;
    // The text, the name or the id at a position; empty (or 0) outside the
    // table.
    gCString GetStringByIndex(long index) const;
    gCString GetStringNameByIndex(long index) const;
    uint32_t GetIDByIndex(long index) const;
    // 0 and the id of the first entry with that name; 2 when none or no
    // names are kept.
    [[nodiscard]] long GetIDByName(const gCString& name, uint32_t& id) const;
    long GetCount() const { return m_aIDs.GetSize(); }

    // --- One entry straight from a file ---
    // Reads the open file's records from the start until the first with that
    // id (or name) and gives that text's field; the error text when the file
    // is not open, nothing matches before the end or a read fails, or the
    // field does not exist.
    static gCString FindFromFile(gCFile* file, uint32_t id, long field);
    static gCString FindFromFile(gCFile* file, const gCString& name, long field);

    // The field of a text, as the lookups take it; the error text for an
    // empty text, a negative field or one past the last separator.
    static gCString SelectField(const gCString& text, long field);

private:
    long FindID(uint32_t id) const;
    long FindName(const gCString& name) const;
    void RemoveEntryAt(long index);
    [[nodiscard]] long AppendEntry(uint32_t id, const gCString& text, const gCString& name);

    gCArray<uint32_t> m_aIDs;
    gCArray<gCString> m_aTexts;
    // Filled only when names are kept.
    gCArray<gCString> m_aNames;
    long m_fKeepNames = 0;
};
