// The gradient manager: its list and current-gradient records, the get and
// set of the current gradient (announced, and recorded while a script
// records), the preferences written at quit read back at the next start,
// and the gradient files it imports or lends.
#include <gtest/gtest.h>

#include "AppDouble.h"
#include "CFakeBackbone.h"
#include "CFakeScriptManager.h"
#include "CHeadlessAlertService.h"
#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "GradientTestSupport.h"
#include "SwatchTestSupport.h"
#include "gCFRef.h"
#include "gCPersistencyUtils.h"
#include "gCProgress.h"
#include "gCStringTable.h"

namespace gradienttest
{
namespace
{
// The values differ from a new gradient's, with a smoothness of 0.75 where the default is 1, so
// one that was really carried over cannot be mistaken for one left at its defaults. Name and
// position tell two of them apart.
CQKGradient Named(const char16_t* name, float position)
{
    CQKGradient g = Make({{position, 0.2f, 0.4f, 0.6f}}, {{0.0f, 0.5f}}, 0.75f);
    g.m_csName = name;
    return g;
}

// Names come in list order, and a gradient without a name gives an empty string. The tests below
// see the unfilled slots of a broken list that way, so empty names must not be skipped.
std::vector<std::string> Names(const gCArray<CQKGradient>& list)
{
    std::vector<std::string> names;
    for (long i = 0; i < list.GetSize(); ++i)
        names.emplace_back(list[i].m_csName.Ascii());
    return names;
}

// The gradient's own bytes, without the tag and size that Record puts in front. A failed save is
// reported by EXPECT, since ASSERT can only return from a function without a result.
Bytes Block(const CQKGradient& g)
{
    gCMemFile block;
    EXPECT_EQ(g.SaveGradient(block), 0);
    return Contents(block);
}

// The manager's requests go to m_Fake, where RequestsOf finds them again. Declared last, m_Manager
// is destroyed first, while the fakes it was used with still exist.
class CGradientManagerTest : public CGradientTest
{
protected:
    CGradientManagerTest()
    {
        m_Fake.m_pForward = &m_Backbone;
        m_Fake.m_pScript = &m_Script;
        gCCmdTarget::SetBackboneModule(&m_Fake);
    }
    // A failed ASSERT leaves this helper only and the calling test runs on. The 0 given to
    // SetGlobalGradient replaces the list, so nothing of an earlier call remains.
    void SetGlobal(std::initializer_list<CQKGradient> gradients)
    {
        gCArray<CQKGradient> list;
        for (const CQKGradient& g : gradients)
            ASSERT_EQ(list.Add(g), 0);
        ASSERT_EQ(m_Manager.SetGlobalGradient(list, 0), 0);
    }

    CFakeBackbone m_Fake;
    CFakeScriptManager m_Script;
    CGradientManager m_Manager;
};
} // namespace

TEST_F(CGradientManagerTest, AListRecordHoldsItsCountAndOneBlockPerGradient)
{
    gCMemFile empty;
    ASSERT_EQ(m_Manager.SaveGradients(empty, 1), 0);
    EXPECT_EQ(empty.GetSize(), 0u);

    SetGlobal({Named(u"Ash", 0.1f), Named(u"Birch", 0.9f)});
    gCMemFile written;
    ASSERT_EQ(m_Manager.SaveGradients(written, 1), 0);
    Bytes payload = U32(2) + Record(0xFF004382, Block(Named(u"Ash", 0.1f))) +
                    Record(0xFF004382, Block(Named(u"Birch", 0.9f)));
    EXPECT_EQ(Contents(written), Record(0xFF004380, payload));
    // The local list is a record of its own, empty here.
    gCMemFile local;
    // The last argument picks the list, 1 for the global and 0 for the local one. Gradients of one
    // list must not be written out as the other's.
    ASSERT_EQ(m_Manager.SaveGradients(local, 0), 0);
    EXPECT_EQ(local.GetSize(), 0u);

    CGradientManager next;
    // LoadGradients starts behind the outer header and is told the size, so the stream holds the
    // payload alone. Saved from a global list, the gradients land in a local one: the caller
    // decides that, not the record.
    Fill(written, payload);
    ASSERT_EQ(next.LoadGradients(written, int64_t(payload.size()), 0), 0);
    EXPECT_EQ(Names(next.LocalGradients()), (std::vector<std::string>{"Ash", "Birch"}));
    EXPECT_EQ(next.LocalGradients()[1].m_aColourPoints[0].m_rPosition, 0.9f);
    EXPECT_EQ(next.GlobalGradients().GetSize(), 0);
}

// A bad entry ends the list: those before it are loaded, the list keeps the
// declared count, and the stream goes on after the record.
TEST_F(CGradientManagerTest, ABadEntryEndsTheListWith17)
{
    const Bytes ash = Record(0xFF004382, Block(Named(u"Ash", 0.1f)));
    Bytes big = Record(0xFF004382, Bytes(10001, 0));
    // An entry header is a tag of 4 bytes and a size of 8. A reader that added a size of -12 to
    // its position would be back at the start of the same header and never get on.
    Bytes backwards = U32(0xFF004382);
    Put64(backwards, uint64_t(-12));
    // An empty name is a slot the count made room for and no entry filled. Keep alone means the
    // old list was not touched: a count of 2 with one entry behind it still replaces the list,
    // while 100000 over the same bytes is turned down before the list changes.
    struct
    {
        const char* what;
        Bytes payload;
        long result;
        std::vector<std::string> names;
    } const cases[] = {
        {"an entry of size 0", U32(2) + ash + Record(0xFF004382, {}), 17, {"Ash", ""}},
        {"an entry above 10000 bytes", U32(2) + ash + big, 17, {"Ash", ""}},
        {"a negative entry size", U32(3) + ash + backwards + ash, 17, {"Ash", "", ""}},
        {"another tag",
         U32(2) + ash + Record(0xFF004383, Block(Named(u"Elm", 0.5f))),
         17,
         {"Ash", ""}},
        {"fewer entries than counted", U32(2) + ash, 17, {"Ash", ""}},
        {"a count no record holds", U32(100000) + ash, 17, {"Keep"}},
        {"a count above the limit", U32(100001) + ash, 17, {"Keep"}},
        {"no count", {}, 17, {"Keep"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetGlobal({Named(u"Keep", 0.5f)});
        gCMemFile stream;
        // The four bytes stand for whatever follows the record. The position must end just before
        // them even when loading stopped halfway through the payload, or the next record would be
        // read from the wrong place.
        Fill(stream, c.payload + Bytes(4, 0xCC));
        EXPECT_EQ(m_Manager.LoadGradients(stream, int64_t(c.payload.size()), 1), c.result);
        EXPECT_EQ(Names(m_Manager.GlobalGradients()), c.names);
        if (!c.payload.empty())
        {
            EXPECT_EQ(stream.GetFilePos(), int64_t(c.payload.size()));
        }
    }
}

// One request id serves both ways: a last argument of 0 asks for the current gradient and 1 sets
// it. The value is the address of a CQKGradient pointer, filled in by the manager when asked and
// read by it when told.
TEST_F(CGradientManagerTest, TheCurrentGradientIsLentSetAnnouncedAndRecorded)
{
    CQKGradient* lent = nullptr;
    EXPECT_EQ(m_Manager.ProcessData(msgCurrentGradient, this, 0, 0), 0);
    EXPECT_EQ(m_Manager.ProcessData(msgCurrentGradient, this, At(&lent), 0), 0);
    EXPECT_EQ(lent, &m_Manager.CurrentGradient());

    CQKGradient dusk = Named(u"Dusk", 0.3f);
    CQKGradient* given = &dusk;
    ASSERT_EQ(m_Manager.ProcessData(msgCurrentGradient, this, At(&given), 1), 0);
    EXPECT_EQ(std::string(m_Manager.CurrentGradient().m_csName.Ascii()), "Dusk");
    const auto told = m_Fake.RequestsOf(msgGradientChanged);
    ASSERT_EQ(told.size(), 1u);
    // The announcement carries the address of the manager's own gradient, not that of dusk, which
    // belongs to the caller.
    EXPECT_EQ(told[0].m_nValue, At(&m_Manager.CurrentGradient()));
    EXPECT_EQ(told[0].m_pData, &m_Manager);
    EXPECT_TRUE(m_Script.m_aGradients.empty()); // not recording

    m_Script.m_nState = CScriptManagerFace::kRecording;
    // Any answer but 0 would do: it has to come back from the request below, so that a failed
    // recording reaches whoever set the gradient.
    m_Script.m_nResult = 16;
    CQKGradient ember = Named(u"Ember", 0.6f);
    given = &ember;
    EXPECT_EQ(m_Manager.ProcessData(msgCurrentGradient, this, At(&given), 1), 16);
    // The gradient as it now is: name, smoothness and every point.
    ASSERT_EQ(m_Script.m_aGradients.size(), 1u);
    const CGradientScriptInfo& recorded = m_Script.m_aGradients[0];
    EXPECT_EQ(std::string(recorded.m_csName.Ascii()), "Ember");
    EXPECT_EQ(recorded.m_rSmoothness, 0.75f);
    ASSERT_EQ(recorded.m_aColourPoints.size(), 1u);
    EXPECT_EQ(recorded.m_aColourPoints[0].m_rPosition, 0.6f);
    EXPECT_EQ(recorded.m_aColourPoints[0].m_rRed, 0.2f);
    EXPECT_EQ(recorded.m_aColourPoints[0].m_rBlue, ember.m_aColourPoints[0].m_Colour.z);
    EXPECT_EQ(recorded.m_aColourPoints[0].m_nType, uint32_t(ember.m_aColourPoints[0].m_nColourSource));
    ASSERT_EQ(recorded.m_aAlphaPoints.size(), 1u);
    EXPECT_EQ(recorded.m_aAlphaPoints[0].m_rOpacity, ember.m_aAlphaPoints[0].m_rOpacity);
    EXPECT_EQ(m_Manager.ProcessData(0xFF00117Du, this, At(&given), 1), 0);
}

// What the manager writes at quit is what the next start reads: no list
// record for an empty list, and the current gradient whole.
TEST_F(CGradientManagerTest, TheQuitRecordsReadBackAtTheNextStart)
{
    for (bool withList : {false, true})
    {
        SCOPED_TRACE(withList);
        CGradientManager quitting;
        if (withList)
        {
            gCArray<CQKGradient> list;
            ASSERT_EQ(list.Add(Named(u"Ash", 0.1f)), 0);
            ASSERT_EQ(quitting.SetGlobalGradient(list, 0), 0);
        }
        ASSERT_EQ(quitting.CurrentGradient().Copy(Named(u"Dusk", 0.3f)), 0);
        gCMemFile preferences;
        // The stream travels as a plain number. It is cast to gCStream first, because a base part
        // need not have the address of the whole object and the number no longer tells which was
        // meant.
        ASSERT_EQ(quitting.ProcessData(msgWritePersistentData, this,
                                       At(static_cast<gCStream*>(&preferences)), 1),
                  0);

        CGradientManager starting;
        ASSERT_EQ(preferences.Rewind(), 0);
        std::vector<uint32_t> tags;
        int32_t tag = 0;
        int64_t size = 0;
        while (gCPersistencyUtils::ReadPersistencyHeader(&preferences, tag, size) == 0)
        {
            // Taken before the payload is read, so the walk goes on at the next header however
            // many bytes a loader consumed, and also past a tag not loaded here.
            const int64_t next = preferences.GetFilePos() + size;
            tags.push_back(uint32_t(tag));
            if (uint32_t(tag) == CGradientManager::kListTag)
            {
                EXPECT_EQ(starting.LoadGradients(preferences, size, 1), 0);
            }
            if (uint32_t(tag) == CGradientManager::kCurrentTag)
            {
                EXPECT_EQ(starting.LoadCurrentGradient(preferences, size), 0);
            }
            ASSERT_EQ(preferences.SetFilePos(next), 0);
        }
        const std::vector<uint32_t> expected = withList
                                                   ? std::vector<uint32_t>{0xFF004380u, 0xFF004383u}
                                                   : std::vector<uint32_t>{0xFF004383u};
        EXPECT_EQ(tags, expected);
        const std::vector<std::string> names =
            withList ? std::vector<std::string>{"Ash"} : std::vector<std::string>{};
        EXPECT_EQ(Names(starting.GlobalGradients()), names);
        EXPECT_EQ(std::string(starting.CurrentGradient().m_csName.Ascii()), "Dusk");
        EXPECT_EQ(starting.CurrentGradient().m_rSmoothness, 0.75f);
    }
}

TEST_F(CGradientManagerTest, ListsAreReplacedOrAppendedTo)
{
    SetGlobal({Named(u"Ash", 0.1f)});
    gCArray<CQKGradient> more;
    ASSERT_EQ(more.Add(Named(u"Birch", 0.2f)), 0);
    ASSERT_EQ(m_Manager.SetGlobalGradient(more, 1), 0);
    EXPECT_EQ(Names(m_Manager.GlobalGradients()), (std::vector<std::string>{"Ash", "Birch"}));
    // The list is appended to itself, so the source grows while it is read. It has to end at 2 + 2
    // = 4 gradients, without chasing its own end or reading storage the growth has given up.
    ASSERT_EQ(m_Manager.SetGlobalGradient(m_Manager.GlobalGradients(), 1), 0);
    EXPECT_EQ(m_Manager.GlobalGradients().GetSize(), 4);
    ASSERT_EQ(m_Manager.SetLocalGradient(more, 0), 0);
    EXPECT_EQ(Names(m_Manager.LocalGradients()), (std::vector<std::string>{"Birch"}));
}
} // namespace gradienttest

namespace gradienttest
{
namespace
{
gCFRef Data(const char* name)
{
    return gCFRef(gCString(CTempFolder::Text(std::string(PIGMORA_TEST_DATA "/colour/") + name)));
}

// A requester that keeps the names of the gradients it is lent.
class CRequester : public gCCmdTarget
{
public:
    // Only msgGradientsChosen with a flag of 1 counts; the rest is answered with 0. The value is
    // the address of an array of pointers, and the names are copied at once, so no lent gradient
    // is held after the call.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id != msgGradientsChosen || flag != 1)
            return 0;
        m_pSender = data;
        const auto* lent = reinterpret_cast<const gCArray<CQKGradient*>*>(intptr_t(value));
        for (long i = 0; i < lent->GetSize(); ++i)
            m_aNames.emplace_back((*lent)[i]->m_csName.Ascii());
        return 0;
    }
    const void* m_pSender = nullptr;
    std::vector<std::string> m_aNames;
};

// Alerts go to a service that keeps them, and the string table has one text for each kind of
// failure, so a test can read off which one was told.
class CGradientImportTest : public CGradientManagerTest
{
protected:
    CGradientImportTest()
    {
        for (uint32_t id :
             {CGradientManager::kImportFailedText, CGradientManager::kOwnFileFailedText})
            EXPECT_EQ(m_Strings.AddEntry(id,
                                         id == CGradientManager::kImportFailedText
                                             ? gCString(u"editor file")
                                             : gCString(u"own file"),
                                         gCString()),
                      0);
        m_App.SetStringTable(&m_Strings);
    }
    ~CGradientImportTest() override { m_App.SetStringTable(nullptr); }
    // The texts told, after the code's own.
    std::vector<std::string> Told() const
    {
        std::vector<std::string> texts;
        for (const auto& alert : m_Alerts.Shown())
        {
            const std::string message(alert.message.Ascii());
            // A message of "x", a line break and "own file" gives "own file". Without a line break
            // it is kept whole, so an unexpected alert still shows in the comparison.
            const size_t line = message.find('\n');
            texts.push_back(line == std::string::npos ? message : message.substr(line + 1));
        }
        return texts;
    }

    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    gCStringTable m_Strings;
    CAppDouble m_App;
};
} // namespace

// Without a list of the caller's, the imported gradients join the painter's
// own and the first of them becomes current.
TEST_F(CGradientImportTest, ImportedGradientsJoinTheGlobalListOrTheCallersList)
{
    // Mine is there beforehand to show that imported gradients go behind it and do not replace it.
    SetGlobal({Named(u"Mine", 0.5f)});
    gCFRef v5 = Data("editor-v5.grd");
    EXPECT_EQ(m_Manager.ImportGradient(&v5, nullptr), 0);
    EXPECT_EQ(Names(m_Manager.GlobalGradients()),
              (std::vector<std::string>{"Mine", "Custom", "After"}));
    EXPECT_EQ(std::string(m_Manager.CurrentGradient().m_csName.Ascii()), "Custom");
    EXPECT_EQ(m_Fake.RequestsOf(msgGradientChanged).size(), 1u);

    gCArray<CQKGradient> target;
    gCFRef v3 = Data("editor-v3.grd");
    EXPECT_EQ(m_Manager.ImportGradient(&v3, &target), 0);
    EXPECT_EQ(target.GetSize(), 2);
    EXPECT_EQ(m_Manager.GlobalGradients().GetSize(), 3);

    // A file without gradients changes nothing.
    gCFRef empty = Data("editor-v3-empty.grd");
    EXPECT_EQ(m_Manager.ImportGradient(&empty, nullptr), 0);
    EXPECT_EQ(m_Manager.GlobalGradients().GetSize(), 3);
    EXPECT_EQ(std::string(m_Manager.CurrentGradient().m_csName.Ascii()), "Custom");
    EXPECT_TRUE(Told().empty());

    // A file that is not one is told and answered.
    gCFRef ours = Data("dawn.gradient");
    // The next test reads this same file with success, so it is refused here for its format. The
    // answer is 17, and the global list stays as it was.
    EXPECT_EQ(m_Manager.ImportGradient(&ours, nullptr), 17);
    EXPECT_EQ(Told(), std::vector<std::string>{"editor file"});
    EXPECT_EQ(m_Manager.GlobalGradients().GetSize(), 3);
}

// DeliverGradientFile is called without a manager. It lends the file's gradients to the requester
// given second and passes its third argument on as the sender.
TEST_F(CGradientImportTest, OurOwnFileIsLentToItsRequester)
{
    CRequester requester;
    gCFRef dawn = Data("dawn.gradient");
    EXPECT_EQ(CGradientManager::DeliverGradientFile(dawn, &requester, &m_Fake), 0);
    EXPECT_EQ(requester.m_aNames, std::vector<std::string>{"Dawn"});
    EXPECT_EQ(requester.m_pSender, &m_Fake);
    EXPECT_TRUE(Told().empty());

    gCFRef other = Data("editor-v5.grd");
    // The wrong format is told in an alert but still answered with 0, so the result alone does not
    // say whether anything was delivered. The requester's one name is still Dawn.
    EXPECT_EQ(CGradientManager::DeliverGradientFile(other, &requester, &m_Fake), 0);
    EXPECT_EQ(requester.m_aNames.size(), 1u);
    EXPECT_EQ(Told(), std::vector<std::string>{"own file"});
}
} // namespace gradienttest

namespace gradienttest
{
namespace
{
// A backbone that hands a painting's gradient records to its manager, and
// asks the manager what it is asked.
class CGradientBackbone : public CFakeBackbone
{
public:
    // The 0 at the end sends a painting's list to the local gradients, not to the painter's global
    // ones. Other tags are answered with 0, as if loaded.
    long LoadGradientRecord(uint32_t tag, gCStream& stream, int64_t size) override
    {
        if (tag == CGradientManager::kListTag)
            return m_Manager.LoadGradients(stream, size, 0);
        return tag == CGradientManager::kCurrentTag ? m_Manager.LoadCurrentGradient(stream, size)
                                                    : 0;
    }
    CGradientManager m_Manager;
};
} // namespace

// A painting's list becomes the painting's own gradients, its current
// gradient the current one, announced; a damaged list never costs the
// painting.
TEST(CGradientPaintingTest, APaintingsGradientRecordsReachTheManager)
{
    CGradientBackbone backbone;
    backbone.m_pForward = &backbone.m_Manager;
    CScopedBackboneModule install(&backbone);
    CProjectInfo project;
    gCProgress progress(0, gCString(), 0);

    const Bytes list = U32(2) + Record(0xFF004382, Block(Named(u"Ash", 0.1f))) +
                       Record(0xFF004382, Block(Named(u"Birch", 0.2f)));
    gCMemFile stream;
    // Five more bytes follow the list, so the size handed over, and not the end of the stream, has
    // to bound the reading.
    Fill(stream, list + Bytes(5, 1));
    EXPECT_EQ(
        CQK3ProjectIO::ParseBlock(stream, 0xFF004380u, list.size(), &project, nullptr, progress),
        0);
    EXPECT_EQ(Names(backbone.m_Manager.LocalGradients()),
              (std::vector<std::string>{"Ash", "Birch"}));
    EXPECT_EQ(backbone.m_Manager.GlobalGradients().GetSize(), 0);

    const Bytes current = Block(Named(u"Dusk", 0.3f));
    Fill(stream, current);
    EXPECT_EQ(
        CQK3ProjectIO::ParseBlock(stream, 0xFF004383u, current.size(), &project, nullptr, progress),
        0);
    EXPECT_EQ(std::string(backbone.m_Manager.CurrentGradient().m_csName.Ascii()), "Dusk");
    // Both records have been read by now, so a single announcement means that loading the list
    // makes none.
    const auto told = backbone.RequestsOf(msgGradientChanged);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].m_nValue, At(&backbone.m_Manager.CurrentGradient()));

    // The count says 3, but the second entry is empty and the third is missing. LoadGradients
    // answers 17 to such a list, yet ParseBlock returns 0 and the painting can be read on. Elm is
    // kept; Ash and Birch are gone, as the list was replaced.
    const Bytes damaged =
        U32(3) + Record(0xFF004382, Block(Named(u"Elm", 0.1f))) + Record(0xFF004382, {});
    Fill(stream, damaged);
    EXPECT_EQ(
        CQK3ProjectIO::ParseBlock(stream, 0xFF004380u, damaged.size(), &project, nullptr, progress),
        0);
    EXPECT_EQ(Names(backbone.m_Manager.LocalGradients()),
              (std::vector<std::string>{"Elm", "", ""}));
}
} // namespace gradienttest

namespace gradienttest
{
using CGradientCollectionTest = swatchtest::CSwatchTest;

// Set up with the shipped texts and folders, the collection lists the
// shipped gradient files as a category, and takes gradient files alone.
TEST_F(CGradientCollectionTest, InitialiseListsTheShippedGradients)
{
    gCStringTable shipped;
    {
        gCFRef ref(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/Languages/EN/Pigmora.gsf"));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        ASSERT_EQ(shipped.AppendFromRes(&file, 1), 0);
    }
    m_App.SetStringTable(&shipped);
    CGradientManager manager;
    ASSERT_EQ(manager.Initialise(), 0);
    ASSERT_NE(manager.Collection(), nullptr);
    CQK3ResourceCategory* essentials =
        manager.Collection()->CategoryByName(CTempFolder::Text("Essentials"));
    ASSERT_NE(essentials, nullptr);
    EXPECT_EQ(essentials->ObjectCount(), 6);
    // Put back while shipped still exists: it is a local of this test, and the app would otherwise
    // keep the address of a table that is gone.
    m_App.SetStringTable(&m_Strings);

    gCFRef swatches(CTempFolder::Text(PIGMORA_TEST_DATA "/colour/three-swatches.swatches"));
    gCFile file;
    ASSERT_EQ(file.Open(&swatches, 1), 0);
    // Here 0 means no and 1 means yes, unlike the calls around it, where 0 is success. The file
    // opened without trouble, so the no is about its contents.
    EXPECT_EQ(CGradientManager::IsObjectValid(&file, nullptr), 0);
    gCFRef dawn(CTempFolder::Text(PIGMORA_TEST_DATA "/colour/dawn.gradient"));
    gCFile gradientFile;
    ASSERT_EQ(gradientFile.Open(&dawn, 1), 0);
    EXPECT_EQ(CGradientManager::IsObjectValid(&gradientFile, nullptr), 1);
}
} // namespace gradienttest
