// The font size control as the program ships it: typed sizes committed by
// Return or a press elsewhere, Escape, sizes the renderer cannot draw, the
// menu of standard sizes and its tick, and the shared list filled once.
#include <memory>
#include <string>
#include <vector>

#include "CQK3FontSize.h"
#include "CQK3PushButton.h"
#include "CQK3TextEdit.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "ChoiceControlTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace fontsizetest
{
using namespace choicetest;
constexpr int32_t kRoot = 130560;

class CQK3FontSizeTest : public CChoiceFixture
{
protected:
    CQK3FontSize* Make() { return Bind<CQK3FontSize>(kRoot, CWidget::kTypeID, 0); }
    static CTxEdWidget* EditorOf(CQK3FontSize* f) { return f->Field()->TextEdit(); }
    void Set(CQK3FontSize* f, float v) { (void)f->ProcessData(msgControlValue, this, int64_t(intptr_t(&v)), 1); }
    float Get(CQK3FontSize* f)
    {
        float v = -1.0f;
        (void)f->ProcessData(msgControlValue, this, int64_t(intptr_t(&v)), 0);
        return v;
    }
    // A press on the field starts the edit; the typed text replaces its
    // text as typing over the selection would.
    void Edit(CQK3FontSize* f, const char16_t* typed)
    {
        CWidget* editor = EditorOf(f);
        CWidget* handled = nullptr;
        gCPoint at(4, 4);
        ASSERT_EQ(CQK3FontSize::FontTextEditClick(f, editor, handled, at), 0);
        ASSERT_EQ(CBackdrop::TopModal(), editor);
        ASSERT_EQ(EditorOf(f)->SetText(gCString(typed), 1, 0), 0);
    }
    long Key(CQK3FontSize* f, uint32_t key)
    {
        CWidget* handled = nullptr;
        return CQK3FontSize::FontSizeEditKey(f, EditorOf(f), handled, key);
    }
    static std::u16string Shown(CQK3FontSize* f)
    {
        const gCString s = f->Field()->String();
        return std::u16string(s.c_str(), size_t(s.GetLength()));
    }
};

TEST_F(CQK3FontSizeTest, TypedSizesAreCommittedByReturnOrAPressElsewhereAndEscapeRestores)
{
    CQK3FontSize* f = Make();
    ASSERT_NE(f, nullptr);
    Set(f, 12.0f);
    const struct
    {
        const char16_t* typed;
        int how; // 0 Return, 1 Escape, 2 a press elsewhere
        std::vector<float> heard;
        const char16_t* shown;
    } cases[] = {
        {u"100", 0, {100.0f}, u"100"},
        {u"36", 1, {}, u"100"},
        {u"48", 2, {48.0f}, u"48"},
        // Sizes the text renderer cannot draw come back as the size before.
        {u"0", 0, {}, u"48"},
        {u"100000", 0, {}, u"48"},
        {u"1", 0, {1.0f}, u"1"},
        {u"1000", 2, {1000.0f}, u"1000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        ASSERT_NO_FATAL_FAILURE(Edit(f, c.typed));
        if (c.how == 2)
        {
            // What the backdrop tells the soft-modal field of a press that
            // nothing under it took.
            (void)CQK3FontSize::FontSizeEditMessage(f, EditorOf(f), msgUnclaimedButtonDownL, nullptr, 0);
        }
        else
            EXPECT_EQ(Key(f, c.how == 0 ? 13 : 27), 0);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        EXPECT_EQ(TakeValues(), c.heard);
        EXPECT_EQ(Shown(f), c.shown);
    }
    // A press elsewhere while nothing is edited commits nothing.
    (void)CQK3FontSize::FontSizeEditMessage(f, EditorOf(f), msgUnclaimedButtonDownL, nullptr, 0);
    EXPECT_TRUE(TakeValues().empty());
}

TEST_F(CQK3FontSizeTest, AValueIsShownInWholePointsAndReadBackSo)
{
    CQK3FontSize* f = Make();
    ASSERT_NE(f, nullptr);
    Set(f, 12.6f);
    EXPECT_EQ(Shown(f), u"13");
    EXPECT_EQ(Get(f), 13.0f);
    EXPECT_TRUE(TakeValues().empty());
    // Laid out 5 pixels apart from the label on.
    CWidget* label = f->Root()->FindByID(CQK3FontSize::kLabelID);
    CWidget* field = f->Field()->Root();
    CWidget* button = f->MenuButton()->Root();
    CWidget* unit = f->Root()->FindByID(CQK3FontSize::kUnitID);
    EXPECT_EQ(field->ClientRect().left, label->ClientRect().right + 5);
    EXPECT_EQ(button->ClientRect().left, field->ClientRect().right + 5);
    EXPECT_EQ(unit->ClientRect().left, button->ClientRect().right + 5);
}

TEST_F(CQK3FontSizeTest, TheMenuTicksOnlyAStandardSizeAndAChoiceIsShownAndSent)
{
    CQK3FontSize* f = Make();
    ASSERT_NE(f, nullptr);
    CTextList* sizes = CTextList::CreateSharedFromRes(CQK3FontSize::kSizeListID, nullptr, nullptr, nullptr);
    ASSERT_NE(sizes, nullptr);
    ASSERT_EQ(sizes->GetCount(), 15);
    EXPECT_EQ(sizes->ID(0), 4);
    EXPECT_EQ(sizes->GetTextByIndex(14), gCString(u"72"));

    const struct
    {
        float size;
        std::vector<uint32_t> ticked;
    } cases[] = {{12.0f, {12}}, {13.0f, {}}};
    for (const auto& c : cases)
    {
        menus.m_aPopups.clear();
        Set(f, c.size);
        CWidget* button = f->MenuButton()->Root();
        Press(button, DesktopPoint(button, 5, 5));
        ASSERT_EQ(menus.m_aPopups.size(), 1u);
        EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nMenuID, CQK3FontSize::kSizeListID);
        EXPECT_EQ(menus.m_aPopups[0].m_Info.m_aTicked, c.ticked);
        EXPECT_EQ(menus.m_aPopups[0].m_pTarget, static_cast<gCCmdTarget*>(f));
    }
    EXPECT_TRUE(TakeValues().empty());
    const long cycles = backdrop->RenderCycle();
    EXPECT_EQ(f->ProcessLocalData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(CQK3FontSize::kSizeListID)),
                                  24, 1),
              2);
    EXPECT_EQ(Shown(f), u"24");
    EXPECT_EQ(TakeValues(), std::vector<float>{24.0f});
    EXPECT_GT(backdrop->RenderCycle(), cycles);
    // Another menu's choice is not a size.
    EXPECT_EQ(f->ProcessLocalData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(130580)), 2, 1), 2);
    EXPECT_TRUE(TakeValues().empty());
    EXPECT_EQ(Shown(f), u"24");

    // A second control finds the list filled and leaves it as it is.
    ASSERT_EQ(sizes->SetText(0, gCString(u"four")), 0);
    ASSERT_NE(Make(), nullptr);
    EXPECT_EQ(sizes->GetCount(), 15);
    EXPECT_EQ(sizes->GetTextByIndex(0), gCString(u"four"));
}
} // namespace fontsizetest
