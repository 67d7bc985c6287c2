/*
 * Drives the open and save dialogs without a screen: a test queues an answer, shows a dialog, then
 * checks both the request that reached the service and what became of the caller's reference, path
 * and type list. The recorded request is the evidence for the way in; the return value, the
 * written name and the list's default entry are the evidence for the way out. Where nothing is
 * queued, the dialog ends as cancelled with 2. The later tests call the service's static name
 * helpers directly, since the saved name is worked out there from the typed name and the offered
 * types. The service must be installed before a dialog is shown, and the chosen item carries over
 * to the next dialog through the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAppBase.h"
#include "CHeadlessDialogService.h"
#include "CHeadlessImageCodecService.h"
#include "CScopedService.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFileDlg.h"
#include "gCString.h"

// The open and save dialogs over the headless dialog service: what they ask
// the platform for, and what they make of its answers.
// Named, so that its helpers never meet another file's in a unity build.
namespace filedlgtest
{
// Passes the length along instead of stopping at a terminator, so a stray null inside the text
// would make a comparison fail.
std::u16string U(const gCString& text)
{
    return std::u16string(text.c_str(), size_t(text.GetLength()));
}

// Installs a headless dialog service for the test's life.
class CDialogs
{
public:
    CHeadlessDialogService* operator->() { return &m_Service; }
    // At least one dialog must have been shown, because back() on an empty container is undefined.
    const CDialogService::SFileRequest& Last() { return m_Service.Shown().back(); }

private:
    CHeadlessDialogService m_Service;
    // Declared after m_Service on purpose: members are built in order and destroyed in reverse, so
    // the service exists before it is installed and outlives the installation.
    CScopedService<CDialogService> m_Install{&m_Service};
};

// Entry 9 (psd) lands at index 0 and entry 12 (painting) at index 1. The default is given as an
// entry number, while the dialog's requests and answers count by index; the tests rely on that
// mapping.
gCFTypeList PsdAndPainting(int32_t defaultEntry)
{
    gCFTypeList list;
    EXPECT_EQ(0, list.AddListType(9, 12));
    EXPECT_EQ(0, list.SetDefaultEntry(defaultEntry));
    return list;
}

TEST(gCFileDlg, OneItemPerEntryWithItsAllowedType)
{
    CDialogs dialogs;
    gCFTypeList list = PsdAndPainting(12);
    gCFRef ref;
    gCFileDlg dialog;
    // No answer is queued, so the result is 2, yet the request is recorded and can be examined.
    EXPECT_EQ(dialog.ShowSaveFile(&ref, &list), 2);
    // Stops the test here if no dialog was shown, since the next line reads the last request.
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    const CDialogService::SFileRequest& request = dialogs.Last();
    EXPECT_EQ(request.eKind, CDialogService::kSaveFile);
    ASSERT_EQ(request.aTypes.size(), 2u);
    EXPECT_EQ(U(request.aTypes[0].csTitle), u"Photoshop PSD (*.psd)");
    EXPECT_EQ(U(request.aTypes[1].csTitle), u"Pigmora Painting (*.ptg)");
    EXPECT_EQ(U(request.aTypes[0].csType), u"psd");
    EXPECT_EQ(U(request.aTypes[1].csType), u"ptg");
    EXPECT_EQ(request.aTypes[0].fMime, 0);
    // Default entry 12 is the second item added, hence index 1.
    EXPECT_EQ(request.nSelectedType, 1);
    EXPECT_EQ(request.fAllowOtherTypes, 1);
    EXPECT_EQ(CDialogService::SaveStartType(request), 1);
    // An invalid reference proposes "untitled" and no folder.
    EXPECT_EQ(U(request.csName), u"untitled");
    EXPECT_EQ(U(request.csFolder), u"");
}

TEST(gCFileDlg, ChoosingAnItemMakesItTheDefaultAndGivesTheNameItsExtension)
{
    CDialogs dialogs;
    gCFTypeList list = PsdAndPainting(12);
    gCFRef ref;
    // The second argument is the index of the item the user switches to. Index 0 is psd, so "cat"
    // becomes "cat.psd" and the list's default moves from 12 to 9.
    dialogs->QueueFiles({gCString(u"/work/pictures/cat")}, 0);
    gCFileDlg dialog;
    EXPECT_EQ(dialog.ShowSaveFile(&ref, &list), 0);
    EXPECT_EQ(U(ref.Reference()), u"/work/pictures/cat.psd");
    EXPECT_EQ(list.m_nDefaultEntry, 9);

    // The next dialog for the list starts on that item; left there, the
    // painting's extension is not used.
    dialogs->QueueFiles({gCString(u"/work/pictures/dog")});
    // The reference still holds the first save's result, so this dialog proposes it, split into
    // the name "cat.psd" and a folder that keeps its trailing slash. Without an index in the
    // queued answer, the dialog stays on its starting item.
    EXPECT_EQ(dialog.ShowSaveFile(&ref, &list), 0);
    EXPECT_EQ(dialogs.Last().nSelectedType, 0);
    EXPECT_EQ(U(dialogs.Last().csName), u"cat.psd");
    EXPECT_EQ(U(dialogs.Last().csFolder), u"/work/pictures/");
    EXPECT_EQ(U(ref.Reference()), u"/work/pictures/dog.psd");
    EXPECT_EQ(list.m_nDefaultEntry, 9);
}

TEST(gCFileDlg, CancellingLeavesReferenceAndDefaultAlone)
{
    CDialogs dialogs;
    gCFTypeList list = PsdAndPainting(12);
    gCFRef ref(gCString(u"/work/a.ptg"));
    dialogs->QueueCancel();
    gCFileDlg dialog;
    EXPECT_EQ(dialog.ShowSaveFile(&ref, &list), 2);
    EXPECT_EQ(U(ref.Reference()), u"/work/a.ptg");
    EXPECT_EQ(list.m_nDefaultEntry, 12);

    // The load form takes a plain string that is both starting place and result, so a cancel must
    // leave it untouched as well.
    gCString path(u"/work/");
    dialogs->QueueCancel();
    EXPECT_EQ(dialog.ShowLoadFile(path, &list), 2);
    EXPECT_EQ(U(path), u"/work/");
    EXPECT_EQ(list.m_nDefaultEntry, 12);
    // Confirming without a file counts as cancelled too.
    dialogs->QueueFiles({}, 0);
    EXPECT_EQ(dialog.ShowLoadFile(path, &list), 2);
    EXPECT_EQ(list.m_nDefaultEntry, 12);
    // A null reference is an error, 6, and is told apart from the 2 of a cancelled dialog.
    EXPECT_EQ(dialog.ShowSaveFile(nullptr, &list), 6);
}

TEST(gCFileDlg, TheSavedNameGetsTheChosenTypesExtension)
{
    // The painting type is selected throughout. "picture.PTG" already matches, whatever its case;
    // ".txt" survives only while other types are allowed, otherwise ".ptg" is added after it. The
    // dot that starts ".profile" and the dot in the folder "w.d" do not count as the start of an
    // extension.
    struct
    {
        const char16_t* typed;
        int32_t allowOtherTypes;
        const char16_t* saved;
    } cases[] = {
        {u"/w/picture", 1, u"/w/picture.ptg"},
        {u"/w/picture.PTG", 1, u"/w/picture.PTG"},
        {u"/w/picture.txt", 1, u"/w/picture.txt"},
        {u"/w/picture.txt", 0, u"/w/picture.txt.ptg"},
        {u"/w/.profile", 1, u"/w/.profile.ptg"},
        {u"/w.d/picture", 1, u"/w.d/picture.ptg"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(std::u16string(c.typed))
                                          << " allow " << c.allowOtherTypes);
        // Service and list are rebuilt for each case, because a successful save may change the
        // list's default entry and would carry over into the next one.
        CDialogs dialogs;
        gCFTypeList list = PsdAndPainting(12);
        list.m_fAllowOtherTypes = c.allowOtherTypes;
        dialogs->QueueFiles({gCString(c.typed)});
        gCFRef ref;
        gCFileDlg dialog;
        EXPECT_EQ(dialog.ShowSaveFile(&ref, &list), 0);
        EXPECT_EQ(U(ref.Reference()), c.saved);
        EXPECT_EQ(dialogs.Last().fAllowOtherTypes, c.allowOtherTypes);
    }
}

TEST(gCFileDlg, WithoutAListEveryTypeIsAllowedAndTheNameKept)
{
    CDialogs dialogs;
    gCFRef ref(gCString(u"/w/old.psd"));
    dialogs->QueueFiles({gCString(u"/w/new")});
    gCFileDlg dialog;
    // With no list there is no type to take an extension from, so "/w/new" stays bare even though
    // the old name ended in ".psd".
    EXPECT_EQ(dialog.ShowSaveFile(&ref, nullptr), 0);
    EXPECT_EQ(U(ref.Reference()), u"/w/new");
    EXPECT_TRUE(dialogs.Last().aTypes.empty());
    EXPECT_EQ(dialogs.Last().fAllowOtherTypes, 1);
    EXPECT_EQ(U(dialogs.Last().csName), u"old.psd");

    gCString path;
    dialogs->QueueFiles({gCString(u"/w/any.thing")});
    EXPECT_EQ(dialog.ShowLoadFile(path, nullptr), 0);
    EXPECT_EQ(U(path), u"/w/any.thing");
    EXPECT_EQ(dialogs.Last().eKind, CDialogService::kOpenFile);
    EXPECT_TRUE(dialogs.Last().aTypes.empty());
}

TEST(gCFileDlg, OpenStartsInTheFolderAndTakesTheFirstFile)
{
    CDialogs dialogs;
    gCFTypeList list = PsdAndPainting(9);
    list.m_fAllowOtherTypes = 0;
    gCString path(u"/work/pictures");
    // Two files are answered, with index 1 as the chosen type. The path can hold one name, so it
    // receives "b.ptg", and the default entry moves from 9 to 12.
    dialogs->QueueFiles({gCString(u"/work/pictures/b.ptg"), gCString(u"/work/pictures/c.ptg")}, 1);
    gCFileDlg dialog;
    dialog.m_fMultipleSelection = 1;
    EXPECT_EQ(dialog.ShowLoadFile(path, &list), 0);
    EXPECT_EQ(U(path), u"/work/pictures/b.ptg");
    EXPECT_EQ(list.m_nDefaultEntry, 12);
    const CDialogService::SFileRequest& request = dialogs.Last();
    EXPECT_EQ(request.eKind, CDialogService::kOpenFile);
    // Opening passes the path on whole as the folder, whereas saving splits it into folder and
    // name.
    EXPECT_EQ(U(request.csFolder), u"/work/pictures");
    EXPECT_EQ(request.fMultipleSelection, 1);
    EXPECT_EQ(request.fAllowOtherTypes, 0);
    EXPECT_EQ(request.nSelectedType, 0);
    ASSERT_EQ(request.aTypes.size(), 2u);

    // Left on the types together, the default entry stays as it was.
    dialogs->QueueFiles({gCString(u"/work/pictures/d.psd")});
    EXPECT_EQ(dialog.ShowLoadFile(path, &list), 0);
    EXPECT_EQ(list.m_nDefaultEntry, 12);
    // Choosing "All Files" makes all files the default.
    dialogs->QueueFiles({gCString(u"/work/pictures/e.psd")}, 2);
    // Index 2 is one past the two listed types and stands for "All Files"; it is stored as default
    // entry 1. This holds although the list disallows other types.
    EXPECT_EQ(dialog.ShowLoadFile(path, &list), 0);
    EXPECT_EQ(list.m_nDefaultEntry, 1);
    dialogs->QueueCancel();
    EXPECT_EQ(2, dialog.ShowLoadFile(path, &list)); // cancelled
    // The stored entry 1 maps back to index 2, so the choice of all files survives into the next
    // dialog.
    EXPECT_EQ(dialogs.Last().nSelectedType, 2);
}

TEST(gCFileDlg, DefaultsOutsideTheListStartOnAllFilesOrTheFirstType)
{
    CDialogs dialogs;
    gCFileDlg dialog;
    gCFRef ref;
    // "selected" is the index put in the request and "start" is where a save dialog begins.
    // Entries 0 and 1 both give index 2, all files, but with other types disallowed the start
    // falls back to 0. Entry 23 is not in the list, so it gives -1 and starts on the first type.
    // Entry 12 is listed and gives 1 for both.
    struct
    {
        int32_t defaultEntry;
        int32_t allowOtherTypes;
        long selected;
        long start;
    } cases[] = {
        {0, 1, 2, 2}, {0, 0, 2, 0}, {1, 1, 2, 2}, {23, 1, -1, 0}, {12, 0, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "default " << c.defaultEntry << " allow " << c.allowOtherTypes);
        gCFTypeList list = PsdAndPainting(c.defaultEntry);
        list.m_fAllowOtherTypes = c.allowOtherTypes;
        // Being cancelled, the dialog leaves the shared reference invalid, so one reference can
        // serve all the cases.
        EXPECT_EQ(2, dialog.ShowSaveFile(&ref, &list)) << c.defaultEntry; // nothing chosen
        EXPECT_EQ(dialogs.Last().nSelectedType, c.selected) << c.defaultEntry;
        EXPECT_EQ(CDialogService::SaveStartType(dialogs.Last()), c.start) << c.defaultEntry;
    }
}

TEST(gCFileDlg, AnOperatingSystemTypeIsAllowedByItsMimeType)
{
    CHeadlessImageCodecService codecs;
    CImageCodecService::SImageType png;
    png.csDescription = u"PNG image";
    png.csMime = u"image/png";
    png.csExtension = u"png";
    codecs.SetImageTypes({png}, {png});
    // The codec service has to be in place before the operating system's types are gathered below,
    // as they come from it.
    CScopedService<CImageCodecService> install(&codecs);
    // The gathered types are static and shared between lists, so they are cleared before this test
    // and again at its end to keep its single PNG type to itself.
    gCFTypeList::ClearOSImageTypeList();
    ASSERT_EQ(0, gCFTypeList::InitOSImageTypeList());

    CDialogs dialogs;
    gCFTypeList list;
    ASSERT_EQ(0, list.SetDefaultList(0x20000));
    // The extension text is deliberately untidy. Its leading dot and blank are dropped, while the
    // rest stays as written, giving "brs;.brx".
    ASSERT_EQ(0, list.AddCustomType(1000, gCString(u"Brushes"), gCString(u". brs;.brx"), 0));
    ASSERT_EQ(0, list.SetDefaultEntry(0x20000));
    dialogs->QueueFiles({gCString(u"/w/shot")});
    gCFRef ref;
    gCFileDlg dialog;
    // The default entry selects the PNG item. Its type is a MIME type, so the added ".png" comes
    // from the separate extensions field.
    EXPECT_EQ(dialog.ShowSaveFile(&ref, &list), 0);
    const CDialogService::SFileRequest& request = dialogs.Last();
    ASSERT_EQ(request.aTypes.size(), 3u);
    EXPECT_EQ(U(request.aTypes[0].csTitle), u"PNG image");
    EXPECT_EQ(U(request.aTypes[0].csType), u"image/png");
    EXPECT_EQ(request.aTypes[0].fMime, 1);
    EXPECT_EQ(U(request.aTypes[0].csExtensions), u".png");
    EXPECT_EQ(U(request.aTypes[1].csType), u"psd");
    EXPECT_EQ(U(request.aTypes[2].csTitle), u"Brushes");
    EXPECT_EQ(U(request.aTypes[2].csType), u"brs;.brx");
    EXPECT_EQ(U(ref.Reference()), u"/w/shot.png");

    // Index 2 is the custom type. Of its two extensions the first is added, "set" becoming
    // "set.brs", and the default entry becomes the custom number 1000.
    dialogs->QueueFiles({gCString(u"/w/set")}, 2);
    EXPECT_EQ(dialog.ShowSaveFile(&ref, &list), 0);
    EXPECT_EQ(U(ref.Reference()), u"/w/set.brs");
    EXPECT_EQ(list.m_nDefaultEntry, 1000);

    gCFTypeList::ClearOSImageTypeList();
}

TEST(CDialogService, TypeExtensions)
{
    // A type with mime 0 is read from its type text: "JPG;.Jpeg, tif" splits at semicolons and
    // commas, loses dots and blanks and is lower-cased to jpg, jpeg, tif. With mime 1 the
    // extensions field is read instead, ".PNG" giving png. An empty type gives an empty list, and
    // "*" is passed through.
    struct
    {
        const char16_t* type;
        long mime;
        const char16_t* extensions;
        std::vector<std::u16string> expected;
    } cases[] = {
        {u"psd", 0, u".psd", {u"psd"}},
        {u"*", 0, u".*", {u"*"}},
        {u"", 0, u"", {}},
        {u"JPG;.Jpeg, tif", 0, u"", {u"jpg", u"jpeg", u"tif"}},
        {u"image/png", 1, u".PNG", {u"png"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << ::testing::PrintToString(std::u16string(c.type)) << " mime " << c.mime);
        CDialogService::SFileType type;
        type.csType = c.type;
        type.fMime = c.mime;
        type.csExtensions = c.extensions;
        std::vector<std::u16string> got;
        for (const gCString& e : CDialogService::TypeExtensions(type))
            got.push_back(U(e));
        EXPECT_EQ(got, c.expected) << std::string(gCString(c.type).Ascii());
    }
    // A "*" anywhere in the list accepts the name as it is, even when another extension comes
    // first; an empty list has nothing to add.
    const std::vector<gCString> any = {gCString(u"png"), gCString(u"*")};
    EXPECT_EQ(U(CDialogService::WithTypeExtension(gCString(u"/w/a"), any, 0)), u"/w/a");
    EXPECT_EQ(U(CDialogService::WithTypeExtension(gCString(u"/w/a"), {}, 0)), u"/w/a");
    const std::vector<gCString> jpeg = {gCString(u"jpg"), gCString(u"jpeg")};
    // Matching any of the type's extensions is enough, ignoring case, and the typed spelling is
    // kept. On a mismatch the first extension is added, so "a.png" becomes "a.png.jpg".
    EXPECT_EQ(U(CDialogService::WithTypeExtension(gCString(u"/w/a.JPEG"), jpeg, 0)), u"/w/a.JPEG");
    EXPECT_EQ(U(CDialogService::WithTypeExtension(gCString(u"/w/a.png"), jpeg, 0)), u"/w/a.png.jpg");
    // A path that ends in a slash names no file, so no extension is added.
    EXPECT_EQ(U(CDialogService::WithTypeExtension(gCString(u"/w/"), jpeg, 0)), u"/w/");
}

TEST(CDialogService, ASavedNameKeepsTheExtensionOfAListedTypeAndIsSavedAsThatType)
{
    // PNG, JPEG, TIFF, Photoshop and a second writer of ".jpg".
    const std::vector<std::vector<gCString>> types = {
        {gCString(u"png")},
        {gCString(u"jpg"), gCString(u"jpeg")},
        {gCString(u"tif"), gCString(u"tiff")},
        {gCString(u"psd")},
        {gCString(u"jpg")},
    };
    // One past the last index, 5 here, means all files, the same convention the dialog requests
    // use.
    const long kAllFiles = long(types.size());
    // The typed extension is looked up first: "out.tiff" typed while JPEG (1) is selected is saved
    // as type 2. If no listed type matches, the selected type stays and its first extension is
    // added, "out.xyz" becoming "out.xyz.jpg", unless other types are allowed. With -1 or all
    // files selected there is no extension to add, so "out" stays bare and the selection is
    // returned unchanged.
    struct
    {
        const char16_t* typed;
        long selected;
        long allowOthers;
        const char16_t* path;
        long type;
    } cases[] = {
        {u"/w/out.png", 1, 0, u"/w/out.png", 0},
        {u"/w/out.PNG", 1, 0, u"/w/out.PNG", 0},
        {u"/w/out.tiff", 1, 0, u"/w/out.tiff", 2},
        {u"/w/out.psd", 0, 0, u"/w/out.psd", 3},
        {u"/w/out.jpeg", 1, 0, u"/w/out.jpeg", 1},
        // A name without an extension of a listed type gets the chosen one's.
        {u"/w/out", 1, 0, u"/w/out.jpg", 1},
        {u"/w/out", 2, 0, u"/w/out.tif", 2},
        {u"/w/out.xyz", 1, 0, u"/w/out.xyz.jpg", 1},
        {u"/w/out.xyz", 1, 1, u"/w/out.xyz", 1},
        {u"/w/.png", 0, 0, u"/w/.png.png", 0},
        {u"/w/my.tiff/out", 1, 0, u"/w/my.tiff/out.jpg", 1},
        {u"/w/out.png.jpg", 0, 0, u"/w/out.png.jpg", 1},
        // Two types share an extension: the chosen one wins, else the first.
        {u"/w/out.jpg", 4, 0, u"/w/out.jpg", 4},
        {u"/w/out.jpg", 0, 0, u"/w/out.jpg", 1},
        // No type chosen, or all files.
        {u"/w/out.png", -1, 0, u"/w/out.png", 0},
        {u"/w/out", -1, 0, u"/w/out", -1},
        {u"/w/out.psd", kAllFiles, 1, u"/w/out.psd", 3},
        {u"/w/out", kAllFiles, 1, u"/w/out", kAllFiles},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::string(gCString(c.typed).Ascii()) << " on " << c.selected);
        const CDialogService::SSaveChoice choice =
            CDialogService::ChooseSaveName(gCString(c.typed), types, c.selected, c.allowOthers);
        EXPECT_EQ(U(choice.csPath), c.path);
        EXPECT_EQ(choice.nType, c.type);
    }
}

TEST(gCFileDlg, ANameTypedWithAnotherListedTypesExtensionIsSavedAsThatType)
{
    CDialogs dialogs;
    gCFTypeList list = PsdAndPainting(12);
    list.m_fAllowOtherTypes = 0;
    gCFRef ref;
    // No index is queued, so the dialog stays on the painting, index 1. The typed ".PSD" alone
    // moves the default entry to 9.
    dialogs->QueueFiles({gCString(u"/work/pictures/cat.PSD")});
    gCFileDlg dialog;
    EXPECT_EQ(dialog.ShowSaveFile(&ref, &list), 0);
    EXPECT_EQ(dialogs.Last().nSelectedType, 1) << "the dialog started on the painting";
    EXPECT_EQ(U(ref.Reference()), u"/work/pictures/cat.PSD");
    EXPECT_EQ(list.m_nDefaultEntry, 9);
}

// An application whose two cursors the dialogs switch.
class CCursorApp : public CAppBase
{
public:
    long IsSystemCursorVisible() const override { return m_fSystem; }
    void HideSystemCursor() override { m_fSystem = 0; }
    void ShowSystemCursor() override { m_fSystem = 1; }
    long IsFenwixCursorVisible() const override { return m_fFenwix; }
    void HideFenwixCursor() override { m_fFenwix = 0; }
    void ShowFenwixCursor() override { m_fFenwix = 1; }

    // The system cursor starts hidden and the framework's visible, so a dialog has to change both
    // and put both back for the test to pass.
    long m_fSystem = 0;
    long m_fFenwix = 1;
};

TEST(gCFileDlg, TheSystemCursorReplacesTheFrameworksWhileADialogIsUp)
{
    // The application is not handed to the dialog; constructing it has to be enough for the dialog
    // to find it.
    CCursorApp app;
    CDialogs dialogs;
    // -1 matches neither cursor state, so the test fails if the callback is not run.
    long fenwixDuring = -1, systemDuring = -1;
    // The switched state exists only while the dialog is up, so it has to be captured from inside
    // it.
    dialogs->SetWhileOpen(
        [&](const CDialogService::SFileRequest&)
        {
            fenwixDuring = app.m_fFenwix;
            systemDuring = app.m_fSystem;
        });
    gCString path;
    gCFileDlg dialog;
    EXPECT_EQ(2, dialog.ShowLoadFile(path, nullptr)); // nothing chosen
    EXPECT_EQ(fenwixDuring, 0);
    EXPECT_EQ(systemDuring, 1);
    EXPECT_EQ(app.m_fFenwix, 1);
    EXPECT_EQ(app.m_fSystem, 0);

    // A hidden framework cursor stays hidden.
    app.m_fFenwix = 0;
    gCFRef ref;
    EXPECT_EQ(2, dialog.ShowSaveFile(&ref, nullptr)); // nothing chosen
    // Restoring means returning to the state before the dialog, not showing the cursor regardless.
    EXPECT_EQ(app.m_fFenwix, 0);
    EXPECT_EQ(app.m_fSystem, 0);
}

TEST(CDialogService, TheBuiltInServiceCancelsEveryDialog)
{
    CDialogService::SFileRequest request;
    CDialogService::SFileAnswer answer;
    // Starts as success, so reading 2 afterwards proves that the service wrote the result itself.
    // No other service is installed here, so Current() is the built-in one.
    answer.nResult = 0;
    EXPECT_EQ(CDialogService::Current()->RunFileDialog(request, answer), 2);
    EXPECT_EQ(answer.nResult, 2);
    EXPECT_TRUE(answer.aPaths.empty());
}
} // namespace filedlgtest
