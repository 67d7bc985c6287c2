// A recording kept in a painting file: saved with the painting through the
// painting writer, brought back by the painting reader when the painting is
// opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ProjectIOTestSupport.h"
#include "ScriptTestSupport.h"
#include "gCFRef.h"
#include "gCPersistencyUtils.h"

namespace
{
// A manager whose save dialog is cancelled.
class CSaveCancellingManager : public CScriptManager
{
public:
    long ChooseScriptFile(gCFRef&, const gCString&) override { return 2; }
};

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ScriptPaintingTest : public ScriptTest
{
protected:
    ScriptPaintingTest() { m_Request.m_refFile = Ref(m_Folder / "painting.ptg"); }

    // A painting to carry the recording: two layers, one painted.
    static void Paint(CPaintingWorld& world)
    {
        ASSERT_EQ(world.MakeDocument(80, 60), 0);
        ASSERT_NE(world.AddLayer(CLayerBase::kLayerPaint), nullptr);
        CPaintingWorld::Paint(world.m_Layers.Layer(1), gCRect(5, 6, 70, 40),
                              CPaintingWorld::Cell(0xFF336699u, 40, 0x20, 3));
    }

    // The painting opened as the open command opens it, into a world of its
    // own whose script manager is `manager`; the world's cells come back.
    long Open(CScriptManager& manager, std::vector<uint64_t>* cells = nullptr)
    {
        CPaintingWorld world;
        world.m_Backbone.m_pScript = &manager;
        const long r = CQK3ProjectIO::LoadProject(&m_Request);
        if (cells && world.m_Layers.m_aLayers.GetSize() > 1)
            *cells = CPaintingWorld::Cells(world.m_Layers.Layer(1));
        return r;
    }

    // The recording's bytes as its record file holds them.
    std::string Recorded(CScriptManager& manager)
    {
        EXPECT_EQ(manager.m_pRecordFile->Flush(), 0);
        const std::vector<uint8_t> bytes = FileBytes(Text(manager.m_pRecordFileRef->FileReference()));
        return std::string(bytes.begin(), bytes.end());
    }

    // The tags of the painting file's blocks, and the tags inside its
    // recording block.
    std::vector<uint32_t> PaintingTags(std::vector<uint32_t>* inner = nullptr)
    {
        gCMemFile file;
        Fill(file, FileBytes(Text(m_Request.m_refFile.FileReference())));
        const std::vector<SBlock> blocks = Blocks(file, kFileHeaderBytes);
        if (inner)
            for (const SBlock& block : blocks)
                if (block.m_nTag == CScriptManager::kTagRecording)
                    for (size_t at = 0; at + 12 <= block.m_aBody.size();)
                    {
                        uint32_t tag = 0;
                        uint64_t size = 0;
                        std::memcpy(&tag, &block.m_aBody[at], 4);
                        std::memcpy(&size, &block.m_aBody[at + 4], 8);
                        inner->push_back(tag);
                        at += 12 + size_t(size);
                    }
        return Tags(blocks);
    }

    CProjectInfo m_Request;
};

// What the recorder held when the painting was saved, and what the
// painting file then carries.
struct SSaved
{
    const char* m_pName;
    CScriptManager::EScriptState m_nState;
    std::vector<uint32_t> m_aTools;
    int32_t m_fFillTexture;
};

TEST_F(ScriptPaintingTest, ARecordingSavedWithThePaintingResumesWhenThePaintingOpens)
{
    const SSaved cases[] = {
        {"recording, tools described, fill texture recorded", CScriptManager::kStateRecording, {4905u, 4900u}, 1},
        {"paused, no tools, no fill texture", CScriptManager::kStateRecordingPaused, {}, 0},
        {"paused, one tool", CScriptManager::kStateRecordingPaused, {4901u}, 1},
    };
    for (const SSaved& saved : cases)
    {
        SCOPED_TRACE(saved.m_pName);
        CScriptManager recording;
        std::string before;
        std::vector<uint64_t> cellsBefore;
        {
            CPaintingWorld world;
            Paint(world);
            world.m_Backbone.m_pScript = &recording;
            ASSERT_EQ(recording.StartRecording(0), 0);
            for (uint32_t tool : saved.m_aTools)
                ASSERT_EQ(recording.m_aRecordedToolIDs.AddKey(tool), 0);
            recording.m_fFillTextureRecorded = saved.m_fFillTexture;
            ASSERT_EQ(recording.Script(gCString(u"Undo")), 0);
            if (saved.m_nState == CScriptManager::kStateRecordingPaused)
            {
                ASSERT_EQ(recording.Pause(1), 0);
            }
            ASSERT_EQ(CQK3ProjectIO::SaveProject(&m_Request), 0);
            before = Recorded(recording);
            cellsBefore = CPaintingWorld::Cells(world.m_Layers.Layer(1));
        }
        std::vector<uint32_t> inner;
        const std::vector<uint32_t> tags = PaintingTags(&inner);
        EXPECT_EQ(std::count(tags.begin(), tags.end(), CScriptManager::kTagRecording), 1);
        EXPECT_EQ(std::count(inner.begin(), inner.end(), CScriptManager::kTagDescribedTools),
                  saved.m_aTools.empty() ? 0 : 1);

        CScriptManager reopened;
        std::vector<uint64_t> cells;
        ASSERT_EQ(Open(reopened, &cells), 0);
        EXPECT_EQ(cells, cellsBefore);
        EXPECT_EQ(reopened.State(), saved.m_nState);
        EXPECT_EQ(Recorded(reopened), before);
        std::vector<uint32_t> tools;
        for (long k = 0; k < reopened.m_aRecordedToolIDs.GetSize(); ++k)
            tools.push_back(reopened.m_aRecordedToolIDs[k]);
        std::vector<uint32_t> expected = saved.m_aTools;
        std::sort(expected.begin(), expected.end());
        std::sort(tools.begin(), tools.end());
        EXPECT_EQ(tools, expected);
        EXPECT_EQ(reopened.m_fFillTextureRecorded, saved.m_fFillTexture);

        // Later events follow the restored bytes, the first with a delay of
        // its own however long the painting stayed open before it.
        Tick(90000);
        if (saved.m_nState == CScriptManager::kStateRecordingPaused)
        {
            ASSERT_EQ(reopened.Pause(0), 0);
        }
        ASSERT_EQ(reopened.State(), CScriptManager::kStateRecording);
        ASSERT_EQ(reopened.Script(gCString(u"Redo")), 0);
        const std::string after = Recorded(reopened);
        ASSERT_GT(after.size(), before.size());
        EXPECT_EQ(after.substr(0, before.size()), before);
        std::string redo;
        for (char c : std::string("Wait: 0.000s\tEvType: Command\tCommandID: Redo\r\n"))
            redo += std::string{c, '\0'};
        EXPECT_EQ(after.substr(after.size() - redo.size()), redo);
        (void)reopened.Reset(); // the reopened recording's file goes
        (void)recording.Reset();
    }
}

// Only a recording goes into the painting: an idle recorder adds no block,
// and the painting opens with the recorder left idle.
TEST_F(ScriptPaintingTest, WithoutARecordingThePaintingCarriesNoRecordingBlock)
{
    CScriptManager idle;
    {
        CPaintingWorld world;
        Paint(world);
        world.m_Backbone.m_pScript = &idle;
        ASSERT_EQ(CQK3ProjectIO::SaveProject(&m_Request), 0);
    }
    const std::vector<uint32_t> tags = PaintingTags();
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(std::count(tags.begin(), tags.end(), CScriptManager::kTagRecording), 0);
    CScriptManager reopened;
    ASSERT_EQ(Open(reopened), 0);
    EXPECT_EQ(reopened.State(), CScriptManager::kStateIdle);
    EXPECT_FALSE(reopened.m_pRecordFile && reopened.m_pRecordFile->IsOpen());
}

// A described-tools record whose count its size cannot hold (four bytes an
// id would wrap in 32 bits) is refused; the painting still opens whole and
// the rest of the recording comes back.
TEST_F(ScriptPaintingTest, AToolCountBeyondItsRecordIsRefusedAndThePaintingStillOpens)
{
    std::vector<uint64_t> cellsBefore;
    gCMemFile painting;
    {
        CPaintingWorld world;
        Paint(world);
        cellsBefore = CPaintingWorld::Cells(world.m_Layers.Layer(1));
        ASSERT_EQ(world.Save(painting), 0);
    }
    gCMemFile payload;
    const char16_t bom = 0xFEFF;
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&payload, int32_t(CScriptManager::kTagRecordBytes), &bom, 2),
              0);
    const uint32_t tools[] = {0x40000001u, 4900u};
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&payload, int32_t(CScriptManager::kTagDescribedTools), tools,
                                                        sizeof tools),
              0);
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&payload, int32_t(CScriptManager::kTagPaused), int32_t(1)), 0);
    ASSERT_EQ(painting.SetFilePos(painting.Length()), 0);
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&painting, int32_t(CScriptManager::kTagRecording),
                                                        payload.GetBlock()->m_pData, payload.Length()),
              0);
    std::ofstream(Text(m_Request.m_refFile.FileReference()), std::ios::binary)
        .write(reinterpret_cast<const char*>(painting.GetBlock()->m_pData), std::streamsize(painting.Length()));

    CScriptManager reopened;
    std::vector<uint64_t> cells;
    ASSERT_EQ(Open(reopened, &cells), 0);
    EXPECT_EQ(cells, cellsBefore);
    EXPECT_EQ(reopened.State(), CScriptManager::kStateRecordingPaused);
    EXPECT_EQ(reopened.m_aRecordedToolIDs.GetSize(), 0);
    EXPECT_EQ(Recorded(reopened), std::string("\xFF\xFE", 2));
    (void)reopened.Reset();
}

// Opening a painting while recording offers the recording for saving; a
// cancelled save keeps the recording, paused, and the painting on screen is
// not replaced.
TEST_F(ScriptPaintingTest, ACancelledSaveOfTheRecordingKeepsThePaintingOnScreen)
{
    {
        CPaintingWorld world;
        Paint(world);
        ASSERT_EQ(CQK3ProjectIO::SaveProject(&m_Request), 0);
    }
    CPaintingWorld world;
    ASSERT_EQ(world.MakeDocument(120, 70), 0);
    CSaveCancellingManager recording;
    world.m_Backbone.m_pScript = &recording;
    ASSERT_EQ(recording.StartRecording(0), 0);
    ASSERT_EQ(recording.Script(gCString(u"Undo")), 0);
    const std::string before = Recorded(recording);
    EXPECT_EQ(CQK3ProjectIO::LoadProject(&m_Request), 2);
    EXPECT_EQ(world.m_Project.m_nWidth, 120);
    EXPECT_EQ(world.m_Layers.m_aLayers.GetSize(), 1);
    EXPECT_EQ(recording.State(), CScriptManager::kStateRecordingPaused);
    EXPECT_EQ(Recorded(recording), before);
    (void)recording.Reset();
}
} // namespace
