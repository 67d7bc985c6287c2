// The sticker pane's tile names and the sheet list control, built from the
// shipped resources with synthetic fonts, over a collection of test sheets.
#include <gtest/gtest.h>

#include <memory>

#include "CFakeBackbone.h"
#include "CFakeUIManager.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CImWidget.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3StickerPane.h"
#include "CQK3StickerSheetListControl.h"
#include "CStickerGun.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CTxWidget.h"
#include "CWidgetConstructor.h"
#include "MessageIds.h"
#include "StickerTestSupport.h"
#include "TextWidgetKinds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCResourceIndex.h"

using namespace stickertest;

// Named, so that its helpers never meet another test file's in a unity build.
namespace stickerpanetest
{
using L = CQK3StickerSheetListControl;

// The values a control reports, copied as they come.
class CValueTaker : public gCCmdTarget
{
public:
    // The value argument carries the address of a float, not the number, so it is read while the
    // call lasts and stored by value. Other messages, and a change that comes with a null address,
    // are ignored. The answer is 0 in each case.
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id == msgControlValueChanged && value)
            m_aValues.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
        return 0;
    }
    std::vector<float> m_aValues;
};

// Builds the list control from real resources while the font service, UI module and backbone are
// fakes. Tests write sheet files, let m_Manager scan them, then drive the control or pane with
// messages and read back the text widgets, m_Target and the fakes.
class StickerPaneTest : public CStickerTestBase
{
protected:
    // The order matters: the resource file is opened before its index is built, and both are
    // handed to the application before a widget is created from them. A failed assertion here
    // skips the test body, but TearDown still runs, so it has to cope with a half-built fixture.
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        gCImageIO::InstallEncoders();
        gCFRef ref(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf"));
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
        m_App.SetResources(&m_File, &m_Index);
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        ASSERT_EQ(m_Strings.AddEntry(L::kLabelText, gCString(u"Sticker Sheet"), gCString()), 0);
        ASSERT_EQ(m_Strings.AddEntry(L::kNotASheetText, gCString(u"Not a sheet"), gCString()), 0);
        m_Backbone.m_pStickerManager = &m_Manager;
    }
    void TearDown() override
    {
        // The control goes before the widget tree it was set up on, and the application lets go of
        // the file and index before the file is closed. Both pointers may still be null when a
        // test built no control.
        m_pControl.reset();
        delete m_pRoot;
        m_App.SetResources(nullptr, nullptr);
        (void)m_File.Close();
        CStickerTestBase::TearDown();
    }
    // The id is the given byte followed by fifteen bytes of 0x61, so sheets made with 1 and 2
    // differ in the first byte alone. The stored name is "Stored" for all of them, which means a
    // test that sees another name knows it came from the file.
    static std::vector<uint8_t> SheetBytes(uint8_t first)
    {
        CStickerSheet sheet;
        std::memset(sheet.m_aID, 0x61, 16);
        sheet.m_aID[0] = first;
        sheet.m_csName = gCString(u"Stored");
        sheet.m_ptSize = gCPoint(20, 20);
        EXPECT_EQ(sheet.SetImage(0, 0, Colour(8, 8, 0xFF000000u)), 0);
        gCMemFile file;
        EXPECT_EQ(sheet.SaveData(file, 1), 0);
        return Bytes(file);
    }
    // The list control on its widget, labelled by `label`.
    L* Control(const char16_t* label = nullptr)
    {
        // Without a label the text entered by SetUp, "Sticker Sheet", stays. A new one has to be
        // in the string table before the widget and the control are built below.
        if (label)
        {
            EXPECT_EQ(m_Strings.ChangeEntry(L::kLabelText, gCString(label)), 0);
        }
        // This overwrites m_pRoot without deleting it, so a test that wants a second control must
        // first reset the control and delete the old root. The root is owned by the fixture; the
        // control gets m_Target as the receiver of its reports.
        m_pRoot = CImWidget::CreateFromRes(L::kWidgetID, nullptr, nullptr);
        EXPECT_NE(m_pRoot, nullptr);
        m_pControl = std::make_unique<L>();
        EXPECT_EQ(m_pControl->SetupRoot(m_pRoot, &m_Target, 0, L::kWidgetID), 0);
        return m_pControl.get();
    }
    // Needs a root made by Control(). The result is null when the widget with that id is of
    // another kind.
    CTxWidget* Text(int32_t id) const { return dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(id))); }

    CHeadlessFontService m_Fonts;
    // Each scoped installer is declared after the object it installs. Members are destroyed in
    // reverse order, so the installer goes first and its object is still alive at that moment.
    CScopedService<CFontService> m_InstallFonts{&m_Fonts};
    gCFile m_File;
    gCResourceIndex m_Index;
    CFakeUIManager m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CValueTaker m_Target;
    CStickerManager m_Manager;
    CWidget* m_pRoot = nullptr;
    std::unique_ptr<L> m_pControl;
};
} // namespace stickerpanetest
using namespace stickerpanetest;

TEST_F(StickerPaneTest, ATileNameShrinksAPointAtATimeAndSitsLowerTheSmallerItIs)
{
    const struct
    {
        const char16_t* name;
        long room;
        float points;
        // Minus one means that the top must stay where it was. It also picks the width check at
        // the end of the loop: such a name has to fit its room, the other one still does not.
        long y;
    } cases[] = {
        {u"Leaves", 400, 16.0f, -1},
        {u"An Exceedingly Long Sticker Sheet Name", 20, 10.0f, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.room);
        std::unique_ptr<CWidget> line(CWidget::CreateFromRes(124116, nullptr, nullptr));
        ASSERT_NE(line, nullptr);
        auto* name = dynamic_cast<CTxWidget*>(line->FindByID(uint32_t(CQK3StickerPane::kTileNameID)));
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(name->FontPointHeight(), 16.0f);
        ASSERT_EQ(name->SetText(gCString(c.name), 1, 0), 0);
        // Taken after the text is set and before the fitting, so that a difference can only come
        // from FitName.
        const long y = name->ClientRect().top;
        CQK3StickerPane::FitName(name, c.room);
        // "Leaves" fits 400 at once and keeps 16 points. The long name is still wider than 20 when
        // it reaches 10 points, six steps down, and stays there: 10 is the floor, and a name may
        // overflow its room rather than get smaller.
        EXPECT_EQ(name->FontPointHeight(), c.points);
        EXPECT_EQ(name->ClientRect().top, c.y < 0 ? y : c.y);
        if (c.y < 0)
            EXPECT_LE(long(name->Width()), c.room);
        else
            EXPECT_GT(long(name->Width()), c.room);
    }
}

TEST_F(StickerPaneTest, TheListLabelGetsOneColonAndTheValueStandsBesideIt)
{
    for (const char16_t* label : {u"Sticker Sheet", u"Sheet:"})
    {
        SCOPED_TRACE(gCString(label).GetLength());
        // The control is released before its widget, as in TearDown, and the root pointer is
        // cleared so that it cannot be deleted twice.
        m_pControl.reset();
        delete m_pRoot;
        m_pRoot = nullptr;
        L* control = Control(label);
        ASSERT_NE(control, nullptr);
        const gCString shown = Text(CQK3PushButton::kLabelID)->String();
        // The colon is added only where the label does not end in one: "Sticker Sheet" grows from
        // 13 to 14 characters, while "Sheet:" keeps its 6.
        EXPECT_EQ(shown.GetLength(), gCString(label).GetLength() + (gCString(label)[gCString(label).GetLength() - 1] == u':' ? 0 : 1));
        EXPECT_EQ(shown[shown.GetLength() - 1], u':');
        EXPECT_EQ(Text(CQK3PushButton::kLabelID)->ClientRect().left, 5);
        // The value is placed from the label's right edge, not at a fixed column, so a longer
        // label pushes it to the right and the gap stays 4.
        EXPECT_EQ(Text(L::kValueTextID)->ClientRect().left, Text(CQK3PushButton::kLabelID)->ClientRect().right + 4);
    }
}

TEST_F(StickerPaneTest, AChosenSheetShowsItsNameAndSendsItsIndexAndABadChoiceKeepsTheValue)
{
    const std::string leaves = ShippedFolder("Leaves");
    WriteFile(leaves + "/Maple.stk", SheetBytes(1));
    WriteFile(leaves + "/Oak.stk", SheetBytes(2));
    // The files have to be on disk before this point. The categories are listed first and the scan
    // then registers the sheets found.
    ASSERT_EQ(m_Manager.PopulateCategoryLists(), 0);
    ASSERT_EQ(m_Manager.ScanForStickerSheets(), 0);
    ASSERT_EQ(m_Manager.StickerSheetCount(), 2);
    CQK3ResourceCollection* collection = m_Manager.Collection();
    ASSERT_NE(collection, nullptr);
    CQK3ResourceCategory* category = collection->CategoryByName(gCString(u"Leaves"));
    ASSERT_NE(category, nullptr);
    L* control = Control();
    ASSERT_NE(control, nullptr);

    // -1 while the spray has no image sheet: nothing shows.
    float none = -1.0f;
    // The value again travels as an address. Setting it this way sends no report to the target,
    // which is why the list compared further down holds a single entry.
    EXPECT_EQ(control->ProcessData(msgControlValue, this, int64_t(reinterpret_cast<intptr_t>(&none)), 1), 0);
    EXPECT_TRUE(Text(L::kValueTextID)->String().IsEmpty());

    // The second item of the category.
    gCFRef* second = collection->ItemByUID(category->UID(), 1);
    ASSERT_NE(second, nullptr);
    CStickerSheet* chosen = m_Manager.StickerSheetByFile(second);
    ASSERT_NE(chosen, nullptr);
    // The registry index is looked up, not assumed to be 1: the position inside a category and the
    // position in the registry are separate numbers.
    const long index = m_Manager.GetStickerSheetIndex(chosen);
    // Both halves of a menu choice are offset by 100: the data argument is the category's UID plus
    // 100 and the value is the item's position plus 100. So 101 is item 1, the second one, and 107
    // below would be item 7.
    EXPECT_EQ(control->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(category->UID() + 100)), 101, 1), 0);
    EXPECT_TRUE(Text(L::kValueTextID)->String() == second->FileName());
    EXPECT_EQ(m_Target.m_aValues, std::vector<float>{float(index)});

    // An item the category does not have: told, and the value stays.
    m_Alerts.Clear();
    // The failed choice still returns 0; the alert is the only sign of it. Its text is the string
    // for error 6, a line break and the control's own "Not a sheet" entry.
    EXPECT_EQ(control->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(category->UID() + 100)), 107, 1), 0);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    gCString expected;
    GetErrorString(6, &expected);
    expected += u'\n';
    expected += gCString(u"Not a sheet");
    EXPECT_TRUE(m_Alerts.Shown()[0].message == expected);
    EXPECT_TRUE(Text(L::kValueTextID)->String() == second->FileName());
    // Still the one report from the good choice, so the target was not told of the bad one.
    EXPECT_EQ(m_Target.m_aValues.size(), 1u);

    // A sheet without a file name shows its stored name.
    m_Manager.StickerSheet(index)->m_csFileName = gCString();
    m_Manager.StickerSheet(index)->m_csName = gCString(u"Stored");
    // Called directly, because the sheet's names were changed behind the control's back and the
    // shown text has to be made again from the same index.
    EXPECT_EQ(control->UpdateValue(index, 0, nullptr), 0);
    EXPECT_TRUE(Text(L::kValueTextID)->String() == gCString(u"Stored"));
}

// A sheet opened from the pane or the collection menu is the one the
// painter then paints with: the sticker spray's command runs and the sheet's
// registry index goes through the backbone to the tool, which takes the
// sheet. An id the registry does not hold chooses nothing.
TEST_F(StickerPaneTest, OpeningASheetChoosesTheStickerSprayWithThatSheet)
{
    const std::string leaves = ShippedFolder("Leaves");
    WriteFile(leaves + "/Maple.stk", SheetBytes(1));
    WriteFile(leaves + "/Oak.stk", SheetBytes(2));
    ASSERT_EQ(m_Manager.PopulateCategoryLists(), 0);
    ASSERT_EQ(m_Manager.ScanForStickerSheets(), 0);
    CQK3ResourceCollection* collection = m_Manager.Collection();
    ASSERT_NE(collection, nullptr);
    CQK3ResourceCategory* category = collection->CategoryByName(gCString(u"Leaves"));
    ASSERT_NE(category, nullptr);
    gCFRef* second = collection->ItemByUID(category->UID(), 1);
    ASSERT_NE(second, nullptr);
    CStickerSheet* chosen = m_Manager.StickerSheetByFile(second);
    ASSERT_NE(chosen, nullptr);
    const long index = m_Manager.GetStickerSheetIndex(chosen);

    // The gun starts without this sheet chosen by the test. The fake backbone knows it as the
    // current tool and has the manager to forward to, since the functions called below are static
    // and reach both through the installed modules.
    CStickerGun spray;
    m_Backbone.m_pTool = &spray;
    m_Backbone.m_pForward = &m_Manager;
    // Asked for before the request is made, so that its record can still be read through Payload
    // after the call has returned.
    m_Backbone.KeepPayload<CToolBase::SPropertyValue>(msgToolProperty);
    ASSERT_EQ(CStickerManager::SelectCollectionItem(collection, category->UID(), 1), 0);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_UI.m_aCommands[0].m_nId, CStickerManager::kStickerSprayCommand);
    const auto set = m_Backbone.RequestsOf(msgToolProperty);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].m_nFlag, 1);
    const auto* setting = set[0].Payload<CToolBase::SPropertyValue>();
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->m_nSettingID, CStickerGun::kSettingSheet);
    // The index travels as a float, like every tool setting here, and is compared in that form.
    EXPECT_EQ(setting->m_rValue, float(index));
    // The setting, as the backbone hands it to the spray, chooses the sheet.
    ASSERT_EQ(spray.SetToolProperty(setting->m_nSettingID, setting->m_rValue), 0);
    // The gun is compared by its 16-byte id, which is what it remembers of a choice, not by the
    // address of the sheet.
    EXPECT_EQ(std::memcmp(spray.CurrentID(), chosen->m_aID, 16), 0);

    // Only the commands are cleared. The backbone keeps its record of the first request, so the
    // count of 1 at the end means that the unknown id added none.
    m_UI.m_aCommands.clear();
    uint8_t unknown[16];
    std::memset(unknown, 0x77, 16);
    EXPECT_EQ(CStickerManager::SprayWithSheet(unknown), 0);
    EXPECT_TRUE(m_UI.m_aCommands.empty());
    EXPECT_EQ(m_Backbone.CountOf(msgToolProperty), 1);
}

TEST_F(StickerPaneTest, RenamingFromThePaneRefusesNamesThatAreNoFileName)
{
    const std::string leaves = ShippedFolder("Leaves");
    WriteFile(leaves + "/Maple.stk", SheetBytes(1));
    ASSERT_EQ(m_Manager.PopulateCategoryLists(), 0);
    ASSERT_EQ(m_Manager.ScanForStickerSheets(), 0);
    CStickerSheet* sheet = m_Manager.StickerSheet(0);
    ASSERT_NE(sheet, nullptr);
    CQK3StickerPane pane;
    gCFRef file = sheet->m_File;
    const gCString before = sheet->m_File.FileReference();
    // A path separator, the two directory names and an empty name. Each one would lead somewhere
    // other than a file of that name in the sheet's own folder.
    for (const gCString& bad : {gCString(u"a/b.stk"), gCString(u"."), gCString(u".."), gCString()})
    {
        // A refusal returns 0, the same as success, so the outcome has to be read from the disk
        // and from the sheet's file reference.
        EXPECT_EQ(pane.DoLocalItemRename(1000, &file, bad), 0);
        EXPECT_TRUE(fs::exists(leaves + "/Maple.stk"));
        EXPECT_TRUE(sheet->m_File.FileReference() == before);
    }
    EXPECT_EQ(pane.DoLocalItemRename(1000, &file, gCString(u"Birch.stk")), 0);
    EXPECT_FALSE(sheet->m_File.FileReference() == before) << "a good name is taken";
    m_Backbone.m_pStickerManager = nullptr;
    // Taken afresh, since the rename above changed the sheet's reference. It is read from
    // m_Manager directly because the backbone no longer has a manager, and for that reason both
    // the rename and the deletion answer 6.
    gCFRef renamed = m_Manager.StickerSheet(0)->m_File;
    EXPECT_EQ(pane.DoLocalItemRename(1000, &renamed, gCString(u"New.stk")), 6);
    EXPECT_EQ(pane.DoLocalItemDeletion(1000, &renamed), 6);
}
