/*
 * Checks how a tool answers messages sent to ProcessData and how the resulting changes reach the
 * interface, the backbone and the script. A request carries an id, a record's address or a plain
 * value, and a flag; for settings, sizes and input effects, 1 sets and 0 gets. The base does its
 * part and then either answers at once or passes the message to the tool's own handling, whose
 * calls, last id and answer the test tool exposes. The ui, backbone and script doubles record what
 * they receive, and MakeCopy gives the tool its place among symmetry copies. The later tests call
 * the input effect, finger wheel and auto clean methods directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AppDouble.h"
#include "CChalkNew.h"
#include "CCrayonNew.h"
#include "CEraserNew.h"
#include "CShippedStringsApp.h"
#include "CTempFolder.h"
#include "CToolProperty.h"
#include "MessageIds.h"
#include "ToolsTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

namespace
{
using SPropertyValue = CToolBase::SPropertyValue;
using SInputEffectRecord = CToolBase::SInputEffectRecord;

TEST_F(CToolTest, ASettingChangeTellsTheInterfaceUnlessItIsTheSizeQuietOrACopys)
{
    // The copy index alone does not silence a tool: index 2 of 3 sends no notice, but index 2 with
    // a count of 1 sends one. The value is stored in all seven rows, so the notice is the sole
    // difference between them.
    const struct
    {
        const char* name;
        uint32_t id;
        uint32_t setting;
        int32_t copy, count;
        long notices;
    } cases[] = {
        {"weight", msgToolProperty, CToolBase::kSettingWeight, 0, 1, 1},
        {"size", msgToolProperty, CToolBase::kSettingSize, 0, 1, 0},
        {"quiet", msgToolPropertyQuiet, CToolBase::kSettingWeight, 0, 1, 0},
        {"quiet by setting id", CToolBase::kQuietPropertyMessage, CToolBase::kSettingWeight, 0, 1, 0},
        {"primary with copies", msgToolProperty, CToolBase::kSettingWeight, 0, 3, 1},
        {"copy with symmetry", msgToolProperty, CToolBase::kSettingWeight, 2, 3, 0},
        {"copy left over without symmetry", msgToolProperty, CToolBase::kSettingWeight, 2, 1, 1},
    };
    for (const auto& c : cases)
    {
        ui.m_aRequests.clear();
        MakeCopy(c.copy, c.count);
        // The tool is shared by all rows and its counters keep growing, so each row compares
        // against the numbers read just before its message.
        const int sets = tool.m_nPropertySets, local = tool.m_nLocalMessages;
        SPropertyValue value{c.setting, 0.75f};
        EXPECT_EQ(tool.ProcessData(c.id, nullptr, Addr(&value), 1), 0) << c.name;
        EXPECT_EQ(ui.CountOf(msgToolSettingsModified), c.notices) << c.name;
        EXPECT_EQ(tool.m_nPropertySets, sets + 1) << c.name;
        EXPECT_EQ(tool.GetToolProperty(c.setting), 0.75f) << c.name;
        // A set answers at once: the tool's own handling never sees it.
        EXPECT_EQ(tool.m_nLocalMessages, local) << c.name;
    }
}

// With flag 0 the base writes the current value into the record first and then passes the message
// on, so the tool's own answer, 42 here, comes back instead of 0. The quiet ids behave the same,
// as a get has nothing to announce.
TEST_F(CToolTest, GettingASettingFillsTheRecordAndGoesOnToTheTool)
{
    tool.m_rSoftness = 0.125f;
    tool.m_nLocalAnswer = 42;
    for (const uint32_t id : {msgToolProperty, msgToolPropertyQuiet, CToolBase::kQuietPropertyMessage})
    {
        SPropertyValue value{CTestTool::kSettingSoftness, 0.0f};
        EXPECT_EQ(tool.ProcessData(id, nullptr, Addr(&value), 0), 42);
        EXPECT_EQ(value.m_rValue, 0.125f);
        EXPECT_EQ(tool.m_nLastLocalId, id);
    }
    EXPECT_EQ(ui.CountOf(msgToolSettingsModified), 0);
    // No record, no answer.
    EXPECT_EQ(tool.ProcessData(msgToolProperty, nullptr, 0, 1), 6);
}

// The caller owns the CToolProperty objects put into the list and has to delete them. The list
// answers without reaching the tool's own handling, which is why the local message count stays 0.
TEST_F(CToolTest, TheSettingListIsFilledAndAnsweredAtOnce)
{
    gCArray<CToolProperty*> list;
    EXPECT_EQ(tool.ProcessData(msgToolPropertyList, nullptr, Addr(&list), 0), 0);
    ASSERT_EQ(list.GetSize(), 4);
    EXPECT_EQ(list.GetData()[0]->m_nSettingID, CToolBase::kSettingSize);
    EXPECT_EQ(list.GetData()[0]->m_nKind, CToolProperty::kSize);
    // Deleting the entries does not shorten the list, so its four pointers must not be followed
    // after this loop.
    for (long i = 0; i < list.GetSize(); ++i)
        delete list.GetData()[i];
    EXPECT_EQ(tool.m_nLocalMessages, 0);
    // An error raised while the list is built becomes the answer to the message. A missing list is
    // reported separately, with 6.
    tool.m_nListError = 5;
    EXPECT_EQ(tool.ProcessData(msgToolPropertyList, nullptr, Addr(&list), 1), 5);
    EXPECT_EQ(tool.ProcessData(msgToolPropertyList, nullptr, 0, 1), 6);
}

// The answer comes from searching the property list, so a list that fails to build makes a setting
// look absent: softness turns from 1 to 0 once the error is set.
TEST_F(CToolTest, HasToolPropAsksTheList)
{
    EXPECT_EQ(tool.HasToolProp(CTestTool::kSettingSoftness), 1);
    EXPECT_EQ(tool.HasToolProp(CToolBase::kSettingBlendMode), 0);
    tool.m_nListError = 5;
    EXPECT_EQ(tool.HasToolProp(CTestTool::kSettingSoftness), 0);
}

// These messages carry a colour as a plain number where others carry an address, so nothing may
// treat that argument as a pointer. The base marks the head for a new setup and leaves the answer,
// 9, to the tool.
TEST_F(CToolTest, MessagesWithoutARecordChangeTheToolAndGoOnToIt)
{
    const struct
    {
        const char* name;
        uint32_t id;
        long flag;
    } cases[] = {
        {"colour of the tool", msgToolColourChanged, 1},
        {"colour state", msgColourChanged, 1},
        {"colour state, got", msgColourChanged, 0},
    };
    tool.m_nLocalAnswer = 9;
    for (const auto& c : cases)
    {
        // Cleared for each row, since a mark left by the row before would hide a message that
        // fails to set it.
        tool.m_fNeedsSetup = 0;
        EXPECT_EQ(tool.ProcessData(c.id, nullptr, 0xFF00FF00, c.flag), 9) << c.name;
        EXPECT_EQ(tool.m_fNeedsSetup, 1) << c.name;
        EXPECT_EQ(tool.m_nLastLocalId, c.id) << c.name;
    }
    // Ids the base does not know are the tool's alone.
    EXPECT_EQ(tool.ProcessData(0xFF00BEEFu, nullptr, 0, 1), 9);
    EXPECT_EQ(tool.m_nLastLocalId, 0xFF00BEEFu);
}

// A reset restores the weight to 0.5 and still reaches the tool's own handling. The interface
// count is never cleared here, so the second expectation of 1 means that the copy's reset added no
// notice.
TEST_F(CToolTest, ResettingByMessageTellsTheInterfaceUnlessACopyIsAsked)
{
    tool.m_rWeight = 0.9f;
    EXPECT_EQ(tool.ProcessData(msgResetTool, nullptr, 0, 1), 0);
    EXPECT_EQ(tool.m_rWeight, 0.5f);
    EXPECT_EQ(ui.CountOf(msgToolSettingsModified), 1);
    EXPECT_EQ(tool.m_nLastLocalId, msgResetTool);
    MakeCopy(1, 2);
    tool.m_rWeight = 0.9f;
    EXPECT_EQ(tool.ProcessData(msgResetTool, nullptr, 0, 0), 0);
    EXPECT_EQ(tool.m_rWeight, 0.5f);
    EXPECT_EQ(ui.CountOf(msgToolSettingsModified), 1);
}

TEST_F(CToolTest, SizeMessagesReadTheLimitsAndSetOrGetTheSize)
{
    float value = 0.0f;
    // The limits are read-only through messages: even with flag 1 the record is written with the
    // limit, never taken as a new one.
    for (const long flag : {0L, 1L})
    {
        EXPECT_EQ(tool.ProcessData(msgToolSizeLowLimit, nullptr, Addr(&value), flag), 0);
        EXPECT_EQ(value, CTestTool::kLowLimit);
        EXPECT_EQ(tool.ProcessData(msgToolSizeHighLimit, nullptr, Addr(&value), flag), 0);
        EXPECT_EQ(value, CTestTool::kHighLimit);
    }
    value = 3.0f;
    EXPECT_EQ(tool.ProcessData(msgToolSize, nullptr, Addr(&value), 1), 0);
    EXPECT_EQ(tool.m_rSize, 3.0f);
    // Zeroed so that the 3.0 read back must come from the tool and not from the earlier set.
    value = 0.0f;
    EXPECT_EQ(tool.ProcessData(msgToolSize, nullptr, Addr(&value), 0), 0);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(tool.m_nLastLocalId, msgToolSize);
    EXPECT_EQ(tool.ProcessData(msgToolSize, nullptr, 0, 1), 6);
}

// A record names the tool type it is meant for. One for another type is answered with 0 but
// neither filled nor applied, so the sender can't tell from the answer that it was passed over.
TEST_F(CToolTest, InputEffectsAreAskedAndChangedByTheToolsTypeOnly)
{
    // 0.33 is a marker that no effect of this tool has: finding it again after a get proves that
    // the record was not written.
    SInputEffectRecord other{CToolBase::kOilBrush, CToolBase::kInputPressure, CToolBase::kSettingSize, 0.33f};
    EXPECT_EQ(tool.ProcessData(msgToolInputEffect, nullptr, Addr(&other), 0), 0);
    EXPECT_EQ(other.m_rAmount, 0.33f);
    EXPECT_EQ(tool.ProcessData(msgToolInputEffect, nullptr, Addr(&other), 1), 0);
    EXPECT_EQ(tool.InputEffect(CToolBase::kInputPressure, CToolBase::kSettingSize), 1.0f);

    // An input that does not drive the setting reads as kNoEffect, and so do the out-of-range
    // inputs 7 and -1, which are not moved to the nearest valid input.
    const struct
    {
        int32_t input;
        uint32_t setting;
        float amount;
    } reads[] = {
        {CToolBase::kInputPressure, CToolBase::kSettingSize, 1.0f},
        {CToolBase::kInputPressure, CTestTool::kSettingSoftness, -0.5f},
        {CToolBase::kInputWheel, CToolBase::kSettingSize, CToolBase::kNoEffect},
        {CToolBase::kInputTilt, CTestTool::kSettingSoftness, CToolBase::kNoEffect},
        {7, CToolBase::kSettingSize, CToolBase::kNoEffect},
        {-1, CToolBase::kSettingSize, CToolBase::kNoEffect},
    };
    for (const auto& r : reads)
    {
        SInputEffectRecord own{CToolBase::kPencil, r.input, r.setting, 0.33f};
        EXPECT_EQ(tool.ProcessData(msgToolInputEffect, nullptr, Addr(&own), 0), 0);
        EXPECT_EQ(own.m_rAmount, r.amount) << r.input << " " << r.setting;
    }

    SInputEffectRecord change{CToolBase::kPencil, CToolBase::kInputPressure, CToolBase::kSettingSize, 0.25f};
    EXPECT_EQ(tool.ProcessData(msgToolInputEffect, nullptr, Addr(&change), 1), 0);
    EXPECT_EQ(tool.InputEffect(CToolBase::kInputPressure, CToolBase::kSettingSize), 0.25f);
    // A setting the input does not drive is not added.
    SInputEffectRecord absent{CToolBase::kPencil, CToolBase::kInputTilt, CToolBase::kSettingSize, 0.25f};
    EXPECT_EQ(tool.ProcessData(msgToolInputEffect, nullptr, Addr(&absent), 1), 0);
    EXPECT_EQ(tool.m_aInputEffects[CToolBase::kInputTilt].GetSize(), 0);
    EXPECT_EQ(tool.ProcessData(msgToolInputEffect, nullptr, 0, 1), 6);
}

// An effect is recorded when three things hold: the script is recording, the tool is not a copy,
// and the amount really changes. The effect itself is applied whether or not it is recorded.
TEST_F(CToolTest, TheScriptRecordsAChangedEffectOfThePrimaryTool)
{
    script.m_nState = CScriptManagerFace::kRecording;
    EXPECT_EQ(tool.SetInputEffect(CToolBase::kInputWheel, CTestTool::kSettingSoftness, -0.25f), 0);
    // The same amount again changes and records nothing.
    EXPECT_EQ(tool.SetInputEffect(CToolBase::kInputWheel, CTestTool::kSettingSoftness, -0.25f), 0);
    ASSERT_EQ(script.m_aEffects.size(), 1u);
    EXPECT_EQ(script.m_aEffects[0].m_nInputType, CToolBase::kInputWheel);
    EXPECT_EQ(script.m_aEffects[0].m_nToolType, CToolBase::kPencil);
    EXPECT_EQ(script.m_aEffects[0].m_nSettingID, CTestTool::kSettingSoftness);
    EXPECT_EQ(script.m_aEffects[0].m_rAmount, -0.25f);
    // A failing write is answered, through the message too.
    script.m_nResult = 16;
    SInputEffectRecord change{CToolBase::kPencil, CToolBase::kInputWheel, CTestTool::kSettingSoftness, 0.5f};
    EXPECT_EQ(tool.ProcessData(msgToolInputEffect, nullptr, Addr(&change), 1), 16);
    script.m_nResult = 0;
    // Copies and other states record nothing.
    MakeCopy(1, 2);
    EXPECT_EQ(tool.SetInputEffect(CToolBase::kInputWheel, CTestTool::kSettingSoftness, 0.1f), 0);
    MakeCopy(0, 1);
    script.m_nState = CScriptManagerFace::kPlaying;
    EXPECT_EQ(tool.SetInputEffect(CToolBase::kInputWheel, CTestTool::kSettingSoftness, 0.2f), 0);
    // The two entries are the first -0.25 and the 0.5 whose write answered 16; the double keeps
    // the record even when it reports a failure. The copy's 0.1 and the 0.2 set while playing
    // added none.
    EXPECT_EQ(script.m_aEffects.size(), 2u);
    EXPECT_EQ(tool.InputEffect(CToolBase::kInputWheel, CTestTool::kSettingSoftness), 0.2f);
}

// A null array is valid with a count of 0 and empties the input's list. With a count of 2 it is
// refused with 6, as is the input number 4.
TEST_F(CToolTest, AListTakesACopyOfTheEffectsItIsGiven)
{
    const CToolBase::CStylusInputEffect effects[] = {{CToolBase::kSettingToolAngle, 0.5f},
                                                     {CToolBase::kSettingWeight, -1.0f}};
    EXPECT_EQ(tool.SetSettingAffectedByInput(CToolBase::kInputRotation, effects, 2), 0);
    EXPECT_EQ(tool.InputEffect(CToolBase::kInputRotation, CToolBase::kSettingWeight), -1.0f);
    EXPECT_EQ(tool.SetSettingAffectedByInput(CToolBase::kInputRotation, nullptr, 0), 0);
    EXPECT_EQ(tool.m_aInputEffects[CToolBase::kInputRotation].GetSize(), 0);
    EXPECT_EQ(tool.SetSettingAffectedByInput(4, effects, 2), 6);
    EXPECT_EQ(tool.SetSettingAffectedByInput(CToolBase::kInputTilt, nullptr, 2), 6);
}

// Unlike the effect lookup, the name lookup moves an out-of-range input to the nearest end: -3
// gives the first label and 9 the last.
TEST_F(CToolTest, TheInputsAreNamedFromTheStringTable)
{
    const struct
    {
        long input;
        const char* label;
    } cases[] = {{CToolBase::kInputPressure, "Pressure"}, {CToolBase::kInputWheel, "Finger Wheel"},
                 {CToolBase::kInputRotation, "Barrel Rotation"}, {CToolBase::kInputTilt, "Tilt"},
                 {-3, "Pressure"}, {9, "Tilt"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(tool.InputEffectName(c.input).Ascii()), c.label) << c.input;
}

TEST_F(CToolTest, TheShippedStringTableLabelsTheInputs)
{
    CShippedStringsApp app;
    ASSERT_EQ(app.m_nLoaded, 0);
    const char* const labels[] = {"Pressure", "Finger Wheel", "Barrel Rotation", "Tilt"};
    for (long input = 0; input < CToolBase::kInputTypeCount; ++input)
    {
        // The table entry and the tool's answer are held to the same label, which ties the order
        // of kInputLabelIDs to the input numbers. Reordering either one alone fails here.
        EXPECT_EQ(std::string(app.m_Table.GetString(CToolBase::kInputLabelIDs[input], 0).Ascii()), labels[input]);
        EXPECT_EQ(std::string(tool.InputEffectName(input).Ascii()), labels[input]);
    }
}

// A setting's id doubles as the id of its label in the string table, so a new setting in one of
// these three tools needs both a shipped string and a row in this map.
TEST_F(CToolTest, TheShippedStringTableLabelsTheDryToolsSettings)
{
    CShippedStringsApp app;
    ASSERT_EQ(app.m_nLoaded, 0);
    const std::map<uint32_t, std::string> labels = {
        {3000000052u, "Weight"}, {3000000055u, "Softness"}, {3000000100u, "Size"}, {4903u, "Crayon Style"}};
    CCrayonNew crayon;
    CEraserNew eraser;
    CChalkNew chalk;
    for (CToolBase* t : {static_cast<CToolBase*>(&crayon), static_cast<CToolBase*>(&eraser),
                         static_cast<CToolBase*>(&chalk)})
    {
        // A fresh list for each tool keeps the deleted entries of the previous one out of the
        // loop.
        gCArray<CToolProperty*> list;
        ASSERT_EQ(t->GetPropertyList(&list), 0);
        for (long i = 0; i < list.GetSize(); ++i)
        {
            // The id is copied out first because the property is deleted before the checks, so a
            // failing ASSERT does not leak this entry.
            const uint32_t id = list[i]->m_nSettingID;
            delete list[i];
            ASSERT_EQ(labels.count(id), 1u) << id;
            EXPECT_EQ(std::string(app.m_Table.GetString(id, 0).Ascii()), labels.at(id));
        }
    }
}

// A positive amount multiplies: 0.8 * 0.5 * 0.5 gives 0.2. A negative amount takes away a share
// that grows with the input: 0.8 * (1 - 1.0 * 0.25) gives 0.6. Zero and kNoEffect leave the value
// alone.
TEST_F(CToolTest, TheInputRuleScalesOrShiftsASetting)
{
    const struct
    {
        float value, amount, input, result;
    } cases[] = {
        {0.8f, 0.5f, 1.0f, 0.4f},   {0.8f, 0.5f, 0.5f, 0.2f},   {0.8f, -0.5f, 1.0f, 0.4f},
        {0.8f, -1.0f, 0.25f, 0.6f}, {0.8f, 0.0f, 1.0f, 0.8f},   {0.8f, CToolBase::kNoEffect, 1.0f, 0.8f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CToolBase::ApplyInputEffect(c.value, c.amount, c.input), c.result)
            << c.value << " " << c.amount << " " << c.input;
}

TEST_F(CToolTest, TheFingerWheelSetsItsSettingsThroughTheBackbone)
{
    // The backbone hands msgToolProperty on to the current tool.
    backbone.m_pForward = &tool;
    // The wheel sets the value outright instead of scaling the old one: 0.5 at full wheel gives
    // 0.5 although the softness starts at 0.3. Results close to an end snap to it, 0.005 to 0 and
    // 0.995 to 1, and a negative product such as 0.5 * -1 stops at 0.
    const struct
    {
        float amount, wheel, value;
    } cases[] = {
        {0.5f, 1.0f, 0.5f}, {0.005f, 1.0f, 0.0f}, {-0.5f, 1.0f, 1.0f},
        {0.995f, 1.0f, 1.0f}, {0.5f, -1.0f, 0.0f}, {0.3f, 0.5f, 0.15f},
    };
    for (const auto& c : cases)
    {
        backbone.m_aRequests.clear();
        const CToolBase::CStylusInputEffect effect{CTestTool::kSettingSoftness, c.amount};
        ASSERT_EQ(tool.SetSettingAffectedByInput(CToolBase::kInputWheel, &effect, 1), 0);
        tool.m_rSoftness = 0.3f;
        tool.StylusFingerWheelChanged(c.wheel);
        EXPECT_FLOAT_EQ(tool.m_rSoftness, c.value) << c.amount << " " << c.wheel;
        const auto sent = backbone.RequestsOf(msgToolProperty);
        ASSERT_EQ(sent.size(), 1u) << c.amount;
        EXPECT_EQ(sent[0].m_pData, static_cast<const void*>(&tool));
        EXPECT_EQ(sent[0].m_nFlag, 1);
        // Outside a stroke the notice follows at once.
        EXPECT_EQ(backbone.CountOf(msgToolSettingsChanged), 1) << c.amount;
        EXPECT_EQ(tool.m_fSettingsChanged, 0);
    }
    // The ui requests were not cleared inside the loop, so this is one notice for each of the six
    // rows.
    EXPECT_EQ(ui.CountOf(msgToolSettingsModified), 6);
    // The size, set by the wheel through the backbone, tells the interface
    // nothing.
    ui.m_aRequests.clear();
    const CToolBase::CStylusInputEffect size{CToolBase::kSettingSize, 0.5f};
    ASSERT_EQ(tool.SetSettingAffectedByInput(CToolBase::kInputWheel, &size, 1), 0);
    tool.StylusFingerWheelChanged(1.0f);
    EXPECT_EQ(tool.ToolSize(), 0.5f);
    EXPECT_EQ(ui.CountOf(msgToolSettingsModified), 0);
}

// While m_fInToolCall is set, the change is still requested but the notice is held back and
// remembered in m_fSettingsChanged. A copy writes its own setting and sends the backbone nothing,
// as the primary tool's request already speaks for the stroke.
TEST_F(CToolTest, DuringAStrokeTheWheelsNoticeWaitsAndCopiesSetThemselves)
{
    tool.m_fInToolCall = 1;
    tool.StylusFingerWheelChanged(1.0f);
    EXPECT_EQ(backbone.CountOf(msgToolProperty), 1);
    EXPECT_EQ(backbone.CountOf(msgToolSettingsChanged), 0);
    EXPECT_EQ(tool.m_fSettingsChanged, 1);

    backbone.m_aRequests.clear();
    tool.m_fInToolCall = 0;
    tool.m_fSettingsChanged = 0;
    MakeCopy(1, 2);
    tool.m_rSoftness = 0.0f;
    tool.StylusFingerWheelChanged(1.0f);
    EXPECT_EQ(tool.m_rSoftness, 0.5f);
    EXPECT_TRUE(backbone.m_aRequests.empty());
    EXPECT_EQ(tool.m_fSettingsChanged, 0);

    // Effects of no amount do nothing.
    MakeCopy(0, 1);
    const CToolBase::CStylusInputEffect none[] = {{CTestTool::kSettingSoftness, 0.0f},
                                                  {CTestTool::kSettingSoftness, CToolBase::kNoEffect}};
    ASSERT_EQ(tool.SetSettingAffectedByInput(CToolBase::kInputWheel, none, 2), 0);
    tool.StylusFingerWheelChanged(1.0f);
    EXPECT_TRUE(backbone.m_aRequests.empty());
}

// Both switching off and switching on are announced, which makes two requests, but only switching
// on asks for a new head setup. A copy adds no request, so the total stays at 2.
TEST_F(CToolTest, AutoCleanTellsTheInterfaceAndEmptiesTheHeadWhenSwitchedOn)
{
    tool.m_fNeedsSetup = 0;
    tool.SetAutoClean(0);
    EXPECT_EQ(tool.AutoClean(), 0);
    EXPECT_EQ(tool.m_fNeedsSetup, 0);
    tool.SetAutoClean(1);
    EXPECT_EQ(tool.m_fNeedsSetup, 1);
    const auto sent = ui.RequestsOf(msgAutoCleanState);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].m_pData, static_cast<const void*>(&tool));
    EXPECT_NE(sent[1].m_nValue, 0);
    MakeCopy(1, 2);
    tool.SetAutoClean(1);
    EXPECT_EQ(ui.CountOf(msgAutoCleanState), 2);
}
} // namespace
