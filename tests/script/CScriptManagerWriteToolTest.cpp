/*
 * Checks the lines recorded for tool settings, colours and gradients, and which messages leave no
 * line or only change the manager's own state. Tests put a value in a local variable, pass its
 * address to ProcessData through Send, and compare the recorded lines or the manager's
 * m_Transform; some writers are called directly. The fake tool is the recording's current tool,
 * whose description may precede its first setting. Start has to come before the messages wherever
 * lines are expected.
 */
#include <gtest/gtest.h>

#include "CColourHi.h"
#include "CFakeTool.h"
#include "RecordedCommandTestSupport.h"

namespace
{
// Handed to ProcessData as a bare address, so the order and types of the two fields are part of
// the message's format.
struct SToolProp
{
    uint32_t m_nSettingID;
    float m_rValue;
};

// The message carries the address and not a copy, so the record has to live until Send returns.
template <class T> int64_t At(T* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}

CColourHi Colour(float red, float green, float blue, float alpha = 1.0f)
{
    CColourHi colour;
    colour.m_colMain.SetRGB(red, green, blue);
    colour.m_colMain.m_rAlpha = alpha;
    return colour;
}

CGradientScriptInfo Gradient(const char16_t* name, long colours, long alphas)
{
    CGradientScriptInfo gradient;
    gradient.m_csName = name;
    gradient.m_rSmoothness = 0.75f;
    // Three colours start at 0, 0.5 and 1; three alphas start at 0, 0.25 and 0.5 and end with 1,
    // 0.5 and 0. A fourth alpha would end with -0.5.
    for (long k = 0; k < colours; ++k)
        gradient.m_aColourPoints.push_back({float(k) / 2.0f, 0.5f, uint32_t(k), 0.25f * float(k), 0.5f, 1.0f});
    for (long k = 0; k < alphas; ++k)
        gradient.m_aAlphaPoints.push_back({float(k) / 4.0f, 0.25f, 1.0f - 0.5f * float(k)});
    return gradient;
}

class ScriptWriteToolTest : public RecordedCommandTest
{
protected:
    ScriptWriteToolTest()
    {
        m_Tool.m_nType = 4900;
        m_Recorded.m_pTool = &m_Tool;
    }
    // A flag of 1 announces a change and 0 asks for the value. Without a sender the fixture's own
    // address is used, which is not the manager's.
    long Send(uint32_t id, int64_t value, long flag = 1, const void* sender = nullptr)
    {
        return m_Manager.ProcessData(id, sender ? sender : this, value, flag);
    }
    CFakeTool m_Tool;
};

// Every writer of tool settings, colours and gradients as one recording:
// a change of format shows as a difference from the file.
TEST_F(ScriptWriteToolTest, TheToolColourAndGradientLinesAreWrittenAsTheFileHoldsThem)
{
    Start();
    CColourHi red = Colour(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(Send(msgColourChanged, At(&red)), 0);
    float weight = 0.5f;
    EXPECT_EQ(Send(msgToolWeight, At(&weight)), 0);
    weight = 1.0f;
    EXPECT_EQ(Send(msgToolWeight, At(&weight)), 0);
    int32_t clean = 1;
    EXPECT_EQ(Send(msgAutoCleanState, At(&clean)), 0);
    clean = 0;
    EXPECT_EQ(Send(msgAutoCleanState, At(&clean)), 0);
    float metal = 0.25f;
    EXPECT_EQ(Send(msgSetCurrentMetallicity, At(&metal)), 0);
    // The first change of the oil brush's settings carries its settings
    // first; the second does not.
    SToolProp size{3000000100u, 12.5f};
    EXPECT_EQ(Send(msgToolProperty, At(&size)), 0);
    SToolProp weightSetting{3000000052u, 0.125f};
    EXPECT_EQ(Send(msgToolProperty, At(&weightSetting)), 0);
    EXPECT_EQ(m_Manager.ScriptToolSettingEffect(0, 4900, 3000000100u, 0.5f), 0);
    EXPECT_EQ(m_Manager.ScriptToolSettingEffect(3, 4900, 3000000100u, 1.0f), 0);
    EXPECT_EQ(m_Manager.ScriptToolSettingEffect(9, 4900, 3000000100u, 0.0f), 0);
    // The name holds quotes and a percent sign, which need escaping; the next two cover a gradient
    // without alpha points and one with no points at all.
    EXPECT_EQ(m_Manager.ScriptGradient(Gradient(u"Sunset \"warm\" 100%", 3, 3)), 0);
    EXPECT_EQ(m_Manager.ScriptGradient(Gradient(u"Plain", 2, 0)), 0);
    EXPECT_EQ(m_Manager.ScriptGradient(Gradient(u"", 0, 0)), 0);
    ExpectGolden("recorded-tool-commands.txt");
}

TEST_F(ScriptWriteToolTest, ASettingChangedWhilePaintingStaysInsideTheOpenStroke)
{
    Start(CScriptManager::kNoToolDescriptions);
    CStrokeHeaderInfo header;
    // Opens the stroke block; the events it wrote are then read and dropped, so that the next
    // NewEvents gives the setting's line alone.
    ASSERT_EQ(m_Manager.RecordStrokeEventStart(header, &m_Tool), 0);
    (void)NewEvents();
    SToolProp size{3000000100u, 20.0f};
    EXPECT_EQ(Send(msgToolProperty, At(&size)), 0);
    // The identifier 3000000100 is B2D05E64 in hexadecimal. Inside a stroke the setting is an
    // indented line of the block and no command, so it has no CommandID.
    EXPECT_EQ(NewEvents(), std::vector<std::string>{"\tWait: T\tToolProp\t{ 0x0B2D05E64 (Size), 20 }"});
    EXPECT_EQ(m_Manager.m_fStrokeBlockClosed, 0);
    CTabletPoint release;
    ASSERT_EQ(m_Manager.RecordStrokeEventEnd(release, 0, &m_Tool), 0);
    const std::vector<std::string> after = NewEvents();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), "</StrokeEvent>");
}

TEST_F(ScriptWriteToolTest, ToolsAreDescribedOnlyWhenTheSnapshotLacksThemAndOnlyOnce)
{
    struct SCase
    {
        uint32_t m_nFlags;
        long m_nPresets;
    };
    for (const SCase c : {SCase{0, 1}, SCase{CScriptManager::kNoToolDescriptions, 0}})
    {
        SCOPED_TRACE(c.m_nFlags);
        // One manager serves both passes, so the recording and the count of lines already seen
        // start afresh.
        m_Manager.Reset();
        m_nSeen = 0;
        Start(c.m_nFlags);
        SToolProp size{3000000100u, 3.0f};
        EXPECT_EQ(Send(msgToolProperty, At(&size)), 0);
        // The same value again: a setting is written even when it has not changed, and only the
        // description is left out the second time.
        EXPECT_EQ(Send(msgToolProperty, At(&size)), 0);
        const std::vector<std::string> lines = Events();
        const auto count = [&](const std::string& part) {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(part) != std::string::npos; });
        };
        EXPECT_EQ(count("CommandID: ToolPreset"), c.m_nPresets);
        EXPECT_EQ(count("CommandID: SetToolProperty"), 2);
    }
    // Without a current tool the setting is written alone.
    m_Manager.Reset();
    Start();
    m_Recorded.m_pTool = nullptr;
    SToolProp size{3000000100u, 3.0f};
    EXPECT_EQ(Send(msgToolProperty, At(&size)), 0);
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(ScriptWriteToolTest, OutsideARecordingColourAndMetalFollowTheApplicationButNotTheScriptItself)
{
    CColourHi blue = Colour(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(Send(msgColourChanged, At(&blue)), 0);
    EXPECT_EQ(m_Manager.m_Transform.m_cpColour, blue.m_colMain);
    float metal = 0.75f;
    EXPECT_EQ(Send(msgSetCurrentMetallicity, At(&metal)), 0);
    EXPECT_EQ(m_Manager.m_Transform.m_rMetal, 0.75f);
    // What the script manager announces itself is the script's own doing.
    CColourHi green = Colour(0.0f, 1.0f, 0.0f);
    // Send takes a plain pointer, and the address of a base part can differ from that of the whole
    // object; converting first passes the manager's address as a gCCmdTarget.
    const gCCmdTarget* own = &m_Manager;
    EXPECT_EQ(Send(msgColourChanged, At(&green), 1, own), 0);
    float other = 0.5f;
    EXPECT_EQ(Send(msgSetCurrentMetallicity, At(&other), 1, own), 0);
    EXPECT_EQ(m_Manager.m_Transform.m_cpColour, blue.m_colMain);
    EXPECT_EQ(m_Manager.m_Transform.m_rMetal, 0.75f);
    // A get request is no change.
    EXPECT_EQ(Send(msgColourChanged, At(&green), 0), 0);
    EXPECT_EQ(m_Manager.m_Transform.m_cpColour, blue.m_colMain);
}

TEST_F(ScriptWriteToolTest, OtherMessagesAndGetRequestsWriteNothing)
{
    Start();
    const CColourHi::CColourPoint kept = m_Manager.m_Transform.m_cpColour;
    float value = 0.5f;
    int32_t flag = 1;
    SToolProp size{3000000100u, 3.0f};
    CColourHi colour = Colour(0.5f, 0.5f, 0.5f);
    struct SCase
    {
        uint32_t m_nId;
        int64_t m_nValue;
        long m_nFlag;
    };
    // The first four are get requests, the next two are messages that are not recorded, and the
    // last announces a colour without giving one.
    for (const SCase c : {SCase{msgToolWeight, At(&value), 0}, SCase{msgAutoCleanState, At(&flag), 0},
                          SCase{msgToolProperty, At(&size), 0}, SCase{msgSetCurrentMetallicity, At(&value), 0},
                          SCase{msgPressureWeight, At(&value), 1}, SCase{msgToolSettingsChanged, At(&value), 1},
                          SCase{msgColourChanged, 0, 1}})
        EXPECT_EQ(Send(c.m_nId, c.m_nValue, c.m_nFlag), 0) << c.m_nId;
    EXPECT_TRUE(Events().empty());
    // While recording, the colour is written even when only asked for, and
    // the script's own colour stays.
    EXPECT_EQ(Send(msgColourChanged, At(&colour), 0), 0);
    // A channel of 0.5 is 127.5 out of 255, rounded to 128, or 80 in hexadecimal; the alpha of 1
    // gives the leading FF.
    EXPECT_EQ(NewEvents(), std::vector<std::string>{
                               "Wait: T\tEvType: Command\tCommandID: SetForeColour\tParamType: Pixel\tValue: { 0x0FF808080 }"});
    EXPECT_EQ(m_Manager.m_Transform.m_cpColour, kept);
}
} // namespace
