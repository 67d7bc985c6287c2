/*
 * Feeds known formats to a headless codec service and checks the three static lists that
 * gCFTypeList derives from them: readable, writable, and both. An entry's number is its list's
 * base, 0x10000, 0x20000 or 0x30000, plus its position, and lookups by extension, MIME type, name
 * or number rely on that. Small numbers such as 9 and 12 come from a built-in table that is
 * consulted besides the lists. As the lists are static and outlive a test, each test installs its
 * service first, then clears the lists, and leaves building them to an explicit call or to the
 * first lookup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHeadlessImageCodecService.h"
#include "CScopedService.h"
#include "gCFTypeList.h"
#include "gCString.h"

// The operating system's image formats as type lists, built from a fixed set
// of formats that the headless codec service offers.
// Named, so that its helpers never meet another file's in a unity build.
namespace osimagetypestest
{
std::u16string U(const gCString& text)
{
    return std::u16string(text.c_str(), size_t(text.GetLength()));
}

// Describes one format as the platform would report it. A Mac type left at 0 is expected in the
// lists as kMacTypeUnknown.
CImageCodecService::SImageType Format(const char16_t* description, const char16_t* mime,
                                      const char16_t* extension, uint32_t macType = 0,
                                      std::vector<const char16_t*> others = {})
{
    CImageCodecService::SImageType type;
    type.csDescription = description;
    type.csMime = mime;
    type.csExtension = extension;
    type.nMacType = macType;
    for (const char16_t* other : others)
        type.aOtherExtensions.push_back(gCString(other));
    return type;
}

// One expected entry, in list order. The extension is the stored form: with dots, and with several
// joined by semicolons.
struct SExpected
{
    int32_t id;
    const char16_t* name;
    const char16_t* extension;
    const char16_t* mime;
    uint32_t macType;
    int32_t writable;
};

void ExpectList(const gCArray<sCustomFileType>& list, const std::vector<SExpected>& expected)
{
    // A wrong size must end the comparison here, or the loop would index past the end of the list.
    // The assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(list.GetSize(), long(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k)
    {
        const sCustomFileType& entry = list[long(k)];
        EXPECT_EQ(entry.m_nID, expected[k].id) << k;
        EXPECT_EQ(U(entry.m_csName), expected[k].name) << k;
        EXPECT_EQ(U(entry.m_csPCType), expected[k].extension) << k;
        EXPECT_EQ(U(entry.m_csMime), expected[k].mime) << k;
        EXPECT_EQ(entry.m_nMacType, expected[k].macType) << k;
        EXPECT_EQ(entry.m_fWritable, expected[k].writable) << k;
    }
}

constexpr uint32_t kUnknown = kMacTypeUnknown;

// Members are built in order of declaration and destroyed in reverse, so m_Install, which points
// at m_Codecs, has to stay below it.
class OSImageTypes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first set is what can be read, the second what can be written. Between them they
        // hold the awkward cases: a missing extension, description or MIME type, extensions with
        // and without a dot, two formats sharing a MIME type, and repeated or empty extra
        // extensions.
        m_Codecs.SetImageTypes(
            {
                Format(u"PNG image", u"image/png", u"png"),
                Format(u"Windows bitmap", u"image/bmp", u".bmp"),
                Format(u"Photoshop image", u"image/vnd.adobe.photoshop", u"PSD"),
                Format(u"No extension", u"image/x-none", u""),
                Format(u"", u"image/x-nodescription", u"nd"),
                Format(u"No MIME image", u"", u"nm"),
                Format(u"Camera raw image", u"image/x-raw", u"raw"),
                Format(u"Camera raw image (Nikon)", u"image/x-raw", u"nef"),
                Format(u"JPEG image", u"image/jpeg", u"jpg", 0, {u"jpeg", u"JPG", u".jpe", u""}),
                Format(u"SGI image", u"image/sgi", u"sgi"),
            },
            {
                Format(u"PNG image", u"image/png", u"png"),
                Format(u"SGI image", u"image/sgi", u"SGI"),
                Format(u"Photoshop image", u"image/vnd.adobe.photoshop", u"psd"),
                Format(u"JPEG image", u"image/jpeg", u"jpg", MakeMacType("JPEG")),
                Format(u"Camera raw image", u"image/x-raw", u"raw"),
                Format(u"GIF", u"image/gif", u"gif"),
            });
        // Clearing comes first so that lists built under another service cannot pass for these.
        gCFTypeList::ClearOSImageTypeList();
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
    }
    // Without this, a later test would find lists made from formats whose service no longer
    // exists.
    void TearDown() override { gCFTypeList::ClearOSImageTypeList(); }

    CHeadlessImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_Install{&m_Codecs};
};

// Ten formats are offered and four dropped: the PSD and the three lacking an extension, a
// description or a MIME type. Numbers are given after the dropping, so they run from 0x10000 to
// 0x10005 without gaps. " Image" is added to a name that does not contain the word, in whatever
// case: "Windows bitmap" gets it, "Camera raw image (Nikon)" does not. JPEG's extras lose the
// empty one and "JPG", which repeats "jpg".
TEST_F(OSImageTypes, TheReadListSkipsIncompleteFormatsAndThePsd)
{
    ExpectList(gCFTypeList::m_aOSImageReadList,
               {
                   {0x10000, u"PNG image", u".png", u"image/png", kUnknown, 0},
                   {0x10001, u"Windows bitmap Image", u".bmp", u"image/bmp", kUnknown, 0},
                   {0x10002, u"Camera raw image", u".raw", u"image/x-raw", kUnknown, 0},
                   {0x10003, u"Camera raw image (Nikon)", u".nef", u"image/x-raw", kUnknown, 0},
                   {0x10004, u"JPEG image", u".jpg;.jpeg;.jpe", u"image/jpeg", kUnknown, 0},
                   {0x10005, u"SGI image", u".sgi", u"image/sgi", kUnknown, 0},
               });
}

// Four of six formats remain. SGI is recognised although its extension comes in capitals here, and
// a format without a Mac type is still kept.
TEST_F(OSImageTypes, TheWriteListSkipsSgiAndPsdAndNeedsNoMacType)
{
    ExpectList(gCFTypeList::m_aOSImageWriteList,
               {
                   {0x20000, u"PNG image", u".png", u"image/png", kUnknown, 1},
                   {0x20001, u"JPEG image", u".jpg", u"image/jpeg", MakeMacType("JPEG"), 1},
                   {0x20002, u"Camera raw image", u".raw", u"image/x-raw", kUnknown, 1},
                   {0x20003, u"GIF Image", u".gif", u"image/gif", kUnknown, 1},
               });
}

// The order is that of the write list, which is why JPEG precedes the raw type. Windows bitmap and
// SGI have no write entry and GIF has no read entry, so none of them appears.
TEST_F(OSImageTypes, TheReadAndWriteListPairsFormatsByMimeType)
{
    // PNG: equal Mac types, the write entry. JPEG: the Mac types differ, so
    // the read entry (not writable). The raw type: two readers of one MIME
    // type give two entries with consecutive numbers.
    ExpectList(gCFTypeList::m_aOSImageReadAndWriteList,
               {
                   {0x30000, u"PNG image", u".png", u"image/png", kUnknown, 1},
                   {0x30001, u"JPEG image", u".jpg;.jpeg;.jpe", u"image/jpeg", kUnknown, 0},
                   {0x30002, u"Camera raw image", u".raw", u"image/x-raw", kUnknown, 1},
                   {0x30003, u"Camera raw image", u".raw", u"image/x-raw", kUnknown, 1},
               });
}

// The platform's list is asked first, and then the built-in table. An extension may be given bare,
// with a dot, as a pattern or as part of a file name, in either case. Read and write can disagree:
// "x.JPEG" finds the read entry through its second extension, but the write entry knows .jpg alone
// and gives 0, the answer for no match.
TEST_F(OSImageTypes, LookupsByExtensionFallBackToTheTable)
{
    struct
    {
        const char16_t* extension;
        int32_t read;
        int32_t write;
    } cases[] = {
        {u".PNG", 0x10000, 0x20000}, {u"x.bmp", 0x10001, 0},  {u"*.NEF", 0x10003, 0},
        {u"jpg", 0x10004, 0x20001},  {u"x.JPEG", 0x10004, 0}, {u"jpe", 0x10004, 0},
        {u".psd", 9, 9},             {u".ptg", 12, 12},
        {u".wav", 23, 23},           {u".txt", 15, 15},       {u"*", 1, 1},
        {u"", 0, 0},                 {u".sgi", 0x10005, 0},   {u".xyz", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.extension)));
        EXPECT_EQ(gCFTypeList::GetImageReadTypeIDByExtension(gCString(c.extension)), c.read)
            << std::string(gCString(c.extension).Ascii());
        EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByExtension(gCString(c.extension)), c.write)
            << std::string(gCString(c.extension).Ascii());
    }
}

// MIME types are compared without regard to case, and of two entries sharing one the first is
// returned: image/x-raw gives 0x10002, not the Nikon entry 0x10003.
TEST_F(OSImageTypes, LookupsByMimeTypeAndName)
{
    sCustomFileType record;
    EXPECT_EQ(gCFTypeList::GetImageReadListByMimeType(gCString(u"IMAGE/PNG"), record), 0);
    EXPECT_EQ(record.m_nID, 0x10000);
    EXPECT_EQ(gCFTypeList::GetImageReadListByMimeType(gCString(u"image/x-raw"), record), 0);
    EXPECT_EQ(record.m_nID, 0x10002);
    // This type was offered, but its format was left out of the list for want of an extension.
    EXPECT_EQ(gCFTypeList::GetImageReadListByMimeType(gCString(u"image/x-none"), record), 6);

    // A name matches in full, with the word "image" at its end optional and case ignored. So
    // "camera raw" finds "Camera raw image", whereas the mere beginning "Windows" and the overlong
    // "PNG Image file" find nothing.
    struct
    {
        const char16_t* name;
        int32_t id;
    } reads[] = {
        {u"PNG", 0x10000},
        {u"Windows bitmap", 0x10001},
        {u"windows BITMAP image", 0x10001},
        {u"Camera raw image (Nikon)", 0x10003},
        {u"camera raw", 0x10002},
        {u"Windows", 0},
        {u"PNG Image file", 0},
    };
    for (const auto& c : reads)
    {
        // A new record for every name, so that a failed lookup shows the untouched number 0 and
        // not the previous find.
        sCustomFileType found;
        EXPECT_EQ(gCFTypeList::GetImageReadListByName(gCString(c.name), found), c.id ? 0 : 6)
            << std::string(gCString(c.name).Ascii());
        EXPECT_EQ(found.m_nID, c.id) << std::string(gCString(c.name).Ascii());
    }

    // Writing also accepts names that are not in the list, such as the long form of PNG or plain
    // "jpg". "Photoshop" leads to the table's entry 9, since the write list leaves that format
    // out.
    struct
    {
        const char16_t* name;
        int32_t id;
    } writes[] = {
        {u"Portable Network Graphics", 0x20000},
        {u"jpg", 0x20001},
        {u"JPEG Image", 0x20001},
        {u"gif", 0x20003},
        {u"Graphics Interchange Format", 0x20003},
        {u"Photoshop", 9},
        {u"bmp", 0},
    };
    for (const auto& c : writes)
        EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByName(gCString(c.name)), c.id)
            << std::string(gCString(c.name).Ascii());

    sCustomFileType psd;
    // The table's entry fills in the number, extension, Mac type and writable flag, but not the
    // MIME type. A caller reusing a record would keep the old MIME type, as the check for "kept"
    // below shows.
    psd.m_csMime = u"kept";
    ASSERT_EQ(gCFTypeList::GetImageWriteListByName(gCString(u"photoshop document"), psd), 0);
    EXPECT_EQ(psd.m_nID, 9);
    EXPECT_EQ(U(psd.m_csPCType), u".psd");
    EXPECT_EQ(psd.m_nMacType, MakeMacType("8BPS"));
    EXPECT_EQ(psd.m_fWritable, 1);
    EXPECT_EQ(U(psd.m_csMime), u"kept");
    EXPECT_EQ(gCFTypeList::GetImageWriteListByName(gCString(u"bmp"), psd), 6);
}

// These getters report no failure: a position outside the list just leaves the record unchanged.
// Callers therefore have to check the range, or preset the record.
TEST_F(OSImageTypes, ListItemsByPositionLeaveTheRecordAloneOutside)
{
    sCustomFileType record;
    gCFTypeList::GetImageWriteListItem(3, record);
    EXPECT_EQ(record.m_nID, 0x20003);
    // The read list has positions 0 to 5 and the combined list 0 to 3, so 6, -1 and 4 each miss by
    // one, and the record still holds the entry fetched before.
    gCFTypeList::GetImageReadListItem(6, record);
    gCFTypeList::GetImageReadListItem(-1, record);
    gCFTypeList::GetImageReadAndWriteListItem(4, record);
    EXPECT_EQ(record.m_nID, 0x20003);
    gCFTypeList::GetImageReadAndWriteListItem(1, record);
    EXPECT_EQ(record.m_nID, 0x30001);
    gCFTypeList::GetImageReadListItem(5, record);
    EXPECT_EQ(record.m_nID, 0x10005);

    sCustomFileType byNumber;
    EXPECT_EQ(gCFTypeList::GetFileInfoByFenwixOrOSType(0x30003, byNumber), 0);
    EXPECT_EQ(byNumber.m_nID, 0x30003);
    // Unlike the getters by position, the lookup by number answers 6 when it finds nothing: one
    // past the end of the combined list, one past the end of the read list, and a number far
    // beyond the three ranges.
    EXPECT_EQ(gCFTypeList::GetFileInfoByFenwixOrOSType(0x30004, byNumber), 6);
    EXPECT_EQ(gCFTypeList::GetFileInfoByFenwixOrOSType(0x10006, byNumber), 6);
    EXPECT_EQ(gCFTypeList::GetFileInfoByFenwixOrOSType(0x7FFFFFFF, byNumber), 6);
}

// Eight calls leave five entries. A number already present is not added again, yet the call still
// returns 0: the second psd, and .ptg for reading and for both, since the table gives it the
// number 12 each time. "raw" takes the first of the two combined entries, 0x30002.
TEST_F(OSImageTypes, AddingStandardTypesByExtension)
{
    gCFTypeList list;
    EXPECT_EQ(list.AddStandardImageWriteType(gCString(u"PNG")), 0);
    EXPECT_EQ(list.AddStandardImageWriteType(gCString(u".PSD")), 0);
    EXPECT_EQ(list.AddStandardImageWriteType(gCString(u"psd")), 0);
    EXPECT_EQ(list.AddStandardImageWriteType(gCString(u".ptg")), 0);
    EXPECT_EQ(list.AddStandardImageReadType(gCString(u".ptg")), 0);
    EXPECT_EQ(list.AddStandardImageReadType(gCString(u"x.nef")), 0);
    EXPECT_EQ(list.AddStandardImageReadAndWriteType(gCString(u"raw")), 0);
    EXPECT_EQ(list.AddStandardImageReadAndWriteType(gCString(u".ptg")), 0);
    ASSERT_EQ(list.GetTypeCount(), 5);
    const int32_t expected[] = {0x20000, 9, 12, 0x10003, 0x30002};
    for (long k = 0; k < 5; ++k)
        EXPECT_EQ(list.m_aFileTypes[k], expected[k]) << k;
}

// Passing the base number of the read list selects the whole group. The six platform formats come
// first, followed by 9 and 12 from the table, which makes eight.
TEST_F(OSImageTypes, TheReadGroupEndsWithThePsdAndThePainting)
{
    gCFTypeList list;
    EXPECT_EQ(list.SetDefaultList(0x10000), 0);
    ASSERT_EQ(list.GetTypeCount(), 8);
    for (long k = 0; k < 6; ++k)
        EXPECT_EQ(list.m_aFileTypes[k], 0x10000 + k);
    EXPECT_EQ(list.m_aFileTypes[6], 9);
    EXPECT_EQ(list.m_aFileTypes[7], 12);
    EXPECT_EQ(U(list.GetNameFromIndex(1)), u"Windows bitmap Image");
    // Index 4 is JPEG with its three extensions. The first is returned, here without its dot,
    // while matching also accepts the others and ignores case.
    EXPECT_EQ(U(list.GetExtensionFromIndex(4, 1)), u"jpg");
    EXPECT_EQ(list.MatchesPCTypeFromIndex(4, gCString(u"JPEG")), 1);
    EXPECT_EQ(U(list.GetMimeFromIndex(1)), u"image/bmp");
    EXPECT_EQ(list.GetMacTypeFromIndex(1), kUnknown);
}

// Taking out an entry renumbers those behind it, in the write list and the combined list alike. A
// number is resolved through its position, so a gap would lead to the wrong entry. It also means
// that a number saved before an exclusion may name another format afterwards: 0x20002 was the raw
// type and is now GIF.
TEST_F(OSImageTypes, ExcludingAWriteTypeKeepsNumbersAndPositionsInStep)
{
    gCFTypeList::ExcludeOSWriteType(gCString(u"jpg"));
    ExpectList(gCFTypeList::m_aOSImageWriteList,
               {
                   {0x20000, u"PNG image", u".png", u"image/png", kUnknown, 1},
                   {0x20001, u"Camera raw image", u".raw", u"image/x-raw", kUnknown, 1},
                   {0x20002, u"GIF Image", u".gif", u"image/gif", kUnknown, 1},
               });
    ExpectList(gCFTypeList::m_aOSImageReadAndWriteList,
               {
                   {0x30000, u"PNG image", u".png", u"image/png", kUnknown, 1},
                   {0x30001, u"Camera raw image", u".raw", u"image/x-raw", kUnknown, 1},
                   {0x30002, u"Camera raw image", u".raw", u"image/x-raw", kUnknown, 1},
               });
    sCustomFileType record;
    ASSERT_EQ(gCFTypeList::GetFileInfoByFenwixOrOSType(0x20002, record), 0);
    EXPECT_EQ(record.m_nID, 0x20002);
    EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByExtension(gCString(u"gif")), 0x20002);
    EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByExtension(gCString(u"jpg")), 0);
    // Only the first entry of that name leaves each list.
    gCFTypeList::ExcludeOSWriteType(gCString(u"Camera raw image"));
    // The write list goes from three entries to two. The combined list had the raw type twice and
    // keeps one of them.
    EXPECT_EQ(gCFTypeList::m_aOSImageWriteList.GetSize(), 2);
    EXPECT_EQ(gCFTypeList::m_aOSImageReadAndWriteList.GetSize(), 2);
}

// An empty platform list is no error: building it returns 0. The table goes on answering for .psd,
// .ptg and .wav, but PNG is known through the platform alone and so is not found.
TEST(OSImageTypesNone, WithNoFormatsTheListsStayEmptyAndTheTableStillAnswers)
{
    CHeadlessImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    gCFTypeList::ClearOSImageTypeList();
    EXPECT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
    EXPECT_EQ(gCFTypeList::m_aOSImageReadList.GetSize(), 0);
    EXPECT_EQ(gCFTypeList::m_aOSImageWriteList.GetSize(), 0);
    EXPECT_EQ(gCFTypeList::m_aOSImageReadAndWriteList.GetSize(), 0);
    EXPECT_EQ(gCFTypeList::GetImageReadTypeIDByExtension(gCString(u".psd")), 9);
    EXPECT_EQ(gCFTypeList::GetImageReadTypeIDByExtension(gCString(u".ptg")), 12);
    EXPECT_EQ(gCFTypeList::GetImageReadTypeIDByExtension(gCString(u".wav")), 23);
    EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByExtension(gCString(u".png")), 0);
    sCustomFileType record;
    EXPECT_EQ(gCFTypeList::GetImageReadListByMimeType(gCString(u"image/png"), record), 6);
    EXPECT_EQ(gCFTypeList::GetImageReadListByName(gCString(u"PNG"), record), 6);
    EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByName(gCString(u"PNG")), 0);
    EXPECT_EQ(gCFTypeList::GetFileInfoByFenwixOrOSType(0x10000, record), 6);
    gCFTypeList list;
    // The call returns 0 although nothing was added, whereas the same extension adds 9 when the
    // platform offers formats. Success here does not mean that the list grew.
    EXPECT_EQ(list.AddStandardImageWriteType(gCString(u"psd")), 0);
    EXPECT_EQ(list.GetTypeCount(), 0);
}
TEST(OSImageTypesOnFirstUse, TheListsAreBuiltWhenFirstWantedOnceAndAfreshAfterAClear)
{
    // Asks the platform how often it is asked.
    class CCountingCodecs : public CHeadlessImageCodecService
    {
    public:
        // Counting the requests for readable types is enough, because one build fills all three
        // lists.
        std::vector<SImageType> ReadableTypes() override
        {
            ++m_nAsked;
            return CHeadlessImageCodecService::ReadableTypes();
        }
        int m_nAsked = 0;
    };
    CCountingCodecs codecs;
    const auto png = Format(u"PNG image", u"image/png", u"png");
    const auto gif = Format(u"GIF", u"image/gif", u"gif");
    codecs.SetImageTypes({png}, {png, gif});
    CScopedService<CImageCodecService> install(&codecs);
    // Clearing only empties the lists. Reading a static list directly does not build it either, so
    // code that does so before any lookup sees no entries.
    gCFTypeList::ClearOSImageTypeList();
    EXPECT_EQ(codecs.m_nAsked, 0);
    EXPECT_EQ(gCFTypeList::m_aOSImageWriteList.GetSize(), 0) << "nothing was asked for yet";

    // This lookup in the write list triggers the build. The read lookup after it finds its list
    // ready, which is why the count is 1 and not 2.
    EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByExtension(gCString(u"gif")), 0x20001);
    sCustomFileType record;
    EXPECT_EQ(gCFTypeList::GetImageReadListByMimeType(gCString(u"image/png"), record), 0);
    EXPECT_EQ(record.m_nID, 0x10000);
    EXPECT_EQ(codecs.m_nAsked, 1) << "built once for every later question";

    // Cleared, the lists follow the platform's formats as they are now.
    codecs.SetImageTypes({png}, {png});
    gCFTypeList::ClearOSImageTypeList();
    EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByExtension(gCString(u"gif")), 0);
    EXPECT_EQ(codecs.m_nAsked, 2);

    // An exclusion before any use is not undone by the building.
    codecs.SetImageTypes({png}, {png, gif});
    gCFTypeList::ClearOSImageTypeList();
    // The exclusion has to build the lists itself before removing anything. If it worked on the
    // empty lists, the lookup below would build them and bring PNG back. With PNG gone, GIF moves
    // up to 0x20000.
    gCFTypeList::ExcludeOSWriteType(gCString(u"PNG image"));
    EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByExtension(gCString(u"png")), 0);
    EXPECT_EQ(gCFTypeList::GetImageWriteTypeIDByExtension(gCString(u"gif")), 0x20000);

    // Building again replaces the lists rather than adding to them.
    ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
    // Two builds in a row still give one readable, two writable and one combined entry. The two
    // writable ones include PNG again: an exclusion lasts until the next build and must then be
    // repeated.
    ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
    EXPECT_EQ(gCFTypeList::m_aOSImageReadList.GetSize(), 1);
    EXPECT_EQ(gCFTypeList::m_aOSImageWriteList.GetSize(), 2);
    EXPECT_EQ(gCFTypeList::m_aOSImageReadAndWriteList.GetSize(), 1);
    gCFTypeList::ClearOSImageTypeList();
}
} // namespace osimagetypestest
