/*
 * Checks CLayer::Merge, which folds a range of a layer stack into one receiving layer, and the row
 * compositing it has to agree with. Most tests build a CStack, paint it through Put, FillWith or
 * Scatter, call Merge with two stack indices and read the cells back, or compare the Picture of
 * the old stack with that of the Replaced one. Merge overwrites its receiver, which may itself lie
 * in the range, so reference data is captured before the call. The rows of a test's case table
 * share one fixture, so message counts are compared as differences.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBlend.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "FailingMemory.h"
#include "MessageIds.h"
#include "CUndoRecorderStub.h"
#include "gCProgress.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermergetest
{
CPaintCell Cell(uint32_t colour, uint16_t height = 0, uint8_t shine = 0, uint8_t metal = 0)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    cell.m_nHeight = height;
    cell.m_nShine = shine;
    cell.m_nMetal = metal;
    return cell;
}

void Put(CLayer& layer, int32_t x, int32_t y, const CPaintCell& cell)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    nav.SetRandomCell(x, y, &cell);
}

void FillWith(CLayer& layer, const CPaintCell& cell)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    nav.Fill(cell);
}

// Returns a copy, so the result outlives the navigator. A null cell pointer reads as a default
// cell, which lets callers look at unpainted places without a check of their own.
CPaintCell At(CLayer& layer, int32_t x, int32_t y)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return cell ? *cell : CPaintCell();
}

// Every cell of the layer, row by row, as (colour, second word) pairs.
std::vector<uint64_t> Cells(CLayer& layer)
{
    std::vector<uint64_t> out;
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    for (int32_t y = 0; y < layer.Height(); ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < layer.Width(); ++x)
        {
            const CPaintCell* c = nav.GetNext(1);
            // The colour takes the upper 32 bits and the second word the lower 32, so comparing
            // two of these vectors catches a change in either half. A null cell counts as 0.
            out.push_back(c ? uint64_t(c->m_pxColour.Value()) << 32 | c->SecondWord() : 0);
        }
    }
    return out;
}

// Paint of varied colours and alphas (none, opaque and in between), the same
// for the same seed.
void Scatter(CLayer& layer, uint32_t seed)
{
    // 255 stands here twice, so opaque cells turn up more often than each of the other alphas.
    // Cells of alpha 0 still get a colour, height, shine and metal.
    static constexpr uint32_t kAlphas[] = {0, 255, 128, 37, 200, 255, 90};
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    for (int32_t y = 0; y < layer.Height(); ++y)
        for (int32_t x = 0; x < layer.Width(); ++x)
        {
            // A linear congruential step that relies on unsigned wraparound at 32 bits. The alpha
            // is picked by the top byte, the colour is the low 24 bits, and the height, shine and
            // metal reuse overlapping bits of the same value, so they are not independent of the
            // colour.
            seed = seed * 1664525u + 1013904223u;
            const uint32_t alpha = kAlphas[(seed >> 24) % 7];
            const CPaintCell cell = Cell(alpha << 24 | (seed & 0xFFFFFF), uint16_t(seed >> 16), uint8_t(seed >> 8),
                                         uint8_t(seed >> 3));
            nav.SetRandomCell(x, y, &cell);
        }
}

// The expected colour of two opaque pixels, channel by channel, with the result forced opaque.
// Multiplying by 0x10202 and shifting by 24 stands in for a division by 255: 0x80 and 0x60 give
// 12288, which comes out as 48 or 0x30. The largest product, 255 * 255 * 0x10202, is 4294901250
// and still fits in 32 bits, giving 255.
uint32_t Multiply(uint32_t b, uint32_t t)
{
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((b >> shift) & 0xFF) * ((t >> shift) & 0xFF) * 0x10202u) >> 24) << shift;
    return out;
}

// The same arithmetic on the inverted channels, inverted back at the end. For 0x80 and 0x60 that
// is 127 * 159 = 20193, scaled down to 79, and 255 - 79 = 176 or 0xB0.
uint32_t Screen(uint32_t b, uint32_t t)
{
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t c = 255 - (((255 - ((b >> shift) & 0xFF)) * (255 - ((t >> shift) & 0xFF)) * 0x10202u) >> 24);
        out |= c << shift;
    }
    return out;
}

// A layer stack that owns its layers, bottom first.
class CStack
{
public:
    CLayer* Paint(long width, long height, long mode = 0, const char16_t* name = u"paint")
    {
        auto layer = std::make_unique<CLayer>();
        EXPECT_EQ(layer->SetSize(width, height), 0);
        layer->SetLayerBlendMode(mode);
        layer->SetLayerName(gCString(name));
        CLayer* raw = layer.get();
        Push(std::move(layer));
        return raw;
    }
    // A group's end marker; its header is pushed later with Header.
    CLayerBase* End(long width, long height)
    {
        auto marker = std::make_unique<CLayerBase>();
        marker->SetLayerType(CLayerBase::kLayerGroupEnd);
        EXPECT_EQ(marker->SetSize(width, height), 0);
        CLayerBase* raw = marker.get();
        Push(std::move(marker));
        return raw;
    }
    // The header closing the group whose marker is at `marker`: the marker
    // and every layer between take it as their parent.
    CLayerBase* Header(long marker, long mode, float opacity, long width, long height)
    {
        auto header = std::make_unique<CLayerBase>();
        header->SetLayerType(CLayerBase::kLayerGroupOpen);
        header->SetLayerBlendMode(mode);
        header->SetLayerOpacity(opacity);
        header->SetLayerName(gCString(u"group"));
        EXPECT_EQ(header->SetSize(width, height), 0);
        // The header's own index once it is pushed, since it goes on top of the stack. Only layers
        // without a parent take it, so members of an inner group that was closed earlier keep
        // their inner header. With five layers in the stack, Header(2, ...) gives layers 2, 3 and
        // 4 the parent 5.
        const long index = m_Layers.GetSize();
        for (long i = marker; i < index; ++i)
            if (m_Layers[i]->GroupParentIndex() < 0)
                m_Layers[i]->m_nGroupParentIndex = int32_t(index);
        CLayerBase* raw = header.get();
        Push(std::move(header));
        return raw;
    }

    // Plain pointers in the form Merge takes. Ownership sits in m_aOwned, so a test may overwrite
    // an entry here without freeing or leaking the layer.
    gCArray<CLayerBase*> m_Layers;

private:
    void Push(std::unique_ptr<CLayerBase> layer)
    {
        // The pointer is added while `layer` still holds the object; after the move `layer` is
        // null and its get() would add a null entry.
        EXPECT_EQ(m_Layers.Add(layer.get()), 0);
        m_aOwned.push_back(std::move(layer));
    }
    std::vector<std::unique_ptr<CLayerBase>> m_aOwned;
};

// The stack composited bottom-up row by row, the way the renderer walks it.
std::vector<uint32_t> Picture(const gCArray<CLayerBase*>& layers, long width, long height)
{
    std::vector<uint32_t> out;
    std::vector<CPixel> row(static_cast<size_t>(width));
    for (long y = 0; y < height; ++y)
    {
        // Every row starts fully transparent, so the alpha of the result tells how much the stack
        // covers. The destination and the pass-through factor start afresh with the row and are
        // then carried from layer to layer.
        std::fill(row.begin(), row.end(), CPixel(0u));
        CPixel* dest = row.data();
        float factor = 1.0f;
        for (long i = 0; i < layers.GetSize(); ++i)
        {
            CLayerBase* layer = layers[i];
            if (layer->LayerHasPaintMap())
            {
                // The index is part of the input: a dissolving layer shows another pattern at
                // another index.
                static_cast<CLayer*>(layer)->CompositeColourPaintLayer(i, 0, width, y, dest, factor);
                continue;
            }
            EXPECT_EQ(layer->CompositeColourNonPaintLayer(0, layers, i, 0, width, y, dest, factor), 0);
        }
        // After the last layer the destination must be the row again. A group left open, with its
        // members still going to a buffer elsewhere, would show here.
        EXPECT_EQ(dest, row.data());
        for (const CPixel& p : row)
            out.push_back(p.Value());
    }
    return out;
}

// The stack with the range lo .. hi replaced by one layer, as a merge down
// leaves it.
gCArray<CLayerBase*> Replaced(const gCArray<CLayerBase*>& layers, long lo, long hi, CLayerBase* merged)
{
    // The merged layer goes in once, at index lo, and the layers above move down by hi - lo. The
    // result holds pointers only, so the source stack and the merged layer must outlive it.
    gCArray<CLayerBase*> out;
    for (long i = 0; i < layers.GetSize(); ++i)
    {
        if (i < lo || i > hi)
        {
            EXPECT_EQ(out.Add(layers[i]), 0);
        }
        else if (i == lo)
        {
            EXPECT_EQ(out.Add(merged), 0);
        }
    }
    return out;
}

class LayerMergeTest : public ::testing::Test
{
protected:
    // The body runs after all members are built, so the backbone is already installed when it gets
    // its undo manager. That is early enough, as no test body has hidden a layer yet.
    LayerMergeTest() { m_Backbone.m_pUndo = &m_Undo; }

    // Hiding a layer spills its cells to a scratch file the undo manager
    // names.
    CUndoRecorderStub m_Undo;
    CFakeBackbone m_Backbone;
    // Declared after the backbone it refers to, and therefore destroyed before it. The UI scope
    // below follows its module for the same reason.
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
};

TEST_F(LayerMergeTest, ARangeOfOneLayerChangesNothing)
{
    struct SCase
    {
        const char* m_pName;
        int m_nLayers;
        long m_nA, m_nB;
    };
    // The ends are clamped to the stack before they are compared. With three layers, 5 and 9 both
    // become 2, while -4 and -1 both become 0; with one layer, 0 and 3 both become 0.
    const SCase cases[] = {
        {"a equals b", 3, 1, 1},
        {"both ends clamped onto the top", 3, 5, 9},
        {"both ends clamped onto the bottom", 3, -4, -1},
        {"a stack of one", 1, 0, 3},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CStack stack;
        for (int i = 0; i < c.m_nLayers; ++i)
            Scatter(*stack.Paint(20, 4, 7, u"own"), uint32_t(i + 1));
        CLayer* receiver = static_cast<CLayer*>(stack.m_Layers[0]);
        // Mode 7 and opacity 0.5 are values that a real merge would be seen to change or reset, so
        // finding them intact shows that the call returned before doing any work. The missing
        // msgEndPendingEdits notice says the same.
        receiver->SetLayerOpacity(0.5f);
        const std::vector<uint64_t> before = Cells(*receiver);
        const long notices = m_UI.CountOf(msgEndPendingEdits);

        EXPECT_EQ(receiver->Merge(stack.m_Layers, c.m_nA, c.m_nB, nullptr), 0);
        EXPECT_EQ(Cells(*receiver), before);
        EXPECT_EQ(receiver->LayerBlendMode(), 7);
        EXPECT_FLOAT_EQ(receiver->LayerOpacity(), 0.5f);
        EXPECT_EQ(m_UI.CountOf(msgEndPendingEdits), notices);
    }
}

TEST_F(LayerMergeTest, TwoLayersOfOneModeMergeInThatModeOverNothing)
{
    struct SCase
    {
        const char* m_pName;
        long m_nMode;
        uint32_t (*m_pBlend)(uint32_t, uint32_t);
    };
    const SCase cases[] = {{"multiply", 7, Multiply}, {"screen", 8, Screen}, {"the second multiply", 25, Multiply}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CStack stack;
        FillWith(*stack.Paint(8, 2, 0, u"paper"), Cell(0xFF2040E0));
        CLayer* bottom = stack.Paint(8, 2, c.m_nMode, u"bottom");
        CLayer* top = stack.Paint(8, 2, c.m_nMode, u"top");
        Put(*bottom, 1, 0, Cell(0xCC80C040));
        Put(*bottom, 2, 0, Cell(0xFF80C040));
        Put(*top, 2, 0, Cell(0xFF6090F0));
        Put(*top, 3, 1, Cell(0xFF6090F0));
        const long notices = m_UI.CountOf(msgEndPendingEdits);

        // The ends are given in reverse, 2 then 1, and must still mean layers 1 to 2. The paper at
        // index 0 stays outside the range.
        ASSERT_EQ(bottom->Merge(stack.m_Layers, 2, 1, nullptr), 0);
        EXPECT_EQ(m_UI.CountOf(msgEndPendingEdits), notices + 1);
        EXPECT_EQ(bottom->LayerBlendMode(), c.m_nMode);
        EXPECT_FLOAT_EQ(bottom->LayerOpacity(), 1.0f);
        EXPECT_EQ(bottom->LayerName(), gCString(u"bottom"));
        // The paper below the pair shows in none of the merged colours: a
        // layer alone keeps its colour, the pair takes the mode's colour of
        // the two.
        EXPECT_EQ(At(*bottom, 1, 0).m_pxColour.Value(), 0xCC80C040u);
        // The four cells read here cover the combinations: only the bottom painted, only the top,
        // both, and neither. For both, multiply gives 0xFF306C3C and screen 0xFFB0E4F4. Mode 25 is
        // held to the same colour as mode 7.
        EXPECT_EQ(At(*bottom, 3, 1).m_pxColour.Value(), 0xFF6090F0u);
        EXPECT_EQ(At(*bottom, 2, 0).m_pxColour.Value(), c.m_pBlend(0xFF80C040, 0xFF6090F0));
        EXPECT_TRUE(At(*bottom, 0, 0).IsEmpty());
    }
}

TEST_F(LayerMergeTest, LayersOfDifferentModesMergeIntoNormalAndLookTheSame)
{
    constexpr long kWidth = 150, kHeight = 6;
    struct SCase
    {
        const char* m_pName;
        bool m_fGroup;
    };
    const SCase cases[] = {{"two paint layers", false}, {"a multiply group and a screen layer", true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CStack stack;
        CLayer* paper = stack.Paint(kWidth, kHeight);
        FillWith(*paper, Cell(0xFFE0D0B0));
        Scatter(*stack.Paint(kWidth, kHeight, 8), 3);
        // Layers 0 and 1 form the backdrop, so the range starts at 2. With the group it runs to 6:
        // the end marker, two members, the header at 5 and the receiver on top. Without it, the
        // range is the receiver at 2 and one layer at 3.
        long lo = 2;
        CLayer* receiver = nullptr;
        if (c.m_fGroup)
        {
            stack.End(kWidth, kHeight);
            Scatter(*stack.Paint(kWidth, kHeight, 0), 5);
            Scatter(*stack.Paint(kWidth, kHeight, 13), 6);
            stack.Header(lo, 7, 0.75f, kWidth, kHeight);
            receiver = stack.Paint(kWidth, kHeight, 8);
            Scatter(*receiver, 7);
        }
        else
        {
            receiver = stack.Paint(kWidth, kHeight, 7);
            Scatter(*receiver, 5);
            Scatter(*stack.Paint(kWidth, kHeight, 8), 6);
        }
        const long hi = stack.m_Layers.GetSize() - 1;
        // Has to be rendered now, because the merge replaces the receiver's own paint, blend mode
        // and opacity.
        const std::vector<uint32_t> before = Picture(stack.m_Layers, kWidth, kHeight);
        // How much the range covers on its own, without the layers below.
        for (long i = 0; i < lo; ++i)
            stack.m_Layers[i]->SetLayerOpacity(0.0f);
        const std::vector<uint32_t> coverage = Picture(stack.m_Layers, kWidth, kHeight);
        // The backdrop must be back at full opacity before the merge. Layers of different modes
        // are blended against what lies below the range, so a faded backdrop would give colours
        // that no longer match the first picture.
        for (long i = 0; i < lo; ++i)
            stack.m_Layers[i]->SetLayerOpacity(1.0f);

        // The receiver is the lowest layer of the range in one case and the topmost in the other,
        // so its old paint has to be read before the merged cells take its place.
        ASSERT_EQ(receiver->Merge(stack.m_Layers, lo, hi, nullptr), 0);
        EXPECT_EQ(receiver->LayerBlendMode(), 0);
        const std::vector<uint32_t> after =
            Picture(Replaced(stack.m_Layers, lo, hi, receiver), kWidth, kHeight);
        ASSERT_EQ(after.size(), before.size());
        // Each layer blended against the stack below the range: only the
        // rounding of compositing in another order remains.
        int worst = 0;
        for (size_t i = 0; i < before.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((before[i] >> shift) & 0xFF) - int((after[i] >> shift) & 0xFF)));
        EXPECT_LE(worst, 2);

        // The merged layer holds the range only: it covers what the range
        // covers, and the layers below are not made part of it.
        long translucent = 0;
        for (long y = 0; y < kHeight; ++y)
            for (long x = 0; x < kWidth; ++x)
            {
                // The alpha is compared with that of the range rendered alone, within the same
                // rounding of 2. If the opaque paper had been merged in, every cell would have
                // alpha 255.
                const uint32_t alpha = At(*receiver, int32_t(x), int32_t(y)).m_pxColour.A();
                const uint32_t expected = coverage[size_t(y * kWidth + x)] >> 24;
                ASSERT_LE(std::abs(int(alpha) - int(expected)), 2) << "at " << x << ", " << y;
                translucent += alpha < 255;
            }
        // Guards the check above: with no translucent cell, a merge that had swallowed the
        // backdrop could still pass.
        EXPECT_GT(translucent, 0);
    }
}

TEST_F(LayerMergeTest, AWholeGroupMergesIntoTheGroupsMode)
{
    struct SCase
    {
        const char* m_pName;
        long m_nGroupMode;
        long m_nResult;
    };
    const SCase cases[] = {{"pass-through", CLayerBase::kBlendPassThrough, 0}, {"screen", 8, 8}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CStack stack;
        FillWith(*stack.Paint(4, 1), Cell(0xFF0000FF));
        stack.End(4, 1);
        Put(*stack.Paint(4, 1, 0), 0, 0, Cell(0xFFFF0000));
        Put(*stack.Paint(4, 1, 2), 1, 0, Cell(0xFF00FF00));
        stack.Header(1, c.m_nGroupMode, 0.5f, 4, 1);
        // This receiver is not in the stack at all. It only needs the size; the paint, mode and
        // name come from the range, here layers 1 to 4 with the header on top.
        CLayer receiver;
        ASSERT_EQ(receiver.SetSize(4, 1), 0);

        ASSERT_EQ(receiver.Merge(stack.m_Layers, 1, 4, nullptr), 0);
        EXPECT_EQ(receiver.LayerBlendMode(), c.m_nResult);
        EXPECT_EQ(receiver.LayerName(), gCString(u"group"));
        // Over nothing: the members at the group's opacity (weight 128),
        // without the blue below the group.
        EXPECT_EQ(At(receiver, 0, 0).m_pxColour.Value(), 0x7FFF0000u);
        // The two members are painted in different cells, so each one lies over nothing and its
        // own mode has no effect on the colour. An opaque cell at weight 128 of 256 keeps alpha
        // 127, or 0x7F.
        EXPECT_EQ(At(receiver, 1, 0).m_pxColour.Value(), 0x7F00FF00u);
        EXPECT_TRUE(At(receiver, 2, 0).IsEmpty());
    }
}

TEST_F(LayerMergeTest, HiddenOrTransparentLayersAddNothing)
{
    enum EKind
    {
        kHidden,
        kInHiddenPassThroughGroup,
        kOpacityZero,
    };
    struct SCase
    {
        const char* m_pName;
        EKind m_eKind;
    };
    const SCase cases[] = {{"a hidden layer", kHidden},
                           {"a member of a hidden pass-through group", kInHiddenPassThroughGroup},
                           {"a layer at opacity 0", kOpacityZero}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // The same stack twice: once with the layer's paint, once without.
        std::vector<uint64_t> merged[2];
        // Both passes scatter the receiver with the same seed and differ only in the paint of the
        // layer that must not count. Equal cells at the end therefore mean that it added neither
        // colour nor relief.
        for (int withPaint = 0; withPaint < 2; ++withPaint)
        {
            CStack stack;
            FillWith(*stack.Paint(40, 3), Cell(0xFF808080, 10, 0x21, 3));
            CLayer* receiver = stack.Paint(40, 3, 7);
            Scatter(*receiver, 11);
            if (c.m_eKind == kInHiddenPassThroughGroup)
                stack.End(40, 3);
            CLayer* layer = stack.Paint(40, 3, 0);
            if (withPaint)
                Scatter(*layer, 12);
            if (c.m_eKind == kHidden)
            {
                ASSERT_EQ(layer->SetLayerVisible(0), 0);
            }
            if (c.m_eKind == kOpacityZero)
                layer->SetLayerOpacity(0.0f);
            if (c.m_eKind == kInHiddenPassThroughGroup)
            {
                // The member itself stays visible; only its group's header is hidden. The marker
                // is at index 2, right above the receiver, and the range ends at the header.
                ASSERT_EQ(stack.Header(2, CLayerBase::kBlendPassThrough, 1.0f, 40, 3)->SetLayerVisible(0), 0);
            }
            ASSERT_EQ(receiver->Merge(stack.m_Layers, 1, stack.m_Layers.GetSize() - 1, nullptr), 0);
            merged[withPaint] = Cells(*receiver);
        }
        EXPECT_EQ(merged[1], merged[0]);
    }
}

TEST_F(LayerMergeTest, HeightShineAndMetalFollowTheLayersWeight)
{
    struct SCase
    {
        const char* m_pName;
        long m_nBump;
        float m_rOpacity;
        uint16_t m_nBelowHeight;
        uint16_t m_nHeight, m_nShine, m_nMetal;
    };
    // Below: height as given, shine 0x40 and wet, metal 10. Above: height
    // 3000, shine 0x80 and dry, metal 200. Full weight (256) takes the
    // layer's shine, metal and wet flag; half weight (127) moves halfway and
    // keeps the wet flag.
    const SCase cases[] = {
        {"maximum at opacity 1", 0, 1.0f, 5000, 5000, 0x80, 200},
        {"add at opacity 1", 2, 1.0f, 5000, 8000, 0x80, 200},
        {"replace at opacity 1", 1, 1.0f, 5000, 3000, 0x80, 200},
        {"maximum at opacity 1.5", 0, 1.5f, 5000, 5000, 0x80, 200},
        {"add at opacity 1.5", 2, 1.5f, 5000, 8000, 0x80, 200},
        {"replace at opacity 1.5", 1, 1.5f, 5000, 3000, 0x80, 200},
        {"maximum at opacity 0.5", 0, 0.5f, 5000, 5000, 0x61, 104},
        {"add at opacity 0.5", 2, 0.5f, 5000, 6488, 0x61, 104},
        {"replace at opacity 0.5", 1, 0.5f, 5000, 3258, 0x61, 104},
        {"add past the top of the relief", 2, 1.0f, 64000, 65535, 0x80, 200},
    };
    // At opacity 1 the heights 5000 and 3000 give 5000 as maximum, 8000 added and 3000 replaced.
    // At weight 127 the add takes 3000 * 127 / 256 = 1488 and reaches 6488, and metal moves from
    // 10 by 94 to 104. Replace does not land on the midpoint 4000 but on 3258. Adding 3000 to
    // 64000 would pass 16 bits, so it stops at 65535. Opacity 1.5 counts as 1.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CStack stack;
        CLayer* below = stack.Paint(4, 1);
        CLayer* above = stack.Paint(4, 1);
        // The low bit of the shine byte is the wet flag, so 0x41 is shine 0x40 and wet, and 0x80
        // is dry. The half-weight result 0x61 is shine 0x60 with the flag kept.
        Put(*below, 1, 0, Cell(0xFF102030, c.m_nBelowHeight, 0x41, 10));
        Put(*above, 1, 0, Cell(0xFFC08040, 3000, 0x80, 200));
        above->SetLayerBumpBlending(c.m_nBump);
        above->SetLayerOpacity(c.m_rOpacity);

        ASSERT_EQ(below->Merge(stack.m_Layers, 0, 1, nullptr), 0);
        const CPaintCell cell = At(*below, 1, 0);
        EXPECT_EQ(cell.m_nHeight, c.m_nHeight);
        EXPECT_EQ(cell.m_nShine, c.m_nShine);
        EXPECT_EQ(cell.m_nMetal, c.m_nMetal);
        EXPECT_EQ(cell.m_pxColour.A(), 255u);
        // Below full opacity the colour is a mix of both layers and is left to other tests. The
        // alpha stays 255 in either case because the lower cell is opaque.
        if (c.m_rOpacity >= 1.0f)
        {
            EXPECT_EQ(cell.m_pxColour.Value(), 0xFFC08040u);
        }
    }
}

TEST_F(LayerMergeTest, DissolveKeepsThePatternTheRendererShows)
{
    constexpr long kWidth = 140, kHeight = 3;
    CStack stack;
    FillWith(*stack.Paint(kWidth, kHeight), Cell(0xFF404040));
    CLayer* dissolve = stack.Paint(kWidth, kHeight, CLayerBase::kBlendDissolve);
    FillWith(*dissolve, Cell(0x80C06020));
    Put(*stack.Paint(kWidth, kHeight, 0), 0, 0, Cell(0xFF00FF00));

    // What the renderer shows of the layer at its index, and at another.
    auto pattern = [&](long index) {
        std::vector<bool> shown;
        std::vector<CPixel> row(static_cast<size_t>(kWidth));
        for (long y = 0; y < kHeight; ++y)
        {
            // Opaque black is the background, so a pixel that is no longer black is one the
            // dissolve has let through.
            std::fill(row.begin(), row.end(), CPixel(0xFF000000u));
            dissolve->CompositeColourPaintLayer(index, 0, kWidth, y, row.data(), 1.0f);
            for (const CPixel& p : row)
                shown.push_back(p.Value() != 0xFF000000u);
        }
        return shown;
    };
    const std::vector<bool> rendered = pattern(1);
    // The pattern depends on the layer's index. Without this difference the comparison below could
    // not tell whether the merge had used index 1, where the layer stands in the stack, or some
    // other. Both patterns are taken before the merge overwrites the layer.
    ASSERT_NE(rendered, pattern(2));

    ASSERT_EQ(dissolve->Merge(stack.m_Layers, 1, 2, nullptr), 0);
    long shown = 0;
    for (long y = 0; y < kHeight; ++y)
        for (long x = y == 0 ? 1 : 0; x < kWidth; ++x)
        {
            const CPaintCell cell = At(*dissolve, int32_t(x), int32_t(y));
            // Dissolve leaves no partial alpha: a cell is either the paint at full alpha or empty.
            // Cell (0, 0) is skipped by the loop because the green layer above covers it.
            const bool merged = cell.m_pxColour.Value() == 0xFFC06020u;
            EXPECT_EQ(merged, rendered[size_t(y * kWidth + x)]) << "at " << x << ", " << y;
            EXPECT_TRUE(merged || cell.m_pxColour.A() == 0) << "at " << x << ", " << y;
            shown += merged;
        }
    EXPECT_GT(shown, 0);
    // The loop visits 140 * 3 - 1 = 419 cells. Some must show and some must not, or a merge that
    // kept all or none of the paint could match a pattern just as uniform.
    EXPECT_LT(shown, kWidth * kHeight - 1);
}

TEST_F(LayerMergeTest, LayersOfOtherSizesAddOnlyWhereTheyOverlap)
{
    constexpr long kWidth = 160, kHeight = 24;
    struct SCase
    {
        const char* m_pName;
        long m_nPaperWidth, m_nPaperHeight;
        long m_nTopWidth, m_nTopHeight;
    };
    const SCase cases[] = {
        {"smaller", 100, 10, 130, 12},
        {"larger", 300, 50, 200, 30},
        {"wider and shorter", 300, 5, 200, 3},
        {"narrower and taller", 5, 60, 3, 50},
    };
    constexpr uint32_t kPaper = 0xFF808080, kOwn = 0xFF4080C0, kTop = 0xFF20E060;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CStack stack;
        FillWith(*stack.Paint(c.m_nPaperWidth, c.m_nPaperHeight), Cell(kPaper));
        CLayer* receiver = stack.Paint(kWidth, kHeight, 7);
        FillWith(*receiver, Cell(kOwn));
        FillWith(*stack.Paint(c.m_nTopWidth, c.m_nTopHeight, 0), Cell(kTop, 900));

        ASSERT_EQ(receiver->Merge(stack.m_Layers, 1, 2, nullptr), 0);
        for (long y = 0; y < kHeight; ++y)
            for (long x = 0; x < kWidth; ++x)
            {
                const bool top = x < c.m_nTopWidth && y < c.m_nTopHeight;
                const bool paper = x < c.m_nPaperWidth && y < c.m_nPaperHeight;
                // The top layer is opaque and wins wherever it reaches. Elsewhere the receiver
                // multiplies with the paper, giving 0xFF204060, and keeps its own colour past the
                // paper's edge. In the wider and shorter case rows 0 to 2 show the top, rows 3 and
                // 4 the product and the rest the receiver's own colour.
                const uint32_t expected = top ? kTop : paper ? Multiply(kPaper, kOwn) : kOwn;
                const CPaintCell cell = At(*receiver, int32_t(x), int32_t(y));
                ASSERT_EQ(cell.m_pxColour.Value(), expected) << "at " << x << ", " << y;
                // Only the top layer carries a height, so 900 must end exactly at its edge.
                ASSERT_EQ(cell.m_nHeight, top ? 900 : 0) << "at " << x << ", " << y;
            }
    }
}

TEST_F(LayerMergeTest, RefusalsLeaveTheLayerUnchanged)
{
    enum EKind
    {
        kLockAll,
        kPreservePixels,
        kParentInsideRange,
        kParentNotAHeader,
        kParentPastTheStack,
        kHeadersInALoop,
        kEmptyTop,
        kOutOfMemory,
    };
    struct SCase
    {
        const char* m_pName;
        EKind m_eKind;
        long m_nResult;
    };
    const SCase cases[] = {
        {"lock all", kLockAll, 77},
        {"preserve pixels", kPreservePixels, 77},
        {"the top's parent inside the range", kParentInsideRange, 1},
        {"the top's parent not a group header", kParentNotAHeader, 1},
        {"the top's parent past the stack", kParentPastTheStack, 1},
        {"headers that are each other's parent", kHeadersInALoop, 1},
        {"an empty entry on top", kEmptyTop, 1},
        {"no memory for the rows", kOutOfMemory, 5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // The recording UI module answers the lock message with 77, and Merge has to hand that
        // answer back as its result. An arbitrary value shows that it is passed on and not made
        // up.
        m_UI.m_aAnswers[msgLayerLocked] = 77;
        CStack stack;
        CLayer* receiver = stack.Paint(20, 2, 7, u"own");
        Scatter(*receiver, 1);
        CLayer* top = stack.Paint(20, 2, 8);
        Scatter(*top, 2);
        stack.Paint(20, 2);
        stack.End(20, 2);
        stack.Header(3, 0, 1.0f, 20, 2);
        // Header has just given the marker its parent; this clears it again. Each case below then
        // sets the parent links it needs on a stack that starts with none.
        stack.m_Layers[3]->m_nGroupParentIndex = -1;
        switch (c.m_eKind)
        {
        case kLockAll:
            receiver->SetLayerLockAll(1);
            break;
        case kPreservePixels:
            receiver->SetPreservePixels(1);
            break;
        case kParentInsideRange:
            // The range is layers 0 to 1, so a parent at 0 lies inside it. Of the other bad
            // parents, 2 is a paint layer and 9 is past the five entries of the stack.
            top->m_nGroupParentIndex = 0;
            break;
        case kParentNotAHeader:
            top->m_nGroupParentIndex = 2;
            break;
        case kParentPastTheStack:
            top->m_nGroupParentIndex = 9;
            break;
        case kHeadersInALoop:
            top->m_nGroupParentIndex = 4;
            // The header at 4 names itself as its parent, so a walk up the parents would never
            // reach -1. Merge must notice this and return 1.
            stack.m_Layers[4]->m_nGroupParentIndex = 4;
            break;
        case kEmptyTop:
            ASSERT_EQ(stack.m_Layers.SetAt(1, nullptr), 0);
            break;
        case kOutOfMemory:
            break;
        }
        const std::vector<uint64_t> before = Cells(*receiver);
        const long notices = m_UI.CountOf(msgLayerLocked);
        long result = 0;
        if (c.m_eKind == kOutOfMemory)
        {
            // Lives just for the call, so the snapshot before it and the checks after it allocate
            // outside its scope.
            CFailingMemory failing;
            result = receiver->Merge(stack.m_Layers, 0, 1, nullptr);
        }
        else
        {
            result = receiver->Merge(stack.m_Layers, 0, 1, nullptr);
        }
        EXPECT_EQ(result, c.m_nResult);
        EXPECT_EQ(Cells(*receiver), before);
        EXPECT_EQ(receiver->LayerBlendMode(), 7);
        EXPECT_EQ(receiver->LayerName(), gCString(u"own"));
        const bool locked = c.m_eKind == kLockAll || c.m_eKind == kPreservePixels;
        EXPECT_EQ(m_UI.CountOf(msgLayerLocked), notices + (locked ? 1 : 0));
        if (c.m_eKind == kEmptyTop)
        {
            // Puts the real pointer back before the stack goes out of scope. The layer itself was
            // never released, as CStack owns it separately.
            ASSERT_EQ(stack.m_Layers.SetAt(1, top), 0);
        }
    }
}

TEST_F(LayerMergeTest, TheMergeAdvancesTheProgressByARowAndTakesTheBottomsGrain)
{
    CStack stack;
    CLayer* bottom = stack.Paint(8, 5);
    bottom->SetPaperTextureDepth(-0.25f);
    bottom->SetPaperTextureScale(0.75f);
    CImage8 grain(4, 4);
    ASSERT_TRUE(grain.HasPixels());
    ASSERT_EQ(bottom->SetPaperTexture(&grain), 0);
    stack.Paint(8, 5, 3);
    CLayer receiver;
    ASSERT_EQ(receiver.SetSize(8, 5), 0);
    receiver.SetLayerOpacity(0.3f);
    // The receiver starts out hidden and at opacity 0.3, with its cells spilled. The merge must
    // leave it visible, loaded and at opacity 1, whatever its state was before.
    ASSERT_EQ(receiver.SetLayerVisible(0), 0);
    gCProgress progress(100, gCString(u"merge"), gCProgress::kSilent);

    ASSERT_EQ(receiver.Merge(stack.m_Layers, 0, 1, &progress), 0);
    // One step for each row: the receiver is 5 rows high, so the position goes from 0 to 5,
    // whatever the number of layers.
    EXPECT_EQ(progress.GetPosition(), 5);
    EXPECT_FLOAT_EQ(receiver.PaperTextureDepth(), -0.25f);
    EXPECT_FLOAT_EQ(receiver.PaperTextureScale(), 0.75f);
    ASSERT_NE(receiver.PaperTexture(), nullptr);
    // The receiver must hold a grain image of its own, not a pointer to the caller's, which is a
    // local of this test.
    EXPECT_NE(receiver.PaperTexture(), &grain);
    EXPECT_EQ(receiver.PaperTexture()->GetWidth(), 4);
    EXPECT_EQ(receiver.LayerVisible(), 1);
    EXPECT_EQ(receiver.IsLoaded(), 1);
    EXPECT_FLOAT_EQ(receiver.LayerOpacity(), 1.0f);
    // The name that CStack::Paint gives by default; the receiver had not been given one.
    EXPECT_EQ(receiver.LayerName(), gCString(u"paint"));
}

TEST_F(LayerMergeTest, ARowCompositesOnlyWhatShowsOfTheLayer)
{
    enum EKind
    {
        kShown,
        kWiderSpan,
        kHidden,
        kGroupHidden,
        kGroupOpacityZero,
        kFactorZero,
        kOpacityAboveOne,
        kRowOutside,
    };
    struct SCase
    {
        const char* m_pName;
        EKind m_eKind;
        long m_nX0, m_nX1, m_nY;
        bool m_fShows;
    };
    const SCase cases[] = {
        {"shown", kShown, 2, 8, 0, true},
        {"a span past both sides", kWiderSpan, -3, 20, 0, true},
        {"hidden", kHidden, 2, 8, 0, false},
        {"hidden by its group", kGroupHidden, 2, 8, 0, false},
        {"a group opacity of 0", kGroupOpacityZero, 2, 8, 0, false},
        {"a pass-through factor of 0", kFactorZero, 2, 8, 0, false},
        {"opacity 1.5 as 1", kOpacityAboveOne, 2, 8, 0, true},
        {"a row below the layer", kRowOutside, 2, 8, 1, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        CLayer layer;
        ASSERT_EQ(layer.SetSize(10, 1), 0);
        FillWith(layer, Cell(0xFFC08040));
        float factor = 1.0f;
        switch (c.m_eKind)
        {
        case kHidden:
            // Set directly, because SetLayerVisible would also spill the cells. The paint stays in
            // memory here, so the flag alone has to keep it out of the row.
            layer.m_fVisible = 0;
            break;
        case kGroupHidden:
            layer.m_fGroupVisible = 0;
            break;
        case kGroupOpacityZero:
            layer.m_rGroupOpacity = 0.0f;
            break;
        case kFactorZero:
            factor = 0.0f;
            break;
        case kOpacityAboveOne:
            layer.SetLayerOpacity(1.5f);
            break;
        default:
            break;
        }
        // One guard pixel on each side of the span, with the layer writing from the second element
        // on. For -3 to 20 that makes 25 pixels.
        std::vector<CPixel> row(size_t(c.m_nX1 - c.m_nX0) + 2, CPixel(0xFF000000u));
        layer.CompositeColourPaintLayer(0, c.m_nX0, c.m_nX1, c.m_nY, row.data() + 1, factor);
        for (long i = 0; i < long(row.size()); ++i)
        {
            const long x = c.m_nX0 + i - 1;
            // Element i stands for x = m_nX0 + i - 1, and the right end of the span is exclusive.
            // For the span from -3, elements 4 to 13 are the layer's columns 0 to 9; the guards
            // and the columns off the layer must stay black.
            const bool inside = i > 0 && i <= c.m_nX1 - c.m_nX0 && x >= 0 && x < 10;
            EXPECT_EQ(row[size_t(i)].Value(), inside && c.m_fShows ? 0xFFC08040u : 0xFF000000u) << "at " << x;
        }
    }
}

TEST_F(LayerMergeTest, ConcurrentRowsDissolveByTheirOwnPixels)
{
    constexpr long kWidth = 300, kRows = 64;
    CLayer layer;
    ASSERT_EQ(layer.SetSize(kWidth, kRows), 0);
    FillWith(layer, Cell(0x80FFFFFF));
    layer.SetLayerBlendMode(CLayerBase::kBlendDissolve);
    // Each call has a row buffer of its own and writes only the output rows it visits. Two calls
    // with different first rows and a step of 2 therefore never touch the same element and need no
    // lock.
    auto rows = [&](long first, long step, std::vector<uint32_t>& out) {
        std::vector<CPixel> row(static_cast<size_t>(kWidth));
        for (long y = first; y < kRows; y += step)
        {
            std::fill(row.begin(), row.end(), CPixel(0xFF000000u));
            layer.CompositeColourPaintLayer(4, 0, kWidth, y, row.data(), 1.0f);
            for (long x = 0; x < kWidth; ++x)
                out[size_t(y * kWidth + x)] = row[size_t(x)].Value();
        }
    };
    std::vector<uint32_t> alone(size_t(kWidth * kRows)), together(size_t(kWidth * kRows));
    // The reference is computed on one thread before the other starts. The odd and even rows then
    // run side by side, and a dissolve that drew on shared running state instead of the pixel's
    // position would give another pattern.
    rows(0, 1, alone);
    std::thread other([&] { rows(1, 2, together); });
    rows(0, 2, together);
    // Has to come before the comparison, since the other thread writes into `together` until it
    // ends.
    other.join();
    EXPECT_EQ(together, alone);
}
} // namespace layermergetest
