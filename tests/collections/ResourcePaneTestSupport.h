/*
 * Runs a resource pane against real folders and the built resources, and turns what it shows and
 * does into plain strings a test can compare. The fixture loads the resource file and string table
 * into the application, then copies the tree and points the roots at the copy before making a
 * first collection. Further collections and panes come from MakeCollection and MakePane; the
 * fixture owns them and hands out bare pointers that hold until TearDown. A pane refers to its
 * collection without owning it, so panes must go first. Deletions, renames and toolbox additions
 * that reach the pane are recorded, not carried out.
 */
#pragma once
// What the resource pane tests share: the pane fixture over the resources
// and English texts built beside the program (the shipped contents, tab,
// filler, scroll bars and edit menus), a copy of the collections' fixture
// tree with its roots installed, headless alerts and launcher, and a test
// pane over a collection of that tree whose tiles are text widgets showing
// the file's name on a 90 × 60 block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CAlertService.h"
#include "CExecutableRootsService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessLauncherService.h"
#include "CLauncherService.h"
#include "CNativePath.h"
#include "CQK2Button.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ResourcePane.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CTxWidget.h"
#include "CCoWidget.h"
#include "PaneTestSupport.h"
#include "QtTestSupport.h"
#include "gCFRef.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

namespace resourcepanetest
{
namespace fs = std::filesystem;

// Encodes one UTF-16 unit at a time into one, two or three bytes: U+0041 stays 0x41, U+00E9
// becomes C3 A9 and U+2026 becomes E2 80 A6.
inline std::string Utf8(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
    {
        const char16_t u = text[k];
        if (u < 0x80)
            out += char(u);
        else if (u < 0x800)
            out += {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
        else
            out += {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
    }
    return out;
}

// Files ending ".x" or ".y" are resources of the test kind.
inline long ValidTestFile(gCFile* file, CQK3ResourceCategory*)
{
    // A null file gets an empty name, which matches neither ending and so counts as not valid. The
    // match is case-sensitive: "A.X" is refused.
    const std::string name = file ? Utf8(file->GetFileName()) : std::string();
    return name.ends_with(".x") || name.ends_with(".y") ? 1 : 0;
}

// A resource pane as the real ones are: the favourites as its one fixed
// group, a text tile per object, and a record of the hooks the editing
// calls.
class CTestResourcePane : public CQK3ResourcePane
{
public:
    CQK3ResourceCollection* Collection() override { return m_pCollection; }
    // Without the favourites tab no group is added and 0 is still returned, the same answer as
    // success.
    long SetupFixedGroups() override { return m_fFavouritesTab ? AddFixedGroup(kFavouritesGroup, kFavouritesTitle) : 0; }
    long GetGroupContentCount(long) override { return m_nContentCount; }
    CWidget* GetWidgetForObject(long, long index, CWidget*) override
    {
        auto* tile = new CCoWidget;
        (void)tile->SetClientColour(CPixel(0xFFB0C4DEu), 0);
        (void)tile->SetVisibility(1, 0);
        (void)tile->SetOpacity(200, 0);
        (void)tile->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR, 0);
        (void)tile->SetSize(90, 60, 0);
        // The label is made inactive, while the tile beneath it is the widget enabled for left and
        // right button events.
        auto* name = new CTxWidget;
        // An index without a page object still gets a tile, labelled "Tile".
        gCFRef* file = PageObject(index);
        (void)name->SetText(file ? file->FileName() : gCString(u"Tile"), 1, 0);
        (void)name->SetVisibility(1, 0);
        (void)name->SetActive(0);
        (void)name->SetPosition(4, 4, 0);
        // A nonzero result means the tile did not take the label, so it is still ours to delete.
        // Tiles() later finds the label as the tile's only child.
        if (tile->AddChild(name, 0))
            delete name;
        return tile;
    }
    long HandleLocalRButton(CQK2Control* control) override
    {
        // The object's index is read from slot 0 of the root widget's user data; this class reads
        // that slot but does not fill it.
        if (control && control->Root())
            (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
        return 0;
    }
    long DoLocalItemDeletion(long group, gCFRef* file) override
    {
        // Answers success while the file stays on disk, so a test checks the record and not the
        // folder. The file must not be null.
        m_aDeleted.push_back({group, Utf8(file->FullName())});
        return 0;
    }
    long DoLocalItemRename(long group, gCFRef* file, const gCString& name) override
    {
        // Recorded as old name, arrow, new name, such as "Dawn.x > Dusk", with the new name just
        // as it was passed in.
        m_aRenamed.push_back({group, Utf8(file->FullName()) + " > " + Utf8(name)});
        return 0;
    }
    long AddToToolbox(const gCString& folder, const gCString& name) override
    {
        m_aToolbox.push_back(Utf8(folder) + "/" + Utf8(name));
        return 0;
    }

    // The tile texts of the page, in order.
    std::vector<std::string> Tiles() const
    {
        std::vector<std::string> names;
        // A tile without a root, with other than one child, or whose child is not a text widget is
        // skipped, so the result can be shorter than TileCount().
        for (long k = 0; k < TileCount(); ++k)
            if (CWidget* tile = TileButton(k)->Root(); tile && tile->ChildCount() == 1)
                if (auto* text = dynamic_cast<CTxWidget*>(tile->Child(0)))
                    names.push_back(Utf8(text->String()));
        return names;
    }
    // The file names (with extension) of the page objects.
    std::vector<std::string> Objects() const
    {
        std::vector<std::string> names;
        // One entry per page object with none skipped, so a position here is also the page index.
        // IndexOf relies on that.
        for (long k = 0; k < PageObjectCount(); ++k)
            names.push_back(Utf8(PageObject(k)->FullName()));
        return names;
    }

    // Not owned. This and the favourites flag have to be set before SetupRoot, as MakePane does.
    CQK3ResourceCollection* m_pCollection = nullptr;
    bool m_fFavouritesTab = true;
    long m_nContentCount = -1;
    std::vector<std::pair<long, std::string>> m_aDeleted;
    std::vector<std::pair<long, std::string>> m_aRenamed;
    std::vector<std::string> m_aToolbox;
};

class CResourcePaneFixture : public panetest::CPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(panetest::CPaneFixture::SetUp());
        const std::string built = PIGMORA_BUILT_RESOURCES;
        const std::string grf = built + "/system.grf";
        gCString path;
        ASSERT_TRUE(CNativePath::ToString(grf.data(), grf.size(), path));
        gCFRef ref(path);
        // The resource file stays open for the whole test, since the application is given both it
        // and its index.
        ASSERT_EQ(m_BuiltFile.Open(&ref, 1), 0);
        ASSERT_EQ(m_BuiltIndex.SetupIndex(&m_BuiltFile), 0);
        app.SetResources(&m_BuiltFile, &m_BuiltIndex);
        const std::string gsf = built + "/Languages/EN/Pigmora.gsf";
        gCString gsfPath;
        ASSERT_TRUE(CNativePath::ToString(gsf.data(), gsf.size(), gsfPath));
        gCFRef gsfRef(gsfPath);
        // Unlike the resource file, this one can be a local: the table is filled from it at once
        // and it is closed straight after.
        gCFile strings;
        ASSERT_EQ(strings.Open(&gsfRef, 1), 0);
        ASSERT_EQ(m_Strings.GetFromRes(&strings), 0);
        (void)strings.Close();
        app.SetStringTable(&m_Strings);
        ui.SetPanelAnimation(0);

        fs::copy(fs::path(PIGMORA_TEST_DATA) / "collections", m_Temp.Root(), fs::copy_options::recursive);
        fs::create_directories(m_Temp.Root() + "/app");
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Temp.Root() + "/"));
        // The default collection comes last, when texts, files and roots are in place. The pointer
        // refers to an entry of m_aCollections and is not a second owner.
        m_pCollection = MakeCollection(Installed(), User());
    }
    void TearDown() override
    {
        // Panes go before the collections they point at. The string table is unhooked before the
        // base tears down, and the resource file is closed only after that.
        m_aResourcePanes.clear();
        m_aCollections.clear();
        app.SetStringTable(nullptr);
        panetest::CPaneFixture::TearDown();
        (void)m_BuiltFile.Close();
    }

    std::string Installed(const std::string& name = "") const { return m_Temp.Root() + "/installed/Things/" + name; }
    std::string User(const std::string& name = "") const { return m_Temp.Root() + "/user/Things/" + name; }
    static void Touch(const std::string& path)
    {
        // Missing parent folders are made first, so a test can name a file in a new category
        // directly. The unnamed stream closes at the end of its statement, leaving the file
        // complete on return.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "test resource\n";
    }
    static gCFRef File(const std::string& path) { return gCFRef(CTempFolder::Text(path)); }
    static gCString G(const std::string& utf8) { return CTempFolder::Text(utf8); }

    CQK3ResourceCollection* MakeCollection(const std::string& installed, const std::string& user, bool rootIsCategory = true)
    {
        auto collection = std::make_unique<CQK3ResourceCollection>();
        // The flag and the validity test are set before SetupCollection, which is passed 1 here
        // where CollectionTestSupport.h passes 0 for no scan yet.
        collection->m_fRootIsCategory = rootIsCategory ? 1 : 0;
        collection->SetValidityProc(&ValidTestFile);
        // Lets a test name roots outside the fixture tree; folders that already exist are left as
        // they are.
        fs::create_directories(installed);
        fs::create_directories(user);
        gCFolderRef app, own;
        // EXPECT is used because googletest's ASSERT macros need a function returning void.
        EXPECT_EQ(app.SetReference(CTempFolder::Text(installed)), 0);
        EXPECT_EQ(own.SetReference(CTempFolder::Text(user)), 0);
        EXPECT_EQ(collection->SetupCollection(0, &m_Owner, &app, &own, 1, -1), 0);
        m_aCollections.push_back(std::move(collection));
        // The address stays good when the vector grows, because only the owning pointers move, not
        // the collections.
        return m_aCollections.back().get();
    }

    // A test pane over the collection, set up into the panel area.
    CTestResourcePane* MakePane(CQK3ResourceCollection* collection, bool favouritesTab = true)
    {
        auto pane = std::make_unique<CTestResourcePane>();
        pane->m_pCollection = collection;
        pane->m_fFavouritesTab = favouritesTab;
        // If setup fails, the pane is destroyed on return and the test gets null as well as a
        // recorded failure.
        const long r = pane->SetupRoot(&target, parent, 0);
        EXPECT_EQ(r, 0);
        if (r)
            return nullptr;
        m_aResourcePanes.push_back(std::move(pane));
        return m_aResourcePanes.back().get();
    }

    long CategoryID(const std::string& name) const
    {
        // Asks the default collection only, not others made with MakeCollection.
        return m_pCollection->CategoryUIDByName(G(name));
    }
    // The page index of the object of that file name (with extension).
    static long IndexOf(const CTestResourcePane& pane, const std::string& fullName)
    {
        // The first match wins if two objects share a name. For "Dawn.x", "Sunset.x" the name
        // "Sunset.x" gives 1, and an unknown name gives -1.
        const auto objects = pane.Objects();
        for (size_t k = 0; k < objects.size(); ++k)
            if (objects[k] == fullName)
                return long(k);
        return -1;
    }
    // The alerts' messages shown so far.
    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> texts;
        for (const auto& alert : m_Alerts.Shown())
            texts.push_back(Utf8(alert.message));
        return texts;
    }
    // Lets a test compare an alert with the text from the built table instead of a copied literal.
    std::string Text(uint32_t id) const { return Utf8(m_Strings.GetString(id, 0)); }

    gCFile m_BuiltFile;
    gCResourceIndex m_BuiltIndex;
    gCStringTable m_Strings;
    // Declared before the environment settings below, whose initialisers call Root() on it.
    CTempFolder m_Temp;
    CEnv m_Home{"HOME", m_Temp.Root() + "/home"};
    CEnv m_Config{"XDG_CONFIG_HOME", m_Temp.Root() + "/config"};
    CEnv m_Data{"XDG_DATA_HOME", m_Temp.Root() + "/data"};
    // Each service is declared before the scoped object that refers to it, so it is still alive
    // when that object is destroyed.
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CHeadlessLauncherService m_Launcher;
    CScopedService<CLauncherService> m_InstallLauncher{&m_Launcher};
    CRecordingModule m_Owner;
    // Declared after m_Owner and before the panes: members die in reverse order, so panes go
    // first, then collections, then their owner.
    std::vector<std::unique_ptr<CQK3ResourceCollection>> m_aCollections;
    CQK3ResourceCollection* m_pCollection = nullptr;
    std::vector<std::unique_ptr<CTestResourcePane>> m_aResourcePanes;
};
} // namespace resourcepanetest
