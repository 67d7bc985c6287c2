#pragma once
#include <cstdint>
#include <type_traits>

#include "eFileType.h"
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCString.h"

class gCFRef;

// The description of one file type: a row of the file-type table, an image
// format of the operating system or a caller's own type.
struct sCustomFileType
{
    // The type number, or a custom type's ID.
    int32_t m_nID = 0;
    gCString m_csName;
    // Extensions with their dots, separated by ';' or ','; one for a table
    // row; the preferred one first for an operating-system format.
    gCString m_csPCType;
    // Empty but for the operating system's image formats.
    gCString m_csMime;
    uint32_t m_nMacType = 0;
    // 0 only for the operating system's formats that are read, not written.
    int32_t m_fWritable = 0;
};

template <> struct gCRelocatable<sCustomFileType> : std::true_type
{
};

// One list of file types, built by a caller for one purpose (the types an
// open or save dialog offers, the formats an export may choose from).
//
// Type numbers: 1 to 25 are rows of the file-type table (eFileType); 25 to
// 0xFFFF may be the IDs of a list's custom types; 0x10000, 0x20000 and 0x30000
// plus a position name the entry at that position of the operating system's
// readable, writable and read-and-write image format lists (valid within one
// run only, never stored); 0 is none.
//
// A list holds type entries (type numbers) and custom entries (full
// descriptions). A list index counts the n type entries first, then the
// custom ones; so does a dialog position, where the position after the last
// entry stands for all files. The operating system's lists are built from
// the image codec service when first asked for (or by InitOSImageTypeList)
// and read-only afterwards. Interface thread only.
class gCFTypeList : public gCBaseObject
{
public:
    using sCustomFileType = ::sCustomFileType;

    enum : int32_t
    {
        kOSImageRead = 0x10000,
        kOSImageWrite = 0x20000,
        kOSImageReadAndWrite = 0x30000
    };

    gCFTypeList();
    virtual ~gCFTypeList();
    gCFTypeList(const gCFTypeList&) = delete;
    gCFTypeList& operator=(const gCFTypeList&) = delete;
    gCFTypeList(gCFTypeList&&) = default;
    gCFTypeList& operator=(gCFTypeList&&) = default;

    // 0, or 5 out of memory with this list emptied of entries.
    [[nodiscard]] long Copy(const gCFTypeList& other);

    // Empties both kinds of entry; the default entry and the flag stay.
    void ClearAll();

    // --- Building ---
    // Appends the members of a group (8, 11, 14, 18, 22, or one of the three
    // operating-system bases: its whole list, then 9, and 12 after the read
    // list); 0, or 6 with nothing appended for a number that is no group.
    [[nodiscard]] long SetDefaultList(int32_t type);
    // Each number a group or, when it is none, itself; a 26 ends the list
    // early (it is never appended). 0, or 5 when the list cannot grow (the
    // numbers before it appended).
    template <class... Types> [[nodiscard]] long AddListType(Types... types)
    {
        static_assert(((std::is_integral_v<Types> || std::is_enum_v<Types>) && ...),
                      "file types are numbers");
        const int32_t list[] = {int32_t(types)..., kFileTypeLastTypeIndex};
        return AddListTypes(list, long(sizeof...(Types)));
    }
    [[nodiscard]] long AddListTypes(const int32_t* types, long count);
    // The same for one number, inserted before the type entry at the
    // position (a position at or past the end appends; a negative one counts
    // as 0).
    [[nodiscard]] long AddListTypeAt(int32_t type, long position);
    // 0, or 5 when the list cannot grow.
    [[nodiscard]] long AddCustomType(int32_t id, const gCString& name, const gCString& extensions,
                       uint32_t macType);
    // A type number or custom ID, 0 for none; 0.
    [[nodiscard]] long SetDefaultEntry(int32_t entry);
    // The first writable type entry (then custom entry) whose cleaned name
    // equals the cleaned name; unchanged when none does. 0.
    [[nodiscard]] long SetDefaultEntry(const gCString& name);

    long GetTypeCount() const { return m_aFileTypes.GetSize(); }
    long GetCustomCount() const { return m_aCustomTypes.GetSize(); }

    // --- Lookups by list index (a negative index reads the first entry) ---
    // 0 with the record filled, or 2 with it untouched.
    [[nodiscard]] long GetImageFileDataFromListIndex(long index, sCustomFileType& record) const;
    // What the entry's description gives; without one, the table row of the
    // type entry at the index (of the last one past the type entries).
    gCString GetNameFromIndex(long index) const;
    gCString GetPCTypeFromIndex(long index) const;
    uint32_t GetMacTypeFromIndex(long index) const;
    gCString GetMimeFromIndex(long index) const;
    // The type entry's number; 0 at or past the type entries.
    int32_t GetFenwixTypeFromIndex(long index) const;

    // --- Lookups by custom index (0 or empty past the end) ---
    int32_t GetCustomIDFromIndex(long index) const;
    gCString GetCustomNameFromIndex(long index) const;
    gCString GetCustomPCTypeFromIndex(long index) const;
    uint32_t GetCustomMacTypeFromIndex(long index) const;

    // --- Lookups by type number ---
    // Table rows 1 to 24 and operating-system types: 0 and the record
    // filled; 6 otherwise.
    [[nodiscard]] static long GetFileInfoByFenwixOrOSType(int32_t type, sCustomFileType& record);
    // The same; 0, or 2.
    [[nodiscard]] long GetImageFileDataFromFenwixType(int32_t type, sCustomFileType& record) const;
    // Without a description: a custom entry's value for numbers outside 1 to
    // 25, the table's for 25.
    uint32_t GetMacTypeFromFenwixType(int32_t type) const;
    gCString GetPCTypeFromFenwixType(int32_t type) const;
    gCString GetNameFromFenwixType(int32_t type) const;
    // The cleaned display name; empty when there is none.
    gCString GetTrimmedName(int32_t type) const;

    // --- Dialog positions ---
    // 0 below 0; 1 (all files) at or past the last entry.
    int32_t GetEntryFromIndex(long position) const;
    // The all-files position for 0, -1 and an absent 1; -1 when absent.
    long GetIndexFromEntry(int32_t entry) const;
    // The entry's extension text; with `oneExtension` non-zero only its
    // first extension, lower-cased and without its dot.
    gCString GetExtensionFromIndex(long position, long oneExtension) const;
    gCString GetExtensionFromDescription(const gCString& description) const;

    // --- Extension tests ---
    // Non-zero when the extension (with or without dot, any case) is one of
    // the entry's.
    long MatchesPCTypeFromIndex(long index, gCString extension) const;
    long MatchesPCTypeFromFenwixType(int32_t type, gCString extension) const;
    // 1 for the formats that keep an alpha channel when written.
    long SupportsWriteAlphaFromFenwixType(int32_t type) const;
    long SupportsWriteAlphaFromIndex(long index) const;

    // Rewrites a format name in place to the short lower-case form used to
    // compare names ("PNG image" and "Portable Network Graphics" become
    // "png").
    static void CleanFormatName(gCString& name);

    // --- Reference filters ---
    // Appends to `out` the references of `in` the list accepts; with
    // `deleteRejected` non-zero deletes the others. 0, or the code of the
    // first failed append (work stops there).
    [[nodiscard]] long CheckRefs(gCArray<gCFRef*>& in, gCArray<gCFRef*>& out, long deleteRejected) const;
    // accepted becomes 1 or 0; 0, or 5.
    [[nodiscard]] long CheckRef(gCFRef* ref, long& accepted) const;
    // The list index of the first entry accepting the reference; -1.
    long FindRefPos(gCFRef* ref) const;

    // --- The operating system's image formats ---
    // Builds the three lists afresh from the current image codec service; 0.
    [[nodiscard]] static long InitOSImageTypeList();
    // Empties the lists; the next use builds them again.
    static void ClearOSImageTypeList();
    // The lists, built first if they are not yet.
    static gCArray<sCustomFileType>& OSImageReadList();
    static gCArray<sCustomFileType>& OSImageWriteList();
    static gCArray<sCustomFileType>& OSImageReadAndWriteList();
    // Removes the first write and the first read-and-write entry with the
    // cleaned name; the later entries are renumbered.
    static void ExcludeOSWriteType(const gCString& name);
    // The record untouched for a position outside the list.
    static void GetImageReadListItem(long position, sCustomFileType& record);
    static void GetImageWriteListItem(long position, sCustomFileType& record);
    static void GetImageReadAndWriteListItem(long position, sCustomFileType& record);
    // 0 and the record filled, or 6.
    [[nodiscard]] static long GetImageReadListByMimeType(const gCString& mime, sCustomFileType& record);
    [[nodiscard]] static long GetImageReadListByName(const gCString& name, sCustomFileType& record);
    [[nodiscard]] static long GetImageWriteListByName(const gCString& name, sCustomFileType& record);
    // 0 when nothing matches.
    static int32_t GetImageWriteTypeIDByName(const gCString& name);
    static int32_t GetImageReadTypeIDByExtension(const gCString& extension);
    static int32_t GetImageWriteTypeIDByExtension(const gCString& extension);
    // Appends the first read (write, read-and-write) type with the extension,
    // else 9 for ".psd" (and 12 for ".ptg" when reading); 0, or 5.
    [[nodiscard]] long AddStandardImageReadType(const gCString& extension);
    [[nodiscard]] long AddStandardImageWriteType(const gCString& extension);
    [[nodiscard]] long AddStandardImageReadAndWriteType(const gCString& extension);

    static gCArray<sCustomFileType> m_aOSImageReadList;
    static gCArray<sCustomFileType> m_aOSImageWriteList;
    static gCArray<sCustomFileType> m_aOSImageReadAndWriteList;

    gCArray<int32_t> m_aFileTypes;
    gCArray<sCustomFileType> m_aCustomTypes;
    int32_t m_nDefaultEntry = 0;
    int32_t m_fAllowOtherTypes = 1;

private:
    static bool s_fOSImageTypesBuilt;
    static void EnsureOSImageTypeList();
    [[nodiscard]] long AddGroupOrType(int32_t type, long position);
    [[nodiscard]] long AddGroup(int32_t type, long position);
    long FindCustom(int32_t id) const;
};
