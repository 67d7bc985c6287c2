/*
 * Checks lists of texts with ids, and single texts, both as read from resource files and as built
 * in code. The resource tests compile a short description into a file, open it through an
 * application double and load from it by id or name; null for file and index means the
 * application's own. Files the compiler would refuse are put together byte by byte instead. The
 * later tests need no application: they cover index limits, searching, ids, and an insert that
 * runs out of memory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "CAlertService.h"
#include "CHeadlessAlertService.h"
#include "CScopedService.h"
#include "CText.h"
#include "CTextList.h"
#include "FailingMemory.h"
#include "ResourceCompiler.h"
#include "ResourceTestSupport.h"

namespace
{
// Tags are the four ASCII letters of the chunk type packed with the first letter in the highest
// byte: 0x74 0x78 0x6C 0x74 is "txlt".
constexpr uint32_t kTagTxlt = 0x74786C74;
constexpr uint32_t kTagImlt = 0x696D6C74;

// Reads through GetTextByIndex, which leaves the list's current index alone, so a check does not
// disturb the state under test.
std::vector<std::u16string> Texts(const CTextList& list)
{
    std::vector<std::u16string> out;
    for (long k = 0; k < list.GetCount(); ++k)
        out.push_back(Units(list.GetTextByIndex(k)));
    return out;
}

std::vector<int32_t> IDs(const CTextList& list)
{
    std::vector<int32_t> out;
    for (long k = 0; k < list.GetCount(); ++k)
        out.push_back(list.ID(k));
    return out;
}

// A resource file of the compiler, opened and indexed by the application
// double; its string table holds string 100 with three fields.
class CTextResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_App.m_Table.AddEntry(100, gCString(u"Small|Medium|Large"), gCString(u"Sizes")), 0);
    }

    void Open(const std::string& description)
    {
        const std::string grf = restest::TempPath("texts.grf");
        ASSERT_TRUE(restest::Compile(description, grf)) << description;
        OpenFile(grf);
    }

    void OpenFile(const std::string& path)
    {
        (void)m_App.m_File.Close(); // a file opened before, or none
        // The old index entries go before another file is opened, so one test can open several
        // files in turn and find just the chunks of the latest.
        m_App.m_Index.ClearContents();
        ASSERT_EQ(m_App.OpenResources(gCString(std::u16string(path.begin(), path.end()).c_str()), true), 0);
    }

    // The order of the members matters: the headless service exists before it is installed, and it
    // is installed before the application double is made. Destruction runs backwards, so the
    // double goes while the headless service is still in place.
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CResourceTestApp m_App;
};

TEST_F(CTextResourceTest, ListEntriesFollowTheIndexVersion)
{
    struct SCase
    {
        const char* description;
        std::vector<std::u16string> texts;
        std::vector<int32_t> ids;
    };
    // The number after the list's name is its exclusivity. Version 2 has a text and an id for each
    // entry; version 1, also used when no version is given, has texts alone, so each id reads as
    // -1. Version 3 has a string id and a field counted from 0: "100 2" picks Large out of
    // "Small|Medium|Large", and the string id becomes the entry's id. String 77 is not in the
    // table, so its entry holds the error text.
    const SCase cases[] = {
        {"vers 2\ntxlt 500 Colours 0 Red 7 Blue 9\n", {u"Red", u"Blue"}, {7, 9}},
        {"vers 1\ntxlt 500 Colours 0 Red Blue\n", {u"Red", u"Blue"}, {-1, -1}},
        {"txlt 500 Colours 0 Red Blue\n", {u"Red", u"Blue"}, {-1, -1}},
        {"vers 3\ntxlt 500 Colours 1 100 2 100 0 77 0\n",
         {u"Large", u"Small", u"%%String Table Error"},
         {100, 100, 77}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.description);
        Open(c.description);
        CTextList* list = CTextList::CreateFromRes(500, nullptr, nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Texts(*list), c.texts);
        EXPECT_EQ(IDs(*list), c.ids);
        EXPECT_EQ(list->GetName(), gCString(u"Colours"));
        // A list from CreateFromRes belongs to the caller, unlike one from CreateSharedFromRes,
        // which the pool owns.
        delete list;
    }
    // A file that changes its version part-way: each list is read in the
    // layout it was written in, before and after the change.
    Open("vers 1\ntxlt 400 Plain 0 Red Blue\nvers 2\ntxlt 500 Colours 0 Red 7 Blue 9\nvers 1\n"
         "txlt 600 After 0 Green\n");
    for (const auto& [id, texts, ids] :
         {std::tuple{400, std::vector<std::u16string>{u"Red", u"Blue"}, std::vector<int32_t>{-1, -1}},
          std::tuple{500, std::vector<std::u16string>{u"Red", u"Blue"}, std::vector<int32_t>{7, 9}},
          std::tuple{600, std::vector<std::u16string>{u"Green"}, std::vector<int32_t>{-1}}})
    {
        SCOPED_TRACE(id);
        CTextList* list = CTextList::CreateFromRes(id, nullptr, nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Texts(*list), texts);
        EXPECT_EQ(IDs(*list), ids);
        delete list;
    }
    // By name, and with the list of version 1 nothing answers to id 7.
    Open("vers 1\ntxlt 500 Colours 0 Red Blue\n");
    CTextList list;
    ASSERT_EQ(list.GetFromRes(gCString(u"Colours"), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(list.Index(7), -1);
    EXPECT_EQ(list.ID(0), -1);
}

TEST_F(CTextResourceTest, AVersionWithoutALayoutGivesNoEntries)
{
    // The compiler refuses version 4, so the chunk is built by hand: exclusivity 0, a count of 2
    // and one text. Loading still answers 0, and the claimed count adds no entries.
    CBytesWriter entry;
    entry.Int32(0);
    entry.Int32(2);
    entry.Line(u"Red");
    CBytesWriter grf;
    grf.Version(4);
    grf.Chunk(kTagTxlt, 500, u"Colours", entry.m_aBytes);
    const std::string path = restest::TempPath("version4.grf");
    WriteFileBytes(path, grf.m_aBytes);
    OpenFile(path);
    CTextList list;
    EXPECT_EQ(list.GetFromRes(500, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(CTextResourceTest, LoadingAppendsAndMissingResourcesLoadNothing)
{
    Open("vers 2\ntxlt 500 Colours 0 Red 7 Blue 9\ntext 10 Greeting \"Hello, world\"\n");
    CTextList list;
    // An entry is put in first to show that loading adds behind what the list holds and does not
    // replace it.
    ASSERT_EQ(list.Add(gCString(u"Green"), 3), 0);
    ASSERT_EQ(list.GetFromRes(500, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"Green", u"Red", u"Blue"}));
    EXPECT_EQ(list.GetFromRes(501, nullptr, nullptr, nullptr), 22);
    EXPECT_EQ(CTextList::CreateFromRes(501, nullptr, nullptr, nullptr), nullptr);

    CText* text = CText::CreateFromRes(10, nullptr, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Units(text->m_csText), u"Hello, world");
    delete text;
    CText byName;
    ASSERT_EQ(byName.GetFromRes(gCString(u"Greeting"), nullptr, nullptr), 0);
    EXPECT_EQ(byName.GetResourceID(), 10);
    EXPECT_EQ(byName.GetFromRes(11, nullptr, nullptr), 22);
    EXPECT_EQ(CText::CreateFromRes(11, nullptr, nullptr), nullptr);
    // A missing resource is told by the result 22 or a null pointer alone, without an alert.
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(CTextResourceTest, TheSharedListIsLoadedOnceAndNeverAnotherClass)
{
    Open("vers 2\ntxlt 500 Colours 0 Red 7 Blue 9\n");
    // An image list of the same id shares the list pool.
    auto* imageList = new CTestResource(kTagImlt);
    // The pool takes the pointer, so the test does not delete it.
    ASSERT_EQ(m_App.GetPool(eResourcePoolLists)->Add(imageList), 0);
    // The lookup has to pass over the image list, although it sits in the same pool, and load the
    // text list. Later calls, by id or by name, give back the same object.
    CTextList* first = CTextList::CreateSharedFromRes(500, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CTextList::CreateSharedFromRes(500, nullptr, nullptr, nullptr), first);
    EXPECT_EQ(CTextList::CreateSharedFromRes(gCString(u"Colours"), nullptr, nullptr, nullptr), first);
    EXPECT_EQ(first->GetCount(), 2);
    EXPECT_EQ(first->IsPoolOwned(), 1);
    // Two means the image list and one text list: the three calls for list 500 added a single
    // object.
    EXPECT_EQ(m_App.GetPool(eResourcePoolLists)->GetSize(), 2);
    EXPECT_EQ(CTextList::CreateSharedFromRes(501, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(CTextResourceTest, UnreadableHeadersAreReportedAndEntriesReadBeforeAFaultStay)
{
    struct SCase
    {
        Bytes data;
        long result;
        // Null when no alert is expected; otherwise a part of the message to look for.
        const char16_t* report;
        std::vector<std::u16string> texts;
    };
    // Exclusivity 0, a count of three, then Red with 7 and Blue with 9, after which the data end.
    CBytesWriter twoOfThree;
    twoOfThree.Int32(0);
    twoOfThree.Int32(3);
    twoOfThree.Line(u"Red");
    twoOfThree.Int32(7);
    twoOfThree.Line(u"Blue");
    twoOfThree.Int32(9);
    // Two bytes are too few for the four of the exclusivity. Four bytes hold the exclusivity but
    // leave nothing for the count. Both faults raise an alert. Running out among the entries also
    // answers 16, but silently, and the entries read up to then stay in the list.
    const SCase cases[] = {
        {{1, 0}, 16, u"Error reading exclusivity", {}},
        {Int32Bytes(0), 16, u"Error reading number of entries", {}},
        // The count claims a third entry the data do not hold.
        {twoOfThree.m_aBytes, 16, nullptr, {u"Red", u"Blue"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.result);
        CBytesWriter grf;
        grf.Version(2);
        grf.Chunk(kTagTxlt, 500, u"Colours", c.data);
        const std::string path = restest::TempPath("damaged.grf");
        WriteFileBytes(path, grf.m_aBytes);
        // Cleared for each case, so that the number of alerts checked below is this case's own.
        m_Alerts.Clear();
        gCFile file;
        gCFRef ref(gCString(std::u16string(path.begin(), path.end()).c_str()));
        ASSERT_EQ(file.Open(&ref, 1), 0);
        gCResourceIndex index;
        ASSERT_EQ(index.SetupIndex(&file), 0);
        CTextList list;
        // File and index are handed in here, so the application's own file plays no part.
        EXPECT_EQ(list.GetFromRes(500, &file, &index, nullptr), c.result);
        EXPECT_EQ(Texts(list), c.texts);
        ASSERT_EQ(m_Alerts.Shown().size(), c.report ? 1u : 0u);
        if (c.report)
        {
            EXPECT_NE(Units(m_Alerts.Shown()[0].message).find(c.report), std::u16string::npos);
        }
    }
}

TEST(CTextResourceCompiler, RefusesWhatNoReaderWouldTake)
{
    const std::string notAFont = restest::TempPath("not-a-font.ttf");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // compiler reads it.
    std::ofstream(notAFont) << "plain text, no font at all";
    const std::string cases[] = {
        "vers 4\ntxlt 500 Colours 0 Red\n",       // no layout for version 4
        "vers 2\ntxlt 500 Colours 0 Red 7 Blue\n", // Blue without its id
        "vers 3\ntxlt 500 Colours 0 100 x\n",     // a field that is no number
        "txlt 500 Colours 2 Red\n",                // exclusivity 0 or 1
        "text 10 Greeting\n",                      // no text
        "font 1 Base " + notAFont + "\n",
    };
    for (const std::string& description : cases)
    {
        SCOPED_TRACE(description);
        EXPECT_FALSE(restest::Compile(description, restest::TempPath("refused.grf")));
    }
    // An empty text in quotes is accepted; it is a missing one that is refused above.
    EXPECT_TRUE(restest::Compile("text 10 Greeting \"\"\n", restest::TempPath("empty.grf")));
}

// A description the build fills in is compiled after the main one into the
// same file: its lists follow the file's version, and its chunk lines cannot
// slip into the widget the description before it ended with.
TEST_F(CTextResourceTest, LaterDescriptionsJoinTheFileInItsVersion)
{
    const std::string grf = restest::TempPath("joined.grf");
    ASSERT_TRUE(restest::CompileJoined({"vers 2\ntxlt 500 Colours 0 Red 7\n", "txlt 501 Names 0 Ann 3 Bo 4\n"}, grf));
    OpenFile(grf);
    // The second description has no version line, yet its ids 3 and 4 are read as ids, which shows
    // that version 2 carried over. Checking the last entry's id also shows that the entries are in
    // step.
    for (const auto& [id, count, lastID] : {std::tuple{500, 1L, 7}, std::tuple{501, 2L, 4}})
    {
        SCOPED_TRACE(id);
        std::unique_ptr<CTextList> list(CTextList::CreateFromRes(id, nullptr, nullptr, nullptr));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), count);
        EXPECT_EQ(list->ID(count - 1), lastID);
    }
    // The dependency file beside the output must name both descriptions, the later one with its
    // number in the name.
    std::ifstream depfile(grf + ".d");
    const std::string listed((std::istreambuf_iterator<char>(depfile)), std::istreambuf_iterator<char>());
    EXPECT_NE(listed.find("joined.grf.txt"), std::string::npos);
    EXPECT_NE(listed.find("joined.grf.1.txt"), std::string::npos);

    // The second description opens with a chunk line and no widget of its own, so the build is
    // refused.
    EXPECT_FALSE(restest::CompileJoined({"widget wdgt 1 Holder\nint vsbl 1\n", "int vsbl 0\n"},
                                  restest::TempPath("stray.grf")));
}

TEST(CTextWithoutApp, TheApplicationsFileNeedsTheApplication)
{
    // The results below hold only while no application exists; the fixture's double must be gone
    // by now.
    ASSERT_EQ(CAppBase::m_pApp, nullptr);
    CText text;
    EXPECT_EQ(text.GetFromRes(10, nullptr, nullptr), 6);
    CTextList list;
    EXPECT_EQ(list.GetFromRes(500, nullptr, nullptr, nullptr), 6);
    EXPECT_EQ(CTextList::CreateSharedFromRes(500, nullptr, nullptr, nullptr), nullptr);
}

// A list of three built in code: Red 7, Green 9, Blue 11.
CTextList& ThreeColours(CTextList& list)
{
    EXPECT_EQ(list.Add(gCString(u"Red"), 7), 0);
    EXPECT_EQ(list.Add(gCString(u"Blue"), 11), 0);
    // Inserting at 1 moves Blue to index 2. The list handed in must be empty for the indexes to
    // come out so.
    EXPECT_EQ(list.Insert(1, gCString(u"Green"), 9), 0);
    return list;
}

TEST(CTextList, IndexesOutsideTheListChangeNothing)
{
    CTextList list;
    ThreeColours(list);
    // Text with an index and GetTextByID make the entry they find the current one, while
    // GetTextByIndex does not. A lookup that fails gives an empty text and leaves the current
    // index as it was, so Text() still answers Green after Text(5).
    EXPECT_EQ(Units(list.Text(1)), u"Green");
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    EXPECT_EQ(Units(list.Text(5)), u"");
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    EXPECT_EQ(Units(list.Text()), u"Green");
    EXPECT_EQ(Units(list.GetTextByIndex(2)), u"Blue");
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    EXPECT_EQ(Units(list.GetTextByID(11)), u"Blue");
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_EQ(Units(list.GetTextByID(12)), u"");

    struct SCase
    {
        long index;
        long setCurrent, setText, setItem, remove;
    };
    // With three entries, index 3 is one past the last: it is allowed as the current index, but
    // there is no entry there to change or remove. Refused calls answer 6.
    const SCase cases[] = {
        {-1, 6, 6, 6, 6},
        {0, 0, 0, 0, 0},
        {2, 0, 0, 0, 0},
        {3, 0, 6, 6, 6},
        {4, 6, 6, 6, 6},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.index);
        CTextList fresh;
        ThreeColours(fresh);
        EXPECT_EQ(fresh.SetCurrentIndex(c.index), c.setCurrent);
        EXPECT_EQ(fresh.SetText(c.index, gCString(u"Grey")), c.setText);
        EXPECT_EQ(fresh.SetItem(c.index, gCString(u"Grey"), 5), c.setItem);
        // Removal comes last because it shortens the list: index 2 would no longer be an entry for
        // the calls above.
        EXPECT_EQ(fresh.RemoveItem(c.index), c.remove);
        EXPECT_EQ(fresh.GetCount(), c.remove ? 3 : 2);
    }
    EXPECT_EQ(list.ID(3), -1);
    // Index 3 has no entry, so this call must pass without effect; the next one changes a real
    // entry.
    list.SetID(3, 1);
    list.SetID(0, 1);
    EXPECT_EQ(list.ID(0), 1);
}

TEST(CTextList, IdsAndFinding)
{
    CTextList list;
    for (const char16_t* text : {u"a", u"b", u"abc", u"c", u"d"})
        ASSERT_EQ(list.Add(gCString(text), 1), 0);
    list.SetID(1, 4);
    list.SetID(4, 4);
    // Entries 1 and 4 now share id 4, and Index answers the later one. RemoveItemByID below takes
    // out both, which leaves a, abc and c.
    EXPECT_EQ(list.Index(4), 4);
    // The second argument is where the search starts, that entry included, and a nonzero third one
    // ignores case. So "abc" at index 2 is found from 2 but not from 3, and a start at the count,
    // 5, finds nothing.
    EXPECT_EQ(list.Find(gCString(u"ABC"), 0, 0), -1);
    EXPECT_EQ(list.Find(gCString(u"ABC"), 0, 1), 2);
    EXPECT_EQ(list.Find(gCString(u"abc"), 2, 0), 2);
    EXPECT_EQ(list.Find(gCString(u"abc"), 3, 0), -1);
    EXPECT_EQ(list.Find(gCString(u"abc"), 5, 0), -1);
    EXPECT_EQ(list.RemoveItemByID(4), 0);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"a", u"abc", u"c"}));
    EXPECT_EQ(list.Index(4), -1);
    ASSERT_EQ(list.Add(gCString(), 2), 0);
    // An empty text can be searched for like another and is found as the entry just added.
    EXPECT_EQ(list.Find(gCString(), 0, 0), 3);
    EXPECT_EQ(list.Clear(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.m_aIDs.GetSize(), 0);
}

TEST(CTextList, AnEntryThatCannotBeStoredIsRefusedWithTextsAndIdsInStep)
{
    CTextList list;
    ThreeColours(list);
    // Made before memory starts to fail, so that its own storage is not among the requests being
    // refused.
    const gCString violet(u"Violet");
    // Each round lets one more memory request through before refusing, so the insert fails at each
    // of its requests in turn. The first round in which nothing was refused must succeed and ends
    // the loop.
    for (long budget = 0;; ++budget)
    {
        long r = 0;
        {
            // The inner block ends the refusals before the checks that follow it, which may need
            // memory themselves.
            CFailingMemoryAfter failing(budget, true);
            r = list.Insert(1, violet, 13);
            if (!CFailingMemoryAfter::Refused())
            {
                EXPECT_EQ(r, 0);
                break;
            }
        }
        EXPECT_EQ(r, 5);
        // Texts and ids are kept in two arrays, so a failure between the two must undo the first.
        // The count of 3 also means that the next round starts from the same list.
        EXPECT_EQ(list.m_aTexts.GetSize(), list.m_aIDs.GetSize());
        EXPECT_EQ(list.GetCount(), 3);
    }
    EXPECT_EQ(Units(list.GetTextByIndex(1)), u"Violet");
    EXPECT_EQ(list.ID(1), 13);
}
} // namespace
