/*
 * Keeps lists of file formats and answers questions about them: names, extensions, Mac types,
 * dialog positions and whether a file reference fits. A list holds type numbers and, after them,
 * its own custom entries. A type number below kOSImageRead is looked up in fixed tables; from
 * there up it is a base plus a position in one of three lists of the platform's image formats.
 * Those three are static, so all gCFTypeList objects share them; they are filled from
 * CImageCodecService on first use. Filtering first flattens a list into accepted extensions and
 * Mac types, then compares references with these.
 */
#include "gCFTypeList.h"

#include <vector>

#include "CImageCodecService.h"
#include "gCFRef.h"

// In each of the three lists an entry's m_nID is the list's base plus the entry's position.
// OSEntry finds entries by that arithmetic alone, so a removal must be followed by Renumber.
gCArray<sCustomFileType> gCFTypeList::m_aOSImageReadList;
gCArray<sCustomFileType> gCFTypeList::m_aOSImageWriteList;
gCArray<sCustomFileType> gCFTypeList::m_aOSImageReadAndWriteList;
// Kept apart from the lists' sizes, so that a platform offering no usable formats is not asked
// again on each access.
bool gCFTypeList::s_fOSImageTypesBuilt = false;

namespace
{
// The formats that keep an alpha channel when written, by extension.
const char16_t* const sTransparentTypes[] = {u"PNG", u"PSD", u"TIF", u"JP2"};

const char16_t* const kBlanks = u"\t \r\n";

// One extension and Mac type a list accepts, with the list index of the
// entry that gave it.
struct SAccepted
{
    gCString csExtension;
    uint32_t nMacType = 0;
    // When 0, PositionOf ignores nMacType and the entry can match by extension only.
    int32_t fHasMacType = 0;
    // Counts the type entries first and the custom entries after them, as the list index of the
    // lookups does.
    long nPosition = 0;
};
} // namespace

template <> struct gCRelocatable<SAccepted> : std::true_type
{
};

namespace
{
bool IsRow(int32_t type, int32_t first, int32_t last)
{
    return type >= first && type <= last;
}

// A description from a table row; the MIME type stays as the record had it.
void DescribeRow(int32_t row, sCustomFileType& record)
{
    record.m_nID = row;
    record.m_csName = sFileName[row];
    record.m_csPCType = sPCFileType[row];
    record.m_nMacType = eMacFileType[row];
    // Table rows count as writable, which lets SetDefaultEntry choose them by name.
    record.m_fWritable = 1;
}

// The operating-system list a type number names, and its base; null below
// 0x10000.
const gCArray<sCustomFileType>* OSList(int32_t type, int32_t& base)
{
    // The bases are tested from the highest down, because a number in a higher range would also
    // pass the tests for the lower ones.
    if (type >= gCFTypeList::kOSImageReadAndWrite)
    {
        base = gCFTypeList::kOSImageReadAndWrite;
        return &gCFTypeList::OSImageReadAndWriteList();
    }
    if (type >= gCFTypeList::kOSImageWrite)
    {
        base = gCFTypeList::kOSImageWrite;
        return &gCFTypeList::OSImageWriteList();
    }
    if (type >= gCFTypeList::kOSImageRead)
    {
        base = gCFTypeList::kOSImageRead;
        return &gCFTypeList::OSImageReadList();
    }
    return nullptr;
}

// The entry of an operating-system type, or null past its list's end.
const sCustomFileType* OSEntry(int32_t type)
{
    int32_t base = 0;
    const gCArray<sCustomFileType>* list = OSList(type, base);
    if (!list)
        return nullptr;
    const long position = long(type) - base;
    // The pointer leads into the shared list itself, so use it before anything adds to, removes
    // from or rebuilds that list.
    return position < list->GetSize() ? &(*list)[position] : nullptr;
}

// Everything up to and including the first '.' goes.
gCString AfterFirstDot(const gCString& text)
{
    // "*.png" has its dot at position 1, so two characters go and "png" is left. A text without a
    // dot comes back unchanged, and "a.tar.gz" gives "tar.gz".
    const long dot = text.Find(gCString(u"."));
    return dot >= 0 ? text.GetClipLeft(dot + 1) : text;
}

gCString Upper(gCString text)
{
    text.ToUpper();
    return text;
}

gCString Lower(gCString text)
{
    text.ToLower();
    return text;
}

// An extension argument of the operating-system lookups: "*.PNG", "png" and
// "x.png" all become "png".
gCString LookupExtension(const gCString& extension)
{
    return AfterFirstDot(Lower(extension));
}

// The first entry of a list with one of its extensions equal to the
// normalised extension: its type number, or 0.
int32_t FindByExtension(const gCArray<sCustomFileType>& list, const gCString& wanted)
{
    for (long k = 0; k < list.GetSize(); ++k)
    {
        // An entry may carry several extensions, such as ".jpg;.jpeg;.jpe"; each is reduced to its
        // bare lower-case form before it is compared. The wanted text must already be in that
        // form, which LookupExtension produces.
        gCArray<gCString> pieces;
        Lower(list[k].m_csPCType).SplitString(pieces, gCString(u";,"));
        for (long p = 0; p < pieces.GetSize(); ++p)
        {
            gCString piece = AfterFirstDot(pieces[p]);
            piece.Trim(gCString(kBlanks));
            // Numbers in the operating-system lists start at kOSImageRead, so a found type cannot
            // be confused with the 0 that means no match.
            if (piece == wanted)
                return list[k].m_nID;
        }
    }
    return 0;
}

// The first table row 0 to 24 with the normalised extension, or 0.
int32_t FindRowByExtension(const gCString& wanted)
{
    // Rows are tried in table order, so the first of several rows sharing an extension wins.
    for (int32_t row = 0; row < kFileTypeUnknown; ++row)
        if (AfterFirstDot(Lower(gCString(sPCFileType[row]))) == wanted)
            return row;
    return 0;
}

// Takes its argument by value because CleanFormatName edits in place; the caller's text stays as
// it was.
gCString Cleaned(gCString name)
{
    gCFTypeList::CleanFormatName(name);
    return name;
}

// The display name of an operating-system format: its description, with
// " Image" added when the description does not say it is one.
gCString OSTypeName(const gCString& description)
{
    // The test ignores letter case: "PNG image" stays as it is, while "Windows icon" becomes
    // "Windows icon Image". The lookups by name count on the word being there.
    if (Upper(description).Find(gCString(u"IMAGE")) >= 0)
        return description;
    return description + u" Image";
}

gCString WithoutLeadingDot(const gCString& extension)
{
    return extension[0] == u'.' ? extension.GetClipLeft(1) : extension;
}

// The extension list of an operating-system format: the preferred extension
// first, then the others (".jpg;.jpeg;.jpe"), so that a file named by any of
// them is found; whoever wants one extension takes the first.
gCString OSTypeExtensions(const gCString& preferred, const std::vector<gCString>& others)
{
    gCString list = gCString(u".") + preferred;
    for (const gCString& other : others)
    {
        const gCString extension = WithoutLeadingDot(other);
        // An empty extension would leave a bare "." in the list, one holding a separator would
        // later split into two, and the preferred one is already in front. Preferred "jpg" with
        // "jpeg", ".jpe" and "JPG" gives ".jpg;.jpeg;.jpe".
        if (extension.IsEmpty() || extension.FindOneOf(gCString(u";,")) >= 0 ||
            gCString::CompareStringsNoCase(extension, preferred) == 0)
            continue;
        list += u";.";
        list += extension;
    }
    return list;
}

// Renumbers the entries from a position on after one was removed, so that a
// type number keeps naming the entry at its position.
void Renumber(gCArray<sCustomFileType>& list, int32_t base, long from)
{
    // After the entry at position 2 is removed, the one formerly at 3 moves to 2 and gets the
    // number base + 2. Numbers already stored in some m_aFileTypes are not adjusted, so exclusions
    // belong before lists are filled from these.
    for (long k = from; k < list.GetSize(); ++k)
        list.GetData()[k].m_nID = base + int32_t(k);
}

void RemoveFirstByName(gCArray<sCustomFileType>& list, int32_t base, const gCString& cleaned)
{
    for (long k = 0; k < list.GetSize(); ++k)
        if (Cleaned(list[k].m_csName) == cleaned)
        {
            // The search ends with this removal, so a later entry with the same cleaned name
            // stays. Only entries from k on have moved, hence the renumbering starts there.
            list.RemoveAt(k, 1);
            Renumber(list, base, k);
            return;
        }
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and copying

gCFTypeList::gCFTypeList() = default;

gCFTypeList::~gCFTypeList() = default;

long gCFTypeList::Copy(const gCFTypeList& other)
{
    // Without this test ClearAll would empty the source before it is copied.
    if (this == &other)
        return 0;
    ClearAll();
    // If either array fails to copy, both are emptied, so the list never holds the types of one
    // object beside the custom entries of another. The default entry and the other-types flag then
    // keep their former values.
    if (m_aFileTypes.Copy(other.m_aFileTypes) || m_aCustomTypes.Copy(other.m_aCustomTypes))
    {
        ClearAll();
        return 5;
    }
    m_nDefaultEntry = other.m_nDefaultEntry;
    m_fAllowOtherTypes = other.m_fAllowOtherTypes;
    return 0;
}

// Only the entries go; m_nDefaultEntry and m_fAllowOtherTypes survive, so a caller reusing the
// list has to set them anew if they no longer fit.
void gCFTypeList::ClearAll()
{
    m_aFileTypes.RemoveAll();
    m_aCustomTypes.RemoveAll();
}

// ---------------------------------------------------------------------------
// Building

long gCFTypeList::AddGroup(int32_t type, long position)
{
    // Entries go in one after another from the position, or at the end; the
    // first failure is kept and answered.
    long result = 0;
    auto put = [&](int32_t value) {
        if (result)
            return;
        // Each insert moves the position on, which keeps a group in its own order: two types
        // inserted at position 1 of a longer list land at 1 and 2.
        if (position < 0 || position >= m_aFileTypes.GetSize())
            result = m_aFileTypes.Add(value);
        else if ((result = m_aFileTypes.InsertAt(position, value)) == 0)
            ++position;
    };
    auto putList = [&](const gCArray<sCustomFileType>& list) {
        // Only the numbers are stored, not the records; later lookups go back to the shared list
        // through OSEntry.
        for (long k = 0; k < list.GetSize(); ++k)
            put(list[k].m_nID);
    };
    switch (type)
    {
    case kFileTypeImageGroup:
        put(kFileTypePSD);
        return result;
    case kFileTypeReadOnlyImageGroup:
        put(kFileTypePainting);
        return result;
    case kFileTypeTextGroup:
        put(kFileTypeText);
        put(kFileTypeHeader);
        return result;
    case kFileTypeFrameworkGroup:
        put(kFileTypeResourceFile);
        put(kFileTypeResourceScript);
        return result;
    case kFileTypeAudioGroup:
        put(kFileTypeWAV);
        return result;
    // The number of the whole group is also the number of the read list's first entry, since that
    // is base + 0. Passed to this method it means the group. The same holds for the two cases
    // below.
    case kOSImageRead:
        putList(OSImageReadList());
        // InitOSImageTypeList leaves PSD out of the platform lists, so it is added here as the
        // table's own type.
        put(kFileTypePSD);
        put(kFileTypePainting);
        return result;
    case kOSImageWrite:
        putList(OSImageWriteList());
        // Painting is added only to the reading group above; for writing, PSD is the one table
        // type that joins the platform's formats.
        put(kFileTypePSD);
        return result;
    case kOSImageReadAndWrite:
        putList(OSImageReadAndWriteList());
        put(kFileTypePSD);
        return result;
    default:
        // AddGroupOrType takes this 6 to mean "not a group" and then adds the number as a single
        // type, so a new group needs its own case above.
        return 6;
    }
}

long gCFTypeList::SetDefaultList(int32_t type)
{
    // The group is appended to what the list already holds. Call ClearAll first to replace the
    // contents.
    return AddGroup(type, -1);
}

long gCFTypeList::AddGroupOrType(int32_t type, long position)
{
    const long group = AddGroup(type, position);
    if (group != 6)
        return group;
    // A single type is stored without a check that it names anything; the lookups deal with
    // unknown numbers when they are asked about them.
    if (position < 0 || position >= m_aFileTypes.GetSize())
        return m_aFileTypes.Add(type);
    return m_aFileTypes.InsertAt(position, type);
}

long gCFTypeList::AddListTypes(const int32_t* types, long count)
{
    // A null array adds nothing and counts as success. The list may also end before count, at the
    // kFileTypeLastTypeIndex marker, which is not added itself.
    for (long k = 0; types && k < count; ++k)
    {
        if (types[k] == kFileTypeLastTypeIndex)
            break;
        // Types added before a failure stay in the list.
        if (long r = AddGroupOrType(types[k], -1))
            return r;
    }
    return 0;
}

long gCFTypeList::AddListTypeAt(int32_t type, long position)
{
    // AddGroupOrType reads a negative position as "at the end", so it is raised to 0 here to make
    // it mean the front.
    return AddGroupOrType(type, position < 0 ? 0 : position);
}

long gCFTypeList::AddCustomType(int32_t id, const gCString& name, const gCString& extensions,
                                uint32_t macType)
{
    sCustomFileType custom;
    // The number is not checked against entries already present; with duplicates, FindCustom finds
    // the one added first.
    custom.m_nID = id;
    custom.m_csName = name;
    custom.m_csPCType = extensions;
    custom.m_nMacType = macType;
    custom.m_fWritable = 1;
    return m_aCustomTypes.Add(custom);
}

long gCFTypeList::SetDefaultEntry(int32_t entry)
{
    // The entry is taken as given, without a check that the list contains it.
    m_nDefaultEntry = entry;
    return 0;
}

long gCFTypeList::SetDefaultEntry(const gCString& name)
{
    const gCString cleaned = Cleaned(name);
    for (long k = 0; k < m_aFileTypes.GetSize(); ++k)
    {
        const int32_t type = m_aFileTypes[k];
        // Both sides are in cleaned form, so the name "JPG" also finds a format called "JPEG
        // image".
        if (!(GetTrimmedName(type) == cleaned))
            continue;
        sCustomFileType record;
        // A type whose record is not writable, such as one from the read list, is passed over and
        // the search goes on to a later type of the same name.
        if (GetFileInfoByFenwixOrOSType(type, record) == 0 && record.m_fWritable)
        {
            m_nDefaultEntry = type;
            return 0;
        }
    }
    // Custom entries are tried only when no type entry fits, and without a test of the writable
    // flag.
    for (long k = 0; k < m_aCustomTypes.GetSize(); ++k)
        if (Cleaned(m_aCustomTypes[k].m_csName) == cleaned)
        {
            m_nDefaultEntry = m_aCustomTypes[k].m_nID;
            return 0;
        }
    // A name that matches nothing leaves the default entry as it was and is not reported as a
    // failure.
    return 0;
}

// ---------------------------------------------------------------------------
// Lookups by list index

long gCFTypeList::GetImageFileDataFromListIndex(long index, sCustomFileType& record) const
{
    const long types = m_aFileTypes.GetSize();
    if (index < types)
    {
        // With no type entries this branch is entered only for a negative index.
        if (types == 0)
            return 2;
        const int32_t type = m_aFileTypes[index];
        if (type >= kOSImageRead)
        {
            const sCustomFileType* entry = OSEntry(type);
            if (!entry)
                return 2;
            record = *entry;
            return 0;
        }
        if (!IsRow(type, kFileTypeAllFiles, kFileTypeUnknown))
            return 2;
        DescribeRow(type, record);
        return 0;
    }
    // With 3 type entries and 2 custom ones, index 4 is custom entry 1, and index 5 is past the
    // end and answers 2.
    if (index - types < m_aCustomTypes.GetSize())
    {
        record = m_aCustomTypes[index - types];
        return 0;
    }
    return 2;
}

gCString gCFTypeList::GetNameFromIndex(long index) const
{
    sCustomFileType record;
    if (GetImageFileDataFromListIndex(index, record) == 0)
        return record.m_csName;
    const int32_t type = m_aFileTypes.IsEmpty() ? 0 : m_aFileTypes[index];
    return IsRow(type, kFileTypeAllFiles, kFileTypeUnknown) ? gCString(sFileName[type]) : gCString();
}

gCString gCFTypeList::GetPCTypeFromIndex(long index) const
{
    sCustomFileType record;
    if (GetImageFileDataFromListIndex(index, record) == 0)
        return record.m_csPCType;
    const int32_t type = m_aFileTypes.IsEmpty() ? 0 : m_aFileTypes[index];
    return IsRow(type, kFileTypeAllFiles, kFileTypeUnknown) ? gCString(sPCFileType[type])
                                                             : gCString();
}

uint32_t gCFTypeList::GetMacTypeFromIndex(long index) const
{
    sCustomFileType record;
    if (GetImageFileDataFromListIndex(index, record) == 0)
        return record.m_nMacType;
    const int32_t type = m_aFileTypes.IsEmpty() ? 0 : m_aFileTypes[index];
    return IsRow(type, kFileTypeAllFiles, kFileTypeUnknown) ? eMacFileType[type] : 0;
}

gCString gCFTypeList::GetMimeFromIndex(long index) const
{
    sCustomFileType record;
    if (GetImageFileDataFromListIndex(index, record) == 0)
        return record.m_csMime;
    // DescribeRow and AddCustomType set no MIME type, so the entries that carry one from here are
    // the platform's formats.
    return gCString();
}

int32_t gCFTypeList::GetFenwixTypeFromIndex(long index) const
{
    // Custom entries have no type number in this sense: their list indexes answer 0, though
    // GetEntryFromIndex would give their IDs.
    if (index >= m_aFileTypes.GetSize() || m_aFileTypes.IsEmpty())
        return 0;
    return m_aFileTypes[index];
}

// ---------------------------------------------------------------------------
// Lookups by custom index

int32_t gCFTypeList::GetCustomIDFromIndex(long index) const
{
    // The index in this group of lookups counts custom entries alone. A list index must have the
    // number of type entries taken off first.
    if (index >= m_aCustomTypes.GetSize() || m_aCustomTypes.IsEmpty())
        return 0;
    return m_aCustomTypes[index].m_nID;
}

gCString gCFTypeList::GetCustomNameFromIndex(long index) const
{
    if (index >= m_aCustomTypes.GetSize() || m_aCustomTypes.IsEmpty())
        return gCString();
    return m_aCustomTypes[index].m_csName;
}

gCString gCFTypeList::GetCustomPCTypeFromIndex(long index) const
{
    if (index >= m_aCustomTypes.GetSize() || m_aCustomTypes.IsEmpty())
        return gCString();
    return m_aCustomTypes[index].m_csPCType;
}

uint32_t gCFTypeList::GetCustomMacTypeFromIndex(long index) const
{
    if (index >= m_aCustomTypes.GetSize() || m_aCustomTypes.IsEmpty())
        return 0;
    return m_aCustomTypes[index].m_nMacType;
}

// ---------------------------------------------------------------------------
// Lookups by type number

long gCFTypeList::GetFileInfoByFenwixOrOSType(int32_t type, sCustomFileType& record)
{
    if (type >= kOSImageRead)
    {
        const sCustomFileType* entry = OSEntry(type);
        if (!entry)
            return 6;
        record = *entry;
        return 0;
    }
    // This range ends at kFileTypeAudioGroupEnd, whereas the lookups by list index go on to
    // kFileTypeUnknown. Callers that want the unknown row test for it themselves.
    if (!IsRow(type, kFileTypeAllFiles, kFileTypeAudioGroupEnd))
        return 6;
    DescribeRow(type, record);
    return 0;
}

long gCFTypeList::GetImageFileDataFromFenwixType(int32_t type, sCustomFileType& record) const
{
    // Turns the 6 of the shared lookup into 2, the code the list-index lookup also uses for
    // "nothing there".
    return GetFileInfoByFenwixOrOSType(type, record) == 0 ? 0 : 2;
}

long gCFTypeList::FindCustom(int32_t id) const
{
    // With duplicate IDs the first entry is found; -1 cannot be mistaken for a position.
    for (long k = 0; k < m_aCustomTypes.GetSize(); ++k)
        if (m_aCustomTypes[k].m_nID == id)
            return k;
    return -1;
}

uint32_t gCFTypeList::GetMacTypeFromFenwixType(int32_t type) const
{
    sCustomFileType record;
    if (GetFileInfoByFenwixOrOSType(type, record) == 0)
        return record.m_nMacType;
    if (type == kFileTypeUnknown)
        return eMacFileType[kFileTypeUnknown];
    // Custom entries come last, so one whose ID equals a table row or a platform type is hidden
    // behind it in this lookup.
    const long custom = FindCustom(type);
    return custom >= 0 ? m_aCustomTypes[custom].m_nMacType : 0;
}

gCString gCFTypeList::GetPCTypeFromFenwixType(int32_t type) const
{
    sCustomFileType record;
    if (GetFileInfoByFenwixOrOSType(type, record) == 0)
        return record.m_csPCType;
    if (type == kFileTypeUnknown)
        return gCString(sPCFileType[kFileTypeUnknown]);
    const long custom = FindCustom(type);
    return custom >= 0 ? m_aCustomTypes[custom].m_csPCType : gCString();
}

gCString gCFTypeList::GetNameFromFenwixType(int32_t type) const
{
    sCustomFileType record;
    if (GetFileInfoByFenwixOrOSType(type, record) == 0)
        return record.m_csName;
    return IsRow(type, kFileTypeAllFiles, kFileTypeUnknown) ? gCString(sFileName[type]) : gCString();
}

gCString gCFTypeList::GetTrimmedName(int32_t type) const
{
    gCString name;
    // Numbers below 1, which include the 0 used for "no type", have no name.
    if (type < 1)
        return name;
    if (type < kFileTypeUnknown)
        name = sFileName[type];
    else if (type < kOSImageRead)
    {
        // Numbers from kFileTypeUnknown up to kOSImageRead are treated as custom IDs. A custom
        // entry numbered below that gets the table's name instead of its own.
        const long custom = FindCustom(type);
        if (custom < 0)
            return name;
        name = m_aCustomTypes[custom].m_csName;
    }
    else
    {
        const sCustomFileType* entry = OSEntry(type);
        if (!entry)
            return name;
        name = entry->m_csName;
    }
    // The early returns above hand back an empty name, so only a name that was found gets cleaned.
    CleanFormatName(name);
    return name;
}

// ---------------------------------------------------------------------------
// Dialog positions: the type entries, then the custom entries, then all files.

int32_t gCFTypeList::GetEntryFromIndex(long position) const
{
    if (position < 0)
        return 0;
    const long types = m_aFileTypes.GetSize();
    if (position < types)
        return m_aFileTypes[position];
    if (position - types < m_aCustomTypes.GetSize())
        return m_aCustomTypes[position - types].m_nID;
    // With 3 type entries and 2 custom ones, position 5 is the all-files choice. Larger positions
    // answer the same, so the caller need not limit them.
    return kFileTypeAllFiles;
}

long gCFTypeList::GetIndexFromEntry(int32_t entry) const
{
    const long types = m_aFileTypes.GetSize();
    const long allFiles = types + m_aCustomTypes.GetSize();
    // Both 0 and -1 stand for the all-files choice, which sits right behind the last custom entry.
    if (entry == 0 || entry == -1)
        return allFiles;
    // Custom entries are searched before the type entries although they come later in the dialog,
    // so an ID present in both gives the custom position. With 3 type entries, custom entry 1 is
    // at position 4.
    const long custom = FindCustom(entry);
    if (custom >= 0)
        return types + custom;
    for (long k = 0; k < types; ++k)
        if (m_aFileTypes[k] == entry)
            return k;
    // Tested only after the loop, so that an all-files type listed among the entries answers its
    // own position.
    return entry == kFileTypeAllFiles ? allFiles : -1;
}

gCString gCFTypeList::GetExtensionFromIndex(long position, long oneExtension) const
{
    gCString extension;
    const long types = m_aFileTypes.GetSize();
    if (position < 0)
        return extension;
    if (position < types)
    {
        const int32_t type = m_aFileTypes[position];
        if (type >= kOSImageRead)
        {
            if (const sCustomFileType* entry = OSEntry(type))
                extension = entry->m_csPCType;
        }
        else if (IsRow(type, 0, kFileTypeNumTypesIndex))
            extension = sPCFileType[type];
    }
    else if (position - types < m_aCustomTypes.GetSize())
        extension = m_aCustomTypes[position - types].m_csPCType;
    // With the flag, ".JPG;.jpeg" is cut to ".JPG", lowered to ".jpg" and stripped to "jpg".
    // Without it the text comes back as stored, separators and dots included.
    if (oneExtension && !extension.IsEmpty())
    {
        // Lists are separated by ';' or ','.
        const long end = extension.FindOneOf(gCString(u";,"));
        if (end >= 0)
            extension = extension.GetLeft(end);
        extension.ToLower();
        extension = AfterFirstDot(extension);
    }
    return extension;
}

gCString gCFTypeList::GetExtensionFromDescription(const gCString&) const
{
    return gCString();
}

// ---------------------------------------------------------------------------
// Extension tests

namespace
{
long MatchesExtensionList(const gCString& list, gCString extension)
{
    // "png", ".png" and " *.PNG" all become "PNG" here, so callers may pass an extension in any of
    // these forms.
    extension.ToUpper();
    extension.Trim(gCString(kBlanks));
    extension = AfterFirstDot(extension);
    gCArray<gCString> pieces;
    list.SplitString(pieces, gCString(u";,"));
    // Whole pieces are compared, not parts of them: "TIF" does not match a list that holds only
    // "TIFF".
    for (long k = 0; k < pieces.GetSize(); ++k)
        if (AfterFirstDot(Upper(pieces[k])) == extension)
            return 1;
    return 0;
}
} // namespace

long gCFTypeList::MatchesPCTypeFromIndex(long index, gCString extension) const
{
    return MatchesExtensionList(GetPCTypeFromIndex(index), extension);
}

long gCFTypeList::MatchesPCTypeFromFenwixType(int32_t type, gCString extension) const
{
    return MatchesExtensionList(GetPCTypeFromFenwixType(type), extension);
}

long gCFTypeList::SupportsWriteAlphaFromFenwixType(int32_t type) const
{
    const gCString extensions = GetPCTypeFromFenwixType(type);
    // One matching extension is enough, so a format listed as ".tif;.tiff" passes through "TIF".
    for (const char16_t* transparent : sTransparentTypes)
        if (MatchesExtensionList(extensions, gCString(transparent)))
            return 1;
    return 0;
}

long gCFTypeList::SupportsWriteAlphaFromIndex(long index) const
{
    // Custom entries answer 0 whatever their extension; only type entries are tested for alpha.
    if (index >= m_aFileTypes.GetSize())
        return 0;
    return SupportsWriteAlphaFromFenwixType(GetFenwixTypeFromIndex(index));
}

// ---------------------------------------------------------------------------
// Name cleaning

void gCFTypeList::CleanFormatName(gCString& name)
{
    // Lowering comes first because the words and names compared below are all in lower case.
    name.ToLower();
    const long image = name.Find(gCString(u"image"));
    if (image >= 0)
    {
        // The word and all that follows it are cut, then the blank before it: "PNG Image" becomes
        // "png".
        name = name.GetLeft(image);
        name.Trim(gCString(kBlanks));
    }
    else if (name.Find(gCString(u"photoshop")) >= 0)
        name = u"psd";
    // These replacements run on the shortened name, so "JPG image" is first cut to "jpg" and then
    // becomes "jpeg", the same as "JPEG image".
    if (name == u"jpg")
        name = u"jpeg";
    else if (name == u"portable network graphics")
        name = u"png";
    else if (name == u"graphics interchange format")
        name = u"gif";
}

// ---------------------------------------------------------------------------
// Reference filters

namespace
{
// One accepted entry per extension of a list (one with an empty extension
// for an empty list).
long AddExtensions(gCArray<SAccepted>& accepted, SAccepted one, const gCString& extensions)
{
    gCArray<gCString> pieces;
    extensions.SplitString(pieces, gCString(u";,"));
    // Even without an extension the entry is kept, so that its Mac type can still match.
    if (pieces.IsEmpty())
        return accepted.Add(one);
    for (long p = 0; p < pieces.GetSize(); ++p)
    {
        // The same copy is reused for every piece, so all extensions of an entry share its
        // position and Mac type. Dots are kept: ".jpg;.jpeg" gives ".JPG" and ".JPEG".
        one.csExtension = Upper(pieces[p]);
        one.csExtension.Trim(gCString(kBlanks));
        if (long r = accepted.Add(one))
            return r;
    }
    return 0;
}

// What a list accepts: for a table row its extension and Mac type; for an
// operating-system format each of its extensions, and its Mac type only when
// it has a real one (every file here is "????", which would match them all);
// for a custom entry each extension of its list and its Mac type. Extensions
// are upper-cased.
long CollectAccepted(const gCFTypeList& list, gCArray<SAccepted>& accepted)
{
    const long types = list.m_aFileTypes.GetSize();
    for (long k = 0; k < types; ++k)
    {
        const int32_t type = list.m_aFileTypes[k];
        SAccepted one;
        one.nPosition = k;
        if (type >= gCFTypeList::kOSImageRead)
        {
            const sCustomFileType* entry = OSEntry(type);
            // A number past the end of its list accepts nothing, but it does not make the whole
            // collection fail.
            if (!entry)
                continue;
            one.nMacType = entry->m_nMacType;
            one.fHasMacType = entry->m_nMacType != 0 && entry->m_nMacType != kMacTypeUnknown;
            if (long r = AddExtensions(accepted, one, entry->m_csPCType))
                return r;
            continue;
        }
        else if (IsRow(type, 0, kFileTypeNumTypesIndex))
        {
            // A table row's text is taken whole, not split at separators as the other two kinds
            // are.
            one.csExtension = Upper(gCString(sPCFileType[type]));
            one.nMacType = eMacFileType[type];
            one.fHasMacType = 1;
        }
        else
            continue;
        if (long r = accepted.Add(one))
            return r;
    }
    for (long k = 0; k < list.m_aCustomTypes.GetSize(); ++k)
    {
        const sCustomFileType& custom = list.m_aCustomTypes[k];
        SAccepted one;
        // The type entries are counted in even when some were skipped above, so the result stays a
        // list index.
        one.nPosition = types + k;
        one.nMacType = custom.m_nMacType;
        one.fHasMacType = 1;
        if (long r = AddExtensions(accepted, one, custom.m_csPCType))
            return r;
    }
    return 0;
}
} // namespace

namespace
{
// The list index of the first accepted extension equal to the reference's,
// else of the first accepted Mac type equal to its; -1.
long PositionOf(const gCArray<SAccepted>& accepted, gCFRef* ref)
{
    // A null reference matches nothing, so CheckRefs treats it as rejected.
    if (!ref)
        return -1;
    const gCString extension = Upper(ref->TypeString());
    // All extensions are tried before any Mac type. If entry 0 fits only by Mac type and entry 2
    // by extension, the answer is 2.
    for (long k = 0; k < accepted.GetSize(); ++k)
        if (accepted[k].csExtension == extension)
            return accepted[k].nPosition;
    for (long k = 0; k < accepted.GetSize(); ++k)
        if (accepted[k].fHasMacType && accepted[k].nMacType == ref->m_nMacType)
            return accepted[k].nPosition;
    return -1;
}
} // namespace

long gCFTypeList::CheckRefs(gCArray<gCFRef*>& in, gCArray<gCFRef*>& out, long deleteRejected) const
{
    // A list without entries filters nothing: every reference is passed on, and none is deleted
    // even when deleteRejected is set.
    if (m_aFileTypes.IsEmpty() && m_aCustomTypes.IsEmpty())
        return out.Append(in);
    gCArray<SAccepted> accepted;
    if (long r = CollectAccepted(*this, accepted))
        return r;
    for (long k = 0; k < in.GetSize(); ++k)
    {
        gCFRef* ref = in[k];
        if (PositionOf(accepted, ref) >= 0)
        {
            if (long r = out.Add(ref))
                return r;
        }
        else if (deleteRejected)
            delete ref;
    }
    return 0;
}

long gCFTypeList::CheckRef(gCFRef* ref, long& accepted) const
{
    // Set before anything can fail, so an error return also leaves the answer at "not accepted".
    accepted = 0;
    if (m_aFileTypes.IsEmpty() && m_aCustomTypes.IsEmpty())
    {
        accepted = 1;
        return 0;
    }
    gCArray<SAccepted> collected;
    if (long r = CollectAccepted(*this, collected))
        return r;
    accepted = PositionOf(collected, ref) >= 0 ? 1 : 0;
    return 0;
}

long gCFTypeList::FindRefPos(gCFRef* ref) const
{
    gCArray<SAccepted> accepted;
    // Running out of memory answers -1, just as no match does. A list without entries also gives
    // -1 here, although CheckRef accepts everything for it.
    if (CollectAccepted(*this, accepted))
        return -1;
    return PositionOf(accepted, ref);
}

// ---------------------------------------------------------------------------
// The operating system's image formats

long gCFTypeList::InitOSImageTypeList()
{
    ClearOSImageTypeList();
    // Must come after ClearOSImageTypeList, which resets the flag.
    s_fOSImageTypesBuilt = true;
    CImageCodecService* codecs = CImageCodecService::Current();
    for (const CImageCodecService::SImageType& type : codecs->ReadableTypes())
    {
        const gCString extension = WithoutLeadingDot(type.csExtension);
        // A format lacking a description, MIME type or extension is left out, since the lookups by
        // name, MIME type and extension each need theirs.
        if (type.csDescription.IsEmpty() || type.csMime.IsEmpty() || extension.IsEmpty())
            continue;
        // PSD is served by the table row kFileTypePSD, which AddGroup adds itself; a platform
        // entry would list it twice.
        if (gCString::CompareStringsNoCase(extension, gCString(u"psd")) == 0)
            continue;
        sCustomFileType entry;
        // The number comes from the size of the list, not from the loop, so skipped formats leave
        // no gaps and OSEntry can work by position.
        entry.m_nID = kOSImageRead + int32_t(m_aOSImageReadList.GetSize());
        entry.m_csName = OSTypeName(type.csDescription);
        entry.m_csPCType = OSTypeExtensions(extension, type.aOtherExtensions);
        entry.m_csMime = type.csMime;
        // A missing code becomes kMacTypeUnknown, which CollectAccepted does not match on.
        entry.m_nMacType = type.nMacType ? type.nMacType : kMacTypeUnknown;
        // Keeps SetDefaultEntry from choosing an entry of the read list as a default.
        entry.m_fWritable = 0;
        if (long r = m_aOSImageReadList.Add(entry))
            return r;
    }
    // The platform gives no Mac type codes, so a writable format is not
    // required to have one (it would leave nothing writable).
    for (const CImageCodecService::SImageType& type : codecs->WritableTypes())
    {
        const gCString extension = WithoutLeadingDot(type.csExtension);
        if (type.csDescription.IsEmpty() || type.csMime.IsEmpty() || extension.IsEmpty())
            continue;
        // SGI is left out of writing only; the loop above still lets it be read.
        if (gCString::CompareStringsNoCase(extension, gCString(u"sgi")) == 0 ||
            gCString::CompareStringsNoCase(extension, gCString(u"psd")) == 0)
            continue;
        sCustomFileType entry;
        entry.m_nID = kOSImageWrite + int32_t(m_aOSImageWriteList.GetSize());
        entry.m_csName = OSTypeName(type.csDescription);
        entry.m_csPCType = OSTypeExtensions(extension, type.aOtherExtensions);
        entry.m_csMime = type.csMime;
        entry.m_nMacType = type.nMacType ? type.nMacType : kMacTypeUnknown;
        entry.m_fWritable = 1;
        if (long r = m_aOSImageWriteList.Add(entry))
            return r;
        for (long k = 0; k < m_aOSImageReadList.GetSize(); ++k)
        {
            const sCustomFileType& read = m_aOSImageReadList[k];
            // A format can be both read and written when the MIME types are equal, compared
            // exactly. Every read entry that fits adds one, so a written format may appear more
            // than once.
            if (!(read.m_csMime == entry.m_csMime))
                continue;
            // With equal Mac types the written description is used, else the read one, including
            // its writable flag. Either copy then needs a number of its own, from the third base.
            sCustomFileType both = read.m_nMacType == entry.m_nMacType ? entry : read;
            both.m_nID = kOSImageReadAndWrite + int32_t(m_aOSImageReadAndWriteList.GetSize());
            if (long r = m_aOSImageReadAndWriteList.Add(both))
                return r;
        }
    }
    return 0;
}

void gCFTypeList::ClearOSImageTypeList()
{
    m_aOSImageReadList.RemoveAll();
    m_aOSImageWriteList.RemoveAll();
    m_aOSImageReadAndWriteList.RemoveAll();
    // The next access through one of the list methods builds the lists again, which also brings
    // back formats removed by ExcludeOSWriteType.
    s_fOSImageTypesBuilt = false;
}

// Asking the platform for its formats loads every image plugin it has, which
// the launch need not wait for: the lists are made when first asked for.
void gCFTypeList::EnsureOSImageTypeList()
{
    if (s_fOSImageTypesBuilt)
        return;
    // Lists cut short by a lack of memory are not kept: the next use tries
    // again instead of offering part of the formats for good.
    if (InitOSImageTypeList() != 0)
        ClearOSImageTypeList();
}

gCArray<sCustomFileType>& gCFTypeList::OSImageReadList()
{
    // The list must be built before a reference to it is handed out; code outside the building
    // steps should come through this method rather than use the static member.
    EnsureOSImageTypeList();
    return m_aOSImageReadList;
}

gCArray<sCustomFileType>& gCFTypeList::OSImageWriteList()
{
    EnsureOSImageTypeList();
    return m_aOSImageWriteList;
}

gCArray<sCustomFileType>& gCFTypeList::OSImageReadAndWriteList()
{
    EnsureOSImageTypeList();
    return m_aOSImageReadAndWriteList;
}

void gCFTypeList::ExcludeOSWriteType(const gCString& name)
{
    // Cleaning lets "JPG" exclude a format named "JPEG image". The read list is not touched, so
    // files of an excluded format can still be opened.
    const gCString cleaned = Cleaned(name);
    RemoveFirstByName(OSImageWriteList(), kOSImageWrite, cleaned);
    RemoveFirstByName(OSImageReadAndWriteList(), kOSImageReadAndWrite, cleaned);
}

namespace
{
void CopyItem(const gCArray<sCustomFileType>& list, long position, sCustomFileType& record)
{
    // A position outside the list leaves the record as the caller had it and gives no sign of it,
    // so callers should check the list's size.
    if (position >= 0 && position < list.GetSize())
        record = list[position];
}
} // namespace

void gCFTypeList::GetImageReadListItem(long position, sCustomFileType& record)
{
    CopyItem(OSImageReadList(), position, record);
}

void gCFTypeList::GetImageWriteListItem(long position, sCustomFileType& record)
{
    CopyItem(OSImageWriteList(), position, record);
}

void gCFTypeList::GetImageReadAndWriteListItem(long position, sCustomFileType& record)
{
    CopyItem(OSImageReadAndWriteList(), position, record);
}

long gCFTypeList::GetImageReadListByMimeType(const gCString& mime, sCustomFileType& record)
{
    // MIME types are compared without regard to letter case, and the first match wins. With none,
    // the record is left unchanged.
    for (long k = 0; k < OSImageReadList().GetSize(); ++k)
        if (gCString::CompareStringsNoCase(OSImageReadList()[k].m_csMime, mime) == 0)
        {
            record = OSImageReadList()[k];
            return 0;
        }
    return 6;
}

long gCFTypeList::GetImageReadListByName(const gCString& name, sCustomFileType& record)
{
    // Names are descriptions with the word "image" in any letter case
    // ("PNG image", "Windows icon Image"), so the word is looked for so too.
    const gCString word(u"image");
    // A name holding the word must equal a whole description, letter case aside; there is no
    // second try with the shortened form. Without the word, "PNG" is compared with each
    // description cut before "image", so it finds "PNG image".
    if (Lower(name).Find(word) >= 0)
    {
        for (long k = 0; k < OSImageReadList().GetSize(); ++k)
            if (gCString::CompareStringsNoCase(OSImageReadList()[k].m_csName, name) == 0)
            {
                record = OSImageReadList()[k];
                return 0;
            }
        return 6;
    }
    for (long k = 0; k < OSImageReadList().GetSize(); ++k)
    {
        gCString shortened = OSImageReadList()[k].m_csName;
        const long at = Lower(shortened).Find(word);
        if (at >= 0)
        {
            // The position was found in the lower-cased copy but is applied to the original, which
            // relies on lower-casing keeping the length.
            shortened = shortened.GetLeft(at);
            shortened.Trim(gCString(kBlanks));
        }
        if (gCString::CompareStringsNoCase(shortened, name) == 0)
        {
            record = OSImageReadList()[k];
            return 0;
        }
    }
    return 6;
}

long gCFTypeList::GetImageWriteListByName(const gCString& name, sCustomFileType& record)
{
    // Unlike the read lookup, this one compares cleaned names, so other spellings are found too:
    // "jpg" finds "JPEG image".
    const gCString cleaned = Cleaned(name);
    for (long k = 0; k < OSImageWriteList().GetSize(); ++k)
        if (Cleaned(OSImageWriteList()[k].m_csName) == cleaned)
        {
            record = OSImageWriteList()[k];
            return 0;
        }
    // These two table rows are tried only after the platform's formats, which never include PSD.
    for (int32_t row : {int32_t(kFileTypeImageGroup), int32_t(kFileTypePSD)})
        if (Cleaned(gCString(sFileName[row])) == cleaned)
        {
            DescribeRow(row, record);
            return 0;
        }
    return 6;
}

int32_t gCFTypeList::GetImageWriteTypeIDByName(const gCString& name)
{
    sCustomFileType record;
    // Platform entries answer a number from the write base up, the two table rows their row
    // number, and 0 means that no format has the name.
    return GetImageWriteListByName(name, record) == 0 ? record.m_nID : 0;
}

int32_t gCFTypeList::GetImageReadTypeIDByExtension(const gCString& extension)
{
    const gCString wanted = LookupExtension(extension);
    // The platform's formats go before the table, so an extension known to both answers the
    // platform's number. The table search covers rows of every kind, not just images.
    if (const int32_t type = FindByExtension(OSImageReadList(), wanted))
        return type;
    return FindRowByExtension(wanted);
}

int32_t gCFTypeList::GetImageWriteTypeIDByExtension(const gCString& extension)
{
    const gCString wanted = LookupExtension(extension);
    if (const int32_t type = FindByExtension(OSImageWriteList(), wanted))
        return type;
    return FindRowByExtension(wanted);
}

long gCFTypeList::AddStandardImageReadType(const gCString& extension)
{
    // The number goes straight into the array, not through AddGroupOrType, which would take the
    // number of the list's first entry for the whole group.
    if (const int32_t type = FindByExtension(OSImageReadList(), LookupExtension(extension)))
        return m_aFileTypes.Add(type);
    // The table comparison uses the extension as given, so it must be written as in sPCFileType,
    // letter case aside.
    if (gCString::CompareStringsNoCase(extension, gCString(sPCFileType[kFileTypePSD])) == 0)
        return m_aFileTypes.Add(kFileTypePSD);
    if (gCString::CompareStringsNoCase(extension, gCString(sPCFileType[kFileTypePainting])) == 0)
        return m_aFileTypes.Add(kFileTypePainting);
    // An extension that nothing matches adds no entry and still answers 0; compare the list's size
    // to find out.
    return 0;
}

long gCFTypeList::AddStandardImageWriteType(const gCString& extension)
{
    if (const int32_t type = FindByExtension(OSImageWriteList(), LookupExtension(extension)))
        return m_aFileTypes.Add(type);
    // PSD is the only table type offered for writing; painting is accepted by the read method
    // alone.
    if (gCString::CompareStringsNoCase(extension, gCString(sPCFileType[kFileTypePSD])) == 0)
        return m_aFileTypes.Add(kFileTypePSD);
    return 0;
}

long gCFTypeList::AddStandardImageReadAndWriteType(const gCString& extension)
{
    // The number comes from the read-and-write list, so the stored type keeps pointing there and
    // not at the entry of the same format in the other two lists.
    if (const int32_t type =
            FindByExtension(OSImageReadAndWriteList(), LookupExtension(extension)))
        return m_aFileTypes.Add(type);
    if (gCString::CompareStringsNoCase(extension, gCString(sPCFileType[kFileTypePSD])) == 0)
        return m_aFileTypes.Add(kFileTypePSD);
    return 0;
}
