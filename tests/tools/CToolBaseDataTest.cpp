/*
 * Checks how a tool's settings travel to and from a binary block in a memory stream. SBlock writes
 * blocks by hand, well formed or deliberately misshapen, and the fixture loads them into its tool,
 * notes where the stream stopped and saves the tool back for comparison. Because SBlock writes the
 * layout separately from the tool, a changed field order or width shows up here even if the tool's
 * saving and loading still agree with each other. Tests of the input effects first mark the lists
 * with values no block holds, so that replaced, defaulted and untouched lists can be told apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CQK3ProjectIOFace.h"
#include "ToolsTestSupport.h"

namespace
{
// Takes 12 bytes in the stream, the three members in this order at four bytes each. Nothing is
// checked here, so a test can store input 4 or an amount of 1.5 that the load has to refuse.
struct SEffect
{
    uint32_t m_nInput;
    uint32_t m_nSetting;
    float m_rAmount;
};

// A tool data block written field by field, shaped as a test needs it: how
// many base and local fields are written, the lengths declared for them
// (-1: the bytes written), the effects, and bytes that follow the block.
struct SBlock
{
    // The defaults make a complete valid block without effects: 4 bytes of type, 4 of base length,
    // 24 of base fields, 4 of local length and 8 of local fields, 44 in all. Several tests compare
    // the loaded tool with these defaults, such as 3, 0.7 and -5, so changing one here changes
    // what they expect.
    int32_t type = CToolBase::kPencil;
    // A smaller number drops fields from the end of the order stroke count, size, reversed, noise,
    // weight, auto clean. Six is the most allowed, since Bytes() indexes two arrays of that
    // length.
    int baseFields = 6;
    int32_t extraBaseBytes = 0;
    // Just -1 asks for the computed length. Another negative value is written as it stands, which
    // is how a length of -4 gets into the stream.
    int64_t declaredBase = -1;
    int32_t strokes = 3;
    float size = 0.7f;
    int32_t reversed = 1;
    int32_t noise = -5;
    float weight = 0.25f;
    int32_t autoClean = 0;
    int localFields = 2;
    // -1: the bytes written.
    int64_t declaredLocal = -1;
    float softness = 0.625f;
    int32_t style = 4;
    bool withEffects = false;
    std::vector<SEffect> effects;
    // Unlike the two lengths above, the declared effects length and count fall back to the
    // computed value for all negative numbers, not just -1.
    int64_t declaredEffects = -1;
    int64_t declaredCount = -1;
    std::vector<uint8_t> trailing;

    std::vector<uint8_t> Bytes() const
    {
        gCMemFile f;
        EXPECT_EQ(f.WriteInt32(type), 0);
        EXPECT_EQ(f.WriteInt32(int32_t(declaredBase >= 0 || declaredBase < -1 ? declaredBase
                                                                               : 4 * baseFields + extraBaseBytes)),
                  0);
        // The two arrays run in parallel by field index, with 0 as filler where the field belongs
        // to the other one. Fields 1 and 4, size and weight, are reals and the other four are
        // integers; the test on i below must match this split.
        const int32_t ints[6] = {strokes, 0, reversed, noise, 0, autoClean};
        const float reals[6] = {0, size, 0, 0, weight, 0};
        for (int i = 0; i < baseFields; ++i)
            EXPECT_EQ(i == 1 || i == 4 ? f.WriteReal(reals[i]) : f.WriteInt32(ints[i]), 0);
        // The filler lies inside the base block because the computed length counts it: six fields
        // and 12 extra bytes declare 4 * 6 + 12 = 36.
        for (int i = 0; i < extraBaseBytes; ++i)
            EXPECT_EQ(f.WriteUint8(0xEE), 0);
        EXPECT_EQ(f.WriteInt32(int32_t(declaredLocal != -1 ? declaredLocal : 4 * localFields)), 0);
        if (localFields > 0)
        {
            EXPECT_EQ(f.WriteReal(softness), 0);
        }
        if (localFields > 1)
        {
            EXPECT_EQ(f.WriteInt32(style), 0);
        }
        if (withEffects)
        {
            EXPECT_EQ(f.WriteUint32(CToolBase::tagToolInputEffects), 0);
            // The default length covers the count word and the records, so three effects give 4 +
            // 12 * 3 = 40. It follows the effects really present even when declaredCount is set,
            // so setting declaredCount alone makes length and count disagree.
            const auto count = uint32_t(declaredCount >= 0 ? declaredCount : int64_t(effects.size()));
            EXPECT_EQ(f.WriteUint64(uint64_t(declaredEffects >= 0 ? declaredEffects : 4 + 12 * int64_t(effects.size()))),
                      0);
            EXPECT_EQ(f.WriteUint32(count), 0);
            for (const SEffect& e : effects)
            {
                EXPECT_EQ(f.WriteUint32(e.m_nInput), 0);
                EXPECT_EQ(f.WriteUint32(e.m_nSetting), 0);
                EXPECT_EQ(f.WriteReal(e.m_rAmount), 0);
            }
        }
        // These bytes are counted in none of the lengths; they stand for whatever a caller has
        // stored after the block.
        for (uint8_t b : trailing)
            EXPECT_EQ(f.WriteUint8(b), 0);
        // The qualifier is needed because the plain name would find this member function, which
        // takes no argument.
        return ::Bytes(f);
    }
};

// In these tests a load result of 0 is success and 16 a refused block. The position kept in m_nEnd
// shows how far reading went, on failure as well as on success.
class CToolDataTest : public CToolTest
{
protected:
    // Loads the bytes into the tool; the stream's position afterwards is
    // kept in m_nEnd.
    long Load(const std::vector<uint8_t>& bytes, long loadSize = 1)
    {
        gCMemFile file;
        Fill(file, bytes);
        const long r = tool.LoadToolData(file, loadSize);
        m_nEnd = file.GetFilePos();
        return r;
    }

    std::vector<uint8_t> Saved(CToolBase& t)
    {
        gCMemFile file;
        EXPECT_EQ(t.SaveToolData(file), 0);
        return Bytes(file);
    }

    // Effects no block holds, to see whether a load replaced them.
    void MarkEffects()
    {
        // Each input's list becomes this single entry. ASSERT_EQ leaves just this helper when it
        // fails, not the test that called it.
        const CToolBase::CStylusInputEffect marker{CToolBase::kSettingToolAngle, 0.125f};
        for (long input = 0; input < CToolBase::kInputTypeCount; ++input)
            ASSERT_EQ(tool.SetSettingAffectedByInput(input, &marker, 1), 0);
    }
    // The size is compared as well as the amount, so a list that gained an entry beside the marker
    // also counts as changed.
    bool EffectsMarked() const
    {
        for (long input = 0; input < CToolBase::kInputTypeCount; ++input)
            if (tool.m_aInputEffects[input].GetSize() != 1 ||
                tool.InputEffect(input, CToolBase::kSettingToolAngle) != 0.125f)
                return false;
        return true;
    }
    // Samples the default lists instead of comparing them whole. The empty tilt list matters most:
    // after MarkEffects it holds one entry, so it is empty again only if the load really reset it.
    bool EffectsDefault() const
    {
        return tool.m_aInputEffects[CToolBase::kInputPressure].GetSize() == 2 &&
               tool.InputEffect(CToolBase::kInputPressure, CToolBase::kSettingSize) == 1.0f &&
               tool.InputEffect(CToolBase::kInputWheel, CTestTool::kSettingSoftness) == 0.5f &&
               tool.m_aInputEffects[CToolBase::kInputTilt].GetSize() == 0;
    }

    int64_t m_nEnd = 0;
};

// The tool gets the same values as SBlock's defaults, so the effects are all that has to be added
// to the expected block. They are the tool's default effects, listed input by input: two for
// pressure, then one for the wheel.
TEST_F(CToolDataTest, TheBlockIsWrittenFieldByFieldWithItsLengthsFilledIn)
{
    tool.m_nStrokeNum = 3;
    tool.m_rSize = 0.7f;
    tool.m_fReversed = 1;
    tool.m_nSmoothNoiseX = uint32_t(-5);
    tool.m_rWeight = 0.25f;
    tool.m_fAutoClean = 0;
    tool.m_rSoftness = 0.625f;
    tool.m_nStyle = 4;
    SBlock expected;
    expected.withEffects = true;
    expected.effects = {{0, CToolBase::kSettingSize, 1.0f}, {0, CTestTool::kSettingSoftness, -0.5f},
                        {1, CTestTool::kSettingSoftness, 0.5f}};
    EXPECT_EQ(Saved(tool), expected.Bytes());
}

// Values are picked to show a lost bit or a conversion: 0x80000001 uses the top bit of the noise
// word, -7 needs its sign, and 0.1 and 0.8 have no exact binary form, so the exact comparisons
// hold only if their bits are kept. Saving the copy again also covers the fields that are not
// compared one by one.
TEST_F(CToolDataTest, TheTestToolsBlockRoundTripsByteForByte)
{
    tool.m_nStrokeNum = 11;
    tool.m_rSize = 2.5f;
    tool.m_nSmoothNoiseX = 0x80000001u;
    tool.m_rWeight = 0.8f;
    tool.m_rSoftness = 0.1f;
    tool.m_nStyle = -7;
    ASSERT_EQ(tool.SetInputEffect(CToolBase::kInputPressure, CTestTool::kSettingSoftness, 0.75f), 0);
    const CToolBase::CStylusInputEffect tilt{CToolBase::kSettingToolAngle, -1.0f};
    ASSERT_EQ(tool.SetSettingAffectedByInput(CToolBase::kInputTilt, &tilt, 1), 0);
    const std::vector<uint8_t> bytes = Saved(tool);

    CTestTool copy;
    copy.InitializeTool();
    gCMemFile file;
    Fill(file, bytes);
    ASSERT_EQ(copy.LoadToolData(file, 1), 0);
    EXPECT_EQ(file.GetFilePos(), int64_t(bytes.size()));
    EXPECT_EQ(Saved(copy), bytes);
    EXPECT_EQ(copy.m_nStrokeNum, 11);
    EXPECT_EQ(copy.m_rSize, 2.5f);
    EXPECT_EQ(copy.m_rSoftness, 0.1f);
    EXPECT_EQ(copy.m_nStyle, -7);
    EXPECT_EQ(copy.InputEffect(CToolBase::kInputTilt, CToolBase::kSettingToolAngle), -1.0f);
}

TEST_F(CToolDataTest, ToolsWithoutEffectsWriteNoEffectsTag)
{
    for (long input = 0; input < CToolBase::kInputTypeCount; ++input)
        ASSERT_EQ(tool.SetSettingAffectedByInput(input, nullptr, 0), 0);
    const std::vector<uint8_t> bytes = Saved(tool);
    // Type, base length, 24 bytes of base fields, local length, 8 of local.
    EXPECT_EQ(bytes.size(), 4u + 4 + 24 + 4 + 8);
}

// The type is read first, so the stream stands just behind its 4 bytes when the block is refused.
// Comparing whole saved blocks covers the saved fields and the effects at once.
TEST_F(CToolDataTest, AnotherTypesBlockIsRefusedAndChangesNothing)
{
    const std::vector<uint8_t> before = Saved(tool);
    SBlock block;
    block.type = CToolBase::kOilBrush;
    EXPECT_EQ(Load(block.Bytes()), 16);
    EXPECT_EQ(m_nEnd, 4);
    EXPECT_EQ(Saved(tool), before);
}

// The load has to look past the block for an effects tag. The trailing bytes 1 to 4 are not that
// tag, so the stream has to stand in front of them again, or the caller would lose the start of
// its own data.
TEST_F(CToolDataTest, ABlockWithoutEffectsRestoresTheDefaultsAndEndsWhereItEnds)
{
    MarkEffects();
    SBlock block;
    block.trailing = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> bytes = block.Bytes();
    EXPECT_EQ(Load(bytes), 0);
    EXPECT_TRUE(EffectsDefault());
    EXPECT_EQ(m_nEnd, int64_t(bytes.size() - block.trailing.size()));
    // A few bytes too short for a tag are the caller's as well.
    MarkEffects();
    block.trailing = {1, 2};
    EXPECT_EQ(Load(block.Bytes()), 0);
    EXPECT_TRUE(EffectsDefault());
    EXPECT_EQ(m_nEnd, int64_t(block.Bytes().size() - 2));
}

// A stored 12 becomes 10 at scale 1 and 5 at scale 0.5, where merely scaling it would give 6, so
// the upper limit shrinks with the scale. Negative sizes and NaN end at 0. With loadSize 0 the
// stored value is ignored and the tool's own 0.5 stays.
TEST_F(CToolDataTest, TheSizeIsTakenOnlyWhenAskedAndHeldToItsRangeAtTheLoadScale)
{
    const struct
    {
        float stored;
        long loadSize;
        float scale;
        float size;
    } cases[] = {
        {12.0f, 0, 1.0f, 0.5f}, {12.0f, 1, 1.0f, 10.0f}, {12.0f, 1, 0.5f, 5.0f},
        {2.0f, 1, 1.0f, 2.0f},  {-3.0f, 1, 1.0f, 0.0f},  {NAN, 1, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        CQK3ProjectIOFace::m_rScriptLoadScale = c.scale;
        tool.m_rSize = 0.5f;
        SBlock block;
        block.size = c.stored;
        EXPECT_EQ(Load(block.Bytes(), c.loadSize), 0);
        EXPECT_EQ(tool.m_rSize, c.size) << c.stored << " " << c.loadSize << " " << c.scale;
    }
    // The scale is static and outlives this test, so it has to be put back. The checks in the loop
    // are EXPECTs, which let the loop run on to this line after a failure.
    CQK3ProjectIOFace::m_rScriptLoadScale = 1.0f;
}

// Weight is held to 0 to 1, with NaN read as 0, and auto clean turns each non-zero value, even -1,
// into 1. The fields around them are checked too, since a field read at the wrong offset would
// disturb those.
TEST_F(CToolDataTest, WeightAndAutoCleanAreHeldToTheirRanges)
{
    const struct
    {
        float weight;
        int32_t autoClean;
        float readWeight;
        int32_t readAutoClean;
    } cases[] = {{1.5f, 7, 1.0f, 1}, {-2.0f, 0, 0.0f, 0}, {NAN, -1, 0.0f, 1}, {0.3f, 1, 0.3f, 1}};
    for (const auto& c : cases)
    {
        SBlock block;
        block.weight = c.weight;
        block.autoClean = c.autoClean;
        EXPECT_EQ(Load(block.Bytes()), 0);
        EXPECT_EQ(tool.m_rWeight, c.readWeight) << c.weight;
        EXPECT_EQ(tool.m_fAutoClean, c.readAutoClean) << c.autoClean;
        EXPECT_EQ(tool.m_nStrokeNum, 3);
        EXPECT_EQ(tool.m_fReversed, 1);
        EXPECT_EQ(tool.m_nSmoothNoiseX, uint32_t(-5));
    }
}

// The tool starts with values that differ from the block's defaults, so a missing field that was
// read anyway would show. Reversed, noise, weight, auto clean and style keep what the tool had;
// size is the exception, because a block without it sets 0.5.
TEST_F(CToolDataTest, AnOlderShorterBlockKeepsTheValuesItLacks)
{
    tool.m_fReversed = 0;
    tool.m_nSmoothNoiseX = 77;
    tool.m_rWeight = 0.9f;
    tool.m_fAutoClean = 1;
    tool.m_nStyle = 12;
    SBlock block;
    block.baseFields = 2; // stroke count and size
    block.localFields = 1;
    block.withEffects = true;
    // One effect for input 3, the tilt, is enough to show that lists not mentioned are emptied:
    // pressure had two default entries and ends with none.
    block.effects = {{3, CToolBase::kSettingWeight, 0.5f}};
    const std::vector<uint8_t> bytes = block.Bytes();
    EXPECT_EQ(Load(bytes), 0);
    EXPECT_EQ(m_nEnd, int64_t(bytes.size()));
    EXPECT_EQ(tool.m_nStrokeNum, 3);
    EXPECT_EQ(tool.m_rSize, 0.7f);
    EXPECT_EQ(tool.m_fReversed, 0);
    EXPECT_EQ(tool.m_nSmoothNoiseX, 77u);
    EXPECT_EQ(tool.m_rWeight, 0.9f);
    EXPECT_EQ(tool.m_fAutoClean, 1);
    EXPECT_EQ(tool.m_rSoftness, 0.625f);
    EXPECT_EQ(tool.m_nStyle, 12);
    // The stored effects replace every list.
    EXPECT_EQ(tool.InputEffect(CToolBase::kInputTilt, CToolBase::kSettingWeight), 0.5f);
    EXPECT_EQ(tool.m_aInputEffects[CToolBase::kInputPressure].GetSize(), 0);

    // Only the stroke count: the size is 0.5.
    block.baseFields = 1;
    EXPECT_EQ(Load(block.Bytes()), 0);
    EXPECT_EQ(tool.m_rSize, 0.5f);
    // A field reaching past its block's end is not read.
    block.baseFields = 2;
    block.declaredBase = 6;
    block.extraBaseBytes = 0;
    // The previous load already left 0.5 here, so another value is needed to see that this load
    // sets it again.
    tool.m_rSize = 1.0f;
    // Type, base length and stroke count fill bytes 0 to 11, so the size lies at 12 to 15. With
    // bytes 14 and 15 gone, the local length starts right behind the six declared base bytes.
    std::vector<uint8_t> cut = block.Bytes();
    // Two bytes of the size belong to the base block, the rest would be
    // read from the local length: drop the size's last two bytes.
    cut.erase(cut.begin() + 14, cut.begin() + 16);
    EXPECT_EQ(Load(cut), 0);
    EXPECT_EQ(tool.m_rSize, 0.5f);
    EXPECT_EQ(tool.m_rSoftness, 0.625f);
}

// The base length becomes 36 while the load knows 24 bytes of fields. The local block has to be
// found through the declared length; counting known fields would take 0xEE filler for the local
// length.
TEST_F(CToolDataTest, ALongerBlockHasItsUnknownBaseFieldsSkipped)
{
    SBlock block;
    block.extraBaseBytes = 12;
    block.softness = 0.375f;
    const std::vector<uint8_t> bytes = block.Bytes();
    EXPECT_EQ(Load(bytes), 0);
    EXPECT_EQ(m_nEnd, int64_t(bytes.size()));
    EXPECT_EQ(tool.m_rSoftness, 0.375f);
    EXPECT_EQ(tool.m_nStyle, 4);
}

// Every case must give 16 and leave the marked effects alone, even where a valid effect comes
// before the bad one, so the list has to be checked completely before it replaces anything. The
// known end positions are 8, after type and base length, and 36, after a full base block and the
// local length.
TEST_F(CToolDataTest, DamagedBlocksAreRefusedWithTheEffectsAsTheyWere)
{
    const SEffect good{0, CToolBase::kSettingSize, 0.5f};
    const struct
    {
        const char* name;
        // Each function damages a fresh block that already holds one good effect, which is written
        // only if the function also sets withEffects.
        void (*shape)(SBlock&);
        int64_t end; // where the stream stands afterwards; -1 not checked
    } cases[] = {
        {"negative base length", [](SBlock& b) { b.declaredBase = -4; }, 8},
        {"base length past the end", [](SBlock& b) { b.declaredBase = 1000; }, 8},
        {"negative local length", [](SBlock& b) { b.declaredLocal = -8; }, 36},
        {"local length past the end", [](SBlock& b) { b.declaredLocal = 1000; }, 36},
        {"effects longer than the stream",
         [](SBlock& b) {
             b.withEffects = true;
             b.declaredEffects = 4000;
         },
         -1},
        {"effects length not 4 + 12 × count",
         [](SBlock& b) {
             b.withEffects = true;
             b.declaredCount = 0;
         },
         -1},
        {"input type above 3",
         [](SBlock& b) {
             b.withEffects = true;
             b.effects.push_back({4, CToolBase::kSettingWeight, 0.5f});
         },
         -1},
        {"amount above 1",
         [](SBlock& b) {
             b.withEffects = true;
             b.effects.push_back({1, CToolBase::kSettingWeight, 1.5f});
         },
         -1},
        {"amount below -1",
         [](SBlock& b) {
             b.withEffects = true;
             b.effects.push_back({1, CToolBase::kSettingWeight, -1.0001f});
         },
         -1},
        {"amount not a number",
         [](SBlock& b) {
             b.withEffects = true;
             b.effects.push_back({1, CToolBase::kSettingWeight, NAN});
         },
         -1},
    };
    for (const auto& c : cases)
    {
        MarkEffects();
        SBlock block;
        block.effects = {good};
        c.shape(block);
        EXPECT_EQ(Load(block.Bytes()), 16) << c.name;
        EXPECT_TRUE(EffectsMarked()) << c.name;
        if (c.end >= 0)
        {
            EXPECT_EQ(m_nEnd, c.end) << c.name;
        }
    }
}

TEST_F(CToolDataTest, ARepeatedSettingTakesTheLastAmount)
{
    SBlock block;
    block.withEffects = true;
    block.effects = {{2, CToolBase::kSettingWeight, 0.25f},
                     {2, CToolBase::kSettingToolAngle, 0.5f},
                     {2, CToolBase::kSettingWeight, -0.75f}};
    EXPECT_EQ(Load(block.Bytes()), 0);
    EXPECT_EQ(tool.m_aInputEffects[CToolBase::kInputRotation].GetSize(), 2);
    EXPECT_EQ(tool.InputEffect(CToolBase::kInputRotation, CToolBase::kSettingWeight), -0.75f);
    EXPECT_EQ(tool.InputEffect(CToolBase::kInputRotation, CToolBase::kSettingToolAngle), 0.5f);
}

// The expected width is linear in the size: 0 gives the low limit, 1 the high limit, and 2 goes as
// far again beyond it. The setup count is compared with its value before the load, as preparing
// the tool may already have set it up.
TEST_F(CToolDataTest, ACopyLoadedWithItsSizeIsSetUpForIt)
{
    SBlock block;
    block.size = 2.0f;
    const int setups = tool.m_nSetups;
    // Cleared so that the 1 checked below can only come from the load.
    tool.m_fNeedsSetup = 0;
    EXPECT_EQ(Load(block.Bytes(), 1), 0);
    EXPECT_EQ(tool.m_nSetups, setups + 1);
    EXPECT_EQ(tool.m_rSetupWidth, CTestTool::kLowLimit + 2.0f * (CTestTool::kHighLimit - CTestTool::kLowLimit));
    EXPECT_EQ(tool.m_fNeedsSetup, 1);
    // Without the size nothing depends on it changed.
    EXPECT_EQ(Load(block.Bytes(), 0), 0);
    EXPECT_EQ(tool.m_nSetups, setups + 1);
    // A failure after the size was taken still sets the tool up for it.
    tool.m_nLocalError = 16;
    block.size = 1.0f;
    EXPECT_EQ(Load(block.Bytes(), 1), 16);
    EXPECT_EQ(tool.m_nSetups, setups + 2);
    EXPECT_EQ(tool.m_rSetupWidth, CTestTool::kHighLimit);
}

// The tool's own code 24 comes back unchanged instead of the general 16. With a local length of 0
// the same error setting has no effect.
TEST_F(CToolDataTest, TheToolsOwnDataErrorIsTheResult)
{
    tool.m_nLocalError = 24;
    SBlock block;
    EXPECT_EQ(Load(block.Bytes()), 24);
    // An empty local block never reaches the tool.
    block.localFields = 0;
    EXPECT_EQ(Load(block.Bytes()), 0);
}
} // namespace
