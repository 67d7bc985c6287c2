// Which items the menus tick and grey, asked of the painting the backbone
// answers for, of the interface's managers, and (menu id -1) for the
// shortcuts.
#include "CQK2CursorManager.h"
#include "CQK3Pane.h"
#include "CQK3PanelStateManager.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK4ToolboxFace.h"
#include "CTestTool.h"
#include "CommandIds.h"
#include "MenuTestSupport.h"

using namespace menutest;

namespace
{
constexpr uint32_t kAbout = 0xB2DFA0A7;
constexpr uint32_t kPencil = 0xB2DFA06F;
constexpr uint32_t kRecordScript = 0xB2DFA149;
constexpr uint32_t kLoadScript = 0xB2DFA14A;
constexpr uint32_t kSymmetryRotate = 0xB2DFA150;
constexpr uint32_t kRemoveAxis = 0xB2DFA155;
constexpr uint32_t kExportGlobalSwatches = 0xB2DFA0D3;
constexpr uint32_t kExportLocalSwatches = 0xB2DFA0D4;
constexpr uint32_t kSaveToolbox = 0xB2DFA15A;
constexpr uint32_t kShowPackages = 0xB2DFA147;
constexpr uint32_t kFitTracing = 0xB2DFA0FA;
constexpr uint32_t kTileTracing = 0xB2DFA0FB;
constexpr uint32_t kDeselectAll = 0xB2DFA118;

// Stands in for the swatch manager. The two counts are set by the test, and the flag passed to
// SwatchCount picks between them; the other calls answer 0 and do nothing.
class CSwatches : public gCCmdTarget, public CQK3SwatchManagerFace
{
public:
    long SwatchCount(long local) const override { return local ? m_nLocal : m_nGlobal; }
    long AddSwatch(long, CPixel, const gCString&, long, int32_t*) override { return 0; }
    long RemoveSwatch(long, long, long) override { return 0; }
    long LoadSwatchBlock(long, gCStream*, gCArray<CQK3SwatchInfo*>*) override { return 0; }
    long LoadSwatches(long, gCFRef*, long) override { return 0; }
    long SaveSwatches(long, gCFRef*) override { return 0; }
    long SaveSwatchesToCollection(long) override { return 0; }
    long GetFromCollectionForCommand(long, gCFRef*) override { return 0; }
    long SortBy(long, long, long, long) override { return 0; }
    long m_nGlobal = 0, m_nLocal = 0;
};

// A toolbox whose content flag the test sets directly. AddLayer answers 0 without changing that
// flag.
class CToolbox : public gCCmdTarget, public CQK4ToolboxFace
{
public:
    long HasContent() const override { return m_fContent; }
    long AddLayer(long) override { return 0; }
    long m_fContent = 0;
};

class CMenuItemStateTest : public CMenuTest
{
protected:
    // Layers of the types given, bottom first, the current one chosen.
    void Layers(std::vector<int32_t> types, long current)
    {
        // assign replaces the layers with fresh ones, so no type or property set for an earlier
        // row survives into the next.
        m_Painting.m_aLayers.assign(types.size(), {});
        for (size_t k = 0; k < types.size(); ++k)
            m_Painting.m_aLayers[k].m_nType = types[k];
        // The index is not checked against the number of layers. Rows use that to name a current
        // layer in a painting that has none.
        m_Painting.m_nCurrent = current;
    }
};
} // namespace

TEST_F(CMenuItemStateTest, AModalPaneGreysEveryItemOfTheFirstFiveMenus)
{
    // Undo and Paste get something to work on, so without a modal pane they are enabled. A grey
    // answer in the second pass can then come from the pane alone.
    m_Painting.m_aValues[msgCanUndo] = 1;
    m_Painting.m_aValues[0xFF001023] = 1; // something to paste
    m_App.m_pUIManager = &m_UI;
    auto states = std::make_unique<CQK3PanelStateManager>();
    // The raw pointer is kept because the next call moves ownership into m_UI. It must not be used
    // once the manager is replaced under its key at the end of the test.
    CQK3PanelStateManager* held = states.get();
    m_UI.AdoptManager(CQK3PanelStateManager::kManagerKey, std::move(states));
    CQK3Pane pane;
    const struct
    {
        // The About id is asked in three menus: greyed in 100003 and 100004, left alone in 100006.
        // What a modal pane holds back therefore depends on the menu, not on the item.
        long menu;
        uint32_t item;
        bool heldByModal;
    } rows[] = {
        {100000, cidFileNew, true}, {100001, cidUndo, true}, {100001, cidPaste, true}, {100002, cidFileOpen, true},
        {100003, kAbout, true},   {100004, kAbout, true}, {100005, cidOilBrush, false}, {100006, kAbout, false},
    };
    // The pass without a pane has to come first: the pane is added on the second pass and stays
    // registered until after the loop.
    for (bool modal : {false, true})
    {
        if (modal)
        {
            ASSERT_EQ(held->AddModalPane(&pane), 0);
        }
        for (const auto& row : rows)
            EXPECT_EQ(m_Manager.IsItemDisabled(row.menu, row.item), modal && row.heldByModal ? 1 : 0)
                << row.menu << " " << std::hex << row.item << " modal " << modal;
    }
    // The pane is a local registered by address, so it is taken out before the test ends. Undo
    // coming back shows that the greying ends with the pane.
    ASSERT_EQ(held->RemoveModalPane(&pane), 0);
    EXPECT_EQ(m_Manager.IsItemDisabled(100001, cidUndo), 0);
    m_UI.AdoptManager(CQK3PanelStateManager::kManagerKey, nullptr);
    m_App.m_pUIManager = nullptr;
}

TEST_F(CMenuItemStateTest, MergeLayerDownNeedsAPaintLayerBelow)
{
    // What counts is the layer directly under the current one: types 0, 4 and 5 can take the
    // merge, 1 and 3 cannot. With types {4, 0} and current 1, layer 0 has type 4, so the item is
    // enabled. The row with no types and current 1 asks for a layer that does not exist, which
    // greys it.
    const struct
    {
        const char* what;
        std::vector<int32_t> types;
        long current;
        long greyed;
    } rows[] = {
        {"the lowest layer", {0, 0}, 0, 1},
        {"the only layer", {0}, 0, 1},
        {"above a paint layer", {0, 0}, 1, 0},
        {"above a layer of type 4", {4, 0}, 1, 0},
        {"above a layer of type 5", {5, 0}, 1, 0},
        {"above a group", {1, 0}, 1, 1},
        {"above a layer of type 3", {3, 0}, 1, 1},
        {"above a layer the backbone cannot describe", {}, 1, 1},
        {"no painting", {}, -1, 1},
    };
    for (const auto& row : rows)
    {
        Layers(row.types, row.current);
        // The canvas's own menu (100053) holds the item too.
        for (long menu : {100006L, 100030L, 10057L, 100053L, -1L})
            EXPECT_EQ(m_Manager.IsItemDisabled(menu, cidMergeLayerDown), row.greyed) << row.what << " in " << menu;
        // Outside the layer menus no rule asks.
        EXPECT_EQ(m_Manager.IsItemDisabled(100005, cidMergeLayerDown), 0) << row.what;
    }
}

// The canvas's own menu gathers items of several menus: each is greyed as
// in its own menu.
TEST_F(CMenuItemStateTest, TheCanvasMenuGreysEachItemByItsOwnRule)
{
    // The single layer serves the last row, which expects Delete Layer to be greyed when the
    // painting holds just that one.
    Layers({0}, 0);
    const struct
    {
        const char* what;
        uint32_t item;
        // The painting value the row sets before asking. 0 means the row sets none, as for Delete
        // Layer, which depends on the layers instead.
        uint32_t value;
        int32_t set;
        long greyed;
    } rows[] = {
        {"nothing to undo", cidUndo, msgCanUndo, 0, 1},
        {"something to undo", cidUndo, msgCanUndo, 1, 0},
        {"nothing to redo", cidRedo, msgCanRedo, 0, 1},
        {"no selection to drop", kDeselectAll, msgHasSelection, 0, 1},
        {"a selection to drop", kDeselectAll, msgHasSelection, 1, 0},
        {"one layer to delete", cidDeleteLayer, 0, 0, 1},
    };
    for (const auto& row : rows)
    {
        // Values stay set from row to row. That does no harm, because a row that depends on a
        // value sets it first.
        if (row.value)
            m_Painting.m_aValues[row.value] = row.set;
        EXPECT_EQ(m_Manager.IsItemDisabled(100053, row.item), row.greyed) << row.what;
    }
}

TEST_F(CMenuItemStateTest, RemovingAnAxisLeavesAtLeastTheTypesMinimum)
{
    // Type 4 keeps at least two axes and type 3 at least one. With type 4, going from 3 axes to 2
    // is allowed, but at 2 the item greys; with type 3, 2 axes may still lose one. In the last row
    // 5 axes would be plenty, but symmetry is off, and that alone greys the item.
    const struct
    {
        int32_t on, type, axes;
        long greyed;
    } rows[] = {
        {1, 4, 3, 0}, {1, 4, 2, 1}, {1, 3, 2, 0}, {1, 3, 1, 1}, {0, 3, 5, 1},
    };
    for (const auto& row : rows)
    {
        m_Painting.m_aValues[msgSymmetryUse] = row.on;
        m_Painting.m_aValues[msgSymmetryKind] = row.type;
        m_Painting.m_aValues[msgSymmetrySegments] = row.axes;
        for (long menu : {100050L, -1L})
            EXPECT_EQ(m_Manager.IsItemDisabled(menu, kRemoveAxis), row.greyed)
                << "on " << row.on << " type " << row.type << " axes " << row.axes << " in " << menu;
        // The mirror item only needs symmetry on, and is ticked by its type.
        EXPECT_EQ(m_Manager.IsItemDisabled(100050, cidSymmetryMirror), row.on ? 0 : 1);
        // The ticks follow the type even while symmetry is off: the last row has it off with type
        // 3 and still expects Rotate to be ticked.
        EXPECT_EQ(m_Manager.IsItemTicked(100050, cidSymmetryMirror), row.type == 4 ? 1 : 0);
        EXPECT_EQ(m_Manager.IsItemTicked(100050, kSymmetryRotate), row.type == 3 ? 1 : 0);
    }
}

TEST_F(CMenuItemStateTest, TheShortcutsAreAskedThroughEveryRule)
{
    // The script states are 0 idle, 1 recording, 2 paused and 3 playing. Record Script is greyed
    // in 1 and 3 but live while paused, so a plain test for a state other than 0 would be wrong.
    const struct
    {
        const char* what;
        uint32_t item;
        int32_t canUndo;
        long scriptState;
        long greyed;
    } rows[] = {
        {"nothing to undo", cidUndo, 0, 0, 1},
        {"something to undo", cidUndo, 1, 0, 0},
        {"idle script", kRecordScript, 1, 0, 0},
        {"recording", kRecordScript, 1, 1, 1},
        {"paused", kRecordScript, 1, 2, 0},
        {"playing", kRecordScript, 1, 3, 1},
        {"loading while playing", kLoadScript, 1, 3, 1},
        {"the packages without their pane", kShowPackages, 1, 0, 1},
    };
    // A null maker stands for a pane that no library offers. It has to be in place before the last
    // row, which expects the packages item to be greyed.
    CQK3UIManagerFace::RegisterPanelMaker(129300, nullptr);
    for (const auto& row : rows)
    {
        m_Painting.m_aValues[msgCanUndo] = row.canUndo;
        m_Script.m_nState = row.scriptState;
        EXPECT_EQ(m_Manager.IsItemDisabled(-1, row.item), row.greyed) << row.what;
        // The scripting menu as its resource gives its id: a negative word.
        if (row.item == kRecordScript || row.item == kLoadScript)
        {
            // Going through int32_t gives -1293967032 even where long has 64 bits; a direct cast
            // would give 3001000264 there. The manager has to know the scripting menu by the
            // negative form too.
            EXPECT_EQ(m_Manager.IsItemDisabled(long(int32_t(0xB2DFA148u)), row.item), row.greyed)
                << row.what << " in the scripting menu";
        }
    }
    // Once a library gives the installed packages pane, its item is live.
    CQK3UIManagerFace::RegisterPanelMaker(129300, []() -> CQK3PaneFace* { return nullptr; });
    // The maker returns null, yet the item is enabled: having a maker registered is enough, and no
    // pane has to exist.
    EXPECT_EQ(m_Manager.IsItemDisabled(-1, kShowPackages), 0);
    // The makers are kept per class, not per test, so the entry is set back to null before it can
    // reach another test.
    CQK3UIManagerFace::RegisterPanelMaker(129300, nullptr);
    // Without a backbone no script can be recorded or loaded.
    CScopedBackboneModule none(nullptr);
    // The last row left the script idle, a state in which Record Script was enabled above. The
    // grey answer therefore comes from the missing backbone.
    EXPECT_EQ(m_Manager.IsItemDisabled(-1, kRecordScript), 1);
}

// Modes 0 to 26 are ticked from the layer's own property. Mode 27 is ticked just while a popup's
// record names it, so the loop expects 0 for it and the popup part expects 1.
TEST_F(CMenuItemStateTest, BlendModesTickTheLayersModeAndTheLastOnlyThroughThePopup)
{
    Layers({0}, 0);
    for (uint32_t mode = 0; mode <= 27; ++mode)
    {
        const uint32_t item = CQK3MenuManager::kFirstBlendItem + mode;
        // The property holds the whole item id, not the bare mode number, so it can be compared
        // with the item directly.
        m_Painting.m_aLayers[0].m_aProperties[0xFF00101B] = int64_t(item);
        for (long menu : {100014L, 100015L, 100017L, 100018L})
            EXPECT_EQ(m_Manager.IsItemTicked(menu, item), mode <= 26 ? 1 : 0) << mode << " in " << menu;
        // The neighbouring mode is not ticked, nor the mode in a bump menu.
        EXPECT_EQ(m_Manager.IsItemTicked(100014, item ^ 1), 0) << mode;
        EXPECT_EQ(m_Manager.IsItemTicked(100016, item), 0) << mode;
    }
    // The bump menu reads a property of its own, 0xFF00101C. The blend property left by the loop
    // does not affect it.
    m_Painting.m_aLayers[0].m_aProperties[0xFF00101C] = int64_t(CQK3MenuManager::kFirstBumpItem + 2);
    EXPECT_EQ(m_Manager.IsItemTicked(100016, CQK3MenuManager::kFirstBumpItem + 2), 1);
    EXPECT_EQ(m_Manager.IsItemTicked(100016, CQK3MenuManager::kFirstBumpItem + 1), 0);

    // The popup ticks what its record names, mode 27 among them.
    AddList(300010, "Blends", {{"Pass Through", CQK3MenuManager::kFirstBlendItem + 27}});
    CQK3MenuInfo info;
    info.m_nTextListID = 300010;
    info.m_aTicked.push_back(CQK3MenuManager::kFirstBlendItem + 27);
    // Starts at a value the manager does not answer with, so a hook that never ran cannot pass for
    // a 0 or a 1.
    long whileShown = -1;
    // The question has to be put from inside the popup, since the record's ticks end with it. It
    // names menu 100017 although the popup's list is 300010, so those ticks go by item id whatever
    // menu is asked about.
    m_Menus.m_fnWhileShown = [&](void*) { whileShown = m_Manager.IsItemTicked(100017, CQK3MenuManager::kFirstBlendItem + 27); };
    gCCmdTarget target;
    EXPECT_EQ(m_Manager.DoPopupMenu(&info, &target), 0);
    EXPECT_EQ(whileShown, 1);
}

TEST_F(CMenuItemStateTest, MissingManagersLeaveItemsEnabledUnlessTheirAbsenceGreys)
{
    // No manager is adopted in this test. A missing swatch manager greys the export items, but a
    // missing reference manager or toolbox leaves theirs enabled. Save Toolbox is greyed by a
    // toolbox without content, not by the lack of one.
    const struct
    {
        const char* what;
        long menu;
        uint32_t item;
        long greyed;
    } rows[] = {
        {"no swatch manager", 100022, kExportGlobalSwatches, 1},
        {"no swatch manager, by key", -1, kExportLocalSwatches, 1},
        {"no reference manager", 100036, cidHideAllReferences, 0},
        {"no toolbox", 100051, kSaveToolbox, 0},
        {"no stencils counted", 100007, 0xB2DFA102, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(m_Manager.IsItemDisabled(row.menu, row.item), row.greyed) << row.what;
    EXPECT_EQ(m_Manager.IsItemTicked(100003, 0xB2DFA0BE), 0) << "no pod manager";
    EXPECT_EQ(m_Manager.IsItemTicked(0xB2DFA123, 0xB2DFA124), 0) << "no cursor manager";
}

TEST_F(CMenuItemStateTest, TheSwatchAndToolboxItemsFollowTheirManagers)
{
    auto swatches = std::make_unique<CSwatches>();
    // Both raw pointers are taken before ownership moves to m_UI, so that the rows can change the
    // counts and the flag between questions.
    CSwatches* s = swatches.get();
    m_UI.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::move(swatches));
    auto toolbox = std::make_unique<CToolbox>();
    CToolbox* t = toolbox.get();
    m_UI.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(toolbox));
    const struct
    {
        // The second row has global swatches alone and the third local ones alone, so mixing up
        // the two counts would fail in both.
        long global, local, content;
        long globalGreyed, localGreyed, toolboxGreyed;
    } rows[] = {
        {0, 0, 0, 1, 1, 1},
        {2, 0, 1, 0, 1, 0},
        {0, 3, 0, 1, 0, 1},
    };
    for (const auto& row : rows)
    {
        s->m_nGlobal = row.global;
        s->m_nLocal = row.local;
        t->m_fContent = row.content;
        EXPECT_EQ(m_Manager.IsItemDisabled(100039, kExportGlobalSwatches), row.globalGreyed);
        EXPECT_EQ(m_Manager.IsItemDisabled(100052, kExportLocalSwatches), row.localGreyed);
        EXPECT_EQ(m_Manager.IsItemDisabled(150557, kSaveToolbox), row.toolboxGreyed);
    }
}

TEST_F(CMenuItemStateTest, TicksFollowThePaintingsState)
{
    m_Painting.m_aValues[msgCurrentToolType] = 4901; // the pencil
    m_Painting.m_aValues[msgTracingTransformMode] = 4;
    m_Painting.m_aValues[msgCanvasLighting] = 1;
    // An item is ticked just in the menus whose rule covers it: the current tool ticks the pencil
    // in 100005 but not in 100003, and canvas lighting ticks its item in 100001 but not in 100005.
    const struct
    {
        long menu;
        uint32_t item;
        long ticked;
    } rows[] = {
        {100005, kPencil, 1},          {100005, cidOilBrush, 0},
        {100003, kPencil, 0},          {100008, kTileTracing, 1},
        {100020, kTileTracing, 1},     {100008, kFitTracing, 0},
        {100001, cidSetCanvasLightingState, 1}, {100005, cidSetCanvasLightingState, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(m_Manager.IsItemTicked(row.menu, row.item), row.ticked) << row.menu << " " << std::hex << row.item;
}

// The stylus input menus tick the settings each input drives in the current
// tool: the item is the input type plus 1 above the entry plus 1.
TEST_F(CMenuItemStateTest, StylusInputMenusTickTheSettingsTheInputDrives)
{
    constexpr long kPressureMenu = long(0xB2D05EA2), kTiltMenu = long(0xB2D05EA5);
    // The input type sits in the upper 16 bits and the entry in the lower, both counted from 1.
    // Input 0 with entry 2 gives 0x00010003, and input 3 with entry 0 gives 0x00040001.
    auto item = [](uint32_t inputType, uint32_t entry) { return (inputType + 1) << 16 | (entry + 1); };
    EXPECT_EQ(m_Manager.IsItemTicked(kPressureMenu, item(0, 0)), 0) << "without a tool";

    CTestTool tool;
    // A strength other than 0 counts as driven, whatever its sign. For input 0 the entries with
    // 1.0 and -1.0 are ticked and the one with 0.0 is not; input 3 offers its one setting without
    // driving it.
    ASSERT_EQ(tool.m_aInputEffects[0].Add({CToolBase::kSettingSize, 1.0f}), 0);
    ASSERT_EQ(tool.m_aInputEffects[0].Add({CTestTool::kSettingSoftness, 0.0f}), 0);
    ASSERT_EQ(tool.m_aInputEffects[0].Add({CTestTool::kSettingStyle, -1.0f}), 0);
    ASSERT_EQ(tool.m_aInputEffects[3].Add({CToolBase::kSettingSize, 0.0f}), 0);
    m_Painting.m_pTool = &tool;
    const struct
    {
        // An entry number out of range is pulled to the nearest one: entry 40 reads index 2, whose
        // strength of -1 ticks it, and a low half of 0 reads the first entry. The input type is
        // not pulled in: 0 in the upper half, or one past the last type, is not ticked. The list
        // comes from the item's upper half, so the tilt menu can still tick a pressure entry.
        const char* what;
        long menu;
        uint32_t item;
        long ticked;
    } rows[] = {
        {"driven", kPressureMenu, item(0, 0), 1},
        {"offered, not driven", kPressureMenu, item(0, 1), 0},
        {"driven inverted", kPressureMenu, item(0, 2), 1},
        {"past the list: its last entry", kPressureMenu, item(0, 40), 1},
        {"entry 0: the first", kPressureMenu, item(0, 0) & 0xFFFF0000u, 1},
        {"an empty list", kPressureMenu, item(1, 0), 0},
        {"the tilt list in its own menu", kTiltMenu, item(3, 0), 0},
        {"the pressure list in another input menu", kTiltMenu, item(0, 2), 1},
        {"no input type", kPressureMenu, 1, 0},
        {"beyond the input types", kPressureMenu, item(4, 0), 0},
        {"another menu", 100005, item(0, 0), 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(m_Manager.IsItemTicked(row.menu, row.item), row.ticked) << row.what;
}

TEST_F(CMenuItemStateTest, TheQuestionsOnlyAsk)
{
    Layers({0, 4, 1, 0}, 3);
    m_Painting.m_aValues[msgSymmetryUse] = 1;
    // Twenty-two menu ids are each tried with 294 item ids, most of them pairs no menu holds, so
    // that the rules also run on items foreign to them.
    for (long menu : {-1L, 10056L, 10057L, 100000L, 100001L, 100003L, 100005L, 100006L, 100008L, 100009L, 100011L,
                      100012L, 100014L, 100016L, 100019L, 100022L, 100036L, 100042L, 100050L, 100053L,
                      long(0xB2DFA123), long(0xB2DFA148)})
        for (uint32_t item = 0xB2DFA041; item <= 0xB2DFA166; ++item)
        {
            (void)m_Manager.IsItemTicked(menu, item);
            (void)m_Manager.IsItemDisabled(menu, item);
        }
    // These questions are asked whenever a menu opens. One that set something would change the
    // painting without the user having chosen a command.
    EXPECT_TRUE(m_Painting.m_aSets.empty());
    for (const auto& request : m_Backbone.m_aRequests)
        EXPECT_EQ(request.m_nFlag, 0) << std::hex << request.m_nId;
}

TEST_F(CMenuItemStateTest, TicksFollowTheInterfacesManagers)
{
    m_App.m_pUIManager = &m_UI;
    auto cursors = std::make_unique<CQK2CursorManager>();
    CQK2CursorManager* c = cursors.get();
    m_UI.AdoptManager(CQK2CursorManager::kManagerKey, std::move(cursors));
    auto states = std::make_unique<CQK3PanelStateManager>();
    CQK3PanelStateManager* p = states.get();
    m_UI.AdoptManager(CQK3PanelStateManager::kManagerKey, std::move(states));
    constexpr long kCursorMenu = long(0xB2DFA123);
    constexpr uint32_t kPrecise = 0xB2DFA124;
    constexpr uint32_t kOutline = 0xB2DFA125;
    constexpr uint32_t kFade = 0xB2DFA127;
    constexpr uint32_t kClearCanvas = 0xB2DFA0AE;
    // The second row reverses all three settings, so a tick that stays fixed or follows the wrong
    // setting fails in one of the two rows.
    const struct
    {
        int32_t style, fade, clearCanvas;
    } rows[] = {{0, 0, 0}, {1, 1, 1}};
    for (const auto& row : rows)
    {
        c->m_nCursorStyle = row.style;
        c->m_fFadeToolCursors = row.fade;
        p->m_fClearCanvas = row.clearCanvas;
        EXPECT_EQ(m_Manager.IsItemTicked(kCursorMenu, kPrecise), row.style == 0 ? 1 : 0);
        EXPECT_EQ(m_Manager.IsItemTicked(kCursorMenu, kOutline), row.style == 1 ? 1 : 0);
        EXPECT_EQ(m_Manager.IsItemTicked(kCursorMenu, kFade), row.fade);
        for (long menu : {100003L, long(0xB2DFA0A3), 100053L})
            EXPECT_EQ(m_Manager.IsItemTicked(menu, kClearCanvas), row.clearCanvas) << menu;
        EXPECT_EQ(m_Manager.IsItemTicked(100005, kClearCanvas), 0);
    }
    // Without a stored choice the pickers show their default style, the
    // third, in the colour menus.
    EXPECT_EQ(m_Manager.IsItemTicked(100009, 0xB2DFA0C5), 1);
    EXPECT_EQ(m_Manager.IsItemTicked(100031, 0xB2DFA0C5), 1);
    EXPECT_EQ(m_Manager.IsItemTicked(100009, 0xB2DFA0C3), 0);
    // The precise panes' menu ticks the type the UI manager keeps for them,
    // apart from the pod picker's style.
    m_UI.SetPrecisePickerStyle(4);
    // Style 4 moves the tick to 0xB2DFA0C3 + 4 = 0xB2DFA0C7 in menu 100031. Menu 100009 keeps its
    // default, because the two read different settings.
    EXPECT_EQ(m_Manager.IsItemTicked(100031, 0xB2DFA0C7), 1);
    EXPECT_EQ(m_Manager.IsItemTicked(100031, 0xB2DFA0C5), 0);
    EXPECT_EQ(m_Manager.IsItemTicked(100009, 0xB2DFA0C5), 1);
    m_UI.AdoptManager(CQK3PanelStateManager::kManagerKey, nullptr);
    m_UI.AdoptManager(CQK2CursorManager::kManagerKey, nullptr);
    m_App.m_pUIManager = nullptr;
}
