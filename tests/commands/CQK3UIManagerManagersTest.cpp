// The interface's managers: each made by its library's maker, in a fixed
// order, the set-up ending at the first that cannot be made.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "CBackdrop.h"
#include "CExecutableRootsService.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3FrisketManagerFace.h"
#include "CQK3PresetManagerFace.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK4PatternManagerFace.h"
#include "CQK4WorkbenchFace.h"
#include "CQK3PersistencyManager.h"
#include "CQK3SharingManagerFace.h"
#include "CQK4ToolboxFace.h"
#include "CRootsService.h"
#include "CTempFolder.h"
#include "CommandTestSupport.h"
#include "StringTableBytes.h"

using namespace commandtest;

namespace
{
using Slot = CQK3UIManagerFace::ManagerSlot;
constexpr size_t kSlots = size_t(Slot::kCount);

// What each slot's maker does when the test runs it.
enum class EMaker
{
    kAbsent,
    kMakes,
    kFails
};

std::vector<size_t> g_aMade;
std::array<EMaker, kSlots> g_aPlan;

// One maker per slot: notes its slot, then makes a manager kept under the
// slot's number, or fails as a maker answering no manager does.
template <size_t S> long Maker(CQK3UIManagerFace& ui)
{
    g_aMade.push_back(S);
    if (g_aPlan[S] == EMaker::kFails)
        return 24;
    ui.AdoptManager(uint32_t(100 + S), std::make_unique<gCCmdTarget>());
    return 0;
}

template <size_t... S> void RegisterPlanned(std::index_sequence<S...>)
{
    // Registered last to first: the order of making is the slots', never
    // that of registration.
    constexpr std::array<CQK3UIManagerFace::ManagerMaker, kSlots> makers = {&Maker<S>...};
    for (size_t k = kSlots; k-- > 0;)
        if (g_aPlan[k] != EMaker::kAbsent)
            CQK3UIManagerFace::RegisterManagerMaker(Slot(k), makers[k]);
}

class CManagersTest : public CCommandTest
{
protected:
    CManagersTest() { CQK3UIManagerFace::ForgetMakers(); }
    ~CManagersTest() override
    {
        CQK3UIManagerFace::ForgetMakers();
        CQK3UIManager::m_pfnSharingManagerMaker = nullptr;
        CQK3UIManager::m_pfnWorkbenchMaker = nullptr;
    }
};
} // namespace

TEST_F(CManagersTest, ManagersAreMadeInTheirOrderUpToTheFirstThatCannotBe)
{
    struct SRow
    {
        const char* what;
        std::vector<std::pair<Slot, EMaker>> plan; // every other slot makes
        long result;
        std::vector<size_t> made;  // slots run, in order
        std::vector<size_t> kept;  // slots whose manager is there after
    };
    const std::vector<size_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const SRow rows[] = {
        {"every maker there", {}, 0, all, all},
        {"the pod manager not made",
         {{Slot::kPods, EMaker::kFails}},
         24,
         {0, 1, 2, 3, 4, 5, 6},
         {0, 1, 2, 3, 4, 5}},
        {"no menu or pattern maker yet",
         {{Slot::kMenus, EMaker::kAbsent}, {Slot::kPatterns, EMaker::kAbsent}},
         0,
         {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"the first fails", {{Slot::kShortcuts, EMaker::kFails}}, 24, {0}, {}},
    };
    for (const SRow& row : rows)
    {
        CQK3UIManagerFace::ForgetMakers();
        g_aPlan.fill(EMaker::kMakes);
        for (const auto& [slot, maker] : row.plan)
            g_aPlan[size_t(slot)] = maker;
        RegisterPlanned(std::make_index_sequence<kSlots>());
        g_aMade.clear();
        CQK3UIManager ui;
        EXPECT_EQ(ui.MakeManagers(), row.result) << row.what;
        EXPECT_EQ(g_aMade, row.made) << row.what;
        std::vector<size_t> kept;
        for (size_t k = 0; k < kSlots; ++k)
            if (ui.Manager(uint32_t(100 + k)))
                kept.push_back(k);
        EXPECT_EQ(kept, row.kept) << row.what;
    }
}

namespace
{
namespace fs = std::filesystem;

// What the toolbox's maker does in the set-up test, and what it found made
// when it ran.
EMaker g_eToolbox = EMaker::kMakes;
bool g_fStoreBeforeToolbox = false;
// Noted by every manager's maker: whether the toolbox and the command
// names were there when it ran.
bool g_fToolboxBeforeManagers = true;
bool g_fNamesBeforeManagers = true;
constexpr size_t kToolboxMark = kSlots;

class CSetupToolbox : public gCCmdTarget, public CQK4ToolboxFace
{
public:
    long HasContent() const override { return 0; }
    long AddLayer(long) override { return 0; }
};

long MakeToolbox(CQK3UIManagerFace& ui)
{
    g_aMade.push_back(kToolboxMark);
    g_fStoreBeforeToolbox = static_cast<CQK3UIManager&>(ui).PersistencyManager() != nullptr;
    if (g_eToolbox == EMaker::kFails)
        return 24;
    ui.AdoptManager(CQK4ToolboxFace::kManagerKey, std::make_unique<CSetupToolbox>());
    return 0;
}

// A maker of the set-up test: notes what the set-up had made before it,
// then makes or fails as the plan says.
template <size_t S> long SetupMaker(CQK3UIManagerFace& ui)
{
    auto& commands = static_cast<CQK3UIManager&>(ui);
    g_fToolboxBeforeManagers = g_fToolboxBeforeManagers && (g_eToolbox == EMaker::kAbsent || commands.Toolbox());
    g_fNamesBeforeManagers = g_fNamesBeforeManagers && commands.CommandStrings();
    return Maker<S>(ui);
}

template <size_t... S> void RegisterSetupMakers(std::index_sequence<S...>)
{
    constexpr std::array<CQK3UIManagerFace::ManagerMaker, kSlots> makers = {&SetupMaker<S>...};
    for (size_t k = 0; k < kSlots; ++k)
        if (g_aPlan[k] != EMaker::kAbsent)
            CQK3UIManagerFace::RegisterManagerMaker(Slot(k), makers[k]);
}

// The whole set-up of the UI manager, in folders of the test's own: the
// settings store, the command names and the menu file it reads.
class CSetupOrderTest : public CManagersTest
{
protected:
    void SetUp() override
    {
        for (auto& [name, before, had, folder] : m_aVariables)
        {
            const char* value = std::getenv(name);
            had = value != nullptr;
            before = value ? value : "";
            fs::create_directories(m_Temp.Native(folder));
            setenv(name, m_Temp.Native(folder).c_str(), 1);
        }
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Temp.Root() + "/"));
        const fs::path resources = fs::path(m_Temp.Root()) / "app/Resources";
        fs::create_directories(resources / "Languages/EN");
        CStringTableBytes names;
        names.Record(0xB2DFA042, u"CommandFileNew", u"New Painting");
        WriteStringTableBytes(resources / "Languages/EN/Commands.gsf", names);
        fs::copy_file(fs::path(PIGMORA_BUILT_RESOURCES) / "Menus.grf", resources / "Menus.grf");
        ASSERT_EQ(m_App.SetupLanguageCode(), 0);
    }
    void TearDown() override
    {
        for (const auto& [name, before, had, folder] : m_aVariables)
            if (had)
                setenv(name, before.c_str(), 1);
            else
                unsetenv(name);
    }

    struct SVariable
    {
        const char* name;
        std::string before;
        bool had;
        const char* folder;
    };
    std::vector<SVariable> m_aVariables = {{"HOME", "", false, "env/home"},
                                           {"XDG_CONFIG_HOME", "", false, "env/config"},
                                           {"XDG_DATA_HOME", "", false, "env/data"},
                                           {"TMPDIR", "", false, "env/tmp"}};
    CTempFolder m_Temp;
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
};
} // namespace

// The set-up makes the toolbox after the settings store, then, once the
// command names are read, the fourteen managers in their order; the first
// that cannot be made ends it with 24, keeping those made before.
TEST_F(CSetupOrderTest, TheSetUpMakesTheToolboxThenTheManagersInOrderUpToTheFirstFailure)
{
    struct SRow
    {
        const char* what;
        EMaker toolbox;
        std::vector<std::pair<Slot, EMaker>> plan; // every other slot makes
        long result;
        std::vector<size_t> made; // makers run, in order (kToolboxMark the toolbox)
        std::vector<size_t> kept; // managers there after
    };
    const size_t T = kToolboxMark;
    const std::vector<size_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::vector<size_t> toolboxAndAll = {T};
    toolboxAndAll.insert(toolboxAndAll.end(), all.begin(), all.end());
    const SRow rows[] = {
        {"every maker there", EMaker::kMakes, {}, 0, toolboxAndAll, all},
        {"the pod manager not made",
         EMaker::kMakes,
         {{Slot::kPods, EMaker::kFails}},
         24,
         {T, 0, 1, 2, 3, 4, 5, 6},
         {0, 1, 2, 3, 4, 5}},
        {"the last not made", EMaker::kMakes, {{Slot::kPatterns, EMaker::kFails}}, 24, toolboxAndAll,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"no toolbox maker, no stencils or swatches yet",
         EMaker::kAbsent,
         {{Slot::kStencils, EMaker::kAbsent}, {Slot::kSwatches, EMaker::kAbsent}},
         0,
         {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13},
         {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13}},
        {"the toolbox not made", EMaker::kFails, {}, 24, {T}, {}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        CQK3UIManagerFace::ForgetMakers();
        g_aPlan.fill(EMaker::kMakes);
        for (const auto& [slot, maker] : row.plan)
            g_aPlan[size_t(slot)] = maker;
        RegisterSetupMakers(std::make_index_sequence<kSlots>());
        g_eToolbox = row.toolbox;
        if (row.toolbox != EMaker::kAbsent)
            CQK3UIManagerFace::RegisterToolboxMaker(&MakeToolbox);
        g_aMade.clear();
        g_fStoreBeforeToolbox = false;
        g_fToolboxBeforeManagers = g_fNamesBeforeManagers = true;
        CQK3UIManager ui;
        EXPECT_EQ(ui.Setup(), row.result);
        EXPECT_EQ(g_aMade, row.made);
        std::vector<size_t> kept;
        for (size_t k = 0; k < kSlots; ++k)
            if (ui.Manager(uint32_t(100 + k)))
                kept.push_back(k);
        EXPECT_EQ(kept, row.kept);
        EXPECT_EQ(ui.Toolbox() != nullptr, row.toolbox == EMaker::kMakes);
        if (row.toolbox != EMaker::kAbsent)
        {
            EXPECT_TRUE(g_fStoreBeforeToolbox) << "the toolbox is made once the settings store is there";
        }
        EXPECT_TRUE(g_fToolboxBeforeManagers);
        EXPECT_TRUE(g_fNamesBeforeManagers) << "the menus are built from the command names";
    }
}

namespace
{
class CRecordedSharing : public CQK3SharingManagerFace
{
public:
    CRecordedSharing() { ++s_nMade; }
    ~CRecordedSharing() override { ++s_nGone; }
    long SetupManager() override { return s_nAnswer; }
    static inline int s_nMade = 0;
    static inline int s_nGone = 0;
    static inline long s_nAnswer = 0;
};
} // namespace

// The sharing manager is made when first asked for and kept; one that
// cannot be set up is not kept, and the next call tries again.
TEST_F(CManagersTest, TheSharingManagerIsMadeWhenFirstAskedForAndKeptOnlyWhenSetUp)
{
    CRecordedSharing::s_nMade = CRecordedSharing::s_nGone = 0;
    EXPECT_EQ(m_UI.SharingManager(), nullptr) << "no networking library: no sharing";
    CQK3UIManager::m_pfnSharingManagerMaker = []() -> CQK3SharingManagerFace* { return nullptr; };
    EXPECT_EQ(m_UI.SharingManager(), nullptr);
    CQK3UIManager::m_pfnSharingManagerMaker = []() -> CQK3SharingManagerFace* { return new CRecordedSharing; };
    CRecordedSharing::s_nAnswer = 3;
    EXPECT_EQ(m_UI.SharingManager(), nullptr);
    EXPECT_EQ(CRecordedSharing::s_nMade, 1);
    EXPECT_EQ(CRecordedSharing::s_nGone, 1) << "a manager that failed its set-up is not kept";
    CRecordedSharing::s_nAnswer = 0;
    CQK3SharingManagerFace* made = m_UI.SharingManager();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(m_UI.SharingManager(), made);
    EXPECT_EQ(CRecordedSharing::s_nMade, 2) << "made once, then kept";
}

namespace
{
class CStencils : public gCCmdTarget, public CQK3FrisketManagerFace
{
public:
    long FirstUnmaskedPoint(CCanvas&, CTabletPoint&, long) override { return 0; }
    long PathUnmaskedPoints(CCanvas&, const gCRPoint&, gCArray<gCRPoint>&, long) override { return 0; }
};
class CReferences : public gCCmdTarget, public CQK3ReferenceManagerFace
{
public:
    void UpdateSubCanvasReferences(CCanvas*, const gCRect&, long) override {}
    void UpdateSubCanvasResizeCanvas(CCanvas*) override {}
};
class CToolPresets : public gCCmdTarget, public CQK3PresetManagerFace
{
public:
    long DoPresetPopupMenu() override { return 0; }
};
class CCustomPickers : public gCCmdTarget, public CQK3CustomPickerManagerFace
{
};
class CPatterns : public gCCmdTarget, public CQK4PatternManagerFace
{
};
} // namespace

// The managers of the later libraries are found as their faces once their
// makers adopted them under their keys, and not before.
TEST_F(CManagersTest, TheLaterLibrariesManagersAreFoundAsTheirFacesOnceAdopted)
{
    struct SRow
    {
        const char* what;
        uint32_t key;
        std::function<std::unique_ptr<gCCmdTarget>()> make;
        // The manager as the face the UI manager hands out, and that face
        // as the UI manager finds it.
        std::function<const void*(gCCmdTarget*)> asFace;
        std::function<const void*(CQK3UIManager&)> find;
    };
    const SRow rows[] = {
        {"stencils", CQK3FrisketManagerFace::kManagerKey, [] { return std::make_unique<CStencils>(); },
         [](gCCmdTarget* m) -> const void* { return dynamic_cast<CQK3FrisketManagerFace*>(m); },
         [](CQK3UIManager& ui) -> const void* { return ui.FrisketManager(); }},
        {"references", CQK3ReferenceManagerFace::kManagerKey, [] { return std::make_unique<CReferences>(); },
         [](gCCmdTarget* m) -> const void* { return dynamic_cast<CQK3ReferenceManagerFace*>(m); },
         [](CQK3UIManager& ui) -> const void* { return ui.ReferenceManager(); }},
        {"tool presets", CQK3PresetManagerFace::kManagerKey, [] { return std::make_unique<CToolPresets>(); },
         [](gCCmdTarget* m) -> const void* { return dynamic_cast<CQK3PresetManagerFace*>(m); },
         [](CQK3UIManager& ui) -> const void* { return ui.PresetManager(); }},
        {"custom pickers", CQK3CustomPickerManagerFace::kManagerKey,
         [] { return std::make_unique<CCustomPickers>(); },
         [](gCCmdTarget* m) -> const void* { return dynamic_cast<CQK3CustomPickerManagerFace*>(m); },
         [](CQK3UIManager& ui) -> const void* { return ui.CustomPickerManager(); }},
        {"patterns", CQK4PatternManagerFace::kManagerKey, [] { return std::make_unique<CPatterns>(); },
         [](gCCmdTarget* m) -> const void* { return dynamic_cast<CQK4PatternManagerFace*>(m); },
         [](CQK3UIManager& ui) -> const void* { return ui.PatternManager(); }},
    };
    for (const SRow& row : rows)
    {
        CQK3UIManager ui;
        EXPECT_EQ(row.find(ui), nullptr) << row.what << ": no maker, no manager";
        // The others adopted, this one is still not there.
        for (const SRow& other : rows)
            if (other.key != row.key)
                ui.AdoptManager(other.key, other.make());
        EXPECT_EQ(row.find(ui), nullptr) << row.what;
        std::unique_ptr<gCCmdTarget> manager = row.make();
        const void* face = row.asFace(manager.get());
        ui.AdoptManager(row.key, std::move(manager));
        ASSERT_NE(face, nullptr) << row.what;
        EXPECT_EQ(row.find(ui), face) << row.what;
    }
}

namespace
{
// A workbench noting what it was asked, in one log for all.
std::vector<std::string> g_aWorkbench;
long g_nWorkbenchSetup = 0;

class CLoggedWorkbench : public CQK4WorkbenchFace
{
public:
    CLoggedWorkbench() { g_aWorkbench.push_back("made"); }
    ~CLoggedWorkbench() override { g_aWorkbench.push_back("gone"); }
    CWidget* ControlRoot() override { return nullptr; }
    long DoBarLayout(long, long) override { return 0; }
    long Show(long layout, long flag) override
    {
        g_aWorkbench.push_back("show " + std::to_string(layout) + " " + std::to_string(flag));
        return 0;
    }
    long SetRetracted(long, long) override { return 0; }
    long Retracted() const override { return 0; }
    long ShowPopupPanel(CQK2Button*) override { return 0; }
    long SetupWorkbench(CWidget* root) override
    {
        g_aWorkbench.push_back(root ? "built on the root" : "built without a root");
        return g_nWorkbenchSetup;
    }
    long Hide(long flag) override
    {
        g_aWorkbench.push_back("hide " + std::to_string(flag));
        return 0;
    }
};
} // namespace

// The workbench is made the first time it is to show, or asked for with
// `create`; putting it away never makes it; one that cannot be built is not
// kept, and the next show tries again.
TEST_F(CManagersTest, TheWorkbenchIsMadeWhenItIsFirstToShowAndNeverToBePutAway)
{
    g_aWorkbench.clear();
    EXPECT_EQ(m_UI.SetWorkbenchVisibility(1, 2, 0), 24) << "no workbench library: none to show";
    EXPECT_EQ(m_UI.Workbench(1), nullptr);
    CQK3UIManager::m_pfnWorkbenchMaker = []() -> CQK4WorkbenchFace* { return nullptr; };
    EXPECT_EQ(m_UI.SetWorkbenchVisibility(1, 2, 0), 24);
    CQK3UIManager::m_pfnWorkbenchMaker = []() -> CQK4WorkbenchFace* { return new CLoggedWorkbench; };
    EXPECT_EQ(m_UI.SetWorkbenchVisibility(0, 2, 1), 0);
    EXPECT_EQ(m_UI.Workbench(0), nullptr);
    EXPECT_TRUE(g_aWorkbench.empty()) << "nothing made only to be put away";

    g_nWorkbenchSetup = 6;
    EXPECT_EQ(m_UI.SetWorkbenchVisibility(1, 2, 0), 24);
    EXPECT_EQ(m_UI.Workbench(0), nullptr);
    EXPECT_EQ(g_aWorkbench, (std::vector<std::string>{"made", "built without a root", "gone"}));

    g_aWorkbench.clear();
    g_nWorkbenchSetup = 0;
    CBackdrop backdrop;
    m_UI.SetBackdrop(&backdrop);
    EXPECT_EQ(m_UI.SetWorkbenchVisibility(1, 3, 1), 0);
    CQK4WorkbenchFace* made = m_UI.Workbench(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(m_UI.Workbench(1), made);
    EXPECT_EQ(m_UI.SetWorkbenchVisibility(0, 3, 1), 0);
    EXPECT_EQ(m_UI.SetWorkbenchVisibility(1, 2, 0), 0);
    EXPECT_EQ(g_aWorkbench, (std::vector<std::string>{"made", "built on the root", "show 3 1", "hide 1", "show 2 0"}));
    m_UI.SetBackdrop(nullptr);
}
