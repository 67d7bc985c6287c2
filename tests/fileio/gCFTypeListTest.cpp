/*
 * Exercises gCFTypeList, an ordered list of numbered file types followed by custom types, through
 * adding and expanding groups, lookups by type or list index, default selection and the filtering
 * of file references. Numbers from 0x10000 up stand for image formats of the operating system;
 * they come from a static list that all gCFTypeList objects share. InitOSImageTypeList() fills
 * that list from the installed codec service, so a test that needs formats installs its service
 * first, then clears and fills the list, and clears it again before the service goes away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHeadlessImageCodecService.h"
#include "CScopedService.h"
#include "FailingMemory.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace ftypelisttest
{
// Uses the stored length instead of searching for a terminating zero.
std::u16string U(const gCString& text)
{
    return std::u16string(text.c_str(), size_t(text.GetLength()));
}

// Copies the numbered entries in order, so that one comparison checks count, order and duplicates.
// Custom types are held apart and do not appear here.
std::vector<int32_t> Entries(const gCFTypeList& list)
{
    std::vector<int32_t> entries;
    for (long k = 0; k < list.m_aFileTypes.GetSize(); ++k)
        entries.push_back(list.m_aFileTypes[k]);
    return entries;
}

// The Mac type defaults to 0, meaning the format has none, as in
// AnOperatingSystemFormatWithoutMacTypeAcceptsByItsExtensionsOnly.
CImageCodecService::SImageType Format(const char16_t* description, const char16_t* mime,
                                      const char16_t* extension, uint32_t macType = 0)
{
    CImageCodecService::SImageType type;
    type.csDescription = description;
    type.csMime = mime;
    type.csExtension = extension;
    type.nMacType = macType;
    return type;
}

// Fills the operating system's lists from a fixed set of formats for the
// test's life: read PNG (0x10000), TIFF (0x10001); write PNG (0x20000),
// TIFF (0x20001); read-and-write PNG (0x30000), TIFF (0x30001).
class COSFormats
{
public:
    // The members are built before this body runs, so the service is already installed when the
    // list is filled. Clearing first keeps formats from an earlier test out of the numbering.
    COSFormats()
    {
        m_Codecs.SetImageTypes(
            {Format(u"PNG image", u"image/png", u"png"), Format(u"TIFF image", u"image/tiff", u"tiff")},
            {Format(u"PNG image", u"image/png", u"png"), Format(u"TIFF image", u"image/tiff", u"tiff")});
        gCFTypeList::ClearOSImageTypeList();
        EXPECT_EQ(0, gCFTypeList::InitOSImageTypeList());
    }
    // A destructor's body runs before its members are destroyed, so the shared list is emptied
    // while the service is still installed.
    ~COSFormats() { gCFTypeList::ClearOSImageTypeList(); }

private:
    // Must be declared before m_Install: members are destroyed in reverse order, so the service is
    // uninstalled before the object it points to is gone.
    CHeadlessImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_Install{&m_Codecs};
};

TEST(gCFTypeList, StartsEmptyAllowingOtherTypes)
{
    gCFTypeList list;
    EXPECT_EQ(list.GetTypeCount(), 0);
    EXPECT_EQ(list.GetCustomCount(), 0);
    EXPECT_EQ(list.m_nDefaultEntry, 0);
    EXPECT_EQ(list.m_fAllowOtherTypes, 1);
}

// 0x20000 is both the first write format and the number of the whole write group, and
// AddListType() reads it as the group: both formats and then the PSD, type 9. Group 22 gives 23,
// type 1 is taken as it is, and 26 ends the list.
TEST(gCFTypeList, AddListTypeExpandsGroupsAndStopsAtTheTerminator)
{
    COSFormats formats;
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(0x20000, 22, 1, 26));
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{0x20000, 0x20001, 9, 23, 1}));

    gCFTypeList plain;
    // The 12 after the terminator is not taken.
    ASSERT_EQ(0, plain.AddListType(kFileTypeTextGroup, 9, 26, 12));
    EXPECT_EQ(Entries(plain), (std::vector<int32_t>{15, 16, 9}));
    // Without a terminator every number given is taken, and no more.
    gCFTypeList unended;
    // The count comes from the arguments themselves, and they may differ in type, here a long and
    // an enumerator.
    ASSERT_EQ(0, unended.AddListType(12L, kFileTypeAudioGroup));
    EXPECT_EQ(Entries(unended), (std::vector<int32_t>{12, 23}));
}

TEST(gCFTypeList, WithoutOperatingSystemFormatsTheWriteGroupIsThePsdAlone)
{
    // The list is shared by all tests, so it is emptied here explicitly; what remains of the write
    // group is the framework's own type 9.
    gCFTypeList::ClearOSImageTypeList();
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(0x20000, 22, 1, 26));
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{9, 23, 1}));
}

TEST(gCFTypeList, SetDefaultListAppendsTheGroupsMembers)
{
    COSFormats formats;
    // The read group also holds 12, which the write and read-and-write groups lack.
    struct
    {
        int32_t group;
        std::vector<int32_t> members;
    } cases[] = {
        {8, {9}},
        {11, {12}},
        {14, {15, 16}},
        {18, {19, 20}},
        {22, {23}},
        {0x10000, {0x10000, 0x10001, 9, 12}},
        {0x20000, {0x20000, 0x20001, 9}},
        {0x30000, {0x30000, 0x30001, 9}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "group " << c.group);
        // SetDefaultList() appends, so a list kept across rows would still hold the members of the
        // groups before.
        gCFTypeList list;
        EXPECT_EQ(list.SetDefaultList(c.group), 0) << c.group;
        EXPECT_EQ(Entries(list), c.members) << c.group;
    }
    // Single types such as 9, a single format such as 0x10001 and the terminator 26 are not
    // groups: the answer is 6 and nothing is added.
    for (int32_t notAGroup : {0, 1, 9, 10, 25, 26, 0x10001, -1})
    {
        gCFTypeList list;
        EXPECT_EQ(list.SetDefaultList(notAGroup), 6) << notAGroup;
        EXPECT_EQ(list.GetTypeCount(), 0) << notAGroup;
    }
    gCFTypeList list;
    // AddListType() does take the plain type 9 that SetDefaultList() refuses.
    ASSERT_EQ(0, list.AddListType(9));
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{9}));
}

TEST(gCFTypeList, AddListTypeAtInsertsAGroupInOrder)
{
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9, 12));
    // The group's members go in at 1 and 2 in their own order, and 12 moves from 1 to 3.
    ASSERT_EQ(0, list.AddListTypeAt(kFileTypeTextGroup, 1));
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{9, 15, 16, 12}));
    // A position past the end appends, and a negative one inserts at the front; neither is an
    // error.
    ASSERT_EQ(0, list.AddListTypeAt(23, 99));
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{9, 15, 16, 12, 23}));
    ASSERT_EQ(0, list.AddListTypeAt(19, -3));
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{19, 9, 15, 16, 12, 23}));
}

TEST(gCFTypeList, TableRowsDescribeTheFrameworksTypes)
{
    // Mac types hold one character per byte, so 0x2E574156 is ".WAV" with its dot. Row 24 is only
    // a marker, but it still answers, with an empty extension and Mac type 0.
    struct
    {
        int32_t row;
        const char16_t* name;
        const char16_t* extension;
        uint32_t macType;
    } cases[] = {
        {1, u"All Files (*.*)", u".*", MakeMacType("????")},
        {9, u"Photoshop PSD (*.psd)", u".psd", MakeMacType("8BPS")},
        {12, u"Pigmora Painting (*.ptg)", u".ptg", MakeMacType("QKTG")},
        {16, u"Header File (*.h)", u".h", MakeMacType("TEXT")},
        {19, u"Fenwix Res File (*.grf)", u".grf", 0x47524553u},
        {20, u"Fenwix Res Script (*.txt)", u".txt", MakeMacType("TEXT")},
        {23, u"WAV Audio (*.wav)", u".wav", 0x2E574156u},
        {24, u"Last Audio File Flag.", u"", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "row " << c.row);
        sCustomFileType record;
        // Set beforehand to show that a table row fills the other fields and leaves the MIME type
        // alone, so a record used again keeps its old one.
        record.m_csMime = u"kept";
        ASSERT_EQ(gCFTypeList::GetFileInfoByFenwixOrOSType(c.row, record), 0) << c.row;
        EXPECT_EQ(record.m_nID, c.row);
        EXPECT_EQ(U(record.m_csName), c.name);
        EXPECT_EQ(U(record.m_csPCType), c.extension);
        EXPECT_EQ(record.m_nMacType, c.macType) << c.row;
        EXPECT_EQ(record.m_fWritable, 1);
        EXPECT_EQ(U(record.m_csMime), u"kept");
    }
    sCustomFileType record;
    // 0 and 25 are refused although they lie next to rows that answer; the valid rows end at 24.
    for (int32_t none : {0, 25, 26, 100, -5, 0x10000})
        EXPECT_EQ(gCFTypeList::GetFileInfoByFenwixOrOSType(none, record), 6) << none;
}

TEST(gCFTypeList, TheUnknownTypeHasANameAndMacTypeButNoDescription)
{
    gCFTypeList list;
    sCustomFileType record;
    // The record lookup fails with 2 for type 25, while the name and Mac type lookups still answer
    // for it, so they cannot rest on that record alone.
    EXPECT_EQ(list.GetImageFileDataFromFenwixType(25, record), 2);
    EXPECT_EQ(U(list.GetNameFromFenwixType(25)), u"Unknown File Type.");
    EXPECT_EQ(list.GetMacTypeFromFenwixType(25), kMacTypeUnknown);
    EXPECT_EQ(U(list.GetPCTypeFromFenwixType(25)), u"");
    EXPECT_EQ(U(list.GetNameFromFenwixType(300)), u"");
}

TEST(gCFTypeList, CustomTypesAnswerByID)
{
    gCFTypeList list;
    ASSERT_EQ(0, list.AddCustomType(300, gCString(u"Brush Set Image"), gCString(u".brs;.brx"), MakeMacType("BRSH")));
    EXPECT_EQ(list.GetMacTypeFromFenwixType(300), MakeMacType("BRSH"));
    EXPECT_EQ(U(list.GetPCTypeFromFenwixType(300)), u".brs;.brx");
    // An ID that is not in the list gives 0 and not kMacTypeUnknown.
    EXPECT_EQ(list.GetMacTypeFromFenwixType(301), 0u);
    // The name is put in lower case and loses its closing " image": "Brush Set Image" becomes
    // "brush set".
    EXPECT_EQ(U(list.GetTrimmedName(300)), u"brush set");
    EXPECT_EQ(U(list.GetTrimmedName(301)), u"");
    EXPECT_EQ(list.GetCustomIDFromIndex(0), 300);
    // A negative index counts as 0, while one past the end finds nothing. In an empty list even -1
    // gives 0, because there is no first entry to use.
    EXPECT_EQ(list.GetCustomIDFromIndex(-1), 300);
    EXPECT_EQ(list.GetCustomIDFromIndex(1), 0);
    EXPECT_EQ(U(list.GetCustomNameFromIndex(1)), u"");
    EXPECT_EQ(U(list.GetCustomPCTypeFromIndex(0)), u".brs;.brx");
    EXPECT_EQ(list.GetCustomMacTypeFromIndex(5), 0u);
    gCFTypeList none;
    EXPECT_EQ(none.GetCustomIDFromIndex(-1), 0);
}

TEST(gCFTypeList, TrimmedNames)
{
    COSFormats formats;
    gCFTypeList list;
    // The PSD's name is cut down to "psd", but the painting's is only put in lower case and keeps
    // its pattern. Group 8, type 25 and numbers outside the table give empty text.
    EXPECT_EQ(U(list.GetTrimmedName(9)), u"psd");
    EXPECT_EQ(U(list.GetTrimmedName(12)), u"pigmora painting (*.ptg)");
    EXPECT_EQ(U(list.GetTrimmedName(8)), u"");
    EXPECT_EQ(U(list.GetTrimmedName(0)), u"");
    EXPECT_EQ(U(list.GetTrimmedName(-3)), u"");
    EXPECT_EQ(U(list.GetTrimmedName(25)), u"");
    EXPECT_EQ(U(list.GetTrimmedName(0x20001)), u"tiff");
    // Two write formats are loaded, 0x20000 and 0x20001, so this number is one past the last.
    EXPECT_EQ(U(list.GetTrimmedName(0x20002)), u"");
}

TEST(gCFTypeList, CleanFormatName)
{
    // A closing " image" is dropped and long names become short ones, so "JPG Image" and "jpg"
    // both end as "jpeg". Outer blanks are not trimmed in general: " tiff " keeps both of its
    // spaces, while "\tPNG image " still comes out as "png". The marker name "Image Files Flag."
    // becomes empty.
    struct
    {
        const char16_t* name;
        const char16_t* cleaned;
    } cases[] = {
        {u"JPEG 2000 image", u"jpeg 2000"},
        {u"jpg", u"jpeg"},
        {u"JPG Image", u"jpeg"},
        {u"Portable Network Graphics", u"png"},
        {u"Graphics Interchange Format", u"gif"},
        {u"tiff", u"tiff"},
        {u" tiff ", u" tiff "},
        {u"\tPNG image ", u"png"},
        {u"Image Files Flag.", u""},
        {u"Photoshop PSD (*.psd)", u"psd"},
        {u"photoshop document", u"psd"},
        {u"", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.name)));
        gCString name(c.name);
        // Changes the string in place, so each row works on its own copy.
        gCFTypeList::CleanFormatName(name);
        EXPECT_EQ(U(name), c.cleaned) << std::string(gCString(c.name).Ascii());
    }
}

TEST(gCFTypeList, DefaultEntryByName)
{
    // All three spellings clean to "psd", the cleaned name of type 9. That type is second in the
    // list, so simply picking the first entry would not pass.
    for (const char16_t* name : {u"Photoshop PSD (*.psd)", u"PSD", u"photoshop document"})
    {
        gCFTypeList list;
        ASSERT_EQ(0, list.AddListType(12, 9));
        ASSERT_EQ(0, list.SetDefaultEntry(gCString(name)));
        EXPECT_EQ(list.m_nDefaultEntry, 9) << std::string(gCString(name).Ascii());
    }
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9));
    // The overload for numbers stores 12 although the list holds only 9; it does not check
    // membership.
    ASSERT_EQ(0, list.SetDefaultEntry(12));
    // A name that matches nothing still answers 0 and leaves the default at 12, so the return
    // value does not tell whether an entry was found.
    EXPECT_EQ(list.SetDefaultEntry(gCString(u"Nothing like it")), 0);
    EXPECT_EQ(list.m_nDefaultEntry, 12);

    // A format the system only reads is passed over for the one it writes.
    COSFormats formats;
    gCFTypeList images;
    // Expands to 0x10000, 0x10001, 9, 12, 0x20000, 0x20001, 9. The name PNG fits the first entry
    // too, but that one is for reading only, so the default becomes 0x20000.
    ASSERT_EQ(0, images.AddListType(0x10000, 0x20000));
    ASSERT_EQ(0, images.SetDefaultEntry(gCString(u"PNG")));
    EXPECT_EQ(images.m_nDefaultEntry, 0x20000);

    gCFTypeList custom;
    ASSERT_EQ(0, custom.AddListType(9));
    ASSERT_EQ(0, custom.AddCustomType(400, gCString(u"Brush Set"), gCString(u".brs"), 0));
    // Custom types are searched as well, with cases ignored, and the default then holds the custom
    // type's ID.
    ASSERT_EQ(0, custom.SetDefaultEntry(gCString(u"brush set")));
    EXPECT_EQ(custom.m_nDefaultEntry, 400);
}

TEST(gCFTypeList, LookupsByListIndexFallBackToTheLastTypeEntry)
{
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9, 12));
    EXPECT_EQ(U(list.GetNameFromIndex(0)), u"Photoshop PSD (*.psd)");
    // Negative indexes use the first entry, and indexes past the end the last one, here 12.
    EXPECT_EQ(U(list.GetNameFromIndex(-4)), u"Photoshop PSD (*.psd)");
    EXPECT_EQ(U(list.GetNameFromIndex(2)), u"Pigmora Painting (*.ptg)");
    EXPECT_EQ(U(list.GetPCTypeFromIndex(7)), u".ptg");
    EXPECT_EQ(list.GetMacTypeFromIndex(7), MakeMacType("QKTG"));
    EXPECT_EQ(U(list.GetMimeFromIndex(7)), u"");
    EXPECT_EQ(list.GetFenwixTypeFromIndex(1), 12);
    // The type number does not fall back past the end as names, extensions and Mac types do, and
    // the record lookup at the same index fails with 2. Only the negative index still means the
    // first entry.
    EXPECT_EQ(list.GetFenwixTypeFromIndex(2), 0);
    EXPECT_EQ(list.GetFenwixTypeFromIndex(-1), 9);
    sCustomFileType record;
    EXPECT_EQ(list.GetImageFileDataFromListIndex(2, record), 2);

    gCFTypeList empty;
    // With no entries there is nothing to fall back to, so the answers are empty or 0.
    EXPECT_EQ(U(empty.GetNameFromIndex(0)), u"");
    EXPECT_EQ(U(empty.GetNameFromIndex(-1)), u"");
    EXPECT_EQ(empty.GetMacTypeFromIndex(0), 0u);
    EXPECT_EQ(empty.GetFenwixTypeFromIndex(-1), 0);

    // A number without a description: the table gives nothing either.
    gCFTypeList odd;
    ASSERT_EQ(0, odd.AddListType(9));
    // Put straight into the array, because AddListType() would take 26 as its terminator and add
    // nothing.
    ASSERT_EQ(0, odd.m_aFileTypes.Add(26));
    EXPECT_EQ(odd.GetImageFileDataFromListIndex(0, record), 0);
    EXPECT_EQ(odd.GetImageFileDataFromListIndex(1, record), 2);
    EXPECT_EQ(U(odd.GetNameFromIndex(1)), u"");
}

TEST(gCFTypeList, CustomEntriesFollowTheTypeEntries)
{
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9));
    ASSERT_EQ(0, list.AddCustomType(500, gCString(u"Brushes"), gCString(u".brs"), MakeMacType("BRSH")));
    sCustomFileType record;
    // Indexes run on from the numbered entries: with one of those, index 1 is the first custom
    // type.
    ASSERT_EQ(list.GetImageFileDataFromListIndex(1, record), 0);
    EXPECT_EQ(record.m_nID, 500);
    EXPECT_EQ(U(list.GetNameFromIndex(1)), u"Brushes");
    EXPECT_EQ(list.GetEntryFromIndex(1), 500);
    // One past the last custom type stands for type 1, all files, and entry 0 leads back to that
    // same position.
    EXPECT_EQ(list.GetEntryFromIndex(2), 1);
    EXPECT_EQ(list.GetIndexFromEntry(500), 1);
    EXPECT_EQ(list.GetIndexFromEntry(0), 2);
    EXPECT_EQ(U(list.GetExtensionFromIndex(1, 1)), u"brs");
    EXPECT_EQ(list.SupportsWriteAlphaFromIndex(1), 0);
}

TEST(gCFTypeList, DialogPositions)
{
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9, 12));
    EXPECT_EQ(list.GetEntryFromIndex(0), 9);
    EXPECT_EQ(list.GetEntryFromIndex(1), 12);
    // Two entries fill positions 0 and 1, and every position from 2 on answers type 1. Negative
    // positions give 0.
    EXPECT_EQ(list.GetEntryFromIndex(2), 1);
    EXPECT_EQ(list.GetEntryFromIndex(9), 1);
    EXPECT_EQ(list.GetEntryFromIndex(-1), 0);
    // 0, -1 and 1 all mean all files, one past the last entry. A type that is simply missing, such
    // as 23, gives -1.
    EXPECT_EQ(list.GetIndexFromEntry(0), 2);
    EXPECT_EQ(list.GetIndexFromEntry(-1), 2);
    EXPECT_EQ(list.GetIndexFromEntry(1), 2);
    EXPECT_EQ(list.GetIndexFromEntry(12), 1);
    EXPECT_EQ(list.GetIndexFromEntry(23), -1);
    // Type 1 now is an entry of its own at index 2, so the answer is the same as before.
    ASSERT_EQ(0, list.AddListType(1));
    EXPECT_EQ(list.GetIndexFromEntry(1), 2);
}

TEST(gCFTypeList, ExtensionFromIndex)
{
    COSFormats formats;
    gCFTypeList list;
    // 0x20009 is accepted into the list although no such format is loaded; its extension is then
    // empty at index 2. The custom types follow at 4 and 5.
    ASSERT_EQ(0, list.AddListType(9, 0x20001, 0x20009, 1));
    ASSERT_EQ(0, list.AddCustomType(600, gCString(u"Photo"), gCString(u".JPG;.jpeg"), 0));
    ASSERT_EQ(0, list.AddCustomType(601, gCString(u"Photo"), gCString(u".jpg,.jpeg"), 0));
    EXPECT_EQ(U(list.GetExtensionFromIndex(0, 0)), u".psd");
    EXPECT_EQ(U(list.GetExtensionFromIndex(0, 1)), u"psd");
    EXPECT_EQ(U(list.GetExtensionFromIndex(1, 1)), u"tiff");
    EXPECT_EQ(U(list.GetExtensionFromIndex(2, 1)), u"");
    // Only the dot is removed from ".*", so the all-files entry gives "*".
    EXPECT_EQ(U(list.GetExtensionFromIndex(3, 1)), u"*");
    EXPECT_EQ(U(list.GetExtensionFromIndex(4, 0)), u".JPG;.jpeg");
    // With the second argument 1 the first extension is cut out, without its dot and in lower
    // case; with 0 the stored text comes back whole. Both ';' and ',' separate extensions.
    EXPECT_EQ(U(list.GetExtensionFromIndex(4, 1)), u"jpg");
    EXPECT_EQ(U(list.GetExtensionFromIndex(5, 1)), u"jpg");
    EXPECT_EQ(U(list.GetExtensionFromIndex(6, 1)), u"");
    EXPECT_EQ(U(list.GetExtensionFromIndex(-1, 1)), u"");
    EXPECT_EQ(U(list.GetExtensionFromDescription(gCString(u"PNG image"))), u"");
}

TEST(gCFTypeList, ExtensionMatching)
{
    COSFormats formats;
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9, 0x20001));
    // Case, line ends, blanks and whatever precedes the dot are ignored, but the extension has to
    // match in full: "ps" is not "psd", and "tif" is not "tiff". Empty text matches nothing, not
    // even group 8, which has no extension itself.
    struct
    {
        int32_t type;
        const char16_t* extension;
        long matches;
    } cases[] = {
        {9, u".PsD", 1}, {9, u"psd", 1},  {9, u"x.psd", 1}, {9, u" psd\r\n", 1}, {9, u"ps", 0},
        {9, u"", 0},     {8, u"", 0},     {8, u".psd", 0},  {0x20001, u"TIFF", 1}, {0x20001, u"tif", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.MatchesPCTypeFromFenwixType(c.type, gCString(c.extension)), c.matches)
            << c.type << " " << std::string(gCString(c.extension).Ascii());
    EXPECT_EQ(list.MatchesPCTypeFromIndex(1, gCString(u".tiff")), 1);
    gCFTypeList custom;
    ASSERT_EQ(0, custom.AddCustomType(700, gCString(u"Photo"), gCString(u".jpg;.JPEG"), 0));
    // Later extensions in a custom type's text count as well as the first.
    EXPECT_EQ(custom.MatchesPCTypeFromIndex(0, gCString(u"jpeg")), 1);
}

TEST(gCFTypeList, WriteAlphaByExtension)
{
    gCFTypeList::ClearOSImageTypeList();
    CHeadlessImageCodecService codecs;
    // A set of its own, because two write formats must share a description and differ only in
    // extension: "tiff" answers 0 and "tif" answers 1, so the extension decides.
    codecs.SetImageTypes({}, {Format(u"PNG image", u"image/png", u"png"),
                              Format(u"TIFF image", u"image/tiff", u"tiff"),
                              Format(u"TIFF image", u"image/tiff", u"tif")});
    CScopedService<CImageCodecService> install(&codecs);
    ASSERT_EQ(0, gCFTypeList::InitOSImageTypeList());
    gCFTypeList list;
    // 0x20000 alone would be the whole write group.
    ASSERT_EQ(0, list.AddListType(12, 0x20001, 0x20002));
    // Answers by type alone; 9 is not in this list.
    EXPECT_EQ(list.SupportsWriteAlphaFromFenwixType(9), 1);
    EXPECT_EQ(list.SupportsWriteAlphaFromFenwixType(12), 0);
    EXPECT_EQ(list.SupportsWriteAlphaFromFenwixType(0x20000), 1);
    EXPECT_EQ(list.SupportsWriteAlphaFromFenwixType(0x20001), 0);
    EXPECT_EQ(list.SupportsWriteAlphaFromFenwixType(0x20002), 1);
    EXPECT_EQ(list.SupportsWriteAlphaFromIndex(0), 0);
    EXPECT_EQ(list.SupportsWriteAlphaFromIndex(1), 0);
    EXPECT_EQ(list.SupportsWriteAlphaFromIndex(2), 1);
    // Index 3 is past the last entry and gives 0; it does not fall back to the "tif" entry before
    // it.
    EXPECT_EQ(list.SupportsWriteAlphaFromIndex(3), 0);
    gCFTypeList::ClearOSImageTypeList();
}

TEST(gCFTypeList, CopyCopiesAndClearAllKeepsTheDefault)
{
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9, 12));
    ASSERT_EQ(0, list.AddCustomType(800, gCString(u"Brushes"), gCString(u".brs"), 0));
    ASSERT_EQ(0, list.SetDefaultEntry(12));
    list.m_fAllowOtherTypes = 0;
    gCFTypeList copy;
    // An entry that must disappear, since Copy() replaces what the list held.
    ASSERT_EQ(0, copy.AddListType(23));
    ASSERT_EQ(0, copy.Copy(list));
    EXPECT_EQ(Entries(copy), (std::vector<int32_t>{9, 12}));
    EXPECT_EQ(copy.GetCustomIDFromIndex(0), 800);
    EXPECT_EQ(copy.m_nDefaultEntry, 12);
    EXPECT_EQ(copy.m_fAllowOtherTypes, 0);
    // Copying a list onto itself must not empty it before it is read.
    EXPECT_EQ(0, copy.Copy(copy));
    EXPECT_EQ(copy.GetTypeCount(), 2);
    copy.ClearAll();
    EXPECT_EQ(copy.GetTypeCount(), 0);
    // ClearAll() gives the array's memory back as well, but the default entry and the flag stay,
    // so a list that is filled again still has the old default.
    EXPECT_EQ(copy.m_aFileTypes.GetCapacity(), 0);
    EXPECT_EQ(copy.GetCustomCount(), 0);
    EXPECT_EQ(copy.m_nDefaultEntry, 12);
    EXPECT_EQ(copy.m_fAllowOtherTypes, 0);
    EXPECT_EQ(list.GetTypeCount(), 2);
}

// The caller owns the new reference, unless a filter that deletes what it rejects gets it first.
gCFRef* Ref(const char16_t* path, uint32_t macType = kMacTypeUnknown)
{
    auto* ref = new gCFRef(gCString(path));
    ref->m_nMacType = macType;
    return ref;
}

TEST(gCFTypeList, ReferenceFiltersKeepWhatTheListAccepts)
{
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9, 12));
    // Accepted references keep their input order and their addresses: the PSD, the painting, then
    // c.bin, whose extension fits nothing but whose Mac type "8BPS" is that of type 9.
    gCArray<gCFRef*> in, out;
    gCFRef* psd = Ref(u"/p/a.PSD");
    gCFRef* ptg = Ref(u"/p/b.ptg");
    gCFRef* byMacType = Ref(u"/p/c.bin", MakeMacType("8BPS"));
    ASSERT_EQ(0, in.Add(Ref(u"/p/d.txt")));
    ASSERT_EQ(0, in.Add(psd));
    ASSERT_EQ(0, in.Add(Ref(u"/p/noextension")));
    ASSERT_EQ(0, in.Add(ptg));
    ASSERT_EQ(0, in.Add(byMacType));
    // The rejected ones are deleted (the sanitizer build sees a leak or a
    // double delete).
    EXPECT_EQ(list.CheckRefs(in, out, 1), 0);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[0], psd);
    EXPECT_EQ(out[1], ptg);
    EXPECT_EQ(out[2], byMacType);

    // Starts at neither 0 nor 1, so that a result left unwritten would show.
    long accepted = -1;
    EXPECT_EQ(list.CheckRef(psd, accepted), 0);
    EXPECT_EQ(accepted, 1);
    gCFRef text(gCString(u"/p/d.txt"));
    EXPECT_EQ(list.CheckRef(&text, accepted), 0);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(list.FindRefPos(ptg), 1);
    // Matched by Mac type to type 9, which is at position 0.
    EXPECT_EQ(list.FindRefPos(byMacType), 0);
    EXPECT_EQ(list.FindRefPos(&text), -1);

    // An empty list accepts everything.
    gCFTypeList empty;
    gCArray<gCFRef*> all;
    // Nothing is rejected, so nothing is deleted, and both arrays now hold the same three
    // pointers. Only one of them may be used to delete them.
    EXPECT_EQ(empty.CheckRefs(out, all, 1), 0);
    EXPECT_EQ(all.GetSize(), 3);
    EXPECT_EQ(empty.CheckRef(&text, accepted), 0);
    EXPECT_EQ(accepted, 1);
    // An empty list accepts the reference yet has no position for it, so -1 from FindRefPos() does
    // not by itself mean refused.
    EXPECT_EQ(empty.FindRefPos(&text), -1);
    for (long k = 0; k < out.GetSize(); ++k)
        delete out[k];
}

TEST(gCFTypeList, ReferenceFiltersReadEveryExtensionOfACustomType)
{
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9));
    // The blank after the semicolon is deliberate: the second extension must be found without it.
    // Position 1 is this custom type, after the single numbered entry.
    ASSERT_EQ(0, list.AddCustomType(900, gCString(u"Photo"), gCString(u".jpg; .jpeg"), MakeMacType("JPEG")));
    gCFRef upper(gCString(u"/p/x.JPEG"));
    gCFRef lower(gCString(u"/p/x.jpg"));
    gCFRef other(gCString(u"/p/x.png"));
    EXPECT_EQ(list.FindRefPos(&upper), 1);
    EXPECT_EQ(list.FindRefPos(&lower), 1);
    EXPECT_EQ(list.FindRefPos(&other), -1);
    long accepted = 0;
    ASSERT_EQ(0, list.CheckRef(&upper, accepted));
    EXPECT_EQ(accepted, 1);
}

TEST(gCFTypeList, AnOperatingSystemFormatWithoutMacTypeAcceptsByItsExtensionsOnly)
{
    CHeadlessImageCodecService codecs;
    // The format's main extension is "jpg"; "jpeg" is only among its other extensions, and the
    // reference below uses that one.
    CImageCodecService::SImageType jpeg = Format(u"JPEG image", u"image/jpeg", u"jpg");
    jpeg.aOtherExtensions = {gCString(u"jpeg")};
    codecs.SetImageTypes({}, {Format(u"PNG image", u"image/png", u"png"), jpeg});
    CScopedService<CImageCodecService> install(&codecs);
    gCFTypeList::ClearOSImageTypeList();
    ASSERT_EQ(0, gCFTypeList::InitOSImageTypeList());
    gCFTypeList list;
    // 0x20000 expands to the whole group, so the entries are 0x20000, 0x20001, 9 and again
    // 0x20001. The JPEG is found at its first place, 1.
    ASSERT_EQ(0, list.AddListType(0x20000, 0x20001));
    gCFRef png(gCString(u"/p/x.png"));
    gCFRef jpegNamed(gCString(u"/p/x.JPEG"));
    gCFRef text(gCString(u"/p/x.txt"));
    EXPECT_EQ(list.FindRefPos(&png), 0);
    EXPECT_EQ(list.FindRefPos(&jpegNamed), 1);
    // Every file's Mac type is "????" here; that must not make it a PNG.
    EXPECT_EQ(list.FindRefPos(&text), -1);
    gCFTypeList::ClearOSImageTypeList();
}

TEST(gCFTypeList, AppendsAndCopiesThatCannotGrowTheListAnswer5)
{
    gCFTypeList list;
    ASSERT_EQ(0, list.AddListType(9)); // the first entry fills the list exactly
    gCFTypeList source;
    ASSERT_EQ(0, source.AddListType(9, 12));
    gCFTypeList copy;
    {
        // Allocation fails only inside this block, so the lists can be filled before it and
        // checked after it.
        CFailingMemory failing;
        // The group has two members, and neither may stay behind when the list cannot grow; the
        // same goes for the 12 and 23 in the next call.
        EXPECT_EQ(list.AddListType(kFileTypeTextGroup), 5);
        EXPECT_EQ(list.AddListType(12, 23), 5);
        EXPECT_EQ(list.AddListTypeAt(23, 0), 5);
        EXPECT_EQ(copy.Copy(source), 5);
    }
    EXPECT_EQ(Entries(list), (std::vector<int32_t>{9}));
    // The failed copy leaves its target empty, without a partial set of entries.
    EXPECT_EQ(copy.GetTypeCount(), 0);
}

} // namespace ftypelisttest
