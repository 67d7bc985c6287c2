// The cursor manager's choice: the cursor id answered for the canvas by
// style, tool, keys and buttons; what the rollover then shows; the precise
// cursor's opacity; the custom cursors of palette widgets; and the four
// settings through the preferences and the commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CExecutableRootsService.h"
#include "CFakeBackbone.h"
#include "CFakePaintSymmetryManager.h"
#include "CRootsService.h"
#include "CStartupUIManager.h"
#include "CTempFolder.h"
#include "CursorTestSupport.h"
#include "QtTestSupport.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"

namespace cursortest
{
namespace
{
// These two codes fill the key lists in the table below and stand in for keys held down while the
// cursor is chosen.
constexpr uint32_t kShift = CAppBase::kKeyShift, kOption = CAppBase::kKeyOption;

// One row of the choice table: the state the manager is put in and the id it must answer. The
// expected ids include two special values used throughout these tests: -2 stands for the brush
// outline, which is no cursor widget, and -1 for leaving the widget's own cursor alone.
struct SChoice
{
    const char* what;
    // 0 is the precise style, 1 the outline style and 2 the tool style, as the names of the rows
    // show.
    int32_t style;
    long tool;
    std::vector<uint32_t> keys;
    bool left, right, magnify;
    int32_t expected;
};

// Adds nothing to the shared fixture but a suite name of its own. Google Test builds a new fixture
// for each test, so a style or tool set in one test does not reach the next.
class CCursorChoiceTest : public CCursorFixture
{
};

TEST_F(CCursorChoiceTest, TheCanvasCursorFollowsStyleToolKeysAndButtons)
{
    // Neighbouring rows mostly differ in one input, so a failing row points at the rule that
    // moved. The airbrush shows the precedence: hovering gives -2, pressing gives 34, and pressing
    // with Shift gives -2 again, so Shift outranks the button.
    const SChoice cases[] = {
        {"precise style, oil brush", 0, CToolBase::kOilBrush, {}, false, false, false, 34},
        {"precise style with Shift shows the outline", 0, CToolBase::kOilBrush, {kShift}, false, false, false, -2},
        {"precise style magnified", 0, CToolBase::kOilBrush, {}, false, false, true, 41},
        {"tool style, watercolour hovering", 2, CToolBase::kWatercolour, {}, false, false, false, 125019},
        {"tool style, watercolour pressing", 2, CToolBase::kWatercolour, {}, true, false, false, 125026},
        {"tool style, oil brush pressing", 2, CToolBase::kOilBrush, {}, true, false, false, 125027},
        {"outline style, text tool", 1, CToolBase::kTextTool, {}, false, false, false, 2},
        {"tool style, text tool", 2, CToolBase::kTextTool, {}, false, false, false, 2},
        {"outline style, move tool pressing", 1, CToolBase::kMoveTool, {}, true, false, false, 0},
        {"tool style, move tool right button", 2, CToolBase::kMoveTool, {}, false, true, false, 0},
        {"outline style, move tool hovering", 1, CToolBase::kMoveTool, {}, false, false, false, 35},
        {"outline style, move tool magnified", 1, CToolBase::kMoveTool, {}, false, false, true, 36},
        {"outline style, pencil", 1, CToolBase::kPencil, {}, false, false, false, 34},
        {"outline style, airbrush hovering", 1, CToolBase::kAirbrush, {}, false, false, false, -2},
        {"outline style, airbrush pressing", 1, CToolBase::kAirbrush, {}, true, false, false, 34},
        {"outline style, airbrush pressing with Shift", 1, CToolBase::kAirbrush, {kShift}, true, false, false, -2},
        {"Option gives the precise cursor", 1, CToolBase::kOilBrush, {kOption}, false, false, false, 34},
        {"Option with the right button", 1, CToolBase::kOilBrush, {kOption}, false, true, false, 37},
        {"tool style, rotate magnified", 2, CToolBase::kRotateTool, {}, false, false, true, 37},
        {"tool style, selection", 2, CToolBase::kSelectionTool, {}, false, false, false, 34},
        {"tool style, a type without a cursor", 2, CToolBase::kPaintRoller, {}, false, false, false, -2},
    };
    // Every field of the row is written on each pass, even when it is false or empty, because the
    // manager and the application are shared by the rows and would otherwise carry the previous
    // row's state along.
    for (const SChoice& c : cases)
    {
        manager->m_nCursorStyle = c.style;
        manager->m_fMagnifyPreciseCursor = c.magnify;
        Use(c.tool);
        // The whole set is replaced rather than added to, so a key held in an earlier row counts
        // as released here.
        app.m_aKeysDown = std::set<uint32_t>(c.keys.begin(), c.keys.end());
        app.m_fLButtonDown = c.left;
        app.m_fRButtonDown = c.right;
        // An expectation and not an assertion: a wrong row is reported under its name and the
        // remaining rows still run.
        EXPECT_EQ(Ask(widget), c.expected) << c.what;
    }
}

TEST_F(CCursorChoiceTest, OnlyTheCanvasOrAWidgetThatAsksForItIsAnswered)
{
    // With the precise style the canvas's answer is 34, which cannot be confused with the -1 of a
    // widget that is not answered.
    manager->m_nCursorStyle = 0;
    EXPECT_EQ(Ask(parent), -1) << "another widget keeps what its owner wrote";
    EXPECT_EQ(Ask(parent, CQK2CursorManager::kTreatAsCanvas), 34) << "treated as the canvas";
    // Comes last because it detaches the canvas, and the questions above need it attached.
    manager->AttachToCanvas(nullptr);
    EXPECT_EQ(Ask(widget), -1) << "no canvas, no answer";
}

TEST_F(CCursorChoiceTest, OverTheSymmetryGuidesHostTheGuideOrElseTheCanvasChooses)
{
    // The order of these three locals matters. The backbone points at the symmetry manager and the
    // installed module points at the backbone; locals are destroyed in reverse, so each goes
    // before the object it refers to.
    CFakePaintSymmetryManager symmetry;
    CFakeBackbone fake;
    fake.m_pSymmetry = &symmetry;
    CScopedBackboneModule installed(&fake);
    manager->m_nCursorStyle = 0;
    // The parent is the same widget that gets -1 in the test above; being the host is what makes
    // it answerable here.
    symmetry.SetHost(parent);
    // A guide id other than 0 is passed on unchanged, while 0 means that no guide is under the
    // pointer and the canvas's own choice is used, here the 34 of the precise style.
    const struct
    {
        const char* what;
        long guide;
        int32_t expected;
    } cases[] = {
        {"over the guide's centre", 35, 35},
        {"over an axis", 40, 40},
        {"elsewhere the canvas's cursor", 0, 34},
    };
    for (const auto& c : cases)
    {
        symmetry.m_nCursorID = c.guide;
        EXPECT_EQ(Ask(parent), c.expected) << c.what;
    }
    // The guide id is still 0 from the last row, which answered 34, so the change to -1 comes from
    // the missing host alone.
    symmetry.SetHost(nullptr);
    EXPECT_EQ(Ask(parent), -1) << "a widget that is no host keeps what its owner wrote";
}

TEST_F(CCursorChoiceTest, AForeignModalWidgetTurnsTheOutlineIntoThePreciseCursor)
{
    // The modal widget is the parent, not the canvas's widget that is asked about below. No style
    // is set, so the manager's initial outline style applies.
    ASSERT_EQ(backdrop->DoModal(parent), 0);
    // The second argument changes the answer while the modal widget is up: with -2 handed in, the
    // precise cursor comes back, and with the default argument on the next line, -1.
    EXPECT_EQ(Ask(widget, -2), 34);
    EXPECT_EQ(Ask(widget), -1);
    (void)backdrop->EndModal();
    EXPECT_EQ(Ask(widget), -2) << "the outline style again once it has gone";
}

TEST_F(CCursorChoiceTest, TheRolloverShowsWhatWasAnswered)
{
    // The outline: no software cursor, no system cursor.
    manager->Rollover(widget, nullptr, 0);
    // The outline is drawn by the manager itself, so neither of the two cursors may be visible
    // along with it.
    EXPECT_EQ(manager->m_nCurrentCursorID, -2);
    EXPECT_EQ(app.IsSystemCursorVisible(), 0);
    EXPECT_EQ(backdrop->IsCursorVisible(), 0);

    // A brush under 8 pixels across on screen: the precise cursor instead.
    Tool().m_rDiameter = 15.8f;
    // A diameter of 15.8 is a radius of 7.9, just under the 8.0 at which the outline tests first
    // see an outline, so the answer falls from -2 to 34.
    manager->Rollover(widget, nullptr, 0);
    EXPECT_EQ(manager->m_nCurrentCursorID, 34);
    // Asserted because the next line reads through the pointer.
    ASSERT_NE(backdrop->CurrentCursor(), nullptr);
    EXPECT_EQ(backdrop->CurrentCursor()->GetResourceID(), 34);

    // The text tool: the system cursor, the software cursor hidden.
    Use(CToolBase::kTextTool);
    manager->Rollover(widget, nullptr, 0);
    EXPECT_EQ(manager->m_nCurrentCursorID, 2);
    // Id 2 is shown by the system and not by a widget of the backdrop, so the two visibilities
    // must swap; if both stayed on, two cursors would be seen.
    EXPECT_EQ(app.IsSystemCursorVisible(), 1);
    EXPECT_EQ(app.IsFenwixCursorVisible(), 0);

    // A modal pane fully shown keeps the plain arrow.
    Use(CToolBase::kOilBrush);
    app.m_nModalDisplays = 1;
    manager->Rollover(widget, nullptr, 0);
    EXPECT_EQ(manager->m_nCurrentCursorID, -1);
    // The software cursor left from an earlier rollover has to be taken off as well, or it would
    // stay beside the arrow.
    EXPECT_EQ(backdrop->CurrentCursor(), nullptr);
    // Put back so that the application does not count a modal pane while the fixture is torn down.
    app.m_nModalDisplays = 0;
}

TEST_F(CCursorChoiceTest, EachNewCursorIsToldToTheTestLogOnce)
{
    CTempFolder temp;
    const std::string log = temp.Root() + "/test.log";
    CEnv logging{"PIGMORA_TEST_LOG", log};
    // Reads the whole log afresh at each call, so an expectation compares the full history and
    // also catches a line too many. A log that does not exist yet gives an empty list.
    const auto told = [&]
    {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    manager->Rollover(widget, nullptr, 0);
    manager->Rollover(widget, nullptr, 0);
    EXPECT_EQ(told(), std::vector<std::string>{"cursor -2"}) << "the outline, told once while it stays";
    Tool().m_rDiameter = 15.8f;
    manager->Rollover(widget, nullptr, 0);
    // The pointer gone from the windows: the arrow, told with the outline
    // and the software cursor already off the canvas.
    manager->Rollover(nullptr, nullptr, 0);
    // Four rollovers give three lines, since the second repeated the first. The extra parentheses
    // keep the preprocessor from splitting the braced list into macro arguments at its commas.
    EXPECT_EQ(told(), (std::vector<std::string>{"cursor -2", "cursor 34", "cursor -1"}));
    EXPECT_EQ(backdrop->IsCursorVisible(), 0);
}

TEST_F(CCursorChoiceTest, ThePreciseCursorsOpacityIsHeldToAByte)
{
    // One value above the range, one below it and one inside, which must pass unchanged.
    const std::pair<long, uint32_t> cases[] = {{300, 255}, {-5, 0}, {128, 128}};
    for (const auto& [asked, kept] : cases)
    {
        // A value out of range is clamped and still reported as success: 300 returns 0 and is kept
        // as 255.
        EXPECT_EQ(manager->SetPreciseCursorOpacity(asked), 0);
        EXPECT_EQ(uint32_t(manager->m_nPreciseCursorOpacity), kept) << asked;
        // Counts the two precise cursors met in the table. Without it the test would also pass if
        // neither were there, as the opacity check would not run for them.
        long found = 0;
        for (long k = 0; k < backdrop->CursorCount(); ++k)
        {
            CWidget* w = backdrop->StoredCursorWidget(k);
            if (w->GetResourceID() == 34 || w->GetResourceID() == 41)
            {
                EXPECT_EQ(w->Opacity(), kept) << asked << " on " << w->GetResourceID();
                ++found;
            }
            else
                EXPECT_EQ(w->Opacity(), 255u) << "only the precise cursors fade";
        }
        EXPECT_EQ(found, 2);
    }
}

TEST_F(CCursorChoiceTest, TheCursorTableHoldsTheWidgetsWithTheirHotSpots)
{
    // The number belongs to the fixture's resource: adding or removing a cursor widget there
    // changes it.
    ASSERT_EQ(backdrop->CursorCount(), 8) << "the widgets the resource has; the rest are skipped";
    // 125019 is the id the choice table expects for a hovering watercolour; the hot spot read
    // below is the one that came with that widget.
    ASSERT_EQ(backdrop->SetCursor(uint32_t(125019)), 0);
    EXPECT_EQ(backdrop->CursorHotSpot().x, 5);
    EXPECT_EQ(backdrop->CursorHotSpot().y, 6);
}

TEST_F(CCursorChoiceTest, CustomCursorsComeFromTheirPicturesWithTheHotSpotAtTheCentre)
{
    // The first request for the arrow's picture changes nothing: -1 is
    // where the manager starts.
    manager->m_nCustomCursorID = -1;
    manager->DoCustomCursor();
    EXPECT_TRUE(cursors.m_aCursors.empty());

    // Id 0 asks for the plain arrow. It differs from the id in force, so a cursor is made, and
    // after that -1 counts as a change and loads its picture.
    manager->m_nCustomCursorID = 0;
    manager->DoCustomCursor();
    ASSERT_EQ(cursors.m_aCursors.size(), 1u);
    EXPECT_TRUE(cursors.m_aCursors[0].m_fArrow);

    manager->m_nCustomCursorID = -1;
    manager->DoCustomCursor();
    ASSERT_EQ(cursors.m_aCursors.size(), 2u);
    // A reference into the service's list, which a further cursor could reallocate, so it is not
    // used after the next call to DoCustomCursor.
    const CHeadlessCursorService::SCursor& made = cursors.m_aCursors[1];
    EXPECT_FALSE(made.m_fArrow);
    // Guards the next checks: a picture of width 0 would satisfy the halving too.
    EXPECT_GT(made.m_nWidth, 0);
    // The halving is in integers, so an odd width rounds down: 33 would give 16.
    EXPECT_EQ(made.m_nHotX, made.m_nWidth / 2);
    EXPECT_EQ(made.m_nHotY, made.m_nHeight / 2);
    manager->DoCustomCursor();
    EXPECT_EQ(cursors.m_aCursors.size(), 2u) << "the same id again changes nothing";

    // A picture that is not in the file leaves the cursor as it was.
    manager->m_nCustomCursorID = 4;
    manager->DoCustomCursor();
    EXPECT_EQ(cursors.m_aCursors.size(), 2u);
}

// The picture's length is the int32 after its name; the test writes another
// one over it in the file's byte order.
bool DamageLength(const std::string& grf, const std::u16string& name, int32_t length)
{
    // Opened for reading and writing without truncation, so the bytes around the length survive.
    std::fstream file(grf, std::ios::in | std::ios::out | std::ios::binary);
    // The iterators read from the stream's buffer and do not set its end-of-file state, so the
    // seek and write further down still work on the same stream.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The byte order is found by searching for the name in each: a letter D is 00 44 in big-endian
    // UTF-16 and 44 00 in little-endian. The order that matches is then used for the length.
    for (bool big : {true, false})
    {
        std::string pattern;
        for (char16_t c : name + u"\r\n")
            pattern += big ? std::string{char(c >> 8), char(c & 0xFF)} : std::string{char(c & 0xFF), char(c >> 8)};
        const size_t at = bytes.find(pattern);
        if (at == std::string::npos)
            continue;
        // The first byte after the carriage return and line feed that end the name.
        const size_t where = at + pattern.size();
        // Unsigned, so that the shifts below are plain bit moves for a negative length as well: -5
        // becomes FFFFFFFB.
        const auto u = uint32_t(length);
        // For 0x7FFFFFF0 the four bytes are 7F FF FF F0 in big-endian order and F0 FF FF 7F in
        // little-endian.
        const char word[4] = {char(big ? u >> 24 : u), char(big ? u >> 16 : u >> 8), char(big ? u >> 8 : u >> 16),
                              char(big ? u : u >> 24)};
        file.seekp(std::streamoff(where));
        file.write(word, 4);
        // False if the seek or the write failed. The file is closed as the function returns,
        // before the caller opens it again.
        return bool(file);
    }
    return false;
}

TEST_F(CCursorChoiceTest, ACustomCursorWithADamagedLengthIsRefused)
{
    // Must name the file the fixture has open as m_File, as that is the one damaged and reopened
    // below.
    const std::string grf = restest::TempPath("panes.grf");
    manager->m_nCustomCursorID = 3;
    manager->DoCustomCursor();
    ASSERT_EQ(cursors.m_aCursors.size(), 1u) << "whole, the picture makes a cursor";
    // Back to the arrow, so that the next request for 3 is a change of id; the same id again would
    // do nothing and the refusal would not be tested.
    manager->m_nCustomCursorID = 0;
    manager->DoCustomCursor();
    // A negative length and one close to the largest int32. Only the length is overwritten, so the
    // second pass still finds the picture by its name.
    for (int32_t length : {-5, 0x7FFFFFF0})
    {
        (void)m_File.Close();
        ASSERT_TRUE(DamageLength(grf, u"Damaged Cursor Picture", length));
        gCString path;
        ASSERT_TRUE(CNativePath::ToString(grf.data(), grf.size(), path));
        gCFRef ref(path);
        // The file is closed before the damage and opened anew here, so that the manager reads the
        // changed bytes.
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        // Counted afresh in each pass, because the return to the arrow at the end of a pass may
        // add a cursor of its own.
        const size_t before = cursors.m_aCursors.size();
        manager->m_nCustomCursorID = 3;
        manager->DoCustomCursor();
        EXPECT_EQ(cursors.m_aCursors.size(), before) << length << ": the cursor stays as it was";
        manager->m_nCustomCursorID = 0;
        manager->DoCustomCursor();
    }
}

TEST_F(CCursorChoiceTest, TheCanvasIsForgottenWhenItGoesAndTakenWhenAnnounced)
{
    // A second canvas on the heap, so that the test can destroy it while the manager still refers
    // to it.
    auto other = std::make_unique<CCanvas>();
    (void)ui.SetUIData(msgCanvasChanged, nullptr, int64_t(reinterpret_cast<intptr_t>(other.get())));
    EXPECT_EQ(manager->Canvas(), other.get());
    other.reset();
    EXPECT_EQ(manager->Canvas(), nullptr) << "a closed painting's canvas is never read again";
    // With the canvas gone the rollover must settle on -1 for a widget that would otherwise be
    // answered.
    manager->Rollover(widget, nullptr, 1);
    EXPECT_EQ(manager->m_nCurrentCursorID, -1);
    (void)ui.SetUIData(msgCanvasChanged, nullptr, int64_t(reinterpret_cast<intptr_t>(&canvas)));
    EXPECT_EQ(manager->Canvas(), &canvas);
}

// --- The settings through the preferences file ---

namespace fs = std::filesystem;

// Runs the cursor manager under a real startup UI manager, with the preferences in a temporary
// folder. Start and Stop stand for one run of the program, so a test can write the file first or
// restart in the middle. SetUp does not call Start for that reason.
class CCursorSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_Temp.Root() + "/app");
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Temp.Root() + "/"));
    }
    // Also runs after a test that has already called Stop; the pointers are null by then, and
    // deleting null does nothing.
    void TearDown() override { Stop(); }
    std::string PrefsFile() const { return m_Temp.Root() + "/config/Pigmora/Pigmora4.prs"; }
    void Start()
    {
        // The UI manager is installed as the module before its Setup, and the cursor manager is
        // handed over last, already set up. The raw pointers are kept for the tests and own
        // nothing.
        m_pUI = new CStartupUIManager;
        m_App.m_pUIManager = m_pUI;
        gCCmdTarget::SetUIModule(m_pUI);
        ASSERT_EQ(m_pUI->Setup(), 0);
        auto made = std::make_unique<CQK2CursorManager>();
        m_pManager = made.get();
        ASSERT_EQ(m_pManager->SetUpCursors(), 0);
        m_pUI->AdoptManager(CStartupUIManager::kCursorManagerKey, std::move(made));
    }
    void Stop()
    {
        // The module is cleared before the object is deleted, so that it never points at a
        // destroyed UI manager.
        gCCmdTarget::SetUIModule(nullptr);
        delete m_App.m_pUIManager;
        m_App.m_pUIManager = nullptr;
        // The same object as the one just deleted, so it is only cleared; the cursor manager was
        // owned by it and is cleared likewise.
        m_pUI = nullptr;
        m_pManager = nullptr;
    }
    // The order is style, magnify, fade, opacity: "1 0 0 255" is the outline style with both flags
    // off and full opacity.
    std::string Settings() const
    {
        return std::to_string(m_pManager->m_nCursorStyle) + " " + std::to_string(m_pManager->m_fMagnifyPreciseCursor) +
               " " + std::to_string(m_pManager->m_fFadeToolCursors) + " " +
               std::to_string(m_pManager->m_nPreciseCursorOpacity);
    }

    // Declared first, because the members after it build their paths from it, and destroyed last.
    CTempFolder m_Temp;
    // The three variables send the preferences to the temporary folder, so the settings of whoever
    // runs the tests are neither read nor changed.
    CEnv m_Home{"HOME", m_Temp.Root() + "/home"};
    CEnv m_Config{"XDG_CONFIG_HOME", m_Temp.Root() + "/config"};
    CEnv m_Data{"XDG_DATA_HOME", m_Temp.Root() + "/data"};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CVTLApp m_App;
    CStartupUIManager* m_pUI = nullptr;
    CQK2CursorManager* m_pManager = nullptr;
};

TEST_F(CCursorSettingsTest, WithoutPreferencesTheDefaultsAreWrittenAsFourRecords)
{
    Start();
    EXPECT_EQ(Settings(), "1 0 0 255");
    EXPECT_EQ(m_pUI->CursorManager(), m_pManager);
    gCMemFile stream;
    (void)m_pUI->ProcessData(msgWritePersistentData, nullptr, int64_t(reinterpret_cast<intptr_t>(&stream)), 1);
    // Writing left the position at the end of the stream; the reader has to begin at the first
    // record.
    ASSERT_EQ(stream.Rewind(), 0);
    gCRecordReader reader(&stream);
    ASSERT_EQ(reader.OpenRun(), 0);
    std::vector<std::pair<uint32_t, int32_t>> records;
    bool more = false;
    // Ends on an error as well as after the last record; either way, a record not reached shows as
    // a difference in the final comparison.
    while (reader.Next(more) == 0 && more)
    {
        // A value that no record is expected to hold, so a read that leaves it untouched is
        // noticed.
        int32_t value = -99;
        ASSERT_EQ(reader.Size(), 4);
        ASSERT_EQ(stream.ReadInt32(value), 0);
        records.push_back({uint32_t(reader.Tag()), value});
    }
    // Compared as a list, so the order of the records is checked along with their tags and values.
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {0xFF003F82, 1}, {0xFF003F83, 0}, {0xFF003202, 0}, {0xFF003F96, 255}};
    EXPECT_EQ(records, expected);
}

TEST_F(CCursorSettingsTest, TheCommandsSettingsComeBackAfterARestart)
{
    Start();
    EXPECT_EQ(m_pUI->ExecuteCommand(CStartupUIManager::kSetCursorStyle, 0, nullptr, 1), 0);
    EXPECT_EQ(m_pUI->ExecuteCommand(CStartupUIManager::kSetFadeToolCursor, 1, nullptr, 1), 0);
    EXPECT_EQ(m_pUI->ExecuteCommand(CStartupUIManager::kSetMagnifyPreciseCursor, 1, nullptr, 1), 0);
    // Without a main backdrop the opacity is not taken.
    EXPECT_EQ(m_pUI->ExecuteCommand(CStartupUIManager::kSetPreciseCursorOpacity, 90, nullptr, 1), 0);
    // Style 0 with magnify and fade on. The opacity command also returned 0, yet the value is
    // still 255.
    EXPECT_EQ(Settings(), "0 1 1 255");
    // Set directly, so that the file holds an opacity other than the default and the restart has
    // something to prove.
    m_pManager->m_nPreciseCursorOpacity = 90;
    ASSERT_EQ(m_pUI->WritePreferences(), 0);
    // The restart makes new managers, so the values expected below can only come from the file.
    Stop();
    Start();
    EXPECT_EQ(Settings(), "0 1 1 90");
}

TEST_F(CCursorSettingsTest, ADamagedOpacityRecordIsHeldToAByte)
{
    // Below the range, above it and inside it; the last shows that a valid value is not altered.
    for (const auto& [stored, read] : std::vector<std::pair<int32_t, int32_t>>{{-7, 0}, {100000, 255}, {17, 17}})
    {
        gCMemFile records;
        ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&records, int32_t(0xFF003F96), stored), 0);
        // The file holds just two of the four records. Style 9 is read back as 2, the highest
        // style there is.
        ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&records, int32_t(0xFF003F82), int32_t(9)), 0);
        // SetUp makes only the application folder, so the folder of the preferences has to be
        // created before the file.
        fs::create_directories(fs::path(PrefsFile()).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before Start reads it. Opening it truncates what the previous pass wrote.
        std::ofstream(PrefsFile(), std::ios::binary)
            .write(reinterpret_cast<const char*>(records.GetBlock()->m_pData), std::streamsize(records.Length()));
        Start();
        EXPECT_EQ(m_pManager->m_nPreciseCursorOpacity, read) << stored;
        EXPECT_EQ(m_pManager->m_nCursorStyle, 2) << "a style past the last is the last";
        // Ends this run before the next pass writes its file; a second Start without it would lose
        // the first UI manager.
        Stop();
    }
}
} // namespace
} // namespace cursortest
