// Swatch files and swatch blocks: what is written, byte for byte; what reads
// back and what is refused; a replacing load that fails loses nothing; a
// file written again is replaced whole; the global set in the preferences;
// a painting's swatch block.
#include <gtest/gtest.h>

#include <climits>

#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "SwatchTestSupport.h"
#include "gCFile.h"
#include "gCPersistencyUtils.h"
#include "gCProgress.h"

namespace swatchtest
{
namespace
{
const std::string kFixture = PIGMORA_TEST_DATA "/colour/three-swatches.swatches";

// A payload: count, colours, then (unless version is empty) the version
// string and the names given.
Bytes Payload(int32_t count, const std::vector<uint32_t>& colours, const std::string& version = "",
              const std::vector<std::string>& names = {})
{
    Bytes b;
    Put32(b, uint32_t(count));
    for (uint32_t c : colours)
        Put32(b, c);
    if (!version.empty())
        PutText(b, version);
    for (const std::string& n : names)
        PutText(b, n);
    return b;
}
} // namespace

using CSwatchFilesTest = CSwatchTest;

// The set written to a file is the hand-made fixture exactly: header, CR LF,
// tag, 64-bit size, count, colours, "Version3", names with "%%" for the
// unnamed and the empty. Read back, the names and colours return in order.
TEST_F(CSwatchFilesTest, ASetIsWrittenAsTheFixtureAndReadsBack)
{
    Add(0, 0xFF102030u, "Moss");
    Add(0, CQK3SwatchInfo::kNoColour, "");
    Add(0, 0x80FF0000u, "Rose");
    gCFRef ref(Text(m_Temp.Native("out.swatches")));
    EXPECT_EQ(Manager().SaveSwatches(0, &ref), 0);
    EXPECT_EQ(FileBytes(m_Temp.Native("out.swatches")), FileBytes(kFixture));
    EXPECT_TRUE(Reports().empty());

    gCFRef fixture(Text(kFixture));
    EXPECT_EQ(Manager().LoadSwatches(1, &fixture, 1), 0);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Moss", "%%", "Rose"}));
    EXPECT_EQ(Colours(1), (std::vector<uint32_t>{0xFF102030u, 0x00FFFFFFu, 0x80FF0000u}));
    EXPECT_TRUE(Reports().empty());
}

// A swatch never given a colour or a name keeps both through a file; ids
// run on one by one, and swatches read again get new ids.
TEST_F(CSwatchFilesTest, ANewSwatchSurvivesAFileAndReadSwatchesGetFreshIds)
{
    const CQK3SwatchInfo fresh(0);
    EXPECT_EQ(fresh.m_pxColour.Value(), 0x00FFFFFFu);
    EXPECT_EQ(Utf8(fresh.m_csName), "%%");
    const int32_t first = Add(0, fresh.m_pxColour.Value(), Utf8(fresh.m_csName));
    const int32_t second = Add(0, 0xFF000000u, "Ink");
    EXPECT_EQ(second, first + 1);

    gCMemFile image;
    ASSERT_EQ(Manager().SaveSwatchesToStream(0, &image, nullptr), 0);
    ASSERT_EQ(Manager().LoadSwatchesFromStream(0, &image, 1, nullptr), 0);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"%%", "Ink"}));
    EXPECT_EQ(Colours(0), (std::vector<uint32_t>{0x00FFFFFFu, 0xFF000000u}));
    for (long i = 0; i < 2; ++i)
        EXPECT_GT((*Manager().SwatchArray(0))[i]->m_nUID, second);
}

// Every swatch read takes an id of the run, so a run that reads files
// enough comes to the end of 32 bits: the ids come round instead of
// overflowing, and never to -1, which names no swatch.
TEST_F(CSwatchFilesTest, IdsComeRoundAtTheEndOfTheirRangeAndNeverTakeTheMarker)
{
    const int32_t kept = CQK3SwatchInfo::m_nNextSwatchUID;
    const struct
    {
        int32_t next;
        std::vector<int32_t> ids;
    } cases[] = {
        {INT32_MAX - 1, {INT32_MAX - 1, INT32_MAX, INT32_MIN}},
        {-3, {-3, -2, 0}},
    };
    for (const auto& c : cases)
    {
        CQK3SwatchInfo::m_nNextSwatchUID = c.next;
        gCFRef fixture(Text(kFixture));
        EXPECT_EQ(Manager().LoadSwatches(0, &fixture, 1), 0);
        std::vector<int32_t> ids;
        for (long i = 0; i < Manager().SwatchArray(0)->GetSize(); ++i)
            ids.push_back((*Manager().SwatchArray(0))[i]->m_nUID);
        EXPECT_EQ(ids, c.ids);
    }
    CQK3SwatchInfo::m_nNextSwatchUID = kept;
}

// Nothing to write: no file, no dialog, no report; the global set writes no
// preferences record, so the next start begins empty.
TEST_F(CSwatchFilesTest, AnEmptySetWritesNoFileAndNoRecord)
{
    gCFRef ref(Text(m_Temp.Native("none.swatches")));
    EXPECT_EQ(Manager().SaveSwatches(0, &ref), 0);
    EXPECT_EQ(Manager().SaveSwatches(1, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Temp.Native("none.swatches")));
    EXPECT_TRUE(Reports().empty());

    gCMemFile preferences;
    EXPECT_EQ(Manager().PersistGlobalSwatches(&preferences), 0);
    EXPECT_EQ(preferences.GetSize(), 0u);
    EXPECT_EQ(Manager().PersistGlobalSwatches(nullptr), 6);
}

// The global set in the preferences is one record holding a swatch file's
// image, which a set-up reads back whole.
TEST_F(CSwatchFilesTest, TheGlobalSetGoesThroughItsPreferencesRecord)
{
    Add(0, 0xFF112233u, "Slate");
    Add(0, 0xFF445566u, "Dusk");
    gCMemFile preferences;
    ASSERT_EQ(Manager().ProcessData(msgWritePersistentData, &m_UI,
                                    int64_t(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&preferences))), 1),
              0);
    ASSERT_EQ(preferences.Rewind(), 0);
    int32_t tag = 0;
    int64_t size = 0;
    ASSERT_EQ(gCPersistencyUtils::ReadPersistencyHeader(&preferences, tag, size), 0);
    EXPECT_EQ(uint32_t(tag), 0xFF003F89u);
    Bytes image(static_cast<size_t>(size));
    ASSERT_EQ(preferences.ReadBlock(image.data(), size), 0);
    // The image of a memory stream: the header line ends with a 16-bit 0.
    const Bytes header = Header();
    Bytes expectedStart = header;
    expectedStart.push_back(0);
    expectedStart.push_back(0);
    EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), image.begin()));

    CQK3SwatchManager next;
    ASSERT_EQ(next.LoadSwatchesFromStream(0, Memory(image).get(), 1, nullptr), 0);
    ASSERT_EQ(next.SwatchCount(0), 2);
    EXPECT_EQ(Utf8((*next.SwatchArray(0))[1]->m_csName), "Dusk");
    EXPECT_EQ((*next.SwatchArray(0))[0]->m_pxColour.Value(), 0xFF112233u);
}

// What a block holds decides what is read: the count, the colours there
// are, the version string, the names up to the count or the data's end.
TEST_F(CSwatchFilesTest, BlocksReadAsTheirCountVersionAndDataAllow)
{
    struct SCase
    {
        const char* what;
        Bytes payload;
        long result;
        std::vector<std::string> names;
    };
    const SCase cases[] = {
        {"count 0", Payload(0, {}, "Version3", {"A"}), 0, {}},
        {"negative count", Payload(-4, {1, 2}), 0, {}},
        {"version 1: count and colours", Payload(2, {1, 2}), 0, {"%%", "%%"}},
        {"version 3", Payload(2, {1, 2}, "Version3", {"A", ""}), 0, {"A", ""}},
        {"version 3 with this language's prefix", Payload(1, {1}, "Edition3", {"A"}), 0, {"A"}},
        {"a version that is no number reads as 0", Payload(2, {1, 2}, "VersionX", {"A", "B"}), 0, {"%%", "%%"}},
        {"another prefix is no version", Payload(1, {1}, "Release3", {"A"}), 0, {"%%"}},
        {"ends after a complete name", Payload(3, {1, 2, 3}, "Version3", {"A"}), 0, {"A", "%%", "%%"}},
        {"names beyond the count are not read", Payload(1, {1}, "Version3", {"A", "B"}), 0, {"A"}},
        {"more colours counted than there are", Payload(3, {1, 2}), 17, {}},
        {"a count no data could hold", Payload(0x7FFFFFFF, {1, 2}), 17, {}},
        {"more swatches than a set may hold, with their colours",
         Payload(swatchfiles::kMaxSwatches + 1, std::vector<uint32_t>(swatchfiles::kMaxSwatches + 1, 7)), 17, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        gCArray<CQK3SwatchInfo*> read;
        EXPECT_EQ(Manager().LoadSwatchBlock(-1, Memory(c.payload).get(), &read), c.result);
        std::vector<std::string> names;
        for (long i = 0; i < read.GetSize(); ++i)
        {
            names.push_back(Utf8(read[i]->m_csName));
            EXPECT_EQ(read[i]->m_nSet, -1);
            delete read[i];
        }
        EXPECT_EQ(names, c.names);
    }
    EXPECT_TRUE(SwatchMessages().empty());
    EXPECT_TRUE(m_pToolbox->m_aPinned.empty());
}

// The header line as a memory stream holds it: with a 16-bit 0 after the
// CR LF.
Bytes Image(const std::string& text = "Pigmora Swatches")
{
    Bytes b = Header(text);
    PutText(b, "");
    return b;
}

// The header must be the header text exactly (blanks around it aside) and
// the record the swatch block's; a record's size bounds the block, so what
// follows it in the stream is never read as its names. A refusal changes
// nothing.
TEST_F(CSwatchFilesTest, TheHeaderAndRecordDecideWhetherAStreamIsASwatchFile)
{
    const Bytes block = Payload(1, {0xFF0000FFu}, "Version3", {"Blue"});
    struct SCase
    {
        const char* what;
        Bytes stream;
        long result;
        std::vector<std::string> names;
    };
    const SCase cases[] = {
        {"the fixed header", Image() + Record(0xFF00308F, block), 0, {"Kept", "Blue"}},
        {"this language's header", Image("Nuancier") + Record(0xFF00308F, block), 0, {"Kept", "Blue"}},
        {"blanks around the header", Image(" \tPigmora Swatches  ") + Record(0xFF00308F, block), 0,
         {"Kept", "Blue"}},
        {"the header in other case", Image("pigmora swatches") + Record(0xFF00308F, block), 17, {"Kept"}},
        {"another tag", Image() + Record(0xFF003090, block), 17, {"Kept"}},
        {"a size beyond the data", Image() + Record(0xFF00308F, block, int64_t(block.size()) + 1), 17,
         {"Kept"}},
        {"a size of the colours alone", Image() + Record(0xFF00308F, block, 8), 0, {"Kept", "%%"}},
        {"a block inside a longer stream", Image() + Record(0xFF00308F, block) + Payload(0, {}, "Version3", {"X"}),
         0, {"Kept", "Blue"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        (void)Manager().RemoveSwatch(-1, 0, 0);
        Add(0, 0xFF000000u, "Kept");
        EXPECT_EQ(Manager().LoadSwatchesFromStream(0, Memory(c.stream).get(), 0, nullptr), c.result);
        EXPECT_EQ(Names(0), c.names);
    }
    gCFRef empty(Text(m_Temp.Native("empty.swatches")));
    WriteFile(m_Temp.Native("empty.swatches"), {});
    gCFile file;
    ASSERT_EQ(file.Open(&empty, 1), 0);
    EXPECT_EQ(CQK3SwatchManager::IsObjectValid(&file, nullptr), 0);
    gCFRef fixture(Text(kFixture));
    gCFile swatchFile;
    ASSERT_EQ(swatchFile.Open(&fixture, 1), 0);
    EXPECT_EQ(CQK3SwatchManager::IsObjectValid(&swatchFile, nullptr), 1);
}

// A file larger than any swatch file is refused before its first line is
// read, which runs to the line's end however far that is; one of the
// largest size still reads.
TEST_F(CSwatchFilesTest, AFileLargerThanAnySwatchFileIsRefusedUnread)
{
    for (const int64_t size : {swatchfiles::kMaxFileBytes, swatchfiles::kMaxFileBytes + 1})
    {
        SCOPED_TRACE(size);
        (void)Manager().RemoveSwatch(-1, 0, 0);
        Add(0, 0xFF000001u, "Kept");
        const bool large = size > swatchfiles::kMaxFileBytes;
        const std::string path = m_Temp.Native("padded.swatches");
        std::filesystem::copy_file(kFixture, path, std::filesystem::copy_options::overwrite_existing);
        // Zeros after the record, as a sparse file.
        std::filesystem::resize_file(path, uintmax_t(size));
        gCFRef ref(Text(path));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        EXPECT_EQ(CQK3SwatchManager::IsObjectValid(&file, nullptr), large ? 0 : 1);
        ASSERT_EQ(file.Close(), 0);
        Forget();
        EXPECT_EQ(Manager().LoadSwatches(0, &ref, 1), 0);
        const std::vector<std::string> names = large ? std::vector<std::string>{"Kept"}
                                                     : std::vector<std::string>{"Moss", "%%", "Rose"};
        EXPECT_EQ(Names(0), names);
        EXPECT_EQ(Reports().size(), large ? 1u : 0u);
    }
}

// Files are written with the fixed texts whatever the language, so a file
// written in one language reads in another; a file headed in a language
// no longer current is refused.
TEST_F(CSwatchFilesTest, FilesWrittenInOneLanguageReadInAnother)
{
    Add(0, 0xFF336699u, "Steel");
    gCMemFile written;
    ASSERT_EQ(Manager().SaveSwatchesToStream(0, &written, nullptr), 0);
    const Bytes bytes = Contents(written);
    const Bytes fixed = Image();
    EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), bytes.begin()));
    Language("Farbfelder", "Ausgabe");
    EXPECT_EQ(Manager().LoadSwatchesFromStream(1, Memory(bytes).get(), 1, nullptr), 0);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Steel"}));
    EXPECT_EQ(Manager().LoadSwatchesFromStream(
                  1, Memory(Image("Nuancier") + Record(0xFF00308F, Payload(1, {1}))).get(), 1, nullptr),
              17);
}

// A replacing load that fails keeps the set and tells nothing of a
// removal; one that succeeds tells of the removal, then of the new set.
TEST_F(CSwatchFilesTest, AFailedReplacingLoadLosesNothing)
{
    Add(0, 0xFF000001u, "One");
    Add(0, 0xFF000002u, "Two");
    const std::string bad = m_Temp.Native("bad.swatches");
    WriteFile(bad, Header() + Record(0xFF00308F, Payload(9, {1, 2})));
    gCFRef badRef(Text(bad));
    Forget();
    EXPECT_EQ(Manager().LoadSwatches(0, &badRef, 1), 0);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"One", "Two"}));
    EXPECT_TRUE(SwatchMessages().empty());
    EXPECT_EQ(Reports(), (std::vector<std::string>{"unreadable"}));

    gCFRef fixture(Text(kFixture));
    Forget();
    EXPECT_EQ(Manager().LoadSwatches(0, &fixture, 1), 0);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"Moss", "%%", "Rose"}));
    EXPECT_EQ(SwatchMessages(), (std::vector<uint32_t>{msgSwatchesRemoved, msgSwatchSetChanged}));
    const auto removed = m_UI.RequestsOf(msgSwatchesRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(Reports().empty());

    // A file that is not there is told as such.
    gCFRef missing(Text(m_Temp.Native("missing.swatches")));
    Forget();
    EXPECT_EQ(Manager().LoadSwatches(0, &missing, 1), 0);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"not found"}));
    EXPECT_EQ(Manager().SwatchCount(0), 3);
}

// Writing a shorter set over a file leaves no tail of the longer one.
TEST_F(CSwatchFilesTest, AShorterSetReplacesTheWholeFile)
{
    for (int i = 0; i < 5; ++i)
        Add(0, 0xFF000000u + uint32_t(i), "A long swatch name " + std::to_string(i));
    Add(1, 0xFFABCDEFu, "Short");
    gCFRef ref(Text(m_Temp.Native("set.swatches")));
    ASSERT_EQ(Manager().SaveSwatches(0, &ref), 0);
    ASSERT_EQ(Manager().SaveSwatches(1, &ref), 0);
    gCFRef fresh(Text(m_Temp.Native("fresh.swatches")));
    ASSERT_EQ(Manager().SaveSwatches(1, &fresh), 0);
    EXPECT_EQ(FileBytes(m_Temp.Native("set.swatches")), FileBytes(m_Temp.Native("fresh.swatches")));

    // Another set number is refused and told.
    EXPECT_EQ(Manager().SaveSwatches(2, &ref), 0);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"bad set"}));
}

// A painting's swatch block replaces the painting's swatches, silently,
// and pins them to the board; without a swatch manager it is skipped.
TEST_F(CSwatchFilesTest, APaintingsSwatchBlockReplacesThePaintingsSet)
{
    const Bytes block = Payload(2, {0xFF010203u, 0xFF040506u}, "Version3", {"Wash", "Glaze"});
    CProjectInfo project;
    gCProgress progress(0, gCString(), 0);
    {
        auto stream = Memory(block);
        EXPECT_EQ(CQK3ProjectIO::ParseBlock(*stream, 0xFF00308Fu, block.size(), &project, nullptr, progress), 0);
    }
    auto owned = std::make_unique<CQK3SwatchManager>();
    CQK3SwatchManager* manager = owned.get();
    m_UI.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::move(owned));
    int32_t old = -1;
    ASSERT_EQ(manager->AddSwatch(1, CPixel(0xFF999999u), Text("Old"), 0, &old), 0);
    Forget();
    // The block read from a stream that goes on: the reader stops at its
    // record's end.
    const Bytes stream = block + Payload(0, {}, "Version3", {"Beyond"});
    auto memory = Memory(stream);
    EXPECT_EQ(CQK3ProjectIO::ParseBlock(*memory, 0xFF00308Fu, block.size(), &project, nullptr, progress), 0);
    ASSERT_EQ(manager->SwatchCount(1), 2);
    EXPECT_EQ(Utf8((*manager->SwatchArray(1))[1]->m_csName), "Glaze");
    EXPECT_EQ(manager->SwatchByUID(old), nullptr);
    EXPECT_TRUE(SwatchMessages().empty());
    EXPECT_EQ(m_pToolbox->m_aPinned.size(), 2u);

    // A damaged block costs the painting its swatches, never the painting.
    const Bytes damaged = Payload(1000, {0xFF010203u, 0xFF040506u}, "Version3", {"Wash", "Glaze"});
    auto bad = Memory(damaged);
    EXPECT_EQ(CQK3ProjectIO::ParseBlock(*bad, 0xFF00308Fu, damaged.size(), &project, nullptr, progress), 0);
    EXPECT_EQ(manager->SwatchCount(1), 0);
}
} // namespace swatchtest
