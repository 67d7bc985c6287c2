/*
 * Drives a backbone through changes of stylus and checks the state it keeps per stylus id: tool,
 * tool settings, colour, preset name and flags. A change of id stores what is in use in the state
 * being left and brings back what the arriving one holds, unless a lock, an empty state or the
 * per-stylus switch prevents it. The later tests write those states to a memory stream as nested
 * tagged records, read them into a second backbone, and feed the reader damaged streams. The
 * held-back finger wheel and the naming of stylus kinds are tested on their own.
 */
#include <cmath>
#include <cstring>

#include "BackbonePayload.h"
#include "BackboneTestSupport.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK3UIManagerFace.h"
#include "CRecordingModule.h"
#include "MessageIds.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

using CStylusState = CVTLBackbone::CStylusState;

namespace
{
// The symmetry manager records the wheel values it was given, with the
// clock's millisecond.
std::vector<std::pair<float, uint64_t>> g_wheel;

// The backbone makes the instance itself through a maker function, so the test has no pointer to
// it; that is why the values go to the global g_wheel.
class CWheelSymmetry : public CCmdStage<CFakePaintSymmetryManager>
{
public:
    CWheelSymmetry() : CCmdStage("symmetry") {}
    void StylusFingerWheelChanged(float wheel) override
    {
        // The division drops the fraction, so times are compared in whole milliseconds: 21999
        // microseconds count as 21.
        g_wheel.push_back({wheel, CClockService::Current()->MicroSeconds() / 1000});
    }
};

std::vector<uint8_t> Bytes(gCMemFile& file)
{
    // A stream without a block gives a null pointer. That works only while its size is 0, when the
    // range below is empty.
    const auto* data =
        static_cast<const uint8_t*>(file.GetBlock() ? file.GetBlock()->m_pData : nullptr);
    return std::vector<uint8_t>(data, data + file.GetSize());
}

// A memory stream over a copy of the bytes.
struct SStream
{
    // Resize's result is ignored for an empty vector, so a stream over no bytes can be made too.
    explicit SStream(const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(m_Block.Resize((unsigned long)bytes.size(), 0) || bytes.empty());
        // An empty vector may hand out a null pointer, which memcpy must not be given even for a
        // count of 0.
        if (!bytes.empty())
            std::memcpy(m_Block.m_pData, bytes.data(), bytes.size());
        m_pFile = std::make_unique<gCMemFile>(&m_Block);
    }
    // Declared before the stream that points to it, so the stream is destroyed first and does not
    // outlive its block.
    CMemBlock m_Block;
    // Made over the block once it holds the bytes.
    std::unique_ptr<gCMemFile> m_pFile;
};

// One record {tag, length, payload}.
void Record(std::vector<uint8_t>& out, int32_t tag, int64_t length, const void* payload,
            size_t bytes)
{
    // The length is written as given and is not checked against the bytes that follow. The damaged
    // cases depend on this, such as a length of 40 before a payload of 4 bytes.
    const auto* t = reinterpret_cast<const uint8_t*>(&tag);
    const auto* l = reinterpret_cast<const uint8_t*>(&length);
    // Four bytes of tag and eight of length make a header of 12 bytes, the same 12 that the tests
    // step over to reach a container's payload.
    out.insert(out.end(), t, t + 4);
    out.insert(out.end(), l, l + 8);
    const auto* p = static_cast<const uint8_t*>(payload);
    out.insert(out.end(), p, p + bytes);
}

class CStylusTest : public CBackboneTest
{
protected:
    // A started backbone with the oil brush selected.
    std::unique_ptr<CTestBackbone> Ready()
    {
        auto backbone = Started();
        EXPECT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4900, 1), 0);
        // Drops the requests sent during the start and the tool selection, so that a test counts
        // just those it causes itself.
        m_UI.m_aRequests.clear();
        return backbone;
    }
    // ASSERT_EQ needs a function returning void, and its failure ends this helper but not the test
    // that called it.
    static void Switch(CVTLBackbone& backbone, uint64_t id)
    {
        ASSERT_EQ(backbone.StylusIDChanged(&id), 0);
    }
    // The backbone answers through the request, whose address travels as the value. The pointer
    // starts as null, so an id that fills nothing in comes back as null. Tests hold the result
    // while further styluses are added, so a state must keep its address as the list grows.
    static CStylusState* Find(CVTLBackbone& backbone, uint64_t id)
    {
        CVTLBackbone::SStylusStateRequest request{id, nullptr};
        EXPECT_EQ(backbone.ProcessData(msgFindStylusState, nullptr, Addr(&request), 0), 0);
        return request.m_pState;
    }
    void Colour(CVTLBackbone& backbone, uint32_t pixel)
    {
        // Starts from a copy of the present colour state, because the message carries the whole of
        // it; the fields besides the main colour stay as they were.
        CColourHi state = backbone.m_sColourState;
        state.m_colMain.SetPixel(CPixel(pixel));
        ASSERT_EQ(backbone.ProcessData(msgColourState, nullptr, Addr(&state), 1), 0);
    }
};
} // namespace

TEST_F(CStylusTest, ANewStylusGetsAnEnabledEmptyStateAndRestoresNothing)
{
    auto backbone = Ready();
    Switch(*backbone, 0x802);
    ASSERT_EQ(backbone->m_aStylusStates.size(), 1u);
    CStylusState* state = Find(*backbone, 0x802);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_fEnabled, 1);
    EXPECT_EQ(state->m_nToolType, 0u);
    EXPECT_EQ(m_UI.CountOf(msgNewStylus), 1);

    // The same stylus again changes nothing.
    m_UI.m_aRequests.clear();
    Switch(*backbone, 0x802);
    EXPECT_TRUE(m_UI.m_aRequests.empty());
    EXPECT_EQ(backbone->m_aStylusStates.size(), 1u);

    // Its state was empty, so the tool in use stays when it comes back.
    Switch(*backbone, 0);
    // A different tool is taken up while no stylus is in use. The state's tool type is then set
    // back to 0, which marks it as empty, so 4905 still being in hand afterwards shows that
    // nothing was restored.
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4905, 1), 0);
    state->m_nToolType = 0;
    Switch(*backbone, 0x802);
    EXPECT_EQ(backbone->m_pCurrentTool->Type(), 4905);
    EXPECT_EQ(m_UI.CountOf(msgToolSettingsLoaded), 0);
}

TEST_F(CStylusTest, EachStylusBringsBackItsToolColourAndSettings)
{
    auto backbone = Ready();
    Switch(*backbone, 1);
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4901, 1), 0);
    backbone->m_pCurrentTool->SetToolSize(0.25f);
    Colour(*backbone, 0xFF102030);
    Switch(*backbone, 2); // stylus 1 is stored as it goes
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4905, 1), 0);
    Colour(*backbone, 0xFF405060);
    // Changes the pencil's size behind stylus 1's back. The 0.25 expected below can then come only
    // from the stored settings, not from a tool object that nobody touched.
    backbone->GetTool(4901, 0)->SetToolSize(0.75f);

    Switch(*backbone, 1);
    EXPECT_EQ(backbone->m_pCurrentTool->Type(), 4901);
    EXPECT_FLOAT_EQ(backbone->m_pCurrentTool->ToolSize(), 0.25f);
    EXPECT_EQ(backbone->m_sColourState.m_colMain.Pixel().Value(), 0xFF102030u);
    // Stylus 2 was stored in its turn when stylus 1 came back.
    EXPECT_EQ(Find(*backbone, 2)->m_nToolType, 4905u);

    // Per-stylus settings off: nothing switches and no stylus is in use.
    int32_t off = 0;
    ASSERT_EQ(backbone->ProcessData(msgPerStylusSettings, nullptr, Addr(&off), 1), 0);
    EXPECT_EQ(backbone->m_nCurrentStylusID, 0u);
    // The call still succeeds, but 4901 stays in hand although stylus 2's state holds 4905.
    Switch(*backbone, 2);
    EXPECT_EQ(backbone->m_pCurrentTool->Type(), 4901);
}

namespace
{
// An interface whose tool commands are the tool types plus a step, and whose
// preset manager remembers one preset for the pencil's command alone.
class CPresetInterface : public CQK3UIManagerFace
{
public:
    long EndToolTip(long, long) override { return 0; }
    CWidget* ControlRoot() override { return nullptr; }
    CQK3ReferenceManagerFace* ReferenceManager() override { return nullptr; }
    long ExecuteCommand(long, int64_t, gCCmdTarget*, long) override { return 0; }
    // The step keeps tool types and commands apart: 4901 becomes 5901, and a preset looked up by
    // the bare type would find nothing. Type 4905 has no command and gives -1.
    long GetToolCommandFromToolID(long type) override { return type == 4905 ? -1 : type + 1000; }
    gCString SelectedToolPreset(long command) override
    {
        return command == 4901 + 1000 ? gCString(u"/presets/Pencil/Hard.preset") : gCString();
    }
};
} // namespace

// A stylus keeps the name of the preset its settings came from, as the
// tool's preset collection remembers it; none for a tool without one.
TEST_F(CStylusTest, AStoredStateNamesThePresetInUse)
{
    auto backbone = Ready();
    CPresetInterface ui;
    CScopedUIModule scoped(&ui);
    Switch(*backbone, 1);
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4901, 1), 0);
    Switch(*backbone, 2);
    EXPECT_EQ(Find(*backbone, 1)->m_csPresetName, gCString(u"/presets/Pencil/Hard.preset"));
    // Two ways of having no preset: 4900 has command 5900, for which none is remembered, and 4905
    // has no command.
    for (const long type : {4900L, 4905L})
    {
        ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, type, 1), 0);
        // Writes to stylus 1 while stylus 2 is in use. The pencil's preset name from before must
        // be replaced by an empty one, not left standing.
        ASSERT_EQ(backbone->AssignSettingsToStylus(1), 0);
        EXPECT_TRUE(Find(*backbone, 1)->m_csPresetName.IsEmpty()) << type;
    }
}

TEST_F(CStylusTest, ALockedStateKeepsItsSettings)
{
    auto backbone = Ready();
    Switch(*backbone, 7);
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4902, 1), 0);
    // Stores the tool in the state while stylus 7 is still in use; the lock set afterwards then
    // has something to keep.
    ASSERT_EQ(backbone->ProcessData(msgAssignToStylus, nullptr, 7, 1), 0);
    CStylusState* state = Find(*backbone, 7);
    ASSERT_EQ(state->m_nToolType, 4902u);
    state->m_fLocked = 1;
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4914, 1), 0);
    Colour(*backbone, 0xFF000000);
    Switch(*backbone, 8);
    EXPECT_EQ(state->m_nToolType, 4902u);
    // The test set no colour before the assignment, so this is the one the backbone held at that
    // moment. The black chosen after the lock must not reach the state.
    EXPECT_EQ(state->m_sColourState.m_colMain.Pixel().Value(), 0xFFC6FF00u);

    // Clearing and removing.
    ASSERT_EQ(backbone->ProcessData(msgClearStylusSettings, nullptr, 7, 1), 0);
    // The lock guards against storing, not against clearing: the state is still locked here and is
    // emptied all the same.
    EXPECT_EQ(state->m_nToolType, 0u);
    ASSERT_EQ(backbone->ProcessData(msgRemoveStylus, nullptr, 8, 1), 0);
    // Stylus 8 was the one in use, so removing it leaves none in use, and stylus 7's state is the
    // one that remains.
    EXPECT_EQ(backbone->m_nCurrentStylusID, 0u);
    EXPECT_EQ(backbone->m_aStylusStates.size(), 1u);
}

TEST_F(CStylusTest, FingerWheelValuesAreHeldBackFor21Milliseconds)
{
    g_wheel.clear();
    // Must be in place before Ready(), so that the backbone started there gets this symmetry
    // manager.
    CVTLBackbone::m_sMakers.m_pfnSymmetryManager = []() -> CPaintSymmetryManagerFace*
    { return new CWheelSymmetry; };
    auto backbone = Ready();
    // A wheel that never moved drives nothing.
    for (int k = 0; k < 3; ++k)
    {
        m_Clock.AdvanceMilliSeconds(30);
        ASSERT_EQ(backbone->Heartbeat(), 0);
    }
    EXPECT_TRUE(g_wheel.empty());
    // Every 5 ms a new value, 0.01 apart, for 90 ms.
    for (int k = 0; k <= 18; ++k)
    {
        ASSERT_EQ(backbone->StylusFingerWheelChanged(0.01f * float(k)), 0);
        m_Clock.AdvanceMilliSeconds(5);
    }
    ASSERT_FALSE(g_wheel.empty());
    // Values come in steps of 5 ms, so the gaps are multiples of 5 and the shortest that satisfies
    // the 21 ms is 25.
    for (size_t k = 1; k < g_wheel.size(); ++k)
        EXPECT_GE(g_wheel[k].second - g_wheel[k - 1].second, 21u) << k;
    // The same float multiplication as in the loop's last step, k = 18, so the exact comparisons
    // hold without a tolerance.
    const float last = 0.01f * 18.0f;
    EXPECT_NE(g_wheel.back().first, last);
    // The last value comes with a later heartbeat.
    m_Clock.AdvanceMilliSeconds(25);
    ASSERT_EQ(backbone->Heartbeat(), 0);
    EXPECT_EQ(g_wheel.back().first, last);
    const size_t applied = g_wheel.size();
    m_Clock.AdvanceMilliSeconds(25);
    ASSERT_EQ(backbone->Heartbeat(), 0);
    EXPECT_EQ(g_wheel.size(), applied); // the same value again is ignored
}

// With no stylus seen, the write succeeds and leaves the stream empty, without even a container
// header.
TEST_F(CStylusTest, NoStatesWriteNoContainer)
{
    auto backbone = Ready();
    gCMemFile out;
    ASSERT_EQ(backbone->PersistStylusSettings(&out), 0);
    EXPECT_EQ(out.GetSize(), 0u);
}

TEST_F(CStylusTest, TheStoredFormRoundTrips)
{
    auto backbone = Ready();
    Switch(*backbone, 0x802);
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4916, 1), 0);
    Colour(*backbone, 0xFF336699);
    float metallic = 0.375f;
    ASSERT_EQ(backbone->ProcessData(msgSetCurrentMetallicity, nullptr, Addr(&metallic), 1), 0);
    Switch(*backbone, 0x904);
    CStylusState* first = Find(*backbone, 0x802);
    first->m_csName = u"Broad pen";
    // Locked only after the switch to 0x904 has stored the settings; a lock set earlier would have
    // kept them out of the state.
    first->m_fLocked = 1;
    // New states are enabled, so a 0 read back must have come from the stream.
    Find(*backbone, 0x904)->m_fEnabled = 0;

    gCMemFile out;
    ASSERT_EQ(backbone->PersistStylusSettings(&out), 0);
    // Writing the states also leaves no stylus in use.
    EXPECT_EQ(backbone->m_nCurrentStylusID, 0u);
    const std::vector<uint8_t> bytes = Bytes(out);
    int32_t tag = 0;
    std::memcpy(&tag, bytes.data(), 4);
    EXPECT_EQ(uint32_t(tag), 0xFF004501u);

    // The container's payload holds the states.
    auto reader = Started(false);
    // The reader expects the container's payload without its header, hence the 12 bytes skipped.
    SStream in(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
    m_UI.m_aRequests.clear();
    ASSERT_EQ(reader->ReadPersistedStylusSettings(in.m_pFile.get(), 1), 0);
    EXPECT_EQ(m_UI.CountOf(msgStylusStatesLoaded), 1);
    ASSERT_EQ(reader->m_aStylusStates.size(), 2u);
    const CStylusState& a = *reader->m_aStylusStates[0];
    EXPECT_EQ(a.m_nStylusID, 0x802u);
    EXPECT_EQ(a.m_nToolType, 4916u);
    EXPECT_EQ(a.m_fLocked, 1);
    EXPECT_EQ(a.m_fEnabled, 1);
    EXPECT_EQ(a.m_csName, gCString(u"Broad pen"));
    EXPECT_EQ(a.m_sColourState.m_colMain.Pixel().Value(), 0xFF336699u);
    EXPECT_FLOAT_EQ(a.m_sColourState.m_rMetallic, 0.375f);
    EXPECT_EQ(Bytes(const_cast<gCMemFile&>(a.m_mfToolData)), Bytes(first->m_mfToolData));
    // Without this, two empty streams would pass the comparison above.
    EXPECT_GT(a.m_mfToolData.GetSize(), 0u);
    EXPECT_EQ(reader->m_aStylusStates[1]->m_fEnabled, 0);

    // Written again, the states give the same bytes.
    gCMemFile again;
    reader->m_pCurrentTool = nullptr;
    ASSERT_EQ(reader->PersistStylusSettings(&again), 0);
    EXPECT_EQ(Bytes(again), bytes);
}

// Values outside the range go to the nearer end, and NaN becomes 0. NaN needs care of its own,
// since its comparisons are false and a plain clamp would let it through.
TEST_F(CStylusTest, MetallicIsHeldToZeroAndOne)
{
    for (const auto& [stored, read] :
         {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {NAN, 0.0f}})
    {
        std::vector<uint8_t> bytes;
        Record(bytes, CStylusState::kTagMetallic, 4, &stored, 4);
        SStream in(bytes);
        CStylusState state;
        ASSERT_EQ(state.InitialiseFromStream(in.m_pFile.get()), 0);
        EXPECT_EQ(state.m_sColourState.m_rMetallic, read) << stored;
    }
}

TEST_F(CStylusTest, ARecordCutShortOrTooLongIsRefusedBeforeAnythingIsMade)
{
    const uint64_t id = 5;
    const float value = 0.25f;
    struct SCase
    {
        const char* name;
        std::vector<uint8_t> bytes;
        long code;
    };
    std::vector<uint8_t> good;
    Record(good, CStylusState::kTagStylusID, 8, &id, 8);
    auto with = [&](auto add)
    {
        std::vector<uint8_t> bytes = good;
        add(bytes);
        return bytes;
    };
    // Lengths have to be checked against what is left in the stream: 40 is claimed where 4 bytes
    // follow, and 2 to the power 40 must be refused before memory is taken for it. Pictures have
    // their own codes, 16 when the bytes run out and 24 when they are there but form no picture.
    // An unknown tag with a sound length is no error.
    const SCase cases[] = {
        {"header cut short",
         with(
             [](auto& b) {
                 b.insert(b.end(), {10, 0, 0, 0, 4});
             }),
         2},
        {"length past the end",
         with([&](auto& b) { Record(b, CStylusState::kTagMetallic, 40, &value, 4); }), 2},
        {"huge tool data",
         with([&](auto& b) { Record(b, CStylusState::kTagToolData, int64_t(1) << 40, &value, 4); }),
         2},
        {"negative length",
         with([&](auto& b) { Record(b, CStylusState::kTagName, -1, &value, 4); }), 2},
        {"picture past the end",
         with([&](auto& b) { Record(b, CStylusState::kTagImage, 9, &value, 4); }), 16},
        {"picture that is none",
         with([&](auto& b) { Record(b, CStylusState::kTagImage, 4, &value, 4); }), 24},
        {"unknown tag skipped", with([&](auto& b) { Record(b, 77, 4, &value, 4); }), 0},
    };
    for (const SCase& c : cases)
    {
        SStream in(c.bytes);
        CStylusState state;
        EXPECT_EQ(state.InitialiseFromStream(in.m_pFile.get()), c.code) << c.name;
        // The good record stands first in each case, so its id must survive the failure that
        // follows.
        EXPECT_EQ(state.m_nStylusID, 5u) << c.name;
        EXPECT_EQ(state.m_pImage, nullptr) << c.name;
    }
}

TEST_F(CStylusTest, ATruncatedContainerKeepsTheStatesBeforeTheCut)
{
    auto backbone = Ready();
    for (uint64_t id : {11, 12, 13})
        Switch(*backbone, id);
    gCMemFile out;
    ASSERT_EQ(backbone->PersistStylusSettings(&out), 0);
    const std::vector<uint8_t> bytes = Bytes(out);
    const std::vector<uint8_t> payload(bytes.begin() + 12, bytes.end());
    // The offset where the third state begins, which holds because the three states take the same
    // space: with 600 bytes of payload it would be 400. A difference such as a name on one stylus
    // would shift it.
    const size_t third = payload.size() - payload.size() / 3;
    auto reader = Started(false);
    // Cut inside the third state's record header, inside its records, and
    // one byte short of its end; then a third record with a state that
    // cannot be read.
    for (size_t cut : {third + 5, third + 30, payload.size() - 1})
    {
        SStream in(std::vector<uint8_t>(payload.begin(), payload.begin() + long(cut)));
        // A cut is no error for the container, which still returns 0. The same reader is used for
        // each cut and stays at two states, so a read replaces the list and does not add to it.
        ASSERT_EQ(reader->ReadPersistedStylusSettings(in.m_pFile.get(), 0), 0);
        ASSERT_EQ(reader->m_aStylusStates.size(), 2u) << cut;
        EXPECT_EQ(reader->m_aStylusStates[1]->m_nStylusID, 12u);
    }
    std::vector<uint8_t> broken(payload.begin(), payload.begin() + long(third));
    const uint8_t bad[] = {9, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    // The outer record is whole and its length is right; what fails is the state inside it, which
    // is dropped while the two before it stay.
    Record(broken, int32_t(0xFF004502u), sizeof bad, bad, sizeof bad);
    SStream in(broken);
    ASSERT_EQ(reader->ReadPersistedStylusSettings(in.m_pFile.get(), 0), 0);
    EXPECT_EQ(reader->m_aStylusStates.size(), 2u);
}

TEST_F(CStylusTest, TheStylusKindNamesComeFromTheStringTable)
{
    AddString(0xB2D060EA, u"Pen");
    AddString(0xB2D060EB, u"Airbrush");
    AddString(0xB2D060EC, u"Eraser");
    AddString(0xB2D060ED, u"Other");
    CStylusState state;
    // The first id has further bits set above 0x802 and still counts as a pen, so the kind is read
    // from the low part of the id.
    for (const auto& [id, name] : {std::pair{uint64_t(0x123456780802), "Pen"},
                                   {uint64_t(0x902), "Airbrush"},
                                   {uint64_t(0x80C), "Eraser"},
                                   {uint64_t(0x806), "Other"}})
    {
        state.m_nStylusID = id;
        // Made a std::string so that the text is compared, not the pointers.
        EXPECT_EQ(std::string(state.GetStylusTypeName().Ascii()), name) << std::hex << id;
    }
}
