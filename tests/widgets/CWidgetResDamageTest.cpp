// Widget and backdrop resources that are cut short or hold sizes they
// cannot: every failure is the loader's own report and code, never a read
// past the data (the sanitizer builds run these too).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CBackdrop.h"
#include "CMaskWidget.h"
#include "gCMemory.h"
#include "WidgetResourceSupport.h"

namespace
{
// One piece of a chunk's payload: its length in bytes and the message that
// reports it cut short.
struct SField
{
    size_t length;
    std::u16string message;
};
// A chunk: its tag, its payload pieces.
struct SChunkShape
{
    uint32_t tag;
    std::vector<SField> fields;
    bool hierarchy = false;
};

size_t StringBytes(std::u16string_view text)
{
    return 2 * (text.size() + 2);
}

// A hierarchy chunk of one entry named "Aa".
SChunkShape HierarchyShape()
{
    return {Tag("hier"),
            {{4, u"Widget hierarchy entries."},
             {StringBytes(u"Aa"), u"Widget hierarchy names."},
             {4, u"Widget hierarchy type."}},
            true};
}

// The alerts and result of loading the first `cut` bytes of the chunks, as
// the loader's steps say they are: a cut in a tag fails its read, a cut
// right after one leaves it unparsed, a cut in a payload fails that
// payload's read and then the parse.
struct SExpected
{
    long result = 0;
    std::vector<std::u16string> alerts;
};

SExpected Expect(const std::vector<SChunkShape>& chunks, size_t cut, const std::u16string& word)
{
    SExpected e;
    if (cut == 0)
        return {17, {Report(23, u"Error rewinding " + word + u" data block.")}};
    size_t p = 0;
    for (const SChunkShape& chunk : chunks)
    {
        if (cut <= p)
            return e;
        if (cut < p + 4)
            return {16, {Report(23, u"Error reading " + word + u" data chunk type.")}};
        p += 4;
        // A tag that ends the data is not parsed.
        if (cut == p)
            return e;
        for (size_t k = 0; k < chunk.fields.size(); ++k)
        {
            const SField& f = chunk.fields[k];
            // A hierarchy whose one entry cannot fit in what is left is
            // refused when its count is read.
            const bool refused = chunk.hierarchy && k == 1 && cut >= p && cut - p < 6;
            if (cut < p + f.length || refused)
            {
                const long code = refused ? 23 : 16;
                return {code,
                        {Report(23, refused ? u"Widget hierarchy entries." : f.message),
                         Report(23, u"Error parsing " + word + u" data chunk type.")}};
            }
            p += f.length;
        }
    }
    return e;
}

class CWidgetResDamage : public CWidgetResFixture
{
protected:
    // The blocks every stream may name: a child and a cursor.
    std::vector<Bytes> Helpers() const
    {
        return {CWidgetResWriter(Tag("wdgt"), 50, u"Aa").Int(Tag("vsbl"), 1).Block(),
                CWidgetResWriter(Tag("wdgt"), 51, u"X").Int(Tag("vsbl"), 1).Block()};
    }
    // Loads every cut of the writer's chunks as a block of the type, and
    // compares each outcome with the expected one.
    template <class TWidget>
    void EveryCut(const CWidgetResWriter& full, const std::vector<SChunkShape>& shape, const std::u16string& word)
    {
        const Bytes chunks = full.Chunks();
        for (size_t cut = 0; cut <= chunks.size(); ++cut)
        {
            SCOPED_TRACE(::testing::Message() << "cut after " << cut << " of " << chunks.size() << " bytes");
            CWidgetResWriter writer(TWidget::kTypeID, 1, u"Cut");
            writer.Raw(Bytes(chunks.begin(), chunks.begin() + std::ptrdiff_t(cut)));
            std::vector<Bytes> blocks = Helpers();
            blocks.insert(blocks.begin(), writer.Block());
            Write(blocks);
            alerts.Clear();
            TWidget widget;
            const SExpected expected = Expect(shape, cut, word);
            EXPECT_EQ(widget.GetFromRes(gCString(u"Cut"), nullptr, nullptr), expected.result);
            EXPECT_EQ(Alerts(), expected.alerts);
        }
    }
};

TEST_F(CWidgetResDamage, AWidgetBlockCutAtEveryByteFailsWithItsOwnReport)
{
    const std::u16string usrd = u"1|int|5";
    CWidgetResWriter full(CWidget::kTypeID, 1, u"Cut");
    full.Int(Tag("opac"), 9).Real(Tag("xpos"), 2.5f).String(Tag("usrd"), usrd).Hier({{u"Aa", Tag("wdgt")}});
    const std::vector<SChunkShape> shape = {
        {Tag("opac"), {{4, u"Widget opac."}}},
        {Tag("xpos"), {{4, u"Widget xpsp."}}},
        {Tag("usrd"), {{StringBytes(usrd), u"Widget usrd."}}},
        HierarchyShape(),
    };
    EveryCut<CWidget>(full, shape, u"widget");
}

TEST_F(CWidgetResDamage, ABackdropBlockCutAtEveryByteFailsWithItsOwnReport)
{
    const std::u16string curs = u"X|1,2";
    CWidgetResWriter full(CBackdrop::kTypeID, 1, u"Cut");
    full.Colour(Tag("colr"), 0xFF102030)
        .Real(Tag("gran"), 0.25f)
        .String(Tag("curs"), curs)
        .Int(Tag("opac"), 7)
        .Hier({{u"Aa", Tag("wdgt")}});
    const std::vector<SChunkShape> shape = {
        {Tag("colr"), {{4, u"Backdrop colr."}}},
        {Tag("gran"), {{4, u"Backdrop gran."}}},
        {Tag("curs"), {{StringBytes(curs), u"Backdrop curs."}}},
        {Tag("opac"), {{4, u"Widget opac."}}},
        HierarchyShape(),
    };
    EveryCut<CBackdrop>(full, shape, u"backdrop");
}

TEST_F(CWidgetResDamage, SizesAndCountsTheBlockCannotHoldAreRefused)
{
    struct
    {
        const char* what;
        Bytes chunks;
        // The data size written over the right one; −1 keeps it.
        int64_t size;
        long result;
        std::vector<std::u16string> alerts;
    } cases[] = {
        {"a negative data size", {}, 0xFFFFFFFC, 23, {Report(23, u"Error setting widget memfile size")}},
        {"a data size past the file", {}, 1 << 30, 23, {Report(23, u"Error reading widget data block.")}},
        {"a negative hierarchy count",
         CWidgetResWriter(0, 0, u"").Int(Tag("hier"), -1).Chunks(),
         -1,
         23,
         {Report(23, u"Widget hierarchy entries."), Report(23, u"Error parsing widget data chunk type.")}},
        {"a hierarchy count the data cannot hold",
         CWidgetResWriter(0, 0, u"").Int(Tag("hier"), 0x7FFFFFFF).Int(Tag("opac"), 1).Chunks(),
         -1,
         23,
         {Report(23, u"Widget hierarchy entries."), Report(23, u"Error parsing widget data chunk type.")}},
        {"a chunk nobody knows",
         CWidgetResWriter(0, 0, u"").Int(Tag("zzzz"), 1).Chunks(),
         -1,
         6,
         {Report(23, u"Unrecognised chunk in widget."), Report(23, u"Error parsing widget data chunk type.")}},
        {"an ignored chunk cut short", CWidgetResWriter(0, 0, u"").Int(Tag("autt"), 1).Chunks(), 6, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The block as written, then its data size replaced.
        Bytes block = CWidgetResWriter(CWidget::kTypeID, 1, u"W").Raw(c.chunks).Block();
        const size_t at = 12 + StringBytes(u"W");
        if (c.size >= 0)
            for (int k = 0; k < 4; ++k)
                block[at + size_t(k)] = char(uint32_t(c.size) >> (8 * k));
        Write({block});
        alerts.Clear();
        CWidget widget;
        EXPECT_EQ(widget.GetFromRes(gCString(u"W"), nullptr, nullptr), c.result);
        EXPECT_EQ(Alerts(), c.alerts);
    }
}

// The largest block asked of the memory procedures while it lives; blocks
// over 64 MB are refused.
class CLargestBlock
{
public:
    CLargestBlock()
    {
        s_nLargest = 0;
        gCMemory::m_pAllocProc = [](unsigned long size) -> void* { return Note(size) ? gCMemory::MallocProc(size) : nullptr; };
        gCMemory::m_pReallocProc = [](void* block, unsigned long size) -> void*
        { return Note(size) ? gCMemory::ReallocProc(block, size) : nullptr; };
    }
    ~CLargestBlock() { gCMemory::ResetProcs(); }
    CLargestBlock(const CLargestBlock&) = delete;
    CLargestBlock& operator=(const CLargestBlock&) = delete;
    static unsigned long Largest() { return s_nLargest; }

private:
    static bool Note(unsigned long size)
    {
        unsigned long seen = s_nLargest;
        while (size > seen && !s_nLargest.compare_exchange_weak(seen, size))
        {
        }
        return size <= (64ul << 20);
    }
    static inline std::atomic<unsigned long> s_nLargest{0};
};

TEST_F(CWidgetResDamage, SizesBeyondWhatAPictureCanHaveAreRefusedBeforeAnythingIsMade)
{
    // A mask widget makes a mask of its size as soon as it is placed. No
    // picture is wider or taller than 32767 or holds more than 2^28 pixels,
    // and a size read from a resource is held to the same: beyond, the
    // widget is refused before it is placed.
    struct
    {
        const char* what;
        float width, height;
        const char16_t* message; // null: the size is taken
    } cases[] = {
        {"40 by 7,864,320", 40.0f, 7864320.0f, u"Widget yszp."},
        {"a width past 32767", 32768.0f, 2.0f, u"Widget xszp."},
        {"a negative width past -32767", -40000.0f, 2.0f, u"Widget xszp."},
        {"20000 by 20000", 20000.0f, 20000.0f, u"Widget yszp."},
        {"a width that is not a number", std::nanf(""), 2.0f, u"Widget xszp."},
        {"32767 by 8192, the most there is", 32767.0f, 8192.0f, nullptr},
        {"a fraction of the parent", 0.5f, 30000.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes mask = CWidgetResWriter(CMaskWidget::kTypeID, 2, u"M")
                               .Colour(Tag("colr"), 0xFF102030)
                               .Real(Tag("xsiz"), c.width)
                               .Real(Tag("ysiz"), c.height)
                               .Int(Tag("vsbl"), 1)
                               .Block();
        const Bytes parent =
            CWidgetResWriter(CWidget::kTypeID, 1, u"P").Int(Tag("vsbl"), 1).Hier({{u"M", CMaskWidget::kTypeID}}).Block();
        Write({parent, mask});
        alerts.Clear();
        if (!c.message)
        {
            // Not placed: nothing of its size is made.
            CMaskWidget widget;
            EXPECT_EQ(widget.GetFromRes(gCString(u"M"), nullptr, nullptr), 0);
            EXPECT_TRUE(Alerts().empty());
            continue;
        }
        CLargestBlock largest;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CWidget> placed(CWidget::CreateFromRes(gCString(u"P"), nullptr, nullptr));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_LT(largest.Largest(), 1ul << 20);
        EXPECT_EQ(placed, nullptr);
        const std::vector<std::u16string> shown = Alerts();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], Report(23, c.message));
        alerts.Clear();
        CMaskWidget direct;
        EXPECT_EQ(direct.GetFromRes(gCString(u"M"), nullptr, nullptr), 6);
        EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(23, c.message),
                                                          Report(23, u"Error parsing widget data chunk type.")}));
    }
}

TEST_F(CWidgetResDamage, AFileWhoseBlockSizesLeadNowhereEndsTheSearchByName)
{
    Bytes damaged;
    rescomp::AppendInt32(damaged, int32_t(Tag("wdgt")));
    rescomp::AppendInt32(damaged, -20);
    rescomp::AppendInt32(damaged, 1);
    Write({damaged});
    EXPECT_EQ(CWidgetConstructor::ConstructFromName(gCString(u"W"), nullptr), nullptr);
    EXPECT_EQ(Alerts(), std::vector<std::u16string>{Report(23, u"Widget construct input error")});
}
} // namespace
