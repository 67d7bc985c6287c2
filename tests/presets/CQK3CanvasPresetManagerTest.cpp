// The canvas preset manager over the texts built beside the program, on
// collection folders of its own: adding, importing and applying presets,
// loading the painting's grain, the canvas preset menu and the default
// canvas kept in the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CDialogService.h"
#include "CExecutableRootsService.h"
#include "CFakeMenuManager.h"
#include "CFakeUIManager.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessDialogService.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CNativePath.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManager.h"
#include "CQK3FileLocationManager.h"
#include "CQK3PersistencyManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQtImageCodecService.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CTextList.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace
{
namespace fs = std::filesystem;
using Manager = CQK3CanvasPresetManager;
using Bytes = std::vector<uint8_t>;

// Copies the characters, so the result stays valid after the gCString is gone.
std::string Narrow(const gCString& text)
{
    return std::string(text.Ascii());
}

gCString G(const std::string& text)
{
    return CTempFolder::Text(text);
}

// A file that cannot be opened reads as no bytes, which lets the import test take a "before"
// picture of a file that does not exist yet.
Bytes Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the folders on the way and replaces whatever the file held before.
void Write(const std::string& path, const Bytes& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds a square image whose rows all start at the given value and rise by one per column:
// Grain(3, 0x70) has rows 0x70, 0x71, 0x72. The first pixel is therefore enough to recognise an
// image after it has been through a file.
std::unique_ptr<CImage8> Grain(int32_t side, uint8_t value)
{
    auto image = std::make_unique<CImage8>(side, side);
    CImNav8 nav(image.get());
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            nav.Row(y)[x] = uint8_t(value + x);
    return image;
}

// The painting's paper as the backbone answers for it: a get fills the
// settings, a set is kept with what its grain and pattern held then.
class CPaper : public gCCmdTarget
{
public:
    // Keeps plain values instead of the pointers a message carries, so a test can look at them
    // after the manager has released its images.
    struct SSet
    {
        uint32_t id;
        long value;
        uint32_t colour;
        float shine;
        int firstGrainPixel; // -1: no grain
        int patternWidth;    // -1: no pattern
        std::string preset;
    };
    // A zero flag asks for the settings and any other flag sets them. The canvas settings travel
    // through data, while the two coloured paper messages carry a pointer in value. Each set is
    // recorded in m_aSets in order of arrival, and messages not handled here answer 0 and leave no
    // record.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgCanvasInfo)
        {
            // A get writes its answer through the same const pointer that a set reads from, hence
            // the cast.
            auto* info = static_cast<CCanvasInfo*>(const_cast<void*>(data));
            if (!flag)
            {
                // Assigning the whole struct also overwrites the caller's pointer to its own
                // coloured paper. It is saved, put back and then filled through, so that the
                // caller does not end up with the pointer held in m_Info.
                CColouredPaperInfo* attached = info->m_pColouredPaper;
                *info = m_Info;
                info->m_pColouredPaper = attached;
                if (attached)
                    *attached = m_Paper;
                return m_nGetAnswer;
            }
            // Minus one cannot be a pixel value, so "no grain" stays distinct from a grain that
            // starts with black, which records 0.
            int first = -1;
            if (CImage8* grain = info->m_imPaperTexture)
                first = CImNav8(grain).Row(0)[0];
            CColouredPaperInfo* paper = info->m_pColouredPaper;
            // The set is recorded before the answer is given, so a refused one is counted in
            // m_aSets as well.
            m_aSets.push_back({id, long(value), uint32_t(info->m_pxPaperColour), info->m_rPaperShine, first,
                               paper && paper->m_imImage ? paper->m_imImage->GetWidth() : -1,
                               Narrow(info->m_csPresetName)});
            return m_nSetAnswer;
        }
        if (id == msgColouredPaper && flag)
        {
            const auto* paper = reinterpret_cast<const CColouredPaperInfo*>(intptr_t(value));
            m_aSets.push_back({id, 0, 0, 0, -1, paper->m_imImage ? paper->m_imImage->GetWidth() : -1, ""});
            return 0;
        }
        if (id == msgColouredPaperImage && flag)
        {
            // Here value points at an image pointer, not at an image. A null image is how a
            // cleared pattern arrives, and it is recorded as width -1.
            auto* image = *reinterpret_cast<CImage**>(intptr_t(value));
            m_aSets.push_back({id, 0, 0, 0, -1, image ? image->GetWidth() : -1, ""});
            return 0;
        }
        return 0;
    }
    CCanvasInfo m_Info;
    CColouredPaperInfo m_Paper;
    long m_nGetAnswer = 0;
    // A test sets this to a non-zero code to play a painting that refuses the new paper.
    long m_nSetAnswer = 0;
    std::vector<SSet> m_aSets;
};

class CanvasPresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variables are redirected before any manager is set up, so that folders derived from
        // them lie in the temporary tree and not in the real home. Whether a variable existed is
        // kept apart from its text, because an unset variable and an empty one must be restored
        // differently.
        for (auto& [name, saved, had, sub] : m_aVariables)
        {
            const char* old = std::getenv(name);
            had = old != nullptr;
            saved = old ? old : "";
            fs::create_directories(m_Temp.Root() + "/" + sub);
            setenv(name, (m_Temp.Root() + "/" + sub).c_str(), 1);
        }
        fs::create_directories(m_Temp.Root() + "/home/Documents");
        fs::create_directories(m_Temp.Root() + "/app");
        m_Roots.SetApplicationRoot(G(m_Temp.Root() + "/app/"));
        m_Roots.SetSupportRoot(G(m_Temp.Root() + "/support/"));

        const std::string gsf = std::string(PIGMORA_BUILT_RESOURCES) + "/Languages/EN/Pigmora.gsf";
        gCFRef gsfRef(G(gsf));
        gCFile strings;
        ASSERT_EQ(strings.Open(&gsfRef, 1), 0);
        ASSERT_EQ(m_Strings.GetFromRes(&strings), 0);
        (void)strings.Close();
        m_App.SetStringTable(&m_Strings);
        // The application's resources hold the paper panes' menus.
        gCFRef grf(G(std::string(PIGMORA_BUILT_RESOURCES) + "/system.grf"));
        ASSERT_EQ(m_BuiltFile.Open(&grf, 1), 0);
        ASSERT_EQ(m_BuiltIndex.SetupIndex(&m_BuiltFile), 0);
        m_App.SetResources(&m_BuiltFile, &m_BuiltIndex);
        m_App.m_pUIManager = &m_UI;
        m_UI.m_pMenuManager = &m_Menus;
        gCCmdTarget::SetUIModule(&m_UI);
        gCCmdTarget::SetBackboneModule(&m_Paper);
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        ASSERT_EQ(m_Locations.SetupManager(), 0);

        // The manager comes before the files, because its collections tell which folders the
        // presets and grains belong in.
        m_pManager = MakeManager();
        ASSERT_NE(m_pManager, nullptr);
        // One shipped category with the shipped presets.
        m_Shipped = Narrow(m_pManager->PresetCollection()->AppFolder()->Reference());
        const std::string built = std::string(PIGMORA_BUILT_RESOURCES) + "/Canvas Presets/Essentials/";
        for (const char* name : {"White", "Cream"})
            Write(m_Shipped + "Essentials/" + name + ".canvaspreset", Read(built + name + ".canvaspreset"));
        m_GrainFolder = Narrow(m_pManager->GrainCollection()->AppFolder()->Reference());
        WriteGrain(m_GrainFolder + "Essentials/Fine Tooth.png", 4, 0x40);
        // The files were put there after the manager had been set up, so both collections are read
        // again to list them.
        ASSERT_EQ(m_pManager->RescanCanvasPresets(), 0);
        ASSERT_EQ(m_pManager->RescanGrains(), 0);
    }
    void TearDown() override
    {
        // The managers go first, while the interface, backbone and resources they were given are
        // still installed.
        m_pManager = nullptr;
        m_aManagers.clear();
        gCCmdTarget::SetUIModule(nullptr);
        gCCmdTarget::SetBackboneModule(nullptr);
        m_App.m_pUIManager = nullptr;
        m_App.SetResources(nullptr, nullptr);
        (void)m_BuiltFile.Close();
        gCFTypeList::ClearOSImageTypeList();
        for (auto& [name, saved, had, sub] : m_aVariables)
            if (had)
                setenv(name, saved.c_str(), 1);
            else
                unsetenv(name);
    }

    // Returns null when the setup fails. The fixture owns the manager and keeps it until TearDown,
    // so the returned pointer stays good when more managers are added: the vector may move its
    // unique pointers, but the managers themselves stay where they are.
    Manager* MakeManager()
    {
        auto manager = std::make_unique<Manager>();
        manager->SetFileLocations(&m_Locations);
        manager->SetPersistencyManager(&m_Store);
        if (manager->SetupManager() != 0)
            return nullptr;
        m_aManagers.push_back(std::move(manager));
        return m_aManagers.back().get();
    }
    // A failed write ends only this helper and marks the test as failed; the caller carries on.
    static void WriteGrain(const std::string& path, int32_t side, uint8_t value)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::unique_ptr<CImage8> grain = Grain(side, value);
        gCFRef ref(G(path));
        ASSERT_EQ(gCImageIO::WriteImage(ref, *grain, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    }
    // Looked up by name on each call, so no test depends on a particular category number.
    long Essentials() const { return m_pManager->PresetCollection()->CategoryUIDByName(G("Essentials")); }
    // Gives the user's own folder of the category, as opposed to the application's folder in
    // m_Shipped, or an empty string if there is none. File names are appended to it directly.
    std::string UserEssentials() const
    {
        gCFolderRef* own = m_pManager->PresetCollection()->CategoryByUID(Essentials())->CategorySynonym(1);
        return own ? Narrow(own->Reference()) : std::string();
    }
    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> texts;
        for (const auto& alert : m_Alerts.Shown())
            texts.push_back(Narrow(alert.message));
        return texts;
    }
    // Builds the message an alert should show: the general text for the error code, a line break,
    // then the manager's own sentence from the text table. Taking both from the loaded texts keeps
    // the tests free of wording.
    std::string Report(long code, uint32_t text) const
    {
        gCString words;
        GetErrorString(code, &words);
        words += u'\n';
        words += m_Strings.GetString(text, 0);
        return Narrow(words);
    }
    // Counts over all requests since the list was last cleared, so a second notice for the same
    // category in one test gives 2.
    long Notices(uint32_t id, int64_t value) const
    {
        long count = 0;
        for (const auto& request : m_UI.m_aRequests)
            count += request.m_nId == id && request.m_nValue == value ? 1 : 0;
        return count;
    }

    // Declared first among the fixture's members and so destroyed last, after the objects that may
    // still use files in it.
    CTempFolder m_Temp;
    // Each entry holds the variable's name, its saved text, whether it was set at all, and the
    // subfolder it points to during a test. SetUp fills in the middle two.
    std::tuple<const char*, std::string, bool, const char*> m_aVariables[3] = {
        {"HOME", "", false, "home"}, {"XDG_CONFIG_HOME", "", false, "config"}, {"XDG_DATA_HOME", "", false, "data"}};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CHeadlessDialogService m_Dialogs;
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    gCStringTable m_Strings;
    gCFile m_BuiltFile;
    gCResourceIndex m_BuiltIndex;
    CAppDouble m_App;
    CFakeUIManager m_UI;
    CFakeMenuManager m_Menus;
    CPaper m_Paper;
    CQK3FileLocationManager m_Locations;
    CQK3PersistencyManager m_Store;
    std::vector<std::unique_ptr<Manager>> m_aManagers;
    // Points into m_aManagers and owns nothing.
    Manager* m_pManager = nullptr;
    std::string m_Shipped;
    std::string m_GrainFolder;
};

TEST_F(CanvasPresetManagerTest, AddingAPresetWritesThePaintingsPaperIntoTheCategory)
{
    m_Paper.m_Info.m_pxPaperColour = CPixel(0xFF203040u);
    std::unique_ptr<CImage8> grain = Grain(3, 0x70);
    m_Paper.m_Info.m_imPaperTexture = grain.get();

    // Category -1 is the first; the dialog proposes the default name.
    const std::string chosen = UserEssentials() + "Mine.canvaspreset";
    // The queued answer stands for the user's choice, so it has to be there before the call that
    // opens the dialog.
    m_Dialogs.QueueFiles({G(chosen)});
    EXPECT_EQ(m_pManager->AddPreset(-1), 0);
    ASSERT_EQ(m_Dialogs.Shown().size(), 1u);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Notices(Manager::kPresetAdded, Essentials()), 1);
    // A fresh preset is read from the file, so the colour and grain checked here are those on disk
    // and not those left in memory.
    CQK3CanvasPreset read;
    const gCFRef mine(G(chosen));
    ASSERT_EQ(read.InitialiseFromPresetFile(&mine), 0);
    EXPECT_EQ(uint32_t(read.CanvasInfo().m_pxPaperColour), 0xFF203040u);
    ASSERT_NE(read.GrainImage(), nullptr);
    EXPECT_EQ(CImNav8(read.GrainImage()).Row(0)[0], 0x70);
    // The test asks for no rescan, so AddPreset itself must have brought the collection up to
    // date. The lookup takes the name without its extension.
    EXPECT_NE(m_pManager->PresetCollection()->CategoryByUID(Essentials())->ObjectFileByName(G("Mine")), nullptr);

    // A target given: no dialog, written there even outside the folders,
    // and the category still announced.
    m_Dialogs.Clear();
    const std::string outside = m_Temp.Native("outside.canvaspreset");
    const gCFRef target(G(outside));
    EXPECT_EQ(m_pManager->AddPreset(Essentials(), nullptr, nullptr, &target), 0);
    EXPECT_TRUE(m_Dialogs.Shown().empty());
    EXPECT_TRUE(fs::exists(outside));
    // The notice from the first preset is still in the list, hence 2.
    EXPECT_EQ(Notices(Manager::kPresetAdded, Essentials()), 2);

    // A cancelled dialog writes and tells nothing; a category that is not
    // there is refused.
    m_Dialogs.QueueCancel();
    EXPECT_EQ(m_pManager->AddPreset(Essentials()), 0);
    EXPECT_TRUE(Alerts().empty());
    // An unknown category is answered with an error code, while cancelling the dialog above counts
    // as success.
    EXPECT_EQ(m_pManager->AddPreset(12345), 24);
}

TEST_F(CanvasPresetManagerTest, ImportingCopiesPresetFilesAndGrainsUnderFreeNames)
{
    const std::string outside = m_Temp.Root() + "/outside/";
    Write(outside + "Linen.canvaspreset", Read(m_Shipped + "Essentials/White.canvaspreset"));
    Write(outside + "White.canvaspreset", Read(m_Shipped + "Essentials/White.canvaspreset"));
    Write(outside + "Notes.canvaspreset", Bytes{'n', 'o'});
    // Puts a White preset into the user's folder, so that importing another one meets a name
    // already taken.
    Write(UserEssentials() + "White.canvaspreset", Read(m_Shipped + "Essentials/White.canvaspreset"));
    // A text of 0 means that no alert is expected.
    const struct
    {
        const char* name;
        const char* chosen;
        uint32_t text;
        bool copied;
    } cases[] = {
        {"a new preset", "Linen.canvaspreset", 0, true},
        {"a name the category holds", "White.canvaspreset", 0, true},
        {"no preset", "Notes.canvaspreset", Manager::kWrongFileText, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Alerts.Clear();
        // Notices add up, so the list is emptied to count those of this case alone.
        m_UI.m_aRequests.clear();
        const Bytes before = Read(UserEssentials() + c.chosen);
        m_Dialogs.QueueFiles({G(outside + c.chosen)});
        // The call answers 0 for the unusable file too; only the alert and the missing notice show
        // that nothing was imported.
        EXPECT_EQ(m_pManager->ImportPreset(Essentials()), 0);
        EXPECT_EQ(Alerts(), c.text ? std::vector<std::string>{Report(16, c.text)} : std::vector<std::string>{});
        EXPECT_EQ(Notices(Manager::kPresetAdded, Essentials()), c.copied ? 1 : 0);
        if (!c.copied)
        {
            // Notes was never in the category, so both reads must come back empty: the refused
            // file was not copied.
            EXPECT_EQ(Read(UserEssentials() + c.chosen), before);
        }
    }
    EXPECT_TRUE(fs::exists(UserEssentials() + "Linen.canvaspreset"));
    // The preset whose name was taken came in beside the one already there.
    EXPECT_EQ(Read(UserEssentials() + "White 2.canvaspreset"), Read(m_Shipped + "Essentials/White.canvaspreset"));
    EXPECT_EQ(Read(UserEssentials() + "White.canvaspreset"), Read(m_Shipped + "Essentials/White.canvaspreset"));
    EXPECT_EQ(m_pManager->ImportPreset(999), 24);

    // Grains go to the grain collection and are announced as grains.
    WriteGrain(outside + "Tooth.png", 4, 9);
    // The number comes from the grain collection, not from Essentials(), which asks the preset
    // collection.
    const long grains = m_pManager->GrainCollection()->CategoryUIDByName(G("Essentials"));
    m_Dialogs.QueueFiles({G(outside + "Tooth.png")});
    m_Alerts.Clear();
    EXPECT_EQ(m_pManager->AddNewGrain(grains), 0);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Notices(Manager::kGrainAdded, grains), 1);
    // A file that is no picture is refused with the same message as a file that is no preset.
    m_Dialogs.QueueFiles({G(outside + "Notes.canvaspreset")});
    EXPECT_EQ(m_pManager->AddNewGrain(grains), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{Report(16, Manager::kWrongFileText)});
}

TEST_F(CanvasPresetManagerTest, ApplyingAPresetGivesItsPaperToThePainting)
{
    const std::string white = m_Shipped + "Essentials/White.canvaspreset";
    const gCFRef file(G(white));
    EXPECT_EQ(m_pManager->ActivatePreset(&file, -1), 0);
    ASSERT_EQ(m_Paper.m_aSets.size(), 1u);
    EXPECT_EQ(m_Paper.m_aSets[0].id, msgCanvasInfo);
    // The second argument of ActivatePreset reaches the painting as the message's value: -1 here,
    // 3 for the plain preset below.
    EXPECT_EQ(m_Paper.m_aSets[0].value, -1);
    EXPECT_EQ(m_Paper.m_aSets[0].colour, 0xFFFFFFFAu);
    EXPECT_FLOAT_EQ(m_Paper.m_aSets[0].shine, 0.3f);
    // CPaper records -1 when no grain is attached, so zero or more means one came with the preset.
    EXPECT_GE(m_Paper.m_aSets[0].firstGrainPixel, 0) << "the shipped preset carries its grain";
    EXPECT_EQ(m_Paper.m_aSets[0].preset, white);
    EXPECT_TRUE(Alerts().empty());

    // A preset without a grain applies: its paper simply has none.
    CQK3CanvasPreset plain;
    const std::string plainPath = m_Temp.Native("plain.canvaspreset");
    ASSERT_EQ(plain.CreatePreset(gCFRef(G(plainPath))), 0);
    const gCFRef plainFile(G(plainPath));
    EXPECT_EQ(m_pManager->ActivatePreset(&plainFile, 3), 0);
    ASSERT_EQ(m_Paper.m_aSets.size(), 2u);
    EXPECT_EQ(m_Paper.m_aSets[1].value, 3);
    EXPECT_EQ(m_Paper.m_aSets[1].firstGrainPixel, -1);
    EXPECT_TRUE(Alerts().empty());

    // A header in other letters is listed but cannot be applied; neither
    // can a missing file or a refusal of the painting.
    Bytes other = Read(white);
    other[0] = 'p'; // "pigmora …" in UTF-16
    const std::string lower = m_Shipped + "Essentials/Lower.canvaspreset";
    Write(lower, other);
    ASSERT_EQ(m_pManager->RescanCanvasPresets(), 0);
    // Being listed shows that the collection's check ignores the case of the header letters, while
    // reading the preset for use does not.
    EXPECT_NE(m_pManager->PresetCollection()->CategoryByUID(Essentials())->ObjectFileByName(G("Lower")), nullptr);
    const gCFRef lowerFile(G(lower));
    const gCFRef missing(G(m_Temp.Native("missing.canvaspreset")));
    // The cast gives the list a single element type; a bare nullptr would keep it from being
    // deduced.
    for (const gCFRef* refused : {&lowerFile, &missing, static_cast<const gCFRef*>(nullptr)})
    {
        m_Alerts.Clear();
        EXPECT_EQ(m_pManager->ActivatePreset(refused, -1), 0);
        EXPECT_EQ(Alerts(), std::vector<std::string>{Report(6, Manager::kApplyFailedText)});
    }
    // Still two sets: none of the three refused files got as far as the painting.
    EXPECT_EQ(m_Paper.m_aSets.size(), 2u);
    m_Paper.m_nSetAnswer = 16;
    m_Alerts.Clear();
    EXPECT_EQ(m_pManager->ActivatePreset(&file, -1), 0);
    // The painting answered 16, yet the alert is the one for code 6, the same as for a file that
    // cannot be read.
    EXPECT_EQ(Alerts(), std::vector<std::string>{Report(6, Manager::kApplyFailedText)});
}

TEST_F(CanvasPresetManagerTest, AGrainStreamIsAppliedAsAGrainFileIs)
{
    const std::string path = m_Temp.Native("grain.png");
    WriteGrain(path, 5, 0x33);
    const gCFRef file(G(path));
    EXPECT_EQ(m_pManager->LoadCanvasGrain(&file), 0);
    {
        // Opening takes a pointer to a reference that is not const, so the file is opened through
        // a copy.
        gCFRef ref(file);
        gCFile stream;
        ASSERT_EQ(stream.Open(&ref, 1), 0);
        // The cast picks the overload for streams; the call above used the one for files.
        EXPECT_EQ(m_pManager->LoadCanvasGrain(static_cast<gCStream*>(&stream)), 0);
    }
    ASSERT_EQ(m_Paper.m_aSets.size(), 2u);
    for (const CPaper::SSet& set : m_Paper.m_aSets)
    {
        EXPECT_EQ(set.id, msgCanvasInfo);
        // PNG keeps pixel values exactly, so the 0x33 written into the first column must arrive
        // unchanged by either route.
        EXPECT_EQ(set.firstGrainPixel, 0x33);
    }
    // Not a picture: the file form answers 16, the stream form tells it.
    const std::string notes = m_Temp.Native("notes.png");
    Write(notes, Bytes{'x', 'y', 'z'});
    const gCFRef notesFile(G(notes));
    // The file form leaves errors to its caller: 16 for a file that is no picture, 6 for no file
    // at all.
    EXPECT_EQ(m_pManager->LoadCanvasGrain(&notesFile), 16);
    EXPECT_EQ(m_pManager->LoadCanvasGrain(static_cast<const gCFRef*>(nullptr)), 6);
    gCMemFile junk;
    ASSERT_EQ(junk.WriteBlock("xyz", 3), 0);
    // Goes back to the start, so that the loader reads the three bytes from the first one.
    ASSERT_EQ(junk.Rewind(), 0);
    EXPECT_EQ(m_pManager->LoadCanvasGrain(static_cast<gCStream*>(&junk)), 0);
    // A single alert from three failed loads shows that only the stream form speaks to the user.
    EXPECT_EQ(Alerts(), std::vector<std::string>{Report(16, Manager::kWrongFileText)});
    EXPECT_EQ(m_Paper.m_aSets.size(), 2u);

    // Without a stream the user chooses a file, which comes back through
    // the tier-3 command.
    m_Dialogs.QueueFiles({G(path)});
    EXPECT_EQ(m_pManager->LoadCanvasGrain(static_cast<gCStream*>(nullptr)), 0);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_UI.m_aCommands[0].m_nId, Manager::kLoadGrainFromStream);

    // The pattern: a picture's goes to the coloured paper, none clears it.
    EXPECT_EQ(m_pManager->LoadCanvasPattern(&file), 0);
    EXPECT_EQ(m_pManager->ClearCanvasPattern(), 0);
    ASSERT_EQ(m_Paper.m_aSets.size(), 4u);
    EXPECT_EQ(m_Paper.m_aSets[2].id, msgColouredPaper);
    // The picture was written five pixels wide, and CPaper records that width.
    EXPECT_EQ(m_Paper.m_aSets[2].patternWidth, 5);
    EXPECT_EQ(m_Paper.m_aSets[3].id, msgColouredPaperImage);
    EXPECT_EQ(m_Paper.m_aSets[3].patternWidth, -1);
    EXPECT_EQ(m_pManager->LoadCanvasPattern(&notesFile), 16);
}

TEST_F(CanvasPresetManagerTest, TheMenuListsThePresetsAndPassesChoicesOn)
{
    CFakeUIManager receiver;
    constexpr long kMenu = 150882;
    ASSERT_EQ(m_pManager->DoCanvasPresetPopupMenu(kMenu, &receiver), 0);
    ASSERT_EQ(m_Menus.m_aPopups.size(), 1u);
    const CQK3MenuInfo& shown = m_Menus.m_aPopups[0].m_Info;
    // The menu reports to the manager and not to the receiver. The manager sees each choice first,
    // turns a preset into its file and then passes it on.
    EXPECT_EQ(m_Menus.m_aPopups[0].m_pTarget, m_pManager);
    EXPECT_EQ(shown.m_nMenuID, kMenu);
    // No default canvas has been set yet, so the two items that depend on one are disabled.
    EXPECT_EQ(shown.m_aDisabled, (std::vector<uint32_t>{Manager::kApplyDefaultItem, Manager::kBuiltInDefaultItem}));
    ASSERT_NE(shown.m_pTextList, nullptr);
    const long own = 6; // the list's own items, then the category submenu
    EXPECT_EQ(shown.m_pTextList->GetCount(), own + 2);

    // A preset chosen from the category's submenu goes as the file.
    const long category = Essentials();
    // The submenu is addressed by the category's number plus 100 and its entry as 101, which is
    // White here. An answer of 2 means that the choice was handled; the foreign menu further down
    // gets 0.
    EXPECT_EQ(m_pManager->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(category + 100)),
                                      100 + 1, 1),
              2);
    ASSERT_EQ(receiver.m_aRequests.size(), 1u);
    EXPECT_EQ(receiver.m_aRequests[0].m_nId, msgCanvasPresetFileChosen);
    // The request's value carries the address of a file reference, not a number.
    const auto* chosen = reinterpret_cast<const gCFRef*>(intptr_t(receiver.m_aRequests[0].m_nValue));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(Narrow(chosen->FullName()), "White.canvaspreset");

    // The menu's own item goes as it came.
    ASSERT_EQ(m_pManager->DoCanvasPresetPopupMenu(kMenu, &receiver), 0);
    // The menu was opened again before this choice, as it would be for a user choosing a second
    // time.
    EXPECT_EQ(m_pManager->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(kMenu)),
                                      long(Manager::kApplyDefaultItem), 1),
              2);
    ASSERT_EQ(receiver.m_aRequests.size(), 2u);
    EXPECT_EQ(receiver.m_aRequests[1].m_nId, msgPopupMenuChoice);
    EXPECT_EQ(receiver.m_aRequests[1].m_nValue, int64_t(Manager::kApplyDefaultItem));
    // Another menu's choice is none of the manager's.
    EXPECT_EQ(m_pManager->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(2017)), 5, 1), 0);

    // With a default canvas, its items are enabled.
    CQK3CanvasPreset preset;
    ASSERT_EQ(m_pManager->SetDefaultCanvas(&preset), 0);
    ASSERT_EQ(m_pManager->DoCanvasPresetPopupMenu(kMenu, &receiver), 0);
    // Three menus have been opened by now; the last one was built after the default canvas was
    // set.
    EXPECT_TRUE(m_Menus.m_aPopups.back().m_Info.m_aDisabled.empty());
}

TEST_F(CanvasPresetManagerTest, TheDefaultCanvasIsKeptInTheSettingsAndReadAtTheNextStart)
{
    gCFRef prefs;
    ASSERT_EQ(CQK3PersistencyManager::GetPersistencyFile(&prefs, 1, 0), 0);
    const std::string prefsPath = Narrow(prefs.Reference());
    // Plays the end of a program run: the manager writes its state into memory, and those bytes
    // become the whole settings file that a later start finds. They are also returned, so the test
    // can search them with holdsRecord.
    auto persist = [&](Manager& manager)
    {
        gCMemFile state;
        EXPECT_EQ(manager.ProcessData(msgWritePersistentData, nullptr, int64_t(intptr_t(&state)), 1), 0);
        Bytes bytes;
        // With nothing written, the block is left alone and an empty settings file is stored.
        if (state.Length() > 0)
            bytes.assign(state.GetBlock()->m_pData, state.GetBlock()->m_pData + state.Length());
        Write(prefsPath, bytes);
        return bytes;
    };
    // Walks the records, each a four-byte tag, an eight-byte length and that many bytes of
    // content: a length of 8 moves on by 20. It answers true only when the default canvas record
    // has content, so an empty record counts as none.
    auto holdsRecord = [](const Bytes& bytes)
    {
        size_t at = 0;
        while (at + 12 <= bytes.size())
        {
            uint32_t tag = 0;
            int64_t length = 0;
            // Records may begin at any offset, so the numbers are copied out and not read in place
            // through a cast pointer.
            std::memcpy(&tag, &bytes[at], 4);
            std::memcpy(&length, &bytes[at + 4], 8);
            if (tag == Manager::kDefaultCanvasRecord)
                return length > 0;
            at += 12 + size_t(length);
        }
        return false;
    };

    CQK3CanvasPreset preset;
    std::unique_ptr<CImage8> grain = Grain(3, 0x21);
    ASSERT_EQ(preset.SetGrainImage(static_cast<const CImage8*>(grain.get())), 0);
    preset.CanvasInfo().m_pxPaperColour = CPixel(0xFF778899u);
    ASSERT_EQ(m_pManager->SetDefaultCanvas(&preset), 0);
    EXPECT_TRUE(holdsRecord(persist(*m_pManager)));
    ASSERT_EQ(m_Store.SetupManager(), 0);
    Manager* next = MakeManager();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->DefaultPreset(), nullptr);
    EXPECT_EQ(uint32_t(next->DefaultPreset()->CanvasInfo().m_pxPaperColour), 0xFF778899u);
    ASSERT_NE(next->DefaultPreset()->GrainImage(), nullptr);
    // After a start the stored default is also the current preset, as the very same object and not
    // a copy.
    EXPECT_EQ(next->CurrentPreset(), next->DefaultPreset());

    // None: the record is written empty, so that the store does not carry
    // the last one over, and the next start has none.
    ASSERT_EQ(next->SetDefaultCanvas(nullptr), 0);
    EXPECT_FALSE(holdsRecord(persist(*next)));
    Manager* third = MakeManager();
    ASSERT_NE(third, nullptr);
    // The third manager shares its locations and store with the earlier ones, yet must not pick up
    // the default that was removed.
    EXPECT_EQ(third->DefaultPreset(), nullptr);

    // A damaged record is dropped quietly.
    Bytes damaged = {0x88, 0x3F, 0x00, 0xFF, 8, 0, 0, 0, 0, 0, 0, 0, 'n', 0, 'o', 0, '\r', 0, '\n', 0};
    Write(prefsPath, damaged);
    Manager* fourth = MakeManager();
    // MakeManager gives null when the setup fails, so this also shows that a damaged record does
    // not stop the program from starting.
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->DefaultPreset(), nullptr);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CanvasPresetManagerTest, TheCollectionsTellPresetsAndGrainsByTheirFirstBytes)
{
    // The last two numbers are the answers expected from the preset check and the grain check. No
    // case is accepted by both, and plain text is accepted by neither.
    const struct
    {
        const char* name;
        Bytes bytes;
        long preset;
        long grain;
    } cases[] = {
        {"a preset", Read(m_Shipped + "Essentials/White.canvaspreset"), 1, 0},
        {"a header in other letters", {'P', 0, 'I', 0, 'G', 0, 'M', 0, 'O', 0, 'R', 0, 'A', 0, ' ', 0, 'c', 0, 'A', 0,
                                       'N', 0, 'V', 0, 'A', 0, 'S', 0, ' ', 0, 'p', 0, 'R', 0, 'E', 0, 'S', 0, 'E', 0,
                                       'T', 0, '\r', 0, '\n', 0}, 1, 0},
        {"a picture", Read(m_GrainFolder + "Essentials/Fine Tooth.png"), 0, 1},
        {"text", {'h', 'e', 'l', 'l', 'o'}, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_Temp.Native("probe");
        Write(path, c.bytes);
        gCFRef ref(G(path));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        EXPECT_EQ(Manager::IsObjectValid(&file, nullptr), c.preset);
        // The first check has read from the file, so it is rewound for the second one to see the
        // same first bytes.
        ASSERT_EQ(file.Rewind(), 0);
        EXPECT_EQ(Manager::IsGrainValid(&file, nullptr), c.grain);
    }
    // A missing stream counts as not valid and is not an error.
    EXPECT_EQ(Manager::IsObjectValid(nullptr, nullptr), 0);
    // A grain named by a preset is found in the grain collection only.
    gCFRef found;
    // The name is given without an extension, and the reference comes back with the full file
    // name. A name that no grain has is answered with 2.
    EXPECT_EQ(m_pManager->FindGrainFile(G("Fine Tooth"), found), 0);
    EXPECT_EQ(Narrow(found.FullName()), "Fine Tooth.png");
    EXPECT_EQ(m_pManager->FindGrainFile(G("Coarse"), found), 2);
}
} // namespace
