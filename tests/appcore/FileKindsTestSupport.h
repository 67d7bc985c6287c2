#pragma once
// The file kinds on folders of the test's own: HOME, the XDG folders and the
// application root in a fresh temporary folder, Pictures there, and string
// tables of the test's own texts, so every path a kind gives is known.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CExecutableRootsService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessLauncherService.h"
#include "CLauncherService.h"
#include "CNativePath.h"
#include "CQK3FileLocationManager.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CVTLAppTestSupport.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

namespace filekindstest
{
namespace fs = std::filesystem;
using M = CQK3FileLocationManager;

using appcoretest::Text;
using appcoretest::Utf8;

// The texts the kinds read, each one distinct so that a path tells which
// text made it.
inline const std::vector<std::pair<uint32_t, const char16_t*>>& FixtureTexts()
{
    static const std::vector<std::pair<uint32_t, const char16_t*>> texts = {
        // The product's folder in Documents, the resource root, scripts.
        {225, u"Prod|unused"},
        {284, u"Res"},
        {293, u"Scr:Ipts|unused"},
        // Shipped folder | the user's sub-folder.
        {220, u"Ship:Pick|Pick"},
        {221, u"Ship:Canvas|Canvas"},
        {223, u"Ship:Grain|Grain"},
        {226, u"Ship:Size|Size"},
        {227, u"Ship:Swatch|Swatch"},
        {228, u"Ship:Keys|Keys"},
        {231, u"Ship:Sten|Sten"},
        {233, u"Ship:Stick|Stick"},
        {234, u"Ship:Tool|Tool"},
        {286, u"Ship:Plug|Plug"},
        {288, u"Ship:Rcpt|Rcpt"},
        {150156, u"Ship:Grad|Grad"},
        {150161, u"Ship:Box|Box"},
        {150165, u"Ship:Pat|Pat"},
        {150169, u"Ship:Sty|Sty"},
        // Default names and extensions.
        {0xB2D06012, u"Untitled|unused"},
        {210, u".ptg|unused"},
        {0xB2D06013, u"PK"},
        {216, u".pk"},
        {0xB2D06014, u"CP"},
        {213, u".cp"},
        {0xB2D06015, u"SW"},
        {211, u".sw"},
        {0xB2D06016, u"ST"},
        {217, u".st"},
        {0xB2D06017, u"SZ"},
        {214, u".sz"},
        {0xB2D06018, u"PG"},
        {215, u".pg"},
        {0xB2D0601A, u"KY"},
        {218, u".ky"},
        {0xB2D05FEF, u"SS"},
        {212, u".ss"},
        // Type names of a few kinds' own formats.
        {0xB2D0600A, u"Painting Type"},
        {0xB2D0605C, u"Script Type"},
        {292, u".scr"},
        {0xB2D060A2, u"Gradient A"},
        {150154, u".ga"},
        {0xB2D060A3, u"Gradient B"},
        {150155, u".gb"},
        // The browse failure.
        {0xB2D05EE9, u"No folder to show"},
    };
    return texts;
}

class CFileKindsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = m_Temp.Root();
        for (auto& [name, before, had, folder] : m_aVariables)
        {
            const char* value = std::getenv(name);
            had = value != nullptr;
            before = value ? value : "";
            setenv(name, (m_Root + "/" + folder).c_str(), 1);
        }
        fs::create_directories(Home() + "/Pictures");
        fs::create_directories(m_Root + "/app");
        m_Roots.SetApplicationRoot(Text(m_Root + "/app/"));
        m_Roots.SetSupportRoot(Text(m_Root + "/"));
        for (const auto& [id, text] : FixtureTexts())
            ASSERT_EQ(m_Strings.AddEntry(id, gCString(text), gCString()), 0);
        m_App.SetStringTable(&m_Strings);
    }
    void TearDown() override
    {
        m_App.SetStringTable(nullptr);
        for (const auto& [name, before, had, folder] : m_aVariables)
            if (had)
                setenv(name, before.c_str(), 1);
            else
                unsetenv(name);
    }

    std::string Home() const { return m_Root + "/home"; }
    std::string Documents() const { return Home() + "/Documents"; }
    // A folder's path with the test's folders written short: "H/" the home
    // folder, "A/" the application root; the folder's own path otherwise.
    std::string Short(const gCFolderRef& folder) const
    {
        std::string path = Utf8(folder.Reference());
        for (const auto& [full, mark] : {std::pair{Home() + "/", "H/"}, std::pair{m_Root + "/app/", "A/"}})
            if (path.compare(0, full.size(), full) == 0)
                return mark + path.substr(full.size());
        return path;
    }
    static bool IsFolder(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    void SetText(uint32_t id, const char16_t* text)
    {
        ASSERT_EQ(m_Strings.ChangeEntry(id, gCString(text)), 0);
    }

    CTempFolder m_Temp;
    std::string m_Root;
    // The variable, its value before, whether it had one, the test's folder.
    std::tuple<const char*, std::string, bool, const char*> m_aVariables[3] = {
        {"HOME", "", false, "home"}, {"XDG_CONFIG_HOME", "", false, "config"}, {"XDG_DATA_HOME", "", false, "data"}};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CHeadlessLauncherService m_Launcher;
    CScopedService<CLauncherService> m_InstallLauncher{&m_Launcher};
    gCStringTable m_Strings;
    CAppDouble m_App;
};
} // namespace filekindstest
