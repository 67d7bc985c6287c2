// The panel states of every pane and the global panel scale and rotation, in
// an application whose start-up UI manager keeps the settings store over a
// preferences file the test writes, and writes it back at shut-down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "CBackdrop.h"
#include "CExecutableRootsService.h"
#include "CQK3PanelState.h"
#include "CQK3Pane.h"
#include "CQK3PanelStateManager.h"
#include "CQK3UIBaseObject.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CStartupUIManager.h"
#include "CTempFolder.h"
#include "QtTestSupport.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"

namespace panelstatestest
{
namespace
{
namespace fs = std::filesystem;
using M = CQK3PanelStateManager;
using P = gCPersistencyUtils;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

std::vector<std::string> g_log;

// The main backdrop, recording when its redraw is held off, let go and run.
class CLogBackdrop : public CBackdrop
{
public:
    void SetRedrawPrevented(long prevent) override
    {
        g_log.push_back(prevent ? "hold" : "release");
        CBackdrop::SetRedrawPrevented(prevent);
    }
    long PassRedraw() override
    {
        g_log.push_back("redraw");
        return 0;
    }
};

// An interface object that logs the global scale and rotation it hears.
class CListener : public CQK3UIBaseObject
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long) override
    {
        if (id != msgGlobalPanelScale && id != msgGlobalPanelRotation)
            return 0;
        m_pSender = data;
        const float heard = *reinterpret_cast<const float*>(static_cast<intptr_t>(value));
        g_log.push_back((id == msgGlobalPanelScale ? "scale " : "rotation ") + std::to_string(heard));
        return 0;
    }
    const void* m_pSender = nullptr;
};

std::string Hex(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

// A record's fields in one line, so a table of them compares at once.
std::string Line(const CQK3PanelState* s)
{
    if (!s)
        return "none";
    char text[160];
    std::snprintf(text, sizeof text, "%s scale %g turn %g visible %d at %d,%d main %d height %d default %d",
                  Hex(uint32_t(s->m_nPersistencyID)).c_str(), double(s->m_rScale), double(s->m_rRotation),
                  s->m_fVisible, s->m_nXPosition, s->m_nYPosition, s->m_fInMainWindow, s->m_nLocalHeight,
                  s->m_fUseDefaultPosition);
    return text;
}

std::string Line(const CQK3PanelState& s)
{
    return Line(&s);
}

std::vector<std::string> Lines(const M& manager)
{
    std::vector<std::string> lines;
    for (long k = 0; manager.State(k); ++k)
        lines.push_back(Line(manager.State(k)));
    return lines;
}

CQK3PanelState Placed(uint32_t id, int32_t x)
{
    CQK3PanelState s;
    s.m_nPersistencyID = int32_t(id);
    s.m_fVisible = 1;
    s.m_nXPosition = x;
    s.m_nYPosition = 2 * x;
    s.m_fInMainWindow = 0;
    return s;
}

// The bytes of a memory file.
std::string DataOf(gCMemFile& file)
{
    const int64_t length = file.Length();
    if (length <= 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(file.GetBlock()->m_pData), size_t(length));
}

// The list block's payload: the records written one after the other.
std::string ListOf(std::initializer_list<CQK3PanelState> states)
{
    gCMemFile list;
    for (const CQK3PanelState& s : states)
        EXPECT_EQ(s.PersistPanelState(&list), 0);
    return DataOf(list);
}

// The tags and payload lengths of the records of a stream, in order.
std::vector<std::pair<std::string, int64_t>> RecordsOf(gCMemFile& stream)
{
    std::vector<std::pair<std::string, int64_t>> records;
    EXPECT_EQ(stream.Rewind(), 0);
    gCRecordReader reader(&stream);
    EXPECT_EQ(reader.OpenRun(), 0);
    bool more = false;
    while (reader.Next(more) == 0 && more)
        records.push_back({Hex(uint32_t(reader.Tag())), reader.Size()});
    return records;
}

class CPanelStateManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        // No shipped default copy: a start without preferences starts empty.
        fs::create_directories(m_Temp.Root() + "/app");
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Temp.Root() + "/"));
    }
    void TearDown() override
    {
        Stop();
    }

    std::string PrefsFile() const { return m_Temp.Root() + "/config/Pigmora/Pigmora4.prs"; }
    // A preferences file of the given records.
    void WritePrefs(gCMemFile& records)
    {
        fs::create_directories(fs::path(PrefsFile()).parent_path());
        std::ofstream(PrefsFile(), std::ios::binary) << DataOf(records);
    }
    static void AddList(gCMemFile& records, const std::string& payload)
    {
        ASSERT_EQ(P::WritePersistencyBlock(&records, int32_t(M::kPanelStateList), payload.data(),
                                           int64_t(payload.size())),
                  0);
    }
    static void AddGlobals(gCMemFile& records, float scale, float rotation, int32_t layout, int32_t flag)
    {
        ASSERT_EQ(P::WritePersistencyData(&records, int32_t(M::kGlobalScaleRecord), scale), 0);
        ASSERT_EQ(P::WritePersistencyData(&records, int32_t(M::kGlobalRotationRecord), rotation), 0);
        ASSERT_EQ(P::WritePersistencyData(&records, int32_t(M::kWorkbenchLayoutRecord), layout), 0);
        ASSERT_EQ(P::WritePersistencyData(&records, int32_t(M::kWorkbenchFlagRecord), flag), 0);
    }

    // The start: the UI manager with its store over the preferences file,
    // the main backdrop, then the manager set up.
    void Start()
    {
        auto* ui = new CStartupUIManager;
        m_App.m_pUIManager = ui;
        gCCmdTarget::SetUIModule(ui);
        ASSERT_EQ(ui->Setup(), 0);
        ui->SetBackdrop(&m_Backdrop);
        m_pManager = std::make_unique<M>();
        ASSERT_EQ(m_pManager->SetupManager(), 0);
    }
    // The orderly end: the preferences written, then everything gone.
    void ShutDown()
    {
        ASSERT_NE(m_App.UIManager(), nullptr);
        ASSERT_EQ(m_App.UIManager()->WritePreferences(), 0);
        Stop();
    }
    void Stop()
    {
        m_pManager.reset();
        gCCmdTarget::SetUIModule(nullptr);
        delete m_App.m_pUIManager;
        m_App.m_pUIManager = nullptr;
    }
    M& Manager() { return *m_pManager; }
    // The globals as one line.
    std::string Globals()
    {
        char text[96];
        std::snprintf(text, sizeof text, "scale %g turn %g layout %d flag %d", double(Manager().m_rGlobalScale),
                      double(Manager().m_rGlobalRotation), Manager().m_nWorkbenchLayout,
                      Manager().m_fWorkbenchFlag);
        return text;
    }

    CTempFolder m_Temp;
    // A home and preferences of the test's own.
    CEnv m_Home{"HOME", m_Temp.Root() + "/home"};
    CEnv m_Config{"XDG_CONFIG_HOME", m_Temp.Root() + "/config"};
    CEnv m_Data{"XDG_DATA_HOME", m_Temp.Root() + "/data"};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CVTLApp m_App;
    CLogBackdrop m_Backdrop;
    std::unique_ptr<M> m_pManager;
};
} // namespace

TEST_F(CPanelStateManagerTest, AFreshStartHasTheStandardRecordsWithThePodPanesShowing)
{
    ASSERT_FALSE(fs::exists(PrefsFile()));
    Start();
    std::vector<std::string> expected;
    for (uint32_t id : M::kStandardStates)
    {
        const bool pod = id == 0xFF003E85 || id == 0xFF003E87 || id == 0xFF003E8B;
        expected.push_back(Hex(id) + " scale 1 turn 0 visible " + (pod ? "1" : "0") +
                           " at 0,0 main 1 height -1 default 1");
    }
    EXPECT_EQ(Lines(Manager()), expected);
    EXPECT_EQ(expected.size(), 18u);
    EXPECT_EQ(Globals(), "scale 1 turn 0 layout 1 flag 0");
    EXPECT_EQ(Manager().State(-1), nullptr);
    EXPECT_EQ(Manager().State(18), nullptr);
}

TEST_F(CPanelStateManagerTest, LookupsFindTheFirstRecordAndMakeDefaultsOnlyWhenAsked)
{
    Start();
    const long before = Manager().m_aPanelStates.GetSize();
    // Id 0 is nobody's, even when a record would be made.
    EXPECT_EQ(Manager().GetStateForPanel(0, 1), nullptr);
    EXPECT_EQ(Manager().GetStateForPanel(0xFF003E9B, 0), nullptr);
    EXPECT_EQ(Manager().m_aPanelStates.GetSize(), before);
    // A pane that first asks now gets a hidden record at the end.
    CQK3PanelState* made = Manager().GetStateForPanel(0xFF003E9B, 1);
    EXPECT_EQ(Line(made), "FF003E9B scale 1 turn 0 visible 0 at 0,0 main 1 height -1 default 1");
    EXPECT_EQ(Manager().State(before), made);
    EXPECT_EQ(Manager().GetStateForPanel(0xFF003E9B, 1), made);
    // Ids are 32-bit: one handed over sign-extended is the same id.
    EXPECT_EQ(Manager().GetStateForPanel(long(int32_t(0xFF003E9B)), 0), made);
    EXPECT_EQ(Manager().m_aPanelStates.GetSize(), before + 1);

    // Storing copies every field into the record of the id, or makes one.
    const CQK3PanelState moved = Placed(0xFF003E92, 40);
    EXPECT_EQ(Manager().StorePanelState(&moved), 0);
    EXPECT_EQ(Line(Manager().GetStateForPanel(0xFF003E92, 0)), Line(moved));
    const CQK3PanelState toolbox = Placed(0xFF003EA1, 7);
    EXPECT_EQ(Manager().StorePanelState(&toolbox), 0);
    EXPECT_EQ(Line(Manager().State(before + 1)), Line(toolbox));
    EXPECT_EQ(Manager().StorePanelState(nullptr), 0);
    EXPECT_EQ(Manager().m_aPanelStates.GetSize(), before + 2);
}

TEST_F(CPanelStateManagerTest, IdsOfNoPaneFindMakeAndStoreNothing)
{
    Start();
    const long before = Manager().m_aPanelStates.GetSize();
    // 0, and -1 handed over sign-extended or as its 32 bits.
    for (long id : {0L, -1L, long(0xFFFFFFFFu)})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(CQK3PanelStateManager::KeepsState(id));
        EXPECT_EQ(Manager().GetStateForPanel(id, 1), nullptr);
        EXPECT_EQ(Manager().GetDefaultStateForPanel(id), nullptr);
        CQK3PanelState record = Placed(0xFF003E92, 40);
        record.m_nPersistencyID = int32_t(uint32_t(id));
        EXPECT_EQ(Manager().StorePanelState(&record), 0);
        EXPECT_EQ(Manager().StorePanelState(&record), 0);
        EXPECT_EQ(Manager().m_aPanelStates.GetSize(), before);
    }
    EXPECT_TRUE(CQK3PanelStateManager::KeepsState(long(0xFF003E92u)));
    EXPECT_TRUE(CQK3PanelStateManager::KeepsState(1));
}

TEST_F(CPanelStateManagerTest, PersistencyIdsAndPanelIdsMapBothWays)
{
    const std::pair<long, long> table[] = {
        {0xFF003E84, 112160}, {0xFF003E85, 122300}, {0xFF003E8B, 109100}, {0xFF003E9D, 129850},
        {0xFF003EA3, 151150}, {0xFF003E88, -1},     {0xFF003E99, -1},     {0xFF003EA0, -1},
        {0xFF003E83, -1},     {0xFF003EA4, -1},     {0, -1},              {long(int32_t(0xFF003E84)), 112160},
        {0x1FF003E84, -1},
    };
    for (const auto& [id, panel] : table)
    {
        SCOPED_TRACE(Hex(uint32_t(id)));
        EXPECT_EQ(M::GetPanelIDForPersistencyID(id), panel);
    }
    // Every panel of the table leads back to its id; 22 ids stand for one.
    int panels = 0;
    for (long n = 0; n < M::kPersistencyIDCount; ++n)
    {
        const long id = long(M::kFirstPersistencyID) + n;
        const long panel = M::GetPanelIDForPersistencyID(id);
        if (panel == -1)
            continue;
        ++panels;
        EXPECT_EQ(M::GetPersistencyIDForPanelID(panel), id) << panel;
    }
    EXPECT_EQ(panels, 22);
    for (long other : {-1L, 0L, 5L, 140000L})
        EXPECT_EQ(M::GetPersistencyIDForPanelID(other), -1) << other;
}

TEST_F(CPanelStateManagerTest, TheGlobalsAreClampedAppliedToEveryRecordAndAnnouncedUnderOneRedraw)
{
    Start();
    CListener listener;
    struct SCase
    {
        bool scale;
        float given;
        float stored;
    };
    const SCase cases[] = {
        {true, 3.0f, 2.0f},    {true, 0.1f, 0.25f},      {true, 1.5f, 1.5f},   {true, kNaN, 1.0f},
        {true, kInfinity, 2.0f}, {true, -kInfinity, 0.25f}, {false, 1.5f, 1.0f}, {false, -0.2f, 0.0f},
        {false, 0.3f, 0.3f},   {false, kNaN, 0.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.scale ? "scale " : "rotation ") + std::to_string(c.given));
        g_log.clear();
        EXPECT_EQ(c.scale ? Manager().SetGlobalScale(c.given) : Manager().SetGlobalRotation(c.given), 0);
        EXPECT_EQ(c.scale ? Manager().m_rGlobalScale : Manager().m_rGlobalRotation, c.stored);
        const std::string heard = (c.scale ? "scale " : "rotation ") + std::to_string(c.stored);
        // The rotation turns the panes in place: no redraw of its own.
        const std::vector<std::string> expected =
            c.scale ? std::vector<std::string>{"hold", heard, "release", "redraw"}
                    : std::vector<std::string>{"hold", heard, "release"};
        EXPECT_EQ(g_log, expected);
        EXPECT_EQ(listener.m_pSender, &Manager());
        EXPECT_FALSE(m_Backdrop.RedrawPrevented());
        for (long k = 0; Manager().State(k); ++k)
            EXPECT_EQ(c.scale ? Manager().State(k)->m_rScale : Manager().State(k)->m_rRotation, c.stored) << k;
    }
}

TEST_F(CPanelStateManagerTest, ANewGlobalScaleReachesPanesNeverOpened)
{
    Start();
    ASSERT_EQ(Manager().SetGlobalScale(1.5f), 0);
    ASSERT_EQ(Manager().SetGlobalRotation(0.125f), 0);
    ASSERT_EQ(Manager().m_aPanelStates.GetSize(), 18);
    for (long k = 0; k < 18; ++k)
        EXPECT_EQ(Manager().State(k)->m_rScale, 1.5f) << k;
    // A pane without a record yet starts at the global values too.
    const CQK3PanelState* later = Manager().GetStateForPanel(0xFF003E9C, 1);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->m_rScale, 1.5f);
    EXPECT_EQ(later->m_rRotation, 0.125f);
}

TEST_F(CPanelStateManagerTest, TwoRecordsOfOneIdAreBothKeptAndWrittenBack)
{
    const uint32_t layers = 0xFF003E92;
    gCMemFile prefs;
    AddList(prefs, ListOf({Placed(layers, 10), Placed(layers, 20)}));
    WritePrefs(prefs);
    Start();
    EXPECT_EQ(Line(Manager().State(0)), Line(Placed(layers, 10)));
    EXPECT_EQ(Line(Manager().State(1)), Line(Placed(layers, 20)));
    EXPECT_EQ(Manager().GetStateForPanel(layers, 1), Manager().State(0));
    // The standard records follow, without a second default for the layers.
    EXPECT_EQ(Manager().m_aPanelStates.GetSize(), 2 + 17);

    gCMemFile out;
    ASSERT_EQ(Manager().WritePersistencyData(&out), 0);
    const auto records = RecordsOf(out);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0], std::make_pair(Hex(M::kPanelStateList), 19 * CQK3PanelState::kRecordLength));
    // The list holds both records first, in their order.
    ASSERT_EQ(out.SetFilePos(12), 0);
    for (int32_t x : {10, 20})
    {
        std::string bytes(size_t(CQK3PanelState::kRecordLength), '\0');
        ASSERT_EQ(out.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
        EXPECT_EQ(bytes, ListOf({Placed(layers, x)}));
    }
}

TEST_F(CPanelStateManagerTest, ACutListKeepsTheRecordsThatFitAndTheGlobalsAreStillRead)
{
    const std::string whole = ListOf({Placed(0xFF003E92, 10), Placed(0xFF003E9B, 30)});
    const std::string cut = ListOf({Placed(0xFF003E93, 20)}).substr(0, 100);
    gCMemFile prefs;
    AddList(prefs, whole + cut);
    AddGlobals(prefs, 1.25f, 0.5f, 3, 1);
    WritePrefs(prefs);
    Start();
    const std::vector<std::string> lines = Lines(Manager());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], Line(Placed(0xFF003E92, 10)));
    EXPECT_EQ(lines[1], Line(Placed(0xFF003E9B, 30)));
    // The swatches' record was cut: they get a default at the global scale.
    EXPECT_EQ(Line(Manager().GetStateForPanel(0xFF003E93, 0)),
              "FF003E93 scale 1.25 turn 0.5 visible 0 at 0,0 main 1 height -1 default 1");
    EXPECT_EQ(lines.size(), 2u + 17u);
    EXPECT_EQ(Globals(), "scale 1.25 turn 0.5 layout 3 flag 1");
}

TEST_F(CPanelStateManagerTest, DamagedGlobalsAreClampedOnReading)
{
    struct SCase
    {
        float scale, rotation;
        const char* read;
    };
    const SCase cases[] = {
        {1e30f, 7.0f, "scale 2 turn 1 layout 4 flag 0"},
        {kNaN, kNaN, "scale 1 turn 0 layout 4 flag 0"},
        {-5.0f, -kInfinity, "scale 0.25 turn 0 layout 4 flag 0"},
        {0.75f, 0.25f, "scale 0.75 turn 0.25 layout 4 flag 0"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.read);
        gCMemFile prefs;
        AddList(prefs, ListOf({Placed(0xFF003E92, 10)}));
        AddGlobals(prefs, c.scale, c.rotation, 4, 0);
        WritePrefs(prefs);
        Start();
        EXPECT_EQ(Globals(), c.read);
        Stop();
    }
}

TEST_F(CPanelStateManagerTest, TheFiveRecordsAreWrittenAlsoWithoutAnyPanelState)
{
    Start();
    Manager().m_nWorkbenchLayout = 2;
    struct SCase
    {
        const char* name;
        bool reset;
        int64_t list;
    };
    for (const SCase c : {SCase{"the standard records", false, 18 * CQK3PanelState::kRecordLength},
                          SCase{"after a reset", true, 0}})
    {
        SCOPED_TRACE(c.name);
        if (c.reset)
        {
            EXPECT_EQ(Manager().ResetAllPanelStates(), 0);
        }
        gCMemFile out;
        // As the UI manager asks for it at shut-down.
        EXPECT_EQ(Manager().ProcessData(msgWritePersistentData, nullptr,
                                        int64_t(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&out))), 1),
                  0);
        const std::vector<std::pair<std::string, int64_t>> expected = {
            {Hex(M::kPanelStateList), c.list},   {Hex(M::kGlobalScaleRecord), 4},
            {Hex(M::kGlobalRotationRecord), 4}, {Hex(M::kWorkbenchLayoutRecord), 4},
            {Hex(M::kWorkbenchFlagRecord), 4}};
        EXPECT_EQ(RecordsOf(out), expected);
    }
    EXPECT_EQ(Manager().WritePersistencyData(nullptr), 0);
    EXPECT_EQ(Manager().ProcessData(msgPanelColour, nullptr, 0, 1), 0);
}

// The painter moves the layer pane and sets the panels to 1.5 times their
// size and a quarter turn; later the positions are reset. Each time the
// program ends and starts again, what was set is what comes back.
TEST_F(CPanelStateManagerTest, PositionsResetsAndGlobalsSurviveARestart)
{
    Start();
    ASSERT_EQ(Manager().SetGlobalScale(1.5f), 0);
    ASSERT_EQ(Manager().SetGlobalRotation(0.25f), 0);
    CQK3PanelState moved = Placed(0xFF003E92, 77);
    moved.m_rScale = 1.5f;
    moved.m_rRotation = 0.25f;
    ASSERT_EQ(Manager().StorePanelState(&moved), 0);
    ShutDown();

    Start();
    EXPECT_EQ(Line(Manager().GetStateForPanel(0xFF003E92, 0)), Line(moved));
    EXPECT_EQ(Globals(), "scale 1.5 turn 0.25 layout 1 flag 0");
    EXPECT_EQ(Manager().m_aPanelStates.GetSize(), 18);
    ASSERT_EQ(Manager().ResetAllPanelStates(), 0);
    EXPECT_EQ(Manager().State(0), nullptr);
    ShutDown();

    // The old list is not carried over into the new file: the layer pane
    // starts where it starts out, at the scale and turn still set.
    Start();
    EXPECT_EQ(Line(Manager().GetStateForPanel(0xFF003E92, 0)),
              "FF003E92 scale 1.5 turn 0.25 visible 0 at 0,0 main 1 height -1 default 1");
    EXPECT_EQ(Globals(), "scale 1.5 turn 0.25 layout 1 flag 0");
}

TEST_F(CPanelStateManagerTest, ModalPanesArePushedOnceAndOnlyThePaneRemovedLeavesTheStack)
{
    Start();
    // Panes never set up: nothing of them is drawn, so dimming them is
    // nothing to see, and the stack alone is at stake.
    CQK3Pane panes[4];
    CQK3Pane* const a = &panes[0];
    CQK3Pane* const b = &panes[1];
    CQK3Pane* const c = &panes[2];
    CQK3Pane* const stranger = &panes[3];
    auto stack = [&]
    {
        std::vector<CQK3Pane*> held;
        for (long k = 0; k < Manager().m_aModalPanes.GetSize(); ++k)
            held.push_back(Manager().m_aModalPanes[k]);
        return held;
    };
    for (CQK3Pane* pane : {a, b, c, b, static_cast<CQK3Pane*>(nullptr)})
        EXPECT_EQ(Manager().AddModalPane(pane), 0);
    EXPECT_EQ(stack(), (std::vector<CQK3Pane*>{a, b, c}));
    // A pane that is not on the stack takes nobody else's entry with it.
    EXPECT_EQ(Manager().RemoveModalPane(stranger), 0);
    EXPECT_EQ(stack(), (std::vector<CQK3Pane*>{a, b, c}));
    // The dialog pushed after B stays up when B goes.
    EXPECT_EQ(Manager().RemoveModalPane(b), 0);
    EXPECT_EQ(stack(), (std::vector<CQK3Pane*>{a, c}));
    EXPECT_EQ(Manager().RemoveModalPane(c), 0);
    EXPECT_EQ(Manager().RemoveModalPane(a), 0);
    EXPECT_TRUE(stack().empty());
}
} // namespace panelstatestest
