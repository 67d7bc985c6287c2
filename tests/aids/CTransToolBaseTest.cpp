/*
 * Drives the move, rotate, zoom and sample tools through their settings: property lists, values
 * set and read by setting ID, saved blocks and reset. Blocks pass through an in-memory file as
 * 32-bit words, so a case can state exactly what a tool is handed or writes. For the transform
 * tools, recording modules stand in for the backbone and the interface, and mode announcements are
 * read back from the backbone's recorded requests. The interface module also calls back into the
 * tool while a message is being handled, which catches a property list that exists just for that
 * moment.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <vector>

#include "CMoveTool.h"
#include "CRecordingModule.h"
#include "CRotateTool.h"
#include "CSampleTool.h"
#include "CToolProperty.h"
#include "CZoomTool.h"
#include "MessageIds.h"
#include "gCMemFile.h"

namespace
{
// The tool's own block of these 32-bit words as the stream holds it, read
// back into the tool with the block's length.
long LoadBlock(CToolBase& tool, const std::vector<uint32_t>& words)
{
    gCMemFile file;
    for (uint32_t w : words)
        EXPECT_EQ(file.WriteUint32(w), 0);
    // Writing leaves the position behind the last word, so without the rewind the tool would start
    // reading at the end.
    EXPECT_EQ(file.SetFilePos(0), 0);
    // The length is in bytes, 4 to a word: {7, 2} is passed as 8, and an empty list as 0.
    return tool.LoadLocalToolData(file, long(4 * words.size()));
}

std::vector<uint32_t> SaveBlock(CToolBase& tool)
{
    gCMemFile file;
    EXPECT_EQ(tool.SaveLocalToolData(file), 0);
    EXPECT_EQ(file.Length() % 4, 0);
    // The parentheses make this a count of words, so 8 bytes give two zeroed words for the loop
    // below to fill.
    std::vector<uint32_t> words(size_t(file.Length() / 4));
    EXPECT_EQ(file.SetFilePos(0), 0);
    for (uint32_t& w : words)
        EXPECT_EQ(file.ReadUint32(w), 0);
    return words;
}

std::vector<uint32_t> PropertyIDs(CToolBase& tool)
{
    gCArray<CToolProperty*> list;
    EXPECT_EQ(tool.GetPropertyList(&list), 0);
    std::vector<uint32_t> ids;
    for (long i = 0; i < list.GetSize(); ++i)
    {
        // The caller owns the listed properties, so the ID is copied out before the property is
        // deleted.
        ids.push_back(list[i]->m_nSettingID);
        delete list[i];
    }
    return ids;
}

// The interface as the tool reaches it: when told that the settings are to
// be rebuilt it reads the current tool's list at once, as the settings pane
// does.
class CSettingsInterface : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // The list is taken inside the call, while the tool is still handling its own message;
        // reading it after the call returned would miss a change that lasts only for the rebuild.
        if (id == msgToolSettingsLoaded && m_pTool)
            m_aLists.push_back(PropertyIDs(*m_pTool));
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    // Borrowed from the test; while it is null, messages are recorded and no list is read.
    CToolBase* m_pTool = nullptr;
    std::vector<std::vector<uint32_t>> m_aLists;
};
} // namespace

// Each module is declared before the scope that installs it and the tool comes last, so the tool
// is built with both modules in place and destroyed before they are removed.
class CTransToolTest : public ::testing::Test
{
protected:
    std::vector<int64_t> Announced() const
    {
        std::vector<int64_t> values;
        for (const auto& r : backbone.RequestsOf(msgMoveToolModeChanged))
            values.push_back(r.m_nValue);
        return values;
    }

    CRecordingModule backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CSettingsInterface ui;
    CScopedUIModule scopedUI{&ui};
    CMoveTool tool;
};

TEST_F(CTransToolTest, EachTransformToolHasItsTypeAndTheSameSettings)
{
    CMoveTool move;
    CRotateTool rotate;
    CZoomTool zoom;
    // The vectors are compared element by element, so the order of the settings counts as well as
    // their IDs.
    const std::vector<uint32_t> expected = {150152u, 0xB2D05E66u};
    for (CTransToolBase* t : {static_cast<CTransToolBase*>(&move), static_cast<CTransToolBase*>(&rotate),
                              static_cast<CTransToolBase*>(&zoom)})
        EXPECT_EQ(PropertyIDs(*t), expected) << t->Type();
    EXPECT_EQ(move.Type(), 4910);
    EXPECT_EQ(rotate.Type(), 4911);
    EXPECT_EQ(zoom.Type(), 4912);

    gCArray<CToolProperty*> list;
    ASSERT_EQ(move.GetPropertyList(&list), 0);
    // The size has to be certain before list[0] and list[1] are read, hence an assertion that ends
    // the test.
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0]->m_nKind, CToolProperty::kChoice);
    EXPECT_EQ(list[0]->m_nExtra1, 3);
    EXPECT_EQ(list[0]->m_nExtra2, 150120);
    EXPECT_EQ(list[0]->m_nExtra3, 150121);
    EXPECT_EQ(list[1]->m_nKind, CToolProperty::kToggle);
    for (long i = 0; i < list.GetSize(); ++i)
        delete list[i];
    EXPECT_EQ(move.SizeLowLimit(), 1.0f);
    EXPECT_EQ(move.SizeHighLimit(), 1.0f);
    EXPECT_EQ(move.ToolAdvance(40.0f), 1.0f);
}

TEST_F(CTransToolTest, ALoadedBlockTakesOnlyAModeItKnowsAndAnnouncesIt)
{
    // Each block is {flag, mode}, and either word may be absent. In {7, 2} the flag 7 becomes 1
    // and mode 2 is taken; in {0, 5} the flag is taken but the mode stays 1. Loading {0, 1}
    // announces 1 although the mode does not change, unlike SetTransformMode.
    struct SCase
    {
        const char* what;
        std::vector<uint32_t> block;
        int32_t pick;
        long mode;
        std::vector<int64_t> announced;
    } cases[] = {
        {"only the flag", {1}, 1, 1, {}},
        {"mode 5", {0, 5}, 0, 1, {}},
        {"mode 2", {7, 2}, 1, 2, {2}},
        {"the mode it has", {0, 1}, 0, 1, {1}},
        {"an empty block", {}, 0, 1, {}},
    };
    for (const SCase& c : cases)
    {
        // The fields are written directly, so this preparation announces nothing; kBilinear is the
        // 1 expected wherever a block brings no usable mode.
        tool.m_fPickLayer = 0;
        tool.m_nTransformMode = CDynamicTransformInfo::kBilinear;
        backbone.m_aRequests.clear();
        EXPECT_EQ(LoadBlock(tool, c.block), 0) << c.what;
        EXPECT_EQ(tool.m_fPickLayer, c.pick) << c.what;
        EXPECT_EQ(tool.TransformMode(), c.mode) << c.what;
        EXPECT_EQ(Announced(), c.announced) << c.what;
    }
}

TEST_F(CTransToolTest, TheBlockRoundTripsTheFlagAndTheMode)
{
    tool.m_fPickLayer = 1;
    tool.SetTransformMode(2);
    const std::vector<uint32_t> saved = SaveBlock(tool);
    EXPECT_EQ(saved, (std::vector<uint32_t>{1, 2}));
    // A rotate tool reads what the move tool saved, so the block's layout has to be the same for
    // both.
    CRotateTool other;
    ASSERT_EQ(LoadBlock(other, saved), 0);
    EXPECT_EQ(other.m_fPickLayer, 1);
    EXPECT_EQ(other.TransformMode(), 2);
}

TEST_F(CTransToolTest, OnlyANewModeIsTakenAndAnnounced)
{
    // A new tool is already in mode 0, so setting 0 is no change.
    tool.SetTransformMode(0);
    EXPECT_TRUE(Announced().empty());
    // The fraction is dropped, not rounded: 2.9 becomes mode 2 and reads back as 2.0.
    ASSERT_EQ(tool.SetToolProperty(150152u, 2.9f), 0);
    EXPECT_EQ(tool.TransformMode(), 2);
    EXPECT_EQ(tool.GetToolProperty(150152u), 2.0f);
    tool.SetTransformMode(2);
    ASSERT_EQ(tool.SetToolProperty(150152u, 2.0f), 0);
    // Values no mode has are refused rather than stored.
    for (float bad : {3.0f, -1.0f, 1e9f, std::nanf("")})
        ASSERT_EQ(tool.SetToolProperty(150152u, bad), 0);
    EXPECT_EQ(tool.TransformMode(), 2);
    tool.SetTransformMode(1);
    // Of all the calls above, just the change from 0 to 2 and the one from 2 to 1 were announced.
    EXPECT_EQ(Announced(), (std::vector<int64_t>{2, 1}));

    // The toggle takes any non-zero value as on, so 0.25 reads back as 1.
    ASSERT_EQ(tool.SetToolProperty(0xB2D05E66u, 0.25f), 0);
    EXPECT_EQ(tool.GetToolProperty(0xB2D05E66u), 1.0f);
    ASSERT_EQ(tool.SetToolProperty(0xB2D05E66u, 0.0f), 0);
    EXPECT_EQ(tool.GetToolProperty(0xB2D05E66u), 0.0f);
    // Other settings read 0 and are ignored.
    ASSERT_EQ(tool.SetToolProperty(CToolBase::kSettingWeight, 0.9f), 0);
    EXPECT_EQ(tool.GetToolProperty(CToolBase::kSettingWeight), 0.0f);
    EXPECT_EQ(tool.ToolWeight(), 0.5f);
}

TEST_F(CTransToolTest, TheModeChoiceIsHiddenOnlyWhileTheSettingsAreRebuilt)
{
    ui.m_pTool = &tool;
    // Value 0 hides the choice: the list read during the message lacks 150152, and the one read
    // after the call has it again.
    EXPECT_EQ(tool.ProcessData(msgMoveToolModeChoice, nullptr, 0, 1), 0);
    ASSERT_EQ(ui.m_aLists.size(), 1u);
    EXPECT_EQ(ui.m_aLists[0], std::vector<uint32_t>{0xB2D05E66u});
    EXPECT_EQ(PropertyIDs(tool), (std::vector<uint32_t>{150152u, 0xB2D05E66u}));
    EXPECT_EQ(tool.ProcessData(msgMoveToolModeChoice, nullptr, 1, 1), 0);
    ASSERT_EQ(ui.m_aLists.size(), 2u);
    EXPECT_EQ(ui.m_aLists[1], (std::vector<uint32_t>{150152u, 0xB2D05E66u}));
}

TEST_F(CTransToolTest, ResetRestoresTheDefaultsAndTheViewAsTarget)
{
    tool.m_fPickLayer = 1;
    tool.m_fModeChoiceShown = 0;
    tool.m_nTransformMode = CDynamicTransformInfo::kPerspective;
    // This field is static, so it is shared by the tools and keeps its value after this one is
    // gone; the reset has to restore it too.
    CTransToolBaseFace::m_nAppliesTo = 3;
    tool.ResetTool();
    EXPECT_EQ(tool.m_fPickLayer, 0);
    EXPECT_EQ(tool.m_fModeChoiceShown, 1);
    EXPECT_EQ(tool.TransformMode(), 0);
    EXPECT_EQ(CTransToolBaseFace::m_nAppliesTo, CTransToolBaseFace::kAppliesToView);
    // The mode went back to 0 without a message.
    EXPECT_TRUE(Announced().empty());
}

TEST(CSampleToolTest, TheFlagsAreSetByAnyNonZeroValueAndKeptByAnEmptyBlock)
{
    CSampleTool sampler;
    EXPECT_EQ(sampler.Type(), 4909);
    EXPECT_EQ(PropertyIDs(sampler), (std::vector<uint32_t>{0xB2D05E44u, 0xB2D05E45u}));
    EXPECT_EQ(sampler.SamplesCurrentLayer(), 0);
    EXPECT_EQ(sampler.SamplesLit(), 1);
    // A negative fraction is still non-zero, so the flag turns on.
    ASSERT_EQ(sampler.SetToolProperty(0xB2D05E44u, -0.5f), 0);
    ASSERT_EQ(sampler.SetToolProperty(0xB2D05E45u, 0.0f), 0);
    EXPECT_EQ(sampler.GetToolProperty(0xB2D05E44u), 1.0f);
    EXPECT_EQ(sampler.GetToolProperty(0xB2D05E45u), 0.0f);
    EXPECT_EQ(sampler.GetToolProperty(CToolBase::kSettingSize), 0.0f);

    EXPECT_EQ(SaveBlock(sampler), (std::vector<uint32_t>{1, 0}));
    // The flags are now 1 and 0, the opposite of the defaults, so a load that reset them would
    // show here.
    ASSERT_EQ(LoadBlock(sampler, {}), 0);
    EXPECT_EQ(sampler.SamplesCurrentLayer(), 1);
    EXPECT_EQ(sampler.SamplesLit(), 0);
    // Any non-zero word is on.
    ASSERT_EQ(LoadBlock(sampler, {0, 9}), 0);
    EXPECT_EQ(sampler.SamplesCurrentLayer(), 0);
    EXPECT_EQ(sampler.SamplesLit(), 1);

    sampler.ResetTool();
    EXPECT_EQ(sampler.SamplesCurrentLayer(), 0);
    EXPECT_EQ(sampler.SamplesLit(), 1);
}
