/*
 * Tests how the plug-in manager finds filters on disk, lists them, remembers extra folders and
 * starts a run. Small bundles are written into a scratch tree, and the scan groups what it finds
 * by category in the order it meets them. Most requests go through ProcessData, where an id picks
 * the request, the value carries an address or index, and the last argument is 0 for a get and 1
 * for a set. The run tests register an entry function with a headless module loader and relay the
 * manager's requests to a layer fixture, so the number of calls into the plug-in shows which
 * stages ran.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackbonePayload.h"
#include "CHeadlessModuleLoaderService.h"
#include "CPSFilter.h"
#include "CPSFilterPluginManager.h"
#include "CPluginFilterStartInfo.h"
#include "CTempFolder.h"
#include "PiPLWriter.h"
#include "PluginTestSupport.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace
{
namespace fs = std::filesystem;

// Global because the plug-in entry is a plain function with no place for a test's own pointer. The
// run fixture sets it back to 0.
int g_nPluginMgrCalls = 0;
void PluginMgrCountingEntry(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result)
{
    ++g_nPluginMgrCalls;
    // Empty rectangles mean there is no image area to work on, so the run goes from start to
    // finish with no continue calls between them.
    if (selector == filterSelectorStart)
        r->inRect = r->outRect = Rect16{};
    *result = 0;
}

// A bundle "<name>.plugin" at the path below the scratch root; its real path.
std::string PluginMgrBundle(const CTempFolder& temp, const std::string& where, const std::string& name,
                            const std::string& category)
{
    const std::string dir = temp.Native(where) + "/" + name + ".plugin";
    fs::create_directories(dir);
    // The entry name in the list has to match the symbol that the run fixture registers with the
    // loader.
    const std::vector<unsigned char> list = PiPLWriter::Filter(name, category, "PluginMain");
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before a scan can read it.
    std::ofstream(dir + "/PiPL.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(list.data()), std::streamsize(list.size()));
    // The manager keeps resolved paths, so one that still ran through a link could not be compared
    // with its own.
    return fs::canonical(dir).string();
}

// Plug-in folders in a scratch tree: the application's and the user's.
class PluginManagerTest : public ::testing::Test
{
protected:
    // The folders are made before the manager is pointed at them. The checks are EXPECT because a
    // constructor cannot use ASSERT, which returns from the function.
    PluginManagerTest()
    {
        fs::create_directories(m_Temp.Native("app"));
        fs::create_directories(m_Temp.Native("user"));
        EXPECT_EQ(m_Manager.m_AppFolder.SetReference(m_Temp.Path("app")), 0);
        EXPECT_EQ(m_Manager.m_UserFolder.SetReference(m_Temp.Path("user")), 0);
    }
    std::string Bundle(const std::string& where, const std::string& name, const std::string& category)
    {
        return PluginMgrBundle(m_Temp, where, name, category);
    }
    // Gives "category/filter" in the manager's own order, so comparing the result checks the order
    // as well.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> all;
        for (const auto& c : m_Manager.m_aCategories)
            for (const auto& f : c->m_aFilters)
                all.push_back(std::string(c->m_csName.Ascii().c_str()) + "/" + f->m_csName.Ascii().c_str());
        return all;
    }
    // Also points the manager at the file. Binary mode keeps line ends and byte order marks
    // exactly as the test wrote them.
    std::string WriteList(const std::string& text)
    {
        const std::string path = m_Temp.Native("IncompatibleFilterList.txt");
        std::ofstream(path, std::ios::binary) << text;
        m_Manager.m_csIncompatibleList = m_Temp.Path("IncompatibleFilterList.txt");
        return path;
    }

    // Declared first, so the application object exists before the manager is made and is still
    // there when it is destroyed.
    CProgressCountingApp m_App;
    CTempFolder m_Temp;
    CPSFilterPluginManager m_Manager;
};

TEST_F(PluginManagerTest, WithoutExtraFoldersTheApplicationAndUserFoldersAreScanned)
{
    Bundle("app", "Emboss", "Stylize");
    Bundle("user/Mine", "Ripple", "Distort");
    ASSERT_EQ(m_Manager.ScanDirectories(), 0);
    // Each folder to scan counts for 100 steps; one extra folder makes this 300 in the next test.
    EXPECT_EQ(m_Manager.m_nProgressTotal, 200);
    // The application's folder comes before the user's, and a bundle one folder further down is
    // found too.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Stylize/Emboss", "Distort/Ripple"}));
    EXPECT_EQ(m_Manager.m_fScanned, 1);
    // A rescan keeps what is known and adds nothing twice.
    ASSERT_EQ(m_Manager.ProcessData(0xFF0010D2, nullptr, 0, 1), 0);
    EXPECT_EQ(m_Manager.m_aDLLs.size(), 2u);
}

TEST_F(PluginManagerTest, ABundleReachedTwiceIsRegisteredOnce)
{
    const std::string real = Bundle("app", "Emboss", "Stylize");
    // One bundle can now be reached in three ways: directly, through this link, and through the
    // application folder added again as an extra one. Resolved to its real path it is the same
    // each time, so one entry is left.
    fs::create_directory_symlink(real, m_Temp.Native("user") + "/Linked.plugin");
    gCFolderRef again;
    ASSERT_EQ(again.SetReference(m_Temp.Path("app")), 0);
    ASSERT_EQ(m_Manager.ProcessData(0xFF0010D0, nullptr, int64_t(reinterpret_cast<intptr_t>(&again)), 1), 0);
    ASSERT_EQ(m_Manager.ScanDirectories(), 0);
    EXPECT_EQ(m_Manager.m_nProgressTotal, 300);
    ASSERT_EQ(m_Manager.m_aDLLs.size(), 1u);
    EXPECT_EQ(std::string(m_Manager.GetDLLBundlePath(0).Ascii().c_str()), real);
}

TEST_F(PluginManagerTest, AngleBracketCategoriesAreShownSquareAndShared)
{
    Bundle("app", "Soften", "<Blur>");
    Bundle("user", "Smear", "<Blur>");
    ASSERT_EQ(m_Manager.ScanDirectories(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"[Blur]/Soften", "[Blur]/Smear"}));
    int32_t count = 0;
    ASSERT_EQ(m_Manager.ProcessData(0xFF0010D3, nullptr, int64_t(reinterpret_cast<intptr_t>(&count)), 0), 0);
    // Both bundles name the same category, so the second joins the one made for the first.
    EXPECT_EQ(count, 1);
    BackbonePayload::SFilterCategory category;
    ASSERT_EQ(m_Manager.ProcessData(0xFF0010D4, nullptr, BackbonePayload::AsValue(&category), 0), 0);
    EXPECT_EQ(category.m_csName, gCString(u"[Blur]"));
    EXPECT_EQ(category.m_nFilterCount, 2);
    BackbonePayload::SFilterEntry entry;
    // Filters are numbered from 0 within their category, so 1 is the second one, found in the
    // user's folder.
    entry.m_nFilter = 1;
    ASSERT_EQ(m_Manager.ProcessData(0xFF0010D5, nullptr, BackbonePayload::AsValue(&entry), 0), 0);
    EXPECT_EQ(entry.m_csName, gCString(u"Smear"));
    // The id given out is the one the manager stores for the filter, and it is what a run is
    // started with.
    EXPECT_EQ(entry.m_nFilterID, m_Manager.m_aCategories[0]->m_aFilters[1]->m_nID);
    EXPECT_EQ(entry.m_fHidden, 0);
}

// A line counts when it has exactly three fields and the first names this system. Spaces around a
// field and letter case do not matter, the last line needs no line end, and a leading byte order
// mark is skipped. An empty category matches nothing.
TEST_F(PluginManagerTest, TheIncompatibleListMarksOnlyThisSystemsWholeLines)
{
    Bundle("app", "Paint Daubs", "Artistic");
    Bundle("app", "Emboss", "Stylize");
    Bundle("app", "Ripple", "Distort");
    struct
    {
        const char* list;
        std::vector<int> marked; // Emboss, Paint Daubs, Ripple (in the folder's order)
    } const table[] = {
        {"LINUX|Artistic|Paint Daubs\n", {0, 1, 0}},
        {"  linux | ARTISTIC |paint daubs \r\n", {0, 1, 0}},
        {"WIN|Artistic|Paint Daubs\nMACOSX|Stylize|Emboss\n", {0, 0, 0}},
        {"LINUX|Artistic\nLINUX|Artistic|Paint Daubs|More\n", {0, 0, 0}},
        {"//LINUX|Artistic|Paint Daubs\n// a comment\n", {0, 0, 0}},
        {"LINUX||Paint Daubs\nLINUX|Distort|Ripple", {0, 0, 1}},
        {"\xEF\xBB\xBFLINUX|Stylize|Emboss", {1, 0, 0}},
    };
    for (const auto& row : table)
    {
        WriteList(row.list);
        // Each scan works the marks out afresh, so a mark set by one row must be gone again in the
        // next.
        ASSERT_EQ(m_Manager.ScanDirectories(), 0);
        std::vector<int> marked;
        for (const auto& c : m_Manager.m_aCategories)
            for (const auto& f : c->m_aFilters)
                marked.push_back(f->m_fIncompatible);
        EXPECT_EQ(marked, row.marked) << row.list;
    }
    // UTF-16, either byte order.
    for (bool little : {true, false})
    {
        // Plain ASCII, so each character becomes two bytes just by adding a zero. The braces build
        // a string of two characters, which keeps the zero byte instead of ending there.
        const std::string text = "LINUX|Distort|Ripple";
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : text)
            bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
        WriteList(bytes);
        ASSERT_EQ(m_Manager.ScanDirectories(), 0);
        EXPECT_EQ(m_Manager.m_aCategories[2]->m_aFilters[0]->m_fIncompatible, 1) << little;
    }
    // A list that cannot be found is no error: the scan succeeds and the marks of the last list
    // are cleared.
    m_Manager.m_csIncompatibleList = m_Temp.Path("missing.txt");
    ASSERT_EQ(m_Manager.ScanDirectories(), 0);
    for (const auto& c : m_Manager.m_aCategories)
        EXPECT_EQ(c->m_aFilters[0]->m_fIncompatible, 0);
}

TEST_F(PluginManagerTest, TheWalkStopsBelowItsDepthAndSurvivesLoops)
{
    // The scanned folder is level 0. A bundle in the ninth folder below it is still found, one in
    // the tenth is not.
    std::string nine = "app", ten;
    for (int level = 1; level <= 9; ++level)
        nine += "/L" + std::to_string(level);
    ten = nine + "/L10";
    Bundle(nine, "Deep", "Nine");
    Bundle(ten, "Deeper", "Ten");
    // Links to plain folders are not followed: one to the folder above
    // would loop, one to '/' would walk the whole machine.
    fs::create_directory_symlink(m_Temp.Native("app"), m_Temp.Native("app/L1/Up"));
    fs::create_directory_symlink("/", m_Temp.Native("user/Root"));
    // Lies outside both scanned folders, so only the link made next could lead to it. A link to a
    // bundle itself is followed, as the test for double registration relies on.
    Bundle("elsewhere", "Outside", "Linked");
    fs::create_directory_symlink(m_Temp.Native("elsewhere"), m_Temp.Native("user/Elsewhere"));
    ASSERT_EQ(m_Manager.ScanDirectories(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Nine/Deep"}));
}

TEST_F(PluginManagerTest, FolderRequestsOfThePreferencesPage)
{
    const auto address = [](auto* p) { return int64_t(reinterpret_cast<intptr_t>(p)); };
    for (const char* name : {"one", "two", "three"})
    {
        fs::create_directories(m_Temp.Native(name));
        gCFolderRef folder;
        ASSERT_EQ(folder.SetReference(m_Temp.Path(name)), 0);
        ASSERT_EQ(m_Manager.ProcessData(0xFF0010D0, nullptr, address(&folder), 1), 0);
    }
    int32_t count = 0;
    ASSERT_EQ(m_Manager.ProcessData(0xFF0010CE, nullptr, address(&count), 0), 0);
    EXPECT_EQ(count, 3);
    // Passed by address, so the index has to stay in front of the folder for the manager to read
    // one and fill the other.
    struct
    {
        long index;
        gCFolderRef folder;
    } at{1, {}};
    ASSERT_EQ(m_Manager.ProcessData(0xFF0010CF, nullptr, address(&at), 0), 0);
    EXPECT_EQ(at.folder.Reference(), m_Manager.m_aFolders[1].Reference());
    // Three folders have the indexes 0 to 2, so 3 is one past the end. A bad index and a null
    // address both answer 6, for reading and for removing.
    at.index = 3;
    EXPECT_EQ(m_Manager.ProcessData(0xFF0010CF, nullptr, address(&at), 0), 6);
    EXPECT_EQ(m_Manager.ProcessData(0xFF0010CF, nullptr, 0, 0), 6);
    EXPECT_EQ(m_Manager.ProcessData(0xFF0010D1, nullptr, 3, 1), 6);
    // Removing the first folder moves the others down: "two" is now 0 and "three" is 1.
    ASSERT_EQ(m_Manager.ProcessData(0xFF0010D1, nullptr, 0, 1), 0);
    EXPECT_EQ(m_Manager.m_aFolders.size(), 2u);

    // The record carries the extra folders, trimmed on reading.
    gCMemFile out;
    ASSERT_EQ(m_Manager.ProcessData(msgWritePersistentData, nullptr, address(&out), 1), 0);
    ASSERT_GT(out.GetFilePos(), 12);
    ASSERT_EQ(out.Rewind(), 0);
    int32_t tag = 0;
    int64_t size = 0;
    // Reading the header leaves the file at the start of the record's body, which is where
    // ReadPersistencyData expects it.
    ASSERT_EQ(gCPersistencyUtils::ReadPersistencyHeader(&out, tag, size), 0);
    EXPECT_EQ(uint32_t(tag), CPSFilterPluginManager::kFoldersRecord);
    CPSFilterPluginManager reader;
    reader.ReadPersistencyData(&out, size);
    ASSERT_EQ(reader.m_aFolders.size(), 2u);
    EXPECT_EQ(reader.m_aFolders[1].Reference(), m_Manager.m_aFolders[1].Reference());

    // A body written by hand: a count of one, then a path with blanks before it and a line end
    // after it.
    gCMemFile padded;
    ASSERT_EQ(padded.WriteInt32(1), 0);
    ASSERT_EQ(padded.WriteString(gCString(u" \t") + m_Temp.Path("one") + u"\r\n", 0), 0);
    ASSERT_EQ(padded.Rewind(), 0);
    CPSFilterPluginManager trimmed;
    trimmed.ReadPersistencyData(&padded, 100);
    ASSERT_EQ(trimmed.m_aFolders.size(), 1u);
    gCFolderRef one;
    ASSERT_EQ(one.SetReference(m_Temp.Path("one")), 0);
    EXPECT_STREQ(trimmed.m_aFolders[0].Reference().Ascii().c_str(), one.Reference().Ascii().c_str());

    // An index of −1 removes all the extra folders at once.
    ASSERT_EQ(m_Manager.ProcessData(0xFF0010D1, nullptr, -1, 1), 0);
    EXPECT_TRUE(m_Manager.m_aFolders.empty());
    gCMemFile none;
    ASSERT_EQ(m_Manager.WritePersistencyData(&none), 0);
    EXPECT_EQ(none.GetFilePos(), 0) << "no record without an extra folder";
}

// The order is the reverse of the usual one: the greater string comes first, so "AC" against "AB"
// gives −1. When one string begins the other, the result is the code of the first extra character,
// negative if the first string is the longer. Against an empty string it is just 1 or −1.
TEST(PluginManagerOrder, TheListsCompareProcedure)
{
    struct
    {
        const char16_t* a;
        const char16_t* b;
        long result;
    } const table[] = {
        {u"", u"", 0}, {u"A", u"", -1}, {u"", u"A", 1}, {u"AB", u"AB", 0}, {u"AB", u"AC", 1}, {u"AC", u"AB", -1},
        {u"AB", u"A", -long(u'B')}, {u"A", u"AB", long(u'B')},
    };
    for (const auto& row : table)
        EXPECT_EQ(CPSFilterPluginManager::StringCompareProc(gCString(row.a), gCString(row.b), nullptr), row.result)
            << gCString(row.a).Ascii().c_str() << " / " << gCString(row.b).Ascii().c_str();
}

TEST_F(PluginManagerTest, AnEntryThatCannotBeMadeStopsTheScanWithFive)
{
    Bundle("app", "Emboss", "Stylize");
    Bundle("user", "Ripple", "Distort");
    // Makes the manager act as if an entry could not be allocated. The scan then ends with 5,
    // keeps no bundle and does not count as done.
    m_Manager.m_fFailAllocation = true;
    EXPECT_EQ(m_Manager.ScanDirectories(), 5);
    EXPECT_TRUE(m_Manager.m_aDLLs.empty());
    EXPECT_EQ(m_Manager.m_fScanned, 0);
}

// The host as the backbone relays it: a run's requests reach the layer
// side.
class CRelayingPluginManager : public CPSFilterPluginManager
{
public:
    // Holds only a reference, so the layer side must outlive this object.
    explicit CRelayingPluginManager(gCCmdTarget& layers) : m_Layers(layers) {}
    long GetBackboneData(uint32_t id, const void* data, int64_t value) override
    {
        return m_Layers.ProcessData(id, data, value, 0);
    }
    long SetBackboneData(uint32_t id, const void* data, int64_t value) override
    {
        // Noted before it is passed on, so a set that the layer side refuses is listed too.
        m_aSets.push_back(id);
        return m_Layers.ProcessData(id, data, value, 1);
    }
    std::vector<uint32_t> m_aSets;

private:
    gCCmdTarget& m_Layers;
};

class PluginManagerRunTest : public ::testing::Test, public PluginLayerFixture
{
protected:
    // The layer fixture is a base class, so the m_Manager it brings exists before m_Host binds to
    // it. The module is registered under the bundle's resolved path, the form in which the manager
    // stores bundles.
    PluginManagerRunTest() : PluginLayerFixture(6, 4, 1)
    {
        fs::create_directories(m_Temp.Native("user"));
        const std::string bundle = PluginMgrBundle(m_Temp, "app", "Counter", "Test");
        m_Loader.AddModule(bundle + "/plugin.so", {{"PluginMain", reinterpret_cast<void*>(&PluginMgrCountingEntry)}});
        EXPECT_EQ(m_Host.m_AppFolder.SetReference(m_Temp.Path("app")), 0);
        EXPECT_EQ(m_Host.m_UserFolder.SetReference(m_Temp.Path("user")), 0);
        EXPECT_EQ(m_Host.ScanDirectories(), 0);
        g_nPluginMgrCalls = 0;
        Paint(0);
    }
    long Run(int32_t id, int64_t layer = 0)
    {
        CPluginFilterStartInfo start;
        start.m_nLayer = layer;
        start.m_nFilterID = id;
        return m_Host.ProcessData(0xFF0010D6, nullptr, int64_t(reinterpret_cast<intptr_t>(&start)), 1);
    }
    int32_t FilterID() const { return m_Host.m_aCategories.at(0)->m_aFilters.at(0)->m_nID; }
    // Same request as Run, but as a get. The id starts as 12345, so even the answer for "none" has
    // to be written.
    int32_t LastID()
    {
        CPluginFilterStartInfo start;
        start.m_nFilterID = 12345;
        EXPECT_EQ(m_Host.ProcessData(0xFF0010D6, nullptr, int64_t(reinterpret_cast<intptr_t>(&start)), 0), 0);
        return start.m_nFilterID;
    }

    CTempFolder m_Temp;
    CHeadlessModuleLoaderService m_Loader;
    // Declared after the loader, so it is destroyed first and the service never outlasts the
    // object behind it.
    CScopedService<CModuleLoaderService> m_LoaderScope{&m_Loader};
    CRelayingPluginManager m_Host{m_Manager};
};

TEST_F(PluginManagerRunTest, TheLastFilterIsNothingBeforeASuccessfulRun)
{
    EXPECT_EQ(LastID(), -1);
    // −1 asks for the last filter again. With none to repeat this is no error, and nothing reaches
    // the plug-in or the layer side. An unknown id, in contrast, answers 6.
    EXPECT_EQ(Run(-1), 0);
    EXPECT_EQ(g_nPluginMgrCalls, 0);
    EXPECT_TRUE(m_Host.m_aSets.empty());
    EXPECT_EQ(Run(FilterID() + 1000), 6);

    ASSERT_EQ(Run(FilterID()), 0);
    // Parameters, prepare, start and finish: four calls, with no continue because the entry
    // empties its rectangles.
    EXPECT_EQ(g_nPluginMgrCalls, 4);
    EXPECT_EQ(LastID(), FilterID());
    g_nPluginMgrCalls = 0;
    ASSERT_EQ(Run(-1), 0);
    EXPECT_EQ(g_nPluginMgrCalls, 3) << "a repeat skips the parameters";
}

TEST_F(PluginManagerRunTest, ALayerTheLayerSideRefusesRunsNoPluginCode)
{
    // The run answers 0 though nothing ran, so the result alone does not show success. The filter
    // is not remembered as the last one either.
    EXPECT_EQ(Run(FilterID(), 7), 0);
    EXPECT_EQ(g_nPluginMgrCalls, 0);
    EXPECT_EQ(LastID(), -1);
}
} // namespace
