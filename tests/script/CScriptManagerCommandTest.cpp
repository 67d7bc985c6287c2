// Command lines of a played script: taken apart and dispatched to the
// value commands, the own commands' handlers and the command table's tiers.
#include <gtest/gtest.h>

#include "CommandReplayTestSupport.h"
#include "CommandIds.h"

namespace
{
using namespace commandreplay;

// A manager whose own-command handlers only note that they were reached,
// and with what.
class CRoutingManager : public CCommandReplayManager
{
public:
// The handler's name is turned into text by the preprocessor, so a line such as "ProcessLayerName:
// LayerName" shows both which handler was reached and the command text it was given. The override
// makes the compiler reject a name or signature the base class does not have. The 0 stands for
// success, so the result of Line tells nothing of what the real handler would do.
#define ROUTED(Handler)                                                                                                \
    long Handler(const gCString& command) override                                                                     \
    {                                                                                                                  \
        m_aRouted.push_back(std::string(#Handler) + ": " + Ascii(command));                                            \
        return 0;                                                                                                      \
    }
    // A handler missing from this list would run the base class's own code and note nothing, so a
    // new keyword needs an entry here as well as a row in the table below.
    ROUTED(ProcessLayerXForm)
    ROUTED(ProcessLayerName)
    ROUTED(ProcessPaperChange)
    ROUTED(ProcessCanvasXForm)
    ROUTED(ProcessToolPreset)
    ROUTED(ProcessStickerAdded)
    ROUTED(ProcessStickerXForm)
    ROUTED(ProcessStickerDelete)
    ROUTED(ProcessTracingImageLoaded)
    ROUTED(ProcessTracingImageXForm)
    ROUTED(ProcessRefImageLoad)
    ROUTED(ProcessRefImageDelete)
    ROUTED(ProcessRefImageVisible)
    ROUTED(ProcessRefImageXForm)
    ROUTED(ProcessCloneSourceChange)
    ROUTED(ProcessLayerAdjustment)
    ROUTED(ProcessFrisketLoaded)
    ROUTED(ProcessFrisketVisible)
    ROUTED(ProcessFrisketDelete)
    ROUTED(ProcessFrisketXForm)
    ROUTED(ProcessSelectionQuad)
    ROUTED(ProcessSelectionEllipse)
    ROUTED(ProcessSelectionPolygon)
    ROUTED(ProcessSelectionWand)
    ROUTED(ProcessSelectionPan)
    ROUTED(ProcessTextLayerAutoAdded)
    ROUTED(ProcessTextLayer)
    ROUTED(ProcessLayerImport)
    ROUTED(ProcessPaintingResize)
    ROUTED(ProcessPaintingRotate90)
    ROUTED(ProcessGradient)
    ROUTED(ProcessFillTexture)
    ROUTED(ProcessToolSettingEffect)
#undef ROUTED
    std::vector<std::string> m_aRouted;
};

using ScriptCommandDispatchTest = CommandReplayTest;

TEST_F(ScriptCommandDispatchTest, EachOwnKeywordReachesItsHandlerWithTheWholeCommand)
{
    const struct
    {
        const char* m_pszName;
        // Empty where no handler may be reached. Those lines still answer 0, because an unknown
        // name is passed over and is not an error.
        const char* m_pszRouted;
    } rows[] = {
        {"LayerXForm\tIdx: 2", "ProcessLayerXForm: LayerXForm\tIdx: 2"},
        {"LayerName\tIdx: 1\tName: \"Sky\"", "ProcessLayerName: LayerName\tIdx: 1\tName: \"Sky\""},
        {"PaperChange\tIdx: -1", "ProcessPaperChange: PaperChange\tIdx: -1"},
        {"CanvasXForm\tScale: 2", "ProcessCanvasXForm: CanvasXForm\tScale: 2"},
        {"ToolPreset\tToolID: 4900", "ProcessToolPreset: ToolPreset\tToolID: 4900"},
        {"StickerAdded", "ProcessStickerAdded: StickerAdded"},
        {"StickerXForm", "ProcessStickerXForm: StickerXForm"},
        {"StickerDelete", "ProcessStickerDelete: StickerDelete"},
        {"LoadTraceImage", "ProcessTracingImageLoaded: LoadTraceImage"},
        {"TracingXForm", "ProcessTracingImageXForm: TracingXForm"},
        {"LoadReferenceImage", "ProcessRefImageLoad: LoadReferenceImage"},
        {"DeleteReferenceImage", "ProcessRefImageDelete: DeleteReferenceImage"},
        {"ShowReferenceImage", "ProcessRefImageVisible: ShowReferenceImage"},
        {"ReferenceImageXForm", "ProcessRefImageXForm: ReferenceImageXForm"},
        {"CloneSourceChange", "ProcessCloneSourceChange: CloneSourceChange"},
        {"LayerAdjustment", "ProcessLayerAdjustment: LayerAdjustment"},
        {"FrisketLoaded", "ProcessFrisketLoaded: FrisketLoaded"},
        {"ShowFrisket", "ProcessFrisketVisible: ShowFrisket"},
        {"DeleteFrisket", "ProcessFrisketDelete: DeleteFrisket"},
        {"FrisketXForm", "ProcessFrisketXForm: FrisketXForm"},
        {"SelectionQuad", "ProcessSelectionQuad: SelectionQuad"},
        {"SelectionEllipse", "ProcessSelectionEllipse: SelectionEllipse"},
        {"SelectionPolygon", "ProcessSelectionPolygon: SelectionPolygon"},
        {"SelectionMagicWand", "ProcessSelectionWand: SelectionMagicWand"},
        {"SelectionPan", "ProcessSelectionPan: SelectionPan"},
        // Met before "TextLayer", which it begins with.
        {"TextLayerAutoAdded\tIdx: 6", "ProcessTextLayerAutoAdded: TextLayerAutoAdded\tIdx: 6"},
        {"TextLayer\tIdx: 5", "ProcessTextLayer: TextLayer\tIdx: 5"},
        {"ImportLayer", "ProcessLayerImport: ImportLayer"},
        {"PaintingResize", "ProcessPaintingResize: PaintingResize"},
        {"PaintingRotate90", "ProcessPaintingRotate90: PaintingRotate90"},
        {"CurrentGradient", "ProcessGradient: CurrentGradient"},
        {"CurrentFillTexture", "ProcessFillTexture: CurrentFillTexture"},
        {"ToolSettingEffect", "ProcessToolSettingEffect: ToolSettingEffect"},
        // By its beginning: a longer name is still the keyword's.
        {"LayerXFormed", "ProcessLayerXForm: LayerXFormed"},
        // Case-sensitive: the command table does not know it either.
        {"layerxform\tIdx: 2", ""},
        {"textlayer", ""},
        // An export is not repeated.
        {"ExportLayer\tIdx: 2\tPath: \"/tmp/a\"", ""},
    };
    for (const auto& row : rows)
    {
        // A new manager for each row gives an empty m_aRouted, so a keyword that reached two
        // handlers would show both in the joined text.
        CRoutingManager manager;
        m_CommandUI.m_aCalls.clear();
        EXPECT_EQ(manager.Line(std::string("CommandID: ") + row.m_pszName), 0) << row.m_pszName;
        EXPECT_EQ(Joined(manager.m_aRouted), row.m_pszRouted) << row.m_pszName;
        // A line for an own handler must not reach the interface's command tiers as well, and the
        // rows without a handler must not reach them either.
        EXPECT_TRUE(m_CommandUI.m_aCalls.empty()) << row.m_pszName;
        EXPECT_EQ(manager.Left(), "") << row.m_pszName;
    }
}

TEST_F(ScriptCommandDispatchTest, ATableCommandRunsByItsTierWithTheValueItsTypeGives)
{
    using UI = CRecordingCommandUI;
    const struct
    {
        const char* m_pszLine;
        // Tells the recording interface how to read what it is handed: as a plain number, or as an
        // address with a float, a flag or a pair behind it. It cannot find that out by itself, so
        // a row has to name the form that its command reads, whatever type the script wrote.
        UI::EPayload m_nPayload;
        long m_nResult;
        // The tier, the command's id in hexadecimal, then the value. "2 B2DFA178 5" is a tier-2
        // call with the number 5. A tier-1 command gets no value even if the line has one, as the
        // row for FILE NEW with 3 shows.
        const char* m_pszCalls;
        // Goes by the type written in the line and not by the command: CID_SetSpecificToolSize
        // causes no redraw when given a real, but one when given an int32. In these rows whole
        // numbers and flags that run at tier 2 redraw once, while reals and pairs do not.
        long m_nRedraws;
        // What the parser has not taken. A wrong first key leaves the line whole, a missing brace
        // leaves the text from the value on, and a value refused after its closing brace leaves
        // nothing.
        const char* m_pszLeft;
    } rows[] = {
        {"CommandID: File New", UI::kNumber, 0, "1 B2DFA042", 0, ""},
        {"CommandID: file new", UI::kNumber, 0, "1 B2DFA042", 0, ""},
        {"CommandID: FILE NEW\tParamType: int32\tValue: { 3 }", UI::kNumber, 0, "1 B2DFA042", 0, ""},
        {"CommandID: CID_SelectSpecificLayer\tParamType: int32\tValue: { 5 }", UI::kNumber, 0, "2 B2DFA178 5", 1, ""},
        {"CommandID: CID_SelectSpecificLayer\tParamType: uint8\tValue: { 0x0FF }", UI::kNumber, 0, "2 B2DFA178 255", 1,
         ""},
        {"CommandID: CID_SetSpecificToolSize\tParamType: real\tValue: { 0.5 }", UI::kFloat, 0,
         "2 B2DFA186 float 0.5", 0, ""},
        {"CommandID: CID_SetCanvasLightingState\tParamType: flag\tValue: { false }", UI::kFlag, 0,
         "2 B2DFA18B flag 0", 1, ""},
        {"CommandID: CID_SetCanvasLightingState\tParamType: Flag\tValue: { YES }", UI::kFlag, 0,
         "2 B2DFA18B flag 1", 1, ""},
        // A number goes as the command reads it: an index as itself, a flag
        // or a whole number at its address, a real converted.
        {"CommandID: CID_SelectSpecificLayer\tParamType: flag\tValue: { true }", UI::kNumber, 0, "2 B2DFA178 1", 1,
         ""},
        {"CommandID: CID_SetSwatchDisplayMode\tParamType: int32\tValue: { 2 }", UI::kFlag, 0, "2 B2DFA1A6 flag 2",
         1, ""},
        {"CommandID: CID_SetSwatchDisplayMode\tParamType: int32\tValue: { -1 }", UI::kFlag, 0, "2 B2DFA1A6 flag -1",
         1, ""},
        {"CommandID: CID_SetSpecificToolSize\tParamType: int32\tValue: { 20 }", UI::kFloat, 0, "2 B2DFA186 float 20",
         1, ""},
        // A command reading a record has no number that could stand for it.
        {"CommandID: CID_ToggleSpecificLayerVisible\tParamType: int32\tValue: { 1 }", UI::kNumber, 6, "", 0, ""},
        {"CommandID: CID_ToggleSpecificLayerVisible\tParamType: flag\tValue: { 1 }", UI::kNumber, 6, "", 0, ""},
        {"CommandID: CID_SetSpecificLayerBlend\tParamType: LayerTwoOp\tValue: { 3, 7 }", UI::kPair, 0,
         "2 B2DFA17E pair 3 7", 0, ""},
        {"CommandID: CID_SetSpecificLayerBlend\tParamType: LayerTwoOp\tValue: { 3 7 }", UI::kPair, 6, "", 0, ""},
        {"CommandID: CID_ToggleSpecificLayerVisible\tParamType: LayerProp\tValue: { 1 + 1, 0.25 }", UI::kRealPair, 0,
         "2 B2DFA17B pair 2 0.25", 0, ""},
        // The whole value, written against the braces.
        {"CommandID: CID_SelectSpecificLayer\tParamType: int32\tValue: {12}", UI::kNumber, 0, "2 B2DFA178 12", 1, ""},
        // What follows the brace is the interpreter's next text.
        {"CommandID: CID_SelectSpecificLayer\tParamType: int32\tValue: { 5 }  int x = 1;", UI::kNumber, 0,
         "2 B2DFA178 5", 1, "int x = 1;"},
        // A one-character name needs its blank before the key.
        {"CommandID: X ParamType: int32\tValue: { 1 }", UI::kNumber, 0, "2 FFFFFFFF 1", 1, ""},
        {"CommandID: XParamType: int32\tValue: { 1 }", UI::kNumber, 6, "", 0, "XParamType: int32\tValue: { 1 }"},
        {"CommandID: ParamType: int32\tValue: { 1 }", UI::kNumber, 6, "", 0, "ParamType: int32\tValue: { 1 }"},
        // Unknown names, markers, tier-3 commands and empty or unknown types
        // run nothing.
        {"CommandID: No Such Command", UI::kNumber, 0, "", 0, ""},
        {"CommandID: CID_SelectSpecificLayer\tParamType: Colour\tValue: { 1 }", UI::kNumber, 0, "", 0, ""},
        {"CommandID: No Such Command\tParamType: real\tValue: { 1 }", UI::kNumber, 0, "", 0, ""},
        // Malformed lines.
        {"Command: File New", UI::kNumber, 16, "", 0, "Command: File New"},
        {"CommandID: CID_SelectSpecificLayer\tParamType: int32\tValue: { 5", UI::kNumber, 16, "", 0, "5"},
        {"CommandID: CID_SelectSpecificLayer\tParamType: int32", UI::kNumber, 16, "", 0, ""},
        {"CommandID: CID_SelectSpecificLayer\tParamType: int32\tValue: 5 }", UI::kNumber, 16, "", 0, "5 }"},
    };
    // The results separate three cases: 0 for a command that ran or whose name or type is unknown,
    // 6 for a value or name that is refused, and 16 for a line whose form is broken. Names and
    // types match in any case here, unlike the own keywords. Values are worked out as expressions,
    // so 0x0FF gives 255 and 1 + 1 gives layer 2, but a pair needs its comma: { 3 7 } is refused.
    for (const auto& row : rows)
    {
        m_CommandUI.m_aCalls.clear();
        // The double belongs to the fixture, so its form of reading is set again for each row.
        m_CommandUI.m_nPayload = row.m_nPayload;
        m_Manager.m_nRedraws = 0;
        EXPECT_EQ(m_Manager.Line(row.m_pszLine), row.m_nResult) << row.m_pszLine;
        EXPECT_EQ(Joined(m_CommandUI.m_aCalls), row.m_pszCalls) << row.m_pszLine;
        EXPECT_EQ(m_Manager.m_nRedraws, row.m_nRedraws) << row.m_pszLine;
        EXPECT_EQ(m_Manager.Left(), row.m_pszLeft) << row.m_pszLine;
    }
    // Refused and malformed lines are reported by their result alone; an alert comes from this
    // level only when a tier command fails.
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(ScriptCommandDispatchTest, AValueOfAnotherRecordThanTheCommandReadsIsRefusedAndNothingRuns)
{
    // A value goes to a command only as the record the command reads at its
    // address: a real for a size, a layer and operand for a blend mode, a
    // layer and real for a property. A file, a stream, a swatch or a
    // picture no script value stands for, and a command that takes a
    // number gets no address.
    const char* const lines[] = {
        "CommandID: CID_InstallPackageFileFromData\tParamType: Point2D\tValue: { (3, 4) }",
        "CommandID: CID_InstallPackageFileFromData\tParamType: real\tValue: { 1 }",
        "CommandID: CID_UserLoadReferenceImage\tParamType: Point2D\tValue: { (3, 4) }",
        "CommandID: CID_UserLoadReferenceImage\tParamType: RRect\tValue: { (0, 0, 5, 5) }",
        "CommandID: CID_AddLocalSwatch\tParamType: Rect\tValue: { (1, 2, 3, 4) }",
        "CommandID: CID_AddLocalSwatch\tParamType: LayerProp\tValue: { 1, 0.5 }",
        "CommandID: CID_ActivateCustomPickerFromImage\tParamType: RPoint3D\tValue: { (1, 2, 3) }",
        "CommandID: CID_ActivateCustomPickerFromImage\tParamType: real64\tValue: { 2 }",
        "CommandID: CID_LoadSpecificFile\tParamType: Point3D\tValue: { (1, 2, 3) }",
        "CommandID: CID_ShowStringPrompt\tParamType: RPoint2D\tValue: { (1, 2) }",
        "CommandID: CID_SetSpecificLayerBlend\tParamType: LayerProp\tValue: { 1, 0.5 }",
        "CommandID: CID_SetSpecificLayerBlend\tParamType: real\tValue: { 3 }",
        "CommandID: CID_ToggleSpecificLayerVisible\tParamType: LayerTwoOp\tValue: { 1, 1 }",
        "CommandID: CID_SetSpecificToolSize\tParamType: real64\tValue: { 20 }",
        "CommandID: CID_SetSpecificToolSize\tParamType: Point2D\tValue: { (20, 20) }",
        "CommandID: CID_SetSwatchDisplayMode\tParamType: real\tValue: { 2 }",
        "CommandID: CID_SelectSpecificLayer\tParamType: real\tValue: { 0.5 }",
        "CommandID: CID_SelectSpecificLayer\tParamType: Point2D\tValue: { (1, 1) }",
    };
    // All these lines are well formed, so the answer is 6 and not 16. The type has to fit exactly,
    // not nearly: CID_SetSpecificToolSize runs with real in the table above, yet real64 is refused
    // here, and a real is not converted for a command that takes a layer number.
    for (const char* line : lines)
    {
        m_CommandUI.m_aCalls.clear();
        m_Manager.m_nRedraws = 0;
        EXPECT_EQ(m_Manager.Line(line), 6) << line;
        EXPECT_EQ(Joined(m_CommandUI.m_aCalls), "") << line;
        EXPECT_EQ(m_Manager.m_nRedraws, 0) << line;
        // The value is read through its closing brace before it is refused, so no remains are left
        // for the interpreter to take as the next statement.
        EXPECT_EQ(m_Manager.Left(), "") << line;
    }
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

// The command system's own tiers, not a recording of them.
using ScriptCommandRealTiersTest = CommandReplayTest;
TEST_F(ScriptCommandRealTiersTest, AScriptOfMistypedRecordCommandsIsRefusedLineByLineWithoutACrash)
{
    // Takes the place of the recording interface for this test. Its handlers really read what the
    // address points to, so a record let through by mistake would be used as a file, a swatch or a
    // picture. The scoped object is declared after the tiers and is destroyed first, so no module
    // that is gone stays installed.
    CQK3UIManager tiers;
    CScopedUIModule scoped(&tiers);
    const char* const lines[] = {
        "CommandID: CID_InstallPackageFileFromData\tParamType: Point2D\tValue: { (3, 4) }",
        "CommandID: CID_UserLoadReferenceImage\tParamType: real\tValue: { 7 }",
        "CommandID: CID_AddLocalSwatch\tParamType: Rect\tValue: { (1, 2, 3, 4) }",
        "CommandID: CID_ActivateCustomPickerFromImage\tParamType: Point2D\tValue: { (3, 4) }",
    };
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        // The backbone's record and the alerts are carried from line to line, so the first is
        // cleared and the second is counted from here.
        m_Payload.m_aSeen.clear();
        const size_t shown = m_Alerts.Shown().size();
        // A command that works comes first. Its "weight 0.5" proves that playback had started and
        // got as far as the mistyped line, so the pause cannot come from a script that failed to
        // load or to play.
        Load(m_Manager, WriteScript("mistyped.txt",
                                    {"<Events>", "Wait: 0\tEvType: Command\tCommandID: SetToolWeight\tParamType: real\tValue: { 0.5 }",
                                     std::string("Wait: 0\tEvType: Command\t") + line, "</Events>"}));
        ASSERT_EQ(m_Manager.Play(0), 0);
        // At most 100 beats: a playback that neither pauses nor ends then fails the state check
        // below and does not hang the test.
        for (int k = 0; k < 100 && m_Manager.State() == CScriptManager::kStatePlaying; ++k)
        {
            Tick();
            (void)m_Manager.Heartbeat();
        }
        // The line before ran; the mistyped one is reported and playback
        // waits at it.
        EXPECT_EQ(Joined(m_Payload.m_aSeen), "weight 0.5");
        EXPECT_EQ(m_Manager.State(), CScriptManager::kStatePlaybackPaused);
        ASSERT_EQ(m_Alerts.Shown().size(), shown + 1);
        EXPECT_NE(Ascii(m_Alerts.Shown().back().message).find(line), std::string::npos);
        (void)m_Manager.Stop();
    }
}

// The tier's answer is passed on unless it would mislead the interpreter: 7 and 6 stay as they
// are, while 2 and 4 become 1. A failed command also causes no redraw, even for the int32 line,
// which redraws once when it succeeds.
TEST_F(ScriptCommandDispatchTest, AFailingTierCommandIsAScriptErrorAndItsFailureIsShown)
{
    const struct
    {
        // What the recording interface returns for the command; m_nResult is what the script line
        // makes of it.
        long m_nAnswer;
        const char* m_pszLine;
        long m_nResult;
        long m_nRedraws;
    } rows[] = {
        {0, "CommandID: File New", 0, 0},
        {7, "CommandID: File New", 7, 0},
        // Read as "go on" by the interpreter, they would pass for success.
        {2, "CommandID: File New", 1, 0},
        {4, "CommandID: File New", 1, 0},
        {4, "CommandID: CID_SelectSpecificLayer\tParamType: int32\tValue: { 5 }", 1, 0},
        {6, "CommandID: CID_SelectSpecificLayer\tParamType: flag\tValue: { 1 }", 6, 0},
        {6, "CommandID: CID_SetSpecificToolSize\tParamType: real\tValue: { 1 }", 6, 0},
    };
    for (const auto& row : rows)
    {
        m_CommandUI.m_nResult = row.m_nAnswer;
        m_CommandUI.m_nPayload = CRecordingCommandUI::kNumber;
        m_Manager.m_nRedraws = 0;
        const size_t shown = m_Alerts.Shown().size();
        EXPECT_EQ(m_Manager.Line(row.m_pszLine), row.m_nResult) << row.m_nAnswer << " " << row.m_pszLine;
        EXPECT_EQ(m_Manager.m_nRedraws, row.m_nRedraws) << row.m_pszLine;
        // One alert for any answer other than 0, including those whose result is changed to 1.
        EXPECT_EQ(m_Alerts.Shown().size(), shown + (row.m_nAnswer ? 1 : 0)) << row.m_pszLine;
    }
}

// The value goes to the layer stack as a message, with the layer kept and the opacity held between
// 0 and 1: { 2, 1.7 } arrives as layer 2 at 1, and { 0, -3 } as layer 0 at 0. A redraw follows
// each success, which the other commands taking a LayerProp do not have in the table above.
TEST_F(ScriptCommandDispatchTest, TheLayerOpacityGoesToTheLayerStackHeldToOneAndOnlyAsALayerAndAReal)
{
    const struct
    {
        const char* m_pszValue;
        long m_nResult;
        const char* m_pszSeen;
        long m_nRedraws;
    } rows[] = {
        {"LayerProp\tValue: { 2, 1.7 }", 0, "opacity 2 1", 1},
        {"LayerProp\tValue: { 0, -3 }", 0, "opacity 0 0", 1},
        {"LayerProp\tValue: { 1, 0.5}", 0, "opacity 1 0.5", 1},
        {"LayerProp\tValue: { 2 1.7 }", 6, "", 0},
        // Any other record would reach the stack as layer 0, opacity 0.
        {"real\tValue: { 0.5 }", 6, "", 0},
        {"RPoint2D\tValue: { (1, 0.5) }", 6, "", 0},
    };
    for (const auto& row : rows)
    {
        m_Payload.m_aSeen.clear();
        m_Manager.m_nRedraws = 0;
        // The row's text starts with the type, so that type and value vary together behind a fixed
        // command name.
        const std::string line = std::string("CommandID: CID_SetSpecificLayerOpacity\tParamType: ") + row.m_pszValue;
        EXPECT_EQ(m_Manager.Line(line), row.m_nResult) << line;
        EXPECT_EQ(Joined(m_Payload.m_aSeen), row.m_pszSeen) << line;
        EXPECT_EQ(m_Manager.m_nRedraws, row.m_nRedraws) << line;
    }
    // The command's own tier-2 handler, which opens a prompt, never runs.
    EXPECT_TRUE(m_CommandUI.m_aCalls.empty());
    // The stack's refusal is the command's result.
    m_Payload.m_aAnswers[msgLayerOpacity] = 9;
    // The backbone double answers 9 for this message and the line returns 9 unchanged, so a
    // failing stack is not reported as success.
    EXPECT_EQ(m_Manager.Line("CommandID: CID_SetSpecificLayerOpacity\tParamType: LayerProp\tValue: { 2, 1 }"), 9);
}

// These commands are known by name in any case, and each accepts one type only. A wrong type gives
// 16 and sends nothing, where a table command gives 6 or 0. SetToolProperty tells two shortages
// apart: { 12 } without the second value gives 2, and empty braces give 1.
TEST_F(ScriptCommandDispatchTest, TheFiveValueCommandsAreHandledInPlaceByTheirOwnType)
{
    const struct
    {
        const char* m_pszLine;
        long m_nResult;
        // The message the backbone received. A pixel is read as alpha, red, green and blue, a byte
        // each: 0x0FF00FF33 has red 0, green 255 and blue 0x33 = 51, and 51 / 255 = 0.2. Metal and
        // weight are held to 0 to 1, so 1.5 arrives as 1 and -2 as 0. The setting id 0x0B2D05E34
        // is 3000000052, which is above the signed 32-bit range and so has to stay unsigned on its
        // way.
        const char* m_pszSeen;
    } rows[] = {
        // Alpha 0 still paints red.
        {"SetForeColour\tParamType: Pixel\tValue: { 0x000FF0000 }", 0, "colour 1 0 0"},
        {"setforecolour\tParamType: pixel\tValue: { 0x0FF00FF33 }", 0, "colour 0 1 0.2"},
        {"SetForeColour\tParamType: int\tValue: { 0x0FF0000 }", 16, ""},
        {"AutoCleanTool\tParamType: flag\tValue: { true }", 0, "autoclean 1"},
        {"AUTOCLEANTOOL\tParamType: FLAG\tValue: { NO }", 0, "autoclean 0"},
        {"AutoCleanTool\tParamType: int32\tValue: { 1 }", 16, ""},
        {"SetMetallicValue\tParamType: real\tValue: { 0.25 }", 0, "metal 0.25"},
        {"SetMetallicValue\tParamType: real\tValue: { 1.5 }", 0, "metal 1"},
        {"SetToolWeight\tParamType: Real\tValue: { -2 }", 0, "weight 0"},
        {"SetToolWeight\tParamType: real64\tValue: { 0.5 }", 16, ""},
        {"SetToolProperty\tParamType: ToolProp\tValue: { 12, 0.5 }", 0, "setting 12 0.5"},
        // As the recorder writes it: the setting's name after its id.
        {"SetToolProperty\tParamType: ToolProp\tValue: { 0x0B2D05E34 (Weight), 0.125 }", 0, "setting 3000000052 0.125"},
        // A value written as an expression is worked out.
        {"SetToolProperty\tParamType: ToolProp\tValue: { 12, (1.0 / 4.0) }", 0, "setting 12 0.25"},
        {"SetToolProperty\tParamType: ToolProp\tValue: { 12 }", 2, ""},
        {"SetToolProperty\tParamType: ToolProp\tValue: { }", 1, ""},
        {"SetToolProperty\tParamType: real\tValue: { 12, 0.5 }", 16, ""},
        // Whatever the backbone answers.
    };
    for (const auto& row : rows)
    {
        // Cleared for each row, so that a refused line shows an empty record and not the message
        // of the row before.
        m_Payload.m_aSeen.clear();
        const std::string line = std::string("CommandID: ") + row.m_pszLine;
        EXPECT_EQ(m_Manager.Line(line), row.m_nResult) << line;
        EXPECT_EQ(Joined(m_Payload.m_aSeen), row.m_pszSeen) << line;
    }
    // Checked once after all rows: neither is reset in the loop, so a single call to a tier or a
    // single redraw in any row would show here.
    EXPECT_TRUE(m_CommandUI.m_aCalls.empty());
    EXPECT_EQ(m_Manager.m_nRedraws, 0);
}

TEST_F(ScriptCommandDispatchTest, TheColourAlsoBecomesTheDrawingStatesWhateverTheBackboneAnswers)
{
    // Makes the backbone refuse the colour. The line still answers 0 and the drawing state still
    // takes the colour, so later drawing does not depend on that answer.
    m_Payload.m_aAnswers[msgSetCurrentColour] = 6;
    EXPECT_EQ(m_Manager.Line("CommandID: SetForeColour\tParamType: Pixel\tValue: { 0x000FF8000 }"), 0);
    const CColourHi::CColourPoint& colour = m_Manager.m_Transform.m_cpColour;
    EXPECT_FLOAT_EQ(colour.m_rRed, 1.0f);
    // Green is 0x80 = 128, so 128 / 255, about 0.502. The quotient has no exact float form, hence
    // the tolerance.
    EXPECT_NEAR(colour.m_rGreen, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(colour.m_rBlue, 0.0f);
}

TEST_F(ScriptCommandDispatchTest, BinaryDataInAnyCaseOpensADataBlockForTheCommand)
{
    for (const char* type : {"BinaryData", "binarydata", "BINARYDATA"})
    {
        // A new manager for each spelling, since the line leaves its block open and the stack
        // would otherwise hold more than one entry.
        CCommandReplayManager manager;
        const std::string line = std::string("CommandID: CID_LayerImportFromStream\tParamType: ") + type + " \tValue: { ";
        // The result 2 tells the interpreter to go on reading, as the data come in the lines that
        // follow. Until the block is finished the command is only remembered by its name in
        // m_csBinaryCommand, which is why no tier has been called at the end of this test.
        EXPECT_EQ(manager.Line(line), 2) << type;
        EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockBinaryData) << type;
        EXPECT_EQ(Ascii(manager.m_csBinaryCommand), "CID_LayerImportFromStream") << type;
        EXPECT_EQ(manager.m_FileState.m_CallState.m_aBlocks.size(), 1u) << type;
    }
    EXPECT_TRUE(m_CommandUI.m_aCalls.empty());
}

TEST_F(ScriptCommandDispatchTest, APlayedScriptRunsItsCommandLinesThroughTheTiersInOrder)
{
    // The three commands take three paths: a tier-1 call without a value, a tier-2 call with the
    // number 1, and a value command that goes to the backbone. The last is therefore missing from
    // the interface's calls and appears in m_aSeen.
    Load(m_Manager, WriteScript("commands.txt",
                                {"<Events>", "Wait: 0\tEvType: Command\tCommandID: Add New Layer",
                                 "Wait: 0\tEvType: Command\tCommandID: CID_SelectSpecificLayer\tParamType: int32\tValue: { 1 }",
                                 "Wait: 0\tEvType: Command\tCommandID: SetToolWeight\tParamType: real\tValue: { 0.5 }",
                                 "</Events>"}));
    ASSERT_EQ(m_Manager.Play(0), 0);
    // The loop ends when playback leaves the playing state; the limit of 100 only stops a script
    // that never would.
    for (int k = 0; k < 100 && m_Manager.State() == CScriptManager::kStatePlaying; ++k)
    {
        Tick();
        // Every beat has to succeed, so an error in the middle is caught even if playback went on
        // after it.
        EXPECT_EQ(m_Manager.Heartbeat(), 0);
    }
    EXPECT_EQ(Joined(m_CommandUI.m_aCalls), "1 B2DFA053 | 2 B2DFA178 1");
    EXPECT_EQ(Joined(m_Payload.m_aSeen), "weight 0.5");
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(ScriptCommandDispatchTest, APlayedCommandThatFailsPausesPlaybackWithTheLine)
{
    // A tier's 4 reaches the interpreter as the error 1. Passed on unchanged it could be taken for
    // one of the interpreter's own codes, and the script would not stop at this command as a
    // failure.
    m_CommandUI.m_nResult = 4;
    Load(m_Manager, WriteScript("failing.txt", {"<Events>", "Wait: 0\tEvType: Command\tCommandID: Add New Layer",
                                                "Wait: 0\tEvType: Command\tCommandID: File New", "</Events>"}));
    ASSERT_EQ(m_Manager.Play(0), 0);
    for (int k = 0; k < 100 && m_Manager.State() == CScriptManager::kStatePlaying; ++k)
    {
        Tick();
        (void)m_Manager.Heartbeat();
    }
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStatePlaybackPaused);
    // The second command never ran.
    EXPECT_EQ(Joined(m_CommandUI.m_aCalls), "1 B2DFA053");
    // Two alerts for one failure: the first shows that the command itself failed, and the second
    // is the script's report, which quotes the line. The size is asserted first because the second
    // entry is read by its index.
    ASSERT_EQ(m_Alerts.Shown().size(), 2u);
    EXPECT_NE(Ascii(m_Alerts.Shown()[1].message).find("Add New Layer"), std::string::npos);
}
} // namespace
