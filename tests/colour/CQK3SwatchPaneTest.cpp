// The swatch pane over the built resources, with the real swatch manager
// behind it and the backbone, commands, menus and toolbox as doubles: the
// grid and the list, what a swatch shows, clicks with and without
// modifiers, the plus widget, the swatch menus, renaming in place, blocks
// coming and going, and scrolling.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CQK2Button.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchPane.h"
#include "CQK3TextEdit.h"
#include "CQK4ToolboxFace.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "ColourPickerTestSupport.h"

namespace
{
using colourtest::At;
using P = CQK3SwatchPane;

gCString Text(const std::string& ascii)
{
    std::u16string units(ascii.begin(), ascii.end());
    return gCString(units.c_str());
}

std::string Ascii(const gCString& text)
{
    return std::string(text.Ascii());
}

// Keeps the way swatches show, as the UI manager keeps it: set with flag
// 1, asked with flag 0.
class CModeKeeper : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        auto* at = reinterpret_cast<int32_t*>(intptr_t(value));
        if (id == msgSwatchDisplayMode && at)
        {
            if (flag)
                m_nMode = *at;
            else
                *at = m_nMode;
        }
        return 0;
    }
    int32_t m_nMode = 0;
};

// The toolbox's board: the ids pinned.
class CBoardToolbox : public gCCmdTarget, public CQK4ToolboxFace
{
public:
    long HasContent() const override { return 0; }
    long AddLayer(long) override { return 0; }
    long PinSwatchToBoard(long uid, long) override
    {
        m_aPinned.insert(uid);
        return 0;
    }
    long IsSwatchOnBoard(long uid) const override { return m_aPinned.count(uid) ? 1 : 0; }
    long UnpinSwatchFromBoard(long uid) override
    {
        m_aPinned.erase(uid);
        return 0;
    }
    std::set<long> m_aPinned;
};

class CQK3SwatchPaneTest : public colourtest::CColourPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(colourtest::CColourPaneFixture::SetUp());
        toolUI.m_pForward = &m_Mode;
        auto toolbox = std::make_unique<CBoardToolbox>();
        m_pToolbox = toolbox.get();
        toolUI.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(toolbox));
        auto manager = std::make_unique<CQK3SwatchManager>();
        m_pSwatches = manager.get();
        toolUI.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::move(manager));
        // The swatch commands as the command system runs them: the new
        // swatch's id goes to the one who asked, so that it can be named.
        toolUI.m_fnOnCommand = [this](const CFakeUIManager::CCommand& command)
        {
            long set = -1;
            CPixel colour;
            gCString name(u"%%");
            if (command.m_nId == long(P::kCmdAddGlobal) || command.m_nId == long(P::kCmdAddLocal))
            {
                set = command.m_nId == long(P::kCmdAddLocal) ? 1 : 0;
                (void)gCCmdTarget::GetBackboneDataStatic(msgMainColourPixel, nullptr, At(&colour));
            }
            else if (command.m_nId == long(P::kCmdAddLocalSwatch))
            {
                const auto* swatch =
                    reinterpret_cast<const CQK3SwatchInfo*>(intptr_t(command.m_nValue));
                set = 1;
                colour = swatch->m_pxColour;
                name = swatch->m_csName;
            }
            int32_t uid = -1;
            if (set < 0 || m_pSwatches->AddSwatch(set, colour, name, 1, &uid))
                return;
            gCCmdTarget* asker = command.m_pTarget ? command.m_pTarget : &toolUI;
            (void)gCCmdTarget::SetUIDataStatic(msgLocalSwatchAdded, asker, int64_t(uid));
        };
    }
    void TearDown() override
    {
        app.m_aKeysDown.clear();
        colourtest::CColourPaneFixture::TearDown();
    }

    P& Pane()
    {
        if (!m_pPane)
        {
            m_pPane = MakePane<P>();
            EXPECT_NE(m_pPane, nullptr);
            EXPECT_EQ(m_pPane->Show(0, 0, 0, &target), 0);
            EXPECT_TRUE(m_pPane->Visible());
        }
        return *m_pPane;
    }
    // Names shown or not, as the command tells the interface.
    void Names(bool shown)
    {
        int32_t mode = shown ? 1 : 0;
        (void)gCCmdTarget::SetUIDataStatic(msgSwatchDisplayMode, &toolUI, At(&mode));
    }
    int32_t Add(long set, uint32_t colour, const std::string& name = "%%")
    {
        int32_t uid = -1;
        EXPECT_EQ(m_pSwatches->AddSwatch(set, CPixel(colour), Text(name), 1, &uid), 0);
        return uid;
    }
    std::vector<int32_t> AddMany(long set, int count)
    {
        std::vector<int32_t> uids;
        for (int k = 0; k < count; ++k)
            uids.push_back(
                Add(set, 0xFF000000u + uint32_t(k) * 0x010203u, "Swatch " + std::to_string(k)));
        return uids;
    }
    CQK2Control* Control(long uid) { return Pane().WidgetForSwatchByUID(uid); }
    CWidget* Widget(long uid)
    {
        CQK2Control* control = Control(uid);
        return control ? control->Root() : nullptr;
    }
    CQK2Control* Plus(long set)
    {
        CWidget* block = Pane().GetBlockForLocation(set, 0);
        return block ? dynamic_cast<CQK2Control*>(block->GetUserObject(0)) : nullptr;
    }
    gCPoint Place(CWidget* widget) const
    {
        return widget ? gCPoint(widget->ClientRect().left, widget->ClientRect().top)
                      : gCPoint(-1, -1);
    }
    // The top of the widget in the list's visible window.
    long TopInView(CWidget* widget)
    {
        long top = 0;
        for (CWidget* w = widget; w && w != Pane().m_pListContainer; w = w->Parent())
            top += w->ClientRect().top;
        return top;
    }
    void Click(CQK2Control* control)
    {
        ASSERT_NE(control, nullptr);
        gCPoint at(2, 2);
        (void)Pane().ProcessData(msgControlClicked, control, At(&at), 1);
    }
    void RightClick(CQK2Control* control)
    {
        ASSERT_NE(control, nullptr);
        gCPoint at(2, 2);
        (void)Pane().ProcessData(msgControlRightClicked, control, At(&at), 1);
    }
    void Choose(long menu, uint32_t item)
    {
        (void)Pane().ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(menu)),
                                 int64_t(item), 1);
    }
    // Keys as the window hands them on: to the soft-modal editor.
    void Key(uint32_t key)
    {
        CWidget* handled = nullptr;
        (void)backdrop->PassKeyDown(handled, key);
    }
    void Type(const std::string& keys)
    {
        for (char c : keys)
            Key(uint32_t(uint8_t(c)));
    }
    CTxEdWidget* Editor() { return Pane().m_pNameEdit ? Pane().m_pNameEdit->TextEdit() : nullptr; }
    std::string NameOf(long uid)
    {
        CQK3SwatchInfo* swatch = m_pSwatches->SwatchByUID(uid);
        return swatch ? Ascii(swatch->m_csName) : "(gone)";
    }
    CTxWidget* Label(long uid)
    {
        CWidget* widget = Widget(uid);
        return widget ? dynamic_cast<CTxWidget*>(widget->FindByID(P::kLabelID)) : nullptr;
    }
    std::string Placeholder() const { return Ascii(m_Strings.GetString(P::kUnnamedText, 0)); }

    CHeadlessFontService m_Fonts;
    CScopedService<CFontService> m_InstallFonts{&m_Fonts};
    CModeKeeper m_Mode;
    CBoardToolbox* m_pToolbox = nullptr;
    CQK3SwatchManager* m_pSwatches = nullptr;
    P* m_pPane = nullptr;
};

// --- Layout ---

// Without names a row holds 8 items, the plus widget being the item after
// the last swatch: 8 swatches put it alone on a second row, a 9th swatch
// starts that row.
TEST_F(CQK3SwatchPaneTest, TheGridHoldsEightItemsARow)
{
    const struct
    {
        int swatches;
        gCPoint last, plus;
        long contentHeight;
    } cases[] = {
        {1, {4, 4}, {26, 4}, 29},
        {8, {158, 4}, {4, 26}, 51},
        {9, {4, 26}, {26, 26}, 51},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.swatches);
        (void)m_pSwatches->RemoveSwatch(0, 0, 1);
        const std::vector<int32_t> uids = AddMany(0, c.swatches);
        CWidget* last = Widget(uids.back());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(Place(last), c.last);
        EXPECT_EQ(last->Width(), 22);
        EXPECT_EQ(last->Height(), 22);
        EXPECT_EQ(Place(Plus(0)->Root()), c.plus);
        CWidget* content = Pane().GetBlockForLocation(0, 0)->FindByID(P::kBlockContentID);
        EXPECT_EQ(content->Height(), c.contentHeight);
        EXPECT_FALSE(Label(uids.back())->Visible());
        EXPECT_FALSE(last->FindByID(P::kListPartID)->Visible());
        EXPECT_EQ(Ascii(Control(uids.back())->m_csTip), "Swatch " + std::to_string(c.swatches - 1));
    }
}

// With names, rows are 30 high and a pixel apart from a pixel below the
// content's top; the global block has no header, the painting's block
// stands a pixel below it under its header.
TEST_F(CQK3SwatchPaneTest, TheListStacksRowsOfThirtyAPixelApart)
{
    Names(true);
    const std::vector<int32_t> global = AddMany(0, 3);
    const std::vector<int32_t> local = AddMany(1, 2);
    for (size_t k = 0; k < global.size(); ++k)
    {
        EXPECT_EQ(Place(Widget(global[k])), gCPoint(0, 1 + 31 * long(k)));
        EXPECT_EQ(Widget(global[k])->Height(), 30);
        EXPECT_TRUE(Label(global[k])->Visible());
        EXPECT_TRUE(Widget(global[k])->FindByID(P::kListPartID)->Visible());
        EXPECT_TRUE(Control(global[k])->m_csTip.IsEmpty());
    }
    CWidget* globalBlock = Pane().GetBlockForLocation(0, 0);
    CWidget* localBlock = Pane().GetBlockForLocation(1, 0);
    EXPECT_EQ(globalBlock->FindByID(P::kHeaderID), nullptr);
    EXPECT_EQ(Place(Plus(0)->Root()), gCPoint(0, 94));
    EXPECT_EQ(globalBlock->Height(), 124);
    EXPECT_EQ(Place(localBlock), gCPoint(0, 125));
    CWidget* header = localBlock->FindByID(P::kHeaderID);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(localBlock->Height(), header->Height() + 93);
    EXPECT_EQ(Place(Widget(local[1])), gCPoint(0, 32));
    EXPECT_EQ(Pane().m_pListContent->Height(), 125 + localBlock->Height());
    auto* title = dynamic_cast<CTxWidget*>(header->FindByID(P::kTitleID));
    EXPECT_EQ(Ascii(title->String()), "PAINTING SWATCHES");
}

// A name at 14 points unless it is too wide, shrinking a point at a time to
// no less than 9 and sitting lower as it shrinks; no name shows the
// placeholder, faint.
TEST_F(CQK3SwatchPaneTest, ANameShowsAndShrinksToFit)
{
    Names(true);
    const struct
    {
        const char* name;
        std::string shown;
        uint32_t opacity;
        float size;
        long top;
    } cases[] = {
        {"%%", Placeholder(), 80, 14.0f, P::kLabelTop},
        {"Rose", "Rose", 170, 14.0f, P::kLabelTop},
        {"", "", 170, 14.0f, P::kLabelTop},
        {"A very long name of a swatch that no row could ever hold at any size", "", 170, 9.0f, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t uid = Add(0, 0xFF808080u, c.name);
        CTxWidget* label = Label(uid);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Ascii(label->String()), c.shown.empty() ? std::string(c.name) : c.shown);
        EXPECT_EQ(label->Opacity(), c.opacity);
        EXPECT_EQ(label->FontPointHeight(), c.size);
        EXPECT_EQ(label->ClientRect().top, c.top);
    }
    // Renamed short again, it is back at its size and place.
    const int32_t uid = Add(0, 0xFF808080u, cases[3].name);
    ASSERT_EQ(m_pSwatches->SetSwatchData(uid, nullptr, Text("Fern")), 0);
    (void)gCCmdTarget::SetUIDataStatic(msgSwatchAdded, m_pSwatches, uid);
    EXPECT_EQ(Label(uid)->FontPointHeight(), 14.0f);
    EXPECT_EQ(Label(uid)->ClientRect().top, P::kLabelTop);
}

// --- Clicks ---

// A plain click makes the swatch's red, green and blue the current
// colour's; a swatch never given a colour changes nothing; Alt deletes;
// Ctrl copies a global swatch to the end of the painting's set (making its
// block) and does nothing to a painting swatch.
TEST_F(CQK3SwatchPaneTest, ClicksPickDeleteOrCopy)
{
    const int32_t none = Add(0, CQK3SwatchInfo::kNoColour);
    const int32_t teal = Add(0, 0x80336699u, "Teal");
    const float alpha = colours.m_State.m_colMain.m_rAlpha;

    Click(Control(none));
    EXPECT_EQ(backbone.CountOf(msgSetCurrentColour), 0);
    Click(Control(teal));
    ASSERT_EQ(backbone.CountOf(msgSetCurrentColour), 1);
    EXPECT_FLOAT_EQ(colours.m_State.m_colMain.m_rRed, float(0x33 / 255.0));
    EXPECT_FLOAT_EQ(colours.m_State.m_colMain.m_rGreen, float(0x66 / 255.0));
    EXPECT_FLOAT_EQ(colours.m_State.m_colMain.m_rBlue, float(0x99 / 255.0));
    EXPECT_EQ(colours.m_State.m_colMain.m_rAlpha, alpha);

    app.m_aKeysDown = {CAppBase::kKeyCommand};
    EXPECT_EQ(Pane().GetBlockForLocation(1, 0), nullptr);
    Click(Control(teal));
    ASSERT_EQ(m_pSwatches->SwatchCount(1), 1);
    const CQK3SwatchInfo* copy = (*m_pSwatches->SwatchArray(1))[0];
    EXPECT_EQ(copy->m_pxColour.Value(), 0x80336699u);
    EXPECT_EQ(Ascii(copy->m_csName), "Teal");
    EXPECT_NE(Control(copy->m_nUID), nullptr);
    EXPECT_NE(Pane().GetBlockForLocation(1, 0), nullptr);
    Click(Control(copy->m_nUID));
    EXPECT_EQ(m_pSwatches->SwatchCount(1), 1);

    app.m_aKeysDown = {CAppBase::kKeyOption};
    Click(Control(teal));
    EXPECT_EQ(m_pSwatches->SwatchByUID(teal), nullptr);
    EXPECT_EQ(Control(teal), nullptr);
    EXPECT_EQ(backbone.CountOf(msgSetCurrentColour), 1);
}

// The plus widget adds the current colour to its block's set and keeps
// itself in view, however long the list; with names shown the new swatch
// is named at once, without them it is not.
TEST_F(CQK3SwatchPaneTest, ThePlusWidgetAddsAndStaysInView)
{
    for (const bool names : {false, true})
    {
        SCOPED_TRACE(names);
        Names(names);
        (void)m_pSwatches->RemoveSwatch(0, 1, 1);
        AddMany(1, names ? 12 : 80);
        Pane().m_pListContent->SetYPos(0, 0);
        colours.SetMainHLS(0.0f, 0.5f, 1.0f);
        Click(Plus(1));
        ASSERT_EQ(m_pSwatches->SwatchCount(1), names ? 13 : 81);
        const CQK3SwatchInfo* added =
            (*m_pSwatches->SwatchArray(1))[m_pSwatches->SwatchCount(1) - 1];
        EXPECT_EQ(added->m_pxColour.Value(), 0xFFFF0000u);
        CWidget* plus = Plus(1)->Root();
        EXPECT_EQ(TopInView(plus) + plus->Height(), Pane().m_pListContainer->Height());
        EXPECT_EQ(Pane().NameEditOpen(), names);
        if (names)
        {
            EXPECT_EQ(Pane().EditedSwatch(), added->m_nUID);
            Key(27);
        }
    }
    EXPECT_EQ(m_pSwatches->SwatchCount(0), 0);
}

// --- Menus ---

// The right-click menus: global or painting, rename greyed without names,
// the pin ticked exactly while the swatch is on the board; their items
// delete, copy without naming (a Ctrl-click copy is named), and pin or
// unpin.
TEST_F(CQK3SwatchPaneTest, TheSwatchMenusOfferAndDo)
{
    const int32_t global = Add(0, 0xFF112233u, "Slate");
    const int32_t local = Add(1, 0xFF445566u, "Dusk");
    RightClick(Control(global));
    RightClick(Control(local));
    m_pToolbox->m_aPinned.clear();
    RightClick(Control(local));
    Names(true);
    RightClick(Control(global));
    ASSERT_EQ(menus.m_aPopups.size(), 4u);
    const struct
    {
        int32_t list;
        std::vector<uint32_t> disabled, ticked;
    } expected[] = {
        {P::kGlobalMenuID, {P::kItemRename}, {}},
        {P::kLocalMenuID, {P::kItemRename}, {P::kItemPin}},
        {P::kLocalMenuID, {P::kItemRename}, {}},
        {P::kGlobalMenuID, {}, {}},
    };
    for (size_t k = 0; k < 4; ++k)
    {
        const CQK3MenuInfo& info = menus.m_aPopups[k].m_Info;
        EXPECT_EQ(info.m_nTextListID, expected[k].list) << k;
        EXPECT_EQ(info.m_aDisabled, expected[k].disabled) << k;
        EXPECT_EQ(info.m_aTicked, expected[k].ticked) << k;
        EXPECT_EQ(menus.m_aPopups[k].m_pTarget, &Pane());
    }

    // Copied from the menu, the new painting swatch is not named at once.
    Choose(P::kGlobalMenuID, P::kItemCopyToLocal);
    EXPECT_EQ(m_pSwatches->SwatchCount(1), 2);
    EXPECT_FALSE(Pane().NameEditOpen());
    // Copied by Ctrl-click, it is.
    app.m_aKeysDown = {CAppBase::kKeyCommand};
    Click(Control(global));
    app.m_aKeysDown.clear();
    EXPECT_EQ(m_pSwatches->SwatchCount(1), 3);
    EXPECT_TRUE(Pane().NameEditOpen());
    Key(27);
    // Another pane's menu is not the swatch pane's to answer.
    Choose(100039, P::kItemDelete);
    EXPECT_NE(m_pSwatches->SwatchByUID(global), nullptr);

    RightClick(Control(local));
    Choose(P::kLocalMenuID, P::kItemPin);
    EXPECT_EQ(m_pToolbox->IsSwatchOnBoard(local), 1);
    Choose(P::kLocalMenuID, P::kItemPin);
    EXPECT_EQ(m_pToolbox->IsSwatchOnBoard(local), 0);
    Choose(P::kLocalMenuID, P::kItemDelete);
    EXPECT_EQ(m_pSwatches->SwatchByUID(local), nullptr);
    EXPECT_EQ(Pane().m_nMenuSwatch, -1);
}

// The menu button opens the swatch menu, the add button adds a global
// swatch.
TEST_F(CQK3SwatchPaneTest, TheButtonsOpenTheMenuAndAdd)
{
    Click(Pane().GetControl(P::kMenuButtonID));
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, P::kSwatchMenuID);
    Click(Pane().GetControl(P::kAddGlobalButtonID));
    EXPECT_EQ(m_pSwatches->SwatchCount(0), 1);
    EXPECT_NE(Plus(0), nullptr);
}

// --- Renaming ---

// What the editor leaves: an empty text or the placeholder as no name,
// Escape the old name, Return or a press elsewhere the typed one; line
// breaks become spaces and a name is at most 255 units.
TEST_F(CQK3SwatchPaneTest, RenamingKeepsWhatTheEndOfTheEditSays)
{
    Names(true);
    const std::string longName(300, 'w');
    const struct
    {
        const char* name;
        std::string typed;
        int end; // 0 Return, 1 Escape, 2 a press elsewhere, 3 Enter
        std::string kept;
    } cases[] = {
        {"typed", "Rose", 0, "Rose"},
        {"empty", "", 0, "%%"},
        {"placeholder", Placeholder(), 0, "%%"},
        {"escape", "Rose", 1, "Old"},
        {"press elsewhere", "Fern", 2, "Fern"},
        {"enter", "Moss", 3, "Moss"},
        {"too long", longName, 0, longName.substr(0, 255)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t uid = Add(0, 0xFF204060u, "Old");
        const int disabled = menus.m_nDisabled, enabled = menus.m_nEnabled;
        RightClick(Control(uid));
        Choose(P::kGlobalMenuID, P::kItemRename);
        ASSERT_TRUE(Pane().NameEditOpen());
        EXPECT_EQ(CBackdrop::TopModal(), Editor());
        EXPECT_EQ(menus.m_nDisabled, disabled + 1);
        EXPECT_EQ(Ascii(Editor()->String()), "Old");
        // A name typed over the selected text.
        Key(8);
        Type(c.typed);
        switch (c.end)
        {
        case 0:
            Key(13);
            break;
        case 1:
            Key(27);
            break;
        case 2:
            (void)Editor()->PassMessage(msgUnclaimedButtonDownL, nullptr, 0);
            break;
        default:
            Key(3);
            break;
        }
        EXPECT_FALSE(Pane().NameEditOpen());
        EXPECT_NE(CBackdrop::TopModal(), Editor());
        EXPECT_EQ(menus.m_nEnabled, enabled + 1);
        EXPECT_EQ(NameOf(uid), c.kept);
        EXPECT_EQ(Ascii(Label(uid)->String()), c.kept == "%%" ? Placeholder() : c.kept);
    }
    EXPECT_EQ(Ascii(CQK3SwatchPane::NameFromTyped(Text("Two\r\nlines\n"), Text("x"))),
              "Two  lines ");
}

// A swatch another view deletes while its name is typed: the edit ends
// with the manager's refusal, and nothing is written or announced.
TEST_F(CQK3SwatchPaneTest, RenamingASwatchThatWentEndsQuietly)
{
    Names(true);
    const int32_t uid = Add(1, 0xFF204060u, "Old");
    const int32_t other = Add(1, 0xFF604020u, "Other");
    ASSERT_EQ(Pane().ShowEditForSwatch(uid, 1), 0);
    Type("New");
    (void)m_pSwatches->RemoveSwatch(uid, -1, 1);
    const long announced = toolUI.CountOf(msgSwatchAdded);
    EXPECT_EQ(Pane().HideNameEdit(1, 1), 6);
    EXPECT_FALSE(Pane().NameEditOpen());
    EXPECT_EQ(toolUI.CountOf(msgSwatchAdded), announced);
    EXPECT_EQ(NameOf(other), "Other");
    EXPECT_EQ(menus.m_nEnabled, menus.m_nDisabled);
}

// Without names the rename does nothing; a new swatch is named only when
// the one who added it asked; hiding the pane ends an edit.
TEST_F(CQK3SwatchPaneTest, TheEditorOpensOnlyWhereNamesShow)
{
    const int32_t uid = Add(0, 0xFF204060u, "Old");
    EXPECT_EQ(Pane().ShowEditForSwatch(uid, 1), 0);
    EXPECT_FALSE(Pane().NameEditOpen());
    Names(true);
    CRecordingModule stranger;
    (void)gCCmdTarget::SetUIDataStatic(msgLocalSwatchAdded, &stranger, uid);
    EXPECT_FALSE(Pane().NameEditOpen());
    (void)gCCmdTarget::SetUIDataStatic(msgLocalSwatchAdded, &toolUI, uid);
    EXPECT_TRUE(Pane().NameEditOpen());
    Key(27);
    EXPECT_EQ(NameOf(uid), "Old");
    // Put away while a name is typed, the pane keeps the name and lets the
    // keys and the menus go.
    ASSERT_EQ(Pane().ShowEditForSwatch(uid, 1), 0);
    Type("Ash");
    EXPECT_EQ(Pane().Hide(0, 1, 0), 0);
    EXPECT_FALSE(Pane().NameEditOpen());
    EXPECT_NE(CBackdrop::TopModal(), Editor());
    EXPECT_EQ(menus.m_nEnabled, menus.m_nDisabled);
    EXPECT_EQ(NameOf(uid), "Ash");
}

// --- Blocks ---

// Clearing a set takes its block away; the next swatch of the set brings
// it back unfolded. Only the painting's block folds, to its header.
TEST_F(CQK3SwatchPaneTest, BlocksComeGoAndFold)
{
    AddMany(0, 2);
    AddMany(1, 3);
    CWidget* local = Pane().GetBlockForLocation(1, 0);
    CWidget* header = local->FindByID(P::kHeaderID);
    const long unfolded = local->Height();
    Click(Pane().GetControl(P::kHeaderID));
    EXPECT_EQ(local->Height(), header->Height());
    EXPECT_FALSE(local->FindByID(P::kBlockContentID)->Visible());
    CWidget* global = Pane().GetBlockForLocation(0, 0);
    const long globalHeight = global->Height();
    EXPECT_EQ(Pane().ToggleBlockCollapsed(0, 1), 0);
    EXPECT_EQ(global->Height(), globalHeight);

    (void)m_pSwatches->RemoveSwatch(0, 1, 1);
    EXPECT_EQ(Pane().GetBlockForLocation(1, 0), nullptr);
    EXPECT_EQ(Pane().GetControl(P::kHeaderID), nullptr);
    EXPECT_EQ(Pane().m_pListContent->Height(), globalHeight);
    AddMany(1, 3);
    local = Pane().GetBlockForLocation(1, 0);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->Height(), unfolded);
    EXPECT_TRUE(local->FindByID(P::kBlockContentID)->Visible());

    // A restack from a set without a block starts at the top.
    (void)m_pSwatches->RemoveSwatch(0, 0, 1);
    (void)local->SetYPos(50, 0);
    EXPECT_EQ(Pane().PositionListContents(0, 0), 0);
    EXPECT_EQ(Place(local), gCPoint(0, 0));
}

// A new swatch at the bottom of a long list scrolls it up just enough to
// show the whole row; a row partly above the view scrolls it down until
// the row's top is the view's.
TEST_F(CQK3SwatchPaneTest, ScrollingMovesJustEnough)
{
    Names(true);
    (void)Pane();
    const std::vector<int32_t> uids = AddMany(0, 12);
    const long view = Pane().m_pListContainer->Height();
    ASSERT_GT(12 * 31, view);
    CWidget* last = Widget(uids.back());
    EXPECT_EQ(TopInView(last) + last->Height(), view);

    CWidget* first = Widget(uids.front());
    Pane().m_pListContent->SetYPos(-10, 0);
    EXPECT_EQ(TopInView(first), -9);
    EXPECT_EQ(Pane().EnsureSwatchVisible(uids.front(), nullptr, 1), 0);
    EXPECT_EQ(TopInView(first), 0);
    EXPECT_EQ(Pane().m_pListContent->ClientRect().top, -1);
}
} // namespace
