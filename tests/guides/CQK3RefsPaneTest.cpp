#include <gtest/gtest.h>

#include "CMaskWidget.h"
#include "gCImageList8.h"
#include "CQK3PushButton.h"
#include "CQK3RefsPane.h"
#include "CQK3RefsPod.h"
#include "CTxWidget.h"
#include "ReferenceTestSupport.h"

// The references pane and pod over a real reference manager and real
// panels, built from the resources built beside the program: the rows
// follow the manager's list as panels come, change, hide and go, and the
// pod counts them.
namespace reftest
{
using Pane = CQK3RefsPane;

class RefsPaneTest : public CReferenceFixture
{
protected:
    void TearDown() override
    {
        m_pPod.reset();
        CReferenceFixture::TearDown();
    }
    // A panel of the width made from a painting file's block, as the
    // painting file's reader hands it to the manager.
    CQK2Reference* Load(int32_t w)
    {
        auto png = Png(w, 30);
        std::vector<unsigned char> bytes(size_t(png->Length()));
        EXPECT_EQ(png->ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
        gCMemFile file;
        EXPECT_EQ(file.WriteUint32(CQK2Reference::kTagSource), 0);
        EXPECT_EQ(file.WriteUint64(bytes.size()), 0);
        EXPECT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
        const int64_t length = file.GetFilePos();
        EXPECT_EQ(file.Rewind(), 0);
        EXPECT_EQ(manager.ProcessData(msgLoadReference, &file, length, 1), 0);
        return manager.ReferenceByIndex(manager.ReferenceCount() - 1);
    }
    Pane* ShowPane()
    {
        Pane* pane = MakePane<Pane>();
        if (pane)
        {
            EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        }
        return pane;
    }
    // The removal as panels and the command system send it: the manager
    // takes the panel off its list and the interface hears of it.
    void Remove(CQK2Reference* panel)
    {
        const int64_t value = panel ? At(static_cast<CQK3ReferencePanelFace*>(panel)) : 0;
        (void)manager.ProcessData(msgDeleteReference, nullptr, value, 1);
        (void)toolUI.ProcessData(msgDeleteReference, panel, value, 1);
    }
    // The panels the rows stand for, in list order, and the rows' tops.
    static std::vector<CQK2Reference*> Panels(const Pane& pane)
    {
        std::vector<CQK2Reference*> panels;
        for (long k = 0; k < pane.RowCount(); ++k)
            panels.push_back(Pane::PanelOf(pane.RowAt(k)));
        return panels;
    }
    static std::vector<long> Tops(const Pane& pane)
    {
        std::vector<long> tops;
        for (long k = 0; k < pane.RowCount(); ++k)
            tops.push_back(pane.RowAt(k)->ClientRect().top);
        return tops;
    }
    std::vector<CQK2Reference*> Listed() const
    {
        std::vector<CQK2Reference*> panels;
        for (long k = 0; k < manager.ReferenceCount(); ++k)
            panels.push_back(manager.ReferenceByIndex(k));
        return panels;
    }
    static CWidget* Eye(const Pane& pane, long row)
    {
        return pane.RowAt(row) ? pane.RowAt(row)->FindByID(Pane::kVisibilityButtonID) : nullptr;
    }
    // The mask of the list the row's eye shows (the list's own index is
    // shared by every widget showing it).
    static long EyeIcon(const Pane& pane, long row)
    {
        CWidget* eye = Eye(pane, row);
        auto* mask = eye ? dynamic_cast<CMaskWidget*>(eye->FindByID(CQK3PushButton::kIconID)) : nullptr;
        gCImageList8* list = mask ? mask->ImageList() : nullptr;
        for (long k = 0; list && k < list->GetCount(); ++k)
            if (list->Image(k) == mask->Image())
                return k;
        return -1;
    }
    // One heartbeat of the row's control holder with the pointer at the
    // desktop point.
    void Beat(const Pane& pane, long row, gCPoint pointer)
    {
        app.m_ptCursor = pointer;
        CWidget* holder = pane.RowAt(row) ? pane.RowAt(row)->FindByID(Pane::kControlHolderID) : nullptr;
        ASSERT_NE(holder, nullptr);
        (void)Pane::ControlHolderHeart(nullptr, holder);
    }
    static gCPoint DesktopCentre(CWidget* widget)
    {
        gCPoint at(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(at);
        return at;
    }
    CQK3RefsPod* MakePod()
    {
        CImWidget* root = CImWidget::CreateFromRes(CQK3RefsPod::kPodID, nullptr, nullptr);
        EXPECT_NE(root, nullptr);
        if (!root || parent->AddChild(root, 0))
            return nullptr;
        m_pPod = std::make_unique<CQK3RefsPod>();
        EXPECT_EQ(m_pPod->SetupRoot(root, &target, 0, CQK3RefsPod::kPodID), 0);
        return m_pPod.get();
    }

    std::unique_ptr<CQK3RefsPod> m_pPod;
};

TEST_F(RefsPaneTest, APaneOpenedLateListsEveryPanelInOrderWithItsPicture)
{
    for (int32_t w : {40, 50, 60})
        ASSERT_NE(Load(w), nullptr);
    Pane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Panels(*pane), Listed());
    EXPECT_EQ(Tops(*pane), (std::vector<long>{0, 120, 240}));
    EXPECT_EQ(pane->ListContent()->Height(), 359);
    EXPECT_EQ(pane->m_aItemButtons.GetSize(), 6) << "an eye and a kind button a row";

    // The picture is a square of 100 with the panel's picture drawn in its
    // middle, kept compressed.
    auto* picture = dynamic_cast<CImWidget*>(pane->RowAt(2)->FindByID(Pane::kPictureID));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 100);
    EXPECT_EQ(picture->Height(), 100);
    EXPECT_TRUE(picture->Compressed());
    ASSERT_EQ(picture->DecompressImage(), 0);
    ASSERT_NE(picture->Image(), nullptr);
    CImNav nav(picture->Image());
    EXPECT_EQ(nav.Row(50)[50].A(), 255u) << "the panel's picture";
    EXPECT_EQ(nav.Row(0)[50].A(), 0u) << "a wide picture leaves the top clear";

    // A panel added while the pane shows gets its row at the end.
    CQK2Reference* fourth = Load(70);
    EXPECT_EQ(Panels(*pane), Listed());
    EXPECT_EQ(pane->RowAt(3)->ClientRect().top, 360);
    // Each row's buttons name its panel, the kind button shows a picture.
    EXPECT_EQ(Pane::PanelOf(Eye(*pane, 3)), fourth);
    EXPECT_EQ(Pane::PanelOf(pane->RowAt(3)->FindByID(Pane::kKindButtonID)), fourth);
}

TEST_F(RefsPaneTest, RemovingTheMiddleOfThreeMovesTheThirdUpAndRemovingAllEmptiesTheList)
{
    for (int32_t w : {40, 50, 60})
        ASSERT_NE(Load(w), nullptr);
    Pane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    CQK2Reference* third = manager.ReferenceByIndex(2);
    Remove(manager.ReferenceByIndex(1));
    EXPECT_EQ(Panels(*pane), Listed());
    EXPECT_EQ(Pane::PanelOf(pane->RowAt(1)), third);
    EXPECT_EQ(Tops(*pane), (std::vector<long>{0, 120}));
    EXPECT_EQ(pane->ListContent()->Height(), 239);
    EXPECT_EQ(pane->m_aItemButtons.GetSize(), 4);
    EXPECT_EQ(pane->ListContent()->ChildCount(), 2);
    // The row may have been pressed (its kind button's menu removes its
    // panel): it lives, out of sight, until the list next changes.
    ASSERT_EQ(pane->m_aRemovedRows.GetSize(), 1);
    EXPECT_FALSE(pane->m_aRemovedRows[0]->Visible());

    // Every panel at once: one message empties the list.
    Remove(nullptr);
    EXPECT_EQ(pane->RowCount(), 0);
    EXPECT_EQ(pane->m_aItemButtons.GetSize(), 0);
    EXPECT_EQ(pane->ListContent()->ChildCount(), 0);
    EXPECT_EQ(pane->ListContent()->Height(), 0);
    EXPECT_EQ(pane->m_aRemovedRows.GetSize(), 2) << "the earlier row went, these two wait";
}

TEST_F(RefsPaneTest, AHiddenPaneIgnoresChangesAndListsThemWhenItShowsAgain)
{
    ASSERT_NE(Load(40), nullptr);
    Pane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Hide(0, 0, 0), 0);
    ASSERT_NE(Load(50), nullptr);
    Remove(manager.ReferenceByIndex(0));
    EXPECT_EQ(pane->RowCount(), 1) << "hidden, it follows nothing";
    ASSERT_EQ(pane->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(Panels(*pane), Listed());
}

TEST_F(RefsPaneTest, AHiddenPanelsEyeStaysShutAndOpaqueUnderThePointer)
{
    ASSERT_NE(Load(40), nullptr);
    CQK2Reference* panel = Load(50);
    Pane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    CWidget* eye = Eye(*pane, 1);
    ASSERT_NE(eye, nullptr);
    ASSERT_EQ(eye->Parent()->Child(1), eye) << "the eye is the holder's second child, the one that fades";
    const gCPoint away(-500, -500);
    const gCPoint over = DesktopCentre(eye);
    EXPECT_EQ(EyeIcon(*pane, 1), 0);
    Beat(*pane, 1, away);
    EXPECT_EQ(eye->Opacity(), 0u) << "a shown panel's eye waits for the pointer";

    // Hidden from its own menu: the shut eye, fully opaque, whatever the
    // pointer does.
    panel->HandlePopupSelection(CQK2Reference::kMenuID, CQK2Reference::kItemHide);
    ASSERT_FALSE(panel->Visible());
    EXPECT_EQ(EyeIcon(*pane, 1), 1);
    EXPECT_EQ(eye->Opacity(), 255u);
    for (const gCPoint& at : {over, away, over})
    {
        Beat(*pane, 1, at);
        EXPECT_EQ(eye->Opacity(), 255u);
        EXPECT_EQ(EyeIcon(*pane, 1), 1);
    }
    EXPECT_EQ(EyeIcon(*pane, 0), 0) << "the other panel still shows";

    // The eye's click shows the panel again, and its eye opens.
    auto* button = dynamic_cast<CQK2Control*>(pane->RowAt(1)->GetUserObject(Pane::kObjVisibility));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(pane->HandleLocalButtonClick(button, 0), 2);
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(EyeIcon(*pane, 1), 0);
    EXPECT_EQ(eye->GetUserData(Pane::kDataIcon), 0u);
}

TEST_F(RefsPaneTest, TheTopButtonsRunTheirCommandsAndTheMenuButtonOpensTheCommandMenu)
{
    Pane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    for (const auto& [id, command] : {std::pair{Pane::kLoadButtonID, Pane::kCmdLoadReference},
                                      std::pair{Pane::kScrapButtonID, Pane::kCmdAddScrap},
                                      std::pair{Pane::kViewButtonID, Pane::kCmdAddView}})
    {
        CQK2Control* button = pane->GetControl(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(uint32_t(button->m_nCommandID), command) << id;
        EXPECT_EQ(uint32_t(button->m_nTipID), command) << id;
    }
    CQK2Control* menu = pane->GetControl(Pane::kMenuButtonID);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_nCommandID, -1);
    EXPECT_EQ(pane->HandleLocalButtonClick(menu, 0), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, Pane::kMenuID);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_pAnchor, menu->Root());
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nPlacement, 6);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, pane);
}

TEST_F(RefsPaneTest, ContentsWithoutTheTopButtonsFailToBeSetUp)
{
    // The layer pane's contents have a shade and a list, but none of the
    // references pane's buttons.
    struct CWrongContents : public Pane
    {
        CWrongContents() { m_nContentsResource = 113001; }
    };
    auto pane = std::make_unique<CWrongContents>();
    EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 24);
}

TEST_F(RefsPaneTest, ThePodCountsThePanelsWithTheNounOfItsText)
{
    struct SCase
    {
        int m_nPanels;
        const char16_t* m_pNouns;
        const char16_t* m_pLabel;
        const char* m_pName;
    };
    for (const SCase& c : {SCase{0, u"reference|references", u"references", "none"},
                           SCase{1, u"reference|references", u"1 reference", "one"},
                           SCase{3, u"reference|references", u"3 references", "three"},
                           SCase{1, u"%%|%%", u"1", "one, no noun"}, SCase{3, u"reference|%%", u"3", "three, no noun"}})
    {
        SCOPED_TRACE(c.m_pName);
        ASSERT_EQ(m_Strings.ChangeEntry(CQK3RefsPod::kNounText, gCString(c.m_pNouns)), 0);
        (void)manager.DeletePanels();
        for (int k = 0; k < c.m_nPanels; ++k)
            ASSERT_NE(Load(40 + k), nullptr);
        CQK3RefsPod* pod = MakePod();
        ASSERT_NE(pod, nullptr);
        auto* label = dynamic_cast<CTxWidget*>(pod->Root()->FindByID(CQK3RefsPod::kLabelID));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->String(), gCString(c.m_pLabel)) << "counted when the pod is set up";
        // A count given wins over the manager's.
        ASSERT_EQ(pod->UpdateRefCount(2, 0), 0);
        EXPECT_EQ(label->String().GetLeft(1), gCString(u"2"));
        ASSERT_EQ(pod->UpdateRefCount(-1, 0), 0);
        EXPECT_EQ(label->String(), gCString(c.m_pLabel));
        if (c.m_nPanels > 0)
        {
            EXPECT_TRUE(label->Visible());
        }
    }
}
} // namespace reftest
