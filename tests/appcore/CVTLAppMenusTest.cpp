/*
 * Checks how the application fills its menus: the recent file list, the plug-in list with a
 * sub-list per filter category, and the order in which file names sort. Each test gets a new app
 * wired to a real backbone and a recording UI, so the lists are built from backbone data and from
 * command names set in the fixture. A fake filter host answers the backbone's questions about
 * categories and filters. The lists are then flattened into text and id pairs, so that one
 * comparison covers content and order together.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "BackbonePayload.h"
#include "CFakeMenuManager.h"
#include "CPSFilterPluginManagerFace.h"
#include "CTextList.h"
#include "CVTLAppTestSupport.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFolderRef.h"

using namespace appcoretest;

namespace
{
// The filter host's answers: categories of {name, filters of {name, id,
// hidden}} and the filter applied last.
class CFakeFilterHost : public CPSFilterPluginManagerFace
{
public:
    struct SFilter
    {
        std::u16string name;
        int32_t id;
        int32_t hidden;
    };
    struct SCategory
    {
        std::u16string name;
        std::vector<SFilter> filters;
    };
    // The value carries the address of a record. The caller puts the indices it asks about into
    // the record, and the host writes its answers into the same record.
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        if (flag || !value)
            return 0;
        switch (id)
        {
        case msgFilterCategoryCount:
            *reinterpret_cast<int32_t*>(value) = int32_t(m_aCategories.size());
            return 0;
        case msgFilterCategory:
        {
            auto* ask = reinterpret_cast<BackbonePayload::SFilterCategory*>(value);
            // at() throws on an index outside the category list, so a menu builder that counts too
            // far fails the test instead of reading stray memory.
            const SCategory& c = m_aCategories.at(size_t(ask->m_nCategory));
            ask->m_csName = gCString(c.name.c_str());
            ask->m_nFilterCount = int32_t(c.filters.size());
            return 0;
        }
        case msgFilterEntry:
        {
            auto* ask = reinterpret_cast<BackbonePayload::SFilterEntry*>(value);
            const SFilter& f = m_aCategories.at(size_t(ask->m_nCategory)).filters.at(size_t(ask->m_nFilter));
            ask->m_csName = gCString(f.name.c_str());
            ask->m_nFilterID = f.id;
            ask->m_fHidden = f.hidden;
            return 0;
        }
        case msgApplyFilter:
            // The answer is given through the record's id field. The -1 that m_nLast starts with
            // stands for no filter applied yet.
            reinterpret_cast<BackbonePayload::CPluginFilterStartInfo*>(value)->m_nFilterID = m_nLast;
            return 0;
        default:
            return 0;
        }
    }
    std::vector<SCategory> m_aCategories;
    int32_t m_nLast = -1;
};

class CMenuApp : public CTestApp
{
public:
    // Both pointers are handed to the app, and the fixture deletes neither of them. It keeps its
    // own backbone pointer only to set up data.
    void Adopt(CVTLBackbone* backbone, CRecordingUI* ui)
    {
        m_pBackbone = backbone;
        m_pUIManager = ui;
    }
};

class CVTLAppMenusTest : public CVTLAppTest
{
protected:
    void SetUp() override
    {
        CVTLAppTest::SetUp();
        m_pApp = std::make_unique<CMenuApp>();
        ASSERT_EQ(m_pApp->InitResFile(), 0);
        m_pBackbone = new CVTLBackbone;
        auto* ui = new CRecordingUI;
        // Command texts come from this table, so the expected separator, clear and redo entries
        // below must match it word for word.
        ui->m_aCommandNames = {{CVTLApp::kSeparatorTextID, u"-"},
                               {CVTLApp::kClearRecentFilesID, u"Clear Recent File list"},
                               {CVTLApp::kRedoLastFilterID, u"Redo Last Filter"}};
        m_pApp->Adopt(m_pBackbone, ui);
        gCCmdTarget::SetBackboneModule(m_pBackbone);
    }
    void TearDown() override
    {
        // The app goes before the base fixture takes down what it set up, the reverse of the order
        // in SetUp.
        m_pApp.reset();
        CVTLAppTest::TearDown();
    }
    struct SEntry
    {
        std::string text;
        int32_t id;
        bool operator==(const SEntry&) const = default;
    };
    static std::vector<SEntry> Entries(const CTextList& list)
    {
        std::vector<SEntry> entries;
        for (long k = 0; k < list.GetCount(); ++k)
            entries.push_back({Utf8(list.GetTextByIndex(k)), list.ID(k)});
        return entries;
    }
    // A sub-list is found by its resource name: string 280,0, an underscore and the category. The
    // result is null if no list has that name, so tests check it before use.
    CTextList* SubList(const char16_t* category)
    {
        const gCString name = m_pApp->GetStringTable()->GetString(280, 0) + gCString(u"_") + gCString(category);
        return dynamic_cast<CTextList*>(m_pApp->FindResourceByName(eResourcePoolLists, name));
    }

    std::unique_ptr<CMenuApp> m_pApp;
    CVTLBackbone* m_pBackbone = nullptr;
};
} // namespace

TEST_F(CVTLAppMenusTest, RecentFilesAreListedByNameWithTheirIndexInTheIdThenTheSeparatorAndTheClearCommand)
{
    CTextList list;
    // With no recent files the clear command still stands alone, without a separator. The result
    // is 0 although the list has one entry, so it does not count entries.
    EXPECT_EQ(m_pApp->PopulateMRUList(&list), 0);
    EXPECT_EQ(Entries(list), (std::vector<SEntry>{{"Clear Recent File list", CVTLApp::kClearRecentFilesID}}));

    // The third name is nothing but white space and gets no entry, yet it keeps its place: the ids
    // run 268, 269, 271. The result 4 includes it. The leading space of " Pier .ptg" is trimmed
    // and the inner one stays.
    for (const char16_t* path : {u"/home/a/Boats.ptg", u"/home/a/ Pier .ptg", u"/home/a/\t \r\n", u"/home/a/Sky.png"})
        ASSERT_EQ(m_pBackbone->m_aRecentFiles.Add(gCString(path)), 0);
    // The list filled above is used again, and its old clear entry must not show up twice: filling
    // starts by emptying the list.
    EXPECT_EQ(m_pApp->PopulateMRUList(&list), 4);
    EXPECT_EQ(Entries(list), (std::vector<SEntry>{{"Boats.ptg", 268},
                                                  {"Pier .ptg", 269},
                                                  {"Sky.png", 271},
                                                  {"-", CVTLApp::kSeparatorID},
                                                  {"Clear Recent File list", CVTLApp::kClearRecentFilesID}}));
    EXPECT_EQ(m_pApp->PopulateMRUList(nullptr), 0);
}

TEST_F(CVTLAppMenusTest, EveryRecentFileIdTheListGivesOutLeadsBackToItsFile)
{
    m_pBackbone->m_aRecentFiles.RemoveAll();
    for (int k = 0; k < 12; ++k)
        ASSERT_EQ(m_pBackbone->m_aRecentFiles.Add(gCString(u"/p/f") + gCString(u"x") + long(k)), 0);
    CTextList list;
    ASSERT_EQ(m_pApp->PopulateMRUList(&list), 12);
    for (long k = 0; k < 12; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(CVTLApp::RecentFileIndexOfID(list.ID(k), 12), k);
    }
    // Twelve files take the ids 268 to 279, so 267 and 280 are the nearest ids outside on either
    // side. Both must give -1, as must the separator's id.
    EXPECT_EQ(CVTLApp::RecentFileIndexOfID(267, 12), -1);
    EXPECT_EQ(CVTLApp::RecentFileIndexOfID(280, 12), -1);
    EXPECT_EQ(CVTLApp::RecentFileIndexOfID(CVTLApp::kSeparatorID, 12), -1);
}

TEST_F(CVTLAppMenusTest, FilterCategoriesBecomeSubMenusOfTheirShownFiltersWithCleanedNames)
{
    CTextList list;
    // Before a filter host is set the list stays wholly empty, without even the redo command.
    EXPECT_EQ(m_pApp->PopulatePluginList(&list), 0);
    EXPECT_EQ(list.GetCount(), 0);

    auto* host = new CFakeFilterHost;
    // Each category covers one case: a shown filter beside a hidden one, only hidden filters, a
    // category without a name, and a filter without a name.
    host->m_aCategories = {{u"Blur", {{u"Soft>Wide*Star+", 501, 0}, {u"Hidden one", 502, 1}}},
                           {u"Secret", {{u"A", 601, 1}, {u"B", 602, 1}}},
                           {u"", {{u"Nameless", 701, 0}}},
                           {u"Sharpen", {{u"", 801, 0}, {u"Edge", 802, 0}}}};
    // The backbone's smart pointer owns the host from here on. The raw pointer stays in use only
    // to change the last filter between builds.
    m_pBackbone->m_pFilterPluginManager.reset(host);
    const std::string prefix = Utf8(m_pApp->GetStringTable()->GetString(280, 0)) + "_";
    // The second round fills the same list and sub-lists again, so entries left over from the
    // first would show as doubles.
    for (int build = 0; build < 2; ++build)
    {
        SCOPED_TRACE(build);
        host->m_nLast = build == 0 ? -1 : 501;
        EXPECT_EQ(m_pApp->PopulatePluginList(&list), 4);
        const std::string redo = build == 0 ? "Redo Last Filter" : "Redo Last Filter:  Soft>Wide*Star+";
        // An id is the category's index plus one, counted over skipped categories too: Blur at
        // index 0 gets 1 and Sharpen at index 3 gets 4. The text after ">" names the sub-list to
        // open.
        EXPECT_EQ(Entries(list), (std::vector<SEntry>{{"Blur>" + prefix + "Blur", 1},
                                                      {"Sharpen>" + prefix + "Sharpen", 4},
                                                      {"-", CVTLApp::kSeparatorTextID},
                                                      {redo, CVTLApp::kRedoLastFilterID}}));
        ASSERT_NE(SubList(u"Blur"), nullptr);
        // In a sub-list ">" becomes a space, "*" an "o" and "+" a "-", while the redo line above
        // keeps the raw name. Filter 502 is hidden and left out.
        EXPECT_EQ(Entries(*SubList(u"Blur")), (std::vector<SEntry>{{"Soft WideoStar-", 501}}));
        EXPECT_EQ(SubList(u"Blur")->GetResourceID(), int32_t(CVTLApp::kFilterListFirstID));
        // A category with only hidden filters still gets its sub-list, but an empty one, and the
        // main list has no entry for it.
        ASSERT_NE(SubList(u"Secret"), nullptr);
        EXPECT_EQ(SubList(u"Secret")->GetCount(), 0);
        EXPECT_EQ(Entries(*SubList(u"Sharpen")), (std::vector<SEntry>{{"Edge", 802}}));
    }
}

TEST_F(CVTLAppMenusTest, TheFilterHostsStartFillsThePluginMenuFromItsCategories)
{
    // The menu manager as the menus reach it: the plug-in list it is asked
    // for is loaded and handed to the application to fill.
    struct CListingMenus : CFakeMenuManager
    {
        CTextList* MenuList(long menuID) override
        {
            m_aAsked.push_back(menuID);
            // Noted at the moment the list is asked for, because a check after the start could not
            // tell whether the host was set up before or after the menu was filled.
            m_fHostSetUp = m_pHost && m_pHost->m_nSetups == 1;
            (void)m_pApp->PopulatePluginList(&m_List);
            return &m_List;
        }
        struct CCountingHost : CFakeFilterHost
        {
            long SetupManager() override { return ++m_nSetups, 0; }
            int m_nSetups = 0;
        };
        CMenuApp* m_pApp = nullptr;
        CCountingHost* m_pHost = nullptr;
        std::vector<long> m_aAsked;
        bool m_fHostSetUp = false;
        CTextList m_List;
    };
    // The maker below is a plain function pointer, so its lambda can capture nothing and reaches
    // the local menus through this static.
    static CListingMenus* s_pMenus = nullptr;
    CListingMenus menus;
    menus.m_pApp = m_pApp.get();
    s_pMenus = &menus;
    m_pApp->m_pUIManager->m_pMenuManager = &menus;
    // The makers are shared by every backbone, so the old one is kept and put back at the end.
    auto* const before = CVTLBackbone::m_sMakers.m_pfnFilterPluginManager;
    CVTLBackbone::m_sMakers.m_pfnFilterPluginManager = []() -> CPSFilterPluginManagerFace* {
        auto* host = new CListingMenus::CCountingHost;
        host->m_aCategories = {{u"Tests", {{u"Invert", 0x17000001, 0}}}};
        s_pMenus->m_pHost = host;
        return host;
    };

    EXPECT_EQ(m_pBackbone->ProcessData(msgSetupPrinting, nullptr, 0, 1), 0);
    EXPECT_EQ(menus.m_aAsked, std::vector<long>{100012});
    EXPECT_TRUE(menus.m_fHostSetUp) << "the list is filled once the host has scanned";
    const std::string prefix = Utf8(m_pApp->GetStringTable()->GetString(280, 0)) + "_";
    EXPECT_EQ(Entries(menus.m_List), (std::vector<SEntry>{{"Tests>" + prefix + "Tests", 1},
                                                          {"-", CVTLApp::kSeparatorTextID},
                                                          {"Redo Last Filter", CVTLApp::kRedoLastFilterID}}));
    // A second start-up request finds the host made and leaves the menu.
    EXPECT_EQ(m_pBackbone->ProcessData(msgSetupPrinting, nullptr, 0, 1), 0);
    EXPECT_EQ(menus.m_aAsked.size(), 1u);

    // These pointers lead to a local object and must be cleared before it goes. The checks above
    // are EXPECTs, so a failed one still gets here; an ASSERT would skip this.
    m_pApp->m_pUIManager->m_pMenuManager = nullptr;
    CVTLBackbone::m_sMakers.m_pfnFilterPluginManager = before;
    s_pMenus = nullptr;
}

TEST_F(CVTLAppMenusTest, NamesSortWithoutExtensionOrCaseAndNullsFirst)
{
    gCFRef a, b, c;
    ASSERT_EQ(a.SetReference(gCString(u"/x/Pond.ptg")), 0);
    ASSERT_EQ(b.SetReference(gCString(u"/y/pond.PNG")), 0);
    ASSERT_EQ(c.SetReference(gCString(u"/y/Quay.ptg")), 0);
    const gCFRef* pa = &a;
    const gCFRef* pb = &b;
    const gCFRef* pc = &c;
    const gCFRef* none = nullptr;
    // The sort procedure gets the addresses of array elements that are themselves pointers, hence
    // the double indirection. Pond.ptg and pond.PNG in different folders count as equal: folder,
    // extension and case play no part.
    EXPECT_EQ(CVTLApp::FileAlphaSortProc(&pa, &pb, 0), 0);
    EXPECT_LT(CVTLApp::FileAlphaSortProc(&pa, &pc, 0), 0);
    EXPECT_GT(CVTLApp::FileAlphaSortProc(&pc, &pa, 0), 0);
    EXPECT_EQ(CVTLApp::FileAlphaSortProc(&none, &none, 0), 0);
    EXPECT_EQ(CVTLApp::FileAlphaSortProc(&none, &pa, 0), -1);
    EXPECT_EQ(CVTLApp::FileAlphaSortProc(&pa, &none, 0), 1);
}
