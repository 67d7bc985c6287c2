// Tier 2 beyond the layers: the tools, the canvas, panels, the interface's
// settings and the symmetry; which commands answer what; and the refusal of
// a value that cannot be what the command reads.
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "CFakeCursorManager.h"
#include "CFakePane.h"
#include "CQK3SpotlightAnnotationEditorFace.h"
#include "CQK3ResourceCollection.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK4AddToCategorySetup.h"
#include "CQK4ToolboxFace.h"
#include "TierCommandTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

using namespace tiertest;

// Feeds raw command ids and a 64-bit value into the manager's Tier2 entry, then reads what fake
// collaborators kept: requests to the backbone and the interface, the recorded script lines and
// the alerts shown. The value is either a plain number or, through Address, a pointer to a
// variable of the test. Because those fakes accumulate, Forget runs between cases wherever a count
// must belong to the latest command. The kCommands table sorts ids by how they read the value and
// drives the sweeps over refusals and failures. Tests of panels, managers and the highlight editor
// first install a maker or a fake, then inspect the object the command reached.
TEST_F(CTierTest, ToolPressureIsSetWithinItsRangeAndRecordedAsAsked)
{
    // The sent pressure and the recorded one part ways on purpose: 1.7 is sent as 1.0 but recorded
    // as 1.7. NaN needs its own row because it compares false with both bounds, so an ordinary
    // clamp would let it through; here it must arrive as 0.
    struct SRow
    {
        float asked;
        float set;
        const char* recorded;
    } const rows[] = {
        {1.7f, 1.0f, "CID_SetSpecificToolPressure real 1.7"},
        {0.25f, 0.25f, "CID_SetSpecificToolPressure real 0.25"},
        {-0.5f, 0.0f, "CID_SetSpecificToolPressure real -0.5"},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, "CID_SetSpecificToolPressure real nan"},
    };
    for (const SRow& row : rows)
    {
        Forget();
        // The command reads a float through its address, so the value needs a variable that lives
        // until Tier2 returns.
        float asked = row.asked;
        EXPECT_EQ(Tier2(0xB2DFA187, Address(&asked)), 0);
        ASSERT_EQ(m_Backbone.CountOf(msgToolProperty), 1) << row.asked;
        // The setting record: the pressure setting, then its real.
        const SLayerProp sent = m_Stack.RecordOf(msgToolProperty);
        EXPECT_EQ(uint32_t(sent.m_nLayer), 0xB2D05E34u);
        // The real travels as raw bits in an integer field. For 0.25 the field holds 0x3E800000,
        // which a numeric conversion would read as 1048576000, hence the bit_cast.
        EXPECT_EQ(std::bit_cast<float>(sent.m_nUID), row.set) << row.asked;
        // The panes hear that the tool's settings changed.
        const auto told = m_Interface.RequestsOf(msgToolSettingsChanged);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].m_pData, nullptr);
        EXPECT_EQ(Recorded(), std::vector<std::string>{row.recorded});
    }
}

TEST_F(CTierTest, TheSymmetrySwitchesTakeTheCallersFlagOrToggleWithoutOne)
{
    // A row without an address passes 0, and its given value is ignored. The row that switches on
    // while now is already 1 shows that a caller's flag is taken as it is: a toggle would have
    // sent 0.
    struct SRow
    {
        const char* what;
        uint32_t command;
        uint32_t message;
        bool address;
        int32_t given;
        int32_t now;
        int32_t sent;
    } const rows[] = {
        {"state toggles on", 0xB2DFA1BD, msgSymmetryUse, false, 0, 0, 1},
        {"state toggles off", 0xB2DFA1BD, msgSymmetryUse, false, 0, 1, 0},
        {"state switched on", 0xB2DFA1BD, msgSymmetryUse, true, 1, 1, 1},
        {"state switched off", 0xB2DFA1BD, msgSymmetryUse, true, 0, 1, 0},
        {"drag toggles on", 0xB2DFA1C3, msgSymmetryAxisDrag, false, 0, 0, 1},
        {"drag switched on", 0xB2DFA1C3, msgSymmetryAxisDrag, true, 1, 0, 1},
    };
    for (const SRow& row : rows)
    {
        Forget();
        // Sets the state the stack reports before the command runs, since a toggle is worked out
        // from it: now 1 must lead to sent 0.
        m_Stack.m_nSymmetrySwitch = row.now;
        int32_t given = row.given;
        EXPECT_EQ(Tier2(row.command, row.address ? Address(&given) : 0), 0) << row.what;
        const auto requests = m_Backbone.RequestsOf(row.message);
        // A get only when there is no flag to take.
        ASSERT_EQ(requests.size(), row.address ? 1u : 2u) << row.what;
        // The set comes last in both cases. A toggle makes two requests, a get and then this set
        // with flag 1; a given flag makes the set alone.
        EXPECT_EQ(requests.back().m_nFlag, 1) << row.what;
        EXPECT_EQ(m_Stack.RecordOf(row.message).m_nLayer, row.sent) << row.what;
    }
}

TEST_F(CTierTest, TheGradientCollectionShowsWithoutTheCommandsValue)
{
    // A panel id without a maker cannot be shown, so both ids are registered before the commands
    // run. The cast gives the lambda the base pointer as its return type, which CFakePane* alone
    // would not.
    for (int32_t panel : {151010, 150250})
        CQK3UIManagerFace::RegisterPanelMaker(
            panel, [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    EXPECT_EQ(Tier2(0xB2DFA1BA, 77), 0); // the collection
    EXPECT_EQ(Tier2(0xB2DFA19D, 77), 0); // the gradient editor takes it
    // Each command made its own pane, and they stand in the order of the commands, so index 0 is
    // the collection and index 1 the editor.
    ASSERT_EQ(m_Tiers.PanelCount(), 2);
    const auto* collection = dynamic_cast<CFakePane*>(m_Tiers.GetPanelFromArray(0));
    const auto* editor = dynamic_cast<CFakePane*>(m_Tiers.GetPanelFromArray(1));
    ASSERT_TRUE(collection && editor);
    ASSERT_EQ(collection->m_aShows.size(), 1u);
    // The same 77 went to both commands. The collection's pane is shown with 0 instead, while the
    // editor's pane receives 77 unchanged.
    EXPECT_EQ(collection->m_aShows[0].second, 0);
    ASSERT_EQ(editor->m_aShows.size(), 1u);
    EXPECT_EQ(editor->m_aShows[0].second, 77);
}

TEST_F(CTierTest, TheIdsKeptFreeDoNothing)
{
    // Removing a reference, the update prompt, the id without a command,
    // the symmetry centre and the tier's end marker; and an id between
    // two commands that has none.
    for (uint32_t id :
         {0xB2DFA169u, 0xB2DFA19Au, 0xB2DFA1BEu, 0xB2DFA1C1u, 0xB2DFA1C5u, 0xB2DFA193u})
    {
        int32_t one = 1;
        // Zero, a small number and a valid address cover the ways a command may read its value, so
        // an id that began to act on one of them would leave a trace in the lists below.
        for (int64_t value : {int64_t(0), int64_t(1), Address(&one)})
        {
            Forget();
            EXPECT_EQ(Tier2(id, value), 0) << std::hex << id;
            EXPECT_TRUE(m_Backbone.m_aRequests.empty()) << std::hex << id;
            EXPECT_TRUE(m_Interface.m_aRequests.empty()) << std::hex << id;
            EXPECT_TRUE(Recorded().empty()) << std::hex << id;
            EXPECT_TRUE(m_Tiers.m_aRoutines.empty()) << std::hex << id;
            EXPECT_TRUE(Shown().empty()) << std::hex << id;
        }
    }
}

namespace
{
// How a command reads its value.
enum class EValue
{
    // Must fit in 32 signed bits; anything wider is answered with 6 and goes no further.
    kIndex,   // a number: a layer, a mode, a style
    // Null is answered with 6 before anything is sent or recorded.
    kAddress, // the address of a record or a number
    // Neither refusal sweep covers these, because zero can mean something here: 0xB2DFA1BD toggles
    // on a null address, and 0xB2DFA18A takes a pixel rather than a pointer.
    kAny,     // passed on, or an address that may be null
};

// Pairs an id with the way its value is read. The sweeps pick their cases by this, so a wrong kind
// either skips a command or expects the wrong refusal.
struct SCommand
{
    uint32_t id;
    EValue value;
};

// Every command of tier 2.
constexpr SCommand kCommands[] = {
    {0xB2DFA168, EValue::kAny},     {0xB2DFA169, EValue::kAny},     {0xB2DFA16A, EValue::kIndex},
    {0xB2DFA16B, EValue::kIndex},   {0xB2DFA16C, EValue::kIndex},   {0xB2DFA16D, EValue::kIndex},
    {0xB2DFA16E, EValue::kIndex},   {0xB2DFA16F, EValue::kIndex},   {0xB2DFA170, EValue::kIndex},
    {0xB2DFA171, EValue::kIndex},   {0xB2DFA172, EValue::kIndex},   {0xB2DFA173, EValue::kIndex},
    {0xB2DFA174, EValue::kIndex},   {0xB2DFA175, EValue::kIndex},   {0xB2DFA176, EValue::kAddress},
    {0xB2DFA177, EValue::kIndex},   {0xB2DFA178, EValue::kIndex},   {0xB2DFA179, EValue::kIndex},
    {0xB2DFA17A, EValue::kIndex},   {0xB2DFA17B, EValue::kAddress}, {0xB2DFA17C, EValue::kAddress},
    {0xB2DFA17D, EValue::kIndex},   {0xB2DFA17E, EValue::kAddress}, {0xB2DFA17F, EValue::kAddress},
    {0xB2DFA180, EValue::kAddress}, {0xB2DFA181, EValue::kAddress}, {0xB2DFA182, EValue::kAddress},
    {0xB2DFA183, EValue::kAddress}, {0xB2DFA184, EValue::kIndex},   {0xB2DFA185, EValue::kAny},
    {0xB2DFA186, EValue::kAddress}, {0xB2DFA187, EValue::kAddress}, {0xB2DFA188, EValue::kIndex},
    {0xB2DFA189, EValue::kAddress}, {0xB2DFA18A, EValue::kAny},     {0xB2DFA18B, EValue::kAddress},
    {0xB2DFA18C, EValue::kAny},     {0xB2DFA18D, EValue::kIndex},   {0xB2DFA18E, EValue::kAny},
    {0xB2DFA18F, EValue::kAny},     {0xB2DFA190, EValue::kAny},     {0xB2DFA191, EValue::kAny},
    {0xB2DFA192, EValue::kAddress}, {0xB2DFA194, EValue::kAny},     {0xB2DFA195, EValue::kAny},
    {0xB2DFA196, EValue::kAny},     {0xB2DFA197, EValue::kAny},     {0xB2DFA198, EValue::kAddress},
    {0xB2DFA199, EValue::kAddress}, {0xB2DFA19A, EValue::kAny},     {0xB2DFA19B, EValue::kAny},
    {0xB2DFA19C, EValue::kIndex},   {0xB2DFA19D, EValue::kAny},     {0xB2DFA19E, EValue::kAny},
    {0xB2DFA19F, EValue::kAny},     {0xB2DFA1A0, EValue::kIndex},   {0xB2DFA1A1, EValue::kAny},
    {0xB2DFA1A2, EValue::kAny},     {0xB2DFA1A3, EValue::kAddress}, {0xB2DFA1A4, EValue::kAddress},
    {0xB2DFA1A5, EValue::kAny},     {0xB2DFA1A6, EValue::kAddress}, {0xB2DFA1A7, EValue::kAddress},
    {0xB2DFA1A8, EValue::kAddress}, {0xB2DFA1A9, EValue::kIndex},   {0xB2DFA1AA, EValue::kAddress},
    {0xB2DFA1AB, EValue::kAddress}, {0xB2DFA1AC, EValue::kAny},     {0xB2DFA1AD, EValue::kAny},
    {0xB2DFA1AE, EValue::kAny},     {0xB2DFA1AF, EValue::kIndex},   {0xB2DFA1B0, EValue::kAddress},
    {0xB2DFA1B1, EValue::kAddress}, {0xB2DFA1B2, EValue::kIndex},   {0xB2DFA1B3, EValue::kAddress},
    {0xB2DFA1B4, EValue::kAddress}, {0xB2DFA1B5, EValue::kAny},     {0xB2DFA1B6, EValue::kAny},
    {0xB2DFA1B7, EValue::kAny},     {0xB2DFA1B8, EValue::kAny},     {0xB2DFA1B9, EValue::kAddress},
    {0xB2DFA1BA, EValue::kAny},     {0xB2DFA1BB, EValue::kAny},     {0xB2DFA1BC, EValue::kAny},
    {0xB2DFA1BD, EValue::kAny},     {0xB2DFA1BF, EValue::kAny},     {0xB2DFA1C0, EValue::kAny},
    {0xB2DFA1C1, EValue::kAny},     {0xB2DFA1C2, EValue::kAny},     {0xB2DFA1C3, EValue::kAny},
    {0xB2DFA1C4, EValue::kAny},
};

// A target that answers every request with a failure.
class CFailing : public gCCmdTarget
{
public:
    // Any non-zero answer would do as a failure; 9 matches what the stack, the routines and the
    // panes answer in the same sweep.
    long ProcessData(uint32_t, const void*, int64_t, long) override { return 9; }
};

// The pane is made without trouble and fails only when shown, which lets the sweep tell a failed
// show from a missing maker. The caller takes over the new pane.
CQK3PaneFace* MakeRefusingPane()
{
    auto* pane = new CFakePane;
    pane->m_nShowAnswer = 9;
    return pane;
}
} // namespace

TEST_F(CTierTest, OnlyTheSixCommandsThatAnswerWhatTheyRanAnswerAFailure)
{
    // Everything the commands reach fails: the stack, the interface, the
    // file routines, the panes as they show, the language's folder.
    m_Stack.m_nAnswer = 9;
    CFailing failing;
    // The interface keeps just the pointer, so the failing target must live through the whole
    // loop.
    m_Interface.m_pForward = &failing;
    m_Tiers.m_nAnswer = 9;
    for (int32_t panel : {140100, 151010, 151200, 151250, 124500})
        CQK3UIManagerFace::RegisterPanelMaker(panel, &MakeRefusingPane);
    // Ids are gathered and compared once at the end, so a mismatch shows the complete set that
    // failed instead of stopping at the first.
    std::set<uint32_t> failed;
    for (const SCommand& command : kCommands)
    {
        // Serves any command that reads through its value. The zeros read as flag 0, number 0 or a
        // null pointer, and the alignment suits records that hold 64-bit fields.
        alignas(8) uint8_t record[64] = {};
        // The swatch and the add-to-category request are given as constructed objects, since their
        // commands work with class members such as the swatch's name rather than with plain bytes.
        CQK3SwatchInfo swatch(1);
        const CQK4AddToCategorySetup request;
        // Index commands get 1, which passes the 32-bit check. The rest get an address, so no
        // command is turned away for a null value and a non-zero answer comes from further on.
        const int64_t value = command.id == 0xB2DFA1C4          ? Address(&swatch)
                              : command.id == 0xB2DFA19F        ? Address(&request)
                              : command.value == EValue::kIndex ? 1
                                                                : Address(record);
        if (Tier2(command.id, value) != 0)
            failed.insert(command.id);
    }
    // Transform, language, opening a file, the tint and the note editor;
    // the clear canvas answers its panel states, made by their library. An
    // add-to-category request without a collection is refused whatever the
    // panes would do.
    EXPECT_EQ(failed, (std::set<uint32_t>{0xB2DFA16A, 0xB2DFA188, 0xB2DFA18E, 0xB2DFA19F, 0xB2DFA1AE,
                                          0xB2DFA1B8}));
}

// The add-to-category dialog has nothing to offer without a collection: the
// command answers 24 and no dialog is made; with one the dialog shows with
// the request.
TEST_F(CTierTest, AnAddToCategoryRequestWithoutACollectionOpensNoDialog)
{
    // With a maker in place, a panel count of 0 below can be put down to the missing collection
    // and not to a dialog that could not be made.
    CQK3UIManagerFace::RegisterPanelMaker(150900, [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    CQK4AddToCategorySetup request;
    EXPECT_EQ(Tier2(0xB2DFA19F, Address(&request)), 24);
    // A null request gets the same 24 as one without a collection, not the 6 of the address
    // commands; the table therefore lists this id as kAny.
    EXPECT_EQ(Tier2(0xB2DFA19F, 0), 24);
    EXPECT_EQ(m_Tiers.PanelCount(), 0);

    CQK3ResourceCollection collection;
    request.m_pCollection = &collection;
    EXPECT_EQ(Tier2(0xB2DFA19F, Address(&request)), 0);
    ASSERT_EQ(m_Tiers.PanelCount(), 1);
    const auto* dialog = dynamic_cast<CFakePane*>(m_Tiers.GetPanelFromArray(0));
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->m_aShows.size(), 1u);
    // The dialog is shown with the caller's own request, not with a copy of it.
    EXPECT_EQ(dialog->m_aShows[0].second, Address(&request));
}

// A plain cast to 32 bits would turn 0x100000003 into 3, 2147483648 into -2147483648 and
// -2147483649 into 2147483647. A command could then act on a layer nobody named, so the whole
// 64-bit value has to be checked before it is narrowed.
TEST_F(CTierTest, AnIndexOutside32BitsIsRefusedNotWrappedIntoAnother)
{
    // Layer 3 in the low half, and just past either end.
    for (int64_t value : {int64_t(0x100000003), int64_t(std::numeric_limits<int32_t>::max()) + 1,
                          int64_t(std::numeric_limits<int32_t>::min()) - 1})
        for (const SCommand& command : kCommands)
        {
            if (command.value != EValue::kIndex)
                continue;
            Forget();
            EXPECT_EQ(Tier2(command.id, value), 6) << std::hex << command.id << " " << value;
            EXPECT_TRUE(m_Backbone.m_aRequests.empty()) << std::hex << command.id;
            EXPECT_TRUE(m_Interface.m_aRequests.empty()) << std::hex << command.id;
            EXPECT_TRUE(Recorded().empty()) << std::hex << command.id;
            EXPECT_TRUE(m_Tiers.m_aRoutines.empty()) << std::hex << command.id;
            EXPECT_TRUE(Shown().empty()) << std::hex << command.id;
        }
    // The ends themselves are indices.
    EXPECT_EQ(Tier2(0xB2DFA16E, std::numeric_limits<int32_t>::max()), 0);
    EXPECT_EQ(Tier2(0xB2DFA16E, std::numeric_limits<int32_t>::min()), 0);
}

TEST_F(CTierTest, ANullRecordIsRefusedBeforeAnythingIsSentOrRecorded)
{
    for (const SCommand& command : kCommands)
    {
        // Commands marked kAny are left out because a null address is a valid request for some of
        // them, such as hiding the symmetry controls.
        if (command.value != EValue::kAddress)
            continue;
        Forget();
        EXPECT_EQ(Tier2(command.id, 0), 6) << std::hex << command.id;
        EXPECT_TRUE(m_Backbone.m_aRequests.empty()) << std::hex << command.id;
        EXPECT_TRUE(m_Interface.m_aRequests.empty()) << std::hex << command.id;
        EXPECT_TRUE(Recorded().empty()) << std::hex << command.id;
        EXPECT_TRUE(Shown().empty()) << std::hex << command.id;
    }
}

TEST_F(CTierTest, TheSettingsCommandsSendTheCallersValueAndRecordIt)
{
    struct SRow
    {
        uint32_t command;
        uint32_t message;
        bool byAddress; // the caller's address is passed on
        const char* recorded;
    } const rows[] = {
        {0xB2DFA186, msgToolSize, true, "CID_SetSpecificToolSize real 0.5"},
        {0xB2DFA189, msgSetViewScale, true, "CID_CanvasSetZoomLevel real 0.5"},
        {0xB2DFA1AA, msgTracingOpacity, true, "CID_SetTraceOpacityValue real 0.5"},
    };
    for (const SRow& row : rows)
    {
        Forget();
        // One half has an exact binary form, so the recorded text is a plain 0.5 without rounding
        // digits.
        float half = 0.5f;
        EXPECT_EQ(Tier2(row.command, Address(&half)), 0);
        const auto sent = BackboneSent();
        ASSERT_EQ(sent.size(), 1u) << std::hex << row.command;
        EXPECT_EQ(sent[0].m_nId, row.message);
        // The request carries the caller's address, so the receiver reads the float while the
        // command is still running and the variable has to last that long.
        EXPECT_EQ(sent[0].m_nValue, Address(&half));
        EXPECT_EQ(Recorded(), std::vector<std::string>{row.recorded});
    }

    struct SFlagRow
    {
        uint32_t command;
        uint32_t message;
        // Tells whose address the request carries: the asker handed to Tier2, or the manager
        // itself.
        bool toTarget;
        // When true the flag is the request's value; otherwise it sits in the first field of a
        // record the request points at.
        bool byValue;
        const char* recorded; // "" for nothing
    } const flags[] = {
        {0xB2DFA18B, msgCanvasLighting, false, false, "CID_SetCanvasLightingState flag true"},
        {0xB2DFA1A3, msgRealBlending, false, false, "CID_SetRealBlendState flag true"},
        {0xB2DFA1A7, msgTracingAutoTrace, true, false, "CID_SetAutoTrace flag true"},
        {0xB2DFA1A8, msgTracingVisibility, true, true, "CID_SetTraceVisibility flag true"},
        {0xB2DFA1B3, msgTabletMouseMode, false, false, ""},
        {0xB2DFA1B4, msgInkServices, false, false, ""},
    };
    gCCmdTarget asker;
    for (const SFlagRow& row : flags)
    {
        Forget();
        // Five is neither 0 nor 1, so it shows where a flag is reduced. The script line says true
        // and the by-value request carries 1, but a record carries the 5 unchanged.
        int32_t on = 5;
        EXPECT_EQ(Tier2(row.command, Address(&on), &asker), 0);
        const auto sent = BackboneSent();
        ASSERT_EQ(sent.size(), 1u) << std::hex << row.command;
        EXPECT_EQ(sent[0].m_nId, row.message);
        EXPECT_EQ(sent[0].m_pData, row.toTarget ? static_cast<const void*>(&asker) : &m_Tiers);
        if (row.byValue)
            EXPECT_EQ(sent[0].m_nValue, 1);
        else
            EXPECT_EQ(m_Stack.RecordOf(row.message).m_nLayer, 5) << std::hex << row.command;
        // A row with no text expects an empty list, which differs from a list holding one empty
        // line.
        const std::vector<std::string> expected =
            *row.recorded ? std::vector<std::string>{row.recorded} : std::vector<std::string>{};
        EXPECT_EQ(Recorded(), expected) << std::hex << row.command;
    }
}

TEST_F(CTierTest, TheCanvasColourAndTintTakeThePixelInTheValuesLowHalf)
{
    // Of 0x77FF804020 the upper half, 0x77, is dropped and 0xFF804020 remains as the pixel. The
    // script line writes it with nine hex digits, hence the extra 0 after the x.
    EXPECT_EQ(Tier2(0xB2DFA18A, int64_t(0x77FF804020)), 0);
    const auto canvas = m_Backbone.RequestsOf(msgCanvasInfo);
    ASSERT_EQ(canvas.size(), 2u);
    // The canvas info is fetched with flag 0 before it is sent back with flag 1, so the order of
    // the two requests matters.
    EXPECT_EQ(canvas[0].m_nFlag, 0);
    EXPECT_EQ(canvas[1].m_nFlag, 1);
    EXPECT_EQ(canvas[1].m_nValue, -1); // the painting, not a layer
    EXPECT_EQ(Recorded(), std::vector<std::string>{"CID_SetCanvasColour Pixel 0x0FF804020"});

    Forget();
    // Unlike the canvas colour, the tint passes on the stack's answer. The line is recorded even
    // though that answer is a failure.
    m_Stack.m_nAnswer = 3;
    EXPECT_EQ(Tier2(0xB2DFA1AE, int64_t(0x11FF112233)), 3);
    EXPECT_EQ(uint32_t(m_Stack.RecordOf(msgPanelColour).m_nLayer), 0xFF112233u);
    EXPECT_EQ(Recorded(),
              std::vector<std::string>{"CID_StyleSetInterfaceTintWithCol Pixel 0x0FF112233"});
}

TEST_F(CTierTest, ToolSelectionRecordsTheTypeWithTheToolsName)
{
    // The tool's name is looked up under the tool's own number, so the text must be there before
    // the command records it.
    m_App.Add(4902, "Pastel");
    EXPECT_EQ(Tier2(0xB2DFA185, 4902), 0);
    ASSERT_EQ(m_Backbone.CountOf(msgSelectTool), 1);
    EXPECT_EQ(m_Backbone.RequestsOf(msgSelectTool)[0].m_nValue, 4902);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"CID_ToolSelect ToolID 4902 (Pastel)"});
}

TEST_F(CTierTest, APaintingSwatchIsAddedAndItsPaneToldTheNewId)
{
    // Keeps the arguments of AddSwatch for the test to compare; the other methods exist because
    // the interface demands them.
    struct CSwatches : gCCmdTarget, CQK3SwatchManagerFace
    {
        long SwatchCount(long) const override { return 0; }
        long AddSwatch(long local, CPixel colour, const gCString& name, long redraw,
                       int32_t* uid) override
        {
            m_nLocal = local;
            m_nColour = colour.Value();
            m_sName = Utf8(name);
            m_nRedraw = redraw;
            *uid = 41;
            // The id 41 is written even when the answer is a failure, so the last case proves that
            // the answer, not the id, decides whether the panes are told.
            return m_nAnswer;
        }
        long RemoveSwatch(long, long, long) override { return 0; }
        long LoadSwatchBlock(long, gCStream*, gCArray<CQK3SwatchInfo*>*) override { return 0; }
        long LoadSwatches(long, gCFRef*, long) override { return 0; }
        long SaveSwatches(long, gCFRef*) override { return 0; }
        long SaveSwatchesToCollection(long) override { return 0; }
        long GetFromCollectionForCommand(long, gCFRef*) override { return 0; }
        long SortBy(long, long, long, long) override { return 0; }
        // Starts at -1, a value the command does not pass, so that a call which never came can be
        // told from one with 0.
        long m_nLocal = -1;
        uint32_t m_nColour = 0;
        std::string m_sName;
        long m_nRedraw = 0;
        long m_nAnswer = 0;
    };
    CQK3SwatchInfo swatch(0);
    swatch.m_pxColour = CPixel(0xFF102030u);
    swatch.m_csName = Text("Moss");
    // Without a swatch manager nothing happens.
    EXPECT_EQ(Tier2(0xB2DFA1C4, Address(&swatch)), 0);
    EXPECT_TRUE(m_Interface.m_aRequests.empty());

    auto owned = std::make_unique<CSwatches>();
    // Ownership moves to the manager two lines down, so the plain pointer has to be taken before
    // the move.
    CSwatches* swatches = owned.get();
    m_Tiers.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::move(owned));
    // A null swatch is passed over with answer 0 even though a manager is present, and the -1
    // below confirms that AddSwatch was not reached.
    EXPECT_EQ(Tier2(0xB2DFA1C4, 0), 0);
    EXPECT_EQ(swatches->m_nLocal, -1);
    gCCmdTarget asker;
    EXPECT_EQ(Tier2(0xB2DFA1C4, Address(&swatch), &asker), 0);
    EXPECT_EQ(swatches->m_nLocal, 1);
    EXPECT_EQ(swatches->m_nColour, 0xFF102030u);
    EXPECT_EQ(swatches->m_sName, "Moss");
    const auto told = m_Interface.RequestsOf(msgLocalSwatchAdded);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].m_pData, &asker);
    EXPECT_EQ(told[0].m_nValue, 41);

    // A swatch that could not be added is no news.
    Forget();
    swatches->m_nAnswer = 5;
    // The manager's 5 is not passed on; the command still answers 0.
    EXPECT_EQ(Tier2(0xB2DFA1C4, Address(&swatch)), 0);
    EXPECT_TRUE(m_Interface.m_aRequests.empty());
}

TEST_F(CTierTest, TheScriptNoteEditorIsShownOrItsFailureToldOnce)
{
    m_App.Add(CQK3UIManagerFace::kPanelNotMadeText, "no such pane");
    // No maker: told, and the command answers 0.
    EXPECT_EQ(Tier2(0xB2DFA1B8, 12), 0);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("no such pane"), std::string::npos);

    Forget();
    CQK3UIManagerFace::RegisterPanelMaker(140100,
                                          [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    // The pane is created inside the command and cannot be reached beforehand, so the setup answer
    // is a static. It applies to later fake panes too until it is put back to 0 below.
    CFakePane::s_nSetupAnswer = 4;
    EXPECT_EQ(Tier2(0xB2DFA1B8, 12), 0);
    EXPECT_EQ(Shown().size(), 1u);
    // A pane whose setup failed is not kept, which leaves room for the next command to make a
    // fresh one.
    EXPECT_EQ(m_Tiers.PanelCount(), 0);

    Forget();
    CFakePane::s_nSetupAnswer = 0;
    EXPECT_EQ(Tier2(0xB2DFA1B8, 12), 0);
    EXPECT_TRUE(Shown().empty());
    ASSERT_EQ(m_Tiers.PanelCount(), 1);
    const auto* editor = dynamic_cast<CFakePane*>(m_Tiers.GetPanelFromArray(0));
    ASSERT_NE(editor, nullptr);
    // No asker was given to Tier2, so the manager itself becomes the pane's target.
    EXPECT_EQ(editor->m_pTarget, &m_Tiers);
    ASSERT_EQ(editor->m_aShows.size(), 1u);
}

// The texts the tier-2 commands show are in the English table the build
// writes.
TEST(Tier2TextsTest, TheBuiltEnglishTableHoldsTheTextsTheCommandsShow)
{
    gCFRef ref(Text(std::string(PIGMORA_BUILT_RESOURCES) + "/Languages/EN/Pigmora.gsf"));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    std::unique_ptr<gCStringTable> texts(gCStringTable::CreateFromRes(&file, 0));
    ASSERT_TRUE(texts);
    for (uint32_t id : {CQK3UIManager::kLayerExportFailedText, CQK3UIManager::kLayerNameTitleText,
                        CQK3UIManager::kLayerOpacityTitleText, CQK3UIManager::kUnnamedLayerText,
                        uint32_t(CQK3UIManagerFace::kPanelNotMadeText)})
    {
        const std::string text = Utf8(texts->GetString(id, 0));
        // Being non-empty is not enough: a text that begins with two percent signs is also counted
        // as missing.
        EXPECT_FALSE(text.empty() || text.starts_with("%%")) << std::hex << id;
    }
}

namespace
{
// Names the fake that should have received the request.
enum class EWhereTo
{
    kBackbone,
    kInterface,
};

// The two fakes keep requests in different types. Copying id, data, value and flag into the
// interface's type lets one variable hold either list; the order in the braces must follow that
// type's fields.
std::vector<CRecordingModule::CRequest> Plain(const std::vector<CFakeBackbone::CRequest>& requests)
{
    std::vector<CRecordingModule::CRequest> plain;
    for (const auto& r : requests)
        plain.push_back({r.m_nId, r.m_pData, r.m_nValue, r.m_nFlag});
    return plain;
}
} // namespace

TEST_F(CTierTest, TheCommandsThatPassTheirValueOnSendItAsItCame)
{
    struct SRow
    {
        uint32_t command;
        EWhereTo where;
        uint32_t message;
    } const rows[] = {
        {0xB2DFA1A1, EWhereTo::kBackbone, msgSetCurrentMetallicity},
        {0xB2DFA1A2, EWhereTo::kInterface, msgActivateCustomPickerFromImage},
        {0xB2DFA1AC, EWhereTo::kBackbone, msgRemoveFrisket},
        {0xB2DFA1BF, EWhereTo::kBackbone, msgSymmetryAngle},
        {0xB2DFA1C0, EWhereTo::kBackbone, msgSymmetrySegments},
    };
    for (const SRow& row : rows)
    {
        Forget();
        // The value needs more than 32 bits. Had it been narrowed on the way, 0x23456789 would
        // arrive instead.
        EXPECT_EQ(Tier2(row.command, int64_t(0x123456789)), 0);
        const auto sent =
            row.where == EWhereTo::kBackbone ? Plain(BackboneSent()) : m_Interface.m_aRequests;
        ASSERT_EQ(sent.size(), 1u) << std::hex << row.command;
        EXPECT_EQ(sent[0].m_nId, row.message) << std::hex << row.command;
        EXPECT_EQ(sent[0].m_pData, &m_Tiers);
        EXPECT_EQ(sent[0].m_nValue, int64_t(0x123456789));
        EXPECT_TRUE(Recorded().empty());
    }
}

TEST_F(CTierTest, ThePickerStyleAndSwatchModeAreKeptAndTheirPanesTold)
{
    EXPECT_EQ(Tier2(0xB2DFA1A0, 4), 0);
    EXPECT_EQ(m_Tiers.ColourPickerStyle(), 4);
    auto told = m_Interface.RequestsOf(msgColourPickerStyle);
    ASSERT_EQ(told.size(), 1u);
    // The request holds the address of the style, not the style, so it is turned back into a
    // pointer before reading. The style came to the command as a number, while the swatch mode
    // below comes by address.
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(static_cast<intptr_t>(told[0].m_nValue)), 4);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"CID_ColourPickerSetMode int32 4"});

    Forget();
    int32_t mode = 1;
    EXPECT_EQ(Tier2(0xB2DFA1A6, Address(&mode)), 0);
    EXPECT_EQ(m_Tiers.SwatchDisplayMode(), 1);
    told = m_Interface.RequestsOf(msgSwatchDisplayMode);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].m_nValue, Address(&mode)); // a copy: the pane may change it
    // The mode is recorded, never the address it came at.
    EXPECT_EQ(Recorded(), std::vector<std::string>{"CID_SetSwatchDisplayMode int32 1"});
}

// The order is part of what is checked: the image is made visible, the mode is set, and the change
// is announced last, once there is something new to report.
TEST_F(CTierTest, TheTracingScaleModeShowsTheImageThenFitsIt)
{
    gCCmdTarget asker;
    EXPECT_EQ(Tier2(0xB2DFA1A9, 2, &asker), 0);
    const auto sent = BackboneSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].m_nId, msgTracingVisibility);
    EXPECT_EQ(sent[0].m_nValue, 1);
    // The visibility request goes out in the asker's name, here a different object from the
    // manager.
    EXPECT_EQ(sent[0].m_pData, &asker);
    EXPECT_EQ(sent[1].m_nId, msgTracingTransformMode);
    EXPECT_EQ(m_Stack.RecordOf(msgTracingTransformMode).m_nLayer, 2);
    EXPECT_EQ(sent[2].m_nId, msgTracingChanged);
    EXPECT_EQ(sent[2].m_nValue, 0);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"CID_SetTraceScaleMode int32 2"});
}

TEST_F(CTierTest, TheCursorCommandsSetTheCursorManagerWhenThereIsOne)
{
    int32_t on = 1;
    // Without a cursor manager they do nothing.
    for (uint32_t command : {0xB2DFA1AFu, 0xB2DFA1B2u})
        EXPECT_EQ(Tier2(command, 1), 0);
    for (uint32_t command : {0xB2DFA1B0u, 0xB2DFA1B1u})
        EXPECT_EQ(Tier2(command, Address(&on)), 0);

    struct CCursors : gCCmdTarget, CFakeCursorManager
    {
    };
    // The manager takes ownership, and the plain pointer is kept so the fake can still be read
    // after the move.
    auto owned = std::make_unique<CCursors>();
    CCursors* cursors = owned.get();
    m_Tiers.AdoptManager(CStartupUIManager::kCursorManagerKey, std::move(owned));
    EXPECT_EQ(Tier2(0xB2DFA1AF, 1), 0);
    EXPECT_EQ(cursors->m_nStyle, 1);
    // Style 9 is brought down to 2 rather than refused, as it fits in 32 bits and so passes the
    // index check.
    EXPECT_EQ(Tier2(0xB2DFA1AF, 9), 0); // no such style: the last there is
    EXPECT_EQ(cursors->m_nStyle, 2);
    EXPECT_EQ(Tier2(0xB2DFA1B2, 128), 0);
    EXPECT_EQ(cursors->m_nOpacity, 128);
    EXPECT_EQ(Tier2(0xB2DFA1B0, Address(&on)), 0);
    EXPECT_EQ(cursors->m_nFade, 1);
    EXPECT_EQ(Tier2(0xB2DFA1B1, Address(&on)), 0);
    EXPECT_EQ(cursors->m_nMagnify, 1);
}

TEST_F(CTierTest, TheClearCanvasIsRecordedBeforeItSwitches)
{
    int32_t on = 1;
    EXPECT_EQ(Tier2(0xB2DFA192, Address(&on)), 0);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"CID_SetClearCanvas flag true"});
}

TEST_F(CTierTest, TheSymmetryControlsShowForAFlagAndHideWithoutOne)
{
    CQK3UIManagerFace::RegisterPanelMaker(151250,
                                          [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    // Gives the next fake pane the id it was registered under, so later commands can find it
    // again; the count of 1 at the end shows that no second pane was made.
    CFakePane::s_nNextID = 151250;
    // Hiding what is not there makes nothing.
    EXPECT_EQ(Tier2(0xB2DFA1C2, 0), 0);
    EXPECT_EQ(m_Tiers.PanelCount(), 0);
    int32_t flag = 1;
    EXPECT_EQ(Tier2(0xB2DFA1C2, Address(&flag)), 0);
    ASSERT_EQ(m_Tiers.PanelCount(), 1);
    const auto* puck = dynamic_cast<CFakePane*>(m_Tiers.GetPanelFromArray(0));
    ASSERT_NE(puck, nullptr);
    EXPECT_EQ(puck->m_aShows.size(), 1u);
    flag = 0;
    EXPECT_EQ(Tier2(0xB2DFA1C2, Address(&flag)), 0);
    EXPECT_EQ(Tier2(0xB2DFA1C2, 0), 0);
    // A flag of 0 and a null address both hide. The second hide reaches the pane although it is
    // already hidden, and the pane is kept rather than destroyed.
    EXPECT_EQ(puck->m_aHides.size(), 2u);
    EXPECT_EQ(m_Tiers.PanelCount(), 1);
}

namespace
{
// A highlight editor that counts what it is asked and answers as told.
struct SSpotlightLog
{
    int m_nMade = 0;
    // Raised by the constructor and lowered by the destructor, so 0 means that each editor made
    // has also been destroyed.
    int m_nLiving = 0;
    long m_nSetupAnswer = 0;
    long m_nShowAnswer = 0;
    // The addresses are compared, never read through, so plain byte buffers can serve as
    // highlights.
    std::vector<const void*> m_aShown;
};
// Global because the maker is a function without captures and the editors are created and
// destroyed inside the manager, out of the test's reach.
SSpotlightLog g_Spotlight;

class CSpotlight : public CQK3SpotlightAnnotationEditorFace
{
public:
    CSpotlight() { ++g_Spotlight.m_nMade, ++g_Spotlight.m_nLiving; }
    ~CSpotlight() override { --g_Spotlight.m_nLiving; }
    // The answer is read from the log at the time of the call, so a test can change it for an
    // editor that already exists.
    long SetupRoot(gCCmdTarget*, CWidget*, int64_t) override { return g_Spotlight.m_nSetupAnswer; }
    long ShowEditor(const void* spotlight) override
    {
        g_Spotlight.m_aShown.push_back(spotlight);
        return g_Spotlight.m_nShowAnswer;
    }
    void HideEditor(long) override {}
};
} // namespace

TEST_F(CTierTest, TheHighlightEditorIsMadeOnceAndForgottenWhenItFails)
{
    m_App.Add(CQK3UIManagerFace::kPanelNotMadeText, "no such pane");
    g_Spotlight = {};
    // The maker is a static shared with other tests, so the old one is kept here and put back on
    // the last line.
    const CQK3UIManager::SpotlightEditorMaker before = CQK3UIManager::m_pfnSpotlightEditorMaker;
    uint8_t first[8] = {};
    uint8_t second[8] = {};
    // No maker: told.
    EXPECT_EQ(Tier2(0xB2DFA1B9, Address(first)), 0);
    EXPECT_EQ(Shown().size(), 1u);

    CQK3UIManager::m_pfnSpotlightEditorMaker = []() -> CQK3SpotlightAnnotationEditorFace*
    { return new CSpotlight; };
    Forget();
    EXPECT_EQ(Tier2(0xB2DFA1B9, Address(first)), 0);
    EXPECT_EQ(Tier2(0xB2DFA1B9, Address(second)), 0);
    // The second command found the editor of the first and showed the new highlight in it, so one
    // was made for two shows.
    EXPECT_EQ(g_Spotlight.m_nMade, 1);
    EXPECT_EQ(g_Spotlight.m_aShown, (std::vector<const void*>{first, second}));
    EXPECT_TRUE(Shown().empty());

    // A show that fails is told, and the editor goes.
    g_Spotlight.m_nShowAnswer = 3;
    EXPECT_EQ(Tier2(0xB2DFA1B9, Address(first)), 0);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(g_Spotlight.m_nLiving, 0);
    // The manager must drop its pointer along with the editor; a kept one would lead the next
    // command to a destroyed object.
    EXPECT_EQ(m_Tiers.SpotlightEditor(), nullptr);

    // One that cannot be set up is never shown.
    Forget();
    g_Spotlight.m_nShowAnswer = 0;
    // The failed editor was forgotten, so the next command calls the maker again. This time setup
    // answers 2, and the editor is destroyed before ShowEditor is reached.
    g_Spotlight.m_nSetupAnswer = 2;
    g_Spotlight.m_aShown.clear();
    EXPECT_EQ(Tier2(0xB2DFA1B9, Address(first)), 0);
    EXPECT_TRUE(g_Spotlight.m_aShown.empty());
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(g_Spotlight.m_nLiving, 0);
    CQK3UIManager::m_pfnSpotlightEditorMaker = before;
}
