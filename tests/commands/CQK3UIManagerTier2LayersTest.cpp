// Tier 2's layer commands: the request each sends with its layer or the
// caller's record, what it records, the group and merge commands that do
// nothing where there is nothing to do, and the layer prompts.
#include <functional>
#include <memory>

#include "CFakePane.h"
#include "CQK3StringPromptSetup.h"
#include "CQK4ToolboxFace.h"
#include "TierCommandTestSupport.h"

using namespace tiertest;

namespace
{
// Where a command's request goes and what it carries.
enum class EWhere
{
    kBackbone,
    kInterface,
};
enum class EData
{
    // The request's data pointer is the tier manager itself, `m_Tiers`.
    kManager,
    // The request's data pointer is the command target handed to `Tier2` as its third argument.
    kTarget,
};
} // namespace

// Every row runs with layer 3 and the same target, so the rows differ only in the module asked,
// the message, the data pointer and what is recorded. The layer travels as the request's value and
// the flag is 1 throughout.
TEST_F(CTierTest, EachLayerCommandSendsItsLayerAndRecordsIt)
{
    struct SRow
    {
        uint32_t command;
        EWhere where;
        uint32_t message;
        EData data;
        const char* recorded; // "" for nothing
    } const rows[] = {
        {0xB2DFA16A, EWhere::kBackbone, msgTransformLayer, EData::kTarget, ""},
        {0xB2DFA16D, EWhere::kInterface, msgRevealLayer, EData::kTarget,
         "CID_RevealSpecificLayer int32 3"},
        {0xB2DFA16E, EWhere::kBackbone, msgDeleteLayer, EData::kManager,
         "CID_DeleteSpecificLayer int32 3"},
        {0xB2DFA16F, EWhere::kBackbone, msgClearLayerCommand, EData::kManager,
         "CID_ClearSpecificLayer int32 3"},
        {0xB2DFA174, EWhere::kBackbone, msgMergeGroup, EData::kManager,
         "CID_MergeSpecificGroup int32 3"},
        {0xB2DFA17D, EWhere::kBackbone, msgConvertLayerToPaint, EData::kManager,
         "CID_RasteriseSpecificLayer int32 3"},
    };
    gCCmdTarget asker;
    for (const SRow& row : rows)
    {
        // Requests and records must start empty for each row, because the checks below expect
        // exactly one request and compare the whole record list.
        Forget();
        EXPECT_EQ(Tier2(row.command, 3, &asker), 0) << std::hex << row.command;
        // Requests from either module are brought into one shape here, so a single set of checks
        // serves both kinds of row.
        std::vector<CRecordingModule::CRequest> sent;
        if (row.where == EWhere::kInterface)
            sent = m_Interface.m_aRequests;
        else
            for (const auto& r : m_Backbone.m_aRequests)
                sent.push_back({r.m_nId, r.m_pData, r.m_nValue, r.m_nFlag});
        ASSERT_EQ(sent.size(), 1u) << std::hex << row.command;
        EXPECT_EQ(sent[0].m_nId, row.message) << std::hex << row.command;
        // The two arms of the conditional have different pointer types; casting the first to
        // `const void*` gives them a common type to compare with the request's data.
        EXPECT_EQ(sent[0].m_pData,
                  row.data == EData::kTarget ? static_cast<const void*>(&asker) : &m_Tiers)
            << std::hex << row.command;
        EXPECT_EQ(sent[0].m_nValue, 3) << std::hex << row.command;
        EXPECT_EQ(sent[0].m_nFlag, 1) << std::hex << row.command;
        // An empty string becomes an empty list, so such a row demands that nothing at all was
        // recorded, not that an empty entry was.
        const std::vector<std::string> expected =
            *row.recorded ? std::vector<std::string>{row.recorded} : std::vector<std::string>{};
        EXPECT_EQ(Recorded(), expected) << std::hex << row.command;
    }
}

// These commands get a bare layer index and build the layer record themselves. Merging down puts
// the layer below in the record's value, and copying puts the layer above there, while the command
// is recorded with the index it was given.
TEST_F(CTierTest, TheLayerCommandsThatBuildARecordSendItFilled)
{
    struct SRow
    {
        uint32_t command;
        int32_t layer;
        uint32_t message;
        int32_t recordLayer;
        // The second layer of the operation, derived from the first: merging 3 down gives 2,
        // merging 1 down gives 0, the lowest layer, and copying 3 gives 4.
        int64_t recordValue;
        const char* recorded;
    } const rows[] = {
        {0xB2DFA173, 3, msgMergeLayerDown, 3, 2, "CID_MergeSpecificLayerDown int32 3"},
        {0xB2DFA173, 1, msgMergeLayerDown, 1, 0, "CID_MergeSpecificLayerDown int32 1"},
        {0xB2DFA175, 3, msgCopyLayer, 3, 4, "CID_DuplicateSpecificLayer int32 3"},
    };
    for (const SRow& row : rows)
    {
        Forget();
        EXPECT_EQ(Tier2(row.command, row.layer), 0);
        // This has to stop the test on failure, since the next line indexes the first request of
        // the list.
        ASSERT_EQ(m_Backbone.CountOf(row.message), 1) << std::hex << row.command;
        EXPECT_EQ(m_Backbone.RequestsOf(row.message)[0].m_pData, &m_Tiers);
        const SLayerProp sent = m_Stack.RecordOf(row.message);
        EXPECT_EQ(sent.m_nLayer, row.recordLayer) << std::hex << row.command;
        EXPECT_EQ(sent.m_nUID, 0u);
        EXPECT_EQ(sent.m_nValue, row.recordValue) << std::hex << row.command;
        EXPECT_EQ(Recorded(), std::vector<std::string>{row.recorded});
    }

    // A stencil from layer 5, made for the target; the stencil made comes
    // back in the record.
    Forget();
    // Unlike the rows above, which pass no target and expect the manager as data, the stencil
    // request must carry this target.
    gCCmdTarget asker;
    EXPECT_EQ(Tier2(0xB2DFA172, 5, &asker), 0);
    ASSERT_EQ(m_Backbone.CountOf(msgMakeFrisketFromLayer), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgMakeFrisketFromLayer)[0].m_pData, &asker);
    EXPECT_EQ(m_Stack.RecordOf(msgMakeFrisketFromLayer).m_nLayer, 5);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"CID_CreateStencilFromSpecificLayer int32 5"});

    // Selecting sends the address of the index as the stack reads it.
    Forget();
    // The current layer starts at 0, so selecting 6 asks for a real change of layer.
    m_Stack.m_nCurrentLayer = 0;
    EXPECT_EQ(Tier2(0xB2DFA178, 6), 0);
    const auto selected = m_Backbone.RequestsOf(msgSetActiveLayer);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].m_nFlag, 1);
    EXPECT_EQ(m_Stack.RecordOf(msgSetActiveLayer).m_nLayer, 6); // a long 6: its low word first
    EXPECT_EQ(Recorded(), std::vector<std::string>{"CID_SelectSpecificLayer int32 6"});
}

// Here the command's argument is the address of a record the caller filled. The same address must
// arrive as the request's value, so the record is passed on rather than rebuilt; 0xB2DFA176 sends
// the same `msgCopyLayer` as 0xB2DFA175 but leaves both layers to the caller.
TEST_F(CTierTest, TheLayerCommandsThatTakeTheCallersRecordPassItOnAndRecordItsFields)
{
    struct SRow
    {
        uint32_t command;
        uint32_t message;
        bool real; // the record's value is a real flag, recorded with the layer
        const char* recorded;
    } const rows[] = {
        {0xB2DFA176, msgCopyLayer, false, "CID_DuplicateLayerWithLayerOp LayerTwoOp 4, 7"},
        {0xB2DFA17E, msgLayerBlendMode, false, "CID_SetSpecificLayerBlend LayerTwoOp 4, 7"},
        {0xB2DFA17F, msgLayerBumpBlendMode, false, "CID_SetSpecificLayerBumpBlend LayerTwoOp 4, 7"},
        {0xB2DFA180, msgMoveLayer, false, "CID_MoveSpecificLayer LayerTwoOp 4, 7"},
        {0xB2DFA17B, msgLayerVisibility, true, "CID_ToggleSpecificLayerVisible LayerProp 4, 1"},
        {0xB2DFA17C, msgLayerLock, true, "CID_ToggleSpecificLayerLocked LayerProp 4, 1"},
        {0xB2DFA181, msgLayerPaintLock, true, "CID_SetSpecificLayerPaintLocked LayerProp 4, 1"},
        {0xB2DFA182, msgLayerPositionLock, true, "CID_SetSpecificLayerPosLocked LayerProp 4, 1"},
        {0xB2DFA183, msgLayerLockAll, true, "CID_SetSpecificLayerLockAll LayerProp 4, 1"},
    };
    for (const SRow& row : rows)
    {
        Forget();
        SLayerProp record;
        record.m_nLayer = 4;
        // The flag rows store 1.0 as a real and expect it recorded as "LayerProp 4, 1"; the others
        // store the integer 7 and expect "LayerTwoOp 4, 7".
        if (row.real)
            record.SetRealValue(1.0f);
        else
            record.m_nValue = 7;
        EXPECT_EQ(Tier2(row.command, Address(&record)), 0) << std::hex << row.command;
        // The full list is taken rather than a count of one message, so an extra request of
        // another kind would fail the row too.
        const auto sent = BackboneSent();
        ASSERT_EQ(sent.size(), 1u) << std::hex << row.command;
        EXPECT_EQ(sent[0].m_nId, row.message) << std::hex << row.command;
        EXPECT_EQ(sent[0].m_pData, &m_Tiers);
        EXPECT_EQ(sent[0].m_nValue, Address(&record)) << std::hex << row.command;
        EXPECT_EQ(Recorded(), std::vector<std::string>{row.recorded});
    }
}

TEST_F(CTierTest, GroupCommandsActOnlyOnAGroupOrTheGroupHoldingTheLayer)
{
    struct SRow
    {
        const char* what;
        uint32_t command;
        // What the stack answers for the layer's type: 0 is a paint layer, 1 an open group, 2 a
        // closed group, and -1 stands for a query nobody answered.
        int32_t layerType;
        // The group holding the layer, or -1 for none. Index 0 is a valid group, as the row with
        // parent 0 shows, so only a negative value may mean "no group".
        int32_t parent;
        int32_t group; // -1: nothing sent, nothing recorded
        // The state sent with the group: 1 opens it, 2 closes it. Toggling therefore sends 1 for a
        // layer of type 2 and 2 for a layer of type 1.
        int64_t state;
    } const rows[] = {
        {"a closed group opens", 0xB2DFA16C, 2, -1, 5, 1},
        {"an open group closes", 0xB2DFA16C, 1, 3, 5, 2},
        {"a paint layer is no group", 0xB2DFA16C, 0, 3, -1, 0},
        {"an unanswered query is no group", 0xB2DFA16C, -1, -1, -1, 0},
        {"the holding group closes", 0xB2DFA16B, 0, 3, 3, 2},
        {"a group's own holder closes", 0xB2DFA16B, 1, 0, 0, 2},
        {"a layer in no group", 0xB2DFA16B, 0, -1, -1, 0},
    };
    for (const SRow& row : rows)
    {
        Forget();
        m_Stack.m_nLayerType = row.layerType;
        m_Stack.m_nGroupParent = row.parent;
        EXPECT_EQ(Tier2(row.command, 5), 0) << row.what;
        // The properties are queried once in every row, even where nothing follows, because the
        // answer decides whether there is a group to act on. The query goes out with flag 0.
        ASSERT_EQ(m_Backbone.CountOf(msgLayerGroupProperties), 1) << row.what;
        EXPECT_EQ(m_Backbone.RequestsOf(msgLayerGroupProperties)[0].m_nFlag, 0) << row.what;
        if (row.group < 0)
        {
            EXPECT_EQ(m_Backbone.CountOf(msgLayerGroupOpen), 0) << row.what;
            EXPECT_TRUE(Recorded().empty()) << row.what;
            continue;
        }
        ASSERT_EQ(m_Backbone.CountOf(msgLayerGroupOpen), 1) << row.what;
        const SLayerProp sent = m_Stack.RecordOf(msgLayerGroupOpen);
        EXPECT_EQ(sent.m_nLayer, row.group) << row.what;
        EXPECT_EQ(sent.m_nValue, row.state) << row.what;
        const std::string name = row.command == 0xB2DFA16C ? "CID_ToggleSpecificLayerGroupOpen"
                                                           : "CID_CloseSpecificLayerGroup";
        // The record keeps the layer the command was given, not the group it changed: closing the
        // holder of layer 5 sends group 3 but records 5.
        EXPECT_EQ(Recorded(), std::vector<std::string>{name + " int32 5"}) << row.what;
    }
}

// Layer 0 has nothing beneath it and negative indexes name no layer, so the command must stop
// before sending any request, and still answer 0.
TEST_F(CTierTest, MergingDownTheLowestLayerOrNoLayerDoesNothing)
{
    for (int64_t layer : {int64_t(0), int64_t(-1), int64_t(-7)})
    {
        Forget();
        EXPECT_EQ(Tier2(0xB2DFA173, layer), 0) << layer;
        EXPECT_TRUE(BackboneSent().empty()) << layer;
        EXPECT_TRUE(Recorded().empty()) << layer;
    }
}

TEST_F(CTierTest, AddingALayerToTheToolboxTakesTheCurrentLayerForMinusOne)
{
    struct CToolbox : gCCmdTarget, CQK4ToolboxFace
    {
        long HasContent() const override { return long(m_aLayers.size()); }
        long AddLayer(long layer) override
        {
            m_aLayers.push_back(layer);
            return 0;
        }
        std::vector<long> m_aLayers;
    };
    // Without a toolbox nothing is asked.
    EXPECT_EQ(Tier2(0xB2DFA184, -1), 0);
    EXPECT_TRUE(BackboneSent().empty());

    auto toolbox = std::make_unique<CToolbox>();
    // The plain pointer is taken before the move empties `toolbox`; it stays usable only as long
    // as the manager keeps the adopted object.
    CToolbox* kept = toolbox.get();
    m_Tiers.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(toolbox));
    m_Stack.m_nCurrentLayer = 2;
    EXPECT_EQ(Tier2(0xB2DFA184, -1), 0);
    EXPECT_EQ(Tier2(0xB2DFA184, 4), 0);
    EXPECT_EQ(kept->m_aLayers, (std::vector<long>{2, 4}));
    // One request across both calls: -1 has to be resolved to the current layer, 2, while 4
    // already names its layer.
    EXPECT_EQ(m_Backbone.CountOf(msgSetActiveLayer), 1);
}

TEST_F(CTierTest, ALayerExportThatFailsIsShownAtOnceAndTheCommandAnswersZero)
{
    m_App.Add(CQK3UIManager::kLayerExportFailedText, "export failed");
    for (uint32_t command : {0xB2DFA170u, 0xB2DFA171u})
    {
        Forget();
        // An answer of 0 from the export routine means success and shows nothing; 16 below stands
        // for a failure. The command answers 0 in both cases, so the message shown is the only
        // sign of the failure.
        m_Tiers.m_nAnswer = 0;
        EXPECT_EQ(Tier2(command, 2), 0);
        ASSERT_EQ(m_Tiers.m_aRoutines.size(), 1u);
        EXPECT_EQ(m_Tiers.m_aRoutines[0].m_sName,
                  command == 0xB2DFA170u ? "DoLayerExport" : "DoLayerExport channels");
        EXPECT_EQ(m_Tiers.m_aRoutines[0].m_nNumber, 2);
        EXPECT_TRUE(Shown().empty());

        Forget();
        m_Tiers.m_nAnswer = 16;
        EXPECT_EQ(Tier2(command, 2), 0);
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_NE(Shown()[0].find("export failed"), std::string::npos) << Shown()[0];
    }
}

TEST_F(CTierTest, TheOpacityAndNamePromptsAskWithTheLayersValueAndCarryTheirCommandAndLayer)
{
    // The maker must be registered before any prompt command runs, so that the prompt is built as
    // the test pane that fills `g_Prompt`.
    CQK3UIManagerFace::RegisterPanelMaker(101000, &MakePromptPane);
    m_App.Add(CQK3UIManager::kUnnamedLayerText, "Untitled");
    struct SRow
    {
        const char* what;
        uint32_t command;
        // The prompt shows it as a whole percentage. 0.625 is exact in binary and gives exactly
        // 62.5, so "63" tells rounding half away from zero apart from truncation or rounding to
        // even, which both give 62.
        float opacity;
        const char* name;
        int32_t title;
        const char* text;
        int32_t numeric;
        // The command that will apply the typed answer, carried by the prompt along with the
        // layer.
        int64_t applying;
    } const rows[] = {
        {"opacity rounds half away from zero", 0xB2DFA179, 0.625f, "", int32_t(0xB2D05F21), "63",
         CQK3StringPromptSetup::kWholeNumbers, 0xB2DFA063},
        {"opacity whole", 0xB2DFA179, 1.0f, "", int32_t(0xB2D05F21), "100",
         CQK3StringPromptSetup::kWholeNumbers, 0xB2DFA063},
        {"opacity none", 0xB2DFA179, 0.0f, "", int32_t(0xB2D05F21), "0",
         CQK3StringPromptSetup::kWholeNumbers, 0xB2DFA063},
        {"named layer", 0xB2DFA17A, 1.0f, "Sky", int32_t(0xB2D05F20), "Sky",
         CQK3StringPromptSetup::kAnyText, 0xB2DFA064},
        {"nameless layer", 0xB2DFA17A, 1.0f, "", int32_t(0xB2D05F20), "Untitled",
         CQK3StringPromptSetup::kAnyText, 0xB2DFA064},
    };
    for (const SRow& row : rows)
    {
        Forget();
        // A fresh state per row lets the check on `m_nShows` count this row's prompt alone.
        g_Prompt = {};
        m_Stack.m_rOpacity = row.opacity;
        m_Stack.m_csName = Text(row.name);
        EXPECT_EQ(Tier2(row.command, 4), 0) << row.what;
        ASSERT_EQ(g_Prompt.m_nShows, 1) << row.what;
        EXPECT_EQ(g_Prompt.m_nID, row.title) << row.what;
        EXPECT_EQ(g_Prompt.m_sText, row.text) << row.what;
        EXPECT_EQ(g_Prompt.m_nNumeric, row.numeric) << row.what;
        const gCPoint pointer = m_App.CursorLoc();
        EXPECT_EQ(g_Prompt.m_ptPosition.x, pointer.x);
        EXPECT_EQ(g_Prompt.m_ptPosition.y, pointer.y);
        // The pairs are compared in order: first the applying command under key 0xB2DFA1DA, then
        // layer 4 under 0xB2DFA1D5.
        EXPECT_EQ(g_Prompt.m_aCustom,
                  (std::vector<std::pair<int32_t, int64_t>>{{int32_t(0xB2DFA1DA), row.applying},
                                                            {int32_t(0xB2DFA1D5), 4}}))
            << row.what;
        // The answer comes back to the manager, which applies it.
        EXPECT_EQ(g_Prompt.m_pOwner, &m_Tiers) << row.what;
        // Asking changes nothing and records nothing.
        EXPECT_TRUE(Recorded().empty()) << row.what;
        EXPECT_TRUE(m_Stack.m_aSeen.empty()) << row.what;
    }
}
