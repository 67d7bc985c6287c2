// The choice controls and the font size control the build ships, together
// in a palette window on an X server of the test's own and driven by
// xdotool as a person drives them: a popup list opens a real menu with its
// choice ticked and reports the item picked there, a tab clicked comes to
// the front, and a size typed into the font size field is reported.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ButtonXvfbHarness.h"
#include "CImWidget.h"
#include "CQK3FontSize.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PopupListControl.h"
#include "CQK3TextEdit.h"
#include "CQK3TypeControl.h"
#include "CQK3TypeControlData.h"
#include "CQK4TabControl.h"
#include "CQK4TabControlData.h"
#include "CQK2Button.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "CWidgetConstructor.h"
#include "TextWidgetKinds.h"

namespace buttonxvfb
{
// A menu manager that shows each popup as a real Qt menu at the pointer,
// its ticked items checked, and answers the item chosen there to the
// target as the command system's menus do: the menu id as data and the
// item's id as value.
class CQtPopupMenuManager : public CQK3MenuManagerFace
{
public:
    void ClearCustomData() override {}
    long IsItemTicked(long, uint32_t) override { return 0; }
    long IsItemDisabled(long, uint32_t) override { return 0; }
    long HandleMenuMessage(uint32_t, long, gCCmdTarget*) override { return 0; }
    long UpdateMenuBeforeDisplay(long, void*) override { return 0; }
    long DoPopupMenu(CQK3MenuInfo* info, gCCmdTarget* target) override
    {
        if (!info || !info->m_pTextList || !target)
            return 0;
        m_pMenu = std::make_unique<QMenu>();
        const CTextList* list = info->m_pTextList;
        for (long k = 0; k < list->GetCount(); ++k)
        {
            const gCString text = list->GetTextByIndex(k);
            QAction* item = m_pMenu->addAction(
                QString(reinterpret_cast<const QChar*>(text.c_str()), int(text.GetLength())));
            const uint32_t id = uint32_t(list->ID(k));
            item->setCheckable(true);
            item->setChecked(std::find(info->m_aTicked.begin(), info->m_aTicked.end(), id) != info->m_aTicked.end());
            item->setData(qlonglong(int32_t(id)));
        }
        const int32_t menuID = info->m_nMenuID;
        QObject::connect(m_pMenu.get(), &QMenu::triggered,
                         [target, menuID](QAction* item)
                         {
                             (void)target->ProcessData(msgPopupMenuChoice,
                                                       reinterpret_cast<const void*>(intptr_t(menuID)),
                                                       int64_t(item->data().toLongLong()), 1);
                         });
        m_pMenu->popup(QCursor::pos());
        return 0;
    }
    std::unique_ptr<QMenu> m_pMenu;
};

// A control's target: the value each report carried.
class CChoiceTarget : public CRecordingModule
{
public:
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgControlValueChanged && value)
            m_aValues.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
        return CRecordingModule::ProcessData(code, data, value, flag);
    }
    std::vector<float> m_aValues;
};

// The test pane: a popup list of three choices at its top, a type bar of
// four below it, a tab strip of three, 200 wide, and a font size control.
class CChoiceControlsXvfbTest : public CButtonPaletteTest
{
protected:
    static constexpr int32_t kThree = 130580;
    static constexpr int32_t kFour = 130581;

    std::string RootResource() const override
    {
        return "widget wdgt 7001 \"Choice Controls Test Pane\"\n"
               "int vsbl 1\nint lbdn 1\nint rbdn 1\nint kydn 1\nreal xsiz 260\nreal ysiz 200\n";
    }
    uint32_t RootType() const override { return CWidget::kTypeID; }
    gCPoint PaletteSize() const override { return gCPoint(300, 260); }
    CWidget* Place(int32_t id, uint32_t type, int32_t y)
    {
        CWidget* tree = CWidgetConstructor::Construct(id, type, root, nullptr);
        if (tree)
            (void)tree->SetPosition(0, y, 0);
        return tree;
    }
    void Bind() override
    {
        ASSERT_EQ(m_pApp->InitResFile(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        ui.m_pMenuManager = &menus;

        CWidget* tree = Place(130425, CImWidget::kTypeID, 0);
        ASSERT_NE(tree, nullptr);
        popup = std::make_unique<CQK3PopupListControl>();
        ASSERT_EQ(popup->SetupRoot(tree, &popupValues, kThree, -1), 0);

        tree = Place(130400, CWidget::kTypeID, 34);
        ASSERT_NE(tree, nullptr);
        typeData = std::make_unique<CQK3TypeControlData>(kFour, -1);
        bar = std::make_unique<CQK3TypeControl>();
        ASSERT_EQ(bar->SetupRoot(tree, &barValues, int64_t(intptr_t(typeData.get())), -1), 0);

        tree = Place(150810, CWidget::kTypeID, 94);
        ASSERT_NE(tree, nullptr);
        tabData = std::make_unique<CQK4TabControlData>(kThree, -1);
        tabs = std::make_unique<CQK4TabControl>();
        ASSERT_EQ(tabs->SetupRoot(tree, &tabValues, int64_t(intptr_t(tabData.get())), -1), 0);
        ASSERT_EQ(tabs->TabCount(), 3);

        tree = Place(130560, CWidget::kTypeID, 130);
        ASSERT_NE(tree, nullptr);
        size = std::make_unique<CQK3FontSize>();
        ASSERT_EQ(size->SetupRoot(tree, &sizeValues, 0, -1), 0);

        // Set as the program sets them: nobody is told.
        for (CQK2Control* c : {static_cast<CQK2Control*>(popup.get()), static_cast<CQK2Control*>(bar.get()),
                               static_cast<CQK2Control*>(tabs.get())})
        {
            float first = 0.0f;
            ASSERT_EQ(c->ProcessData(msgControlValue, nullptr, int64_t(intptr_t(&first)), 1), 0);
        }
        float points = 12.0f;
        ASSERT_EQ(size->ProcessData(msgControlValue, nullptr, int64_t(intptr_t(&points)), 1), 0);
    }
    void Unbind() override
    {
        menus.m_pMenu.reset();
        ui.m_pMenuManager = nullptr;
        size.reset();
        tabs.reset();
        bar.reset();
        popup.reset();
    }

    // The screen point of a widget's local point.
    static std::string OnScreen(CWidget* widget, gCPoint local)
    {
        widget->LocalToDesktop(local);
        return std::to_string(local.x) + " " + std::to_string(local.y);
    }
    static std::string Middle(CWidget* widget)
    {
        return OnScreen(widget, gCPoint(widget->Width() / 2, widget->Height() / 2));
    }

    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CQtPopupMenuManager menus;
    CChoiceTarget popupValues, barValues, tabValues, sizeValues;
    std::unique_ptr<CQK3TypeControlData> typeData;
    std::unique_ptr<CQK4TabControlData> tabData;
    std::unique_ptr<CQK3PopupListControl> popup;
    std::unique_ptr<CQK3TypeControl> bar;
    std::unique_ptr<CQK4TabControl> tabs;
    std::unique_ptr<CQK3FontSize> size;
};

TEST_F(CChoiceControlsXvfbTest, APopupListsMenuTicksTheChoiceAndReportsTheItemPicked)
{
    ASSERT_TRUE(Xdotool("mousemove " + Middle(popup->Root()) + " sleep 0.2 click 1"));
    ASSERT_TRUE(Eventually([&] { return menus.m_pMenu && menus.m_pMenu->isVisible(); })) << "no menu opened";
    QMenu* menu = menus.m_pMenu.get();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Round"));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(items[k]->isChecked(), k == 0) << k;
    EXPECT_TRUE(popupValues.m_aValues.empty()) << "opening the menu reports nothing";

    const QPoint third = menu->mapToGlobal(menu->actionGeometry(items[2]).center());
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(third.x()) + " " + std::to_string(third.y()) +
                        " sleep 0.3 click 1"));
    ASSERT_TRUE(Eventually([&] { return !popupValues.m_aValues.empty(); })) << "the choice never came back";
    EXPECT_EQ(popupValues.m_aValues, std::vector<float>{2.0f});
    EXPECT_EQ(popup->Value(), 2);
    EXPECT_TRUE(Eventually([&] { return !menu->isVisible(); }));
}

TEST_F(CChoiceControlsXvfbTest, AClickedTabComesToTheFront)
{
    CWidget* second = tabs->GetControlByIndex(1)->Root();
    CWidget* first = tabs->GetControlByIndex(0)->Root();
    ASSERT_EQ(first->GetUserData(2), CQK4TabControl::kShownSelected);
    ASSERT_EQ(second->GetUserData(2), CQK4TabControl::kShownUnselected);
    ASSERT_EQ(first->Parent()->GetChildIndex(first), 0);
    ASSERT_TRUE(Xdotool("mousemove " + Middle(second) + " sleep 0.2 click 1"));
    ASSERT_TRUE(Eventually([&] { return !tabValues.m_aValues.empty(); })) << "the tab click was not reported";
    EXPECT_EQ(tabValues.m_aValues, std::vector<float>{1.0f});
    EXPECT_EQ(tabs->CurrentIndex(), 1);
    EXPECT_EQ(second->GetUserData(2), CQK4TabControl::kShownSelected);
    EXPECT_EQ(first->GetUserData(2), CQK4TabControl::kShownUnselected);
    // In front: first among its siblings, the topmost.
    EXPECT_EQ(second->Parent()->GetChildIndex(second), 0);
    EXPECT_TRUE(popupValues.m_aValues.empty());
    EXPECT_TRUE(barValues.m_aValues.empty());
}

TEST_F(CChoiceControlsXvfbTest, ASizeTypedIntoTheFontSizeFieldIsReported)
{
    CWidget* field = size->Field()->Root();
    ASSERT_TRUE(Xdotool("mousemove " + Middle(field) + " sleep 0.2 click 1 sleep 0.3"));
    ASSERT_TRUE(Eventually([&] { return CBackdrop::TopModal() == size->Field()->TextEdit(); }))
        << "the click did not start typing";
    // "type" takes every word after it as text: the key goes separately.
    ASSERT_TRUE(Xdotool("type 36"));
    Serve(200);
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(Eventually([&] { return !sizeValues.m_aValues.empty(); })) << "no size was reported";
    EXPECT_EQ(sizeValues.m_aValues, std::vector<float>{36.0f});
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}
} // namespace buttonxvfb
