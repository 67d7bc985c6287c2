// The commands that load outside files (custom pickers, tracing images,
// stencils, rulers, brush files, packages) and open the manual's pages, with
// headless dialogs, codecs and launcher.
#include "FileCommandTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "CExecutableRootsService.h"
#include "CFakeFrisketWidget.h"
#include "CFrisketConstructionInfo.h"
#include "CHeadlessLauncherService.h"
#include "CLauncherService.h"
#include "CQK3FrisketManagerFace.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CScriptManagerFace.h"
#include "gCFile.h"
#include "gCRPoint.h"

namespace filetest
{
namespace
{
// A file chosen in a dialog is not loaded in that step: the routine runs one of these commands,
// which loads from the opened stream.
constexpr uint32_t kLoadCustomPickerFromStream = 0xB2DFA1C8;
constexpr uint32_t kLoadTraceImageFromStream = 0xB2DFA1C9;
constexpr uint32_t kLoadStencilFromStream = 0xB2DFA1CA;

// The stencil manager: records each stencil asked for and makes one unless
// told not to; it owns the images it took.
class CStencils : public gCCmdTarget, public CQK3FrisketManagerFace
{
public:
    struct SMade
    {
        bool m_fImage;
        long m_nType;
        long m_nMode;
        int32_t m_nX;
        int32_t m_nY;
    };
    long ProcessData(uint32_t, const void*, int64_t, long) override { return 0; }
    long FirstUnmaskedPoint(CCanvas&, CTabletPoint&, long) override { return 0; }
    long PathUnmaskedPoints(CCanvas&, const gCRPoint&, gCArray<gCRPoint>&, long) override { return 0; }
    // The request is noted before the refusal is decided, so refused ones are counted too. The
    // image is taken over only when a stencil is made; on a refusal it stays with the caller. A
    // ruler's null image is stored as an empty pointer, which keeps images and widgets in step by
    // index.
    CFrisketWidgetFace* CreateFrisket(CImage8* image, long type, long mode, int32_t x, int32_t y,
                                      const gCString&) override
    {
        m_aMade.push_back({image != nullptr, type, mode, x, y});
        if (!m_fMakes)
            return nullptr;
        m_aImages.emplace_back(image);
        m_aWidgets.push_back(std::make_unique<CFakeFrisketWidget>(uint32_t(m_aWidgets.size() + 1)));
        return m_aWidgets.back().get();
    }
    std::vector<SMade> m_aMade;
    bool m_fMakes = true;
    std::vector<std::unique_ptr<CImage8>> m_aImages;
    // Each widget is allocated by itself, so the pointers handed out stay valid while this vector
    // grows.
    std::vector<std::unique_ptr<CFakeFrisketWidget>> m_aWidgets;
};

// Every test starts with a recognised PNG type and a small readable picture, so a loader succeeds
// unless the test changes one of them. The stencil manager, the codecs and the launcher then
// record what the loader passed on.
class CLoadingTest : public CFileCommandTest
{
protected:
    void SetUp() override
    {
        CFileCommandTest::SetUp();
        auto stencils = std::make_unique<CStencils>();
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
        // The UI owns the manager from then on, and the pointer is good only as long as the UI
        // keeps it.
        m_pStencils = stencils.get();
        m_UI.AdoptManager(CQK3FrisketManagerFace::kManagerKey, std::move(stencils));
        m_Codecs.SetRecognisedMimeType(u"image/png");
        m_Codecs.SetPicture(2, 1, {0xFF0000FFu, 0xFF00FF00u});
        m_pPreviousLauncher = CLauncherService::Install(&m_Launcher);
    }
    void TearDown() override
    {
        // The launcher in use is a member of this fixture, so the previous one goes back before
        // the member is destroyed.
        CLauncherService::Install(m_pPreviousLauncher);
        CQK3UIManager::m_pfnIsPackageFile = nullptr;
        CFileCommandTest::TearDown();
    }
    // One message was shown and it holds the text.
    void ExpectOneMessageWith(const std::string& text, const char* what)
    {
        // The assertion leaves only this helper and not the calling test, but it does keep the
        // next line from reading an empty list. The text is searched for and not compared, because
        // a message can also hold a path or a reason.
        ASSERT_EQ(Shown().size(), 1u) << what;
        EXPECT_NE(Shown()[0].find(text), std::string::npos) << what << ": " << Shown()[0];
    }

    CStencils* m_pStencils = nullptr;
    CHeadlessLauncherService m_Launcher;
    CLauncherService* m_pPreviousLauncher = nullptr;
};

// The texts the loaders tell, in the test's string table.
void AddLoadingTexts(CCommandApp& app)
{
    // Each failure gets words of its own, so a test can tell from the message which text the
    // routine looked up.
    app.Add(0xB2D05EEE, "not an image");
    app.Add(0xB2D05EF0, "package not chosen");
    app.Add(0xB2D05EF1, "not a package");
    app.Add(0xB2D05EF2, "file not opened");
    app.Add(0xB2D05F08, "help not opened");
    app.Add(0xB2D05F09, "support not opened");
    app.Add(0xB2D05F0A, "page not opened");
}
// A loader run from its menu command, named for the failure messages.
struct SLoader
{
    const char* what;
    long (*run)(CFilesUI&);
};
// The loaders that take an image the user chooses.
const SLoader kImageLoaders[] = {
    {"picker", [](CFilesUI& ui) { return ui.LoadCustomColourPicker(nullptr); }},
    {"tracing", [](CFilesUI& ui) { return ui.LoadTracingImage(nullptr); }},
    {"stencil",
     [](CFilesUI& ui)
     {
         // A fresh record has no stream, which sends the stencil loader to the dialog just as a
         // null stream does for the other two.
         CFrisketConstructionInfo record;
         return ui.LoadStencil(&record);
     }},
};
} // namespace

TEST_F(CLoadingTest, ANonImageForAPickerTracingOrStencilIsRefusedAndNothingLoads)
{
    AddLoadingTexts(m_App);
    const std::string text = Write("notes.txt", "plain words, no picture");
    // This replaces the PNG type set by the fixture, so the refusal comes from the type and not
    // from a missing file.
    m_Codecs.SetRecognisedMimeType(u"");
    for (const SLoader& c : kImageLoaders)
    {
        Forget();
        m_UI.m_aCommands.clear();
        m_Dialogs.QueueFiles({CTempFolder::Text(text)});
        EXPECT_EQ(c.run(m_UI), 0) << c.what;
        ExpectOneMessageWith("not an image", c.what);
        EXPECT_TRUE(m_UI.m_aCommands.empty()) << c.what;
        // The scale must not be touched for a refused file, or the tracing image already in use
        // would change size.
        EXPECT_EQ(m_Backbone.CountOf(msgTracingScale), 0) << c.what;
        EXPECT_TRUE(m_pStencils->m_aMade.empty()) << c.what;
    }
}

TEST_F(CLoadingTest, AChosenImageRunsItsStreamCommandAndATracingImageStartsAtHalfScaleUnmoved)
{
    const std::string image = Write("photo.png", "\x89PNG fake");
    // The starting values differ from the 0.5 and (0, 0) expected at the end, so those can be
    // there only if the loader stored them.
    m_Backbone.StoreSetting(msgTracingScale, 1.0f);
    m_Backbone.StoreSetting(msgTracingOffset, gCPoint(7, 9));
    const struct
    {
        const char* what;
        long (*run)(CFilesUI&);
        uint32_t command;
    } cases[] = {
        {"picker", [](CFilesUI& ui) { return ui.LoadCustomColourPicker(nullptr); }, kLoadCustomPickerFromStream},
        {"tracing", [](CFilesUI& ui) { return ui.LoadTracingImage(nullptr); }, kLoadTraceImageFromStream},
        {"stencil",
         [](CFilesUI& ui)
         {
             CFrisketConstructionInfo record;
             const long r = ui.LoadStencil(&record);
             EXPECT_EQ(record.m_pStream, nullptr); // the file did not outlive the call
             return r;
         },
         kLoadStencilFromStream},
    };
    for (const auto& c : cases)
    {
        Forget();
        m_UI.m_aCommands.clear();
        m_Dialogs.QueueFiles({CTempFolder::Text(image)});
        EXPECT_EQ(c.run(m_UI), 0) << c.what;
        EXPECT_TRUE(Shown().empty()) << c.what;
        // Exactly one command per row, so a loader that ran another's command, or ran its own
        // twice, would fail.
        EXPECT_EQ(m_UI.m_aCommands, std::vector<uint32_t>{c.command}) << c.what;
    }
    // The stencil row ran after the tracing row, so this also shows that loading a stencil leaves
    // the tracing settings as they are.
    EXPECT_EQ(m_Backbone.Setting<float>(msgTracingScale), 0.5f);
    EXPECT_EQ(m_Backbone.Setting<gCPoint>(msgTracingOffset), gCPoint(0, 0));
}

TEST_F(CLoadingTest, AStreamedTracingImageLoadsShowsAndIsRecordedWhileRecording)
{
    gCFile in;
    gCFRef ref = Ref(Write("trace.png", "\x89PNG fake"));
    ASSERT_EQ(in.Open(&ref, 1), 0);
    m_Script.m_nState = CScriptManagerFace::kRecording;
    EXPECT_EQ(m_UI.LoadTracingImage(&in), 0);
    ASSERT_EQ(m_Backbone.CountOf(msgLoadTracingImage), 1);
    ASSERT_EQ(m_Backbone.CountOf(msgTracingVisibility), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgTracingVisibility)[0].m_nValue, 1);

    // A load the tracing manager refuses shows nothing more and answers.
    Forget();
    m_Backbone.m_aAnswers[msgLoadTracingImage] = 16;
    // Given a stream, the loader passes the manager's 16 on to its caller. The next test shows the
    // dialog route answering 0 for the same refusal.
    EXPECT_EQ(m_UI.LoadTracingImage(&in), 16);
    EXPECT_EQ(m_Backbone.CountOf(msgTracingVisibility), 0);
}

TEST_F(CLoadingTest, AChosenTracingImageTakesItsPathAndPlacementOnlyOnceItHasLoaded)
{
    const std::string image = Write("sketch.png", "\x89PNG fake");
    const struct
    {
        const char* name;
        long answer; // the tracing manager's to the load
        bool taken;
    } cases[] = {{"loaded", 0, true}, {"refused by the tracing manager", 16, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Forget();
        // The settings are stored anew for each row, because the row that loads leaves 0.5 and (0,
        // 0) behind and the refused row has to find 1.0 and (7, 9) unchanged.
        m_Backbone.StoreSetting(msgTracingScale, 1.0f);
        m_Backbone.StoreSetting(msgTracingOffset, gCPoint(7, 9));
        m_Backbone.m_csTracingPath = CTempFolder::Text("/old/trace.png");
        m_Backbone.m_aAnswers[msgLoadTracingImage] = c.answer;
        m_Dialogs.QueueFiles({CTempFolder::Text(image)});
        EXPECT_EQ(m_UI.LoadTracingImage(nullptr), 0);
        ASSERT_EQ(m_Backbone.CountOf(msgLoadTracingImage), 1);
        EXPECT_EQ(m_Backbone.m_csTracingPath, CTempFolder::Text(c.taken ? image : std::string("/old/trace.png")));
        EXPECT_EQ(m_Backbone.Setting<float>(msgTracingScale), c.taken ? 0.5f : 1.0f);
        EXPECT_EQ(m_Backbone.Setting<gCPoint>(msgTracingOffset), c.taken ? gCPoint(0, 0) : gCPoint(7, 9));
        // Taken after the picture, never before it.
        bool loaded = false;
        for (const auto& request : m_Backbone.m_aRequests)
        {
            // The flag stays true once the load request has been passed, so a flagged path request
            // standing earlier in the list is met while it is still false, and fails. Path
            // requests without the flag are not checked.
            loaded = loaded || request.m_nId == msgLoadTracingImage;
            if (request.m_nId == msgTracingPath && request.m_nFlag)
            {
                EXPECT_TRUE(loaded);
            }
        }
        m_Backbone.m_aAnswers.erase(msgLoadTracingImage);
    }
}

TEST_F(CLoadingTest, AStencilAskedToStayUnplacedSendsNoPlacementRequest)
{
    gCFile in;
    gCFRef ref = Ref(Write("mask.png", "\x89PNG fake"));
    const struct
    {
        int32_t x, y;
        // Only -2 in both places means unplaced. With (-2, 5) one value alone is not enough and
        // the request goes out, as it does for (-1, -1).
        long requests;
    } cases[] = {{-2, -2, 0}, {-1, -1, 1}, {30, 40, 1}, {-2, 5, 1}};
    for (const auto& c : cases)
    {
        Forget();
        ASSERT_EQ(in.Open(&ref, 1), 0);
        CFrisketConstructionInfo record;
        record.m_pStream = &in;
        record.m_nX = c.x;
        record.m_nY = c.y;
        EXPECT_EQ(m_UI.LoadStencil(&record), 0);
        // The record gets its widget in every row, so skipping the placement does not mean that no
        // stencil was made.
        ASSERT_NE(record.m_pWidget, nullptr) << c.x << "," << c.y;
        EXPECT_TRUE(m_pStencils->m_aMade.back().m_fImage);
        EXPECT_EQ(m_Backbone.CountOf(msgProtectStencilLoaded), c.requests) << c.x << "," << c.y;
        ASSERT_EQ(in.Close(), 0);
    }
    // A null record is answered with 6 and does not lead to the dialog, unlike a record without a
    // stream.
    EXPECT_EQ(m_UI.LoadStencil(nullptr), 6);
}

// A tracing image or stencil whose header declares more than the readers
// decode is refused with 24 before anything is decoded or handed on, in
// either stage; one at the limit still loads.
TEST_F(CLoadingTest, ATracingImageOrStencilOverTheSizeLimitIsRefusedBeforeDecoding)
{
    AddLoadingTexts(m_App);
    const std::string image = Write("huge.png", "\x89PNG fake");
    gCFRef ref = Ref(image);
    const std::string refused = "create an object";
    const struct
    {
        // Both the side and the area are limited. A side of 32768 is refused even beside 1, while
        // 32767 passes. For the area, 16385 x 16384 = 268451840 is refused and 32767 x 8192 =
        // 268427264 still loads.
        int32_t width, height;
        bool loads;
    } sizes[] = {{32768, 1, false}, {1, 32768, false}, {16385, 16384, false}, {32767, 8192, true}, {2, 1, true}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // Only the declared size changes and the picture stays 2 by 1, so the limits can be tried
        // without building an image of that size.
        m_Codecs.SetDeclaredSize(size.width, size.height);

        // Chosen: the stream command runs only for a size the readers take.
        for (const bool tracing : {true, false})
        {
            Forget();
            m_UI.m_aCommands.clear();
            m_Dialogs.QueueFiles({CTempFolder::Text(image)});
            CFrisketConstructionInfo record;
            EXPECT_EQ(tracing ? m_UI.LoadTracingImage(nullptr) : m_UI.LoadStencil(&record), 0);
            EXPECT_EQ(m_UI.m_aCommands.size(), size.loads ? 1u : 0u) << tracing;
            EXPECT_EQ(m_Backbone.CountOf(msgTracingScale), tracing && size.loads ? 1 : 0);
            if (!size.loads)
            {
                // Both calls look at the same single message: it has to hold the loader's own text
                // and also the reason for the refusal.
                ExpectOneMessageWith("not an image", tracing ? "tracing" : "stencil");
                ExpectOneMessageWith(refused, tracing ? "tracing" : "stencil");
            }
            else
                EXPECT_TRUE(Shown().empty());
        }

        // Streamed (a replayed script, the stream command): nothing reaches
        // the tracing manager or the stencils.
        Forget();
        // The manager's list keeps growing through the rows and the dialog stage, so this stage is
        // measured as the difference from here.
        const size_t made = m_pStencils->m_aMade.size();
        gCFile in;
        ASSERT_EQ(in.Open(&ref, 1), 0);
        EXPECT_EQ(m_UI.LoadTracingImage(&in), 0);
        EXPECT_EQ(m_Backbone.CountOf(msgLoadTracingImage), size.loads ? 1 : 0);
        // The tracing load has used this stream, so it is closed and opened again to give the
        // stencil the file from its start.
        ASSERT_EQ(in.Close(), 0);
        ASSERT_EQ(in.Open(&ref, 1), 0);
        CFrisketConstructionInfo record;
        record.m_pStream = &in;
        EXPECT_EQ(m_UI.LoadStencil(&record), 0);
        EXPECT_EQ(m_pStencils->m_aMade.size() - made, size.loads ? 1u : 0u);
        EXPECT_EQ(record.m_pWidget != nullptr, size.loads);
        // Each of the two loaders tells its own refusal, which makes two messages, while both
        // calls answer 0.
        EXPECT_EQ(Shown().size(), size.loads ? 0u : 2u);
        ASSERT_EQ(in.Close(), 0);
    }
}

TEST_F(CLoadingTest, ARulerWithoutARecordSitsAtMinusOneAndARecordReceivesItsRuler)
{
    EXPECT_EQ(m_UI.CreateRuler(nullptr), 0);
    ASSERT_EQ(m_pStencils->m_aMade.size(), 1u);
    // This refers into the manager's vector, which may move when the next ruler is added, so it
    // must not be read after the second CreateRuler.
    const CStencils::SMade& made = m_pStencils->m_aMade[0];
    EXPECT_FALSE(made.m_fImage);
    EXPECT_EQ(made.m_nType, 1);
    EXPECT_EQ(made.m_nMode, 1);
    EXPECT_EQ(made.m_nX, -1);
    EXPECT_EQ(made.m_nY, -1);
    EXPECT_EQ(m_Backbone.CountOf(msgProtectStencilLoaded), 1);

    CFrisketConstructionInfo record;
    record.m_nX = 12;
    record.m_nY = 34;
    EXPECT_EQ(m_UI.CreateRuler(&record), 0);
    EXPECT_EQ(m_pStencils->m_aMade.back().m_nX, 12);
    EXPECT_EQ(m_pStencils->m_aMade.back().m_nY, 34);
    // The record receives the manager's own widget and not a copy, so its pointer is good only
    // while the manager lives.
    EXPECT_EQ(record.m_pWidget, m_pStencils->m_aWidgets.back().get());

    // The UI is left without a stencil manager, and the one it owned goes with this call, so
    // m_pStencils must not be used afterwards.
    m_UI.AdoptManager(CQK3FrisketManagerFace::kManagerKey, nullptr);
    EXPECT_EQ(m_UI.CreateRuler(nullptr), 6);
}

// The help file and the support, forum and member pages are the manual's,
// shipped under the resource folder: each goes to the launcher as a file;
// one missing is shown with the path tried last, one refused with its text;
// a web address a provider put in a text's place is opened as an address.
TEST_F(CLoadingTest, TheManualsPagesGoToTheLauncherAndAMissingOneNamesThePathTried)
{
    AddLoadingTexts(m_App);
    m_App.Add(230, "Resources");
    // The root ends in a slash because the expected paths are made by adding "Resources/" straight
    // to it.
    const std::string root = m_Temp.Native("install") + "/";
    CExecutableRootsService roots;
    roots.SetApplicationRoot(CTempFolder::Text(root));
    roots.SetSupportRoot(CTempFolder::Text(root));
    // The roots object is declared before this one and so is destroyed after it, which keeps it
    // alive for as long as it is the installed service.
    CScopedService<CRootsService> installed(&roots);
    const struct
    {
        const char* what;
        long (*run)(CFilesUI&);
        uint32_t nameText;
        const char* failure;
    } cases[] = {
        {"help", [](CFilesUI& ui) { return ui.ShowHelp(); }, 0xB2D05E02, "help not opened"},
        {"support", [](CFilesUI& ui) { return ui.ShowSupport(); }, 0xB2D05E04, "support not opened"},
        {"forums", [](CFilesUI& ui) { return ui.ShowForums(); }, 0xB2D05E07, "page not opened"},
        {"members", [](CFilesUI& ui) { return ui.ShowMemberArea(); }, 0xB2D05E06, "page not opened"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string page = std::string("Help/EN/") + c.what + ".html";
        // The name is stored with colons between its parts, while the expected path uses slashes:
        // "Help:EN:help.html" has to become "Help/EN/help.html" under the resource folder.
        m_App.Add(c.nameText, (std::string("Help:EN:") + c.what + ".html").c_str());
        const std::string path = root + "Resources/" + page;
        Forget();
        m_Launcher.Clear();
        // The launcher would accept anything now, so the failure that follows comes from the
        // missing page. The empty list of opened targets shows that the launcher was not even
        // asked.
        m_Launcher.SetAnswer(0);
        EXPECT_EQ(c.run(m_UI), 0);
        ExpectOneMessageWith(path + "\n\n" + c.failure, c.what);
        EXPECT_TRUE(m_Launcher.Opened().empty());

        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the page is
        // complete on disk before the call looks for it.
        std::ofstream(path) << "<html></html>";
        Forget();
        EXPECT_EQ(c.run(m_UI), 0);
        ASSERT_EQ(m_Launcher.Opened().size(), 1u);
        EXPECT_EQ(m_Launcher.Opened()[0].eKind, CHeadlessLauncherService::kPath);
        EXPECT_EQ(Utf8(m_Launcher.Opened()[0].csTarget), path);
        EXPECT_TRUE(Shown().empty());

        // The page exists now and the launcher is what refuses. The successful call before it
        // showed nothing, so the one message counted next belongs to this refusal.
        m_Launcher.SetAnswer(9);
        EXPECT_EQ(c.run(m_UI), 0);
        ExpectOneMessageWith(c.failure, c.what);

        // A provider's web address in the text's place goes as it is.
        m_App.Add(c.nameText, "https://seller.example/pigmora");
        Forget();
        m_Launcher.Clear();
        m_Launcher.SetAnswer(0);
        EXPECT_EQ(c.run(m_UI), 0);
        ASSERT_EQ(m_Launcher.Opened().size(), 1u);
        // The kind matters as much as the text: treated as a file, the address would be looked for
        // under the resource folder and told as missing.
        EXPECT_EQ(m_Launcher.Opened()[0].eKind, CHeadlessLauncherService::kURL);
        EXPECT_EQ(Utf8(m_Launcher.Opened()[0].csTarget), "https://seller.example/pigmora");
        EXPECT_TRUE(Shown().empty());
    }
}

TEST_F(CLoadingTest, APackageIsCheckedBeforeTheInstallerShows)
{
    AddLoadingTexts(m_App);
    // The check reads the file's content, so a suffix alone does not make a package: both files
    // below end in ".pack" and only one passes.
    CQK3UIManager::m_pfnIsPackageFile = [](gCFile& file)
    {
        char head[3] = {};
        return file.ReadBlock(head, 3) == 0 && std::string(head, 3) == "PKG";
    };
    CQK3UIManagerFace::RegisterPanelMaker(129000,
                                          []
                                          {
                                              CFakePane::s_nNextID = 129000;
                                              return static_cast<CQK3PaneFace*>(new CFakePane);
                                          });
    const gCFRef package = Ref(Write("brushes.pack", "PKG and more"));
    const gCFRef other = Ref(Write("photo.pack", "\x89PNG fake"));
    const gCFRef vanished = Ref(m_Temp.Native("gone.pack"));
    const struct
    {
        const char* what;
        const gCFRef* file;
        const char* message;
        size_t panes;
    } cases[] = {
        {"package", &package, nullptr, 1},
        {"not a package", &other, "not a package", 0},
        {"vanished", &vanished, "file not opened", 0},
    };
    for (const auto& c : cases)
    {
        Forget();
        // Panes are counted from here on, so those shown by earlier rows do not matter.
        const size_t before = PanelsShown().size();
        // Every row answers 0, even for a file that is gone, so the outcome has to be read from
        // the pane and the message.
        EXPECT_EQ(m_UI.InstallPackageItself(c.file), 0) << c.what;
        EXPECT_EQ(PanelsShown().size() - before, c.panes) << c.what;
        if (c.message)
        {
            ExpectOneMessageWith(c.message, c.what);
            EXPECT_EQ(m_Alerts.Shown().size(), 1u);
        }
        else
            EXPECT_TRUE(Shown().empty()) << c.what;
    }
    // The code each failure is told with.
    Forget();
    (void)m_UI.InstallPackageItself(&other);
    (void)m_UI.InstallPackageItself(&vanished);
    // Nothing is cleared between the two calls, so both messages are here in call order and can be
    // checked by position.
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_NE(Shown()[0].find("not a package"), std::string::npos);
    EXPECT_NE(Shown()[1].find("file not opened"), std::string::npos);
}

// Without the installer pane nothing lists a package for installing: the
// user is told that this version installs none, never that it installed.
TEST_F(CLoadingTest, APackageWithoutTheInstallerPaneIsToldAsNotInstalled)
{
    AddLoadingTexts(m_App);
    m_App.Add(0xB2D0619C, "cannot install packages");
    CQK3UIManager::m_pfnIsPackageFile = [](gCFile& file)
    {
        char head[3] = {};
        return file.ReadBlock(head, 3) == 0 && std::string(head, 3) == "PKG";
    };
    // Makers are registered for the whole program and one may be left from another test, so it is
    // replaced with null here and not just left out.
    CQK3UIManagerFace::RegisterPanelMaker(129000, nullptr);
    const gCFRef package = Ref(Write("brushes.pack", "PKG and more"));
    EXPECT_EQ(m_UI.InstallPackageItself(&package), 0);
    EXPECT_TRUE(PanelsShown().empty());
    ExpectOneMessageWith("cannot install packages", "no installer");
}

TEST_F(CLoadingTest, ABrushImportShowsItsPaneOnlyForABrushFile)
{
    AddLoadingTexts(m_App);
    CQK3UIManagerFace::RegisterPanelMaker(128800,
                                          []
                                          {
                                              CFakePane::s_nNextID = 128800;
                                              return static_cast<CQK3PaneFace*>(new CFakePane);
                                          });
    // The length is given because the text holds NUL bytes, and as a plain literal it would end at
    // the first. The four leading bytes and the eight of " brushes" make 12.
    const std::string brushes = Write("soft.abr", std::string("\0\x06\0\x02 brushes", 12));
    // The suffix is a brush file's but the content is not, so the refusal shows that the bytes
    // decide.
    const std::string other = Write("fake.abr", "PKG not brushes");
    m_Dialogs.QueueFiles({CTempFolder::Text(other)});
    EXPECT_EQ(m_UI.DoPSBrushImport(), 0);
    EXPECT_TRUE(PanelsShown().empty());
    EXPECT_EQ(Shown().size(), 1u);

    Forget();
    m_Dialogs.QueueFiles({CTempFolder::Text(brushes)});
    EXPECT_EQ(m_UI.DoPSBrushImport(), 0);
    EXPECT_TRUE(Shown().empty());
    ASSERT_EQ(PanelsShown().size(), 1u);
    // The brush pane's number is checked as well, so a routine that showed some other pane would
    // not pass.
    EXPECT_EQ(PanelsShown()[0].first, 128800);
}

// The panes copy the chosen file into a folder of their own under its name:
// a reference whose name would not stay inside that folder ("..", ".", a
// folder's empty name) shows no pane and is told, while the same bytes under
// a plain name show both panes. A name never holds a NUL: the path texts
// drop it, and a URL with an escaped one makes no reference.
TEST_F(CLoadingTest, ANameThatWouldLeaveTheTargetFolderShowsNoPane)
{
    AddLoadingTexts(m_App);
    // A package here is told by its bytes 2 to 4.
    CQK3UIManager::m_pfnIsPackageFile = [](gCFile& file)
    {
        char head[5] = {};
        // Five bytes are read and the first two skipped, so the mark is compared from index 2 on.
        // That leaves the start of the file free for what the brush check reads.
        return file.ReadBlock(head, 5) == 0 && std::string(head + 2, 3) == "PKG";
    };
    CQK3UIManagerFace::RegisterPanelMaker(129000,
                                          []
                                          {
                                              CFakePane::s_nNextID = 129000;
                                              return static_cast<CQK3PaneFace*>(new CFakePane);
                                          });
    CQK3UIManagerFace::RegisterPanelMaker(128800,
                                          []
                                          {
                                              CFakePane::s_nNextID = 128800;
                                              return static_cast<CQK3PaneFace*>(new CFakePane);
                                          });
    // One file that is both: a brush file's version, then a package's mark.
    const std::string both = Write("both", std::string("\0\x06PKG brushes and package", 25));
    // The folder has to exist so that the paths tried below lead to something real and are not
    // refused merely for being missing.
    ASSERT_TRUE(std::filesystem::create_directories(m_Temp.Native("inner")));

    // The file itself, under its own name, gets both panes.
    const gCFRef plain = Ref(both);
    EXPECT_EQ(m_UI.InstallPackageItself(&plain), 0);
    m_Dialogs.QueueFiles({CTempFolder::Text(both)});
    EXPECT_EQ(m_UI.DoPSBrushImport(), 0);
    // The package comes in as a reference and the brush file through the dialog, so the two panes
    // here show that both ways work for a plain name.
    ASSERT_EQ(PanelsShown().size(), 2u);
    EXPECT_TRUE(Shown().empty());

    // The last parts of these paths are "..", ".", nothing and again "..". The final path shows
    // that a folder name earlier in it does not make up for a bad end.
    for (const char* path : {"inner/..", "inner/.", "inner/", "inner/../inner/.."})
    {
        SCOPED_TRACE(path);
        Forget();
        const size_t before = PanelsShown().size();
        const gCFRef given(CTempFolder::Text(m_Temp.Native(path)));
        EXPECT_EQ(m_UI.InstallPackageItself(&given), 0);
        m_Dialogs.QueueFiles({CTempFolder::Text(m_Temp.Native(path))});
        EXPECT_EQ(m_UI.DoPSBrushImport(), 0);
        EXPECT_EQ(PanelsShown().size(), before);
        // Each of the two routines tells its refusal once, so neither may stay silent and neither
        // may speak twice.
        EXPECT_EQ(Shown().size(), 2u);
    }

    gCFRef escaped;
    EXPECT_NE(escaped.SetReferenceFromURL(CTempFolder::Text("file://" + both + "%00..")), 0);
}

TEST_F(CLoadingTest, ACancelledDialogIsSilentForEveryLoader)
{
    // The image loaders are copied into a vector so that the two loaders below, which are not part
    // of the refusal test, can join the same checks.
    std::vector<SLoader> cases(std::begin(kImageLoaders), std::end(kImageLoaders));
    cases.push_back({"brushes", [](CFilesUI& ui) { return ui.DoPSBrushImport(); }});
    // Without a file the package routine asks for one, so it can be cancelled like the others.
    cases.push_back({"package", [](CFilesUI& ui) { return ui.InstallPackageItself(nullptr); }});
    for (const SLoader& c : cases)
    {
        Forget();
        m_UI.m_aCommands.clear();
        m_Dialogs.QueueCancel();
        EXPECT_EQ(c.run(m_UI), 0) << c.what;
        // The dialog must have been shown once; without this a loader that did nothing at all
        // would pass the checks for silence below.
        EXPECT_EQ(m_Dialogs.Shown().size(), 1u) << c.what;
        EXPECT_TRUE(Shown().empty()) << c.what;
        EXPECT_TRUE(m_UI.m_aCommands.empty()) << c.what;
        EXPECT_TRUE(PanelsShown().empty()) << c.what;
    }
}
} // namespace filetest
