// The painting's file routines: new, open, save, import, export, drops,
// with headless dialogs, a painting behind the recording backbone and
// files in a temporary folder.
#include "FileCommandTestSupport.h"

#include "CScriptManagerFace.h"
#include "gCProgress.h"

namespace filetest
{
namespace
{
// The tests compare the list of commands run with a vector holding this id alone, so a second
// command run by the same drop would fail them as well.
constexpr uint32_t kShowDropDialog = 0xB2DFA19B;

// The project record set here decides the route the file routines take: a reference with no change
// saves nothing, a change brings the prompt, and an empty reference brings the dialog. Tests set
// it first, queue the dialog's answers, call m_UI and then read what the painting, the backbone
// and the messages recorded.
class CFilesTest : public CFileCommandTest
{
protected:
    // A painting saved in the file, changed or not.
    void PaintingIn(const std::string& path, int32_t modified)
    {
        // The reference has to be set before the name, because the name is read back out of it. A
        // path ending in "kept.ptg" gives a name that starts with "kept", which the save-as test
        // looks for in the dialog.
        m_Painting.m_Project.m_refFile = Ref(path);
        m_Painting.m_Project.m_csName = m_Painting.m_Project.m_refFile.FileName();
        m_Painting.m_Project.m_fModified = modified;
    }
    // Drops the files as the drop manager hands them on.
    long Drop(std::vector<std::string> paths)
    {
        // The references are all stored before an address is taken below. Adding to the vector can
        // move its elements, so filling both containers in one loop could leave dangling pointers
        // in the array.
        std::vector<gCFRef> refs;
        for (const std::string& path : paths)
            refs.push_back(Ref(path));
        gCArray<gCFRef*> files;
        for (gCFRef& ref : refs)
            EXPECT_EQ(files.Add(&ref), 0);
        // The array and its references die when this returns. A dropped file that has to wait for
        // the save prompt must therefore be remembered by value, not by the pointer handed in
        // here.
        return m_UI.HandleDroppedFiles(&files);
    }
};
} // namespace

TEST_F(CFilesTest, AnUnchangedSavedPaintingIsNotWrittenAgainButSaveAsAlwaysAsks)
{
    PaintingIn(WritePainting("kept.ptg"), 0);
    // It starts false, so the true expected below must have been written by the call, even though
    // no save takes place.
    bool saved = false;
    EXPECT_EQ(m_UI.DoSaveFile(0, nullptr, 0, &saved), 0);
    EXPECT_TRUE(saved) << "nothing waits to be saved";
    EXPECT_TRUE(m_Painting.m_aSaved.empty());
    EXPECT_TRUE(m_Dialogs.Shown().empty());

    // The headless dialog answers from its queue, so the answer has to be queued before the call
    // that shows it. The 1 passed next asks for a name although the painting already has a file.
    m_Dialogs.QueueFiles({m_Temp.Path("copy.ptg")});
    EXPECT_EQ(m_UI.DoSaveFile(1, nullptr, 0, &saved), 0);
    EXPECT_TRUE(saved);
    // This must stop the test on a mismatch, because the next lines index the first entry, and
    // reading it from an empty list is undefined.
    ASSERT_EQ(m_Dialogs.Shown().size(), 1u);
    EXPECT_EQ(m_Dialogs.Shown()[0].eKind, CDialogService::kSaveFile);
    // Calling rfind with position 0 tests only the start of the text, so the proposed name may
    // carry a suffix after "kept".
    EXPECT_EQ(Utf8(m_Dialogs.Shown()[0].csName).rfind("kept", 0), 0u) << "the painting's own name is proposed";
    // The whole list is compared, so this also shows that the plain save before it added no entry.
    EXPECT_EQ(m_Painting.m_aSaved, std::vector<std::string>{m_Temp.Native("copy.ptg")});
    // The older generations move aside before the save.
    ASSERT_EQ(m_Backbone.CountOf(msgAdvanceGeneration), 1);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CFilesTest, APaintingOfTheOldSuffixIsRetypedThenSaved)
{
    // The change flag is 1 because an unchanged painting would not be written at all. The
    // upper-case suffix shows that its letter case does not matter: "first.PTG1" becomes
    // "first.ptg", with the stem kept.
    PaintingIn(WritePainting("first.PTG1"), 1);
    bool saved = false;
    EXPECT_EQ(m_UI.DoSaveFile(0, nullptr, 0, &saved), 0);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(m_Dialogs.Shown().empty());
    EXPECT_EQ(m_Painting.m_aSaved, std::vector<std::string>{m_Temp.Native("first.ptg")});
    // The project must hold the new reference too, or the next plain save would start again from
    // the old suffix.
    EXPECT_EQ(Utf8(m_Painting.m_Project.m_refFile.FileReference()), m_Temp.Native("first.ptg"));
}

TEST_F(CFilesTest, SaveTellsWhetherThePaintingWasSavedAndShowsOnlyRealFailures)
{
    const struct
    {
        const char* what;
        // What the painting answers to the save request. The rows show 0 and 2 counting as saved,
        // 4 as a silent cancel and 16 as a failure with one message.
        long answer;
        bool cancelDialog;
        bool saved;
        size_t messages;
    } cases[] = {
        {"saved", 0, false, true, 0},
        {"saved as Photoshop", 2, false, true, 0},
        {"cancelled by the save itself", 4, false, false, 0},
        {"failed", 16, false, false, 1},
        {"dialog cancelled", 0, true, false, 0},
    };
    for (const auto& c : cases)
    {
        // The counts checked at the end of the loop are for one row, so the messages and dialogs
        // of the row before must be gone.
        Forget();
        // An empty reference makes even a plain save ask for a file, so every row passes through
        // the dialog and needs an answer queued, either a file or a cancel.
        m_Painting.m_Project.m_refFile = gCFRef();
        m_Painting.m_Project.m_csName = gCString(u"%%%");
        m_Painting.m_Project.m_fModified = 1;
        m_Painting.m_aSaved.clear();
        m_Painting.m_nSaveAnswer = c.answer;
        if (c.cancelDialog)
            m_Dialogs.QueueCancel();
        else
            m_Dialogs.QueueFiles({m_Temp.Path("new.ptg")});
        // It starts as the opposite of what the row expects, so a routine that leaves the flag
        // unwritten fails in every row. For "saved" it starts false, for "failed" it starts true.
        bool saved = !c.saved;
        // The routine answers 0 even when the save fails with 16, so a caller can learn the
        // outcome only from the flag.
        EXPECT_EQ(m_UI.DoSaveFile(0, nullptr, 0, &saved), 0) << c.what;
        EXPECT_EQ(saved, c.saved) << c.what;
        // A cancelled dialog ends the routine before the save request goes out. In the other rows
        // the request is made once, even when it is then answered with a failure.
        EXPECT_EQ(m_Painting.m_aSaved.size(), c.cancelDialog ? 0u : 1u) << c.what;
        EXPECT_EQ(Shown().size(), c.messages) << c.what;
    }
}

TEST_F(CFilesTest, APaintingDroppedOnAChangedPaintingWaitsForTheSavePromptThenOpensWithoutAsking)
{
    PaintingIn(WritePainting("current.ptg"), 1);
    const std::string dropped = WritePainting("dropped.ptg");
    // The drop answers 0 although nothing has opened yet, since waiting for the prompt is not a
    // failure.
    EXPECT_EQ(Drop({dropped}), 0);
    // Each pair holds the pane's number and the value it was shown with. Pane 1000 is the save
    // prompt, and its value tells what waits behind it: 1 for an open here, 2 for a new painting
    // in a later test.
    EXPECT_EQ(PanelsShown(), (std::vector<std::pair<long, int64_t>>{{1000, 1}}));
    EXPECT_TRUE(m_Painting.m_aOpened.empty());

    // The prompt's "save": the painting is saved, then the dropped file
    // opens as the answer's second run asks.
    bool saved = false;
    EXPECT_EQ(m_UI.DoSaveFile(0, nullptr, 0, &saved), 0);
    EXPECT_TRUE(saved);
    EXPECT_EQ(m_Painting.m_aSaved, std::vector<std::string>{m_Temp.Native("current.ptg")});
    // No file and no force are given. The open takes the remembered file, and it gets past the
    // check for changes because the save came first; in the other order it would meet the prompt
    // again.
    EXPECT_EQ(m_UI.DoLoadFile(nullptr, 0), 0);
    EXPECT_EQ(m_Painting.m_aOpened, std::vector<std::string>{dropped});
    EXPECT_TRUE(m_Dialogs.Shown().empty()) << "the dropped file is not asked for";
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CFilesTest, TheSavePromptsAnswersCarryTheDroppedPaintingOrForgetIt)
{
    PaintingIn(WritePainting("current.ptg"), 1);
    const std::string dropped = WritePainting("dropped.ptg");

    // Save: saved first, then the dropped painting opens, not asked for.
    EXPECT_EQ(Drop({dropped}), 0);
    // One call does here what the test before did in two steps: it saves the painting and then
    // runs the open that was waiting.
    EXPECT_EQ(m_UI.HandleSavePromptResponse(msgSavePromptSave, CQK3UIManager::kOpenPurpose), 0);
    EXPECT_EQ(m_Painting.m_aSaved, std::vector<std::string>{m_Temp.Native("current.ptg")});
    EXPECT_EQ(m_Painting.m_aOpened, std::vector<std::string>{dropped});
    EXPECT_TRUE(m_Dialogs.Shown().empty());

    // Cancel: the dropped painting is forgotten, and a later File Open
    // asks for its own file instead of opening the one dropped before.
    PaintingIn(WritePainting("current.ptg"), 1);
    // The first half left its open in this list, so the final check for an empty list would fail
    // without clearing it.
    m_Painting.m_aOpened.clear();
    EXPECT_EQ(Drop({dropped}), 0);
    EXPECT_EQ(m_UI.HandleSavePromptResponse(msgSavePromptCancel, CQK3UIManager::kOpenPurpose), 0);
    // The cancel gives the later open a dialog to stop at. Had the dropped file still been
    // remembered, no dialog would appear and the count of 1 below would fail.
    m_Dialogs.QueueCancel();
    EXPECT_EQ(m_UI.DoLoadFile(nullptr, 1), 0);
    EXPECT_EQ(m_Dialogs.Shown().size(), 1u);
    EXPECT_TRUE(m_Painting.m_aOpened.empty());
}

TEST_F(CFilesTest, FileOpenOnAChangedPaintingAsksForTheFileOnlyAfterThePrompt)
{
    PaintingIn(WritePainting("current.ptg"), 1);
    const std::string other = WritePainting("other.ptg");
    // No dialog answer is queued yet, because the routine has to stop at the prompt before it asks
    // for a file.
    EXPECT_EQ(m_UI.DoLoadFile(nullptr, 0), 0);
    EXPECT_EQ(PanelsShown(), (std::vector<std::pair<long, int64_t>>{{1000, 1}}));
    EXPECT_TRUE(m_Dialogs.Shown().empty());

    // "Don't save": the routine runs again with force.
    m_Dialogs.QueueFiles({CTempFolder::Text(other)});
    // The painting is still marked as changed here, so it is the force flag of 1 that takes the
    // routine past the prompt and on to the dialog.
    EXPECT_EQ(m_UI.DoLoadFile(nullptr, 1), 0);
    ASSERT_EQ(m_Dialogs.Shown().size(), 1u);
    EXPECT_EQ(m_Dialogs.Shown()[0].eKind, CDialogService::kOpenFile);
    EXPECT_EQ(m_Painting.m_aOpened, std::vector<std::string>{other});
}

TEST_F(CFilesTest, NewOpenAndImportWhileRecordingOnlyAskAboutTheRecording)
{
    const std::string painting = WritePainting("p.ptg");
    // A paused recording has to hold these routines back just as a running one does, so both
    // states go through the same checks.
    for (long state : {CScriptManagerFace::kRecording, CScriptManagerFace::kRecordingPaused})
    {
        m_Script.m_nState = state;
        m_UI.m_aRecordNotices.clear();
        Forget();
        const gCFRef file = Ref(painting);
        EXPECT_EQ(m_UI.DoNewFile(0), 0);
        // A file and the force flag are both given and it still does not open, so the recording is
        // looked at before either of them counts.
        EXPECT_EQ(m_UI.DoLoadFile(&file, 1), 0);
        EXPECT_EQ(m_UI.DoFileImport(1, &file), 0);
        // One notice per call, in call order. A routine that asked twice, or asked under another's
        // name, would change this list.
        EXPECT_EQ(m_UI.m_aRecordNotices, (std::vector<std::string>{"File New", "File Open", "File Import"}));
        EXPECT_TRUE(m_Backbone.m_aRequests.empty());
        EXPECT_TRUE(m_Dialogs.Shown().empty());
        EXPECT_TRUE(PanelsShown().empty());
    }
}

TEST_F(CFilesTest, NewPaintingShowsThePaneOrFirstThePromptWhenChanged)
{
    using Shows = std::vector<std::pair<long, int64_t>>;
    EXPECT_EQ(m_UI.DoNewFile(0), 0);
    EXPECT_EQ(PanelsShown(), (Shows{{2000, 0}}));
    m_Painting.m_Project.m_fModified = 1;
    EXPECT_EQ(m_UI.DoNewFile(0), 0);
    EXPECT_EQ(PanelsShown(), (Shows{{2000, 0}, {1000, 2}}));
    // The prompt's "don't save" runs it again with force.
    EXPECT_EQ(m_UI.DoNewFile(1), 0);
    // The list is grouped by pane and not by time: the last show, of pane 2000, stands second,
    // ahead of the prompt that was shown before it.
    EXPECT_EQ(PanelsShown(), (Shows{{2000, 0}, {2000, 0}, {1000, 2}}));
}

TEST_F(CFilesTest, APhotoshopImportOpensAsAChangedPainting)
{
    const gCFRef psd = Ref(CopyPhotoshop("layers.psd"));
    EXPECT_EQ(m_UI.DoFileImport(0, &psd), 0);
    EXPECT_EQ(m_Painting.m_aOpened, std::vector<std::string>{m_Temp.Native("layers.psd")});
    // The change flag matters for the next save: as the first test shows, a painting without
    // changes is not written, so an unmarked import would be skipped.
    EXPECT_EQ(m_Painting.m_Project.m_fModified, 1);

    // One that does not open stays as it was, unmarked.
    m_Painting.m_nOpenAnswer = 16;
    // The first import set this to 1, so it has to go back to 0 before the failing one can show
    // that it leaves the flag alone.
    m_Painting.m_Project.m_fModified = 0;
    // A failed open is told in a message and the routine still answers 0, so the return value
    // alone does not tell the two imports apart.
    EXPECT_EQ(m_UI.DoFileImport(0, &psd), 0);
    EXPECT_EQ(m_Painting.m_Project.m_fModified, 0);
    EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(CFilesTest, ASmallImageBecomesAPaintingOfAtLeastFiftyByFifty)
{
    CImage image(20, 30);
    gCProgress progress(100, gCString(), gCProgress::kSilent);
    EXPECT_EQ(m_UI.DoFileImport(image, gCString(u"small"), 150.0f, progress), 0);
    // Each side is raised to 50 by itself: 20 becomes 50 and 30 becomes 50, so the painting does
    // not keep the image's proportions.
    EXPECT_EQ(m_Painting.m_aCreated, (std::vector<std::pair<int32_t, int32_t>>{{50, 50}}));
    const auto laid = m_Backbone.RequestsOf(msgLoadPaintImage);
    ASSERT_EQ(laid.size(), 1u);
    // The request carries the address of the caller's own image, not of a copy, so the image has
    // to stay alive until the request has been answered.
    EXPECT_EQ(laid[0].m_nValue, Address(&image));
    EXPECT_EQ(laid[0].m_nFlag, 1);
    ASSERT_EQ(m_Backbone.CountOf(msgCanvasRefresh), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgCanvasRefresh)[0].m_nValue, 1);

    // A painting that cannot be made gets no image, and says so.
    Forget();
    m_Painting.m_nCreateAnswer = 5;
    // Given an image in memory, the import hands the failure code 5 back to its caller, while the
    // import from a file shows a message and answers 0.
    EXPECT_EQ(m_UI.DoFileImport(image, gCString(u"small"), 72.0f, progress), 5);
    EXPECT_EQ(m_Backbone.CountOf(msgLoadPaintImage), 0);
}

TEST_F(CFilesTest, OnePaintingDroppedWhileRecordingAsksAboutTheRecording)
{
    m_Script.m_nState = CScriptManagerFace::kRecording;
    EXPECT_EQ(Drop({WritePainting("dropped.ptg")}), 0);
    // A single dropped painting takes the same route as File Open and is held back under that
    // name. The drop dialog's command does not run, as the empty command list shows.
    EXPECT_EQ(m_UI.m_aRecordNotices, std::vector<std::string>{"File Open"});
    EXPECT_TRUE(m_UI.m_aCommands.empty());
    EXPECT_TRUE(m_Painting.m_aOpened.empty());
}

TEST_F(CFilesTest, OfSeveralDroppedFilesOnlyTheImagesGoToTheDropDialog)
{
    fs::create_directories(m_Temp.Native("folder"));
    // The four paths cover a text, an image, a folder and a file that does not exist. Only "a.psd"
    // is left, and because several files were dropped it still goes to the dialog and does not
    // open directly.
    EXPECT_EQ(Drop({Write("notes.txt", "just text"), CopyPhotoshop("a.psd"), m_Temp.Native("folder"),
                    m_Temp.Native("missing.png")}),
              0);
    EXPECT_EQ(m_UI.m_aCommands, std::vector<uint32_t>{kShowDropDialog});
    EXPECT_EQ(m_UI.m_aDropDialog, std::vector<std::string>{"a.psd"});

    // Nothing reaches the dialog without an image; a null list is refused.
    m_UI.m_aCommands.clear();
    EXPECT_EQ(Drop({Write("more.txt", "text"), Write("other.txt", "text")}), 0);
    EXPECT_TRUE(m_UI.m_aCommands.empty());
    // The null list is answered with 6, while a drop that merely holds no image is answered with
    // 0.
    EXPECT_EQ(m_UI.HandleDroppedFiles(nullptr), 6);
}

TEST_F(CFilesTest, ChannelExportWritesTheColourAndTheThreeReliefFiles)
{
    // Only the colour file's name is given. The other three names are made from it by adding to
    // the stem before the extension, so "layer.png" leads to "layer_bm.png", "layer_rf.png" and
    // "layer_sh.png".
    const gCFRef file = Ref(m_Temp.Native("out/layer.png"));
    fs::create_directories(m_Temp.Native("out"));
    EXPECT_EQ(m_UI.DoLayerExport(2, &file, 1), 0);
    // The whole folder is listed, so a temporary file left behind by the export would show up here
    // too.
    EXPECT_EQ(FilesIn(m_Temp.Native("out")),
              (std::vector<std::string>{"layer.png", "layer_bm.png", "layer_rf.png", "layer_sh.png"}));
    // These three bytes are what the headless codecs write for a picture, so finding them shows
    // that the file came from the coder.
    EXPECT_EQ(Read(m_Temp.Native("out/layer_sh.png")), std::string("\1\2\3"));
    EXPECT_EQ(At<SLayerExport>(m_Backbone.RequestsOf(msgExportChannels)[0].m_nValue) != nullptr, true);

    // One image alone.
    const gCFRef single = Ref(m_Temp.Native("out/one.png"));
    // With the last argument 0 just the named file is written, and with 1 the export makes the set
    // of four.
    EXPECT_EQ(m_UI.DoLayerExport(2, &single, 0), 0);
    EXPECT_EQ(Read(m_Temp.Native("out/one.png")), std::string("\1\2\3"));
}

TEST_F(CFilesTest, AChannelExportThatFailsPartWayLeavesNoneOfItsFilesAndReplacesNothing)
{
    fs::create_directories(m_Temp.Native("out"));
    // The old content is what must survive. The export has a new colour file for this very name,
    // so "OLD" can remain only if nothing is replaced for good before the whole set succeeds.
    Write("out/layer.png", "OLD");
    // The shine file cannot be put in place: a folder holds its name.
    fs::create_directories(m_Temp.Native("out/layer_sh.png"));
    const gCFRef file = Ref(m_Temp.Native("out/layer.png"));
    EXPECT_NE(m_UI.DoLayerExport(0, &file, 1), 0);
    EXPECT_EQ(Read(m_Temp.Native("out/layer.png")), "OLD");
    // The two names left are the old image and the blocking folder. The relief files that could
    // have been written are gone again.
    EXPECT_EQ(FilesIn(m_Temp.Native("out")), (std::vector<std::string>{"layer.png", "layer_sh.png"}));
    EXPECT_TRUE(Shown().empty()) << "the command shows the code it is answered";

    // A channel request that fails writes nothing.
    fs::remove(m_Temp.Native("out/layer_sh.png"));
    // The blocking folder was removed just before, so the 5 answered below can come only from the
    // channel request.
    m_Painting.m_nChannelsAnswer = 5;
    EXPECT_EQ(m_UI.DoLayerExport(0, &file, 1), 5);
    EXPECT_EQ(FilesIn(m_Temp.Native("out")), std::vector<std::string>{"layer.png"});
}

TEST_F(CFilesTest, AFailingLayerExportDialogAnswersSixteenWithoutAMessage)
{
    // The layer's name would leave the folder: the dialog refuses it.
    m_Painting.m_csLayerName = u"../escape";
    EXPECT_EQ(m_UI.DoLayerExport(0, nullptr, 0), 16);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CFilesTest, ACancelledDialogIsSilentEverywhere)
{
    // An unchanged painting is needed for the "open" row, which passes no force: with changes it
    // would stop at the prompt and show no dialog.
    m_Painting.m_Project.m_fModified = 0;
    const struct
    {
        const char* what;
        // Lambdas without captures turn into plain function pointers, which lets one table hold
        // routines that take different arguments.
        long (*run)(CFilesUI&);
    } cases[] = {
        {"open", [](CFilesUI& ui) { return ui.DoLoadFile(nullptr, 0); }},
        {"save as", [](CFilesUI& ui) { return ui.DoSaveFile(1, nullptr, 0); }},
        {"import", [](CFilesUI& ui) { return ui.DoFileImport(0, nullptr); }},
        {"export", [](CFilesUI& ui) { return ui.DoFileExport(); }},
        {"layer import", [](CFilesUI& ui) { return ui.DoLayerImport(nullptr); }},
        {"layer export", [](CFilesUI& ui) { return ui.DoLayerExport(0, nullptr, 1); }},
    };
    for (const auto& c : cases)
    {
        Forget();
        m_Dialogs.QueueCancel();
        EXPECT_EQ(c.run(m_UI), 0) << c.what;
        EXPECT_EQ(m_Dialogs.Shown().size(), 1u) << c.what;
        EXPECT_TRUE(Shown().empty()) << c.what;
        // None of the five requests may go out in any row, so a routine that carried on after its
        // dialog was cancelled is caught whichever way it went.
        for (uint32_t id : {msgOpenProject, msgSaveProject, msgExportImage, msgExportChannels, msgImportImage})
            EXPECT_EQ(m_Backbone.CountOf(id), 0) << c.what;
    }
}

TEST_F(CFilesTest, ExportWritesThePaintingIntoTheChosenImageFile)
{
    m_Painting.m_Project.m_csName = u"Sunset";
    m_Dialogs.QueueFiles({m_Temp.Path("sunset.jpg")});
    EXPECT_EQ(m_UI.DoFileExport(), 0);
    ASSERT_EQ(m_Dialogs.Shown().size(), 1u);
    // The proposed name comes from the project, while the file written further down is the
    // dialog's answer, hence "Sunset" here and "sunset.jpg" there.
    EXPECT_EQ(Utf8(m_Dialogs.Shown()[0].csName).rfind("Sunset", 0), 0u);
    EXPECT_EQ(m_Painting.m_aExported, std::vector<std::string>{m_Temp.Native("sunset.jpg")});
}

// The export's dialog offers every type written, and the name typed says
// which: "out.png" is written as out.png, never out.png.jpg.
TEST_F(CFilesTest, AnExportIsWrittenToTheNameTypedWhenItsExtensionNamesAWrittenType)
{
    const struct
    {
        const char* typed;
        // A known extension is kept as typed, letter case included. Without one the chosen type's
        // extension is added, and an unknown one is not replaced: "out.txt" becomes "out.txt.jpg".
        const char* written;
    } cases[] = {
        {"out.png", "out.png"},
        {"out.psd", "out.psd"},
        {"out.JPG", "out.JPG"},
        {"out", "out.jpg"},
        {"out.txt", "out.txt.jpg"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Forget();
        m_Dialogs.Clear();
        m_Painting.m_aExported.clear();
        m_Dialogs.QueueFiles({m_Temp.Path(c.typed)}, 1); // the popup left on JPEG
        EXPECT_EQ(m_UI.DoFileExport(), 0);
        ASSERT_EQ(m_Dialogs.Shown().size(), 1u);
        std::vector<std::string> titles;
        for (const CDialogService::SFileType& type : m_Dialogs.Shown()[0].aTypes)
            titles.push_back(Utf8(type.csTitle));
        // The order counts as well as the titles: the 1 queued above is an index into this list
        // and means JPEG only while PNG stands before it.
        EXPECT_EQ(titles, (std::vector<std::string>{"PNG Image", "JPEG Image", "Photoshop PSD (*.psd)"}));
        EXPECT_EQ(m_Painting.m_aExported, std::vector<std::string>{m_Temp.Native(c.written)});
    }
}

// A layer is written with its transparency: its dialog starts on PNG even
// after the painting was exported as JPEG, and the pixels reach the coder
// as they are (the layer comes back all 0, transparent).
TEST_F(CFilesTest, ALayerExportStartsOnPngAndKeepsTheLayersTransparency)
{
    m_Dialogs.QueueFiles({m_Temp.Path("painting.jpg")});
    ASSERT_EQ(m_UI.DoFileExport(), 0);
    m_Painting.m_csLayerName = u"Sky";
    // The name is typed without an extension, so the dialog's starting type decides it, and "sky"
    // has to end up as "sky.png".
    m_Dialogs.QueueFiles({m_Temp.Path("sky")});
    EXPECT_EQ(m_UI.DoLayerExport(0, nullptr, 0), 0);
    ASSERT_EQ(m_Dialogs.Shown().size(), 2u);
    const CDialogService::SFileRequest& shown = m_Dialogs.Shown()[1];
    // The index is checked at both ends before it is used, because a negative one turned into
    // size_t would become a huge position.
    ASSERT_GE(shown.nSelectedType, 0);
    ASSERT_LT(shown.nSelectedType, long(shown.aTypes.size()));
    EXPECT_EQ(Utf8(shown.aTypes[size_t(shown.nSelectedType)].csTitle), "PNG Image");
    EXPECT_EQ(Read(m_Temp.Native("sky.png")), std::string("\1\2\3"));
    EXPECT_EQ(m_Codecs.m_sLastMime, "image/png");
    EXPECT_FALSE(m_Codecs.m_fLastHadBits) << "alpha 0 kept where the layer is transparent";
    EXPECT_TRUE(Shown().empty());
}
TEST_F(CFilesTest, OneDroppedPackageInstallsAndOneDroppedScriptLoads)
{
    // The check is a static function pointer shared by the whole program, so it is set back to
    // null further down. It calls a file a package when its first three bytes read "PKG".
    CQK3UIManager::m_pfnIsPackageFile = [](gCFile& file)
    {
        char head[3] = {};
        return file.ReadBlock(head, 3) == 0 && std::string(head, 3) == "PKG";
    };
    m_Script.m_sScriptSuffix = u".script";
    const std::string package = Write("brushes.pack", "PKG and more");
    const std::string script = Write("demo.script", "a script");
    EXPECT_EQ(Drop({package}), 0);
    EXPECT_EQ(Drop({script}), 0);
    CQK3UIManager::m_pfnIsPackageFile = nullptr;
    EXPECT_EQ(m_UI.m_aPackages, std::vector<std::string>{package});
    EXPECT_EQ(m_UI.m_aScripts, std::vector<std::string>{script});
    EXPECT_TRUE(m_UI.m_aCommands.empty());

    // Without the presets library no file is a package.
    EXPECT_EQ(Drop({package}), 0);
    EXPECT_EQ(m_UI.m_aPackages.size(), 1u);
}

TEST_F(CFilesTest, AnImageReadIntoANewLayerIsRecordedFromItsFirstByte)
{
    m_Script.m_nState = CScriptManagerFace::kRecording;
    m_Codecs.SetRecognisedMimeType(u"image/png");
    m_Codecs.SetPicture(2, 1, {0xFF0000FFu, 0xFF00FF00u});
    // The hex escape ends at the P, which is not a hex digit, so the file starts with the single
    // byte 0x89.
    const std::string path = Write("layer.png", "\x89PNG fake");
    gCFile in;
    gCFRef ref = Ref(path);
    ASSERT_EQ(in.Open(&ref, 1), 0);
    EXPECT_EQ(m_UI.DoLayerImport(&in), 0);
    ASSERT_EQ(m_Backbone.CountOf(msgImportImage), 1);
    // The last number is the first byte the script manager read from the stream: 0x89 is 137. The
    // import has read the stream by then, so any other number would mean it was handed over from a
    // later position.
    EXPECT_EQ(m_Script.m_aLayerFiles, std::vector<std::string>{"import -1 Untitled 137"});

    // An unreadable image is shown and nothing is imported.
    Forget();
    m_Codecs.ClearPicture();
    // The first import has read the stream, so it goes back to the start; otherwise the failure
    // could come from its position and not from the picture.
    ASSERT_EQ(in.Rewind(), 0);
    EXPECT_EQ(m_UI.DoLayerImport(&in), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgImportImage), 0);
    EXPECT_EQ(Shown().size(), 1u);
}
TEST_F(CFilesTest, AnImportedImageFileBecomesAPaintingAndAnUnreadableOneIsShown)
{
    m_Codecs.SetRecognisedMimeType(u"image/png");
    m_Codecs.SetPicture(2, 1, {0xFF0000FFu, 0xFF00FF00u});
    const gCFRef file = Ref(Write("photo.png", "\x89PNG fake"));
    EXPECT_EQ(m_UI.DoFileImport(0, &file), 0);
    // The 2 by 1 picture is raised to the same smallest size as an image given in memory.
    EXPECT_EQ(m_Painting.m_aCreated, (std::vector<std::pair<int32_t, int32_t>>{{50, 50}}));
    EXPECT_EQ(m_Backbone.CountOf(msgLoadPaintImage), 1);
    EXPECT_TRUE(Shown().empty());

    Forget();
    m_Painting.m_aCreated.clear();
    m_Codecs.ClearPicture();
    EXPECT_EQ(m_UI.DoFileImport(0, &file), 0);
    EXPECT_TRUE(m_Painting.m_aCreated.empty());
    EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(CFilesTest, ALayerExportIsRecordedOnlyOnceItsFilesAreWritten)
{
    m_Script.m_nState = CScriptManagerFace::kRecording;
    fs::create_directories(m_Temp.Native("out"));
    const gCFRef file = Ref(m_Temp.Native("out/layer.png"));
    EXPECT_EQ(m_UI.DoLayerExport(3, &file, 1), 0);
    m_Painting.m_nChannelsAnswer = 5;
    EXPECT_EQ(m_UI.DoLayerExport(3, &file, 1), 5);
    // Two exports ran and one is recorded, with its kind, path and channel flag. The one answered
    // with 5 left no entry, so a replayed script does not repeat an export that wrote nothing.
    EXPECT_EQ(m_Script.m_aLayerFiles, std::vector<std::string>{"export 3 " + m_Temp.Native("out/layer.png") + " 1"});
}
TEST_F(CFilesTest, ALayerWrittenInAFormatWithoutAlphaIsWrittenOpaque)
{
    // The layer comes back fully transparent: all its bytes 0.
    const gCFRef png = Ref(m_Temp.Native("clear.png"));
    EXPECT_EQ(m_UI.DoLayerExport(0, &png, 0), 0);
    EXPECT_FALSE(m_Codecs.m_fLastHadBits);
    const gCFRef jpeg = Ref(m_Temp.Native("clear.jpg"));
    EXPECT_EQ(m_UI.DoLayerExport(0, &jpeg, 0), 0);
    // The same empty layer reached the PNG coder with no bit set. Bits are set now because alpha
    // is made opaque for a format that cannot hold it.
    EXPECT_TRUE(m_Codecs.m_fLastHadBits);
    EXPECT_EQ(Read(m_Temp.Native("clear.jpg")), std::string("\1\2\3"));
}
TEST_F(CFilesTest, AnImageChosenForANewLayerIsImportedThroughItsCommandAndAnythingElseIsTold)
{
    m_Codecs.SetRecognisedMimeType(u"image/png");
    m_Dialogs.QueueFiles({CTempFolder::Text(Write("chosen.png", "\x89PNG fake"))});
    EXPECT_EQ(m_UI.DoLayerImport(nullptr), 0);
    // Choosing a file does not import it directly: the routine runs a command, and that command is
    // what brings the image in.
    EXPECT_EQ(m_UI.m_aCommands, std::vector<uint32_t>{0xB2DFA1CB});
    EXPECT_TRUE(Shown().empty());

    m_UI.m_aCommands.clear();
    m_Codecs.SetRecognisedMimeType(gCString());
    m_Dialogs.QueueFiles({CTempFolder::Text(Write("notes.txt", "text"))});
    EXPECT_EQ(m_UI.DoLayerImport(nullptr), 0);
    EXPECT_TRUE(m_UI.m_aCommands.empty());
    EXPECT_EQ(Shown().size(), 1u);
}
} // namespace filetest
