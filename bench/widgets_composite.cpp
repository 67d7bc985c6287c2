// Compositing a window's widget tree: a 1920 × 1080 root holding about 200
// widgets (nested plain containers, opaque and translucent fills, some that
// paint opaquely), redrawn whole and through one 64 × 64 invalidation. The
// "per_px" counter is the time per composited pixel. The floor is one plain
// fill of the frame; the anchor, where pixman is found, fills the same
// rectangles back to front with pixman's OVER, without any tree.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImage.h"
#include "CWidget.h"
#include "PixmanAnchor.h"

namespace
{
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// A widget filled with one colour: opaque colours are written, translucent
// ones blended through the process-wide blend procedure.
class CFillWidget : public CWidget
{
public:
    CFillWidget(uint32_t colour, const gCRect& rect) : m_nColour(colour)
    {
        (void)SetVisibility(1, 0);
        (void)SetPosition(rect.left, rect.top, 0);
        (void)SetSize(rect.Width(), rect.Height(), 0);
    }
    uint32_t TypeID() const override { return 0x66696C6C; } // 'fill'
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override
    {
        CImNav nav(image, &rect);
        const uint32_t a = ((opacity + 1) * (m_nColour >> 24)) >> 8;
        if (a == 255)
        {
            nav.Fill(CPixel(m_nColour));
            return 0;
        }
        const CPixel c((a << 24) | (m_nColour & 0x00FFFFFFu));
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
        {
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                CPixel::m_pBlendProc(&row[x], c);
        }
        return 0;
    }
    uint32_t m_nColour;
};

// What the anchor fills: each drawn rectangle in root coordinates, clipped
// as the tree clips it, back to front.
struct SFill
{
    gCRect rect;
    uint32_t colour;
};

// The scene: 9 panes, each a plain container holding two groups of eight
// fills and a few fills of its own; about one widget in six paints
// opaquely.
struct CScene
{
    CScene()
    {
        root = new CFillWidget(0xFF303030, gCRect(0, 0, kWidth, kHeight));
        std::mt19937 random(7);
        auto between = [&](int32_t lo, int32_t hi) { return lo + int32_t(random() % uint32_t(hi - lo + 1)); };
        auto colour = [&](bool opaque)
        { return (opaque ? 0xFF000000u : 0x80000000u) | (random() & 0x00FFFFFFu); };
        auto fill = [&](CWidget* parent, const gCRect& rect)
        {
            const bool opaque = between(0, 5) == 0;
            auto* w = new CFillWidget(colour(opaque), rect);
            if (opaque)
                (void)w->SetOpaqueBlit(1);
            (void)parent->AddChild(w, 0);
            return w;
        };
        for (int pane = 0; pane < 9; ++pane)
        {
            const gCPoint paneAt(between(0, kWidth - 400), between(0, kHeight - 300));
            CWidget* container = new CWidget;
            (void)container->SetVisibility(1, 0);
            (void)container->SetPosition(paneAt, 0);
            (void)container->SetSize(between(200, 400), between(150, 300), 0);
            (void)root->AddChild(container, 0);
            const int32_t w = container->Width(), h = container->Height();
            fill(container, gCRect(0, 0, w, h));
            for (int group = 0; group < 2; ++group)
            {
                CWidget* inner = new CWidget;
                (void)inner->SetVisibility(1, 0);
                (void)inner->SetPosition(between(0, w / 2), between(0, h / 2), 0);
                (void)inner->SetSize(w / 2, h / 2, 0);
                (void)container->AddChild(inner, 0);
                for (int k = 0; k < 8; ++k)
                {
                    // Some reach past their group and are cut at its edge.
                    const int32_t left = between(-10, w / 4), top = between(-10, h / 4);
                    fill(inner, gCRect(left, top, left + between(8, w / 4), top + between(8, h / 4)));
                }
            }
            for (int k = 0; k < 2; ++k)
                fill(container, gCRect(between(0, w / 2), between(0, h / 2), between(w / 2, w), between(h / 2, h)));
        }
        Collect(root, 0, 0, gCRect(0, 0, kWidth, kHeight));
    }
    ~CScene() { delete root; }

    // The fills in drawing order, each clipped to its ancestors.
    void Collect(CWidget* w, int32_t x, int32_t y, const gCRect& clip)
    {
        gCRect r = w->ClientRect();
        r.Offset(x, y);
        const gCRect shown = r.Intersection(clip);
        if (shown.IsEmpty())
            return;
        if (auto* f = dynamic_cast<CFillWidget*>(w))
            fills.push_back({shown, f->m_nColour});
        for (long k = w->ChildCount() - 1; k >= 0; --k)
            Collect(w->Child(k), r.left, r.top, shown);
    }

    CWidget* root;
    std::vector<SFill> fills;
};

void Report(benchmark::State& state, const gCRect& rect)
{
    const double pixels = double(rect.Width()) * rect.Height();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
    state.counters["per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const gCRect kFrame(0, 0, kWidth, kHeight);
const gCRect kTile(900, 500, 964, 564);

void Composite(benchmark::State& state, const gCRect& rect)
{
    CScene scene;
    CImage image(kWidth, kHeight);
    state.counters["widgets"] = double(scene.root->WidgetTotal());
    for (auto _ : state)
    {
        if (scene.root->CompositeArea(rect, scene.root, &image))
            state.SkipWithError("composite failed");
        benchmark::ClobberMemory();
    }
    Report(state, rect);
}

void BM_CompositeFrame(benchmark::State& state)
{
    Composite(state, kFrame);
}

void BM_CompositeTile64(benchmark::State& state)
{
    Composite(state, kTile);
}

// The floor: every pixel of the frame written once.
void BM_PlainFillFrame(benchmark::State& state)
{
    CImage image(kWidth, kHeight);
    for (auto _ : state)
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF303030));
        benchmark::ClobberMemory();
    }
    Report(state, kFrame);
}

BENCHMARK(BM_CompositeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeTile64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFillFrame)->Unit(benchmark::kMillisecond);

#ifdef PIGMORA_HAVE_PIXMAN
// The same rectangles with the same colours, OVER, back to front.
void PixmanFills(benchmark::State& state, const gCRect& rect)
{
    CScene scene;
    std::vector<uint32_t> bits(size_t(kWidth) * kHeight);
    PixmanAnchor::Image dst = PixmanAnchor::Wrap(bits, kWidth, kHeight);
    for (auto _ : state)
    {
        for (const SFill& f : scene.fills)
        {
            const gCRect r = f.rect.Intersection(rect);
            if (r.IsEmpty())
                continue;
            const uint32_t p = PixmanAnchor::Premultiply(f.colour);
            const pixman_color_t c{uint16_t(((p >> 16) & 0xFF) * 257), uint16_t(((p >> 8) & 0xFF) * 257),
                                   uint16_t((p & 0xFF) * 257), uint16_t((p >> 24) * 257)};
            const pixman_rectangle16_t box{int16_t(r.left), int16_t(r.top), uint16_t(r.Width()),
                                           uint16_t(r.Height())};
            pixman_image_fill_rectangles(PIXMAN_OP_OVER, dst.get(), &c, 1, &box);
        }
        benchmark::ClobberMemory();
    }
    Report(state, rect);
}

void BM_PixmanFillsFrame(benchmark::State& state)
{
    PixmanFills(state, kFrame);
}

void BM_PixmanFillsTile64(benchmark::State& state)
{
    PixmanFills(state, kTile);
}

BENCHMARK(BM_PixmanFillsFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanFillsTile64)->Unit(benchmark::kMicrosecond);
#endif
} // namespace
