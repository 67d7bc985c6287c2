// The renderer against a copy of its loops as they were before they were
// specialised per blend and bump mode: random paintings, every mode, lit and
// unlit, whole and dirty renders, on 1, 2, 3 and 8 workers and with the
// portable forms of the vector loops, must give the very same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CLayerBlend.h"
#include "CPoolForTest.h"
#include "CWorkSplit.h"
#include "ReferenceRenderer.h"
#include "RendererTestSupport.h"

namespace
{
// Small fixtures must still be cut into bands.
class CLeastCells
{
public:
    CLeastCells() : m_nWas(CWorkSplit::m_nLeastCells.load()) { CWorkSplit::m_nLeastCells = 1; }
    ~CLeastCells() { CWorkSplit::m_nLeastCells = m_nWas; }
    CLeastCells(const CLeastCells&) = delete;
    CLeastCells& operator=(const CLeastCells&) = delete;

private:
    int64_t m_nWas;
};

// The first differing pixel, for the failure message.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                            int32_t width)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "at (" + std::to_string(int64_t(i) % width) + ", " +
                   std::to_string(int64_t(i) / width) + "): " + std::to_string(a[i]) + " vs " +
                   std::to_string(b[i]);
    return a.size() == b.size() ? "none" : "sizes differ";
}

// One layer of a painting: its blend mode, bump mode and opacity.
struct SLayerCase
{
    long m_nMode;
    long m_nBump;
    float m_rOpacity;
};

class CRendererReferenceTest : public CRendererTest
{
protected:
    static constexpr int32_t kW = 300, kH = 70;

    // A painting over three tiles' width: the layers as given, each with
    // random cells (some left empty, a band of columns never painted so
    // that a tile is missing), relief, gloss and metal of every kind.
    void Build(const std::vector<SLayerCase>& cases, uint32_t seed)
    {
        Project(kW, kH);
        auto env = std::make_unique<CImage8>();
        ASSERT_EQ(env->SetSize(16, 12), 0);
        {
            CImNav8 nav(env.get());
            for (int32_t y = 0; y < 12; ++y)
                for (int32_t x = 0; x < 16; ++x)
                    nav.Row(y)[x] = uint8_t(x * 17 + y * 5);
        }
        ASSERT_EQ(renderer.AttachEnvironment(env.release(), 1), 0);
        CLayerManager& layers = canvas.m_LayerManager;
        layers.m_rPaperShine = 0.4f;
        layers.m_rPaperReflect = 0.3f;
        for (size_t i = 1; i < cases.size(); ++i)
            Add(long(i));
        Regroup();
        for (size_t i = 0; i < cases.size(); ++i)
        {
            CLayer& layer = Paint(long(i));
            layer.SetLayerBlendMode(cases[i].m_nMode);
            layer.SetLayerBumpBlending(cases[i].m_nBump);
            layer.SetLayerOpacity(cases[i].m_rOpacity);
            CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x)
                {
                    seed = seed * 1664525u + 1013904223u;
                    // Columns 128 to 255 of the upper layers stay unpainted.
                    if ((seed >> 29) == 0 || (i % 2 == 1 && x >= 128 && x < 256))
                        continue;
                    uint32_t colour = seed;
                    // Some cells opaque, some grey (no hue), some with
                    // channels at the ends of their range.
                    if ((seed >> 26) % 4 == 0)
                        colour |= 0xFF000000u;
                    if ((seed >> 22) % 8 == 0)
                        colour = (colour & 0xFF000000u) | (colour & 0xFFu) * 0x010101u;
                    if ((seed >> 19) % 16 == 0)
                        colour = (colour & 0xFF00FF00u) | 0x00FF00FFu;
                    CPaintCell cell = Cell(colour, uint16_t(seed >> 9), uint8_t(seed >> 3),
                                           (seed >> 20) & 1 ? 255 : uint8_t(seed >> 24));
                    nav.SetRandomCell(x, y, &cell);
                }
        }
        layers.m_nActiveLayer = long(cases.size()) - 1;
        backbone.m_pxColour = CPixel(0xFF2040C0u);
        backbone.m_rMetallicity = 0.5f;
    }

    void Transit(long index)
    {
        CPaintCellMap& map = Paint(index).PaintCellMap();
        map.m_rTransitOpacity = 0.75f;
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 5; y < 60; ++y)
        {
            nav.StartTransitAt(20, y);
            for (int32_t x = 20; x < 280; ++x)
                nav.SetNextTransit(uint16_t(x * 230 + y * 7));
        }
    }

    void Mask()
    {
        CImNav16 mask(canvas.m_pSelectionMask.get());
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                mask.Row(y)[x] = uint16_t((x * 37 + y * 11) & 0xFFFF);
        canvas.m_fHasSelectionMask = 1;
    }

    void Dirty()
    {
        canvas.ResetInvLut();
        for (int32_t y = 9; y < 61; ++y)
            canvas.AddRowExtent(y, 3 + y % 9 + (y > 40 ? 120 : 0), 140 + y % 7 + (y > 30 ? 130 : 0));
        canvas.AddMinMaxY(9, 60);
        canvas.AddMinMaxX(3, 276);
    }

    // Renders with the renderer and with the reference, on every worker
    // count, whole and over the dirty area, and compares every byte of the
    // composite (and the sample cell).
    void Compare(long selector, long opaquePaper, long through, bool lit, const std::string& what)
    {
        CLeastCells least;
        renderer.m_fLightingEnabled = lit ? 1 : 0;
        for (int whole = 1; whole >= 0; --whole)
        {
            if (!whole)
                Dirty();
            CPaintCell refSample;
            Clear(*canvas.m_pComposite, CPixel(0x12345678u));
            ASSERT_EQ(ReferenceRenderer::Render(renderer, canvas.m_pComposite.get(), canvas, whole,
                                                opaquePaper, selector, &refSample, through),
                      0);
            const std::vector<uint32_t> expected = Pixels(*canvas.m_pComposite);
            // 0 workers: one, with the portable forms of the vector loops;
            // -1: one, with the vector loops reading the gamma tables by
            // gathers instead of byte permutes; -2: one, with 32-byte
            // vectors only.
            for (long workers : {1L, 2L, 3L, 8L, 0L, -1L, -2L})
            {
                CPoolForTest pool(std::max(workers, 1L), workers > 1 ? 1 : 0);
                CPaintCell sample;
                Clear(*canvas.m_pComposite, CPixel(0x12345678u));
                CLayerBlend::m_fVectorRows = workers != 0;
                CLayerBlend::m_fTablePermutes = workers != -1;
                CLayerBlend::m_fWideVectors = workers != -2;
                const long r = renderer.Render(canvas.m_pComposite.get(), &canvas, whole,
                                               opaquePaper, selector, &sample, through);
                CLayerBlend::m_fVectorRows = true;
                CLayerBlend::m_fTablePermutes = true;
                CLayerBlend::m_fWideVectors = true;
                ASSERT_EQ(r, 0);
                const std::vector<uint32_t> got = Pixels(*canvas.m_pComposite);
                EXPECT_TRUE(got == expected)
                    << what << (whole ? ", whole" : ", dirty") << ", "
                    << (workers > 0     ? std::to_string(workers) + " workers"
                        : workers == 0  ? "portable loops"
                        : workers == -1 ? "gathers"
                                        : "32-byte vectors")
                    << ", first difference " << FirstDifference(got, expected, kW);
                if (!lit && workers <= 1)
                {
                    EXPECT_EQ(sample.m_pxColour.Value(), refSample.m_pxColour.Value()) << what;
                    EXPECT_EQ(sample.m_nMetal, refSample.m_nMetal) << what;
                }
            }
        }
    }
};

// Every blend mode over a painting below it, with every bump mode, lit and
// unlit, whole and dirty.
TEST_F(CRendererReferenceTest, EveryBlendAndBumpModeGivesTheBytesOfBefore)
{
    for (long mode = 0; mode < 28; ++mode)
    {
        Build({{0, long(mode % 3), 1.0f},
               {mode, long((mode + 1) % 3), 0.8f},
               {(mode + 5) % 28, long((mode + 2) % 3), 0.55f}},
              uint32_t(mode) * 7919u + 1u);
        for (bool lit : {true, false})
            Compare(-1, 0, 0, lit, "mode " + std::to_string(mode) + (lit ? " lit" : " unlit"));
        if (HasFailure())
            return;
    }
}

// The render's selectors and stroke states: a single layer, layers through
// one, opaque paper, the stroke in progress (transit), a partial
// selection, groups.
TEST_F(CRendererReferenceTest, SelectorsTransitSelectionAndGroupsGiveTheBytesOfBefore)
{
    struct SCase
    {
        const char* m_pWhat;
        long m_nSelector, m_nOpaquePaper, m_nThrough;
        bool m_fTransit, m_fMask;
    };
    const SCase cases[] = {
        {"all layers, checkerboard", -1, 0, 0, false, false},
        {"all layers, no checkerboard", -2, 0, 0, false, false},
        {"layer 0 alone", 0, 0, 0, false, false},
        {"layer 2 alone", 2, 0, 0, false, false},
        {"layers through 2", 2, 0, 1, false, false},
        {"layer 3 on opaque paper", 3, 1, 0, false, false},
        {"the stroke in progress", -1, 0, 0, true, false},
        {"the stroke on a partial selection", -1, 0, 0, true, true},
        {"a partial selection without a stroke", -2, 0, 0, false, true},
    };
    for (const SCase& c : cases)
    {
        Build({{0, 0, 1.0f}, {3, 1, 0.7f}, {12, 2, 0.9f}, {9, 0, 0.6f}, {7, 1, 1.0f}}, 4242u);
        if (c.m_fTransit)
            Transit(4);
        if (c.m_fMask)
            Mask();
        for (bool lit : {true, false})
            Compare(c.m_nSelector, c.m_nOpaquePaper, c.m_nThrough, lit,
                    std::string(c.m_pWhat) + (lit ? ", lit" : ", unlit"));
        if (HasFailure())
            return;
    }
}

// Groups with a mode of their own and pass-through groups around paint.
TEST_F(CRendererReferenceTest, GroupsGiveTheBytesOfBefore)
{
    // 0 paint, 1 marker, 2 paint, 3 paint, 4 group, 5 marker, 6 paint,
    // 7 pass-through group, 8 paint.
    Build({{0, 0, 1.0f}}, 77u);
    for (long i = 1; i <= 8; ++i)
        Add(i, i == 1 || i == 5   ? CLayerBase::kLayerGroupEnd
               : i == 4 || i == 7 ? CLayerBase::kLayerGroupOpen
                                  : CLayerBase::kLayerPaint);
    Regroup();
    CLayerManager& layers = canvas.m_LayerManager;
    layers.m_aLayers[4]->SetLayerBlendMode(8);
    layers.m_aLayers[4]->SetLayerOpacity(0.7f);
    layers.m_aLayers[7]->SetLayerBlendMode(CLayerBase::kBlendPassThrough);
    layers.m_aLayers[7]->SetLayerOpacity(0.6f);
    uint32_t seed = 5;
    for (long i : {2L, 3L, 6L, 8L})
    {
        Paint(i).SetLayerBlendMode(i == 3 ? 9 : i == 6 ? 4 : 0);
        Paint(i).SetLayerBumpBlending(i % 3);
        CPaintCellNav nav(&Paint(i).PaintCellMap(), nullptr);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                if ((seed >> 30) == 0)
                    continue;
                CPaintCell cell = Cell(seed, uint16_t(seed >> 11), uint8_t(seed >> 5), uint8_t(seed >> 17));
                nav.SetRandomCell(x, y, &cell);
            }
    }
    Regroup();
    layers.m_nActiveLayer = 8;
    for (long selector : {-1L, -2L, 6L})
        for (bool lit : {true, false})
            Compare(selector, 0, selector > 0 ? 1 : 0, lit,
                    "groups, selector " + std::to_string(selector) + (lit ? ", lit" : ", unlit"));
}
} // namespace

// A stack as deep as a working painting's: ten layers of the modes a
// painter mixes most, every bump mode in turn, lit and unlit, so that the
// rows carry heights, gloss and colour through many layers before they are
// lit.
TEST_F(CRendererReferenceTest, TenLayersGiveTheBytesOfBefore)
{
    const long modes[] = {0, 3, 7, 13, 9};
    std::vector<SLayerCase> cases;
    for (long i = 0; i < 10; ++i)
        cases.push_back({i == 0 ? 0 : modes[i % 5], i % 3, i == 0 ? 1.0f : 0.6f});
    Build(cases, 1000u);
    for (bool lit : {true, false})
        Compare(-1, 0, 0, lit, std::string("ten layers") + (lit ? ", lit" : ", unlit"));
}

// The paper's grain adds its relief to the paint's before the normals are
// made: raised and sunk, at its own size and scaled, under layers of every
// bump mode, the normals of both reliefs give the bytes of before.
TEST_F(CRendererReferenceTest, PaperGrainUnderPaintGivesTheBytesOfBefore)
{
    struct SCase
    {
        const char* m_pWhat;
        float m_rDepth, m_rScale;
    };
    const SCase cases[] = {
        {"raised grain at its own size", 0.8f, 0.5f},
        {"sunk grain, scaled", -0.6f, 0.3f},
    };
    CImage8 texture(37, 23);
    {
        CImNav8 nav(&texture);
        ASSERT_TRUE(nav.IsLocked());
        uint32_t seed = 99u;
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 37; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                nav.Row(y)[x] = uint8_t(seed >> 24);
            }
    }
    for (const SCase& c : cases)
    {
        Build({{0, 0, 1.0f}, {7, 2, 0.7f}, {3, 1, 0.6f}, {0, 2, 0.8f}}, 31337u);
        CLayerManager& layers = canvas.m_LayerManager;
        ASSERT_EQ(layers.SetPaperTexture(&texture), 0);
        layers.m_rPaperTextureScale = c.m_rScale;
        layers.m_rPaperTextureDepth = c.m_rDepth;
        Compare(-1, 0, 0, true, c.m_pWhat);
        if (HasFailure())
            return;
    }
}

// Glossy full metal over a dome glints somewhere. The glint a render
// leaves behind must not carry into the next one: a painting rendered again,
// on any number of workers, whole or over a dirty area, gives the bytes of
// its first render, and a dirty area redrawn again the bytes it had.
// A lit render in which no layer lays relief on a row (every layer hidden),
// after renders with relief on every row: the paper is lit flat, whatever
// heights the renderer's rows held before.
TEST_F(CRendererReferenceTest, RowsWithoutReliefAfterRowsWithItGiveTheBytesOfBefore)
{
    Build({{0, 0, 1.0f}, {3, 1, 0.8f}, {7, 2, 0.6f}}, 4243u);
    Compare(-1, 0, 0, true, "every layer shown");
    // Hidden, each stays in memory: the test's layers have no file to go to.
    for (long i = 0; i < 3; ++i)
        (void)Paint(i).SetLayerVisible(0);
    Regroup();
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers[1]->GroupLayerVisibility(), 0);
    Compare(-1, 0, 0, true, "every layer hidden");
}

TEST_F(CRendererReferenceTest, GlintOfARenderDoesNotCarryIntoTheNext)
{
    CLeastCells least;
    Project(kW, kH);
    {
        CPaintCellNav nav(&Paint(0).PaintCellMap(), nullptr);
        // A dome, whose normals turn through every direction near the
        // viewer's, the highlight's among them.
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
            {
                const int32_t h = 40000 - ((x - kW / 2) * (x - kW / 2) + 8 * (y - kH / 2) * (y - kH / 2)) / 2;
                CPaintCell cell = Cell(0xFF806040u, uint16_t(std::max(h, 0)), 0xFE, 255);
                nav.SetRandomCell(x, y, &cell);
            }
    }
    renderer.m_fLightingEnabled = 1;
    const auto glinted = [&] {
        CImNav glint(canvas.m_pSparkleSource.get());
        for (int32_t y = 0; y < glint.m_nHeight; ++y)
            for (int32_t x = 0; x < glint.m_nWidth; ++x)
                if (glint.Row(y)[x].Colour() != 0)
                    return true;
        return false;
    };
    std::vector<uint32_t> expected;
    {
        CPoolForTest pool(1, 0);
        ASSERT_EQ(RenderWhole(-1), 0);
        ASSERT_TRUE(glinted()) << "the painting must glint for the test to mean anything";
        expected = Pixels(*canvas.m_pComposite);
    }
    for (long workers : {1L, 2L, 3L, 8L})
    {
        CPoolForTest pool(workers, workers > 1 ? 1 : 0);
        for (int pass = 0; pass < 2; ++pass)
        {
            ASSERT_EQ(RenderWhole(-1), 0);
            EXPECT_TRUE(Pixels(*canvas.m_pComposite) == expected)
                << workers << " workers, whole, pass " << pass << ", first difference "
                << FirstDifference(Pixels(*canvas.m_pComposite), expected, kW);
        }
        // Dirty renders over a whole one: the second redraws what the first
        // did.
        ASSERT_EQ(RenderWhole(-1), 0);
        Dirty();
        ASSERT_EQ(renderer.Render(canvas.m_pComposite.get(), &canvas, 0, 0, -1, nullptr, 0), 0);
        const std::vector<uint32_t> once = Pixels(*canvas.m_pComposite);
        Dirty();
        ASSERT_EQ(renderer.Render(canvas.m_pComposite.get(), &canvas, 0, 0, -1, nullptr, 0), 0);
        EXPECT_TRUE(Pixels(*canvas.m_pComposite) == once)
            << workers << " workers, dirty, first difference "
            << FirstDifference(Pixels(*canvas.m_pComposite), once, kW);
    }
}

namespace
{
// A dirty area: rows top to bottom, row y from column left(y) to
// right(y), or a rectangle.
struct SDirtyArea
{
    const char* m_pWhat;
    int32_t m_nTop, m_nBottom;
    int32_t (*m_pLeft)(int32_t y);
    int32_t (*m_pRight)(int32_t y);

    gCRect Bounds() const
    {
        gCRect r;
        for (int32_t y = m_nTop; y <= m_nBottom; ++y)
            if (m_pLeft(y) <= m_pRight(y))
                r = r.Union(gCRect(m_pLeft(y), y, m_pRight(y) + 1, y + 1));
        return r;
    }
    void Mark(CCanvas& canvas) const
    {
        canvas.ResetInvLut();
        for (int32_t y = m_nTop; y <= m_nBottom; ++y)
            canvas.AddRowExtent(y, m_pLeft(y), m_pRight(y));
        canvas.AddMinMaxY(m_nTop, m_nBottom);
        const gCRect bounds = Bounds();
        canvas.AddMinMaxX(bounds.left, bounds.right - 1);
    }
};

// What happens between the whole render and the dirty one.
enum class EBetween
{
    kNothing,
    // The upper layer alone, whole, into an image of its own (a filter's
    // preview): the glint left behind is that layer's.
    kOneLayerWhole,
    // The upper layer alone over the area and some way round it, into an
    // image of its own (an export).
    kOneLayerAround,
};
} // namespace

// Full metal at full gloss over a rough relief glints all over: a dirty
// render of any area over a whole render gives the bytes a whole render of
// the painting as it now is gives, the glint spreading into the area from
// outside and out of it, whatever render came between and whatever glint
// it left; the canvas's dirty area is left as it was given.
TEST_F(CRendererReferenceTest, DirtyRenderOverAWholeOneGivesTheWholeRendersBytes)
{
    CLeastCells least;
    const auto paint = [&]
    {
        Project(kW, kH);
        Add(1);
        Regroup();
        uint32_t seed = 99;
        for (long i = 0; i < 2; ++i)
        {
            Paint(i).SetLayerOpacity(i ? 0.7f : 1.0f);
            CPaintCellNav nav(&Paint(i).PaintCellMap(), nullptr);
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x)
                {
                    seed = seed * 1664525u + 1013904223u;
                    // The upper layer in stripes, so that alone it glints
                    // elsewhere than the two together.
                    if (i == 1 && (x / 11 + y / 7) % 2)
                        continue;
                    CPaintCell cell = Cell(i ? 0xFFE0C0A0u : (0xFF404040u | (seed & 0x3F3F3Fu)),
                                           uint16_t(20000 + (seed >> 18) % 300), 0xFE, 255);
                    nav.SetRandomCell(x, y, &cell);
                }
        }
        canvas.m_LayerManager.m_nActiveLayer = 1;
    };
    // Paint of another colour inside the area: the normals and so the
    // pixels outside it stay as they were, their glint does not.
    const auto change = [&](const SDirtyArea& area)
    {
        CPaintCellNav nav(&Paint(0).PaintCellMap(), nullptr);
        for (int32_t y = area.m_nTop; y <= area.m_nBottom; ++y)
            for (int32_t x = area.m_pLeft(y); x <= area.m_pRight(y); ++x)
            {
                CPaintCell cell = *nav.GetRandomCell(x, y);
                cell.m_pxColour = CPixel(0xFFF8F0E8u);
                nav.SetRandomCell(x, y, &cell);
            }
    };
    const SDirtyArea areas[] = {
        {"top left corner", 0, 8, [](int32_t) { return 0; }, [](int32_t) { return 11; }},
        {"bottom right corner, odd first row and column", 61, kH - 1, [](int32_t) { return 287; },
         [](int32_t) { return kW - 1; }},
        {"even first and last rows and columns", 20, 40, [](int32_t) { return 100; }, [](int32_t) { return 130; }},
        {"odd first and last rows and columns", 23, 43, [](int32_t) { return 151; }, [](int32_t) { return 169; }},
        {"one row", 33, 33, [](int32_t) { return 40; }, [](int32_t) { return 200; }},
        {"one column down the painting", 0, kH - 1, [](int32_t) { return 77; }, [](int32_t) { return 77; }},
        {"one pixel", 41, 41, [](int32_t) { return 212; }, [](int32_t) { return 212; }},
        {"rows of their own extents, some clean", 9, 60,
         [](int32_t y) { return y % 5 == 2 ? kW : 3 + y % 9 + (y > 40 ? 120 : 0); },
         [](int32_t y) { return 140 + y % 7 + (y > 30 ? 130 : 0); }},
    };
    CImage other(kW, kH);
    ASSERT_TRUE(other.HasPixels());
    renderer.m_fLightingEnabled = 1;
    // 0 workers: the reference renderer.
    for (long workers : {0L, 1L, 2L, 3L, 8L})
    {
        CPoolForTest pool(std::max(workers, 1L), workers > 1 ? 1 : 0);
        for (const SDirtyArea& area : areas)
            for (bool changed : {false, true})
                for (EBetween between : {EBetween::kNothing, EBetween::kOneLayerWhole, EBetween::kOneLayerAround})
                {
                    const std::string what = std::string(area.m_pWhat) + (changed ? ", changed" : "") +
                                             (between == EBetween::kOneLayerWhole    ? ", one layer whole before"
                                              : between == EBetween::kOneLayerAround ? ", one layer around before"
                                                                                     : "") +
                                             ", " +
                                             (workers ? std::to_string(workers) + " workers" : "reference");
                    paint();
                    ASSERT_EQ(RenderWhole(-1), 0);
                    const std::vector<uint32_t> before = Pixels(*canvas.m_pComposite);
                    if (between == EBetween::kOneLayerWhole)
                    {
                        ASSERT_EQ(renderer.Render(&other, &canvas, 1, 0, 1, nullptr, 0), 0);
                    }
                    const gCRect bounds = area.Bounds();
                    if (between == EBetween::kOneLayerAround)
                    {
                        canvas.ResetInvLut();
                        canvas.AddDirtyRect(gCRect(bounds.left - 9, bounds.top - 9, bounds.right + 9, bounds.bottom + 9)
                                                .Intersection(gCRect(0, 0, kW, kH)));
                        ASSERT_EQ(renderer.Render(&other, &canvas, 0, 0, 1, nullptr, 0), 0);
                    }
                    if (changed)
                        change(area);
                    area.Mark(canvas);
                    const std::vector<int32_t> minX(canvas.m_aRowMinX.m_pData, canvas.m_aRowMinX.m_pData + kH),
                        maxX(canvas.m_aRowMaxX.m_pData, canvas.m_aRowMaxX.m_pData + kH);
                    const long r = workers ? renderer.Render(canvas.m_pComposite.get(), &canvas, 0, 0, -1, nullptr, 0)
                                           : ReferenceRenderer::Render(renderer, canvas.m_pComposite.get(), canvas,
                                                                       0, 0, -1, nullptr, 0);
                    ASSERT_EQ(r, 0) << what;
                    EXPECT_TRUE(std::equal(minX.begin(), minX.end(), canvas.m_aRowMinX.m_pData) &&
                                std::equal(maxX.begin(), maxX.end(), canvas.m_aRowMaxX.m_pData) &&
                                canvas.m_nDirtyTop == area.m_nTop && canvas.m_nDirtyBottom == area.m_nBottom &&
                                canvas.m_nDirtyLeft == bounds.left && canvas.m_nDirtyRight == bounds.right - 1)
                        << what << ": the dirty area is the caller's";
                    const std::vector<uint32_t> dirty = Pixels(*canvas.m_pComposite);
                    ASSERT_EQ(renderer.Render(&other, &canvas, 1, 0, -1, nullptr, 0), 0);
                    const std::vector<uint32_t> expected = Pixels(other);
                    // The case means something only where glint lies round
                    // the area and, changed, where its new glint shows
                    // outside it.
                    if (workers == 0)
                    {
                        CImNav glint(canvas.m_pSparkleImage.get());
                        bool near = false;
                        for (int32_t y = std::max(bounds.top / 2 - 3, 0); y <= bounds.bottom / 2 + 3; ++y)
                            for (int32_t x = std::max(bounds.left / 2 - 3, 0); x <= bounds.right / 2 + 3; ++x)
                                near = near || glint.Row(y)[x].Colour() != 0;
                        ASSERT_TRUE(near) << what << ": no glint near the area";
                        bool outside = !changed;
                        for (size_t k = 0; k < expected.size() && !outside; ++k)
                            outside = expected[k] != before[k] &&
                                      !bounds.Contains(gCPoint{int32_t(k % kW), int32_t(k / kW)});
                        ASSERT_TRUE(outside) << what << ": the new glint stays inside the area's rectangle";
                    }
                    EXPECT_TRUE(dirty == expected)
                        << what << ", first difference " << FirstDifference(dirty, expected, kW);
                    if (HasFailure())
                        return;
                }
    }
}
