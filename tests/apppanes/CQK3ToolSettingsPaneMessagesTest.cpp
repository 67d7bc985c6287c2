/*
 * Checks the traffic between the tool settings pane, the current tool, the backbone and the UI
 * manager. The fixture's m_Tool stands for the tool: its property list decides which controls the
 * pane builds when opened, and it records the values set on it. Tests open the pane, clear what
 * the opening recorded, then press a control or deliver a message and compare the requests,
 * commands and control values that result. Presets, gradient previews and pattern pickers are
 * replaced by small fakes. Several fixture pointers are aimed at objects local to a test, so they
 * are set back to null before those objects go.
 */
#include <gtest/gtest.h>

#include "CBackdrop.h"
#include "CImage.h"
#include "CQK3PresetManagerFace.h"
#include "CQK3ShadowEditSetup.h"
#include "CQK4GradientControlFace.h"
#include "CFakePatternPicker.h"
#include "CQK4PatternPickerFace.h"
#include "CQK3ToolPresetFace.h"
#include "CQK4Slider.h"
#include "CTxWidget.h"
#include "CTestTool.h"
#include "CVTLBackbone.h"
#include "ToolSettingsTestSupport.h"

// What the tool settings pane sends and answers: a slider's value to the
// tool, values coming back, push buttons and the shadow button, the
// pattern picker's choices, the preset header and its fitting, and the
// rebuilds while shown or hidden.
namespace toolsettingsmessagestest
{
using namespace toolsettingstest;


// A preset with a given name and no file behind it. The pane needs the name for its header and the
// answer to reading to decide whether the name may be shown.
class CNamedPreset : public CQK3ToolPresetFace
{
public:
    explicit CNamedPreset(const char16_t* name) : m_csName(name) {}
    gCString Name() const override { return m_csName; }
    CImage* IconImage() const override { return nullptr; }
    long ToolCommand() const override { return 0xB2DFA06E; }
    long ReadPreset(const gCFRef&, long) override { return m_nReadAnswer; }
    gCString m_csName;
    // 0 means the preset was read; any other answer makes the reading fail.
    long m_nReadAnswer = 0;
};

// The preset manager: the file it remembers for a tool command, the preset
// it makes for a file and how reading it goes, and its menu shown.
class CFakePresets : public CQK3PresetManagerFace
{
public:
    long DoPresetPopupMenu() override
    {
        ++m_nMenus;
        return 0;
    }
    gCString SelectedPresetFile(long command) override
    {
        // Noted even when no file is remembered, so that a test can tell an empty answer from a
        // question that was never asked.
        m_aAsked.push_back(command);
        return m_csFile;
    }
    CQK3ToolPresetFace* GetPresetForFileReference(const gCFRef&) override
    {
        // A new preset is made for each call and the fake keeps no pointer to it, so it belongs to
        // the caller.
        auto* preset = new CNamedPreset(u"Remembered");
        preset->m_nReadAnswer = m_nReadAnswer;
        return preset;
    }
    int m_nMenus = 0;
    std::vector<long> m_aAsked;
    gCString m_csFile;
    // Copied into each preset as it is made; changing it later does not affect presets already
    // given out.
    long m_nReadAnswer = 0;
};

class ToolSettingsMessagesTest : public CToolSettingsFixture
{
protected:
    // The requests the backbone got of the id, in order.
    std::vector<uint32_t> BackboneIDs() const
    {
        std::vector<uint32_t> ids;
        // A request with flag 0 asks for a value and one with another flag sets or announces
        // something. Questions are left out, so the lists compared in the tests hold what the pane
        // did and not what it looked up.
        for (const auto& r : backbone.m_aRequests)
            if (r.m_nFlag)
                ids.push_back(r.m_nId);
        return ids;
    }
    gCString HeaderText(CQK3ToolSettingsPane* pane) const
    {
        auto* text = dynamic_cast<CTxWidget*>(pane->m_pHeader->FindByID(CQK3ToolSettingsPane::kHeaderTextID));
        // A missing text widget yields a text that no test expects, which keeps it apart from an
        // empty header.
        return text ? text->String() : gCString(u"(none)");
    }
    CTxWidget* HeaderTextWidget(CQK3ToolSettingsPane* pane) const
    {
        return dynamic_cast<CTxWidget*>(pane->m_pHeader->FindByID(CQK3ToolSettingsPane::kHeaderTextID));
    }
};

// Plays a real press on the slider's track instead of delivering the value message, so the whole
// way from the mouse to the tool is covered.
TEST_F(ToolSettingsMessagesTest, MovingASliderSendsItsValueOnceAndThenTheChangeNotice)
{
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    auto* slider = dynamic_cast<CQK4Slider*>(pane->m_aPropertyControls[0]);
    ASSERT_NE(slider, nullptr);
    CWidget* track = slider->Root()->FindByID(CQK4Slider::kTrackID);
    ASSERT_NE(track, nullptr);
    // A press on the bar at the track's right end.
    gCPoint end(track->Width() - 1, track->Height() / 2);
    track->LocalToDesktop(end);
    app.m_ptCursor = end;
    app.m_fLButtonDown = 1;
    // The pointer stays where it was pressed until the release, and this must not send the value a
    // second time.
    app.m_aScript = {end};
    // Opening the pane makes requests of its own, which would spoil the exact comparison below.
    backbone.m_aRequests.clear();
    CWidget* handled = nullptr;
    gCPoint point;
    (void)CQK4Slider::RootClick(slider, slider->Root(), handled, point);

    ASSERT_EQ(m_Tool.m_aSet.size(), 1u);
    EXPECT_EQ(m_Tool.m_aSet[0].first, kA);
    EXPECT_FLOAT_EQ(m_Tool.m_aSet[0].second, 1.0f);
    // The order matters: those who hear the notice can then already find the new value in the
    // tool.
    EXPECT_EQ(BackboneIDs(), (std::vector<uint32_t>{msgToolProperty, msgToolSettingsChanged}));
    // Sent by the pane, as the pane.
    EXPECT_EQ(backbone.RequestsOf(msgToolProperty)[0].m_pData, static_cast<const void*>(pane));
}

TEST_F(ToolSettingsMessagesTest, ARefusedValueIsReturnedAndAnnouncesNothing)
{
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // Set after the opening, so that the refusal meets nothing but the value sent below. The 17
    // has to come back unchanged through the backbone and the pane.
    m_Tool.m_nSetAnswer = 17;
    backbone.m_aRequests.clear();
    float value = 0.5f;
    EXPECT_EQ(pane->ProcessContentData(msgControlValueChanged, pane->m_aPropertyControls[0], Address(&value), 1), 17);
    // A notice here would announce a change that the tool did not make.
    EXPECT_EQ(backbone.CountOf(msgToolSettingsChanged), 0);
}

// The pane tells its own messages by the sender pointer. Without that check a slider's value would
// come back from the backbone and be applied to the controls again while it is being moved.
TEST_F(ToolSettingsMessagesTest, AValueSetElsewhereReachesEveryControlOfItsSettingButTheSendersOwnDoesNot)
{
    // Two controls of one setting and one of another.
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}, {kB, CToolProperty::kSlider}, {kA, CToolProperty::kSlider}};
    m_Tool.m_aValues = {{kA, 0.1f}, {kB, 0.2f}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    auto value = [&](long k) { return dynamic_cast<CQK4Slider*>(pane->m_aPropertyControls[k])->Value(); };
    CToolBase::SPropertyValue record{kA, 0.75f};
    // The pane's own set, passed on by the backbone, comes back unheard.
    EXPECT_EQ(pane->ProcessData(msgToolProperty, pane, Address(&record), 1), 0);
    // The message was answered with 0 but both controls of the setting keep 0.1.
    EXPECT_FLOAT_EQ(value(0), 0.1f);
    EXPECT_FLOAT_EQ(value(2), 0.1f);
    // Anyone else's is shown.
    EXPECT_EQ(pane->ProcessData(msgToolProperty, &m_Tool, Address(&record), 1), 0);
    // Every control with the setting's ID is updated, not just the first one found; the one
    // between them keeps its own 0.2.
    EXPECT_FLOAT_EQ(value(0), 0.75f);
    EXPECT_FLOAT_EQ(value(1), 0.2f);
    EXPECT_FLOAT_EQ(value(2), 0.75f);
    // No record: nothing.
    EXPECT_EQ(pane->UpdatePropertyControl(nullptr, 1), 0);
}

// A button either runs a command or sets its setting to 1, never both, and the handler answers 2
// in each case.
TEST_F(ToolSettingsMessagesTest, PushButtonsRunTheirCommandsOrSetTheirSetting)
{
    struct SCase
    {
        uint32_t m_nSetting;
        long m_nCommand; // 0: the setting is set to 1
    };
    const SCase cases[] = {
        {CQK3ToolSettingsPane::kSettingResetTool, 0xB2DFA06D},
        {CQK3ToolSettingsPane::kSettingSprayVariants, 0xB2DFA0AB},
        {kA, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nSetting);
        m_Tool.m_aProperties = {{c.m_nSetting, CToolProperty::kButton}};
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        // Cleared after opening, so that the counts below belong to the click.
        toolUI.m_aCommands.clear();
        m_Tool.m_aSet.clear();
        backbone.m_aRequests.clear();
        EXPECT_EQ(pane->HandleLocalButtonClick(pane->m_aPropertyControls[0], 0), 2);
        if (c.m_nCommand)
        {
            ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
            EXPECT_EQ(toolUI.m_aCommands[0].m_nId, c.m_nCommand);
            // These commands go out without a target, unlike the shadow button's, which names the
            // pane.
            EXPECT_EQ(toolUI.m_aCommands[0].m_pTarget, nullptr);
            EXPECT_TRUE(m_Tool.m_aSet.empty());
        }
        else
        {
            EXPECT_TRUE(toolUI.m_aCommands.empty());
            ASSERT_EQ(m_Tool.m_aSet.size(), 1u);
            EXPECT_EQ(m_Tool.m_aSet[0], std::make_pair(kA, 1.0f));
            EXPECT_EQ(BackboneIDs(), (std::vector<uint32_t>{msgToolProperty, msgToolSettingsChanged}));
        }
    }
    // The frame's own buttons are the base's.
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK2Control* close = pane->GetControl(CQK3ControlPane::kCloseBoxID);
    ASSERT_NE(close, nullptr);
    // 0 leaves the click to the base, whereas 2 would claim it for the pane.
    EXPECT_EQ(pane->HandleLocalButtonClick(close, 0), 0);
}

// The four picker messages carry the setting in their value, and the message ID itself becomes the
// setting's value. Read as a signed number, 0xFF001043 is 4163 - 16777216 = -16773053. Its size is
// below 2 to the 24th, so a float holds it exactly and neighbouring IDs stay distinct.
TEST_F(ToolSettingsMessagesTest, APatternChoiceSetsTheSettingToItsMessageReadAsASignedNumber)
{
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    for (uint32_t id = msgPatternPickerFirst; id <= msgPatternPickerLast; ++id)
        EXPECT_EQ(pane->ProcessContentData(id, nullptr, 150166, 1), 0);
    ASSERT_EQ(m_Tool.m_aSet.size(), 4u);
    EXPECT_EQ(m_Tool.m_aSet[0], std::make_pair(uint32_t(150166), -16773053.0f));
    EXPECT_EQ(m_Tool.m_aSet[3], std::make_pair(uint32_t(150166), float(int32_t(0xFF001046u))));
}

TEST_F(ToolSettingsMessagesTest, TheShadowButtonOpensTheEditorWithTheToolsShadowOrTheDefaults)
{
    // A tool that keeps a shadow of its own, and one without.
    class CShadowTool : public CTestTool
    {
    public:
        CShadowTool() : CTestTool(4920) {}
        // Flag 0 copies the tool's shadow into the caller's record, any other flag takes the
        // record over. Other messages go to the plain test tool.
        long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
        {
            if (id != msgShadowSettings)
                return CTestTool::ProcessData(id, data, value, flag);
            auto* shadow = reinterpret_cast<CShadowSettings*>(intptr_t(value));
            if (flag)
                m_Shadow = *shadow;
            else
                *shadow = m_Shadow;
            return 0;
        }
        CShadowSettings m_Shadow;
    };
    CShadowTool spray;
    // Two fields differ from the defaults while opacity and radius keep them, which is why the
    // last two checks in the loop hold for both tools.
    spray.m_Shadow.m_nOffsetX = -7;
    spray.m_Shadow.m_pxColour = CPixel(0xFF123456u);
    CTestTool plain(4900);
    struct SCase
    {
        CToolBase* m_pTool;
        int32_t m_nOffsetX;
        uint32_t m_nColour;
    };
    for (const SCase& c : {SCase{&spray, -7, 0xFF123456u}, SCase{&plain, 2, 0xFF000000u}})
    {
        m_Tool.m_aProperties = {{CQK3ToolSettingsPane::kSettingShadow, CToolProperty::kButton}};
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        // Set once the pane is open: the button must ask for the current tool when it is clicked
        // and not remember one from the opening.
        m_Tool.m_pTool = c.m_pTool;
        toolUI.m_aCommands.clear();
        std::vector<CShadowSettings> seen;
        // The records are copied while the command runs, since the setup and the shadow it points
        // to need not exist after it. A command without a record adds nothing, and the count of
        // one below then fails.
        toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
        {
            const auto* setup = reinterpret_cast<const CQK3ShadowEditSetup*>(intptr_t(command.m_nValue));
            if (setup && setup->m_pShadow)
                seen.push_back(*setup->m_pShadow);
        };
        EXPECT_EQ(pane->HandleLocalButtonClick(pane->m_aPropertyControls[0], 0), 2);
        toolUI.m_fnOnCommand = nullptr;
        m_Tool.m_pTool = nullptr;
        ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
        EXPECT_EQ(toolUI.m_aCommands[0].m_nId, 0xB2DFA196);
        // With the pane as target the editor has someone to send the edited record to.
        EXPECT_EQ(toolUI.m_aCommands[0].m_pTarget, static_cast<gCCmdTarget*>(pane));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].m_nOffsetX, c.m_nOffsetX);
        EXPECT_EQ(seen[0].m_pxColour.Value(), c.m_nColour);
        EXPECT_FLOAT_EQ(seen[0].m_rOpacity, 0.625f);
        EXPECT_FLOAT_EQ(seen[0].m_rRadius, 4.0f);
    }
    // Without a current tool nothing opens.
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // The pane is already open, so the property list takes effect through the explicit rebuild
    // that follows.
    m_Tool.m_aProperties = {{CQK3ToolSettingsPane::kSettingShadow, CToolProperty::kButton}};
    (void)pane->SetupToolSettings(0);
    toolUI.m_aCommands.clear();
    // The click still counts as handled although there is no tool to take a shadow from and no
    // command is run.
    EXPECT_EQ(pane->HandleLocalButtonClick(pane->m_aPropertyControls[0], 0), 2);
    EXPECT_TRUE(toolUI.m_aCommands.empty());
}

TEST_F(ToolSettingsMessagesTest, AnEditedShadowGoesToTheToolAsItCame)
{
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CShadowSettings edited;
    edited.m_rRadius = 9.0f;
    edited.m_nOffsetY = -3;
    EXPECT_EQ(pane->ProcessData(msgShadowEdited, nullptr, Address(&edited), 1), 0);
    const auto sent = backbone.RequestsOf(msgShadowSettings);
    ASSERT_EQ(sent.size(), 1u);
    // The same address is passed on, so the record is not copied on its way and must stay valid
    // until the call returns.
    EXPECT_EQ(sent[0].m_nValue, Address(&edited));
    EXPECT_EQ(sent[0].m_nFlag, 1);
    ASSERT_EQ(m_Tool.m_aShadows.size(), 1u);
    EXPECT_FLOAT_EQ(m_Tool.m_aShadows[0].m_rRadius, 9.0f);
}

// The header shows the preset's name for as long as the settings still match it, and size is not
// counted as part of the preset. The size arrives through the backbone and the other change from a
// control of the pane.
TEST_F(ToolSettingsMessagesTest, TheHeaderKeepsThePresetThroughASizeChangeButNotThroughAnyOther)
{
    CVTLBackbone::RegisterPaintingTools();
    std::unique_ptr<CToolBase> oil(CVTLBackbone::NewTool(4900));
    // The registrations are needed just to make the one tool; clearing them keeps them from
    // reaching other tests.
    CVTLBackbone::ClearToolRegistrations();
    ASSERT_NE(oil, nullptr);
    m_Tool.m_pTool = oil.get();
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->m_pHeader, nullptr);
    const gCString noPreset = m_Strings.GetString(CQK3ToolSettingsPane::kNoPresetText, 0);
    // Compared with the literal text once, so that a string resource that failed to load cannot
    // make the later comparisons pass as empty against empty.
    EXPECT_EQ(noPreset, gCString(u"No Preset"));
    EXPECT_EQ(HeaderText(pane), noPreset);

    // A preset applied: the interface hears of it with the preset.
    CNamedPreset preset(u"Thick Impasto");
    // The data pointer is untyped, so it is converted to the preset face first; the receiver must
    // cast back from exactly that type.
    EXPECT_EQ(gCCmdTarget::SetUIDataStatic(msgToolSettingsModified, static_cast<CQK3ToolPresetFace*>(&preset), 0),
              0);
    EXPECT_EQ(HeaderText(pane), gCString(u"Thick Impasto"));

    CToolBase::SPropertyValue size{CQK3ToolSettingsPane::kSettingSize, 0.4f};
    // Sent with no sender, so the pane does not take it for its own message and ignore it for that
    // reason.
    EXPECT_EQ(gCCmdTarget::SetBackboneDataStatic(msgToolProperty, nullptr, Address(&size)), 0);
    EXPECT_EQ(HeaderText(pane), gCString(u"Thick Impasto"));

    ASSERT_GT(pane->m_aPropertyControls.GetSize(), 0);
    // The first control is whichever setting the real tool lists first, so it is checked not to be
    // the size, which would leave the header as it was.
    const uint32_t other = uint32_t(pane->m_aPropertyControls[0]->ID());
    ASSERT_NE(other, CQK3ToolSettingsPane::kSettingSize);
    float value = 0.3f;
    EXPECT_EQ(pane->ProcessContentData(msgControlValueChanged, pane->m_aPropertyControls[0], Address(&value), 1), 0);
    EXPECT_EQ(HeaderText(pane), noPreset);
    // The tool is deleted at the end of this test while the fixture still holds the pointer.
    m_Tool.m_pTool = nullptr;
}

// A name that does not fit is set in a smaller font, and the smaller text starts lower in the
// header. The short name keeps size 16 with its top at 10, the long one comes down to 9 with its
// top at 14.
TEST_F(ToolSettingsMessagesTest, ALongPresetNameShrinksAndMovesDown)
{
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CTxWidget* text = HeaderTextWidget(pane);
    ASSERT_NE(text, nullptr);
    struct SCase
    {
        const char16_t* m_pName;
        long m_nSize;
        long m_nTop;
    };
    const SCase cases[] = {
        {u"Dab", 16, 10},
        {u"An extremely long preset name that no header could ever hold", 9, 14},
    };
    for (const SCase& c : cases)
    {
        CNamedPreset preset(c.m_pName);
        EXPECT_EQ(pane->UpdatePreset(&preset, 0, 0), 0);
        // The height is a float, so it is rounded before it is compared with the whole size.
        EXPECT_EQ(long(std::lround(text->FontPointHeight())), c.m_nSize);
        EXPECT_EQ(long(text->ClientRect().top), c.m_nTop);
    }
    // Tops by size.
    const std::pair<long, long> tops[] = {{9, 14}, {10, 14}, {11, 13}, {12, 12}, {14, 12}, {15, 11}, {16, 10}};
    for (const auto& [size, top] : tops)
        EXPECT_EQ(CQK3ToolSettingsPane::HeaderTextTop(size), top) << size;
}

TEST_F(ToolSettingsMessagesTest, AToolChangeWhileHiddenWaitsForTheNextShow)
{
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // The pointer is kept to show that the very same control survives the tool change, which the
    // count alone would not prove.
    CQK2Control* before = pane->m_aPropertyControls[0];
    ASSERT_EQ(pane->Hide(0, 0, 0), 0);
    ASSERT_FALSE(pane->Visible());
    m_Tool.m_aProperties = {{kB, CToolProperty::kToggle}, {kA, CToolProperty::kSlider}};
    EXPECT_EQ(pane->ProcessData(msgSelectTool, nullptr, 4901, 1), 0);
    // Still the old single control: while hidden, the pane merely takes note of the change.
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 1);
    EXPECT_EQ(pane->m_aPropertyControls[0], before);

    ASSERT_EQ(pane->Show(0, 0, 0, nullptr), 0);
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 2);
    // The new list has its toggle first, so the controls come from the list as it stands at the
    // time of showing.
    EXPECT_EQ(uint32_t(pane->m_aPropertyControls[0]->ID()), kB);

    // Shown, a tool change rebuilds at once.
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}};
    // The new count is checked straight after the message, with no Hide or Show in between.
    EXPECT_EQ(pane->ProcessData(msgSelectTool, nullptr, 4900, 1), 0);
    EXPECT_EQ(pane->m_aPropertyControls.GetSize(), 1);
}

TEST_F(ToolSettingsMessagesTest, TheQuitsLettingGoOfThePanesTakesThePropertyControlsBeforeTheirWidgets)
{
    // The quit tells every pane to let go of its contents before the panes
    // are deleted: the controls built on the content's widgets go with it,
    // so that the pane's end does not reach into freed widgets.
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}, {kB, CToolProperty::kToggle}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 2);
    EXPECT_EQ(pane->ProcessData(msgDeleteAllPanels, nullptr, 0, 1), 0);
    EXPECT_EQ(pane->m_aPropertyControls.GetSize(), 0);
}

// A new sheet can change what the sticker spray offers, so for type 4920 the rebuild happens at
// once even while hidden, unlike the one after a tool change. For the other type the control count
// stays at 1.
TEST_F(ToolSettingsMessagesTest, ANewStickerSheetRebuildsTheHiddenPaneOnlyForTheStickerSpray)
{
    for (int32_t type : {4920, 4900})
    {
        SCOPED_TRACE(type);
        m_Tool.m_nType = type;
        m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}};
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->Hide(0, 0, 0), 0);
        // Changed while the pane is hidden, so a count of 2 can come only from a rebuild caused by
        // the message.
        m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}, {kB, CToolProperty::kSlider}};
        EXPECT_EQ(pane->ProcessData(msgStickerSheetAdded, nullptr, 0, 1), 0);
        EXPECT_EQ(pane->m_aPropertyControls.GetSize(), type == 4920 ? 2 : 1);
    }
}

// The message's value names the setting whose control is being used. That control must not be
// deleted in the rebuild, as its own handler may still be running.
TEST_F(ToolSettingsMessagesTest, AToolThatChangesItsSettingsKeepsTheControlInHand)
{
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}, {kB, CToolProperty::kSlider}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK2Control* inHand = pane->m_aPropertyControls[0];
    m_Tool.m_aProperties.push_back({kA + 7, CToolProperty::kToggle});
    EXPECT_EQ(pane->ProcessData(msgToolPropertiesChanged, nullptr, int64_t(kA), 1), 0);
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 3);
    // The kept control stands last, although its setting is the first in the list. Code that looks
    // controls up by position must not assume the order of the properties after such a rebuild.
    EXPECT_EQ(pane->m_aPropertyControls[2], inHand);
}

TEST_F(ToolSettingsMessagesTest, ShowingThePaneNamesThePresetRememberedForTheTool)
{
    CFakePresets presets;
    toolUI.m_pPresetManager = &presets;
    CTestTool tool(4900);
    m_Tool.m_pTool = &tool;
    struct SCase
    {
        const char16_t* m_pFile;
        long m_nRead;
        // 0 marks a tool that cannot have presets; the manager must then not even be asked.
        int32_t m_fCanCreate;
        const char16_t* m_pShown;
    };
    const SCase cases[] = {
        {u"/presets/Oil/Thick.prs", 0, 1, u"Remembered"},
        {u"", 0, 1, u"No Preset"},
        // A preset whose file cannot be read names nothing.
        {u"/presets/Oil/Thick.prs", 17, 1, u"No Preset"},
        {u"/presets/Oil/Thick.prs", 0, 0, u"No Preset"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_nRead << " " << c.m_fCanCreate);
        presets.m_csFile = gCString(c.m_pFile);
        presets.m_nReadAnswer = c.m_nRead;
        presets.m_aAsked.clear();
        tool.m_fCanCreatePresets = c.m_fCanCreate;
        // A pane is opened for each row, because the remembered preset is looked up when the pane
        // is shown.
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(HeaderText(pane), gCString(c.m_pShown));
        if (c.m_fCanCreate)
        {
            // Exactly one question, put with the tool's command and not with its type number 4900.
            EXPECT_EQ(presets.m_aAsked, std::vector<long>{0xB2DFA06E}) << "the oil brush's command";
        }
        else
        {
            EXPECT_TRUE(presets.m_aAsked.empty());
        }
    }
    // Both the tool and the presets are local to this test, so the fixture must let go of them.
    m_Tool.m_pTool = nullptr;
    toolUI.m_pPresetManager = nullptr;
}

TEST_F(ToolSettingsMessagesTest, PressingOrRightClickingTheHeaderShowsThePresetMenu)
{
    CFakePresets presets;
    toolUI.m_pPresetManager = &presets;
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK2Control* header = pane->GetControl(CQK3ToolSettingsPane::kHeaderID);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(pane->HandleLocalButtonDown(header, 0), 2);
    EXPECT_EQ(pane->HandleLocalButtonRightClick(header, 0), 2);
    // One menu for the press and one for the right click.
    EXPECT_EQ(presets.m_nMenus, 2);
    // A press on a property control is left alone with 0 and opens no menu.
    EXPECT_EQ(pane->HandleLocalButtonDown(pane->m_aPropertyControls[0], 0), 0);
    EXPECT_EQ(presets.m_nMenus, 2);
    toolUI.m_pPresetManager = nullptr;
    EXPECT_EQ(pane->HandleLocalButtonDown(header, 0), 2) << "without presets the press is still the header's";
}

// The fill tool's previews, with the controls the colour resources bring
// standing in through their faces.
class CFakeGradientPreview : public CQK4GradientControlFace
{
public:
    // Notes the first argument of each call, so a test sees both how often the preview was drawn
    // and whether it was drawn as on.
    long RenderGradient(long on, long) override
    {
        s_aRendered.push_back(on);
        return 0;
    }
    // Static because the pane makes the controls through the registered maker and the test holds
    // no pointer to them. It outlives the panes, so it is emptied before each measurement.
    static inline std::vector<long> s_aRendered;
};

// The texture preview is refreshed in both fill modes, the gradient preview just in mode 1.
TEST_F(ToolSettingsMessagesTest, TheFillToolsPreviewsFollowItsTextureAndItsGradientInGradientMode)
{
    // The makers have to be in place before the pane is opened, since that is when it builds its
    // controls.
    CQK4GradientControlFace::RegisterMaker([]() -> CQK4GradientControlFace* { return new CFakeGradientPreview; });
    CQK4PatternPickerFace::RegisterMaker([]() -> CQK4PatternPickerFace* { return new CFakePatternPicker; });
    CTextureFillManager::CTexture texture;
    texture.m_csTextureName = gCString(u"Linen");
    texture.m_pImage = new CImage(8, 8, 0);
    m_Tool.m_pTexture = &texture;
    m_Tool.m_nType = CQK3ToolSettingsPane::kFillTool;
    m_Tool.m_aProperties = {{CQK3ToolSettingsPane::kSettingGradientPreview, CToolProperty::kGradient},
                            {CQK3ToolSettingsPane::kSettingTexturePicker, CToolProperty::kPattern}};
    for (float mode : {1.0f, 0.0f})
    {
        SCOPED_TRACE(mode);
        // The gradient is switched on in both rounds, so the mode alone decides whether the
        // preview is drawn.
        m_Tool.m_aValues = {{CQK3ToolSettingsPane::kSettingFillMode, mode},
                            {CQK3ToolSettingsPane::kSettingGradientOn, 1.0f}};
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 2);
        EXPECT_EQ(pane->m_aPropertyControls[0]->Kind(), CQK2Control::kKindGradient);
        EXPECT_TRUE(pane->m_aPropertyControls[0]->Root()->Active()) << "a real control, not a plain row";
        // Opening the pane may already have filled the previews; clearing them here makes sure
        // that what is found below came from the message.
        CFakeGradientPreview::s_aRendered.clear();
        CFakePatternPicker::s_csTitle = gCString();
        CFakePatternPicker::s_pImage = nullptr;
        EXPECT_EQ(pane->ProcessData(msgGradientChanged, nullptr, 0, 1), 0);
        // In mode 1 a single drawing with the gradient on, in mode 0 none at all.
        EXPECT_EQ(CFakeGradientPreview::s_aRendered, mode == 1.0f ? std::vector<long>{1} : std::vector<long>{});
        EXPECT_EQ(CFakePatternPicker::s_csTitle, gCString(u"Linen"));
        EXPECT_EQ(CFakePatternPicker::s_pImage, texture.m_pImage);
    }
    m_Tool.m_pTexture = nullptr;
    // The makers are registered outside the fixture, so they are taken back to keep the fakes out
    // of later tests.
    CQK4GradientControlFace::RegisterMaker(nullptr);
    CQK4PatternPickerFace::RegisterMaker(nullptr);
}
} // namespace toolsettingsmessagestest
