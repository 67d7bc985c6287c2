/*
 * Checks that symmetry settings survive being saved as a binary block, written as a script line,
 * and stepped through by undo and redo. The block tests take saved bytes, overwrite chosen offsets
 * and feed the result back to LoadData, which expects the file to stand just past the 12-byte
 * block header. The script tests move the same settings through a recorded text line. The last
 * test swaps the fixture's undo object for a real CVTLUndoManager. CopyCount is read along the way
 * to show that the derived copies follow the settings.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "SymmetryTestSupport.h"
#include "gCFolderRef.h"

namespace
{
using Manager = CPaintSymmetryManager;

// Copies through memcpy because fields sit at arbitrary byte offsets, so a cast pointer could be
// misaligned. Nothing checks the range: at + 4 must not exceed the block's size, which is why
// callers assert the size first.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// An item's size field starts 4 bytes into its header, right after the tag, so it need not fall on
// an 8-byte boundary.
int64_t I64(const std::vector<uint8_t>& b, size_t at)
{
    int64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// Overwrites in place and never grows the vector, so the item sizes and the block length around
// the value stay valid.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

void PutI64(std::vector<uint8_t>& b, size_t at, int64_t v)
{
    std::memcpy(b.data() + at, &v, 8);
}

// Offsets of each item's payload in a whole block of the defaults.
constexpr size_t kActiveAt = 12 + 12;
// Each step of 16 is a 4-byte payload plus the next item's 12-byte header, giving 24, 40, 56, 72
// and 88. The centre's payload is 8 bytes, so an offset added after it must step by 20.
constexpr size_t kKindAt = kActiveAt + 16;
constexpr size_t kSegmentsAt = kKindAt + 16;
constexpr size_t kRotationAt = kSegmentsAt + 16;
constexpr size_t kCentreAt = kRotationAt + 16;
} // namespace

// Pins the stored layout: 7 headers of 12 bytes plus 32 bytes of payload make 116, and the block's
// own header brings it to 128. Changing a tag, a size or the order breaks this test, as it would
// break reading blocks already saved.
TEST_F(CSymmetryTest, TheDefaultsBlockHoldsItsSevenItems)
{
    const std::vector<uint8_t> block = Saved(0);
    ASSERT_EQ(block.size(), 128u);
    EXPECT_EQ(U32(block, 0), Manager::kBlockTag);
    EXPECT_EQ(I64(block, 4), 116);
    const uint32_t tags[] = {0xFF004301u, 0xFF004302u, 0xFF004303u, 0xFF004304u,
                             0xFF004305u, 0xFF004306u, 0xFF004307u};
    const int64_t sizes[] = {4, 4, 4, 4, 8, 4, 4};
    // Starts past the block header, then hops from item to item by 12 plus the payload size.
    size_t at = 12;
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(U32(block, at), tags[i]) << "item " << i;
        EXPECT_EQ(I64(block, at + 4), sizes[i]) << "item " << i;
        at += 12 + size_t(sizes[i]);
    }
    EXPECT_EQ(U32(block, kKindAt), 4u);
    EXPECT_EQ(U32(block, kSegmentsAt), 4u);
    // With 1 the items come without the block header, so they must equal the whole block from byte
    // 12 on.
    const std::vector<uint8_t> items = Saved(1);
    ASSERT_EQ(items.size(), 116u);
    EXPECT_TRUE(std::equal(items.begin(), items.end(), block.begin() + 12));
}

TEST_F(CSymmetryTest, SettingsComeBackFromTheirBlock)
{
    manager.SetSymmetryType(Manager::kRotate, 0);
    manager.SetSegmentCount(50, 0);
    manager.SetSymmetryRotation(0.375f, 0);
    manager.SetSymmetryCentre(gCRPoint(0.25f, 0.75f), 0);
    manager.SetEditable(1);
    manager.SetPuckVisibility(0);
    manager.SetUseSymmetry(1, 0);
    gCMemFile file;
    ASSERT_EQ(manager.SaveData(file, 0), 0);

    // Puts the defaults back first, so that the values checked below can only have come from the
    // file.
    manager.Reset();
    ASSERT_EQ(file.SetFilePos(12), 0);
    ASSERT_EQ(manager.LoadData(file, 116), 0);
    // 12 + 116 = 128: the load must consume exactly its length, leaving the file at whatever
    // follows the block.
    EXPECT_EQ(file.GetFilePos(), 128);
    EXPECT_EQ(manager.UseSymmetry(), 1);
    EXPECT_EQ(manager.Kind(), Manager::kRotate);
    EXPECT_EQ(manager.SegmentCount(), 50) << "a saved count the settings allow reopens as it was";
    EXPECT_EQ(manager.Rotation(), 0.375f);
    EXPECT_EQ(manager.SymmetryCentre().x, 0.25f);
    EXPECT_EQ(manager.SymmetryCentre().y, 0.75f);
    EXPECT_EQ(manager.Editable(), 1);
    EXPECT_EQ(manager.PuckShown(), 0);
    // One copy fewer than the segments, since the original stroke fills one of them: 50 gives 49.
    EXPECT_EQ(manager.CopyCount(), 49);
}

TEST_F(CSymmetryTest, LoadedValuesAreHeldInRange)
{
    using Read = float (*)(const Manager&);
    // Lambdas without captures convert to the plain function pointer Read, so one table can check
    // integer and float settings alike. The integers involved are small enough for a float to hold
    // exactly.
    const Read active = [](const Manager& m) { return float(m.UseSymmetry()); };
    const Read kind = [](const Manager& m) { return float(m.Kind()); };
    const Read segments = [](const Manager& m) { return float(m.SegmentCount()); };
    const Read rotation = [](const Manager& m) { return m.Rotation(); };
    const Read centreX = [](const Manager& m) { return m.SymmetryCentre().x; };
    // Stored holds raw bits, so floats appear as their IEEE 754 patterns: 0x3FA00000 is 1.25.
    // Settings react differently to bad values: an unknown kind falls back to 4, segments are
    // clamped to 2 to 100, the centre is clamped, but rotation wraps, so -0.25 becomes 0.75.
    struct SCase
    {
        const char* what;
        size_t at;
        uint32_t stored;
        Read read;
        float expected;
    } cases[] = {
        {"active 7", kActiveAt, 7u, active, 1.0f},
        {"kind 9", kKindAt, 9u, kind, 4.0f},
        {"segments 0", kSegmentsAt, 0u, segments, 2.0f},
        {"segments 1000000", kSegmentsAt, 1000000u, segments, 100.0f},
        {"rotation 1.25", kRotationAt, 0x3FA00000u, rotation, 0.25f},
        {"rotation -0.25", kRotationAt, 0xBE800000u, rotation, 0.75f},
        {"centre x 1.5", kCentreAt, 0x3FC00000u, centreX, 1.0f},
    };
    for (const SCase& c : cases)
    {
        // Starts each case from the defaults, so the block differs from a good one in a single
        // value.
        manager.Reset();
        std::vector<uint8_t> block = Saved(0);
        PutU32(block, c.at, c.stored);
        gCMemFile file;
        Fill(file, block);
        ASSERT_EQ(file.SetFilePos(12), 0);
        ASSERT_EQ(manager.LoadData(file, 116), 0) << c.what;
        EXPECT_EQ(c.read(manager), c.expected) << c.what;
    }
}

TEST_F(CSymmetryTest, ADamagedBlockLeavesSymmetryOff)
{
    manager.SetUseSymmetry(1, 0);
    const std::vector<uint8_t> good = Saved(0);
    struct SCase
    {
        const char* what;
        size_t cut;       // bytes kept of the block
        // Zero can mean "none" because offset 0 holds the block's tag, never an item size.
        // kActiveAt - 8 is 16, the size field of the first item.
        size_t sizeAt;    // an item size to spoil, 0 for none
        int64_t size;
        int64_t length;   // the length handed to LoadData
    } cases[] = {
        {"block running past the file", 100, 0, 0, 116},
        {"item running past the file", 128, kActiveAt - 8, 1000, 116},
        {"item running past the block", 128, kActiveAt - 8, 120, 116},
        {"negative item size", 128, kActiveAt - 8, -8, 116},
    };
    for (const SCase& c : cases)
    {
        // The previous case left symmetry off; it must be on again for the check below to prove
        // that the failed load turned it off.
        manager.SetUseSymmetry(1, 0);
        std::vector<uint8_t> block(good.begin(), good.begin() + long(c.cut));
        if (c.sizeAt)
            PutI64(block, c.sizeAt, c.size);
        gCMemFile file;
        Fill(file, block);
        ASSERT_EQ(file.SetFilePos(12), 0);
        EXPECT_EQ(manager.LoadData(file, c.length), 16) << c.what;
        EXPECT_EQ(manager.UseSymmetry(), 0) << c.what;
        EXPECT_EQ(manager.CopyCount(), 0) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Scripts

TEST_F(CSymmetryTest, TheScriptLineRoundTrips)
{
    // The line is written only while recording, so the state is set before the change is scripted.
    script.m_nState = CScriptManagerFace::kRecording;
    manager.SetSymmetryType(Manager::kMirror, 0);
    manager.SetSegmentCount(6, 0);
    manager.SetSymmetryCentre(gCRPoint(0.25f, 0.75f), 0);
    manager.SetSymmetryRotation(0.125f, 0);
    manager.SetUseSymmetry(1, 0);
    ASSERT_EQ(manager.ScriptSymmetryChange(), 0);
    ASSERT_EQ(script.m_aCommandLines.size(), 1u);
    const std::u16string line = script.m_aCommandLines.front();
    EXPECT_EQ(line, std::u16string(CFakeScriptManager::kPreamble) +
                        u"\tCommandID: SymmetryChange\tType: 4 (Mirror)\tActive: YES\tShowControl: YES"
                        u"\tSeg: 6\tLoc: (0.25, 0.75)\tRot: 0.125\tEdit: NO");

    // Nothing is written unless a script records.
    script.m_nState = CScriptManagerFace::kPlaying;
    ASSERT_EQ(manager.ScriptSymmetryChange(), 0);
    EXPECT_EQ(script.m_aCommandLines.size(), 1u);

    // Clears the settings and the earlier interface commands, so what follows shows the effect of
    // the replayed line alone.
    manager.Reset();
    ui.m_aCommands.clear();
    ASSERT_EQ(manager.ProcessScriptSymmetryChange(gCString(line.c_str())), 0);
    EXPECT_EQ(manager.UseSymmetry(), 1);
    EXPECT_EQ(manager.Kind(), Manager::kMirror);
    EXPECT_EQ(manager.SegmentCount(), 6);
    EXPECT_EQ(manager.SymmetryCentre().x, 0.25f);
    EXPECT_EQ(manager.SymmetryCentre().y, 0.75f);
    EXPECT_EQ(manager.Rotation(), 0.125f);
    EXPECT_EQ(manager.Editable(), 0);
    EXPECT_EQ(manager.CopyCount(), 5);
    ASSERT_FALSE(ui.m_aCommands.empty());
    EXPECT_EQ(ui.m_aCommands.back().m_nId, Manager::kCmdPuckVisibility);
    EXPECT_NE(ui.m_aCommands.back().m_nValue, 0);
}

// Items missing from a line take defaults rather than the current settings: the first case has no
// Active and ends off, though symmetry was on. Numbers are clamped as in a loaded block. An
// unreadable number returns 6 and leaves 4 segments, not the 2 of the case before, with symmetry
// on but no copies made.
TEST_F(CSymmetryTest, ReplayedLinesTakeDefaultsAndBounds)
{
    struct SCase
    {
        const char16_t* line;
        long active, segments, result;
    } cases[] = {
        {u"CommandID: SymmetryChange\tType: 3 (Rotate)\tSeg: 7", 0, 7, 0},
        {u"CommandID: SymmetryChange\tType: 3 (Rotate)\tActive: YES\tSeg: 1000000", 1, 100, 0},
        {u"CommandID: SymmetryChange\tActive: yes\tSeg: 0", 1, 2, 0},
        {u"CommandID: SymmetryChange\tActive: YES\tSeg: many", 1, 4, 6},
    };
    for (const auto& c : cases)
    {
        manager.SetUseSymmetry(1, 0);
        ui.m_aCommands.clear();
        EXPECT_EQ(manager.ProcessScriptSymmetryChange(gCString(c.line)), c.result);
        EXPECT_EQ(manager.UseSymmetry(), c.active);
        EXPECT_EQ(manager.SegmentCount(), c.segments);
        // Copies only for a line read whole with symmetry on.
        EXPECT_EQ(manager.CopyCount() > 0, c.active && c.result == 0);
        if (!c.active)
        {
            ASSERT_FALSE(ui.m_aCommands.empty());
            EXPECT_EQ(ui.m_aCommands.back().m_nValue, 0) << "the puck is hidden";
        }
    }
}

// ---------------------------------------------------------------------------
// Undo

namespace
{
// The symmetry tests with the real undo log, its scratch files in a folder
// of the test's own.
class CSymmetryUndoTest : public CSymmetryTest
{
protected:
    // The log gets its scratch folder and the cleared m_fUseTemp before Initialise, and the
    // backbone is pointed at it only once it is set up.
    CSymmetryUndoTest()
    {
        gCFolderRef folder;
        EXPECT_EQ(folder.SetReference(CTempFolder::Text(m_Folder.Native("scratch"))), 0);
        backbone.m_ScratchDirectory = folder;
        CVTLUndoManager::m_fUseTemp = false;
        EXPECT_EQ(m_Undo.Initialise(kWidth, kHeight, &canvas), 0);
        backbone.m_pUndo = &m_Undo;
    }
    // Runs before m_Undo is destroyed, so the backbone never keeps a pointer to a dead log. The
    // flag is static and would otherwise carry over into later tests.
    ~CSymmetryUndoTest() override
    {
        backbone.m_pUndo = &undo;
        CVTLUndoManager::m_fUseTemp = m_fSavedUseTemp;
    }

    CTempFolder m_Folder;
    // Initialised before the constructor body clears the flag, so it holds the value to restore.
    // Members are destroyed in reverse order, so m_Undo goes while m_Folder still exists.
    bool m_fSavedUseTemp = CVTLUndoManager::m_fUseTemp;
    CVTLUndoManager m_Undo;
};
} // namespace

// Three settings make three undo steps, taken back last first: the centre, then active, then
// segments. Passing 1 undoes and 0 redoes. The copies must be rebuilt with the settings: 5 for six
// segments, 0 once symmetry is undone to off, and 5 again after the redo.
TEST_F(CSymmetryUndoTest, UndoAndRedoWalkTheSettingsBackAndForth)
{
    Set(Manager::kMsgSegments, int32_t(6));
    Set(Manager::kMsgActive, int32_t(1));
    Set(Manager::kMsgCentre, gCRPoint(0.25f, 0.5f));
    ASSERT_EQ(manager.CopyCount(), 5);

    ASSERT_EQ(m_Undo.DoUndoRedo(1), 0);
    EXPECT_EQ(manager.SymmetryCentre().x, 0.5f);
    EXPECT_EQ(manager.UseSymmetry(), 1);
    ASSERT_EQ(m_Undo.DoUndoRedo(1), 0);
    EXPECT_EQ(manager.UseSymmetry(), 0);
    EXPECT_EQ(manager.CopyCount(), 0);
    ASSERT_EQ(m_Undo.DoUndoRedo(1), 0);
    EXPECT_EQ(manager.SegmentCount(), 4);

    ASSERT_EQ(m_Undo.DoUndoRedo(0), 0);
    EXPECT_EQ(manager.SegmentCount(), 6);
    ASSERT_EQ(m_Undo.DoUndoRedo(0), 0);
    EXPECT_EQ(manager.UseSymmetry(), 1);
    EXPECT_EQ(manager.CopyCount(), 5);
    ASSERT_EQ(m_Undo.DoUndoRedo(0), 0);
    EXPECT_EQ(manager.SymmetryCentre().x, 0.25f);
}
