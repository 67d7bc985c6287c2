// The file kinds' dialogs with the headless dialog service, and the
// remembered folders and save types they keep in the preferences.
#include "FileKindsTestSupport.h"

#include <cstring>

#include "CDialogService.h"
#include "CHeadlessDialogService.h"
#include "CHeadlessImageCodecService.h"
#include "CImageCodecService.h"
#include "CQK3FileExportType.h"
#include "CQK3FileLocation.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace filekindstest
{
namespace
{
using Bytes = std::vector<uint8_t>;

// The order in which these types are listed matters: a type's place in the list is its offset from
// the kOSImage... bases.
CImageCodecService::SImageType ImageType(const char16_t* description, const char16_t* mime,
                                         const char16_t* extension, std::vector<gCString> others)
{
    CImageCodecService::SImageType type;
    type.csDescription = description;
    type.csMime = mime;
    type.csExtension = extension;
    type.aOtherExtensions = std::move(others);
    return type;
}

// Writes the low byte first whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00
// 00.
void Put(Bytes& out, uint64_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back(uint8_t(value >> (8 * k)));
}

// A sub-record {tag, length, payload}; the length may be given wrong.
Bytes Record(int32_t tag, const Bytes& payload, int64_t length = -2)
{
    // The length counts the payload without the 12 bytes of tag and length. -2 stands for the true
    // size, so -1 and -5 stay free to be written as damaged lengths.
    Bytes out;
    Put(out, uint32_t(tag), 4);
    Put(out, uint64_t(length == -2 ? int64_t(payload.size()) : length), 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Int32(int32_t value)
{
    Bytes out;
    Put(out, uint32_t(value), 4);
    return out;
}

// A string record's payload as the writers make it on a memory stream.
Bytes PathText(const std::u16string& text)
{
    Bytes out;
    // Each UTF-16 unit takes two bytes, and the line end and a closing zero unit are part of the
    // payload: "/x" makes 4 units and the zero, 10 bytes.
    for (char16_t unit : text + u"\r\n")
        Put(out, unit, 2);
    Put(out, 0, 2);
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The outer tag 0 marks a remembered folder. Inside it the tags start afresh: 0 holds the kind and
// 1 the path.
Bytes Folder(uint32_t kind, const std::u16string& path)
{
    return Record(0, Cat({Record(0, Int32(int32_t(kind))), Record(1, PathText(path))}));
}

// The outer tag 1 marks a remembered save type. Its payload is two sub-records of 12 + 4 bytes
// each, 32 in all.
Bytes SaveType(uint32_t kind, int32_t type)
{
    return Record(1, Cat({Record(0, Int32(int32_t(kind))), Record(1, Int32(type))}));
}

// Copies from the start of the memory block, not from the stream's position, so it can be used
// right after writing.
Bytes Contents(gCMemFile& file)
{
    const int64_t n = file.Length();
    if (n <= 0)
        return {};
    return Bytes(file.GetBlock()->m_pData, file.GetBlock()->m_pData + n);
}

// An ASSERT that fails here leaves only this helper; the calling test is marked as failed but runs
// on.
void Load(gCMemFile& file, const Bytes& bytes)
{
    if (!bytes.empty())
    {
        ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    // Writing leaves the position at the end, so without the rewind a reader would find nothing.
    ASSERT_EQ(file.Rewind(), 0);
}

// Lets folders be compared whether or not they end in a slash; the size check keeps the root "/"
// from becoming empty.
std::string WithoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

class CFileDialogsTest : public CFileKindsTest
{
protected:
    void SetUp() override
    {
        CFileKindsTest::SetUp();
        fs::create_directories(Documents());
        const std::vector<CImageCodecService::SImageType> types = {
            ImageType(u"PNG Image", u"image/png", u"png", {}),
            ImageType(u"JPEG Image", u"image/jpeg", u"jpg", {gCString(u"jpeg")}),
            ImageType(u"TIFF Image", u"image/tiff", u"tif", {gCString(u"tiff")}),
        };
        // The codec double gets its types before InitOSImageTypeList builds the shared list, and
        // the manager is set up last. PNG, JPEG and TIFF thereby have the offsets 0, 1 and 2.
        m_Codecs.SetImageTypes(types, types);
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        ASSERT_EQ(m_Manager.SetupManager(), 0);
    }
    void TearDown() override
    {
        // The type list is static and outlives the fixture, so it is cleared here to keep this
        // test's types out of the next one.
        gCFTypeList::ClearOSImageTypeList();
        CFileKindsTest::TearDown();
    }

    // The type popup of the last dialog: the items' titles.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const CDialogService::SFileType& type : m_Dialogs.Shown().back().aTypes)
            titles.push_back(Utf8(type.csTitle));
        return titles;
    }
    // Answers "none" when the selected index lies outside the list, as it must for kinds whose
    // dialog lists no types.
    std::string Selected() const
    {
        const CDialogService::SFileRequest& shown = m_Dialogs.Shown().back();
        const long k = shown.nSelectedType;
        return k >= 0 && k < long(shown.aTypes.size()) ? Utf8(shown.aTypes[size_t(k)].csTitle) : "none";
    }
    std::string Started() const { return WithoutSlash(Utf8(m_Dialogs.Shown().back().csFolder)); }
    // A folder of the test's, made.
    std::string Made(const std::string& name) const
    {
        const std::string path = m_Root + "/" + name;
        fs::create_directories(path);
        return path;
    }
    // Keeps two cases apart: "nothing" means no entry for the kind, while "no folder" means an
    // entry whose folder is null, as a blank path in a record leaves it.
    std::string Remembered(uint32_t kind) const
    {
        const long k = m_Manager.LocationIndexByID(kind);
        if (k < 0)
            return "nothing";
        const gCFolderRef* folder = m_Manager.m_aFileLocations[k]->FolderRef();
        return folder ? WithoutSlash(Utf8(folder->Reference())) : "no folder";
    }
    long SavedType(uint32_t kind) const
    {
        const CQK3FileExportType* type = m_Manager.ExportTypeForID(kind);
        // -100 means no entry at all; it differs from -1, which a record can hold as a save type
        // of none.
        return type ? type->m_nFileType : -100;
    }

    // Members are destroyed in reverse order, so the manager goes first and each installer goes
    // before the double it points to. Keep each double declared ahead of its installer.
    CHeadlessDialogService m_Dialogs;
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CHeadlessImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    M m_Manager;
};

// TIFF is third in the list given in SetUp, hence the offset 2; reordering that list changes what
// this constant means.
constexpr int32_t kTiff = gCFTypeList::kOSImageReadAndWrite + 2;
} // namespace

TEST_F(CFileDialogsTest, EachKindsDialogListsItsTypes)
{
    const std::vector<std::string> images = {"PNG Image", "JPEG Image", "TIFF Image", "Photoshop PSD (*.psd)"};
    std::vector<std::string> opened = images;
    // Opening offers two more entries than saving, the painting format and the entry for all
    // images, and that last one is preselected.
    opened.insert(opened.end(), {"Pigmora Painting (*.ptg)", "All Image Files."});
    const struct
    {
        uint32_t kind;
        long load;
        std::vector<std::string> titles;
        std::string selected;
        // The expected fAllowOtherTypes. It is not simply the load flag: opening scripts expects
        // 0, while opening paintings expects 1.
        long others;
    } cases[] = {
        {M::kScripts, 1, {"Script Type"}, "Script Type", 0},
        {M::kImages, 0, images, "JPEG Image", 0},
        {M::kImages, 1, opened, "All Image Files.", 1},
        {M::kStencils, 0, images, "PNG Image", 0},
        {M::kStencils, 1, opened, "All Image Files.", 1},
        {M::kPaintings, 1, {"Painting Type"}, "Painting Type", 1},
        {M::kPaintings, 0, {"Painting Type"}, "Painting Type", 0},
        {M::kGradients, 0, {"Gradient A", "Gradient B"}, "Gradient B", 0},
        {M::kFilterPlugins, 1, {}, "none", 1},
        {M::kFilterPlugins, 0, {}, "none", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.kind << " load " << c.load);
        // Cancelling gives the answer 2 and leaves nothing remembered, so no case changes the
        // preselected type of a later one.
        m_Dialogs.QueueCancel();
        gCFRef ref;
        EXPECT_EQ(m_Manager.GetFileReferenceForID(c.kind, c.load, &ref, gCString(), 0), 2);
        ASSERT_FALSE(m_Dialogs.Shown().empty());
        EXPECT_EQ(Titles(), c.titles);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(m_Dialogs.Shown().back().fAllowOtherTypes, c.others);
        EXPECT_EQ(m_Dialogs.Shown().back().eKind, c.load ? CDialogService::kOpenFile : CDialogService::kSaveFile);
    }
}

TEST_F(CFileDialogsTest, AStencilSavedInAnotherTypeStartsThereNextTime)
{
    const std::string chosen = Made("chosen");
    // The 2 picks the third popup entry, TIFF. The typed name has no extension, so it gets the
    // type's main one, "tif", and not the alternative "tiff".
    m_Dialogs.QueueFiles({Text(chosen + "/mask")}, 2);
    gCFRef ref;
    ASSERT_EQ(m_Manager.GetFileReferenceForID(M::kStencils, 0, &ref, gCString(), 0), 0);
    EXPECT_EQ(Utf8(ref.FileReference()), chosen + "/mask.tif");
    EXPECT_EQ(Utf8(m_Dialogs.Shown().back().csName), "ST.st");
    EXPECT_EQ(SavedType(M::kStencils), kTiff);
    EXPECT_EQ(Remembered(M::kStencils), chosen);

    // The second dialog is cancelled because only its starting state matters: the type and the
    // folder must both come from the save before it.
    m_Dialogs.QueueCancel();
    EXPECT_EQ(m_Manager.GetFileReferenceForID(M::kStencils, 0, &ref, gCString(u"again"), 0), 2);
    EXPECT_EQ(Selected(), "TIFF Image");
    EXPECT_EQ(Started(), chosen);
}

// An exported picture is written in the type its name says: a typed name
// with the extension of a listed type keeps it whatever the popup showed,
// and that type is where the next export starts. A layer's export starts on
// PNG whatever was remembered.
TEST_F(CFileDialogsTest, AnExportTypedWithAListedExtensionKeepsItsNameAndTypeAndIsRemembered)
{
    // Exported pictures number their types from kOSImageWrite, whereas stencils use
    // kOSImageReadAndWrite, so the same TIFF has a different value for each kind.
    constexpr int32_t kWrittenPng = gCFTypeList::kOSImageWrite + 0;
    constexpr int32_t kWrittenTiff = gCFTypeList::kOSImageWrite + 2;
    const std::string chosen = Made("exports");
    // The popup stays on JPEG throughout. "out.TIFF" matches the alternative extension whatever
    // its case, while "out.gif" is no listed type, so the JPEG extension is added after it and
    // JPEG is remembered.
    const struct
    {
        const char* typed;
        const char* written;
        int32_t type;
        const char* nextStart;
    } cases[] = {
        {"out.png", "out.png", kWrittenPng, "PNG Image"},
        {"out.TIFF", "out.TIFF", kWrittenTiff, "TIFF Image"},
        {"out.psd", "out.psd", 9, "Photoshop PSD (*.psd)"},
        {"out.jpeg", "out.jpeg", gCFTypeList::kOSImageWrite + 1, "JPEG Image"},
        {"plain", "plain.jpg", gCFTypeList::kOSImageWrite + 1, "JPEG Image"},
        {"out.gif", "out.gif.jpg", gCFTypeList::kOSImageWrite + 1, "JPEG Image"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Each begins on JPEG.
        ASSERT_EQ(m_Manager.SetFileTypeForID(M::kImages, gCFTypeList::kOSImageWrite + 1), 0);
        m_Dialogs.QueueFiles({Text(chosen + "/" + c.typed)});
        gCFRef ref;
        ASSERT_EQ(m_Manager.GetFileReferenceForID(M::kImages, 0, &ref, gCString(), 0), 0);
        EXPECT_EQ(Selected(), "JPEG Image");
        EXPECT_EQ(Utf8(ref.FileReference()), chosen + "/" + c.written);
        EXPECT_EQ(SavedType(M::kImages), c.type);
        // A cancelled dialog shows where the next export would start without changing what was
        // just remembered.
        m_Dialogs.QueueCancel();
        EXPECT_EQ(m_Manager.GetFileReferenceForID(M::kImages, 0, &ref, gCString(), 0), 2);
        EXPECT_EQ(Selected(), c.nextStart);
        m_Dialogs.QueueCancel();
        // The extra "PNG" argument overrides the remembered type for this one dialog. It is tried
        // after every row, so it also meets a remembered TIFF and PSD.
        EXPECT_EQ(m_Manager.GetFileReferenceForID(M::kImages, 0, &ref, gCString(), 0, gCString(u"PNG")), 2);
        EXPECT_EQ(Selected(), "PNG Image") << "a layer's export";
    }
    // A remembered type the list no longer holds gives way to JPEG.
    ASSERT_EQ(m_Manager.SetFileTypeForID(M::kImages, kTiff), 0);
    // kTiff counts from the read-and-write base and the export list from the write base, so no
    // entry matches it even though a TIFF type is on the list.
    m_Dialogs.QueueCancel();
    gCFRef ref;
    EXPECT_EQ(m_Manager.GetFileReferenceForID(M::kImages, 0, &ref, gCString(), 0), 2);
    EXPECT_EQ(Selected(), "JPEG Image");
}

// A remembered folder is a proposal: one that is gone, or that is now a
// file, gives way to the default folder, and the next choice replaces it.
TEST_F(CFileDialogsTest, ARememberedFolderThatIsNoLongerAFolderFallsBackAndIsReplaced)
{
    for (const bool becomesFile : {false, true})
    {
        SCOPED_TRACE(becomesFile ? "a file now" : "deleted");
        // A manager of its own for each round, so the folder chosen in the first round isn't
        // remembered in the second.
        M manager;
        ASSERT_EQ(manager.SetupManager(), 0);
        const std::string old = Made("old");
        gCMemFile record;
        Load(record, Folder(M::kPaintings, Text(old).c_str()));
        ASSERT_EQ(manager.ReadPersistencyData(&record), 0);
        // The folder must exist when the record is made and vanish only after it has been read, so
        // the manager holds a path that has gone stale.
        fs::remove_all(old);
        if (becomesFile)
            std::ofstream(old) << "not a folder";

        const std::string chosen = Made("new");
        m_Dialogs.QueueFiles({Text(chosen + "/picture.ptg")});
        gCFRef ref;
        ASSERT_EQ(manager.GetFileReferenceForID(M::kPaintings, 1, &ref, gCString(), 0), 0);
        // The default folder of paintings is made when it is used.
        EXPECT_EQ(Started(), Documents() + "/Prod");
        EXPECT_TRUE(IsFolder(Documents() + "/Prod"));
        // Still one entry: the new choice takes the place of the stale folder for this kind and is
        // not added beside it.
        ASSERT_EQ(manager.m_aFileLocations.GetSize(), 1);
        EXPECT_EQ(WithoutSlash(Utf8(manager.m_aFileLocations[0]->FolderRef()->Reference())), chosen);
        // Nothing is made where the remembered folder was.
        EXPECT_EQ(fs::exists(old), becomesFile);
        // Removes the default folder so that the second round has to make it again, and clears the
        // old path, which is a file by then.
        fs::remove_all(Documents() + "/Prod");
        fs::remove_all(old);
    }
}

TEST_F(CFileDialogsTest, NoMemoryLeavesBothMemoriesAloneAndCancellingRemembersNothing)
{
    const std::string kept = Made("kept");
    const std::string other = Made("other");
    gCFRef ref;
    // Both memories are filled first, with a folder and a type that differ from the coming choice,
    // so that any overwriting would show.
    ASSERT_EQ(ref.SetFileReference(Text(kept + "/a.png")), 0);
    ASSERT_EQ(m_Manager.StoreFileLocation(M::kStencils, &ref), 0);
    ASSERT_EQ(m_Manager.SetFileTypeForID(M::kStencils, kTiff), 0);

    m_Dialogs.QueueFiles({Text(other + "/b")}, 0);
    // The last argument, 1, turns the memories off for this call. Entry 0 is PNG, so the name
    // becomes b.png although TIFF is the remembered type.
    ASSERT_EQ(m_Manager.GetFileReferenceForID(M::kStencils, 0, &ref, gCString(), 1), 0);
    EXPECT_EQ(Utf8(ref.FileReference()), other + "/b.png");
    // The remembered folder is not even proposed.
    EXPECT_EQ(Started(), Documents());
    EXPECT_EQ(Remembered(M::kStencils), kept);
    EXPECT_EQ(SavedType(M::kStencils), kTiff);
    // The counts catch an entry added beside the old one, which a lookup by kind alone could miss.
    EXPECT_EQ(m_Manager.m_aFileLocations.GetSize(), 1);
    EXPECT_EQ(m_Manager.m_aExportTypes.GetSize(), 1);

    for (const long load : {0L, 1L})
    {
        m_Dialogs.QueueCancel();
        // Uses a kind with no memory yet, for both opening and saving, so a cancelled dialog that
        // stored anything would create an entry.
        EXPECT_EQ(m_Manager.GetFileReferenceForID(M::kCanvasPresets, load, &ref, gCString(), 0), 2);
    }
    EXPECT_EQ(Remembered(M::kCanvasPresets), "nothing");
    EXPECT_EQ(m_Manager.ExportTypeForID(M::kCanvasPresets), nullptr);
    EXPECT_EQ(m_Manager.m_aFileLocations.GetSize(), 1);
    EXPECT_EQ(m_Manager.m_aExportTypes.GetSize(), 1);
}

// Documents and Pictures need not exist here: their kinds' dialogs start at
// home; only without a home is no dialog shown.
TEST_F(CFileDialogsTest, WithoutItsUsualFolderADialogStartsAtHome)
{
    fs::remove_all(Documents());
    fs::remove_all(Home() + "/Pictures");
    const uint32_t kinds[] = {M::kCanvasPresets, M::kTracingImages, M::kImages};
    for (uint32_t kind : kinds)
    {
        SCOPED_TRACE(testing::Message() << std::hex << kind);
        gCFRef ref;
        // The double cancels every dialog it is shown.
        EXPECT_EQ(m_Manager.GetFileReferenceForID(kind, 1, &ref, gCString(u"a.png"), 0), 2);
        ASSERT_FALSE(m_Dialogs.Shown().empty());
        // The folder is handed over with a trailing slash, so parent_path() takes off just that
        // slash and leaves the home folder itself.
        EXPECT_EQ(fs::path(Utf8(m_Dialogs.Shown().back().csFolder)).parent_path().string(), Home());
    }
    EXPECT_EQ(m_Dialogs.Shown().size(), 3u);

    const std::string home = Home();
    // With home gone as well there is nowhere left to fall back to, and each call must end with an
    // error before it reaches the dialog.
    fs::remove_all(home);
    const struct
    {
        uint32_t kind;
        long answer;
    } cases[] = {
        // Documents is gone and not made for presets.
        {M::kCanvasPresets, 16},
        // Pictures cannot be looked up, or is passed over as missing.
        {M::kTracingImages, 24},
        {M::kImages, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.kind);
        gCFRef ref;
        EXPECT_EQ(m_Manager.GetFileReferenceForID(c.kind, 1, &ref, gCString(), 0), c.answer);
    }
    // The count is still that of the three dialogs shown while home existed, so none of the
    // failing calls opened one.
    EXPECT_EQ(m_Dialogs.Shown().size(), 3u) << "no dialog without a folder to start in";
    // A null reference is refused with 6, a different answer from those for a missing folder.
    EXPECT_EQ(m_Manager.GetFileReferenceForID(M::kPaintings, 1, nullptr, gCString(), 0), 6);
    fs::create_directories(home);
}

TEST_F(CFileDialogsTest, TheRememberedFoldersAndTypesRoundTripThroughTheRecord)
{
    const std::string paintings = Made("paintings"), scripts = Made("my scripts");
    gCFRef ref;
    ASSERT_EQ(ref.SetFileReference(Text(paintings + "/a.ptg")), 0);
    ASSERT_EQ(m_Manager.StoreFileLocation(M::kPaintings, &ref), 0);
    ASSERT_EQ(ref.SetFileReference(Text(scripts + "/s.scr")), 0);
    ASSERT_EQ(m_Manager.StoreFileLocation(M::kScripts, &ref), 0);
    ASSERT_EQ(m_Manager.SetFileTypeForID(M::kStencils, kTiff), 0);

    // Written when the interface asks for every object's records, after
    // what the stream holds already.
    gCMemFile prefs;
    // Stands for what other objects wrote before; the manager must add its record after these 4
    // bytes and leave them as they are.
    ASSERT_EQ(prefs.WriteInt32(7), 0);
    // The stream travels as a number in the value argument. It is cast to gCStream first because a
    // base's address can differ from that of the whole object.
    EXPECT_EQ(m_Manager.ProcessData(msgWritePersistentData, nullptr,
                                    int64_t(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&prefs))), 1),
              0);
    // Folders come first, in the order they were stored, then the save types. Paths are written
    // with a trailing slash.
    const Bytes expected = Cat({Record(0, Cat({Record(0, Int32(int32_t(M::kPaintings))),
                                               Record(1, PathText(Text(paintings + "/").c_str()))})),
                                Record(0, Cat({Record(0, Int32(int32_t(M::kScripts))),
                                               Record(1, PathText(Text(scripts + "/").c_str()))})),
                                SaveType(M::kStencils, kTiff)});
    EXPECT_EQ(Contents(prefs), Cat({Int32(7), Record(int32_t(M::kPersistencyID), expected)}));
    // Other messages write nothing.
    gCMemFile untouched;
    // Sends the next message id with a valid stream, so an empty result shows that the id was
    // checked and not just the stream.
    EXPECT_EQ(m_Manager.ProcessData(msgWritePersistentData + 1, nullptr,
                                    int64_t(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&untouched))), 1),
              0);
    EXPECT_EQ(untouched.Length(), 0);

    M again;
    ASSERT_EQ(again.SetupManager(), 0);
    gCMemFile payload;
    // Reading takes the payload without the outer tag and length, while writing puts them on; that
    // is why the last comparison wraps the same bytes in Record again.
    Load(payload, expected);
    ASSERT_EQ(again.ReadPersistencyData(&payload), 0);
    EXPECT_EQ(WithoutSlash(Utf8(again.m_aFileLocations[again.LocationIndexByID(M::kScripts)]->FolderRef()->Reference())),
              scripts);
    ASSERT_NE(again.ExportTypeForID(M::kStencils), nullptr);
    EXPECT_EQ(again.ExportTypeForID(M::kStencils)->m_nFileType, kTiff);
    gCMemFile written;
    ASSERT_EQ(again.WritePersistencyData(&written), 0);
    EXPECT_EQ(Contents(written), Record(int32_t(M::kPersistencyID), expected));
}

TEST_F(CFileDialogsTest, NothingRememberedWritesNoRecordAndABlankFolderIsNotWrittenBack)
{
    gCMemFile empty;
    EXPECT_EQ(m_Manager.WritePersistencyData(&empty), 0);
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(m_Manager.WritePersistencyData(nullptr), 6);

    // A folder sub-record whose path is blanks only, and a save type of none.
    gCMemFile payload;
    // Neither half is worth saving: the path is empty once its blanks are dropped, and -1 names no
    // type.
    Load(payload, Cat({Folder(M::kPaintings, u" \t "), SaveType(M::kScripts, -1)}));
    ASSERT_EQ(m_Manager.ReadPersistencyData(&payload), 0);
    // The entry exists but has no folder, so code that uses an entry must check FolderRef() for
    // null.
    ASSERT_EQ(m_Manager.m_aFileLocations.GetSize(), 1);
    EXPECT_EQ(m_Manager.m_aFileLocations[0]->m_nLocationID, int32_t(M::kPaintings));
    EXPECT_EQ(m_Manager.m_aFileLocations[0]->FolderRef(), nullptr);
    gCMemFile written;
    // With both entries passed over nothing remains to write, so not even an outer record with an
    // empty payload appears.
    EXPECT_EQ(m_Manager.WritePersistencyData(&written), 0);
    EXPECT_EQ(written.Length(), 0);
}

TEST_F(CFileDialogsTest, ADamagedRecordKeepsWhatCameBeforeTheDamage)
{
    const Bytes good = Folder(M::kPaintings, u"/somewhere/paintings");
    const Bytes type = SaveType(M::kStencils, kTiff);
    // A bad length or a cut header (7 of 12 bytes) ends the reading, so a type placed after it is
    // lost. Damage inside a folder record doesn't: the outer length is sound, so the reader finds
    // the type behind it. Unknown tags are skipped in the same way by their length.
    const struct
    {
        const char* name;
        Bytes payload;
        // An entry counts even when incomplete: a folder whose path can't be read and a type of 2
        // bytes instead of 4 each still add one.
        long folders, types;
    } cases[] = {
        {"whole", Cat({good, type}), 1, 1},
        {"a negative length", Cat({good, Record(1, Int32(1), -5), type}), 1, 0},
        {"a length past the end", Cat({good, Record(1, Int32(1), 1000)}), 1, 0},
        {"a header cut short", Cat({type, Bytes(7, 0xFF)}), 0, 1},
        {"a negative length inside a folder record",
         Cat({Record(0, Cat({Record(0, Int32(int32_t(M::kScripts))), Record(1, PathText(u"/x"), -1)})), type}), 1, 1},
        {"an unknown sub-record", Cat({Record(9, Int32(3)), type}), 0, 1},
        {"a type too short to read", Cat({Record(1, Cat({Record(0, Int32(int32_t(M::kStencils))), Record(1, {1, 2})}))}), 0, 1},
        {"nothing", Bytes{}, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        M manager;
        gCMemFile payload;
        Load(payload, c.payload);
        // Damage isn't reported: the answer is 0 for every row, and only the counts show how far
        // the reading got.
        EXPECT_EQ(manager.ReadPersistencyData(&payload), 0);
        EXPECT_EQ(manager.m_aFileLocations.GetSize(), c.folders);
        EXPECT_EQ(manager.m_aExportTypes.GetSize(), c.types);
    }
    // A missing stream, unlike damaged contents, is an error and answers 6.
    EXPECT_EQ(m_Manager.ReadPersistencyData(static_cast<gCStream*>(nullptr)), 6);
}
} // namespace filekindstest
