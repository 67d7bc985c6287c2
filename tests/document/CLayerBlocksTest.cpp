/*
 * Tests how layers are written to bytes and read back, in the file form and the undo form. Helpers
 * build tagged records by hand or split saved bytes into records, so a test can load chosen input
 * or check what a save wrote at a given offset. Layers reach their surroundings through a fake
 * backbone that the fixture fills with a canvas, an undo recorder and a source that answers canvas
 * questions. Most tests run in the order build, save, inspect, load into a fresh layer, compare.
 * The last two cover the class-wide layer settings and the factory that picks a class for a layer
 * type.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCanvasInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeStickerLayer.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerFactory.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CQK3ProjectIOFace.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "CUndoRecorderStub.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layerblockstest
{
using Bytes = std::vector<uint8_t>;

// These tags are compared with the first four bytes of a record, or written there when a test
// builds its own input.
constexpr uint32_t kParams = 0xFF003087;
constexpr uint32_t kPaper = 0xFF003088;
constexpr uint32_t kOwnPaper = 0xFF003E09;
constexpr uint32_t kPassCount = 0xFF003089;
constexpr uint32_t kPass = 0xFF00308A;
constexpr uint32_t kOrigin = 0xFF00330D;
constexpr uint32_t kNegativeDepth = 0xFF003200;
constexpr uint32_t kPaperHandle = 0xFF00330A;
constexpr uint32_t kRedundant = 0xFF003480;
constexpr uint32_t kPaintData = 0xFF003086;

// --- Bytes ---

Bytes BytesOf(gCMemFile& file)
{
    // The bytes are copied out, so the result stays valid after the caller's memory file has gone.
    const auto* p = file.GetBlock()->m_pData;
    return Bytes(p, p + file.Length());
}

void Put(Bytes& b, const void* p, size_t n)
{
    // Grown and copied rather than inserted: g++ 12 warns of an overflow in
    // the inlined insert that cannot happen.
    if (n == 0)
        return;
    // The old size has to be noted before the resize, since it is where the new bytes start. The
    // source must not lie inside `b`, because growing the vector may move its storage.
    const size_t at = b.size();
    b.resize(at + n);
    std::memcpy(b.data() + at, p, n);
}
// Appends the value's bytes as they lie in memory, so the argument's type decides the width.
// Callers cast where it matters: `int32_t(5)` adds 4 bytes and `int64_t(77)` adds 8.
template <class T> void Put(Bytes& b, T v)
{
    Put(b, &v, sizeof v);
}
// A record or block: tag, 64-bit length, payload.
Bytes Record(uint32_t tag, const Bytes& payload)
{
    Bytes b;
    Put(b, tag);
    // The length counts the payload alone, without the 12 bytes of tag and length. A record of one
    // `int32_t` therefore says 4 and takes 16 bytes.
    Put(b, int64_t(payload.size()));
    // An empty payload may have a null data pointer; `Put` returns before the copy when the size
    // is 0.
    Put(b, payload.data(), payload.size());
    return b;
}
template <class T> Bytes Value(T v)
{
    Bytes b;
    Put(b, v);
    return b;
}
// Puts the parts end to end with no padding, which is how records lie inside a block.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        Put(b, p.data(), p.size());
    return b;
}
// Copies rather than casting the pointer, because a field may lie at an offset that does not suit
// its type. The caller must make sure that `sizeof(T)` bytes exist at that offset.
template <class T> T At(const Bytes& b, int64_t at)
{
    T v{};
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Offsets count from the start of the buffer given to `Records`, not from the enclosing block. The
// record's own header therefore starts at `payload - 12`, which the tests use to cut out whole
// records.
struct CRec
{
    uint32_t tag;
    int64_t payload; // offset of the payload
    int64_t size;
};
// The records between two offsets, stepping over each by its length.
std::vector<CRec> Records(const Bytes& b, int64_t from, int64_t to)
{
    std::vector<CRec> out;
    // A header needs 12 bytes, so a shorter remainder ends the walk. With a 16-byte record at
    // offset 0, the entry gets payload 12 and size 4, and the next record is read at 16.
    for (int64_t at = from; at + 12 <= to;)
    {
        const auto size = At<int64_t>(b, at + 4);
        out.push_back({At<uint32_t>(b, at), at + 12, size});
        at += 12 + size;
    }
    return out;
}
// Keeps order and repeats, so comparing the result with a list checks the sequence of records as
// well as their presence.
std::vector<uint32_t> Tags(const std::vector<CRec>& recs)
{
    std::vector<uint32_t> tags;
    for (const CRec& r : recs)
        tags.push_back(r.tag);
    return tags;
}
// The records of the block at `at`, passes included (they follow the pass
// count record in the block).
std::vector<CRec> BlockRecords(const Bytes& b, int64_t at)
{
    // Skips the block's own header and takes the end from its length field. Records nested inside
    // these are not opened.
    return Records(b, at + 12, at + 12 + At<int64_t>(b, at + 4));
}
// Gives the first match, or null when the tag is absent. The pointer leads into `recs`, so that
// vector must outlive it.
const CRec* Find(const std::vector<CRec>& recs, uint32_t tag)
{
    for (const CRec& r : recs)
        if (r.tag == tag)
            return &r;
    return nullptr;
}

// Returns the layer's result code instead of checking it, so that tests of damaged input can
// expect a failure. A negative `length` stands for the size of `bytes`; another value lets a test
// promise more or fewer bytes than the stream holds.
long Load(CLayerBase& layer, const Bytes& bytes, int64_t length = -1)
{
    gCMemFile file;
    if (!bytes.empty())
    {
        EXPECT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    // Writing moved the file position forward, so reading has to start again from the beginning.
    EXPECT_EQ(file.Rewind(), 0);
    return layer.LoadLayerData(&file, length < 0 ? int64_t(bytes.size()) : length, nullptr);
}

// A failed save is recorded as a test failure but does not stop the test; the bytes written up to
// then are still returned.
Bytes Save(CLayerBase& layer, long b = 0, CImage16* mask = nullptr)
{
    gCMemFile file;
    EXPECT_EQ(layer.SaveLayerData(&file, 1, b, mask, nullptr), 0);
    return BytesOf(file);
}

// Writes the undo form, which `Load` reads through the same `LoadLayerData` call as the file form.
Bytes SaveUndo(CLayerBase& layer)
{
    gCMemFile file;
    EXPECT_EQ(layer.PersistLayerPropertyUndoData(&file), 0);
    return BytesOf(file);
}

// --- Cells and images ---

CPaintCell Cell(uint32_t colour, uint16_t height = 0, uint8_t shine = 0, uint8_t metal = 0)
{
    // Members not set here keep what the default constructor gives them. They matter too, since
    // `Same` compares the whole object.
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    cell.m_nHeight = height;
    cell.m_nShine = shine;
    cell.m_nMetal = metal;
    return cell;
}
void Paint(CLayer& layer, int32_t x, int32_t y, const CPaintCell& cell)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    nav.SetRandomCell(x, y, &cell);
}
CPaintCell CellAt(CLayer& layer, int32_t x, int32_t y)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    // A null answer becomes a default cell, so places without a stored cell can be compared like
    // any other.
    return cell ? *cell : CPaintCell();
}
bool Same(const CPaintCell& a, const CPaintCell& b)
{
    // Compares all bytes of the two cells, so a difference in a member that no test names is
    // noticed too.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::unique_ptr<CImage8> Grain(int32_t w, int32_t h, uint8_t seed)
{
    // Rows are `SW()` bytes apart, which need not equal the width. Values wrap at 256 and depend
    // on seed and position: seed 5 at x 2, y 1 gives 5 + 6 + 7 = 18.
    auto image = std::make_unique<CImage8>(w, h);
    void* p = nullptr;
    EXPECT_EQ(image->Lock(p), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            static_cast<uint8_t*>(p)[y * image->SW() + x] = uint8_t(seed + x * 3 + y * 7);
    (void)image->Unlock();
    return image;
}

// --- The document around a layer ---

// Answers the canvas-info request as the layer manager does.
class CCanvasInfoSource : public gCCmdTarget
{
public:
    // The two requests use their arguments differently. The canvas-info request passes the place
    // for its answer in `data`; the held-resource question passes the address it asks about in
    // `data` and the address of a 64-bit answer in `value`.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // The answer is written through `data`, although the parameter is const, so the sender
        // must pass a writable `CCanvasInfo`.
        if (id == msgCanvasInfo && flag == 0 && data)
        {
            *static_cast<CCanvasInfo*>(const_cast<void*>(data)) = m_Info;
            return 0;
        }
        // The resource's address is compared and never followed, so a pointer to an object that no
        // longer exists can be asked about.
        if (id == msgResourceHeld && value)
        {
            *reinterpret_cast<int64_t*>(value) = data == m_pHeld ? 1 : 0;
            return 0;
        }
        // Any other message is answered with 0 and changes nothing.
        return 0;
    }
    CCanvasInfo m_Info;
    // While this is null, any non-null address is answered as not held.
    const void* m_pHeld = nullptr;
};

// Restores the painting reader's state however a test ends.
struct CScopedReaderState
{
    // Runs when the fixture is destroyed, so the values are put back even if a failed ASSERT
    // leaves the test early. They are statics, and a value left behind would reach the tests that
    // follow.
    ~CScopedReaderState()
    {
        CQK3ProjectIOFace::m_rScriptLoadScale = 1.0f;
        CQK3ProjectIOFace::m_nLoadingLayer = 0;
        CQK3ProjectIOFace::m_nUnpersistFileVersion = 0;
    }
};

// Gives each test a fresh 100 by 100 canvas and a backbone that leads to the fakes. A test changes
// the surroundings by setting members of `m_Source`, `m_Backbone` or the reader's statics before
// it saves or loads.
class LayerBlocksTest : public ::testing::Test
{
protected:
    LayerBlocksTest()
    {
        // All members are constructed before this body runs, so `m_Install` has been given the
        // backbone before its pointers are filled in here. No layer may be used before that is
        // done.
        m_Canvas.m_nWidth = 100;
        m_Canvas.m_nHeight = 100;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pForward = &m_Source;
        m_Backbone.m_pUndo = &m_Undo;
    }

    // A paint layer of the document's size with paint, relief, wet paint,
    // shine and metal in two tiles, a grain, a name and some properties.
    std::unique_ptr<CLayer> PaintedLayer()
    {
        auto layer = std::make_unique<CLayer>();
        EXPECT_EQ(layer->SetSize(100, 100), 0);
        // The start of each row shifts with `y % 5`, so painted cells do not line up in columns.
        // Row 7 starts at x 2 and goes on with 13 and 24; the cell at 2, 7 gets height 14, shine 7
        // and metal 2. The colour's top byte is 0x80, and `y | 1` keeps the shine above 0 in row
        // 0.
        for (int32_t y = 0; y < 100; y += 7)
            for (int32_t x = y % 5; x < 100; x += 11)
                Paint(*layer, x, y, Cell(0x80000000u | uint32_t(x * 977 + y), uint16_t(x * y), uint8_t(y | 1), uint8_t(x)));
        // The width of 16 tells this grain apart from the 8-wide canvas paper in the bottom-layer
        // test.
        auto grain = Grain(16, 12, 5);
        EXPECT_EQ(layer->SetPaperTexture(grain.get()), 0);
        layer->SetPaperTextureOffset(gCRPoint(3.0f, 4.0f));
        layer->SetPaperTextureScale(0.25f);
        layer->SetPaperTextureDepth(0.75f);
        layer->SetLayerName(gCString(u"Wash"));
        layer->SetLayerOpacity(0.5f);
        layer->SetLayerBlendMode(7);
        layer->SetLayerBumpBlending(2);
        layer->SetLayerLockAlphaToLayerBelow(1);
        return layer;
    }

    CCanvasInfoSource m_Source;
    CUndoRecorderStub m_Undo;
    CFakeCanvas m_Canvas;
    CFakeBackbone m_Backbone;
    // Holds the address of `m_Backbone`, so it has to be declared after it; members are destroyed
    // in reverse order, which ends the installation before the backbone goes.
    CScopedBackboneModule m_Install{&m_Backbone};
    CRawImageCodec m_Codec;
    CScopedReaderState m_Reader;
};

// A base block of a paint layer holding the given records.
Bytes BaseBlock(std::initializer_list<Bytes> records)
{
    return Record(CLayerBase::kPaintBaseBlockID, Join(records));
}

// The 56-byte parameter record's payload, or its first 10 items.
Bytes Params(float depth, float scale, gCRPoint offset, float opacity = 1.0f, bool old = false)
{
    // Depth and scale are stored twice: at offsets 8 and 16, and again at 40 and 44. Opacity is at
    // 24 and the grain offset at 48 and 52.
    Bytes b;
    Put(b, uint32_t(0));
    for (float v : {0.0f, depth, 0.0f, scale, 0.0f, opacity, 0.0f})
        Put(b, v);
    Put(b, int32_t(1));
    Put(b, int32_t(0));
    // The first ten items take 40 bytes, so the short form ends before the second depth and scale
    // and has no grain offset.
    if (old)
        return b;
    Put(b, depth);
    Put(b, scale);
    Put(b, offset.x);
    Put(b, offset.y);
    return b;
}

// --- Base block ---

TEST_F(LayerBlocksTest, BaseBlockRangesAreEnforcedOnReading)
{
    // NaN fails every ordered comparison, so a plain clamp could let it through; the test expects
    // it to end as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Bytes record;
        // Reads one property back as a long. Opacity is multiplied by 1000 first, since the cast
        // would otherwise cut fractions to 0.
        std::function<long(const CLayer&)> field;
        long expected;
    };
    // Out-of-range numbers go to the nearest end (blend 40 gives 27, bump 7 gives 2), and flags
    // turn any value but 0 into 1. Types differ: 1 to 3 are taken, while 0, 4 and 5 leave the new
    // layer's type 0 alone instead of moving to a neighbour.
    const Case cases[] = {
        {"blend 40", Record(0xFF003201, Value(int32_t(40))), [](const CLayer& l) { return l.LayerBlendMode(); }, 27},
        {"blend -3", Record(0xFF003201, Value(int32_t(-3))), [](const CLayer& l) { return l.LayerBlendMode(); }, 0},
        {"blend 12", Record(0xFF003201, Value(int32_t(12))), [](const CLayer& l) { return l.LayerBlendMode(); }, 12},
        {"bump 7", Record(0xFF003304, Value(int32_t(7))), [](const CLayer& l) { return l.LayerBumpBlending(); }, 2},
        {"bump -1", Record(0xFF003304, Value(int32_t(-1))), [](const CLayer& l) { return l.LayerBumpBlending(); }, 0},
        {"opacity 1.5", Record(0xFF003308, Value(1.5f)),
         [](const CLayer& l) { return long(l.LayerOpacity() * 1000); }, 1000},
        {"opacity -0.25", Record(0xFF003308, Value(-0.25f)),
         [](const CLayer& l) { return long(l.LayerOpacity() * 1000); }, 0},
        {"opacity NaN", Record(0xFF003308, Value(nan)), [](const CLayer& l) { return long(l.LayerOpacity() * 1000); },
         0},
        {"visible 5", Record(0xFF003307, Value(int32_t(5))), [](const CLayer& l) { return l.LayerVisible(); }, 1},
        {"visible 0", Record(0xFF003307, Value(int32_t(0))), [](const CLayer& l) { return l.LayerVisible(); }, 0},
        {"lock all -9", Record(0xFF003310, Value(int32_t(-9))), [](const CLayer& l) { return l.LayerLockAll(); }, 1},
        {"preserve pixels 2", Record(0xFF00330E, Value(int32_t(2))),
         [](const CLayer& l) { return l.PreservePixels(); }, 1},
        {"preserve position 3", Record(0xFF00330F, Value(int32_t(3))),
         [](const CLayer& l) { return l.PreservePosition(); }, 1},
        {"transparency 4", Record(0xFF00330B, Value(int32_t(4))),
         [](const CLayer& l) { return l.LayerPreserveTransparency(); }, 1},
        {"alpha to below 8", Record(0xFF00330C, Value(int32_t(8))),
         [](const CLayer& l) { return l.LayerLockAlphaToLayerBelow(); }, 1},
        {"type 2", Record(0xFF003303, Value(int32_t(2))), [](const CLayer& l) { return l.LayerType(); }, 2},
        {"type 1", Record(0xFF003303, Value(int32_t(1))), [](const CLayer& l) { return l.LayerType(); }, 1},
        {"type 3", Record(0xFF003303, Value(int32_t(3))), [](const CLayer& l) { return l.LayerType(); }, 3},
        {"type 0 ignored", Record(0xFF003303, Value(int32_t(0))), [](const CLayer& l) { return l.LayerType(); }, 0},
        {"type 4 ignored", Record(0xFF003303, Value(int32_t(4))), [](const CLayer& l) { return l.LayerType(); }, 0},
        {"type 5 ignored", Record(0xFF003303, Value(int32_t(5))), [](const CLayer& l) { return l.LayerType(); }, 0},
        {"unknown tag skipped", Record(0xFF00ABCD, Value(int64_t(77))),
         [](const CLayer& l) { return l.LayerBlendMode(); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayer layer;
        // Loading must succeed for these values too: a number out of range is corrected or ignored
        // and does not make the block fail.
        ASSERT_EQ(Load(layer, BaseBlock({c.record})), 0);
        EXPECT_EQ(c.field(layer), c.expected);
    }
}

TEST_F(LayerBlocksTest, NameLosesTrailingLineEndsAndIsCutTo250InTheStoredRecordOnly)
{
    // The open painting keeps its long name through a save and an undo
    // record; what is stored holds the first 250 units, or 249 where the
    // 250th would split a character written as two units.
    struct Case
    {
        const char* name;
        std::u16string text;
        long stored;
    };
    // The first face takes units 250 and 251, so a cut after 250 units would keep half of it. The
    // stored name therefore ends after the 249 plain letters.
    std::u16string split(249, u'n');
    split += u"\U0001F600\U0001F600";
    for (const Case& c : {Case{"plain", std::u16string(300, u'n'), 250}, Case{"pair at 250", split, 249}})
    {
        SCOPED_TRACE(c.name);
        CLayer layer;
        ASSERT_EQ(layer.SetSize(4, 4), 0);
        layer.SetLayerName(gCString(c.text.c_str()));
        const Bytes saved = Save(layer);
        const Bytes undo = SaveUndo(layer);
        // Checked after both saves, because either of them could have shortened the layer's own
        // name.
        EXPECT_TRUE(layer.LayerName() == gCString(c.text.c_str()));

        CLayer loaded;
        ASSERT_EQ(loaded.SetSize(4, 4), 0);
        ASSERT_EQ(Load(loaded, saved), 0);
        EXPECT_TRUE(loaded.LayerName() == gCString(c.text.substr(0, size_t(c.stored)).c_str()));
        // The undo form keeps its one size whatever was cut.
        EXPECT_EQ(undo.size(), SaveUndo(loaded).size());
    }

    // A file stream writes no NUL after the text; the trailing TAB is
    // stored in the name itself here.
    CLayer tabbed;
    // The payload is five 16-bit units, low byte first: A, b, TAB, CR and LF. Reading drops the
    // last three.
    ASSERT_EQ(Load(tabbed, BaseBlock({Record(0xFF003300, Bytes{'A', 0, 'b', 0, 9, 0, 13, 0, 10, 0})})), 0);
    EXPECT_TRUE(tabbed.LayerName() == gCString(u"Ab"));
}

TEST_F(LayerBlocksTest, BaseBlockWrittenInTextModeDiffersFromItsLengthAndGives16)
{
    // A plain base layer is enough here, since the name and the length check belong to the base
    // block.
    CLayerBase group;
    group.SetLayerType(CLayerBase::kLayerGroupOpen);
    group.SetLayerName(gCString(u"Group"));
    for (long undo : {0L, 1L})
    {
        SCOPED_TRACE(undo ? "undo form" : "file form");
        gCMemFile file;
        (void)file.SetReadWriteTextAsAscii(1);
        // Text written as ASCII takes another number of bytes than the block's length allows for,
        // and the save has to report that with 16 instead of returning 0.
        EXPECT_EQ(group.PrivateSaveLayerData(&file, undo), 16);
    }
}

TEST_F(LayerBlocksTest, BaseBlockLengthMatchesOnFilesAndMemory)
{
    // Declared first and so destroyed last, after the file object that uses a path inside it.
    CTempFolder folder;
    CLayerBase group;
    group.SetLayerType(CLayerBase::kLayerGroupClosed);
    group.SetLayerName(gCString(u"Skies"));
    gCFile file;
    gCFRef ref(folder.Path("group"));
    ASSERT_EQ(file.Open(&ref, 0), 0);
    // "Skies" has five units, hence 10 bytes of text. The ten value records have a 12-byte header
    // and 4 bytes each, which makes 160, and the whole block comes to 198 bytes.
    ASSERT_EQ(group.SaveLayerData(&file, 1, 0, nullptr, nullptr), 0);
    // Header, name record without NUL (12 + 10 + 4), ten value records.
    EXPECT_EQ(file.Length(), 12 + 26 + 160);
    ASSERT_EQ(file.Rewind(), 0);
    CLayerBase loaded;
    ASSERT_EQ(loaded.LoadLayerData(&file, file.Length(), nullptr), 0);
    EXPECT_EQ(loaded.LayerType(), CLayerBase::kLayerGroupClosed);
    EXPECT_TRUE(loaded.LayerName() == gCString(u"Skies"));
}

TEST_F(LayerBlocksTest, UndoFormsHaveOneLengthWhateverTheName)
{
    // The empty name is included because it must take the same fixed space as a long one.
    for (const char16_t* name : {u"", u"x", u"A rather long name for a layer"})
    {
        SCOPED_TRACE(std::string("name length ") + std::to_string(std::u16string(name).size()));
        CLayerBase group;
        group.SetLayerType(CLayerBase::kLayerGroupOpen);
        group.SetLayerName(gCString(name));
        // The name's share is the same 528 + 2 bytes for all three names, so the total is 702 each
        // time.
        EXPECT_EQ(SaveUndo(group).size(), size_t(12 + 528 + 2 + 160));
        CLayer paint;
        paint.SetLayerName(gCString(name));
        // A paint layer puts 88 bytes in front of the same base block: a header with the 56 bytes
        // of parameters, then a header with the 8-byte grain handle. That gives 790.
        EXPECT_EQ(SaveUndo(paint).size(), size_t(12 + 56 + 12 + 8 + 12 + 528 + 2 + 160));
    }
}

// --- Parameter record ---

TEST_F(LayerBlocksTest, NegativeDepthIsStoredAsItsSizeWithASignRecord)
{
    auto layer = PaintedLayer();
    layer->SetPaperTextureDepth(-0.4f);
    // Saved without the canvas settings, so offsets 8 and 40 both carry the layer's own depth. The
    // bottom-layer test shows them differing.
    const Bytes saved = Save(*layer);
    const auto recs = BlockRecords(saved, 0);
    const CRec* params = Find(recs, kParams);
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->size, 56);
    EXPECT_EQ(At<float>(saved, params->payload + 8), 0.4f);
    EXPECT_EQ(At<float>(saved, params->payload + 40), 0.4f);
    // The stored depth has lost its sign, so this record is what lets a reader tell -0.4 from 0.4.
    const CRec* sign = Find(recs, kNegativeDepth);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(At<int32_t>(saved, sign->payload), 1);

    CLayer loaded;
    ASSERT_EQ(Load(loaded, saved), 0);
    EXPECT_EQ(loaded.PaperTextureDepth(), -0.4f);

    // The undo form keeps the sign in the record itself.
    const Bytes undo = SaveUndo(*layer);
    // The parameters follow the first 12-byte header directly in this form, so offset 40 inside
    // them is byte 52 of the stream.
    EXPECT_EQ(At<float>(undo, 12 + 40), -0.4f);
    CLayer restored;
    ASSERT_EQ(Load(restored, undo), 0);
    EXPECT_EQ(restored.PaperTextureDepth(), -0.4f);
}

TEST_F(LayerBlocksTest, TenItemRecordKeepsDepthAndScaleAndCentresTheGrain)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(100, 100), 0);
    auto grain = Grain(64, 64, 1);
    // The grain and the layer's size have to be set before the load, because the centred offset is
    // worked out from both.
    ASSERT_EQ(layer.SetPaperTexture(grain.get()), 0);
    layer.SetPaperTextureDepth(0.7f);
    layer.SetPaperTextureScale(0.3f);
    layer.SetPaperTextureOffset(gCRPoint(9.0f, 9.0f));
    // The record's depth 0.1 and scale 0.9 differ from the layer's 0.7 and 0.3, so taking them by
    // mistake would show. Its opacity does belong to the layer and is taken.
    ASSERT_EQ(Load(layer, Record(kPaintData, Record(kParams, Params(0.1f, 0.9f, {}, 0.25f, true)))), 0);
    EXPECT_EQ(layer.PaperTextureDepth(), 0.7f);
    EXPECT_EQ(layer.PaperTextureScale(), 0.3f);
    EXPECT_EQ(layer.LayerOpacity(), 0.25f);
    // (64 - 100) / 2 = -18, wrapped into the 64-texel grain.
    EXPECT_EQ(layer.PaperTextureOffset().x, 46.0f);
    EXPECT_EQ(layer.PaperTextureOffset().y, 46.0f);
}

TEST_F(LayerBlocksTest, LoadScaleGrowsTheGrainAndItsOffset)
{
    // This static applies to layers loaded from here on; `m_Reader` sets it back to 1 when the
    // test ends.
    CQK3ProjectIOFace::m_rScriptLoadScale = 2.0f;
    CLayer layer;
    ASSERT_EQ(Load(layer, Record(kPaintData, Record(kParams, Params(0.5f, 0.5f, gCRPoint(3.0f, -4.0f))))), 0);
    // Doubling the painting does not double the stored scale: 0.5 becomes about 0.7071. The
    // offsets do double, from 3 and -4 to 6 and -8. The tolerance allows for rounding in the
    // square root.
    EXPECT_NEAR(layer.PaperTextureScale(), std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(layer.PaperTextureOffset().x, 6.0f);
    EXPECT_EQ(layer.PaperTextureOffset().y, -8.0f);
}

TEST_F(LayerBlocksTest, CanvasSettingsAndCanvasPaperGoWithTheBottomLayer)
{
    // `m_Info` keeps a bare pointer to this image, so it has to live until the last save that asks
    // for the canvas settings.
    auto canvasPaper = Grain(8, 8, 40);
    m_Source.m_Info.m_pxPaperColour = CPixel(0xFF102030u);
    m_Source.m_Info.m_rPaperShine = 0.3f;
    m_Source.m_Info.m_rPaperTextureDepth = 0.6f;
    m_Source.m_Info.m_nPaperOpacity = 51;
    m_Source.m_Info.m_imPaperTexture = canvasPaper.get();
    auto layer = PaintedLayer();
    // The 1 asks for the canvas settings and canvas paper to be stored along with the layer.
    const Bytes saved = Save(*layer, 1);
    const auto recs = BlockRecords(saved, 0);
    // The canvas paper is written before the layer's own grain, and that order decides which of
    // them a reader ends up with. There is no sign record, as the depth is positive.
    EXPECT_EQ(Tags(recs), (std::vector<uint32_t>{kParams, kPaper, kOwnPaper, kPassCount, kPass, kPass, kPass, kPass,
                                                 kPass, kOrigin}));
    // The first 40 bytes now describe the canvas and the rest the layer: depth 0.6 at offset 8
    // comes from the canvas, 0.75 at 40 from the layer. The opacity 51 is stored as 51 / 255,
    // which is 0.2.
    const int64_t p = recs[0].payload;
    EXPECT_EQ(At<uint32_t>(saved, p), 0xFF102030u);
    EXPECT_EQ(At<float>(saved, p + 4), 0.3f);
    EXPECT_EQ(At<float>(saved, p + 8), 0.6f);
    EXPECT_EQ(At<float>(saved, p + 28), 51 / 255.0f);
    EXPECT_EQ(At<int32_t>(saved, p + 36), 1);
    EXPECT_EQ(At<float>(saved, p + 40), 0.75f);

    // The bottom layer of a newer painting keeps the canvas paper out of its
    // own grain; any other layer takes it as its grain.
    struct Case
    {
        int32_t index, version;
        int32_t grainWidth;
    };
    for (const Case& c : {Case{0, 0x30000, 16}, Case{0, 0x2FFFF, 16}, Case{1, 0x30000, 16}})
    {
        SCOPED_TRACE("layer " + std::to_string(c.index) + " version " + std::to_string(c.version));
        // The reader takes the layer's index and the file version from these statics, so both must
        // be set before `Load`.
        CQK3ProjectIOFace::m_nLoadingLayer = c.index;
        CQK3ProjectIOFace::m_nUnpersistFileVersion = c.version;
        CLayer loaded;
        ASSERT_EQ(Load(loaded, saved), 0);
        ASSERT_NE(loaded.PaperTexture(), nullptr);
        // The layer's own grain (record 0xFF003E09) comes after and wins.
        EXPECT_EQ(loaded.PaperTexture()->GetWidth(), c.grainWidth);
    }
    // Without the layer's own grain the version decides: at 0x30000 the bottom layer gets no
    // grain, and one below that it takes the 8-wide canvas paper. A width of 0 stands for no
    // grain.
    for (const Case& c : {Case{0, 0x30000, 0}, Case{0, 0x2FFFF, 8}})
    {
        SCOPED_TRACE("canvas paper alone, version " + std::to_string(c.version));
        CQK3ProjectIOFace::m_nLoadingLayer = c.index;
        CQK3ProjectIOFace::m_nUnpersistFileVersion = c.version;
        // Going back 12 bytes from the payload brings the record's header along, so the slice is a
        // whole record that can be put in a new block.
        const Bytes paper(saved.begin() + recs[1].payload - 12, saved.begin() + recs[1].payload + recs[1].size);
        CLayer loaded;
        ASSERT_EQ(Load(loaded, Record(kPaintData, paper)), 0);
        EXPECT_EQ(loaded.PaperTexture() ? loaded.PaperTexture()->GetWidth() : 0, c.grainWidth);
    }
}

TEST_F(LayerBlocksTest, GrainHandleIsTakenOnlyWhenTheDocumentVouchesForIt)
{
    auto pooled = Grain(5, 5, 9);
    CLayer source;
    ASSERT_EQ(source.SetPaperTexture(pooled.get()), 0);
    const Bytes undo = SaveUndo(source);
    // The handle names the source's own copy.
    EXPECT_EQ(At<uint32_t>(undo, 12 + 56), kPaperHandle);
    const auto handle = At<uint64_t>(undo, 12 + 56 + 12);
    // The stored handle is the address of the grain held by `source`, which stays in scope so that
    // the address is still good when the loads below take it.
    EXPECT_EQ(handle, uint64_t(reinterpret_cast<uintptr_t>(source.PaperTexture())));
    for (bool vouched : {false, true})
    {
        SCOPED_TRACE(vouched ? "held" : "not held");
        // Makes `ProcessData` answer 1 for this one address, or 0 when the handle is not vouched
        // for.
        m_Source.m_pHeld = vouched ? static_cast<const void*>(source.PaperTexture()) : nullptr;
        CLayer loaded;
        // The load succeeds in both cases: a handle that nobody vouches for leaves the layer
        // without a grain but is no error.
        ASSERT_EQ(Load(loaded, undo), 0);
        EXPECT_EQ(loaded.PaperTexture() != nullptr, vouched);
    }
}

// --- Cells ---

TEST_F(LayerBlocksTest, EmptyPaintLayerStoresNoPassesAndReadsBackEmpty)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(100, 100), 0);
    const Bytes saved = Save(layer);
    const auto recs = BlockRecords(saved, 0);
    // With no paint, the pass count record is left out altogether instead of being written as 0.
    EXPECT_EQ(Tags(recs), (std::vector<uint32_t>{kParams, kOrigin}));

    CLayer loaded;
    ASSERT_EQ(loaded.SetSize(100, 100), 0);
    // Painting and clearing first gives the layer a past, so the test covers more than a layer
    // that was never touched.
    Paint(loaded, 3, 3, Cell(0xFF00FF00u));
    ASSERT_EQ(loaded.Clear(), 0);
    ASSERT_EQ(Load(loaded, saved), 0);
    EXPECT_TRUE(loaded.IsEmptyLayer());
    // The stream has no pass to give a size, and the layer keeps the one it had.
    EXPECT_EQ(loaded.Width(), 100);
}

TEST_F(LayerBlocksTest, SelectionLimitsTheCellsToItsBoxAndStoresTheBoxCentre)
{
    auto layer = PaintedLayer();
    // Puts a cell with colour, height, shine and metal inside the selected box, so the comparison
    // below has a known full cell to find.
    Paint(*layer, 12, 22, Cell(0xFF123456u, 300, 7, 9));
    // In the mask 0 means selected and 0xFFFF not selected. The box covers x 10 to 19 and y 20 to
    // 29.
    CImage16 mask(100, 100);
    {
        void* p = nullptr;
        ASSERT_EQ(mask.Lock(p), 0);
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x)
                static_cast<uint16_t*>(p)[y * mask.GetLockedStride() + x] =
                    x >= 10 && x < 20 && y >= 20 && y < 30 ? 0 : 0xFFFF;
        (void)mask.Unlock();
    }
    const Bytes saved = Save(*layer, 0, &mask);
    const auto recs = BlockRecords(saved, 0);
    const CRec* pass = Find(recs, kPass);
    ASSERT_NE(pass, nullptr);
    // A pass starts with its width and height, here the 10 by 10 of the box and not the layer's
    // 100 by 100.
    EXPECT_EQ(At<int32_t>(saved, pass->payload), 10);
    EXPECT_EQ(At<int32_t>(saved, pass->payload + 4), 10);
    const CRec* origin = Find(recs, kOrigin);
    ASSERT_NE(origin, nullptr);
    // The origin is the box's centre measured from the canvas centre: 15 - 50 = -35 across and 25
    // - 50 = -25 down.
    EXPECT_EQ(At<float>(saved, origin->payload), 15.0f - 50.0f);
    EXPECT_EQ(At<float>(saved, origin->payload + 4), 25.0f - 50.0f);

    CLayer pasted;
    // `pasted` was never given a size, so it has to take 10 by 10 from the stored passes.
    ASSERT_EQ(Load(pasted, saved), 0);
    EXPECT_EQ(pasted.Width(), 10);
    EXPECT_EQ(pasted.Height(), 10);
    EXPECT_EQ(pasted.LayerOrigin().x, -35.0f);
    EXPECT_EQ(pasted.LayerOrigin().y, -25.0f);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
        {
            SCOPED_TRACE("cell " + std::to_string(x) + ", " + std::to_string(y));
            // The box's corner at 10, 20 has become cell 0, 0, hence the shift on the original's
            // side.
            EXPECT_TRUE(Same(CellAt(pasted, x, y), CellAt(*layer, x + 10, y + 20)));
        }
}

TEST_F(LayerBlocksTest, SmallSelectionIsWidenedToWhatTheReaderTakes)
{
    auto layer = PaintedLayer();
    CImage16 mask(100, 100);
    {
        void* p = nullptr;
        ASSERT_EQ(mask.Lock(p), 0);
        // Selects four cells of one row at the right edge. The rest is 0xFF00 instead of 0xFFFF,
        // so a value somewhat below the maximum must count as not selected too.
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x)
                static_cast<uint16_t*>(p)[y * mask.GetLockedStride() + x] = x >= 96 && y == 50 ? 0 : 0xFF00;
        (void)mask.Unlock();
    }
    const Bytes saved = Save(*layer, 0, &mask);
    const auto recs = BlockRecords(saved, 0);
    const CRec* pass = Find(recs, kPass);
    ASSERT_NE(pass, nullptr);
    // The 4 by 1 box is stored as 8 by 8. Both sides have to grow, since the loads here are
    // expected to work with what was saved.
    EXPECT_EQ(At<int32_t>(saved, pass->payload), 8);
    EXPECT_EQ(At<int32_t>(saved, pass->payload + 4), 8);
    CLayer pasted;
    EXPECT_EQ(Load(pasted, saved), 0);
    EXPECT_EQ(pasted.Width(), 8);
}

// --- Round trips ---

TEST_F(LayerBlocksTest, LayersRoundTripByteForByte)
{
    struct Case
    {
        const char* name;
        // Builds the original when the case runs, so the cases share no layer.
        std::function<std::unique_ptr<CLayerBase>()> make;
        bool undo;
    };
    // Sets the same blend mode and lock on each group, so what differs between the group cases is
    // type, name and opacity.
    auto group = [](long type, const char16_t* name, float opacity) {
        auto layer = std::make_unique<CLayerBase>();
        layer->SetLayerType(type);
        layer->SetLayerName(gCString(name));
        layer->SetLayerOpacity(opacity);
        layer->SetLayerBlendMode(26);
        layer->SetLayerLockAll(1);
        return layer;
    };
    const Case cases[] = {
        {"painted layer", [this] { return std::unique_ptr<CLayerBase>(PaintedLayer()); }, false},
        {"painted layer, negative depth, hidden",
         [this] {
             auto layer = PaintedLayer();
             layer->SetPaperTextureDepth(-0.2f);
             // Set directly on the member, so the hidden state reaches the save without passing
             // through a setter.
             layer->m_fVisible = 0;
             layer->SetPreservePixels(1);
             return std::unique_ptr<CLayerBase>(std::move(layer));
         },
         false},
        {"empty paint layer",
         [] {
             auto layer = std::make_unique<CLayer>();
             EXPECT_EQ(layer->SetSize(100, 100), 0);
             return std::unique_ptr<CLayerBase>(std::move(layer));
         },
         false},
        {"open group", [&] { return group(1, u"Trees", 0.75f); }, false},
        {"closed group", [&] { return group(2, u"", 1.0f); }, false},
        {"group end", [&] { return group(3, u"</Layer group>", 1.0f); }, false},
        // The grain's handle names an object of the layer's own; without a
        // grain it is 0 on both sides.
        {"painted layer, undo form",
         [this] {
             auto layer = PaintedLayer();
             EXPECT_EQ(layer->SetPaperTexture(nullptr), 0);
             return std::unique_ptr<CLayerBase>(std::move(layer));
         },
         true},
        {"group, undo form", [&] { return group(2, u"Closed", 0.5f); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto original = c.make();
        const Bytes first = c.undo ? SaveUndo(*original) : Save(*original);
        std::unique_ptr<CLayerBase> copy(CLayerFactory::MakeLayer(original->LayerType()));
        ASSERT_NE(copy, nullptr);
        // The copy starts as an open group whatever the original was, so in the closed-group and
        // group-end cases the right type can come from the bytes alone.
        if (copy->LayerType() != CLayerBase::kLayerPaint)
            copy->SetLayerType(CLayerBase::kLayerGroupOpen);
        ASSERT_EQ(copy->SetSize(100, 100), 0);
        ASSERT_EQ(Load(*copy, first), 0);
        EXPECT_EQ(copy->LayerType(), original->LayerType());
        const Bytes second = c.undo ? SaveUndo(*copy) : Save(*copy);
        // Comparing two saves covers all that the format stores, including properties that have no
        // check of their own here.
        EXPECT_EQ(first, second);
    }
}

TEST_F(LayerBlocksTest, SpilledLayerIsSavedWholeAndSpilledAgain)
{
    auto layer = PaintedLayer();
    const Bytes loadedBytes = Save(*layer);
    // Moves the cells out of memory; the save below must fetch them itself.
    ASSERT_EQ(layer->Unload(), 0);
    ASSERT_EQ(layer->IsLoaded(), 0);
    EXPECT_EQ(Save(*layer), loadedBytes);
    // The save leaves the layer as it found it, so saving a large painting does not keep all its
    // layers in memory.
    EXPECT_EQ(layer->IsLoaded(), 0);

    // Written, it cannot move out again (no file to move to): it stays in
    // memory, and the painting is saved all the same.
    m_Backbone.m_pUndo = nullptr;
    // The layer is still moved out at this point, so the save has to bring its cells back before
    // it finds that they cannot leave again.
    EXPECT_EQ(Save(*layer), loadedBytes);
    EXPECT_NE(layer->IsLoaded(), 0);
}

TEST_F(LayerBlocksTest, StickerLayerWritesItsOwnBlocksAndAPlainCopy)
{
    // Without a registered maker the factory makes no sticker layer, so this has to come before
    // `MakeLayer` and stay until the end of the test.
    CScopedFakeStickerMaker maker;
    std::unique_ptr<CLayerBase> made(CLayerFactory::MakeLayer(CLayerBase::kLayerSticker));
    auto* sticker = dynamic_cast<CFakeStickerLayer*>(made.get());
    ASSERT_NE(sticker, nullptr);
    ASSERT_EQ(sticker->SetSize(100, 100), 0);
    Paint(*sticker, 40, 41, Cell(0xFF445566u, 12, 3, 4));
    gCRect bounds;
    ASSERT_EQ(sticker->InsertStickerInstance({}, 0, bounds, 0), 0);
    sticker->SetLayerName(gCString(u"Stamp"));
    // A negative depth makes both data blocks carry a sign record, which the tag lists below
    // expect.
    sticker->SetPaperTextureDepth(-0.3f);

    gCMemFile file;
    ASSERT_EQ(sticker->SaveLayerData(&file, 1, 0, nullptr, nullptr), 0);
    // Marks where the sticker's own blocks end and the plain copy begins; the sticker reader is
    // given this as its length.
    const int64_t ownEnd = file.Length();
    ASSERT_EQ(sticker->SaveRedundantLayerDataForQK2(&file, 1, 0, nullptr), 0);
    const Bytes saved = BytesOf(file);
    const auto top = Records(saved, 0, int64_t(saved.size()));
    // The redundant-data record stands beside the paint block and not around it: its length ends
    // before the copy, so stepping over it leads straight to the paint block.
    EXPECT_EQ(Tags(top), (std::vector<uint32_t>{CLayerBase::kStickerDataBlockID, CLayerBase::kOtherBaseBlockID,
                                                kRedundant, kPaintData, CLayerBase::kOtherBaseBlockID}));
    // Stops the test if a block is missing, since `top` is indexed up to 4 from here on.
    ASSERT_EQ(top.size(), 5u);
    // The sticker's data block has no cells but its own record; the plain
    // copy has the cells and no sticker record.
    EXPECT_EQ(Tags(BlockRecords(saved, top[0].payload - 12)),
              (std::vector<uint32_t>{kParams, kNegativeDepth, CFakeStickerLayer::kCountTag}));
    EXPECT_EQ(Tags(BlockRecords(saved, top[3].payload - 12)),
              (std::vector<uint32_t>{kParams, kPassCount, kPass, kPass, kPass, kPass, kPass, kOrigin, kNegativeDepth}));
    // The payloads are compared without their headers: both base blocks must say the same about
    // the layer.
    const Bytes base1(saved.begin() + top[1].payload, saved.begin() + top[1].payload + top[1].size);
    const Bytes base2(saved.begin() + top[4].payload, saved.begin() + top[4].payload + top[4].size);
    EXPECT_EQ(base1, base2);

    // An older reader's paint layer gets the cells from the copy.
    const Bytes plain(saved.begin() + top[3].payload - 12, saved.end());
    // This stream starts at the paint block's header, past the sticker's blocks and the
    // redundant-data record.
    CLayer older;
    ASSERT_EQ(Load(older, plain), 0);
    EXPECT_TRUE(Same(CellAt(older, 40, 41), Cell(0xFF445566u, 12, 3, 4)));
    EXPECT_EQ(older.PaperTextureDepth(), -0.3f);
    // The base block it read is the same as the sticker's, yet the layer remains a paint layer.
    EXPECT_EQ(older.LayerType(), CLayerBase::kLayerPaint);

    // A reader that knows stickers reads the first two blocks.
    CFakeStickerLayer reloaded;
    // The length stops the reader at the end of the sticker's own blocks, although the plain copy
    // follows in the stream.
    ASSERT_EQ(Load(reloaded, saved, ownEnd), 0);
    EXPECT_EQ(reloaded.m_nLoadedCount, 1);
    EXPECT_TRUE(reloaded.LayerName() == gCString(u"Stamp"));
    EXPECT_EQ(reloaded.LayerType(), CLayerBase::kLayerSticker);

    // A paint layer writes no copy.
    CLayer paint;
    gCMemFile none;
    EXPECT_EQ(paint.SaveRedundantLayerDataForQK2(&none, 1, 0, nullptr), 0);
    EXPECT_EQ(none.Length(), 0);
}

// --- Damaged blocks ---

TEST_F(LayerBlocksTest, TruncatedBlocksGive16)
{
    auto layer = PaintedLayer();
    const Bytes saved = Save(*layer);
    const auto top = Records(saved, 0, int64_t(saved.size()));
    ASSERT_EQ(top.size(), 2u);
    // A cut exactly here leaves the first block whole, so nothing in it is truncated and the loop
    // skips that position.
    const int64_t boundary = top[1].payload - 12;
    // Cuts at each of the first 199 positions, where the headers and the parameters lie, then in
    // steps of 97 to keep the test short over the cells.
    for (int64_t cut = 1; cut < int64_t(saved.size()); cut += (cut < 200 ? 1 : 97))
    {
        if (cut == boundary)
            continue;
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes truncated(saved.begin(), saved.begin() + cut);
        CLayer a;
        // Here the bytes run out before the promised length. In the second load all bytes are
        // there but the length ends early; both must be noticed.
        EXPECT_EQ(Load(a, truncated, int64_t(saved.size())), 16);
        // The same cut given as the length of a whole stream.
        CLayer b;
        EXPECT_EQ(Load(b, saved, cut), 16);
    }
}

TEST_F(LayerBlocksTest, DamagedRecordsAreRefused)
{
    const Bytes params = Record(kParams, Params(0.5f, 0.5f, {}));
    const Bytes base = BaseBlock({Record(0xFF003201, Value(int32_t(3)))});
    Bytes header;
    // Plain int literals add 4 bytes each, so this is a 16-byte pass header that starts with a
    // width of 32768 and a height of 8.
    Put(header, 32768);
    Put(header, 8);
    Put(header, 0);
    Put(header, 0);
    Bytes hugePass = header;
    // Adds 1,048,576 bytes, 4 for each of the 32768 by 8 cells, so the refusal has to come from
    // the side length and not from a lack of data.
    hugePass.resize(hugePass.size() + 32768 * 8 * 4);
    // Writes the given count but always one pass, so a case can state a count that the data does
    // not match.
    auto passes = [](int32_t count, const Bytes& first) {
        return Join({Record(kPassCount, Value(count)), Record(kPass, first)});
    };
    // A record that claims more than its block holds, with more bytes after
    // the block, so only its block's end can tell.
    Bytes overlong = Record(kParams, Params(0.5f, 0.5f, {}));
    // The record is 68 bytes long with a payload of 56, and it now claims 88. That runs 32 bytes
    // past its block and into the base block behind it.
    const int64_t claimed = int64_t(overlong.size()) + 20;
    std::memcpy(overlong.data() + 4, &claimed, 8);
    struct Case
    {
        const char* name;
        Bytes bytes;
        long expected;
    };
    // A count of 5 is what a painted layer stores; with no passes behind it the load gives 16,
    // like other data that ends too soon. Counts of 6 and -1 give 17, as do lengths that run past
    // their block. An unknown record of length 0 is no damage and is stepped over.
    const Case cases[] = {
        {"record beyond its block", Join({Record(kPaintData, overlong), base}), 17},
        {"empty unknown record", Join({Record(kPaintData, Join({Record(0xFF00ABCD, {}), params})), base}), 0},
        {"six passes", Join({Record(kPaintData, Join({params, passes(6, header)})), base}), 17},
        {"negative pass count", Join({Record(kPaintData, Join({params, passes(-1, header)})), base}), 17},
        {"side of 32768", Join({Record(kPaintData, Join({params, passes(1, hugePass)})), base}), 16},
        {"pass beyond its block",
         Join({Record(kPaintData, Join({params, Record(kPassCount, Value(int32_t(1))), Value(kPass),
                                        Value(int64_t(4000)), header})),
               base}),
         17},
        {"missing passes", Join({Record(kPaintData, Join({params, Record(kPassCount, Value(int32_t(5)))})), base}), 16},
        {"short parameter record", Join({Record(kPaintData, Record(kParams, Bytes(20, 0))), base}), 16},
        {"block inside blocks too deep",
         Record(kPaintData, Record(kPaintData, Record(kPaintData, Record(kPaintData, Record(kPaintData, params))))),
         16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayer layer;
        EXPECT_EQ(Load(layer, c.bytes), c.expected);
    }
    // A negative length in a record's header.
    Bytes negative = Record(0xFF00ABCD, {});
    const int64_t minus = -4;
    // Following this length would go backwards: from the end of the 12-byte header to 4 bytes
    // before it, inside the same record. The reader must refuse it before stepping.
    std::memcpy(negative.data() + 4, &minus, 8);
    CLayer layer;
    EXPECT_EQ(Load(layer, Join({Record(kPaintData, Join({negative, params})), base})), 17);
}

// --- Class-wide settings ---

TEST_F(LayerBlocksTest, LayerGlobalsRoundTripAndMarkEveryThumbnail)
{
    // Copies the class-wide settings when it is created and puts them back in its destructor, so
    // they return to their old values even when an ASSERT ends the test early.
    struct Saved
    {
        CPixel a = CLayerBase::m_pxCheckerA, b = CLayerBase::m_pxCheckerB;
        int32_t size = CLayerBase::m_nCheckerSize, against = CLayerBase::m_eRenderThumbnailAgainst;
        gCPoint thumb = CLayerBase::m_szDefaultThumbnailSize;
        int32_t changed = CLayerBase::m_fBackChanged;
        ~Saved()
        {
            CLayerBase::m_pxCheckerA = a;
            CLayerBase::m_pxCheckerB = b;
            CLayerBase::m_nCheckerSize = size;
            CLayerBase::m_eRenderThumbnailAgainst = against;
            CLayerBase::m_szDefaultThumbnailSize = thumb;
            CLayerBase::m_fBackChanged = changed;
        }
    } restore;
    gCMemFile file;
    CLayerBase::m_pxCheckerA = CPixel(0xFF112233u);
    CLayerBase::m_pxCheckerB = CPixel(0xFF445566u);
    CLayerBase::m_nCheckerSize = 6;
    CLayerBase::m_eRenderThumbnailAgainst = 1;
    CLayerBase::m_szDefaultThumbnailSize = gCPoint(64, 48);
    ASSERT_EQ(CLayerBase::SaveLayerGlobalData(&file), 0);
    // Two colours, the checker size, the thumbnail choice and the two thumbnail sides take 4 bytes
    // each. That accounts for all 24, so the changed flag is not stored.
    EXPECT_EQ(file.Length(), 24);

    // Changes some values after the save, so the later checks can tell what was really loaded from
    // what was merely left over.
    CLayerBase::m_pxCheckerA = CPixel(0u);
    CLayerBase::m_nCheckerSize = 1;
    CLayerBase::m_fBackChanged = 0;
    // Cut short: nothing changes.
    gCMemFile shortFile;
    // Gives 20 of the 24 bytes, so the last value is missing. The settings may therefore not be
    // assigned one by one as they are read; all must have arrived first.
    ASSERT_EQ(shortFile.WriteBlock(file.GetBlock()->m_pData, 20), 0);
    ASSERT_EQ(shortFile.Rewind(), 0);
    EXPECT_NE(CLayerBase::LoadLayerGlobalData(&shortFile), 0);
    EXPECT_EQ(CLayerBase::m_pxCheckerA.Value(), 0u);
    EXPECT_EQ(CLayerBase::m_fBackChanged, 0);

    // Saving left the position at the end of the file, so it has to go back before the full load.
    ASSERT_EQ(file.Rewind(), 0);
    ASSERT_EQ(CLayerBase::LoadLayerGlobalData(&file), 0);
    EXPECT_EQ(CLayerBase::m_pxCheckerA.Value(), 0xFF112233u);
    EXPECT_EQ(CLayerBase::m_pxCheckerB.Value(), 0xFF445566u);
    EXPECT_EQ(CLayerBase::m_nCheckerSize, 6);
    EXPECT_EQ(CLayerBase::m_eRenderThumbnailAgainst, 1);
    EXPECT_EQ(CLayerBase::m_szDefaultThumbnailSize.x, 64);
    EXPECT_EQ(CLayerBase::m_szDefaultThumbnailSize.y, 48);
    // Loading new settings raises this flag, which the failed load above had to leave at 0.
    EXPECT_EQ(CLayerBase::m_fBackChanged, 1);
}

// --- Factory ---

TEST(LayerFactoryTest, MakesTheClassOfEachType)
{
    struct Case
    {
        long type;
        bool sticker;
        const char* made; // "paint", "base", "sticker" or "none"
    };
    // Type 5 appears twice because it depends on a maker: none without one, a sticker layer with
    // one. Type 6 stays without a layer even then, so the maker serves its own type alone.
    const Case cases[] = {
        {0, false, "paint"}, {1, false, "base"},   {2, false, "base"},   {3, false, "base"},
        {4, false, "none"},  {5, false, "none"},   {5, true, "sticker"}, {-1, false, "none"},
        {6, false, "none"},  {6, true, "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.sticker ? " with sticker maker" : ""));
        // Declared before the layer, so the layer is destroyed while the maker is still
        // registered.
        std::unique_ptr<CScopedFakeStickerMaker> maker;
        if (c.sticker)
            maker = std::make_unique<CScopedFakeStickerMaker>();
        std::unique_ptr<CLayerBase> layer(CLayerFactory::MakeLayer(c.type));
        const std::string made = c.made;
        if (made == "none")
        {
            EXPECT_EQ(layer, nullptr);
            continue;
        }
        ASSERT_NE(layer, nullptr);
        // A sticker layer is a `CLayer` as well, so the cast must succeed for "paint" and
        // "sticker" and fail for "base".
        EXPECT_EQ(dynamic_cast<CLayer*>(layer.get()) != nullptr, made != "base");
        EXPECT_EQ(dynamic_cast<CStickerLayerFace*>(layer.get()) != nullptr, made == "sticker");
        if (made == "sticker")
        {
            EXPECT_EQ(layer->LayerType(), CLayerBase::kLayerSticker);
            // The sticker layer writes its data block under its own tag, which keeps it apart from
            // a paint layer's block in a file.
            EXPECT_EQ(dynamic_cast<CLayer*>(layer.get())->FileBlockHeaderID(), CLayerBase::kStickerDataBlockID);
        }
    }
    // The scope's end gave the slot back.
    EXPECT_EQ(CLayerFactory::MakerFor(5), nullptr);
    // Type 9 is not accepted for registration. The null result alone could also mean an empty
    // slot, so the next check makes sure that nothing was stored.
    EXPECT_EQ(CLayerFactory::RegisterMaker(9, &CFakeStickerLayer::Make), nullptr);
    EXPECT_EQ(CLayerFactory::MakerFor(9), nullptr);
}

} // namespace layerblockstest
