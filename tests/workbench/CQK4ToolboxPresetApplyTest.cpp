// A tool preset kept in the toolbox, clicked: its tool is taken up and the
// preset's file, found in that tool's preset collection, is applied to it,
// as the tool presets pane applies one; what cannot be found is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CQK4ToolboxPreset.h"
#include "PresetManagerTestSupport.h"

namespace toolboxpresettest
{
using namespace presettest;

class CToolboxPresetApplyTest : public CPresetFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPresetFixture::SetUp());
        ui.m_pPresetManager = m_pManager;
        // A tool's select command takes that tool up, as the command tier
        // does.
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& command) {
            if (uint32_t(command.m_nId) == uint32_t(kOilBrushCommand))
                Choose(kOilBrush, &m_Oil);
            else if (uint32_t(command.m_nId) == uint32_t(kPencilCommand))
                Choose(kPencil, &m_Pencil);
        };
        m_Oil.SetToolSize(0.7f);
        ASSERT_NO_FATAL_FAILURE(WritePresetFile(Own("Mine/Thick.toolpreset"), m_Oil));
        CQK3ResourceCollection* pencil = m_pManager->GetCollectionForTool(kPencilCommand, 1);
        ASSERT_NE(pencil, nullptr);
        m_Pencil.SetToolSize(0.25f);
        ASSERT_NO_FATAL_FAILURE(
            WritePresetFile(Utf8(pencil->UserFolder()->Reference()) + "Sketch/Fine.toolpreset", m_Pencil));
        (void)Oil()->RescanCollection();
        (void)pencil->RescanCollection();
        m_Oil.SetToolSize(0.1f);
        m_Pencil.SetToolSize(0.9f);
    }
    void TearDown() override
    {
        ui.m_fnOnCommand = nullptr;
        CPresetFixture::TearDown();
    }
    // What the painter is told when the preset named cannot be used.
    std::string NotFound(long code, const char* category, const char* item, uint32_t why = 0) const
    {
        std::string text = "\n\n" + Text(CQK4ToolboxPreset::kNotFoundText) + category + " / " + item;
        if (why)
            text += "\n\n" + Text(why);
        return Report(code, G(text));
    }
    int32_t ToolInHand() const { return m_Backbone.Setting<int32_t>(msgCurrentToolType); }
};

// The preset of the tool in hand, and one of another tool, which is taken
// up first: each gets its preset's size, and the collection remembers the
// preset as the one chosen. Names are found whatever their case.
TEST_F(CToolboxPresetApplyTest, APresetAppliesItsSettingsToItsTool)
{
    const struct
    {
        const char* what;
        long tool;
        const char16_t* category;
        const char16_t* item;
        int32_t inHand;
        float oil, pencil;
        const char* remembered;
    } cases[] = {
        {"the tool in hand", kOilBrushCommand, u"mine", u"THICK", kOilBrush, 0.7f, 0.9f, "Mine/Thick.toolpreset"},
        {"another tool", kPencilCommand, u"Sketch", u"Fine", kPencil, 0.1f, 0.25f, "Sketch/Fine.toolpreset"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Choose(kOilBrush, &m_Oil);
        m_Oil.SetToolSize(0.1f);
        m_Pencil.SetToolSize(0.9f);
        CQK4ToolboxPreset object;
        object.m_nToolCommandID = int32_t(c.tool);
        ASSERT_EQ(object.SetSourceData(gCString(c.category), gCString(c.item)), 0);
        EXPECT_EQ(object.ActivateUserObject(), 0);
        EXPECT_EQ(ToolInHand(), c.inHand);
        EXPECT_FLOAT_EQ(m_Oil.ToolSize(), c.oil);
        EXPECT_FLOAT_EQ(m_Pencil.ToolSize(), c.pencil);
        EXPECT_TRUE(Alerts().empty());
        CQK3ResourceCollection* collection = m_pManager->GetCollectionForTool(c.tool, 0);
        ASSERT_NE(collection, nullptr);
        EXPECT_TRUE(Utf8(collection->LastItem()).ends_with(c.remembered)) << Utf8(collection->LastItem());
    }
}

// A preset that cannot be found or read changes no setting, and the
// painter is told which one it was and why.
TEST_F(CToolboxPresetApplyTest, APresetThatCannotBeUsedIsToldAndChangesNothing)
{
    fs::create_directories(Own("Gone"));
    ASSERT_NO_FATAL_FAILURE(WritePresetFile(Own("Gone/Vanished.toolpreset"), m_Oil));
    (void)Oil()->RescanCollection();
    // Listed, then taken from the disk behind the collection's back.
    ASSERT_NE(Oil()->CategoryByName(G("Gone")), nullptr);
    ASSERT_NE(Oil()->CategoryByName(G("Gone"))->ObjectFileByName(G("Vanished")), nullptr);
    fs::remove(Own("Gone/Vanished.toolpreset"));
    m_Oil.SetToolSize(0.1f);

    const struct
    {
        const char* what;
        long tool;
        const char* category;
        const char* item;
        std::string alert;
    } cases[] = {
        {"no such category", kOilBrushCommand, "Theirs", "Thick", NotFound(24, "Theirs", "Thick")},
        {"no such preset", kOilBrushCommand, "Mine", "Thin", NotFound(24, "Mine", "Thin")},
        {"the file gone from the disk", kOilBrushCommand, "Gone", "Vanished",
         NotFound(24, "Gone", "Vanished", CQK4ToolboxPreset::kNotReadText)},
        {"a tool without presets", 0x12345, "Mine", "Thick",
         NotFound(24, "Mine", "Thick", CQK4ToolboxPreset::kNoCollectionText)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Alerts.Clear();
        CQK4ToolboxPreset object;
        object.m_nToolCommandID = int32_t(c.tool);
        ASSERT_EQ(object.SetSourceData(G(c.category), G(c.item)), 0);
        EXPECT_EQ(object.ActivateUserObject(), 0);
        EXPECT_EQ(Alerts(), std::vector<std::string>{c.alert});
        EXPECT_FLOAT_EQ(m_Oil.ToolSize(), 0.1f);
        EXPECT_FLOAT_EQ(m_Pencil.ToolSize(), 0.9f);
    }
}
} // namespace toolboxpresettest
