#pragma once
// What the collection tests share: a copy of the fixture tree (an installed
// root and a user root, both named "Things", with folders whose names differ
// only in case), an application with the texts the collections look up, an
// owner that keeps its collection's block in the preferences, and the
// validity test of the owners to come: files ending ".x" or ".y".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CExecutableRootsService.h"
#include "CFakeUIManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIBaseObject.h"
#include "CRecordingModule.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "QtTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

namespace collectiontest
{
namespace fs = std::filesystem;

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

// The validity test of the owners to come: a file is a resource of the test
// kind when its name ends ".x" or ".y".
inline long g_nValidityCalls = 0;
inline long ValidTestFile(gCFile* file, CQK3ResourceCategory*)
{
    ++g_nValidityCalls;
    const std::string name = file ? Utf8(file->GetFileName()) : std::string();
    return name.ends_with(".x") || name.ends_with(".y") ? 1 : 0;
}

// The application: the texts the collections look up, and the errors it
// was asked to show.
class CCollectionApp : public CVTLApp
{
public:
    CCollectionApp()
    {
        (void)m_Strings.AddEntry(CQK3ResourceCollection::kFavouritesTitle, gCString(u"Favourites"),
                                 gCString(u"FavouritesTitle"));
        (void)m_Strings.AddEntry(CQK3ResourceCollection::kNameTakenText,
                                 gCString(u"That name is taken.@Choose another."), gCString(u"NameTakenText"));
        (void)m_Strings.AddEntry(CQK3ResourceCollection::kReadFailedText, gCString(u"The saved settings could not be read."),
                                 gCString(u"SettingsReadFailed"));
        m_pStringTable = &m_Strings;
    }
    ~CCollectionApp() override { m_pStringTable = nullptr; }
    long ShowErrorMessage(long code, gCString) override
    {
        m_aErrors.push_back(code);
        return 0;
    }
    gCStringTable m_Strings;
    std::vector<long> m_aErrors;
};

// An owner as the managers to come are: it writes its collection's block
// when the UI manager writes the preferences.
class CTestOwner : public CQK3UIBaseObject
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id == msgWritePersistentData && m_pCollection)
            (void)m_pCollection->WritePersistencyData(reinterpret_cast<gCStream*>(static_cast<intptr_t>(value)));
        return 0;
    }
    CQK3ResourceCollection* m_pCollection = nullptr;
};

// A fresh copy of the fixture tree for each test, the test's own home, and
// a recording UI manager as the UI module.
class CCollectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_nValidityCalls = 0;
        fs::copy(fs::path(PIGMORA_TEST_DATA) / "collections", m_Temp.Root(), fs::copy_options::recursive);
        fs::create_directories(m_Temp.Root() + "/app");
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Temp.Root() + "/"));
    }

    std::string Installed(const std::string& name = "") const { return m_Temp.Root() + "/installed/Things/" + name; }
    std::string User(const std::string& name = "") const { return m_Temp.Root() + "/user/Things/" + name; }
    static gCFolderRef Folder(const std::string& path)
    {
        gCFolderRef folder;
        EXPECT_EQ(folder.SetReference(CTempFolder::Text(path)), 0);
        return folder;
    }
    static gCFRef File(const std::string& path) { return gCFRef(CTempFolder::Text(path)); }
    static void Touch(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "test resource\n";
    }

    // A collection of the fixture's two roots with the test's validity
    // test, set up as an owner sets it up (no scan yet, no saved block).
    std::unique_ptr<CQK3ResourceCollection> MakeCollection(bool validity = true, long persistencyID = -1)
    {
        auto collection = std::make_unique<CQK3ResourceCollection>();
        if (validity)
            collection->SetValidityProc(&ValidTestFile);
        const gCFolderRef app = Folder(Installed());
        const gCFolderRef user = Folder(User());
        EXPECT_EQ(collection->SetupCollection(0, &m_Owner, &app, &user, 0, persistencyID), 0);
        return collection;
    }

    // The names of the category's objects with their roots, in list order:
    // "installed:Sunset.x".
    static std::vector<std::string> Objects(CQK3ResourceCategory& category)
    {
        std::vector<std::string> names;
        for (long k = 0; k < category.ObjectCount(); ++k)
        {
            const std::string path = Utf8(category.ObjectFileByIndex(k)->Reference());
            const std::string root = path.find("/installed/") != std::string::npos ? "installed:" : "user:";
            names.push_back(root + fs::path(path).filename().string());
        }
        return names;
    }

    CTempFolder m_Temp;
    CEnv m_Home{"HOME", m_Temp.Root() + "/home"};
    CEnv m_Config{"XDG_CONFIG_HOME", m_Temp.Root() + "/config"};
    CEnv m_Data{"XDG_DATA_HOME", m_Temp.Root() + "/data"};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CCollectionApp m_App;
    CFakeUIManager m_UI;
    CScopedUIModule m_UIModule{&m_UI};
    CTestOwner m_Owner;
};
} // namespace collectiontest
