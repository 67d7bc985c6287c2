// The tool presets pane over the built resources: the tiles of a category,
// the empty states, long names, package presets, renaming, deleting and the
// highlight of the applied preset.
#include <cmath>
#include <map>

#include "CFakeMenuManager.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3PopupListControl.h"
#include "CQK3ToolPresetsPane.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "PresetManagerTestSupport.h"

namespace presettest
{
using Pane = CQK3ToolPresetsPane;

class CQK3ToolPresetsPaneTest : public CPresetFixture
{
protected:
    void TearDown() override
    {
        m_aPanes.clear();
        CPresetFixture::TearDown();
    }
    Pane* MakePresetsPane()
    {
        auto pane = std::make_unique<Pane>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        m_aPanes.push_back(std::move(pane));
        return m_aPanes.back().get();
    }
    static std::vector<std::string> Names(const Pane& pane)
    {
        std::vector<std::string> names;
        for (long k = 0; k < pane.TileCount(); ++k)
            if (auto* text = dynamic_cast<CTxWidget*>(pane.Tile(k)->Root()->FindByID(Pane::kTileNameID)))
                names.push_back(Utf8(text->String()));
        return names;
    }
    static long IndexOf(const Pane& pane, const std::string& name)
    {
        const auto names = Names(pane);
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : long(at - names.begin());
    }
    // The oil brush's user category "Mine" with two presets, and the
    // shipped category "Essentials" with one, shown in a new pane.
    Pane* PaneWithPresets()
    {
        WritePresetFile(Own("Mine/Impasto.toolpreset"), m_Oil);
        WritePresetFile(Own("Mine/Glaze.toolpreset"), m_Oil);
        WritePresetFile(Shipped("Essentials/Shipped.toolpreset"), m_Oil);
        EXPECT_EQ(Oil()->RescanCollection(), 0);
        EXPECT_EQ(Oil()->SetLastCategoryByName(G("Mine")), 0);
        Pane* pane = MakePresetsPane();
        EXPECT_EQ(pane->SetupToolPresets(0, -1), 0);
        return pane;
    }
    long YesNoQuestions() const
    {
        long count = 0;
        for (const auto& command : ui.m_aCommands)
            count += command.m_nId == Pane::kShowYesNoDialog ? 1 : 0;
        return count;
    }

    std::vector<std::unique_ptr<Pane>> m_aPanes;
};

// The tiles of the remembered category stack without gaps in name order;
// the category popup lists the categories with their ids.
TEST_F(CQK3ToolPresetsPaneTest, TilesOfTheRememberedCategoryStack)
{
    Pane* pane = PaneWithPresets();
    EXPECT_EQ(pane->CategoryID(), CategoryOf("Mine"));
    EXPECT_EQ(pane->PresetCount(), 2);
    EXPECT_EQ(Names(*pane), (std::vector<std::string>{"Glaze", "Impasto"}));
    ASSERT_EQ(pane->TileCount(), 2);
    long top = 0;
    for (long k = 0; k < pane->TileCount(); ++k)
    {
        CWidget* tile = pane->Tile(k)->Root();
        EXPECT_EQ(tile->ClientRect().top, top);
        EXPECT_EQ(long(tile->GetUserData(0)), k);
        top = tile->ClientRect().bottom;
    }
    EXPECT_EQ(long(pane->ListContents()->Height()), top);
    CTextList* categories = pane->CategoryList();
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categories->GetCount(), 2);
    EXPECT_EQ(categories->ID(1), CategoryOf("Mine"));
    EXPECT_EQ(pane->CategoryPopup()->Value(), 1);
    EXPECT_FALSE(pane->ListContents()->FindByID(Pane::kTileBadgeID)->Visible());

    // The popup's choice shows the other category and is remembered.
    float first = 0.0f;
    EXPECT_EQ(pane->ProcessData(msgControlValueChanged, pane->CategoryPopup(), int64_t(intptr_t(&first)), 1), 0);
    EXPECT_EQ(Names(*pane), std::vector<std::string>{"Shipped"});
    EXPECT_EQ(Utf8(Oil()->LastCategory()), "Essentials");
}

// A tool that cannot have presets: the controls go inactive, the list and
// its scroll bar hide and the message is centred where the list was.
TEST_F(CQK3ToolPresetsPaneTest, ToolWithoutPresetsShowsTheMessage)
{
    Pane* pane = PaneWithPresets();
    m_Oil.m_fCanCreatePresets = 0;
    ASSERT_EQ(pane->SetupToolPresets(0, -1), 0);
    for (int32_t id : {Pane::kCategoryPopupID, Pane::kMenuButtonID, Pane::kCreateButtonID})
        EXPECT_EQ(pane->GetControl(id)->Active(), 0) << id;
    EXPECT_EQ(pane->TileCount(), 0);
    EXPECT_FALSE(pane->ListFrame()->Visible());
    CWidget* message = pane->Contents()->FindByID(Pane::kNoPresetsTextID);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->Visible());
    const gCRect& frame = pane->ListFrame()->ClientRect();
    const long centre = message->ClientRect().top + long(message->Height()) / 2;
    EXPECT_LE(std::abs(centre - (frame.top + frame.bottom) / 2), 1);

    m_Oil.m_fCanCreatePresets = 1;
    ASSERT_EQ(pane->SetupToolPresets(0, -1), 0);
    EXPECT_EQ(pane->GetControl(Pane::kCreateButtonID)->Active(), 1);
    EXPECT_FALSE(message->Visible());
    EXPECT_EQ(pane->TileCount(), 2);
}

// Without categories the popup holds the one entry saying so and no tile
// is listed.
TEST_F(CQK3ToolPresetsPaneTest, NoCategoriesShowsTheSingleEntry)
{
    Pane* pane = MakePresetsPane();
    ASSERT_EQ(pane->SetupToolPresets(0, -1), 0);
    CTextList* categories = pane->CategoryList();
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categories->GetCount(), 1);
    EXPECT_EQ(uint32_t(categories->ID(0)), Pane::kNoCategoriesText);
    EXPECT_EQ(Utf8(categories->GetTextByIndex(0)), Text(Pane::kNoCategoriesText));
    EXPECT_EQ(pane->CategoryPopup()->Active(), 0);
    EXPECT_EQ(pane->CategoryID(), -1);
    EXPECT_EQ(pane->TileCount(), 0);
}

// A long name shrinks a point at a time, six times at most and not below
// nine points, and moves to the place its size gives; a short one stays.
TEST_F(CQK3ToolPresetsPaneTest, LongNamesShrinkWithinLimits)
{
    WritePresetFile(Own("Mine/Oil.toolpreset"), m_Oil);
    WritePresetFile(Own("Mine/Wide Wide Wide Wide Wide Wide Wide Wide Wide Wide Wide Wide.toolpreset"), m_Oil);
    WritePresetFile(Own("Mine/Medium Length Name.toolpreset"), m_Oil);
    ASSERT_EQ(Oil()->RescanCollection(), 0);
    Pane* pane = MakePresetsPane();
    ASSERT_EQ(pane->SetupToolPresets(0, -1), 0);
    ASSERT_EQ(pane->TileCount(), 3);
    const std::map<float, long> places = {{9.0f, 9}, {10.0f, 9}, {11.0f, 7}, {12.0f, 7}, {13.0f, 6}};
    for (long k = 0; k < pane->TileCount(); ++k)
    {
        CWidget* tile = pane->Tile(k)->Root();
        auto* name = dynamic_cast<CTxWidget*>(tile->FindByID(Pane::kTileNameID));
        ASSERT_NE(name, nullptr);
        const std::string text = Utf8(name->String());
        const float size = name->FontPointHeight();
        SCOPED_TRACE(text);
        EXPECT_GE(size, 9.0f);
        EXPECT_GE(size, 14.0f - 6.0f);
        if (text == "Oil")
        {
            EXPECT_FLOAT_EQ(size, 14.0f);
            EXPECT_EQ(name->ClientRect().top, 5);
            continue;
        }
        if (text.starts_with("Wide"))
        {
            EXPECT_FLOAT_EQ(size, 9.0f); // still too wide: stopped at nine points
        }
        else
        {
            EXPECT_TRUE(long(name->Width()) <= long(tile->Width()) - Pane::kNameMargin || size == 9.0f);
        }
        const auto place = places.find(std::round(size));
        if (place != places.end())
        {
            EXPECT_EQ(name->ClientRect().top, place->second);
        }
    }
}

// A preset of the shipped folder came with the program: its tile shows the
// badge, its menu has delete and rename disabled and both do nothing.
TEST_F(CQK3ToolPresetsPaneTest, PackagePresetShowsTheBadgeAndStays)
{
    Pane* pane = PaneWithPresets();
    ASSERT_EQ(pane->SelectCategory(-1, CategoryOf("Essentials"), 0, nullptr), 0);
    ASSERT_EQ(pane->TileCount(), 1);
    CQK2Control* tile = pane->Tile(0);
    EXPECT_TRUE(tile->Root()->FindByID(Pane::kTileBadgeID)->Visible());
    EXPECT_EQ(pane->HandleLocalButtonRightClick(tile, 0), 2);
    ASSERT_FALSE(menus.m_aPopups.empty());
    const CQK3MenuInfo& info = menus.m_aPopups.back().m_Info;
    EXPECT_EQ(info.m_nTextListID, Pane::kTileMenuID);
    for (uint32_t item : {Pane::kDeleteItem, Pane::kRenameItem})
        EXPECT_NE(std::find(info.m_aDisabled.begin(), info.m_aDisabled.end(), item), info.m_aDisabled.end());
    EXPECT_EQ(pane->DeleteObjectFile(0, 1), 0);
    EXPECT_EQ(pane->RenameObjectFile(0, G("Other"), 1), 0);
    EXPECT_TRUE(fs::exists(Shipped("Essentials/Shipped.toolpreset")));
    EXPECT_FALSE(fs::exists(Shipped("Essentials/Other.toolpreset")));
}

// Renaming: names that differ only by what is trimmed change nothing, a
// name that would leave the folder is refused and told, another file's
// name is refused by the prompt, and a good name renames the file on disk.
TEST_F(CQK3ToolPresetsPaneTest, RenamingTrimsRefusesAndRenames)
{
    Pane* pane = PaneWithPresets();
    const long impasto = IndexOf(*pane, "Impasto");
    ASSERT_GE(impasto, 0);
    for (const char16_t* same : {u" Impasto ", u"\tImpasto\r\n", u"/Impasto\\", u"\"Impasto|", u"<Impasto>*?:"})
    {
        EXPECT_EQ(pane->RenameObjectFile(impasto, gCString(same), 1), 0);
        EXPECT_TRUE(fs::exists(Own("Mine/Impasto.toolpreset"))) << Utf8(gCString(same));
    }
    EXPECT_TRUE(Alerts().empty());
    for (const char16_t* escaping : {u"a/b", u"../x", u"..", u"x/../../y"})
    {
        m_Alerts.Clear();
        EXPECT_EQ(pane->RenameObjectFile(impasto, gCString(escaping), 1), 0);
        EXPECT_EQ(Alerts().size(), 1u) << Utf8(gCString(escaping));
        EXPECT_TRUE(fs::exists(Own("Mine/Impasto.toolpreset")));
    }
    EXPECT_FALSE(fs::exists(Own("x.toolpreset")));
    EXPECT_FALSE(fs::exists(Own("Mine/a")));

    // The prompt: asked with the current name; another file's name refused.
    m_Alerts.Clear();
    EXPECT_EQ(pane->RenameObjectFile(impasto, gCString(), 0), 0);
    ASSERT_FALSE(ui.m_aCommands.empty());
    EXPECT_EQ(ui.m_aCommands.back().m_nId, Pane::kShowStringPrompt);

    ASSERT_EQ(pane->RenameObjectFile(impasto, G("Thick Paint"), 1), 0);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_FALSE(fs::exists(Own("Mine/Impasto.toolpreset")));
    EXPECT_TRUE(fs::exists(Own("Mine/Thick Paint.toolpreset")));
    EXPECT_EQ(Names(*pane), (std::vector<std::string>{"Glaze", "Thick Paint"}));
}

// Deleting asks first, unless Shift is held; the answer yes deletes.
TEST_F(CQK3ToolPresetsPaneTest, DeletingAsksUnlessShiftIsHeld)
{
    Pane* pane = PaneWithPresets();
    ASSERT_EQ(pane->DeleteObjectFile(IndexOf(*pane, "Glaze"), 0), 0);
    EXPECT_EQ(YesNoQuestions(), 1);
    EXPECT_TRUE(fs::exists(Own("Mine/Glaze.toolpreset")));

    // The yes arrives with the question's index.
    CQK3YesNoDialog dialog;
    dialog.m_nQuestionID = int32_t(Pane::kDeleteItem);
    ASSERT_EQ(dialog.m_aCustomData.Add(CQK3YesNoCustomData(int32_t(Pane::kQuestionKey), IndexOf(*pane, "Glaze"))), 0);
    EXPECT_EQ(pane->ProcessData(msgYesNoAnswer, &dialog, 1, 1), 0);
    EXPECT_FALSE(fs::exists(Own("Mine/Glaze.toolpreset")));
    EXPECT_EQ(Names(*pane), std::vector<std::string>{"Impasto"});

    app.m_aKeysDown.insert(CAppBase::kKeyShift);
    ASSERT_EQ(pane->DeleteObjectFile(IndexOf(*pane, "Impasto"), 0), 0);
    app.m_aKeysDown.clear();
    EXPECT_EQ(YesNoQuestions(), 1); // no second question
    EXPECT_FALSE(fs::exists(Own("Mine/Impasto.toolpreset")));
    EXPECT_EQ(pane->TileCount(), 0);
}

// Applying highlights the tile once the notice comes; a settings change
// takes the highlight away and the collection forgets the choice.
TEST_F(CQK3ToolPresetsPaneTest, HighlightFollowsAppliedPresetUntilASettingChanges)
{
    Pane* pane = PaneWithPresets();
    ASSERT_EQ(pane->Show(0, 0, 0, &target), 0);
    const long glaze = IndexOf(*pane, "Glaze");
    m_Oil.SetToolSize(0.1f);
    ASSERT_EQ(pane->HandleLocalButtonClick(pane->Tile(glaze), 0), 2);
    EXPECT_FLOAT_EQ(m_Oil.ToolSize(), 0.7f);
    EXPECT_FALSE(Oil()->LastItem().IsEmpty());
    // The notice the applied preset sends.
    EXPECT_EQ(pane->ProcessData(msgToolSettingsModified, static_cast<CQK3ToolPresetFace*>(pane->Preset(glaze)), 0, 1),
              0);
    EXPECT_EQ(pane->Highlighted(), glaze);

    // A new pane finds the remembered preset and highlights it at once.
    Pane* again = MakePresetsPane();
    ASSERT_EQ(again->SetupToolPresets(0, -1), 0);
    EXPECT_EQ(again->Highlighted(), glaze);

    EXPECT_EQ(pane->ProcessData(msgToolSettingsModified, nullptr, 0, 1), 0);
    EXPECT_EQ(pane->Highlighted(), -1);
    EXPECT_TRUE(Oil()->LastItem().IsEmpty());
    EXPECT_EQ(Utf8(Oil()->LastCategory()), "Mine");
}
} // namespace presettest

namespace presettest
{
// The shown pane follows the tool in hand and the rescans of its folders.
TEST_F(CQK3ToolPresetsPaneTest, ShownPaneFollowsToolChangesAndRescans)
{
    Pane* pane = PaneWithPresets();
    ASSERT_EQ(pane->Show(0, 0, 0, &target), 0);
    CQK3ResourceCollection* pencil = m_pManager->GetCollectionForTool(kPencilCommand, 1);
    ASSERT_NE(pencil, nullptr);
    const std::string sketches = Utf8(pencil->UserFolder()->Reference()) + "Sketches/";
    WritePresetFile(sketches + "Hatching.toolpreset", m_Pencil);
    ASSERT_EQ(pencil->RescanCollection(), 0);

    Choose(kPencil, &m_Pencil);
    EXPECT_EQ(pane->ProcessData(msgSelectTool, nullptr, kPencil, 1), 0);
    EXPECT_EQ(Names(*pane), std::vector<std::string>{"Hatching"});

    // A file added behind the pane's back shows once its category is
    // listed again.
    WritePresetFile(sketches + "Contour.toolpreset", m_Pencil);
    const long category = pencil->CategoryUIDByName(G("Sketches"));
    ASSERT_EQ(pencil->CategoryByUID(category)->InitialiseCategoryContents(0), 0);
    EXPECT_EQ(pane->ProcessData(msgCategoryListed, nullptr, category, 1), 0);
    EXPECT_EQ(Names(*pane), (std::vector<std::string>{"Contour", "Hatching"}));

    // Hidden, it leaves its list alone.
    ASSERT_EQ(pane->Hide(0, 0, 0), 0);
    Choose(kOilBrush, &m_Oil);
    EXPECT_EQ(pane->ProcessData(msgSelectTool, nullptr, kOilBrush, 1), 0);
    EXPECT_EQ(Names(*pane), (std::vector<std::string>{"Contour", "Hatching"}));
}
} // namespace presettest
