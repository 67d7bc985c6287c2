// The add-to-category dialog on an X server of the test's own, driven with
// xdotool through a real Qt menu and the shipped string prompt: an item
// saved under a category made from the dialog's menu gets that category's
// new folder under the user root.
#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QString>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PopupListControl.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIBaseObject.h"
#include "CQK4AddToCategoryDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "CStringPrompt.h"
#include "CTextList.h"
#include "CollectionTestSupport.h"
#include "CollectionsLibrary.h"
#include "ControlPaneTestSupport.h"
#include "PaneXvfbSupport.h"
#include "StringPromptTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace addtocategoryxvfb
{
namespace fs = std::filesystem;
using namespace panexvfbsupport;
using Dialog = CQK4AddToCategoryDialog;
using collectiontest::Utf8;

// A menu manager that shows each popup as a real Qt menu at the pointer and
// answers the item chosen there to the target as the command system's menus
// do: the menu id as data and the item's id as value.
class CQtPopupMenuManager : public CQK3MenuManagerFace
{
public:
    // Only DoPopupMenu does any work here. These overrides ignore their arguments and answer 0.
    void ClearCustomData() override {}
    long IsItemTicked(long, uint32_t) override { return 0; }
    long IsItemDisabled(long, uint32_t) override { return 0; }
    long HandleMenuMessage(uint32_t, long, gCCmdTarget*) override { return 0; }
    long UpdateMenuBeforeDisplay(long, void*) override { return 0; }
    // Returns while the menu is still open, because popup() does not wait as exec() would. The
    // choice reaches the target later, through the triggered signal, so the 0 returned here says
    // nothing about what was chosen.
    long DoPopupMenu(CQK3MenuInfo* info, gCCmdTarget* target) override
    {
        if (!info || !info->m_pTextList || !target)
            return 0;
        // The menu is a member because it must outlive this call; a local one would be destroyed
        // before anyone could click. Assigning a new menu deletes the previous one with its
        // actions and its connection.
        m_pMenu = std::make_unique<QMenu>();
        const CTextList* list = info->m_pTextList;
        for (long k = 0; k < list->GetCount(); ++k)
        {
            const gCString text = list->GetTextByIndex(k);
            QAction* item =
                m_pMenu->addAction(QString(reinterpret_cast<const QChar*>(text.c_str()), int(text.GetLength())));
            // The list's own ID travels on the action, so the handler needs neither the list nor
            // the row number when the choice comes.
            item->setData(qlonglong(list->ID(k)));
        }
        // Copied out so that the handler does not reach back into info, which may be gone by the
        // time an item is chosen. The target is captured as a bare pointer and must outlive the
        // menu.
        const int32_t menuID = info->m_nMenuID;
        QObject::connect(m_pMenu.get(), &QMenu::triggered,
                         [target, menuID](QAction* item)
                         {
                             (void)target->ProcessData(msgPopupMenuChoice,
                                                       reinterpret_cast<const void*>(intptr_t(menuID)),
                                                       int64_t(item->data().toLongLong()), 1);
                         });
        // The menu opens wherever the pointer is, so the test must have moved the pointer over the
        // button first.
        m_pMenu->popup(QCursor::pos());
        return 0;
    }
    std::unique_ptr<QMenu> m_pMenu;
};

// The owner: the files it was handed.
class CFileOwner : public CQK3UIBaseObject
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        // The message carries the file's address in value. The path is copied out as text at once,
        // so the file need not live beyond the message; a null address adds nothing.
        if (id == msgCategoryFileChosen)
            if (const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(value)))
                m_aHanded.push_back(Utf8(file->FileReference()));
        return 0;
    }
    std::vector<std::string> m_aHanded;
};

// The dialog's shipped contents: from its two lists to the next section.
std::string ShippedContents()
{
    // A file that cannot be opened leaves the text empty; the search then finds nothing and the
    // result is an empty string, not an error.
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/../../resources/system.grf.txt");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t from = text.find("vers 2\ntxlt 150906 ");
    // The length includes the newline before the next section: with from at 10 and to at 50, 41
    // characters are taken, the last being the newline at 50.
    const size_t to = text.find("\n# ", from);
    return from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
}

// Supplies the base fixture with the dialog's ID, maker and resources, and adds what the dialog
// needs around it: a string table, a menu manager, an owner and a collection over a temporary
// tree.
class CAddToCategoryXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return Dialog::kPanelID; }
    uint32_t RecordID() const override { return 0; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace* { return new Dialog; };
    }
    std::string Resources() const override
    {
        return stringprompttest::ShippedResources() + controlpanetest::Description(7399) +
               "widget txwg 130426 \"Popup List Text\"\ncolour colr 0xFF202020\nint actv 0\nint vsbl 1\n"
               "real fpsz 14\nreal xpos 12\nreal ypos 3\n" +
               ShippedContents();
    }
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns only from that function. The macro makes
        // this one stop too, before m_pApp is used below.
        ASSERT_NO_FATAL_FAILURE(CPaneXvfbFixture::SetUp());
        stringprompttest::FillStrings(strings);
        const std::pair<uint32_t, const char16_t*> texts[] = {{Dialog::kUnusableText, u"Unusable"},
                                                               {Dialog::kNewCategoryPrompt, u"New category"},
                                                               {Dialog::kDefaultName, u"Untitled"},
                                                               {uint32_t(Dialog::kCategoryPopupID), u"Category"},
                                                               {CQK3ResourceCollection::kFavouritesTitle, u"Favourites"}};
        for (const auto& [id, text] : texts)
            ASSERT_EQ(strings.AddEntry(id, gCString(text), gCString()), 0);
        // The application is given the address of a fixture member, which TearDown takes away
        // again before the member dies.
        m_pApp->SetStringTable(&strings);
        RegisterCollectionsLibrary();
        // The user has no "Mine" yet.
        fs::copy(fs::path(PIGMORA_TEST_DATA) / "collections", m_Temp.Root() + "/tree", fs::copy_options::recursive);
        // With the folder gone at the start, its later appearance shows that the dialog made it.
        fs::remove_all(User("Mine"));
    }
    void TearDown() override
    {
        // The menu goes first, since its handler holds a bare pointer to its target. The pointers
        // to fixture members are cleared before the base tears down. The null checks matter
        // because googletest runs TearDown even after SetUp has failed.
        menus.m_pMenu.reset();
        if (m_pUI)
            m_pUI->m_pMenuManager = nullptr;
        m_pOwner.reset();
        m_pCollection.reset();
        if (m_pApp)
            m_pApp->SetStringTable(nullptr);
        CPaneXvfbFixture::TearDown();
    }
    // An empty name gives the root itself with its trailing slash; "Mine" gives the folder's path
    // without one.
    std::string User(const std::string& name) const { return m_Temp.Root() + "/tree/user/Things/" + name; }
    std::string Installed() const { return m_Temp.Root() + "/tree/installed/Things/"; }
    static std::string Middle(CWidget* widget)
    {
        // The centre starts in the widget's own coordinates, (100, 12) for one of 200 by 24, and
        // is turned into desktop coordinates in place.
        gCPoint p(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(p);
        return At(p);
    }

    gCStringTable strings;
    CQtPopupMenuManager menus;
    std::unique_ptr<CFileOwner> m_pOwner;
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
};

TEST_F(CAddToCategoryXvfbTest, SavingUnderANewCategoryMakesItsFolderAndHandsOverTheFileThere)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    m_pUI->m_pMenuManager = &menus;
    m_pOwner = std::make_unique<CFileOwner>();
    m_pCollection = std::make_unique<CQK3ResourceCollection>();
    m_pCollection->SetValidityProc(&collectiontest::ValidTestFile);
    gCFolderRef installed, user;
    ASSERT_EQ(installed.SetReference(CTempFolder::Text(Installed())), 0);
    ASSERT_EQ(user.SetReference(CTempFolder::Text(User(""))), 0);
    // As in the shared MakeCollection, 0 asks for no scan yet and -1 means no saved block.
    ASSERT_EQ(m_pCollection->SetupCollection(0, m_pOwner.get(), &installed, &user, 0, -1), 0);

    CQK4AddToCategorySetup request;
    request.m_pCollection = m_pCollection.get();
    request.m_csTitle = gCString(u"Save Swatches");
    request.m_csName = gCString(u"Dawn");
    request.m_csExtension = gCString(u".x");
    // The command carries only the request's address. The request is a local of the test body, so
    // it stays valid through everything the dialog does below.
    ASSERT_EQ(m_pUI->ExecuteCommand(0xB2DFA19F, int64_t(reinterpret_cast<intptr_t>(&request)), m_pOwner.get(), 1), 0);
    // The cast gives null both when no pane is open and when the open one is of another kind, so
    // the next check covers both.
    auto* dialog = dynamic_cast<Dialog*>(OpenPane());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitShown(dialog));

    // The menu button, then the menu's one item.
    CQK2Control* button = dialog->GetControl(Dialog::kMenuButtonID);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(Xdotool("mousemove " + Middle(button->Root()) + " sleep 0.2 click 1"));
    // The click is handled some time after xdotool returns, so the menu pointer may still be null
    // and has to be polled.
    ASSERT_TRUE(Eventually([&] { return menus.m_pMenu && menus.m_pMenu->isVisible(); })) << "no menu opened";
    QMenu* menu = menus.m_pMenu.get();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "New Category…");
    // The action's rectangle is relative to the menu, while xdotool needs screen coordinates.
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(menu->actions()[0]).center());
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(item.x()) + " " + std::to_string(item.y()) + " sleep 0.2 click 1"));

    // The prompt for the category's name.
    CStringPrompt* prompt = nullptr;
    ASSERT_TRUE(Eventually(
        [&]
        {
            // The panel is looked up afresh on each poll, as it may not exist yet, and prompt
            // keeps the last result for use after the wait.
            prompt = dynamic_cast<CStringPrompt*>(m_pUI->GetPanel(CStringPrompt::kPanelID, nullptr, 0, nullptr));
            return prompt && prompt->m_fShown;
        }))
        << "no prompt";
    ASSERT_TRUE(WaitShown(prompt));
    // "type" takes every word after it as text: the key goes separately.
    ASSERT_TRUE(Keys(prompt, "type Mine"));
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(Eventually([&] { return fs::is_directory(User("Mine")); })) << "no category folder";
    auto* popup = dynamic_cast<CQK3PopupListControl*>(dialog->GetControl(Dialog::kCategoryPopupID));
    ASSERT_NE(popup, nullptr);
    // Read without a further wait: by the time the folder exists, the popup must already have the
    // new category selected. Its value serves as the index into its list.
    EXPECT_EQ(Utf8(popup->List()->GetTextByIndex(popup->Value())), "Mine");
    EXPECT_TRUE(fs::is_empty(User("Mine")));

    // Return in the dialog saves under the proposed name.
    ASSERT_TRUE(Keys(dialog, "key Return"));
    ASSERT_TRUE(Eventually([&] { return !m_pOwner->m_aHanded.empty(); })) << "nothing handed over";
    // Comparing the whole vector also fails if the file was handed over twice. The path joins the
    // new folder, the proposed name "Dawn" and the extension ".x".
    EXPECT_EQ(m_pOwner->m_aHanded, std::vector<std::string>{User("Mine/Dawn.x")});
    EXPECT_TRUE(fs::path(m_pOwner->m_aHanded[0]).lexically_relative(User("")).string() == "Mine/Dawn.x");
    // The dialog goes once hidden.
    EXPECT_TRUE(Eventually([&] { return !OpenPane() || !OpenPane()->m_fShown; }));
}
} // namespace addtocategoryxvfb
