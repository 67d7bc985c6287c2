// Gradient blocks and gradient files: what is written, byte for byte; what
// reads back, held to its ranges; damaged blocks and files end with a code
// and never walk back; the header is found wherever it lies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CImNav.h"
#include "CImage.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "GradientTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace gradienttest
{
namespace
{
// The tests that use this file read its third item as the bare gradient block. It has no preview
// item, so its items are one fewer than an exported file's.
const std::string kDawn = PIGMORA_TEST_DATA "/colour/dawn.gradient";

// A file that cannot be opened gives empty bytes rather than an error, so callers notice it by the
// number of items they get.
Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture's gradient.
CQKGradient Dawn()
{
    // A colour stop is position, red, green, blue, midpoint, source; an alpha stop is position,
    // opacity. The second colour stop has source 1 and an off-centre midpoint, so a reader that
    // falls back on defaults is caught.
    CQKGradient g = Make({{0.0f, 1.0f, 0.5f, 0.0f, 0.5f, 0}, {1.0f, 0, 0, 0, 0.25f, 1}},
                         {{0.0f, 1.0f}, {0.75f, 0.5f}}, 0.5f);
    g.m_csName = u"Dawn";
    return g;
}

// Builds only the records inside a colour point; the caller wraps them in 0xFF0043A1. Position
// comes after the colour here, whereas Make takes it first.
Bytes ColourPoint(uint32_t source, float r, float g, float b, float position, float midpoint)
{
    return Record(0xFF0043A2, U32(source)) + Record(0xFF0043A3, Real(r) + Real(g) + Real(b)) +
           Record(0xFF0043A4, Real(position)) + Record(0xFF0043A5, Real(midpoint));
}
// The inside of an alpha point, to be wrapped in 0xFF0043C1. Opacity comes before position, the
// reverse of Make's alpha stops.
Bytes AlphaPoint(float opacity, float position, float midpoint)
{
    return Record(0xFF0043C2, Real(opacity)) + Record(0xFF0043C3, Real(position)) +
           Record(0xFF0043C4, Real(midpoint));
}
// A whole colour point whose position is also its grey level, so a test can tell which points
// survived by their positions alone.
Bytes Point(float position)
{
    return Record(0xFF0043A1, ColourPoint(0, position, position, position, position, 0.5f));
}
// Declares three colour points without supplying any, so each case decides how many really follow.
const Bytes kColours3 = Record(0xFF0043A0, U32(3));

// An item of a gradient file: signed number and size.
Bytes Item(int32_t number, const Bytes& payload, int64_t size = -1)
{
    Bytes b;
    Put32(b, uint32_t(number));
    // A size below 0 stands for the payload's true length. Any other size goes in as given, so
    // that a header can lie: 400 over a payload of 4 bytes makes an item that runs past the end.
    Put64(b, uint64_t(size < 0 ? int64_t(payload.size()) : size));
    return b + payload;
}

// The items of a file, in order, as (number, payload).
std::vector<std::pair<int32_t, Bytes>> Items(const Bytes& file)
{
    std::vector<std::pair<int32_t, Bytes>> items;
    // An item's header takes 12 bytes, 4 for the number and 8 for the size, so a tail shorter than
    // that ends the walk.
    for (size_t at = 0; at + 12 <= file.size();)
    {
        int32_t number = 0;
        int64_t size = 0;
        // Copied rather than read through a cast pointer, since an item may start at an offset
        // that is not aligned for its fields.
        std::memcpy(&number, &file[at], 4);
        std::memcpy(&size, &file[at + 4], 8);
        items.emplace_back(
            number, Bytes(file.begin() + long(at) + 12, file.begin() + long(at) + 12 + size));
        // The size leaves out the header: an item at 0 with a 4-byte payload puts the next one at
        // 16.
        at += 12 + size_t(size);
    }
    return items;
}

// Compares floats exactly, as a value that is only stored and read back must not change at all.
// The list sizes are asserted before the loops index both lists; a failed assertion leaves this
// helper but not the test that called it.
void ExpectSame(const CQKGradient& a, const CQKGradient& b)
{
    EXPECT_EQ(std::string(a.m_csName.Ascii()), std::string(b.m_csName.Ascii()));
    EXPECT_EQ(a.m_rSmoothness, b.m_rSmoothness);
    ASSERT_EQ(a.m_aColourPoints.GetSize(), b.m_aColourPoints.GetSize());
    ASSERT_EQ(a.m_aAlphaPoints.GetSize(), b.m_aAlphaPoints.GetSize());
    for (long i = 0; i < a.m_aColourPoints.GetSize(); ++i)
    {
        const CQKGradientPoint &p = a.m_aColourPoints[i], &q = b.m_aColourPoints[i];
        EXPECT_EQ(p.m_rPosition, q.m_rPosition);
        EXPECT_EQ(p.m_rMidpoint, q.m_rMidpoint);
        EXPECT_EQ(p.m_nColourSource, q.m_nColourSource);
        EXPECT_EQ(p.m_Colour, q.m_Colour);
    }
    for (long i = 0; i < a.m_aAlphaPoints.GetSize(); ++i)
    {
        EXPECT_EQ(a.m_aAlphaPoints[i].m_rPosition, b.m_aAlphaPoints[i].m_rPosition);
        EXPECT_EQ(a.m_aAlphaPoints[i].m_rMidpoint, b.m_aAlphaPoints[i].m_rMidpoint);
        EXPECT_EQ(a.m_aAlphaPoints[i].m_rOpacity, b.m_aAlphaPoints[i].m_rOpacity);
    }
}

class CGradientFilesTest : public CGradientTest
{
protected:
    // Declared before the member that installs it, so it is built first and destroyed last, and
    // the installed service never outlives its object. The tests need it for the PNG preview.
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CTempFolder m_Temp;
};
} // namespace

// Written to disk, the file is the hand-made fixture but for its preview,
// a PNG of the strip; read back, it is the same gradient.
TEST_F(CGradientFilesTest, AFileOnDiskIsTheFixtureAndItsPreviewIsTheStrip)
{
    const std::string path = m_Temp.Native("dawn.gradient");
    {
        gCFRef ref(CTempFolder::Text(path));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 2), 0);
        ASSERT_EQ(Dawn().ExportToQKGrad(&file), 0);
        // Closed before FileBytes opens the same path through a stream of its own, so that the
        // bytes compared are the finished file.
        ASSERT_EQ(file.Close(), 0);
    }
    const auto written = Items(FileBytes(path));
    const auto fixture = Items(FileBytes(kDawn));
    ASSERT_EQ(written.size(), 4u);
    ASSERT_EQ(fixture.size(), 3u);
    EXPECT_EQ(written[0], fixture[0]);
    EXPECT_EQ(written[1], fixture[1]);
    // The preview sits third in the written file, so the gradient block is its fourth item but the
    // fixture's third.
    EXPECT_EQ(written[3], fixture[2]);
    // Only the preview's number is checked here. Its PNG bytes may vary with the encoder, so its
    // pixels are compared further down instead.
    ASSERT_EQ(written[2].first, 102);

    CImage expected(230, 40), preview;
    {
        CImNav nav(&expected);
        // Draws the strip afresh at the preview's size, which gives the pixels to expect without
        // going through the file.
        ASSERT_EQ(Dawn().RenderProxy(nav, 0, 1, 0), 0);
    }
    gCMemFile file;
    Fill(file, FileBytes(path));
    ASSERT_EQ(CQKGradient::GetPreviewFromQKGrad(&file, &preview), 0);
    ASSERT_EQ(preview.GetWidth(), 230);
    ASSERT_EQ(preview.GetHeight(), 40);
    CImNav a(&expected), b(&preview);
    // PNG loses nothing, so every pixel has to match exactly, with no tolerance.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 230; ++x)
            ASSERT_EQ(a.Row(y)[x].Value(), b.Row(y)[x].Value()) << x << "," << y;

    CQKGradient read;
    gCMemFile fixtureFile;
    Fill(fixtureFile, FileBytes(kDawn));
    ASSERT_EQ(read.InitialiseFromQKGrad(&fixtureFile), 0);
    ExpectSame(read, Dawn());
    // Without a preview item the file still loads, but has no preview.
    ASSERT_EQ(fixtureFile.Rewind(), 0);
    EXPECT_EQ(CQKGradient::GetPreviewFromQKGrad(&fixtureFile, &preview), 6);
}

TEST_F(CGradientFilesTest, AFileIsWrittenFromTheStreamsStartAndLeavesNoOldTail)
{
    gCMemFile file;
    // Old content longer than the export, with the position set deep inside it. Writing from the
    // position would leave 0xEE at the front, and failing to cut the stream would leave it at the
    // end.
    Fill(file, Bytes(5000, 0xEE));
    ASSERT_EQ(file.SetFilePos(4000), 0);
    ASSERT_EQ(Dawn().ExportToQKGrad(&file), 0);
    const Bytes bytes = Contents(file);
    ASSERT_GE(bytes.size(), 12u);
    // The header item's number is 100 and its low byte comes first, so this byte shows that
    // writing began at offset 0.
    EXPECT_EQ(bytes[0], 100);
    EXPECT_LT(bytes.size(), 5000u);
    EXPECT_NE(bytes.back(), 0xEE);
    ASSERT_EQ(file.Rewind(), 0);
    EXPECT_EQ(CQKGradient::IsQKGrad(&file), 1);
    EXPECT_EQ(Dawn().ExportToQKGrad(nullptr), 6);
}

// The block as written, and what an empty name and empty lists become.
TEST_F(CGradientFilesTest, TheBlockIsWrittenRecordByRecordAndReadsBack)
{
    gCMemFile block;
    // SaveGradient writes the records alone, without the item number and size, so the result
    // equals the payload of the fixture's item and not the whole item.
    ASSERT_EQ(Dawn().SaveGradient(block), 0);
    const Bytes fixture = Items(FileBytes(kDawn))[2].second;
    EXPECT_EQ(Contents(block), fixture);

    CQKGradient bare;
    bare.m_rSmoothness = 0.25f;
    gCMemFile empty;
    ASSERT_EQ(bare.SaveGradient(empty), 0);
    // An empty name still gets its record, with no payload, while an empty list leaves out even
    // its count.
    EXPECT_EQ(Contents(empty), Record(0xFF004384, {}) + Record(0xFF004385, Real(0.25f)));
    // Starts from a full gradient, so the load has to clear the old name and stops; an empty
    // target would pass even if it did not.
    CQKGradient read = Dawn();
    ASSERT_EQ(empty.Rewind(), 0);
    ASSERT_EQ(read.LoadGradient(empty, int64_t(empty.GetSize())), 0);
    EXPECT_TRUE(read.m_csName.IsEmpty());
    EXPECT_EQ(read.m_rSmoothness, 0.25f);
    EXPECT_EQ(read.m_aColourPoints.GetSize(), 0);
    EXPECT_EQ(read.m_aAlphaPoints.GetSize(), 0);
}

// Blocks as other writers, or damage, may leave them.
TEST_F(CGradientFilesTest, BlocksReadWhatTheyCanAndSayWhatTheyCouldNot)
{
    const Bytes unknown = Record(0x12345678, Bytes(7, 1));
    Bytes negative;
    Put32(negative, 0xFF004385);
    // The size of -12 undoes exactly the 12 bytes of the header. A reader that added it to its
    // position would land on the same record again and never finish.
    Put64(negative, uint64_t(-12));
    Bytes huge;
    Put32(huge, 0xFF004385);
    Put64(huge, 1000);
    // Each value lies outside its range or is malformed. In the first point, source 7 becomes 2,
    // colour (2, -1, 0.5) becomes (1, 0, 0.5), position 2 becomes 1 and midpoint -1 becomes 0. The
    // points are written from the last position to the first and come out sorted.
    const Bytes clamped =
        Record(0xFF004385, Real(-3)) + kColours3 +
        Record(0xFF0043A1, ColourPoint(7, 2.0f, -1.0f, 0.5f, 2.0f, -1.0f) + unknown) +
        Record(0xFF0043A1, ColourPoint(0xFFFFFFFFu, 0, 0, 0, 0.5f, 0.5f)) +
        Record(0xFF0043A1, Record(0xFF0043A4, Bytes(2, 0)) + Record(0xFF0043A2, U32(1))) +
        Record(0xFF0043C0, U32(1)) + Record(0xFF0043C1, AlphaPoint(5, -2, 9));
    // Damage gives 17 but keeps the points read before it, so the positions are checked for
    // failing cases too. Points count only after a count record, those beyond the count are
    // dropped without an error, and a later count changes nothing once a point is accepted.
    struct
    {
        const char* what;
        Bytes block;
        long result;
        std::vector<float> positions;
    } const cases[] = {
        {"three declared, two present", kColours3 + Point(0.1f) + Point(0.2f), 17, {0.1f, 0.2f}},
        {"a fourth beyond three",
         kColours3 + Point(0.1f) + Point(0.2f) + Point(0.3f) + Point(0.4f),
         0,
         {0.1f, 0.2f, 0.3f}},
        {"a point before its count",
         Point(0.9f) + Record(0xFF0043A0, U32(1)) + Point(0.3f),
         0,
         {0.3f}},
        {"a count after an accepted point",
         Record(0xFF0043A0, U32(1)) + Point(0.3f) + kColours3,
         0,
         {0.3f}},
        {"unknown records",
         unknown + Record(0xFF0043A0, U32(1)) + unknown + Point(0.6f) + unknown,
         0,
         {0.6f}},
        {"a negative size ends the block",
         Record(0xFF0043A0, U32(1)) + Point(0.6f) + negative + Point(0.7f),
         17,
         {0.6f}},
        {"a size past the block ends it",
         Record(0xFF0043A0, U32(1)) + Point(0.6f) + huge,
         17,
         {0.6f}},
        {"a record header cut short",
         Record(0xFF0043A0, U32(1)) + Point(0.6f) + Bytes(5, 0),
         17,
         {0.6f}},
        {"out-of-range values held", clamped, 0, {0.0f, 0.5f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gCMemFile stream;
        // Three bytes follow the block, so that stopping at the block's end can be told from
        // running to the end of the stream.
        Fill(stream, c.block + Bytes(3, 0xAB));
        CQKGradient g = Dawn();
        EXPECT_EQ(g.LoadGradient(stream, int64_t(c.block.size())), c.result);
        // Holds for damaged blocks as well: whatever the result, the stream is left just after the
        // block, where a caller can go on with what follows.
        EXPECT_EQ(stream.GetFilePos(), int64_t(c.block.size()));
        std::vector<float> positions;
        for (long i = 0; i < g.m_aColourPoints.GetSize(); ++i)
            positions.push_back(g.m_aColourPoints[i].m_rPosition);
        EXPECT_EQ(positions, c.positions);
    }
    gCMemFile stream;
    Fill(stream, clamped);
    CQKGradient g;
    ASSERT_EQ(g.LoadGradient(stream, int64_t(clamped.size())), 0);
    EXPECT_EQ(g.m_rSmoothness, 0.0f);
    const auto& cp = g.m_aColourPoints;
    // The first point written, now last because its position was held to 1.
    EXPECT_EQ(cp[2].m_nColourSource, 2);
    EXPECT_EQ(cp[2].m_Colour, C3RPoint(1.0f, 0.0f, 0.5f));
    EXPECT_EQ(cp[2].m_rMidpoint, 0.0f);
    // 0xFFFFFFFF is -1 as a signed number, so it is held to the lowest source, not the highest.
    EXPECT_EQ(cp[1].m_nColourSource, 0);
    EXPECT_EQ(cp[0].m_nColourSource, 1); // a record too short for its value is passed over
    EXPECT_EQ(cp[0].m_rPosition, 0.0f);
    ASSERT_EQ(g.m_aAlphaPoints.GetSize(), 1);
    EXPECT_EQ(g.m_aAlphaPoints[0].m_rOpacity, 1.0f);
    EXPECT_EQ(g.m_aAlphaPoints[0].m_rPosition, 0.0f);
    EXPECT_EQ(g.m_aAlphaPoints[0].m_rMidpoint, 1.0f);
    // A block longer than the stream is refused before anything changes.
    CQKGradient kept = Dawn();
    ASSERT_EQ(stream.Rewind(), 0);
    // The stream holds one byte less than the length claimed. Both stops of the old gradient must
    // still be there afterwards.
    EXPECT_EQ(kept.LoadGradient(stream, int64_t(clamped.size()) + 1), 16);
    EXPECT_EQ(kept.m_aColourPoints.GetSize(), 2);
}

// Stops that share a position make a hard edge whose colours depend on the
// order of the stops; the order written is the order read, however often the
// gradient goes through a block or a file.
TEST_F(CGradientFilesTest, StopsAtOnePositionKeepTheirOrderThroughSavesAndLoads)
{
    CQKGradient written = Make({{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0.5f, 1, 1, 0},
                                {0.5f, 0, 1, 1}, {0.5f, 1, 0, 1}, {1, 1, 1, 1}},
                               {{0.25f, 1}, {0.25f, 0.5f}, {0.25f, 0}, {0.25f, 0.75f}});
    // Set the order outright: the editor's own rule for adding a tied stop
    // is not what is under test.
    const C3RPoint order[] = {C3RPoint(1, 0, 0), C3RPoint(0, 1, 0), C3RPoint(0, 0, 1)};
    // Only the tie at position 0 is set by hand. The one at 0.5 stays as Make left it, which is
    // enough because every later comparison is with this same gradient.
    for (long i = 0; i < 3; ++i)
        written.m_aColourPoints.GetData()[i].SetColour(order[i]);
    const float opacities[] = {1, 0.5f, 0, 0.75f};
    for (long i = 0; i < 4; ++i)
        written.m_aAlphaPoints.GetData()[i].m_rOpacity = opacities[i];

    CQKGradient held = written;
    // Each round goes through a block and then a file, and the file's result starts the next
    // round. Both steps are checked, since a load that reversed ties would undo itself on the
    // second pass.
    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE(round);
        gCMemFile block;
        ASSERT_EQ(held.SaveGradient(block), 0);
        ASSERT_EQ(block.Rewind(), 0);
        CQKGradient read;
        ASSERT_EQ(read.LoadGradient(block, int64_t(block.GetSize())), 0);
        ExpectSame(read, written);
        gCMemFile file;
        ASSERT_EQ(read.ExportToQKGrad(&file), 0);
        ASSERT_EQ(file.Rewind(), 0);
        ASSERT_EQ(held.InitialiseFromQKGrad(&file), 0);
        ExpectSame(held, written);
    }
    EXPECT_EQ(held.m_aColourPoints[0].m_Colour, C3RPoint(1, 0, 0));
}

// A name reads back as it was written, blanks at its ends and all: names
// imported from other gradient files may carry them, and the line end the
// writer adds is the only one taken off.
TEST_F(CGradientFilesTest, NamesReadBackWithTheirOwnBlanks)
{
    // The name that ends in its own line end is the hard case: with the writer's added, two are
    // stored, and only the last may be taken off.
    for (const char16_t* name : {u"Dawn", u"  Dusk ", u"\tTide", u"Glow\r\n", u" "})
    {
        SCOPED_TRACE(std::string(gCString(name).Ascii()));
        CQKGradient written = Dawn();
        written.m_csName = name;
        gCMemFile block;
        ASSERT_EQ(written.SaveGradient(block), 0);
        ASSERT_EQ(block.Rewind(), 0);
        CQKGradient read;
        ASSERT_EQ(read.LoadGradient(block, int64_t(block.GetSize())), 0);
        // Compares the strings whole, so a lost blank or line end counts as a difference.
        EXPECT_TRUE(read.m_csName == gCString(name));
        gCMemFile file;
        ASSERT_EQ(read.ExportToQKGrad(&file), 0);
        ASSERT_EQ(file.Rewind(), 0);
        CQKGradient reopened;
        ASSERT_EQ(reopened.InitialiseFromQKGrad(&file), 0);
        EXPECT_TRUE(reopened.m_csName == gCString(name));
    }
}

// Loading and recognising differ: loading needs the header ahead of the block, while IsQKGrad
// finds it anywhere. A block placed first is therefore refused with 6 although the file is
// recognised.
TEST_F(CGradientFilesTest, FilesAreRecognisedByTheirHeaderAndRefusedWithoutIt)
{
    const Bytes header = Item(100, Text("Pigmora Gradient File", false));
    const Bytes version = Item(101, U32(1));
    const Bytes block = Item(103, Items(FileBytes(kDawn))[2].second);
    // Number 7 is none of the items a gradient file uses, so both searches have to step over it by
    // its size.
    const Bytes other = Item(7, Bytes(9, 3));
    Bytes backwards;
    Put32(backwards, 7);
    Put64(backwards, uint64_t(-12));
    struct
    {
        const char* what;
        Bytes file;
        long result;
        // Kept apart from the result, because a file with no block, or an empty one, ends with 0
        // and still loads nothing.
        bool loaded;
        long isFile;
    } const cases[] = {
        {"our file", header + version + block, 0, true, 1},
        {"header in other case with blanks",
         Item(100, Text(" \tpigmora GRADIENT file ", true)) + version + block, 0, true, 1},
        {"other items first", other + header + other + version + block, 0, true, 1},
        {"another header", Item(100, Text("Pigmora Swatches", false)) + version + block, 6, false,
         0},
        {"the block before the header", version + block + header, 6, false, 1},
        {"another version", header + Item(101, U32(2)) + block, 6, false, 1},
        {"no block", header + version, 0, false, 1},
        {"an item walking backwards", header + version + backwards + block, 17, false, 1},
        {"an item past the end", header + version + Item(103, Bytes(4, 0), 400), 17, false, 1},
        {"empty", {}, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gCMemFile file;
        Fill(file, c.file);
        CQKGradient g;
        // A marker for an untouched gradient: a load that takes place replaces it with Dawn, and
        // one that is refused or finds no block must leave it.
        g.m_csName = u"Kept";
        EXPECT_EQ(g.InitialiseFromQKGrad(&file), c.result);
        EXPECT_EQ(std::string(g.m_csName.Ascii()), c.loaded ? "Dawn" : "Kept");
        // The search runs from the position to the end, and rewinds.
        ASSERT_EQ(file.Rewind(), 0);
        EXPECT_EQ(CQKGradient::IsQKGrad(&file), c.isFile);
        EXPECT_EQ(file.GetFilePos(), 0);
    }
    EXPECT_EQ(CQKGradient::IsQKGrad(nullptr), 0);
    CQKGradient g;
    EXPECT_EQ(g.InitialiseFromQKGrad(nullptr), 6);
}
} // namespace gradienttest

namespace gradienttest
{
// The shipped category: every file is a gradient file named as its
// gradient, with a preview of the preview's size.
TEST_F(CGradientFilesTest, TheShippedGradientsAreGradientFilesWithPreviews)
{
    const std::filesystem::path folder =
        std::filesystem::path(PIGMORA_BUILT_RESOURCES) / "Gradients";
    int files = 0;
    // Goes into the category folders as well; a missing folder throws, which fails the test.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        EXPECT_EQ(entry.path().extension(), ".gradient");
        gCMemFile file;
        Fill(file, FileBytes(entry.path().string()));
        EXPECT_EQ(CQKGradient::IsQKGrad(&file), 1);
        CQKGradient g;
        ASSERT_EQ(g.InitialiseFromQKGrad(&file), 0);
        // Compares the name with the file name less its extension, so renaming a shipped file
        // means renaming the gradient inside it too.
        EXPECT_EQ(std::string(g.m_csName.Ascii()), entry.path().stem().string());
        EXPECT_GT(g.m_aColourPoints.GetSize() + g.m_aAlphaPoints.GetSize(), 1);
        CImage preview;
        // Called without a rewind after the load, so the preview must be found from wherever
        // loading leaves the stream.
        ASSERT_EQ(CQKGradient::GetPreviewFromQKGrad(&file, &preview), 0);
        EXPECT_EQ(preview.GetWidth(), 230);
        EXPECT_EQ(preview.GetHeight(), 40);
    }
    // Without this, an empty folder would pass, as the loop would have checked nothing.
    EXPECT_GE(files, 4);
}
} // namespace gradienttest
