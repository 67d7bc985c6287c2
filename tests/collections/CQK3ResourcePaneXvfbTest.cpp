// A resource pane as the program builds it (the contents, prompt and
// question built beside the program), in a palette window on an X server of
// the test's own and driven by xdotool as a person drives it: a right click
// on a tile opens its edit menu as a real menu; "Rename…", a new name typed
// and Return rename the file on disk and the tile; "Delete…" and the
// question's first button delete it.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CStringPrompt.h"
#include "CTextList.h"
#include "PaneXvfbSupport.h"
#include "ResourcePaneTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace resourcepanexvfb
{
using namespace panexvfbsupport;
namespace fs = std::filesystem;

// The pane is known by its contents once set up.
constexpr int32_t kPanel = CQK3ResourcePane::kContentsID;

// A menu manager that shows each popup as a real Qt menu at the pointer,
// built from the menu's text list in the built menus, its disabled items
// greyed, and answers the item chosen to the target as the command
// system's menus do; it keeps the popup's custom records until the next.
class CQtPopupMenuManager : public CQK3MenuManagerFace
{
public:
    void ClearCustomData() override {}
    long IsItemTicked(long, uint32_t) override { return 0; }
    long IsItemDisabled(long, uint32_t) override { return 0; }
    long HandleMenuMessage(uint32_t, long, gCCmdTarget*) override { return 0; }
    long UpdateMenuBeforeDisplay(long, void*) override { return 0; }
    CQK3MenuCustomData* GetCustomData(uint32_t key) override
    {
        for (CQK3MenuCustomData& data : m_aCustomData)
            if (data.m_nKey == key)
                return &data;
        return nullptr;
    }
    long DoPopupMenu(CQK3MenuInfo* info, gCCmdTarget* target) override
    {
        if (!info || !target)
            return 6;
        CTextList* list = info->m_pTextList ? info->m_pTextList
                                            : CTextList::CreateSharedFromRes(info->m_nTextListID, &m_Menus,
                                                                             &m_MenuIndex, nullptr);
        if (!list)
            return 22;
        m_aCustomData = info->m_aCustomData;
        m_pMenu = std::make_unique<QMenu>();
        for (long k = 0; k < list->GetCount(); ++k)
        {
            const gCString text = list->GetTextByIndex(k);
            if (text == u"-")
            {
                m_pMenu->addSeparator();
                continue;
            }
            QAction* item =
                m_pMenu->addAction(QString(reinterpret_cast<const QChar*>(text.c_str()), int(text.GetLength())));
            const uint32_t id = uint32_t(list->ID(k));
            item->setEnabled(std::find(info->m_aDisabled.begin(), info->m_aDisabled.end(), id) ==
                             info->m_aDisabled.end());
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
    // The middle of the item of that text, on the screen.
    std::string ItemAt(const QString& text) const
    {
        for (QAction* item : m_pMenu->actions())
            if (item->text() == text)
            {
                const QPoint middle = m_pMenu->mapToGlobal(m_pMenu->actionGeometry(item).center());
                return std::to_string(middle.x()) + " " + std::to_string(middle.y());
            }
        return std::string();
    }

    gCFile m_Menus;
    gCResourceIndex m_MenuIndex;
    std::unique_ptr<QMenu> m_pMenu;
    std::vector<CQK3MenuCustomData> m_aCustomData;
};

CQK3ResourceCollection* g_pCollection = nullptr;

class CXvfbResourcePane : public resourcepanetest::CTestResourcePane
{
public:
    CXvfbResourcePane() { m_pCollection = g_pCollection; }
};

class CResourcePaneXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return kPanel; }
    uint32_t RecordID() const override { return 0; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace* { return new CXvfbResourcePane; };
    }
    std::string Resources() const override { return std::string(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneXvfbFixture::SetUp());
        // Everything the pane shows comes from the resources built beside
        // the program.
        const std::string built = PIGMORA_BUILT_RESOURCES;
        ASSERT_TRUE(Open(built + "/system.grf", m_BuiltFile));
        ASSERT_EQ(m_BuiltIndex.SetupIndex(&m_BuiltFile), 0);
        m_pApp->SetResources(&m_BuiltFile, &m_BuiltIndex);
        gCFile strings;
        ASSERT_TRUE(Open(built + "/Languages/EN/Pigmora.gsf", strings));
        ASSERT_EQ(m_Strings.GetFromRes(&strings), 0);
        (void)strings.Close();
        m_pApp->SetStringTable(&m_Strings);
        ASSERT_TRUE(Open(built + "/Menus.grf", m_Menus.m_Menus));
        ASSERT_EQ(m_Menus.m_MenuIndex.SetupIndex(&m_Menus.m_Menus), 0);

        const std::string data = std::string(PIGMORA_TEST_DATA) + "/collections";
        fs::copy(data, m_Temp.Root() + "/tree", fs::copy_options::recursive);
        m_Collection.SetValidityProc(&resourcepanetest::ValidTestFile);
        gCFolderRef app, user;
        ASSERT_EQ(app.SetReference(CTempFolder::Text(Installed())), 0);
        ASSERT_EQ(user.SetReference(CTempFolder::Text(User())), 0);
        ASSERT_EQ(m_Collection.SetupCollection(0, &m_Owner, &app, &user, 1, -1), 0);
        g_pCollection = &m_Collection;
    }
    void TearDown() override
    {
        if (m_pUI)
            m_pUI->m_pMenuManager = nullptr;
        CPaneXvfbFixture::TearDown();
        g_pCollection = nullptr;
        m_Menus.m_pMenu.reset();
        (void)m_Menus.m_Menus.Close();
        (void)m_BuiltFile.Close();
    }
    static bool Open(const std::string& path, gCFile& file)
    {
        gCString text;
        if (!CNativePath::ToString(path.data(), path.size(), text))
            return false;
        gCFRef ref(text);
        return file.Open(&ref, 1) == 0;
    }
    std::string Installed(const std::string& name = "") const { return m_Temp.Root() + "/tree/installed/Things/" + name; }
    std::string User(const std::string& name = "") const { return m_Temp.Root() + "/tree/user/Things/" + name; }

    // The pane up, showing the user's category Mine.
    resourcepanetest::CTestResourcePane* ShowMine()
    {
        m_pUI->m_pMenuManager = &m_Menus;
        auto* pane = dynamic_cast<resourcepanetest::CTestResourcePane*>(ShowOpenPane());
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return nullptr;
        EXPECT_EQ(pane->SelectGroup(m_Collection.CategoryUIDByName(CTempFolder::Text("Mine")), 1), 0);
        return pane;
    }
    static std::string Middle(CWidget* widget)
    {
        gCPoint middle(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(middle);
        return At(middle);
    }
    // A right click on the tile, then the item of the edit menu.
    void Choose(resourcepanetest::CTestResourcePane* pane, long tile, const QString& item)
    {
        ASSERT_LT(tile, pane->TileCount());
        const std::string at = Middle(pane->TileButton(tile)->Root());
        ASSERT_TRUE(Xdotool("mousemove " + at + " sleep 0.2 click 3"));
        ASSERT_TRUE(Eventually([&] { return m_Menus.m_pMenu && m_Menus.m_pMenu->isVisible(); })) << "no menu";
        const std::string place = m_Menus.ItemAt(item);
        ASSERT_FALSE(place.empty()) << item.toStdString();
        ASSERT_TRUE(Xdotool("mousemove " + place + " sleep 0.3 click 1"));
        ASSERT_TRUE(Eventually([&] { return !m_Menus.m_pMenu->isVisible(); }));
    }

    gCFile m_BuiltFile;
    gCResourceIndex m_BuiltIndex;
    gCStringTable m_Strings;
    CQtPopupMenuManager m_Menus;
    CRecordingModule m_Owner;
    CQK3ResourceCollection m_Collection;
};

TEST_F(CResourcePaneXvfbTest, RenameFromTheTilesMenuRenamesTheFileAndTheTile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    resourcepanetest::CTestResourcePane* pane = ShowMine();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Tiles(), (std::vector<std::string>{"Own", "own"}));
    ASSERT_NO_FATAL_FAILURE(Choose(pane, 0, QString::fromUtf8("Rename…")));

    CStringPrompt* prompt = nullptr;
    ASSERT_TRUE(Eventually(
        [&]
        {
            prompt = dynamic_cast<CStringPrompt*>(m_pUI->GetPanel(CStringPrompt::kPanelID, nullptr, 0, nullptr));
            return prompt && prompt->Visible();
        }))
        << "no prompt";
    ASSERT_TRUE(WaitShown(prompt));
    const auto id = prompt->PaletteWindow()->m_pController->windowHandle()->winId();
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(id) + " sleep 0.2 key ctrl+a BackSpace sleep 0.1 "
                        "type Dusk"));
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(Eventually([&] { return fs::exists(User("Mine/Dusk.x")); })) << "not renamed";
    EXPECT_FALSE(fs::exists(User("Mine/Own.x")));
    EXPECT_TRUE(Eventually([&] { return pane->Tiles() == std::vector<std::string>{"Dusk", "own"}; }));
}

TEST_F(CResourcePaneXvfbTest, DeleteFromTheTilesMenuAndYesDeletesTheFile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    resourcepanetest::CTestResourcePane* pane = ShowMine();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(Choose(pane, 1, QString::fromUtf8("Delete…")));

    CQK3YesNoDialog* dialog = nullptr;
    ASSERT_TRUE(Eventually(
        [&]
        {
            dialog = dynamic_cast<CQK3YesNoDialog*>(m_pUI->GetPanel(CQK3YesNoDialog::kPanelID, nullptr, 0, nullptr));
            return dialog && dialog->Visible();
        }))
        << "no question";
    ASSERT_TRUE(WaitShown(dialog));
    EXPECT_TRUE(fs::exists(User("Mine/own.y")));
    CQK2Control* yes = dialog->GetControl(CQK3YesNoDialog::kFirstButtonID);
    ASSERT_NE(yes, nullptr);
    ASSERT_TRUE(Xdotool("mousemove " + Middle(yes->Root()) + " sleep 0.2 click 1"));
    ASSERT_TRUE(Eventually([&] { return !fs::exists(User("Mine/own.y")); })) << "not deleted";
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
    EXPECT_TRUE(Eventually([&] { return pane->Tiles() == std::vector<std::string>{"Own"}; }));
}
} // namespace resourcepanexvfb
