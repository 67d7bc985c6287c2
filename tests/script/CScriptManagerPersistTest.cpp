/*
 * Checks that a recording in progress survives inside a painting file. A test starts a recording
 * on one manager, writes it with PersistScriptFile to a memory stream and opens that stream on a
 * second manager, whose state, tool list and record file are then examined. Opening has a fixed
 * order: PrepareForUnpersistency, which may be cancelled, then RestoreScriptFile if the painting
 * holds a recording, then ApplyUnpersistency, which also runs for a painting without one. Further
 * tests feed damaged records, cancel the save or watch the record controls. Recorded notes each
 * record file it reads so that the fixture can delete it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "CFakePane.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"
#include "ScriptTestSupport.h"

namespace
{
// A manager whose save dialog is cancelled.
class CCancellingManager : public CScriptManager
{
public:
    long ChooseScriptFile(gCFRef&, const gCString&) override { return 2; }
};

class ScriptPersistTest : public ScriptTest
{
protected:
    ~ScriptPersistTest() override
    {
        // The error_code form of remove reports a failure without throwing, which a destructor
        // must not do. A path noted twice does no harm: the second removal finds nothing and sets
        // no error.
        std::error_code error;
        for (const auto& path : m_aMade)
            std::filesystem::remove(path, error);
    }
    std::string Recorded(CScriptManager& manager)
    {
        // The file is read back through a stream of its own, so the manager's buffered bytes must
        // reach the disk first. Tests that drop the result call this only to have the file
        // deleted.
        EXPECT_EQ(manager.m_pRecordFile->Flush(), 0);
        const std::filesystem::path path = Text(manager.m_pRecordFileRef->FileReference());
        m_aMade.push_back(path);
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The tags of the records inside the recording record.
    static std::vector<uint32_t> InnerTags(gCMemFile& stream)
    {
        std::vector<uint32_t> tags;
        EXPECT_EQ(stream.SetFilePos(0), 0);
        gCRecordReader reader(&stream);
        EXPECT_EQ(reader.OpenBlock(CScriptManager::kTagRecording), 0);
        // Next returns 0 at the end too and says so through more. A nonzero result also ends the
        // loop, so a damaged record shows up as a shorter list.
        for (bool more; reader.Next(more) == 0 && more;)
            tags.push_back(uint32_t(reader.Tag()));
        return tags;
    }
    // A painting file opened on the manager: the recording record's payload
    // handed over as the painting reader hands it.
    static long Open(CScriptManager& manager, gCMemFile& painting)
    {
        if (long r = manager.PrepareForUnpersistency())
            return r;
        if (painting.Length() > 0)
        {
            // The 12 bytes are the record's header, a 4-byte tag and an 8-byte length. What
            // follows is taken as payload up to the end of the stream, so the stream may hold the
            // recording record alone.
            EXPECT_EQ(painting.SetFilePos(12), 0);
            if (long r = manager.RestoreScriptFile(painting, painting.Length() - 12))
                return r;
        }
        return manager.ApplyUnpersistency();
    }
    std::vector<std::filesystem::path> m_aMade;
};

TEST_F(ScriptPersistTest, ARecordingSavedInAPaintingResumesAsItWasWhenItIsOpened)
{
    for (const bool paused : {false, true})
    {
        SCOPED_TRACE(paused ? "paused" : "recording");
        CScriptManager recording;
        ASSERT_EQ(recording.StartRecording(0), 0);
        ASSERT_EQ(recording.m_aRecordedToolIDs.AddKey(4905u), 0);
        ASSERT_EQ(recording.m_aRecordedToolIDs.AddKey(4900u), 0);
        recording.m_fFillTextureRecorded = 1;
        // Set by hand: passing flags to StartRecording would ask for a snapshot of the painting,
        // which needs a canvas.
        recording.m_Header.m_nFeatureFlags = 0x34;
        ASSERT_EQ(recording.Script(gCString(u"Undo")), 0);
        if (paused)
        {
            ASSERT_EQ(recording.Pause(1), 0);
        }
        gCMemFile painting;
        // The test flushes nothing before this, so PersistScriptFile itself has to get the Undo
        // line into the saved bytes; comparing the reopened file with before checks it.
        ASSERT_EQ(recording.PersistScriptFile(painting), 0);
        const std::string before = Recorded(recording);
        EXPECT_EQ(InnerTags(painting),
                  (std::vector<uint32_t>{CScriptManager::kTagRecordBytes, CScriptManager::kTagPaused,
                                         CScriptManager::kTagAuthorBlockPos, CScriptManager::kTagFeatureFlags,
                                         CScriptManager::kTagDescribedTools, CScriptManager::kTagFillTexture}));

        CScriptManager reopened;
        m_UI.m_aRequests.clear();
        ASSERT_EQ(Open(reopened, painting), 0);
        const auto state = paused ? CScriptManager::kStateRecordingPaused : CScriptManager::kStateRecording;
        EXPECT_EQ(reopened.State(), state);
        EXPECT_EQ(m_UI.States(), (std::vector<int64_t>{state}));
        EXPECT_EQ(Recorded(reopened), before);
        ASSERT_EQ(reopened.m_aRecordedToolIDs.GetSize(), 2);
        EXPECT_EQ(reopened.m_aRecordedToolIDs.GetIndexOfElement(4900u) >= 0, true);
        EXPECT_EQ(reopened.m_aRecordedToolIDs.GetIndexOfElement(4905u) >= 0, true);
        EXPECT_EQ(reopened.m_fFillTextureRecorded, 1);
        EXPECT_EQ(reopened.m_Header.m_nFeatureFlags, 0x34u);
        EXPECT_EQ(reopened.m_nAuthorBlockPos, recording.m_nAuthorBlockPos);
        EXPECT_EQ(reopened.m_fSavePending, 1);

        // Later events follow the restored bytes, the first with a delay of
        // its own.
        Tick(90000);
        // Starting again resumes the paused recording and adds nothing to the running one: the
        // file below is the old bytes plus one line, without a second header. The Redo line waits
        // 0.000 in spite of the tick, so the time since the opening is not counted.
        ASSERT_EQ(reopened.StartRecording(0), 0);
        ASSERT_EQ(reopened.Script(gCString(u"Redo")), 0);
        std::string line;
        // The record file is little-endian UTF-16, so each ASCII character is followed by a zero
        // byte.
        for (char c : std::string("Wait: 0.000s\tEvType: Command\tCommandID: Redo\r\n"))
            line += std::string{c, '\0'};
        EXPECT_EQ(Recorded(reopened), before + line);
    }
}

TEST_F(ScriptPersistTest, OnlyARecordingIsWrittenAndNoToolsMeansNoToolRecord)
{
    CScriptManager idle;
    gCMemFile none;
    ASSERT_EQ(idle.PersistScriptFile(none), 0);
    EXPECT_EQ(none.Length(), 0);

    CScriptManager recording;
    ASSERT_EQ(recording.StartRecording(0), 0);
    Recorded(recording);
    gCMemFile painting;
    ASSERT_EQ(recording.PersistScriptFile(painting), 0);
    const std::vector<uint32_t> tags = InnerTags(painting);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), CScriptManager::kTagDescribedTools), 0);
    CScriptManager reopened;
    ASSERT_EQ(Open(reopened, painting), 0);
    Recorded(reopened);
    EXPECT_EQ(reopened.m_aRecordedToolIDs.GetSize(), 0);
}

// A tool record whose count its size cannot hold is refused; the rest of
// the recording still comes back.
TEST_F(ScriptPersistTest, AToolCountBeyondItsRecordIsRefusedAndThePaintingStillOpens)
{
    gCMemFile payload;
    const char16_t bom = 0xFEFF;
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&payload, int32_t(CScriptManager::kTagRecordBytes), &bom, 2), 0);
    // The count comes first, then the tools. 0x40000001 tools of 4 bytes need 0x100000004 bytes,
    // which wraps to 4 in 32 bits, exactly what follows the count, so a check by a 32-bit product
    // would let it pass.
    const uint32_t tools[] = {0x40000001u, 4900u};
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&payload, int32_t(CScriptManager::kTagDescribedTools), tools,
                                                        sizeof tools),
              0);
    // Written after the bad record: the paused state found below shows that reading went on past
    // the refused one.
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&payload, int32_t(CScriptManager::kTagPaused), int32_t(1)), 0);
    gCMemFile painting;
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&painting, int32_t(CScriptManager::kTagRecording),
                                                        payload.GetBlock()->m_pData, payload.Length()),
              0);

    CScriptManager manager;
    ASSERT_EQ(Open(manager, painting), 0);
    Recorded(manager);
    EXPECT_EQ(manager.State(), CScriptManager::kStateRecordingPaused);
    EXPECT_EQ(manager.m_aRecordedToolIDs.GetSize(), 0);

    gCMemFile record;
    ASSERT_EQ(record.WriteBlock(tools, sizeof tools), 0);
    ASSERT_EQ(record.SetFilePos(0), 0);
    // Open returns 0 in spite of the bad record, so the block is parsed directly to see its
    // refusal, 16.
    EXPECT_EQ(manager.ParseLoadBlock(record, CScriptManager::kTagDescribedTools, sizeof tools), 16);
    EXPECT_EQ(manager.m_aRecordedToolIDs.GetSize(), 0);

    // A recording record longer than the painting is refused whole.
    gCMemFile cut;
    ASSERT_EQ(cut.WriteInt32(int32_t(CScriptManager::kTagRecording)), 0);
    ASSERT_EQ(cut.WriteInt64(1000), 0);
    ASSERT_EQ(cut.WriteInt32(0), 0);
    ASSERT_EQ(cut.SetFilePos(12), 0);
    CScriptManager refused;
    EXPECT_EQ(refused.RestoreScriptFile(cut, 1000), 16);
    Recorded(refused);
}

// Opening a painting while recording offers the recording for saving; a
// cancel keeps it, paused, and the painting is not opened over it.
TEST_F(ScriptPersistTest, ACancelledSaveBeforeOpeningAPaintingKeepsTheRecording)
{
    CCancellingManager manager;
    ASSERT_EQ(manager.StartRecording(0), 0);
    const std::string before = Recorded(manager);
    // The 2 of the cancelled dialog is passed on, which makes a caller such as Open stop before
    // anything is restored.
    EXPECT_EQ(manager.PrepareForUnpersistency(), 2);
    EXPECT_EQ(manager.State(), CScriptManager::kStateRecordingPaused);
    EXPECT_EQ(Recorded(manager), before);
    EXPECT_EQ(manager.m_fSavePending, 1);
}

TEST_F(ScriptPersistTest, ARecordingReopenedInAPaintingShowsItsControlsOnceWhateverItsState)
{
    // The record controls are the only way to pause, annotate or stop the
    // recording that goes on.
    constexpr int32_t kRecordControls = 129700;
    CFakePane::s_nNextID = kRecordControls;
    CQK3UIManagerFace::RegisterPanelMaker(kRecordControls, []() -> CQK3PaneFace* { return new CFakePane; });
    // Counts over both passes, as the interface keeps the one pane: 1 show after the first, 2
    // after the second.
    size_t shows = 0;
    for (const bool paused : {false, true})
    {
        SCOPED_TRACE(paused ? "paused" : "recording");
        CScriptManager recording;
        ASSERT_EQ(recording.StartRecording(0), 0);
        if (paused)
        {
            ASSERT_EQ(recording.Pause(1), 0);
        }
        gCMemFile painting;
        ASSERT_EQ(recording.PersistScriptFile(painting), 0);
        Recorded(recording);

        CScriptManager reopened;
        ASSERT_EQ(Open(reopened, painting), 0);
        Recorded(reopened);
        auto* controls = dynamic_cast<CFakePane*>(m_UI.GetPanel(kRecordControls, &m_UI, 0, nullptr));
        ASSERT_NE(controls, nullptr) << "the controls were made";
        EXPECT_EQ(controls->Visible(), 1);
        EXPECT_EQ(controls->m_aShows.size(), ++shows);
        EXPECT_EQ(controls->m_pOwner, static_cast<gCCmdTarget*>(&m_UI));
        // Shown already, they are not shown again, nor made twice.
        CScriptManager again;
        ASSERT_EQ(Open(again, painting), 0);
        Recorded(again);
        EXPECT_EQ(controls->m_aShows.size(), shows);
        EXPECT_EQ(m_UI.PanelCount(), 1);
        // Hidden for the next pass; a pane still visible would not be shown again and the count
        // would stay at 1.
        ASSERT_EQ(controls->Hide(1, 1, 0), 0);
    }
    // A painting without a recording shows none.
    CScriptManager opened;
    gCMemFile empty;
    ASSERT_EQ(Open(opened, empty), 0);
    auto* controls = dynamic_cast<CFakePane*>(m_UI.GetPanel(kRecordControls, &m_UI, 0, nullptr));
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->m_aShows.size(), shows);
    // The maker was registered for the class, not for this test's interface, and would otherwise
    // hand fake panes to later tests.
    CQK3UIManagerFace::ForgetMakers();
}
} // namespace
